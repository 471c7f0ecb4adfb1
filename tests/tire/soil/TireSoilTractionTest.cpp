// A rigid wheel rolled over a plane soil at a constant height, turned faster or slower than it advances: the shear
// of the soil under its tread pulls it forward (driven) or holds it back (braked, or towed and rolling freely).
// Soil: the loam of the other soil tests with little cohesion (c 100 Pa, phi 30 degrees, K 0.025 m) and a body-soil
// friction far above its strength, so that every point under the tread follows the shear law, and a bearing ratio
// far above any pressure (no slip sinkage). Expected values are plan integrals over the footprint (fine midpoint
// sums) of the pressure and shear laws, evaluated here apart from the program.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/ru/KernelSessionFactory.h"
#include "model/core/dmsObjectStore.h"
#include "tests/support/RunFixture.h"
#include "tests/support/TempDir.h"
#include "tests/tire/soil/SoilTread.h"
#include "tire/soil/SurfaceSoilPairs.h"
#include "tire/soil/TireSoil.h"
#include "tire/soil/dmsSoil.h"
#include "tire/soil/dmsSoilMechanicalProperties.h"
#include "tire/tire/dmsTireGeometry.h"

namespace {

constexpr double kC = 5300, kPhi = 1515000, kN = 0.7, kK0 = 5e6, kK1 = 1e8;
constexpr double kCohesion = 100, kFriction = 0.5235987755982988, kShearModulus = 0.025;

const char* const kSandyLoam = "<SoilMechProps>\n"
                               "typeShear = Janosi_Hanamoto\n"
                               "rho = 1500\nkBc = 5300\nkBphi = 1515000\nmu = 0.7\n"
                               "k0 = 5e6\nk1 = 1e8\nK = 0.025\nct = 0\nc0 = 100\nphi0 = 30\n"
                               "bn = 100\nbt = 50\n"
                               "</SoilMechProps>\n";

double Bekker(double z) { return (kC / 0.5 + kPhi) * std::pow(z, kN); }

// z*: where the pressure-sinkage law meets the unloading line of its own sinkage (200 halvings).
double TransitionSinkage()
{
    double lo = 1e-4, hi = 0.05;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        (Bekker(mid) - (kK0 + kK1 * mid) * mid > 0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// The exponential shear law on its first loading: the secant up to j_e = K ln 2, tau_max (1 - e^(-j/K)) beyond.
double ShearLaw(double p, double j)
{
    const double tauMax = kCohesion + p * std::tan(kFriction);
    const double je = kShearModulus * std::log(2.0);
    return j < je ? j * tauMax * (1 - std::exp(-je / kShearModulus)) / je : tauMax * (1 - std::exp(-j / kShearModulus));
}

// The Wong law of the same soil (K_r 0.6, K_w 0.02 m) on its first loading: the secant from zero to the point j_e
// where the law's slope has fallen to half its value at zero (200 halvings), the law
// tau(j) = K_r tau_max (1 + f e^(1 - j / K_w)) (1 - e^(-j / K_w)), f = 1 / ((1 - 1/e) K_r) - 1, beyond.
constexpr double kWongRatio = 0.6, kWongPeak = 0.02;
double WongLaw(double p, double j)
{
    const double tauMax = kCohesion + p * std::tan(kFriction);
    const double f = 1 / ((1 - std::exp(-1.0)) * kWongRatio) - 1;
    auto law = [&](double u) {
        return kWongRatio * tauMax * (1 + f * std::exp(1 - u / kWongPeak)) * (1 - std::exp(-u / kWongPeak));
    };
    auto slope = [&](double u) {
        return kWongRatio / kWongPeak *
               (2 * f * std::exp(1 - 2 * u / kWongPeak) + (1 - f * std::exp(1.0)) * std::exp(-u / kWongPeak));
    };
    static const double je = [&] {
        double lo = 0, hi = kWongPeak;
        for (int k = 0; k < 200; ++k) {
            const double mid = 0.5 * (lo + hi);
            (slope(mid) > slope(0) / 2 ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }();
    return j < je ? j * law(je) / je : law(j);
}

using soiltread::Tread;

struct Loads {
    double forward = 0, normal = 0, pitch = 0;  // force along X and Z on the wheel, moment about its axis
};

// The steady loads on a wheel whose centre runs at the height h and turns at omegaPerMetre radians per metre
// travelled. A strip of the tread at y, of radius r, sunk by z0 = r - h at its lowest, meets untouched soil ahead:
// a point at x = r sin(theta) ahead of the centre carries the first-loading pressure of its sinkage
// s = sqrt(r^2 - x^2) - h; behind the lowest line it springs back along the unloading line of z0 until the tread
// leaves it at the residual sinkage. The tread point above a soil point moves forward at v - omega r cos(theta), so
// the soil point entered at theta0 = acos(h / r) has been sheared by
// j = r (sin theta0 - sin theta) - (omega / v) r^2 ((theta0 - theta) / 2 + (sin 2 theta0 - sin 2 theta) / 4)
// along X; its shear stress, by the shear law at its pressure, acts on the wheel against that displacement. The
// soil's forces are vertical (the normals of the soil's triangles stay those of the flat soil while it is
// pressed) and the shear acts along X at the point's depth: the moment about the wheel's axis is
// -x p - (h + s) tau per area.
Loads Expected(double h, double omegaPerMetre, double (*shearLaw)(double, double) = ShearLaw)
{
    const double zStar = TransitionSinkage();
    const Tread tread;
    const int stripCount = 400, cells = 2000;
    const double y0 = tread.ys.front(), y1 = tread.ys.back(), dy = (y1 - y0) / stripCount;
    Loads loads;
    for (int a = 0; a < stripCount; ++a) {
        const double r = tread.RadiusAt(y0 + (a + 0.5) * dy), z0 = r - h;
        if (z0 <= 0)
            continue;
        const double ku = kK0 + kK1 * std::max(z0, zStar), zr = z0 < zStar ? 0.0 : z0 - Bekker(z0) / (kK0 + kK1 * z0);
        const double theta0 = std::acos(h / r), dx = 2 * r / cells;
        for (int b = 0; b < cells; ++b) {
            const double x = -r + (b + 0.5) * dx, s = std::sqrt(r * r - x * x) - h;
            double p = 0;
            if (x > 0 && s > 0)
                p = s < zStar ? s * (kK0 + kK1 * zStar) : Bekker(s);
            else if (x <= 0 && s > zr)
                p = ku * (s - zr);
            else
                continue;
            const double theta = std::asin(x / r);
            const double j =
                r * (std::sin(theta0) - std::sin(theta)) -
                omegaPerMetre * r * r * ((theta0 - theta) / 2 + (std::sin(2 * theta0) - std::sin(2 * theta)) / 4);
            const double tau = -std::copysign(shearLaw(p, std::abs(j)), j);
            loads.forward += tau * dx * dy;
            loads.normal += p * dx * dy;
            loads.pitch += (-x * p - (h + s) * tau) * dx * dy;
        }
    }
    return loads;
}

class TireSoilTractionTest : public RunFixture {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        RegisterSoilTemplates();
        RegisterSoilClassConstructors();
        Mekvora::Soil::RegisterSoilContactPairs();
        RegisterTireTemplates();
        RegisterTireSoilElement();
        RunFixture::SetUpTestSuite();
    }

    // The wheel W with its centre at (0.35, y, h) over the soil S (1.2 m x 0.4 m, |y| <= 0.2 m, 5 mm step).
    dmsMekvoraTireSoil* Wheel(double h, const std::string& properties = kSandyLoam,
                              const std::string& keys = "kPcr = 1e9", int sectors = 500, double y = 0.0025)
    {
        const std::string loam = (dir.path() / "loam.txt").string();
        mekvora::test::writeFile(loam, properties);
        char centre[96];
        std::snprintf(centre, sizeof centre, "point C = point(0.35 [m], %.17g [m], %.17g [m]);\n", y, h);
        const std::string text = "body base = body();\n"
                                 "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                 "node N = node(O, 0, 0, 0);\n"
                                 "body base < (N);\n"
                                 "template T = soilMechProps(\"" +
                                 loam +
                                 "\");\n"
                                 "soil S = plane(N, 1.2 [m], 0.4 [m], T, step = 0.005 [m], soil_mu_s = 5);\n"
                                 "set ground = base;\n"
                                 "body wheel = body();\n" +
                                 std::string(centre) +
                                 "vector ey = vector(0, 1, 0);\n"
                                 "body wheel < (C);\n"
                                 "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m], tireSect = " +
                                 std::to_string(sectors) +
                                 ");\n"
                                 "force W = tireSoil(S, wheel, C, ey, G, " +
                                 keys + ");\n";
        EXPECT_EQ(Read(text), 0) << Last();
        auto* tire = dynamic_cast<dmsMekvoraTireSoil*>(store->FindByName("W"));
        EXPECT_NE(tire, nullptr);
        if (!tire)
            return nullptr;
        EXPECT_TRUE(store->FindByName("T")->Fixation() && store->FindByName("S")->Fixation() &&
                    store->FindByName("G")->Fixation() && tire->Fixation())
            << Last();
        return tire;
    }

    Mekvora::Soil::Soil& Soil() { return dynamic_cast<dmsSimpleSoil*>(store->FindByName("S"))->Computational(); }

    // Rolls the wheel 0.4 m along X in accepted steps of 1 mm, steered by alpha about the vertical and turned by
    // omegaPerMetre radians per metre travelled, and gives its six outputs averaged over the last 50 steps.
    void Roll(dmsMekvoraTireSoil* tire, double omegaPerMetre, double alpha, std::array<double, 6>& averagedOutputs)
    {
        CoordinateFrame& wheel = tire->Block(1).Motion().globalFrame;
        const double start = wheel.origin.x;
        const Matrix3 axes = wheel.axes;
        const Matrix3 steer{{std::cos(alpha), -std::sin(alpha), 0, std::sin(alpha), std::cos(alpha), 0, 0, 0, 1}};
        const int steps = 400, averaged = 50;
        averagedOutputs.fill(0);
        for (int i = 1; i <= steps; ++i) {
            const double travelled = 0.001 * i, phi = omegaPerMetre * travelled;
            wheel.origin.x = start + travelled;
            const Matrix3 turn{{std::cos(phi), 0, std::sin(phi), 0, 1, 0, -std::sin(phi), 0, std::cos(phi)}};
            wheel.axes = steer * turn * axes;
            ASSERT_TRUE(tire->ComputeForces());
            tire->StepNotification(true);
            tire->StepNotification(false);
            if (i > steps - averaged)
                for (std::size_t k = 0; k < averagedOutputs.size(); ++k)
                    averagedOutputs[k] += tire->OutputValue(static_cast<int>(k)) / averaged;
        }
    }

    mekvora::test::TempDir dir;
};

}  // namespace

// Rolled 0.4 m in accepted steps of 1 mm at the height 0.28 m and turned by omegaPerMetre per metre: slip 0.2 and
// -0.05 on the nominal radius 0.3 m (driven and braked), and the turn at which the soil's moment about the axis
// vanishes (a towed wheel rolling freely, found by bisection on the expected moment), where the soil holds the
// wheel back with its rolling resistance, and not at all (a locked wheel dragged, every point sheared by the way
// the wheel went since it entered the footprint). The loads are averaged over the last 5 cm (ten grid steps), past the
// first footprint. A tread of 5000 sectors (0.4 mm, under which a soil point passes to another element at every step)
// gives the same loads as one of 500: the slip a point carries to another element is the one left from its anchor.
// (It carried the step's plastic shear again at every change, so the finer tread pulled 4 % harder, locked 713 N
// for 680 N.)
TEST_F(TireSoilTractionTest, AWheelTurnedFasterOrSlowerThanItRollsPullsWithTheShearLawOverItsFootprint)
{
    const double h = 0.28;
    double lo = 1 / 0.3, hi = 1 / (0.9 * 0.3);  // slip 0 and 0.1: the free wheel lies between
    for (int k = 0; k < 60; ++k) {
        const double mid = 0.5 * (lo + hi);
        (Expected(h, mid).pitch > 0 ? lo : hi) = mid;
    }
    const double freeTurn = 0.5 * (lo + hi);
    struct Case {
        double omegaPerMetre;
        int sectors;
    };
    for (const auto& [omegaPerMetre, sectors] :
         {Case{1 / (0.8 * 0.3), 500}, Case{1 / (1.05 * 0.3), 500}, Case{freeTurn, 500}, Case{0.0, 500},
          Case{1 / (0.8 * 0.3), 5000}, Case{0.0, 5000}}) {
        SCOPED_TRACE(testing::Message() << omegaPerMetre << " rad/m, " << sectors << " sectors");
        TearDown();
        SetUp();
        dmsMekvoraTireSoil* tire = Wheel(h, kSandyLoam, "kPcr = 1e9", sectors);
        ASSERT_NE(tire, nullptr);
        std::array<double, 6> out{};
        ASSERT_NO_FATAL_FAILURE(Roll(tire, omegaPerMetre, 0, out));
        const Loads measured{out[0], out[2], out[4]};
        const Loads expected = Expected(h, omegaPerMetre);
        ASSERT_GT(expected.normal, 1000.0);
        EXPECT_NEAR(measured.normal, expected.normal, 0.005 * expected.normal);
        // The shear's scale: the strength of the soil over the footprint, about 0.58 of the normal load.
        const double scale = std::tan(kFriction) * expected.normal;
        EXPECT_NEAR(measured.forward, expected.forward, 0.01 * std::abs(expected.forward) + 0.002 * scale);
        EXPECT_NEAR(measured.pitch, expected.pitch, 0.01 * std::abs(expected.pitch) + 0.002 * 0.3 * scale);
    }
}

// Slip sinkage: a point pressed beyond the share r_b of the soil's bearing pressure sinks further by
// (p - r_b q_ult) k_ss / (c + p tan(phi)) per metre it is sheared. On a cohesionless soil with r_b all but zero
// (kPcr 1e-6) that rate is k_ss / tan(phi) at any pressure, so a wheel turned on the spot at the height 0.28 m by
// 0.05 rad lowers every point under its tread by k_ss / tan(phi) times its shear displacement, r cos(theta) 0.05 for
// the point at x = r sin(theta) from the centre under the tread's radius r there (the tread above it moves along X
// at omega r cos(theta)), whether the turn takes one accepted step or twenty.
TEST_F(TireSoilTractionTest, AWheelTurnedOnTheSpotDigsInByTheSlipSinkageOfTheShearDisplacement)
{
    std::string cohesionless = kSandyLoam;
    cohesionless.replace(cohesionless.find("c0 = 100"), 8, "c0 = 0");
    const double h = 0.28, turnAngle = 0.05, kss = 0.01, rate = kss / std::tan(kFriction);
    const Tread tread;
    for (const int steps : {1, 20}) {
        SCOPED_TRACE(steps);
        TearDown();
        SetUp();
        dmsMekvoraTireSoil* tire = Wheel(h, cohesionless, "kHj = 0.01, kPcr = 1e-6");
        ASSERT_NE(tire, nullptr);
        CoordinateFrame& wheel = tire->Block(1).Motion().globalFrame;
        const Vector3 centre = wheel.origin;
        const Matrix3 axes = wheel.axes;
        for (int i = 0; i <= steps; ++i) {
            const double phi = turnAngle * i / steps;
            const Matrix3 turn{{std::cos(phi), 0, std::sin(phi), 0, 1, 0, -std::sin(phi), 0, std::cos(phi)}};
            wheel.axes = turn * axes;
            ASSERT_TRUE(tire->ComputeForces());
            tire->StepNotification(true);
            tire->StepNotification(false);
        }
        int count = 0;
        double deepest = 0;
        for (const auto& p : Soil().geometry->points) {
            if (!p->inContact)
                continue;
            const Vector3& q = p->initialPosition;
            const double r = tread.RadiusAt(q.y - centre.y), x = q.x - centre.x;
            ASSERT_GT(r, h) << q.x << " " << q.y;
            const double expected = rate * r * std::cos(std::asin(x / r)) * turnAngle;
            // Turned in one step, the tread point moves along its chord, r (sin(theta) - sin(theta - 0.05)), which
            // differs from the arc's r cos(theta) 0.05 by up to tan(theta) 0.05 / 2 (0.9 % at the footprint's ends).
            EXPECT_NEAR(p->committedSlipSinkage, expected, 0.015 * expected) << q.x << " " << q.y;
            deepest = std::max(deepest, p->committedSlipSinkage);
            ++count;
        }
        EXPECT_GT(count, 500);
        EXPECT_GT(deepest, 0.9 * rate * 0.3 * turnAngle);
    }
}

// The driven (slip 0.2) and the locked wheel of the test above on the same soil sheared by the Wong law, whose
// stress peaks at K_w = 0.02 m and falls towards K_r tau_max beyond: the points behind the front of the footprint,
// sheared further, carry less.
TEST_F(TireSoilTractionTest, AWheelOnASoilShearedByTheWongLawPullsWithThatLaw)
{
    std::string wong = kSandyLoam;
    const std::string janosi = "typeShear = Janosi_Hanamoto\n";
    wong.replace(wong.find(janosi), janosi.size(), "typeShear = Wong\nk_lim = 0.6\nj_max = 0.02\n");
    const double h = 0.28;
    for (const double omegaPerMetre : {1 / (0.8 * 0.3), 0.0}) {
        SCOPED_TRACE(omegaPerMetre);
        TearDown();
        SetUp();
        dmsMekvoraTireSoil* tire = Wheel(h, wong);
        ASSERT_NE(tire, nullptr);
        std::array<double, 6> out{};
        ASSERT_NO_FATAL_FAILURE(Roll(tire, omegaPerMetre, 0, out));
        const Loads measured{out[0], out[2], out[4]};
        const Loads expected = Expected(h, omegaPerMetre, WongLaw);
        const double scale = std::tan(kFriction) * expected.normal;
        EXPECT_NEAR(measured.forward, expected.forward, 0.01 * std::abs(expected.forward) + 0.002 * scale);
        EXPECT_NEAR(measured.pitch, expected.pitch, 0.01 * std::abs(expected.pitch) + 0.002 * 0.3 * scale);
    }
}

namespace {

struct SteeredLoads {
    double forward = 0, lateral = 0, normal = 0, pitch = 0, aligning = 0, roll = 0;
};

// The steady loads on the wheel of the tests above steered by alpha about the vertical while its centre runs along
// X at the height h, turning at omegaPerMetre radians per metre travelled. In the wheel's axes (forward d, lateral
// l) a soil point drifts back along (-cos(alpha), sin(alpha)): every point on one such line has the same history, so
// each line is followed once from ahead of the wheel, in steps of 0.25 mm. A point is pressed when the tread at its
// lateral place w (radius r(w)) reaches below its surface: on the first-loading curve while it sinks deeper than
// ever, on the unloading line of its deepest sinkage z_m behind (k_u = k0 + k1 max(z_m, z*), down to the residual
// z_m - p(z_m) / k_u). The tread point above it moves against it by (cos(alpha) - omega r cos(theta), -sin(alpha))
// per metre travelled (theta where u = r sin(theta)): that displacement, summed from the point's first contact, is
// its shear displacement, and its stress, by the shear law at its pressure, opposes it. The moments are taken about
// the wheel's centre: about the axis -u p - (h + s) tau_d, about the vertical u tau_l - w tau_d, about the forward
// axis w p + (h + s) tau_l. A line lies at the soil's lateral place y = y_c + R sin(alpha) + w cos(alpha) (the wheel's
// centre at y_c when the line enters the footprint); lines beyond the soil's side edge y_e carry nothing.
SteeredLoads ExpectedSteered(double h, double alpha, double omegaPerMetre, double centreY = 0.0,
                             double edgeY = std::numeric_limits<double>::infinity())
{
    const double zStar = TransitionSinkage();
    const Tread tread;
    const double R = Tread::R, ca = std::cos(alpha), sa = std::sin(alpha);
    const double dSigma = 0.00025, dw = 0.00025;
    const double w0 = tread.ys.front() - 2 * R * sa - dw, w1 = tread.ys.back() + dw;
    SteeredLoads loads;
    for (double wStart = w0 + 0.5 * dw; wStart < w1; wStart += dw) {
        if (centreY + R * sa + wStart * ca > edgeY)
            continue;
        const double dA = dSigma * dw * ca;
        double deepest = 0, ju = 0, jw = 0;
        bool pressed = false;
        for (double sigma = 0.5 * dSigma; sigma < 2 * R / ca; sigma += dSigma) {
            const double u = R - sigma * ca, w = wStart + sigma * sa, r = tread.RadiusAt(w);
            const double s = r > std::abs(u) ? std::sqrt(r * r - u * u) - h : -1.0;
            double p = 0;
            if (s > 0 && s >= deepest) {
                deepest = s;
                p = s < zStar ? s * (kK0 + kK1 * zStar) : Bekker(s);
            } else if (deepest > 0) {
                const double ku = kK0 + kK1 * std::max(deepest, zStar);
                const double zr = deepest < zStar ? 0.0 : deepest - Bekker(deepest) / (kK0 + kK1 * deepest);
                if (s > zr)
                    p = ku * (s - zr);
            }
            if (p <= 0) {
                if (pressed)
                    ju = jw = 0;  // released behind the wheel
                pressed = false;
                continue;
            }
            // The displacement of this step, from where the point stood half a step before.
            const double theta = std::asin(u / r);
            ju += pressed ? (ca - omegaPerMetre * r * std::cos(theta)) * dSigma : 0.0;
            jw += pressed ? -sa * dSigma : 0.0;
            pressed = true;
            const double j = std::hypot(ju, jw);
            const double tau = j > 0 ? ShearLaw(p, j) : 0.0;
            const double tu = j > 0 ? -tau * ju / j : 0.0, tw = j > 0 ? -tau * jw / j : 0.0;
            loads.forward += tu * dA;
            loads.lateral += tw * dA;
            loads.normal += p * dA;
            loads.pitch += (-u * p - (h + s) * tu) * dA;
            loads.aligning += (u * tw - w * tu) * dA;
            loads.roll += (w * p + (h + s) * tw) * dA;
        }
    }
    return loads;
}

}  // namespace

// The wheel steered by 3 degrees while its centre runs along X (a slip angle of 3 degrees), rolled at the nominal
// rate of its forward speed and driven at a slip of 0.2: the side force, the drive and the moments about the axis
// and about the vertical as the plan integral of the shear law over the footprint gives, each point sheared along
// its own path.
TEST_F(TireSoilTractionTest, AWheelRollingAtASlipAngleIsPushedSidewaysByTheShearLaw)
{
    const double h = 0.28, alpha = 3 * std::numbers::pi / 180;
    for (const double omegaPerMetre : {std::cos(alpha) / 0.3, std::cos(alpha) / (0.8 * 0.3)}) {
        SCOPED_TRACE(omegaPerMetre);
        TearDown();
        SetUp();
        dmsMekvoraTireSoil* tire = Wheel(h);
        ASSERT_NE(tire, nullptr);
        std::array<double, 6> out{};
        ASSERT_NO_FATAL_FAILURE(Roll(tire, omegaPerMetre, alpha, out));
        const SteeredLoads measured{out[0], out[1], out[2], out[4], out[5]};
        const SteeredLoads expected = ExpectedSteered(h, alpha, omegaPerMetre);
        const double scale = std::tan(kFriction) * expected.normal;
        EXPECT_NEAR(measured.normal, expected.normal, 0.005 * expected.normal);
        EXPECT_NEAR(measured.forward, expected.forward, 0.01 * std::abs(expected.forward) + 0.002 * scale);
        EXPECT_NEAR(measured.lateral, expected.lateral, 0.01 * std::abs(expected.lateral) + 0.002 * scale);
        EXPECT_NEAR(measured.pitch, expected.pitch, 0.01 * std::abs(expected.pitch) + 0.002 * 0.3 * scale);
        EXPECT_NEAR(measured.aligning, expected.aligning, 0.02 * std::abs(expected.aligning) + 0.002 * 0.1 * scale);
    }
}

// The driven wheel of the test above with its centre 2.5 mm beyond the soil's side edge (y = 0.2025 m, the edge at
// 0.2 m): only the part of the tread over the soil, a little less than half, is held up and sheared, the lines of
// soil points beyond the edge carry nothing, and the load off the centre plane turns the wheel about its forward
// axis.
TEST_F(TireSoilTractionTest, AWheelAtASlipAngleOverTheSoilsSideEdgeIsCarriedByThePartOverTheSoil)
{
    const double h = 0.28, alpha = 3 * std::numbers::pi / 180, y = 0.2025;
    const double omegaPerMetre = std::cos(alpha) / (0.8 * 0.3);
    dmsMekvoraTireSoil* tire = Wheel(h, kSandyLoam, "kPcr = 1e9", 500, y);
    ASSERT_NE(tire, nullptr);
    std::array<double, 6> out{};
    ASSERT_NO_FATAL_FAILURE(Roll(tire, omegaPerMetre, alpha, out));
    const SteeredLoads measured{out[0], out[1], out[2], out[4], out[5], out[3]};
    const SteeredLoads expected = ExpectedSteered(h, alpha, omegaPerMetre, y, 0.2);
    const SteeredLoads whole = ExpectedSteered(h, alpha, omegaPerMetre);
    ASSERT_LT(expected.normal, 0.5 * whole.normal);
    ASSERT_GT(expected.normal, 0.35 * whole.normal);
    const double scale = std::tan(kFriction) * expected.normal;
    EXPECT_NEAR(measured.normal, expected.normal, 0.005 * expected.normal);
    EXPECT_NEAR(measured.forward, expected.forward, 0.01 * std::abs(expected.forward) + 0.002 * scale);
    EXPECT_NEAR(measured.lateral, expected.lateral, 0.01 * std::abs(expected.lateral) + 0.002 * scale);
    EXPECT_NEAR(measured.pitch, expected.pitch, 0.01 * std::abs(expected.pitch) + 0.002 * 0.3 * scale);
    EXPECT_NEAR(measured.aligning, expected.aligning, 0.02 * std::abs(expected.aligning) + 0.002 * 0.1 * scale);
    EXPECT_NEAR(measured.roll, expected.roll, 0.02 * std::abs(expected.roll) + 0.002 * 0.1 * expected.normal);
}
