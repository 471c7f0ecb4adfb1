// A quarter car on a plane road: a wheel of 40 kg on a vertical slide over the road, a car body on a vertical
// slide on the wheel, a spring of 20 kN/m between them, and under the wheel a tire of free radius 0.3 m. The whole
// weight is 4000 N. The Mekvora and Keldysh tires 0.2/0.3/0.2/0.15, whose law delta = 0.02 (F / 4000)^(2/3) gives
// 4000 N at 20 mm, rest pressed by 20 mm and are then as stiff as dF/ddelta = 1.5 F / delta = 300 kN/m; the Pacejka
// tire of the wheel example's PAC89 file, without a deflection curve, has its VERTICAL_STIFFNESS 250 kN/m throughout
// and rests pressed by 4000 / 250000 = 16 mm, that of a PAC94 file with a deflection curve by the curve's deflection
// at 4000 N. The spring keeps the length at which it carries the body, and the two
// undamped frequencies are those of the two masses on the two springs, the roots of
// ms mu w^4 - (ks mu + (ks + kt) ms) w^2 + ks kt = 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "solver/atoms/Part.h"
#include "model/core/dmsObjectStore.h"
#include "tests/support/TempDir.h"
#include "tests/support/TireRunFixture.h"

namespace {

constexpr double kG = 9.80665, kWeight = 4000, kWheelMass = 40, kSpring = 20000;
constexpr double kBodyMass = kWeight / kG - kWheelMass;
constexpr double kBodyHeight = 0.6;  // of the body's slide point in the design pose

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The design pose has the wheel centre at `wheelHeight` and the body 0.32 m above it; the spring's free length
// is that distance plus the body's weight over its stiffness, so that it carries the body where it stands.
std::string QuarterCar(const std::string& parameters, double wheelHeight)
{
    const double gap = kBodyHeight - 0.28;
    return "set units = SI;\n"
           "body base = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ey = vector(0, 1, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "point roadStart = point(-5 [m], 0 [m], 0 [m]);\n"
           "node N = node(roadStart, 0 [rad], 0 [rad], 0 [rad]);\n"
           "body base < (O, ex, ey, N);\n"
           "road R = plane(N, 20 [m], 4 [m]);\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "tensor disc = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n"
           "body wheel = body();\n"
           "point centre = point(0 [m], 0 [m], " +
           Number(wheelHeight) +
           " [m]);\n"
           "node cw = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mw = massNode(cw, " +
           Number(kWheelMass) +
           " [kg], disc);\n"
           "body wheel < (centre, cw, mw);\n"
           "joint hop = translational(base, wheel, centre, ez);\n"
           "tensor box = mainTensor(50 [kg m2], 50 [kg m2], 50 [kg m2]);\n"
           "body car = body();\n"
           "point top = point(0 [m], 0 [m], " +
           Number(wheelHeight + gap) +
           " [m]);\n"
           "node cc = node(top, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mc = massNode(cc, " +
           Number(kBodyMass) +
           " [kg], box);\n"
           "body car < (top, cc, mc);\n"
           "joint lift = translational(wheel, car, top, ez);\n"
           "force k = spring(wheel, centre, car, top, " +
           Number(kSpring) + " [N/m], s0 = " + Number(gap + kBodyMass * kG / kSpring) +
           " [m]);\n"
           "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n" +
           parameters +
           "force W = tire(R, centre, ey, list(wheel), P);\n"
           "set ground = base;\n"
           "command modes = normalModes();\n"
           "command damped = normalModes(freqDamping = yesDamping:);\n";
}

// A PAC94 file as a tool writes it: CR LF, comments, a header section, millimetres and kilonewtons, and a
// deflection-load curve {pen fz} 0/0, 10/2, 20/4.5, 30/7.5 (mm/kN). Under 4000 N it is pressed by 18 mm, on the
// curve's segment of 2.5 kN per 10 mm (250 kN/m).
std::string Pac94CurveFile()
{
    return "$---------------------------------------------------------------- tire\r\n"
           "[MDI_HEADER]\r\nFILE_TYPE = 'tir'\r\nFILE_VERSION = 3.0\r\n"
           "[UNITS]\r\nLENGTH = 'mm'\r\nFORCE = 'kN'\r\nANGLE = 'deg'\r\nMASS = 'kg'\r\nTIME = 'sec'\r\n"
           "[MODEL]\r\nPROPERTY_FILE_FORMAT = 'PAC94'    $ format\r\nUSE_MODE = 4\r\nTYRESIDE = 'LEFT'\r\n"
           "[DIMENSION]\r\nUNLOADED_RADIUS = 300.0 $ mm\r\nWIDTH = 200.0\r\nASPECT_RATIO = 0.5\r\n"
           "[PARAMETER]\r\nVERTICAL_STIFFNESS = 0.25 $ kN/mm\r\nVERTICAL_DAMPING = 0.0\r\n"
           "LATERAL_STIFFNESS = 0.19\r\nROLLING_RESISTANCE = 0.01\r\n"
           "[DEFLECTION_LOAD_CURVE]\r\n{pen       fz}\r\n0.0  0.0\r\n10.0 2.0\r\n20.0 4.5\r\n30.0 7.5\r\n"
           "[SHAPE]\r\n{radial width}\r\n1.0 0.0\r\n1.0 0.5\r\n0.95 1.0\r\n"
           "[LATERAL_COEFFICIENTS]\r\nA0 = 1.4\r\nA2 = 1100\r\nA3 = 1100\r\nA4 = 10\r\nA7 = -2\r\n"
           "[LONGITUDINAL_COEFFICIENTS]\r\nB0 = 1.5\r\nB2 = 1100\r\nB4 = 300\r\nB8 = -2\r\n"
           "[ALIGNING_COEFFICIENTS]\r\nC0 = 2.34\r\nC2 = 3\r\nC4 = -1\r\n";
}

class TireQuarterCarTest : public TireRunFixture {
protected:
    mekvora::test::TempDir dir;
};

std::string MekvoraParameters(const char* model)
{
    return std::string("template P = tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireModel = ") + model + ");\n";
}

std::string KeldyshParameters()
{
    return "template P = keldyshTireParameters(G, 4000 [N], 0.02 [m], 0 [Pa], 1, 1e5 [N/m], 2e4 [N m/rad], 0.5, "
           "0.1 [m], 3 [1/m rad], 4 [1/m^2], 5 [1/m rad]);\n";
}

std::string Pac89Parameters()
{
    const std::string file =
        (mekvora::test::sourceDataDir().parent_path().parent_path() / "examples" / "wheel-pac89.tir").string();
    return "template P = pacejkaTireParameters(\"" + file + "\");\n";
}

// Asked for damping, the modes are the roots of det(M s^2 + C s + K), that is of
// ms mu s^4 + ms ct s^3 + (ms (ks + kt) + ks mu) s^2 + ks ct s + ks kt, with the tire's damping ct at rest (worked
// out apart in Python): the Mekvora and Keldysh tires damp by the factor D(v) = 1 - 0.064 s(v) (1 + ...) of their
// load, s'(0) = 3 / (2 * 0.05), so ct = 1.92 * 4000 N s/m, which leaves the wheel's motion overdamped and the
// body's mode damped by 0.56 %; the PAC89 file's VERTICAL_DAMPING 1000 N s/m damps the body's mode by 0.107 % and
// the wheel's by 15.2 %; the PAC94 file has none.
// From 5 mm above the loaded radius the quarter car settles with the wheel centre at the free radius less the
// tire's deflection under the weight, and its normal modes are the closed form's: 1.136 Hz and 14.24 Hz on the
// Mekvora and Keldysh tires, 1.129 Hz and 13.08 Hz on the Pacejka ones (within 0.5 % and 1 %: the load tables are
// sampled).
TEST_F(TireQuarterCarTest, ItRestsAtTheLoadedRadiusAndVibratesAtTheTwoMassFrequencies)
{
    struct Case {
        const char* name;
        std::string parameters;
        double deflection, stiffness;
        // The damping ratios of the body's and the wheel's modes (NaN: the wheel's motion is overdamped, no mode).
        double bodyDamping, wheelDamping;
    };
    const Case cases[] = {{"M1", MekvoraParameters("M1:"), 0.02, 1.5 * kWeight / 0.02, 0.0056217, NAN},
                          {"M2", MekvoraParameters("M2:"), 0.02, 1.5 * kWeight / 0.02, 0.0056217, NAN},
                          {"Keldysh", KeldyshParameters(), 0.02, 1.5 * kWeight / 0.02, 0.0056217, NAN},
                          {"PAC89", Pac89Parameters(), kWeight / 250000, 250000, 0.0010659, 0.15201},
                          {"PAC94", "template P = pacejkaTireParameters(\"" + (dir / "curve.tir").string() + "\");\n",
                           0.018, 250000, 0, 0}};
    mekvora::test::writeFile(dir / "curve.tir", Pac94CurveFile());
    for (const Case& tire : cases) {
        SCOPED_TRACE(tire.name);
        const double a = kBodyMass * kWheelMass, b = kSpring * kWheelMass + (kSpring + tire.stiffness) * kBodyMass,
                     c = kSpring * tire.stiffness, root = std::sqrt(b * b - 4 * a * c);
        const double low = std::sqrt((b - root) / (2 * a)) / (2 * std::numbers::pi),
                     high = std::sqrt((b + root) / (2 * a)) / (2 * std::numbers::pi);
        const double start = 0.305 - tire.deflection;
        TearDown();
        SetUp();
        ASSERT_EQ(Read(QuarterCar(tire.parameters, start)), 0) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        const auto* wheel = dynamic_cast<const Part*>(store->FindByName("wheel"));
        const auto* car = dynamic_cast<const Part*>(store->FindByName("car"));
        ASSERT_NE(wheel, nullptr);
        ASSERT_NE(car, nullptr);
        const CoordinateFrame wheelDesign = wheel->globalFrame(), carDesign = car->globalFrame();
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        ASSERT_NE(statics, nullptr);
        ASSERT_TRUE(statics->Execute()) << Last();
        // Where the design points of the wheel centre and the body's slide point are now.
        auto moved = [](const Part* part, const CoordinateFrame& design, const Vector3& point) {
            return CoordinateFrame::Compose(part->globalFrame(), CoordinateFrame::Inverse(design)).toGlobal(point);
        };
        const Vector3 centre = moved(wheel, wheelDesign, {0, 0, start});
        const Vector3 top = moved(car, carDesign, {0, 0, start + kBodyHeight - 0.28});
        EXPECT_NEAR(centre.z, 0.3 - tire.deflection, 2e-5);
        // The spring keeps the length at which it carries the body.
        EXPECT_NEAR(top.z - centre.z, kBodyHeight - 0.28, 1e-6);
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        ASSERT_NE(modes, nullptr);
        ASSERT_TRUE(modes->Execute()) << Last();
        std::vector<double> fn = modes->undampedFrequencies;
        ASSERT_EQ(fn.size(), 2u);
        std::sort(fn.begin(), fn.end());
        EXPECT_NEAR(fn[0], low, 0.005 * low);
        EXPECT_NEAR(fn[1], high, 0.01 * high);
        auto* damped = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("damped"));
        ASSERT_NE(damped, nullptr);
        ASSERT_TRUE(damped->Execute()) << Last();
        ASSERT_EQ(damped->relativeDamping.size(), std::isnan(tire.wheelDamping) ? 1u : 2u);
        std::vector<std::pair<double, double>> found;  // (frequency, damping ratio)
        for (std::size_t i = 0; i < damped->relativeDamping.size(); ++i)
            found.emplace_back(damped->undampedFrequencies[i], damped->relativeDamping[i]);
        std::sort(found.begin(), found.end());
        EXPECT_NEAR(found[0].second, tire.bodyDamping, 0.03 * tire.bodyDamping + 1e-12);
        if (!std::isnan(tire.wheelDamping))
            EXPECT_NEAR(found[1].second, tire.wheelDamping, 0.01 * tire.wheelDamping + 1e-12);
        store->ReleaseModel();
    }
}

}  // namespace
