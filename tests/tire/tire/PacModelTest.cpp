// The classic Pacejka tire models on a plane road with the parameter set of a PAC89 or PAC94 property file
// (0.3 m free radius, 0.2 m wide, 250 kN/m: 5000 N at 20 mm), and the template "pacejkaTireParameters" that
// reads such a file. Expected forces come from the published formulas worked out by hand (the reference
// tables), loads from the stiffness and the damping, moments from their closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <utility>

#include "base/MessageLog.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/core/CoreServices.h"
#include "tests/model/language/ReaderFixture.h"
#include "tests/tire/tire/StandardTire.h"
#include "tire/PacejkaClassicParameters.h"
#include "tire/propertyfile/PacejkaParser.h"
#include "tire/road/PlaneRoad.h"
#include "tire/tire/EquivalentVolume.h"
#include "tire/tire/PacejkaModels.h"
#include "tire/tire/TireRoadPair.h"
#include "base/TextCodec.h"
#include "tire/tire/dmsPacejkaTireParameters.h"
#include "tire/tire/dmsTireGeometry.h"
#include "tire/tire/dmsTireParameters.h"

namespace {

using namespace Mekvora::Tire;

constexpr double kDeg = std::numbers::pi / 180;

struct TirText {
    std::string format = "PAC89";
    int useMode = 4;
    bool shape = true;
    std::string curve;  // [DEFLECTION_LOAD_CURVE] rows
    double stiffness = 250000;
    std::string extra;  // appended as it is

    std::string str() const
    {
        std::string s = "[MDI_HEADER]\nFILE_TYPE = 'tir'\nFILE_VERSION = 2.0\nFILE_FORMAT = 'ASCII'\n"
                        "[UNITS]\nLENGTH = 'meter'\nFORCE = 'newton'\nANGLE = 'degree'\nMASS = 'kg'\nTIME = 'second'\n"
                        "[MODEL]\nPROPERTY_FILE_FORMAT = '" +
                        format + "'\nUSE_MODE = " + std::to_string(useMode) +
                        "\nTYRESIDE = 'LEFT'\n"
                        "[DIMENSION]\nUNLOADED_RADIUS = 0.3\nWIDTH = 0.2\nASPECT_RATIO = 0.5\n"
                        "[PARAMETER]\nVERTICAL_STIFFNESS = " +
                        std::to_string(stiffness) +
                        "\nVERTICAL_DAMPING = 1000\nLATERAL_STIFFNESS = 190000\nROLLING_RESISTANCE = 0.01\n";
        if (!curve.empty())
            s += "[DEFLECTION_LOAD_CURVE]\n{pen fz}\n" + curve;
        if (shape)
            s += "[SHAPE]\n{radial width}\n1.0 0.0\n1.0 0.5\n0.95 1.0\n";
        if (format == "PAC94") {
            s += "[LATERAL_COEFFICIENTS]\nA0 = 1.4\nA2 = 1100\nA3 = 1100\nA4 = 10\nA7 = -2\n"
                 "[LONGITUDINAL_COEFFICIENTS]\nB0 = 1.5\nB2 = 1100\nB4 = 300\nB8 = -2\n"
                 "[ALIGNING_COEFFICIENTS]\nC0 = 2.34\nC2 = 3\nC4 = -1\n";
        } else {
            s += "[LATERAL_COEFFICIENTS]\na0 = 1.49975356208205\na1 = -4.84987524731462\na2 = 812.449795340733\n"
                 "a3 = 2613.92367840654\na4 = 48.857910109076\na5 = 0\na6 = -0.00879541881020228\n"
                 "a7 = 0.376999015041155\n"
                 "[LONGITUDINAL_COEFFICIENTS]\nb0 = 1.50018802672136\nb1 = -15.7761466722458\n"
                 "b2 = 1022.11238546683\nb3 = -2.55317715303733\nb4 = 208.777316195246\n"
                 "b5 = 0.0073134908964823\nb6 = -0.00376410345674027\nb7 = 0.156330736057758\n"
                 "b8 = -1.15310023217878\n"
                 "[ALIGNING_COEFFICIENTS]\nc0 = 2.34\nc1 = 0.990427\nc2 = 2.96848\nc3 = -0.277098\n"
                 "c4 = -0.944859\nc5 = 0\nc6 = 0.0027699\nc7 = -0.0001151\nc8 = 0.10\nc9 = -1.3329\n";
        }
        return s + extra;
    }
};

template <class Set>
void Prepare(Set& set, const TirText& text)
{
    bool read = false;
    if constexpr (std::is_same_v<Set, Pacejka89>)
        read = PacejkaParser::parse89(text.str(), set);
    else
        read = PacejkaParser::parse94(text.str(), set);
    ASSERT_TRUE(read);
    set.set_dimensions();
    set.build_segments();
    ASSERT_TRUE(set.build_tables());
}

// Fz = 5000 N at the wheel height 0.28 m; the road 5 m behind, mu irrelevant.
class PacModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        roadFrame.origin = {-5, 0, 0};
        road.geometry = std::make_shared<Mekvora::Road::Geometry::PlaneRoad>(&roadFrame, 10.0, 4.0);
        road.frictionCoefficient = 1.0;
        wheel.origin = {0, 0, 0.28};
    }

    // A model of the template class M over the set, with a one-point contact or the equivalent volume.
    template <class M>
    std::unique_ptr<TireForce> Make(const PacejkaClassicParameters& set, bool volume = false)
    {
        PacejkaClassicCalcData model;
        model.parameters = &set;
        CalcData common;
        common.roads = {&road};
        if (volume) {
            model.contactGeometry = std::make_shared<Geometry::EquivalentVolume>(&wheel, &set);
            common.pairs = {MakeTireRoadPair(road, *model.contactGeometry)};
        } else {
            model.onePointContact = std::make_shared<Geometry::OnePointContact>(&wheel.origin, &set);
            common.pairs = {MakeTireRoadPair(road, *model.onePointContact)};
        }
        common.pairs[0]->pairIndex = 0;
        common.bodyFrames = {&roadFrame, &wheel};
        common.bodyVelocities = {&roadVelocity, &wheelVelocity};
        common.bodyAngularVelocities = {&roadSpin, &wheelSpin};
        common.normalWrenches.resize(1);
        common.tangentialWrenches.resize(1);
        common.bodyWrenches.resize(2);
        common.wheelIndex = 1;
        return M::Create(common, std::any(model), outputs);
    }

    bool Calculate(TireForce& tire)
    {
        outputs.Clear();
        return tire.Calculate();
    }

    // Rolling at speed u along x with the velocity turned by alpha towards +y, the spin of free rolling on the
    // effective radius 3 R0 R / (2 R + R0) of the loaded radius R.
    void Towed(double u, double alpha, double loadedRadius = 0.28)
    {
        wheelVelocity = {u, u * std::tan(alpha), 0};
        const double re = 3 * 0.3 * loadedRadius / (2 * loadedRadius + 0.3);
        wheelSpin = {0, u / re, 0};
    }

    double Out(SensorValues::Index i) const { return outputs[i]; }

    CoordinateFrame roadFrame, wheel;
    mekvora::test::RoadOfKind road;
    Vector3 roadVelocity, wheelVelocity, roadSpin, wheelSpin;
    SensorValues outputs;
};

}  // namespace

TEST_F(PacModelTest, Pac89TowedAtTwoDegreesMatchesTheTableAndTurnsTowardsItsVelocity)
{
    Pacejka89 set;
    Prepare(set, {});
    auto tire = Make<PAC1989<1>>(set);
    Towed(10, 2 * kDeg);
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_TRUE(tire->Data().inContact);
    EXPECT_NEAR(Out(SensorValues::ForceZ), 5000, 0.005 * 5000);
    EXPECT_NEAR(Out(SensorValues::Deflection), 0.02, 1e-9);
    EXPECT_NEAR(Out(SensorValues::SlipAngle), 2 * kDeg, 1e-12);
    // Sliding to +y: the force points to -y, the moment turns the wheel towards +y.
    EXPECT_NEAR(Out(SensorValues::ForceY), -1032.04, 0.01 * 1032.04);
    EXPECT_NEAR(Out(SensorValues::MomentZ), 21.897, 0.01 * 21.897);
    EXPECT_NEAR(Out(SensorValues::ForceX), 0.0, 1e-6);
    // The road takes the opposite force.
    const Wrench& onRoad = tire->Data().bodyWrenches[0];
    const Wrench& onWheel = tire->Data().bodyWrenches[1];
    EXPECT_NEAR(onRoad.force.y, -onWheel.force.y, 1e-9);
    EXPECT_NEAR(onRoad.force.z, -onWheel.force.z, 1e-9);
    // Rolling backwards with the velocity again to +y: the force still opposes it, the moment turns round.
    Towed(-10, -2 * kDeg);
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_NEAR(Out(SensorValues::ForceY), -1032.04, 0.01 * 1032.04);
    EXPECT_NEAR(Out(SensorValues::MomentZ), -21.897, 0.01 * 21.897);
}

TEST_F(PacModelTest, ALockedWheelIsBrakedAndTheRollingWheelResists)
{
    Pacejka89 set;
    Prepare(set, {});
    auto tire = Make<PAC1989<1>>(set);
    wheelVelocity = {10, 0, 0};
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_EQ(Out(SensorValues::LongitudinalSlip), 1.0);
    EXPECT_LT(Out(SensorValues::ForceX), -1000);
    EXPECT_NEAR(Out(SensorValues::ForceY), 0.0, 1e-9);
    wheelVelocity = {-10, 0, 0};
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_GT(Out(SensorValues::ForceX), 1000);
    // Free rolling: no Fx, and the rolling resistance -0.01 Fz R about the axis (R = 0.28 m).
    Towed(10, 0);
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_NEAR(Out(SensorValues::ForceX), 0.0, 1e-6);
    EXPECT_NEAR(Out(SensorValues::MomentY), -0.01 * Out(SensorValues::ForceZ) * 0.28, 1e-9);
}

TEST_F(PacModelTest, TheNormalForceIsDampedAndNeverPulls)
{
    Pacejka89 set;
    Prepare(set, {});
    auto tire = Make<PAC1989<1>>(set);
    ASSERT_TRUE(Calculate(*tire));
    const double still = Out(SensorValues::ForceZ);
    // Approaching at 0.1 m/s adds 1000 N s/m times 0.1 m/s; separating takes it off.
    wheelVelocity = {0, 0, -0.1};
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_NEAR(Out(SensorValues::ForceZ), still + 100, 1e-6);
    wheelVelocity = {0, 0, 0.1};
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_NEAR(Out(SensorValues::ForceZ), still - 100, 1e-6);
    // Separating fast: no force at all, not a pull.
    wheelVelocity = {10, 1, 10};
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_EQ(Out(SensorValues::ForceZ), 0.0);
    EXPECT_EQ(Out(SensorValues::ForceY), 0.0);
    EXPECT_EQ(tire->Data().bodyWrenches[1].force.z, 0.0);
    // In the air: no contact, no force, and the contact query says so.
    wheel.origin = {0, 0, 0.35};
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_FALSE(tire->Data().inContact);
    EXPECT_EQ(tire->Data().bodyWrenches[1].force.z, 0.0);
    EXPECT_FALSE(tire->ContactPoint().inContact);
    wheel.origin = {0, 0, 0.28};
    const ContactPointInfo c = tire->ContactPoint();
    EXPECT_TRUE(c.inContact);
    // The point that rolls without slip: below the centre by the effective rolling radius 3 R0 R / (2 R + R0).
    EXPECT_NEAR(c.contactPoint.z, 0.28 - 3 * 0.3 * 0.28 / (2 * 0.28 + 0.3), 1e-12);
    EXPECT_NEAR(c.rollingDirection.x, 1.0, 1e-12);
}

// Mode 2: lateral channels only; 1: longitudinal only; 0: the load only; 3 and 4 both, 4 on the friction ellipse
// of the peaks D = b1 Fz² + b2 Fz and a1 Fz² + a2 Fz.
TEST_F(PacModelTest, UseModesChooseTheChannelsAndCombineOnTheEllipse)
{
    struct Case {
        int mode;
        bool fx, fy;
    };
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}, {4, true, true}};
    double uncombined[2] = {0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Pacejka89 set;
        TirText text;
        text.useMode = c.mode;
        Prepare(set, text);
        auto tire = Make<PAC1989<1>>(set);
        wheelVelocity = {10, 10 * std::tan(10 * kDeg), 0};  // locked and sliding sideways
        ASSERT_TRUE(Calculate(*tire));
        EXPECT_EQ(Out(SensorValues::ForceX) != 0, c.fx);
        EXPECT_EQ(Out(SensorValues::ForceY) != 0, c.fy);
        const double fz = Out(SensorValues::ForceZ) / 1000;
        const double dx = -15.7761466722458 * fz * fz + 1022.11238546683 * fz;
        const double dy = -4.84987524731462 * fz * fz + 812.449795340733 * fz;
        const double fx = Out(SensorValues::ForceX), fy = Out(SensorValues::ForceY);
        if (c.mode == 3) {
            uncombined[0] = fx;
            uncombined[1] = fy;
            EXPECT_GT(std::hypot(fx / dx, fy / dy), 1.0);
        }
        if (c.mode == 4) {
            EXPECT_NEAR(std::hypot(fx / dx, fy / dy), 1.0, 1e-12);
            EXPECT_NEAR(fx / fy, uncombined[0] / uncombined[1], 1e-12);
        }
    }
}

// The 1994 file's aligning moment C0 = 2.34, C2 = 3, C4 = -1 at the load Fz (kN) the tire carries: D = 3 Fz,
// BCD = -Fz, B = -1 / 7.02, no shift or curvature, so Mz = 3 Fz sin(2.34 atan(-2 / 7.02)) at 2 degrees; it turns the
// wheel towards its velocity (+z in the contact frame). No scaling section: every factor is 1 and the forces are
// the table's.
TEST_F(PacModelTest, Pac94GivesItsTableAndItsAligningMoment)
{
    Pacejka94 set;
    TirText text;
    text.format = "PAC94";
    Prepare(set, text);
    wheel.origin = {0, 0, 0.284};  // 4000 N at 16 mm
    auto tire = Make<PAC1994<1>>(set);
    Towed(10, 2 * kDeg, 0.284);
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_NEAR(Out(SensorValues::ForceZ), 4000, 0.005 * 4000);
    EXPECT_NEAR(Out(SensorValues::ForceY), -1511.89, 0.01 * 1511.89);
    const double fz = Out(SensorValues::ForceZ) / 1000;
    EXPECT_NEAR(Out(SensorValues::MomentZ), -3 * fz * std::sin(2.34 * std::atan(-2 / 7.02)), 1e-9);
    EXPECT_GT(Out(SensorValues::MomentZ), 0.0);
    // A set of the other format is refused by the evaluation.
    Pacejka89 other;
    Prepare(other, {});
    auto wrong = Make<PAC1994<1>>(other);
    EXPECT_FALSE(Calculate(*wrong));
}

// DLAT and BCDLAT scale the peak and the stiffness factor of Fy, DLON and BCDLON those of Fx (USE_MODE 3: both
// channels, no ellipse). Towed at 2 degrees and braked to a slip of -5 %, with the file's coefficients
// (Fy: C 1.4, D 1100 Fz, BCD 1100 sin(2 atan(Fz / 10)), E -2; Fx: C 1.5, D 1100 Fz, BCD 300 Fz, E -2):
// y = D sin(C atan(B x - E (B x - atan(B x)))), B = BCD / (C D), each D and BCD times its factor.
TEST_F(PacModelTest, Pac94ScalingCoefficientsScaleThePeaksAndTheStiffnesses)
{
    const auto formula = [](double c, double d, double bcd, double e, double x) {
        const double bx = bcd / (c * d) * x;
        return d * std::sin(c * std::atan(bx - e * (bx - std::atan(bx))));
    };
    Pacejka94 set;
    TirText text;
    text.format = "PAC94";
    text.useMode = 3;
    text.extra = "[SCALING_COEFFICIENTS]\nDLAT = 0.5\nDLON = 0.8\nBCDLAT = 2\nBCDLON = 1.5\n";
    Prepare(set, text);
    EXPECT_EQ(set.scalingCoefficients.dlat, 0.5);
    wheel.origin = {0, 0, 0.284};
    auto tire = Make<PAC1994<1>>(set);
    Towed(10, 2 * kDeg, 0.284);
    wheelSpin.y *= 0.95;
    ASSERT_TRUE(Calculate(*tire));
    const double fz = Out(SensorValues::ForceZ) / 1000;
    ASSERT_NEAR(fz, 4, 0.02);
    const double fy = formula(1.4, 0.5 * 1100 * fz, 2 * 1100 * std::sin(2 * std::atan(fz / 10)), -2, 2);
    const double fx = formula(1.5, 0.8 * 1100 * fz, 1.5 * 300 * fz, -2, -5);
    EXPECT_NEAR(Out(SensorValues::ForceY), -fy, 1e-6 * std::abs(fy));
    EXPECT_NEAR(Out(SensorValues::ForceX), fx, 1e-6 * std::abs(fx));
    EXPECT_LT(Out(SensorValues::ForceX), 0.0);  // braking
}

TEST_F(PacModelTest, TheEquivalentVolumeCarriesTheSameLoad)
{
    Pacejka89 set;
    Prepare(set, {});
    auto tire = Make<PAC1989<0>>(set, true);
    Towed(10, 2 * kDeg);
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_NEAR(Out(SensorValues::ForceZ), 5000, 0.03 * 5000);
    EXPECT_NEAR(Out(SensorValues::Deflection), 0.02, 0.03 * 0.02);
    EXPECT_LT(Out(SensorValues::ForceY), 0.0);
}

// ---- the template ----

namespace {

using Message = std::pair<int, int>;

class PacTemplateTest : public ReaderTest {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        InstallMechanicsFamilies();
        RegisterTireTemplates();
        ReaderTest::SetUpTestSuite();
    }

    void SetUp() override
    {
        ReaderTest::SetUp();
        folder = std::filesystem::path(::testing::TempDir()) / "pac-template";
        std::filesystem::create_directories(folder);
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::filesystem::path path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // Reads "template T<n> = pacejkaTireParameters(path);"; the object (null when refused) and the messages.
    dmsPacejkaTireParameters* Template(const std::string& path)
    {
        const std::string name = "T" + std::to_string(++count_);
        mark = Mark();
        Read("template " + name + " = pacejkaTireParameters(\"" + path + "\");\n");
        return dynamic_cast<dmsPacejkaTireParameters*>(Find(name));
    }

    static const std::vector<LogMessage>& Entries() { return MessageLog::instance().entries(); }

    // The first message logged since mark with its numbers, and the text of the one after it.
    Message FirstCode() const
    {
        for (std::size_t i = mark; i < Entries().size(); ++i)
            if (Entries()[i].group != 0)
                return {Entries()[i].group, Entries()[i].code};
        return {0, 0};
    }

    std::filesystem::path folder;
    std::uint64_t mark = 0;
    int count_ = 0;
};

}  // namespace

// The model names the file in 8-bit text (Windows-1251): in a folder with a Cyrillic name it is found and read.
TEST_F(PacTemplateTest, AFileInAFolderWithACyrillicNameIsRead)
{
    std::filesystem::create_directories(folder / "Шины");
    TirText text;
    text.stiffness = 200000;
    dmsPacejkaTireParameters* t = Template(fromUtf8(Write("Шины/шина.tir", text.str())));
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->Verify());
    const PacejkaClassicParameters* set = t->ParameterSet();
    ASSERT_NE(set, nullptr);
    EXPECT_DOUBLE_EQ(set->freeRadius, 0.3);
    EXPECT_DOUBLE_EQ(set->make_linear_function()(3000), 0.015);
    ASSERT_TRUE(t->Fixation());
}

TEST_F(PacTemplateTest, UseModesDimensionsAndTheLoadLaw)
{
    struct Case {
        std::string format;
        int useMode, bits;
    };
    const Case cases[] = {{"PAC94", 4, 6}, {"PAC94", 14, 14}, {"PAC94", 1, 0}, {"PAC89", 2, 4}, {"PAC89", 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format + " " + std::to_string(c.useMode));
        TirText text;
        text.format = c.format;
        text.useMode = c.useMode;
        dmsPacejkaTireParameters* t = Template(Write("modes.tir", text.str()));
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->Verify());
        EXPECT_EQ(t->variant_bits(), c.bits);
        EXPECT_EQ(t->model_kind(), c.format == "PAC89" ? 5u : 6u);
    }
    // Saved as UTF-8 with its byte order mark, as editors on Windows may write it, and with CR LF line ends.
    {
        std::string text = TirText{}.str();
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
            text.replace(at, 1, "\r\n");
        dmsPacejkaTireParameters* t = Template(Write("marked.tir", "\xEF\xBB\xBF" + text));
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->ParameterSet(), nullptr);
        EXPECT_EQ(t->model_kind(), 5u);
        EXPECT_DOUBLE_EQ(t->ParameterSet()->freeRadius, 0.3);
    }
    // 0.3 / 0.2 / 0.5: width 0.2, free radius 0.3, seat radius 0.2; no curve and 200000 N/m: the law F / 200000
    // up to the load that presses the whole section height, 0.1 m × 200000 N/m.
    TirText text;
    text.stiffness = 200000;
    dmsPacejkaTireParameters* t = Template(Write("linear.tir", text.str()));
    ASSERT_NE(t, nullptr);
    const PacejkaClassicParameters* set = t->ParameterSet();
    ASSERT_NE(set, nullptr);
    EXPECT_DOUBLE_EQ(set->width, 0.2);
    EXPECT_DOUBLE_EQ(set->freeRadius, 0.3);
    EXPECT_DOUBLE_EQ(set->seatRadius, 0.2);
    EXPECT_DOUBLE_EQ(set->make_linear_function()(3000), 0.015);
    EXPECT_DOUBLE_EQ(set->load_limit(), 20000);
    // Segments: centres -B/2 + (i + 1/2) B/n, radius R0 times the shape at |y| / (B/2): 1 up to 0.5, then
    // falling linearly to 0.95 at the edge.
    ASSERT_EQ(set->segmentLateral.size(), 11u);
    for (std::size_t i = 0; i < 11; ++i) {
        const double y = -0.1 + (i + 0.5) * 0.2 / 11, s = std::abs(y) / 0.1;
        EXPECT_NEAR(set->segmentLateral[i], y, 1e-12);
        EXPECT_NEAR(set->segmentRadius[i], 0.3 * (s <= 0.5 ? 1.0 : 1.0 - 0.1 * (s - 0.5)), 1e-12) << i;
    }
    ASSERT_TRUE(t->Fixation());
    // The load table read at the volume of 15 mm gives 200000 × 0.015.
    const double volume = set->volumeTable.value(0.0, 0.015);
    EXPECT_NEAR(set->loadTable.value(volume), 3000, 0.005 * 3000);
    // With a curve: its table is the law and its last load the limit.
    text.curve = "0 0\n0.01 1000\n0.03 5000\n";
    t = Template(Write("curve.tir", text.str()));
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->Fixation());
    EXPECT_DOUBLE_EQ(t->ParameterSet()->load_limit(), 5000);
    EXPECT_DOUBLE_EQ(t->ParameterSet()->make_deflection_curve_function()(3000), 0.02);
    EXPECT_NEAR(t->ParameterSet()->loadTable.value(t->ParameterSet()->volumeTable.value(0.0, 0.02)), 3000, 15);
}

TEST_F(PacTemplateTest, BadFilesAreRefusedAndTheSetIsKept)
{
    // Upper-case extension: (33,88) before the file is looked at.
    Template(Write("upper.TIR", TirText{}.str()));
    EXPECT_EQ(FirstCode(), Message(33, 88));
    // A missing file: (3,2) with the path.
    const std::string missing = (folder / "missing.tir").string();
    Template(missing);
    EXPECT_EQ(FirstCode(), Message(3, 2));
    ASSERT_FALSE(Entries()[mark].args.empty());
    EXPECT_EQ(Entries()[mark].args[0], missing);
    // Another format: (33,89).
    TirText other;
    other.format = "PAC2002";
    Template(Write("other.tir", other.str()));
    EXPECT_EQ(FirstCode(), Message(33, 89));
    // A file the reader refuses: (33,90), then the reader's line with the path.
    TirText broken;
    broken.extra = "[LATERAL_COEFFICIENTS]\na99 = 1\n";
    const std::string brokenPath = Write("broken.tir", broken.str());
    Template(brokenPath);
    EXPECT_EQ(FirstCode(), Message(33, 90));
    ASSERT_GE(Entries().size(), mark + 2);
    const std::string line = Entries()[mark + 1].text;
    EXPECT_NE(line.find(brokenPath), std::string::npos) << line;
    EXPECT_NE(line.find("line"), std::string::npos) << line;
    // No [SHAPE] rows: the section is a cylinder, every segment at the unloaded radius.
    TirText flat;
    flat.shape = false;
    const dmsPacejkaTireParameters* cylinder = Template(Write("flat.tir", flat.str()));
    ASSERT_NE(cylinder, nullptr);
    ASSERT_NE(cylinder->ParameterSet(), nullptr);
    ASSERT_FALSE(cylinder->ParameterSet()->segmentRadius.empty());
    for (const double r : cylinder->ParameterSet()->segmentRadius)
        EXPECT_DOUBLE_EQ(r, 0.3);

    // A good file, then the same file broken, missing, renamed: each Verify fails and the first set stays.
    const std::string path = Write("kept.tir", TirText{}.str());
    dmsPacejkaTireParameters* t = Template(path);
    ASSERT_NE(t, nullptr);
    // The file is among those the model reads, as the model names it: a results file takes it along.
    std::vector<std::string> names;
    t->GetFileNames(names);
    EXPECT_EQ(names, std::vector<std::string>{path});
    const PacejkaClassicParameters* first = t->ParameterSet();
    ASSERT_NE(first, nullptr);
    for (const std::string& text : {broken.str(), other.str()}) {
        Write("kept.tir", text);
        mark = Mark();
        EXPECT_FALSE(t->Verify());
        EXPECT_EQ(t->ParameterSet(), first);
        EXPECT_DOUBLE_EQ(t->ParameterSet()->freeRadius, 0.3);
        EXPECT_EQ(t->model_kind(), 5u);
    }
    std::filesystem::remove(path);
    mark = Mark();
    EXPECT_FALSE(t->Verify());
    EXPECT_EQ(FirstCode(), Message(3, 2));
    EXPECT_EQ(t->ParameterSet(), first);
}

// A refused file under a Cyrillic name, as Russian users keep them: the line after (33,90) names the file as
// written and the refusal with its line, whatever the line ends.
TEST_F(PacTemplateTest, ARefusedFileIsNamedAsWrittenWithTheLineOfItsRefusal)
{
    const std::string model = "[MODEL]\r\nPROPERTY_FILE_FORMAT = 'PAC89'\r\n";
    const struct {
        const char* name;
        std::string text;
        const char* refusal;
    } cases[] = {
        {"units", model + "[UNITS]\r\nLENGTH = 'km/h'\r\n", "line 4: Unknown units: LENGTH = 'km/h'"},
        {"index", model + "[LATERAL_COEFFICIENTS]\r\na0 = 1\r\n\r\na14 = 2 $ last\r\n",
         "line 6: Wrong coefficient index: a14 = 2 $ last"},
        {"strayWord", "$ title\n" + model + "[DIMENSION]\nWIDTH = 0.2\nwidth", "line 6: expected end of input: width"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = folder / "шина 205-55.tir";
        std::ofstream(path, std::ios::binary) << c.text;
        const std::string written = fromUtf8(path.string());
        const dmsPacejkaTireParameters* t = Template(written);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->ParameterSet(), nullptr);
        EXPECT_EQ(FirstCode(), Message(33, 90));
        ASSERT_GE(Entries().size(), mark + 2);
        EXPECT_EQ(Entries()[mark + 1].text, "E: " + written + ": " + c.refusal);
    }
}

// Values no tire can have are refused when the template is checked, with (33,91) naming the template, the file's
// quantity and its value (SI): a radius of 0 or so large that the section height (0.1 m) vanishes against it, a
// section as high as the radius, a stiffness that is not a number or negative, a negative damping, a deflection
// curve whose loads do not grow. The template keeps the set it had.
TEST_F(PacTemplateTest, ValuesNoTireCanHaveAreRefusedNamingTheQuantityAndTheValue)
{
    const std::string good = TirText{}.str();
    const std::string path = Write("values.tir", good);
    dmsPacejkaTireParameters* t = Template(path);
    ASSERT_NE(t, nullptr);
    const PacejkaClassicParameters* first = t->ParameterSet();
    ASSERT_NE(first, nullptr);
    const struct {
        std::string from, to, quantity, value;
    } cases[] = {
        {"UNLOADED_RADIUS = 0.3", "UNLOADED_RADIUS = 0", "UNLOADED_RADIUS", "0"},
        {"UNLOADED_RADIUS = 0.3", "UNLOADED_RADIUS = 1e300", "UNLOADED_RADIUS", "1e+300"},
        {"UNLOADED_RADIUS = 0.3", "UNLOADED_RADIUS = 0.1", "UNLOADED_RADIUS", "0.1"},
        {"VERTICAL_STIFFNESS = 250000.000000", "VERTICAL_STIFFNESS = nan", "VERTICAL_STIFFNESS", "nan"},
        {"VERTICAL_STIFFNESS = 250000.000000", "VERTICAL_STIFFNESS = -250000", "VERTICAL_STIFFNESS", "-250000"},
        {"VERTICAL_DAMPING = 1000", "VERTICAL_DAMPING = -1", "VERTICAL_DAMPING", "-1"},
        {"[SHAPE]", "[DEFLECTION_LOAD_CURVE]\n0 0\n0.01 1000\n0.02 1000\n[SHAPE]", "DEFLECTION_LOAD_CURVE", "1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = good;
        const std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        Write("values.tir", text);
        mark = Mark();
        EXPECT_FALSE(t->Verify());
        ASSERT_EQ(FirstCode(), Message(33, 91));
        std::size_t i = mark;
        while (Entries()[i].group == 0)
            ++i;
        const LogMessage& m = Entries()[i];
        ASSERT_EQ(m.args.size(), 3u);
        EXPECT_EQ(m.args[0], FullDottedName(t));
        EXPECT_EQ(m.args[1], c.quantity);
        EXPECT_EQ(m.args[2], c.value);
        EXPECT_EQ(t->ParameterSet(), first);
    }
    // The mended file is taken again.
    Write("values.tir", good);
    EXPECT_TRUE(t->Verify());
}

// The PAC89 wheel at 5000 N (USE_MODE 3: both channels, no ellipse) swept over the slip angle when towed at
// 10 m/s, and over the longitudinal slip when rolling straight, against the formulas evaluated from the file's
// coefficients in Python (Fz 5 kN, alpha in degrees, kappa in percent): in the contact frame the side force
// opposes the sideways sliding, the aligning moment turns the wheel towards its velocity, a wheel spinning faster
// than it rolls is driven forwards and a slower one braked. The curves' figures: cornering stiffness
// BCD = a3 sin(2 atan(Fz / a4)) = 529.46 N/deg (30336 N/rad), slip stiffness 944.87 N/%, peaks 3941.0 N
// (a1 Fz² + a2 Fz, at 22.8 degrees) and 4716.2 N.
TEST_F(PacModelTest, APac89WheelSweptOverSlipAngleAndSlipFollowsTheFormulasCurves)
{
    Pacejka89 set;
    TirText text;
    text.useMode = 3;
    Prepare(set, text);
    auto tire = Make<PAC1989<1>>(set);
    struct Lateral {
        double alpha, fy, mz;
    };
    const Lateral lateral[] = {{-15, 3815.452151358736, -13.143984531653553},
                               {-8, 3089.0195348777493, -35.35743376176306},
                               {-4, 1922.855024668488, -36.1053459448721},
                               {-1, 526.0107000175086, -11.474052393426245},
                               {1, -526.0107000175086, 11.474052393426245},
                               {4, -1922.855024668488, 36.1053459448721},
                               {8, -3089.0195348777493, 35.35743376176306},
                               {15, -3815.452151358736, 13.143984531653553},
                               {22.79, -3941.002066140527, NAN}};
    for (const Lateral& c : lateral) {
        SCOPED_TRACE(c.alpha);
        Towed(10, c.alpha * kDeg);
        ASSERT_TRUE(Calculate(*tire));
        ASSERT_NEAR(Out(SensorValues::ForceZ), 5000, 0.5);
        EXPECT_NEAR(Out(SensorValues::ForceY), c.fy, 1e-3 * std::abs(c.fy));
        if (!std::isnan(c.mz))
            EXPECT_NEAR(Out(SensorValues::MomentZ), c.mz, 1e-3 * std::abs(c.mz));
        EXPECT_NEAR(Out(SensorValues::ForceX), 0.0, 1e-6);
    }
    // The cornering stiffness from the side forces at +-0.05 degrees.
    Towed(10, 0.05 * kDeg);
    ASSERT_TRUE(Calculate(*tire));
    const double right = Out(SensorValues::ForceY);
    Towed(10, -0.05 * kDeg);
    ASSERT_TRUE(Calculate(*tire));
    EXPECT_NEAR((Out(SensorValues::ForceY) - right) / (0.1 * kDeg), 30335.834373772213, 1e-3 * 30335.8);

    struct Longitudinal {
        double kappa, fx;
    };
    const Longitudinal longitudinal[] = {
        {-50, -3833.0996726277644}, {-15, -4624.1463901391635}, {-5, -3754.2935454799617}, {-1, -935.6022753353304},
        {1, 935.6022753353304},     {5, 3754.2935454799617},    {15, 4624.1463901391635},  {50, 3833.0996726277644}};
    const double re = 3 * 0.3 * 0.28 / (2 * 0.28 + 0.3);  // the effective rolling radius the slip is taken on
    for (const Longitudinal& c : longitudinal) {
        SCOPED_TRACE(c.kappa);
        wheelVelocity = {10, 0, 0};
        wheelSpin = {0, 10 * (1 + c.kappa / 100) / re, 0};
        ASSERT_TRUE(Calculate(*tire));
        EXPECT_NEAR(Out(SensorValues::ForceX), c.fx, 1e-3 * std::abs(c.fx));
        EXPECT_NEAR(Out(SensorValues::ForceY), 0.0, 1e-6);
    }
}

// A PAC94 file with every coefficient given (CR LF, comments, USE_MODE 3: both channels, no ellipse), the wheel
// towed at 10 m/s, cambered by +-2 degrees (its axis tilted up by the camber about x), at +-3 degrees of slip angle
// and braked to -5 %: the forces and the aligning moment are those of the published PAC94 formulas at the load
// (kN) and the camber (degrees) the tire reports, worked out here term by term: every shift, curvature and camber
// term reaches its channel in the file's units.
TEST_F(PacModelTest, APac94FileWithEveryCoefficientGivesItsFormulasWithCamber)
{
    const double a[18] = {1.4,   -22.1, 1011, 1078, 1.82, 0.208, 0.0,   -0.354, 0.707,
                          0.028, 0.0,   14.8, 22.0, 0.3,  -2.0,  0.002, 0.1,    0.05};
    const double b[14] = {1.65, -21.3, 1144, 49.6, 226, -0.069, -0.006, 0.056, 0.486, 0.001, 0.01, 0.2, 1.5, 0.1};
    const double c[21] = {2.34,    1.495, 6.416, -3.57, -0.087, 0.098, 0.0027, 0.0047, -0.2, -0.6, 0.01,
                          -0.0033, -0.01, 0.01,  0.04,  -0.3,   0.005, 0.02,   0.001,  0.2,  0.1};
    std::string file = "$ every coefficient\r\n[MDI_HEADER]\r\nFILE_TYPE = 'tir'\r\n"
                       "[UNITS]\r\nLENGTH = 'meter'\r\nFORCE = 'newton'\r\nANGLE = 'degree'\r\n"
                       "[MODEL]\r\nPROPERTY_FILE_FORMAT = 'PAC94'\r\nUSE_MODE = 3\r\n"
                       "[DIMENSION]\r\nUNLOADED_RADIUS = 0.3\r\nWIDTH = 0.2\r\nASPECT_RATIO = 0.5\r\n"
                       "[PARAMETER]\r\nVERTICAL_STIFFNESS = 250000\r\nVERTICAL_DAMPING = 0\r\n"
                       "LATERAL_STIFFNESS = 190000\r\nROLLING_RESISTANCE = 0.01\r\n"
                       "[SHAPE]\r\n{radial width}\r\n1.0 0.0\r\n1.0 0.5\r\n0.95 1.0\r\n";
    auto section = [&file](const char* header, char letter, const double* values, int count) {
        file += std::string(header) + "\r\n";
        for (int i = 0; i < count; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "%c%d = %.17g   $ coefficient\r\n", letter, i, values[i]);
            file += line;
        }
    };
    section("[LATERAL_COEFFICIENTS]", 'A', a, 18);
    section("[LONGITUDINAL_COEFFICIENTS]", 'B', b, 14);
    section("[ALIGNING_COEFFICIENTS]", 'C', c, 21);
    Pacejka94 set;
    ASSERT_TRUE(PacejkaParser::parse94(file, set));
    set.set_dimensions();
    set.build_segments();
    ASSERT_TRUE(set.build_tables());

    const auto sign = [](double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; };
    const auto magic = [](double C, double D, double BCD, double E, double Sh, double Sv, double input) {
        const double bx = BCD / (C * D) * (input + Sh);
        return D * std::sin(C * std::atan(bx - E * (bx - std::atan(bx)))) + Sv;
    };
    const auto fyOf = [&](double fz, double alpha, double g) {
        const double sh = a[8] * fz + a[9] + a[10] * g;
        return magic(a[0], fz * (a[1] * fz + a[2]) * (1 - a[15] * g * g),
                     a[3] * std::sin(2 * std::atan(fz / a[4])) * (1 - a[5] * std::abs(g)),
                     (a[6] * fz + a[7]) * (1 - (a[16] * g + a[17]) * sign(alpha + sh)), sh,
                     a[11] * fz + a[12] + (a[13] * fz * fz + a[14] * fz) * g, alpha);
    };
    const auto mzOf = [&](double fz, double alpha, double g) {
        const double sh = c[11] * fz + c[12] + c[13] * g;
        return magic(c[0], fz * (c[1] * fz + c[2]) * (1 - c[18] * g * g),
                     (c[3] * fz * fz + c[4] * fz) * (1 - c[6] * std::abs(g)) * std::exp(-c[5] * fz),
                     (c[7] * fz * fz + c[8] * fz + c[9]) * (1 - (c[19] * g + c[20]) * sign(alpha + sh)) /
                         (1 - c[10] * std::abs(g)),
                     sh, c[14] * fz + c[15] + (c[16] * fz * fz + c[17] * fz) * g, alpha);
    };
    const auto fxOf = [&](double fz, double kappa) {
        const double sh = b[9] * fz + b[10];
        return magic(b[0], fz * (b[1] * fz + b[2]), (b[3] * fz * fz + b[4] * fz) * std::exp(-b[5] * fz),
                     (b[6] * fz * fz + b[7] * fz + b[8]) * (1 - b[13] * sign(kappa + sh)), sh, b[11] * fz + b[12],
                     kappa);
    };

    auto tire = Make<PAC1994<1>>(set);
    for (const double camber : {2.0, -2.0})
        for (const double alpha : {3.0, -3.0}) {
            SCOPED_TRACE(std::to_string(camber) + " degrees of camber, " + std::to_string(alpha) + " of slip");
            const double g = camber * kDeg;
            wheel.axes = Matrix3{{1, 0, 0, 0, std::cos(g), -std::sin(g), 0, std::sin(g), std::cos(g)}};
            wheel.origin = {0, 0, 0.284};
            Towed(10, alpha * kDeg, 0.284);
            wheelSpin = {0, wheelSpin.y * std::cos(g), wheelSpin.y * std::sin(g)};  // about the tilted axis
            ASSERT_TRUE(Calculate(*tire));
            ASSERT_NEAR(Out(SensorValues::Camber), g, 1e-12);
            const double fz = Out(SensorValues::ForceZ) / 1000;
            ASSERT_NEAR(fz, 4, 0.1);
            EXPECT_NEAR(Out(SensorValues::SlipAngle), alpha * kDeg, 1e-12);
            // The slip in percent that the wheel's spin and the effective radius on the cambered contact give.
            const double kappa = -100 * Out(SensorValues::LongitudinalSlip);
            EXPECT_NEAR(kappa, 0.0, 0.1);
            const double fy = fyOf(fz, alpha, camber), mz = mzOf(fz, alpha, camber), fx = fxOf(fz, kappa);
            EXPECT_NEAR(Out(SensorValues::ForceY), -fy, 1e-9 * std::abs(fy));
            EXPECT_NEAR(Out(SensorValues::MomentZ), -mz, 1e-9 * std::abs(mz) + 1e-9);
            EXPECT_NEAR(Out(SensorValues::ForceX), fx, 1e-9 * std::abs(fx) + 1e-9);
            // Braked to -5 % on the same camber and slip angle.
            wheelSpin = wheelSpin * 0.95;
            ASSERT_TRUE(Calculate(*tire));
            const double brakedSlip = -100 * Out(SensorValues::LongitudinalSlip);
            EXPECT_NEAR(brakedSlip, -5.0, 0.1);
            const double braked = fxOf(Out(SensorValues::ForceZ) / 1000, brakedSlip);
            EXPECT_NEAR(Out(SensorValues::ForceX), braked, 1e-9 * std::abs(braked));
            EXPECT_LT(Out(SensorValues::ForceX), 0.0);
        }
}
