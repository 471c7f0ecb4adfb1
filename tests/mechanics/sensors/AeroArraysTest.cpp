// The aerodynamic data array with a stand-in medium (ρ = 1.2 kg/m³, a = 340 m/s, p = 101325 Pa, no
// temperature, a uniform flow Vm, an angular velocity offset (0, 0, -0.05) rad/s and a swirl (1, 2, 3)
// rad/s): speed, Mach number and the four angles of bodies moving through still and moving air, the
// angular velocities in a turned node's axes, and the refusal of a missing node or a medium that does
// not move.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "base/MessageLog.h"
#include "mechanics/aero/AeroAngles.h"
#include "mechanics/sensors/arrays/AeroArrays.h"
#include "model/core/CalcStamps.h"
#include "model/core/TypeCodes.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

class StandInAir : public dmsPassport, public Mekvora::Medium::MediumBase {
public:
    StandInAir() : dmsPassport(typecode::MEDIUM, 4504, 0, std::nullopt, nullptr) {}
    bool Density(const Vector3&, double& out) override { return Give(1.2, out); }
    bool SoundSpeed(const Vector3&, double& out) override { return Give(340.0, out); }
    bool Pressure(const Vector3&, double& out) override { return Give(101325.0, out); }
    bool Temperature(const Vector3&, double& out) override { return Give(288.15, out); }
    static bool Give(double value, double& out)
    {
        out = value;
        return true;
    }
    bool HasPressure() const override { return true; }
    bool HasTemperature() const override { return false; }
};

class MovingAir : public StandInAir, public Mekvora::Medium::MediumFlow {
public:
    bool Velocity(const Vector3&, Vector3& out) override
    {
        out = flow;
        return true;
    }
    void AngularVelocityOffset(const Vector3&, Vector3& out) override { out = {0, 0, -0.05}; }
    bool SwirlAngularVelocity(const CoordinateFrame&, Vector3& out) override
    {
        out = {1, 2, 3};
        return true;
    }
    Vector3 flow;
};

class AeroArrays : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
        ASSERT_EQ(Read(Scene() + "node N = node(O, 0, 0, 0);\nnode NP = node(P, 0, 0, 0);\n"
                                 "node turned = node(O, 0, 0, 90 [deg]);\n"),
                  0);
        air = new MovingAir();
        root->AddChild(air, true, true);
        array = new dmsAeroData();
        root->AddChild(array, true, true);
        body = Body("A");
        body->Motion().globalFrame = CoordinateFrame{};
    }

    static std::optional<double> Value(dmsSensor* sensor)
    {
        sensor->Invalidate();
        double v = 0;
        if (!sensor->Value(v))
            return std::nullopt;
        return v;
    }

    MovingAir* air = nullptr;
    dmsAeroData* array = nullptr;
    dmsBody* body = nullptr;
};

// Node axes = global axes unless turned. Columns: V, Mach, alpha, beta, alphaSpace, phiSpace (NaN: no
// value). W = Vm − v_point is the flow the point sees.
TEST_F(AeroArrays, SpeedAndAnglesFollowTheFlowTheBodySees)
{
    const double t = std::atan(4.0 / 30.0);
    struct Case {
        const char* what;
        const char* node;
        Vector3 flow, velocity, spin;
        double expected[6];
    } cases[] = {
        {"at rest in still air", "N", {}, {}, {}, {0, 0, 0, -kPi / 2, 0, kNone}},
        {"along X", "N", {}, {30, 0, 0}, {}, {30, 30 / 340.0, 0, 0, 0, kNone}},
        {"along X and up Z", "N", {}, {30, 0, 4}, {}, {std::hypot(30, 4), std::hypot(30, 4) / 340, 0, t, t, kPi / 2}},
        {"along X and Y", "N", {}, {30, 4, 0}, {}, {std::hypot(30, 4), std::hypot(30, 4) / 340, -t, 0, t, kPi}},
        // The point outruns the medium along its flow: it sees none.
        {"outrunning the flow", "N", {10, 0, 0}, {15, 0, 0}, {}, {0, 0, 0, -kPi / 2, 0, kNone}},
        // Still body in a tail wind along X: the flow comes from behind.
        {"tail wind", "N", {10, 0, 0}, {}, {}, {10, 10 / 340.0, kPi, 0, kPi, kNone}},
        // The node's X axis is the global Y axis.
        {"along the turned X", "turned", {}, {0, 30, 0}, {}, {30, 30 / 340.0, 0, 0, 0, kNone}},
        // Spinning about z at 1 rad/s, the point (1, 2, 3) moves at (−2, 1, 0).
        {"a spinning body's point",
         "NP",
         {},
         {},
         {0, 0, 1},
         {std::sqrt(5.0), std::sqrt(5.0) / 340, kNone, kNone, kNone, kNone}},
    };
    const char* names[6] = {"V", "Mach", "alpha", "beta", "alphaSpace", "phiSpace"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(array->SetParam(0, body));
        ASSERT_TRUE(array->SetParam(1, Find(c.node)));
        ASSERT_TRUE(array->SetParam(2, air));
        ASSERT_TRUE(array->Update());
        air->flow = c.flow;
        body->Motion().velocity = c.velocity;
        body->Motion().angularVelocity = c.spin;
        for (int k = 0; k < 6; ++k) {
            auto* output = dynamic_cast<dmsSensor*>(array->FindChild(names[k]));
            ASSERT_NE(output, nullptr) << names[k];
            const std::optional<double> v = Value(output);
            // The spinning case checks the speed only.
            if (std::string(c.what) == "a spinning body's point" && k > 1)
                continue;
            if (std::isnan(c.expected[k])) {
                EXPECT_FALSE(v.has_value()) << names[k];
            } else {
                ASSERT_TRUE(v.has_value()) << names[k];
                EXPECT_NEAR(*v, c.expected[k], 1e-12) << names[k];
            }
        }
    }
}

// The medium state at the node, the body's angular velocity relative to the medium and the medium's
// swirl on the turned axes X = y, Y = −x, Z = z: w = (0.1, 0.2, 0.3) + (0, 0, −0.05).
TEST_F(AeroArrays, StateAndAngularVelocitiesInTheNodeAxes)
{
    ASSERT_TRUE(array->SetParam(0, body));
    ASSERT_TRUE(array->SetParam(1, Find("turned")));
    ASSERT_TRUE(array->SetParam(2, air));
    ASSERT_TRUE(array->Update());
    body->Motion().angularVelocity = {0.1, 0.2, 0.3};
    const struct {
        const char* name;
        double expected;
    } rows[] = {{"ro", 1.2},  {"a", 340},   {"p", 101325}, {"T", kNone}, {"Wx", 0.2},
                {"Wy", -0.1}, {"Wz", 0.25}, {"WMx", 2},    {"WMy", -1},  {"WMz", 3}};
    for (const auto& r : rows) {
        auto* output = dynamic_cast<dmsSensor*>(array->FindChild(r.name));
        ASSERT_NE(output, nullptr) << r.name;
        const std::optional<double> v = Value(output);
        if (std::isnan(r.expected)) {
            EXPECT_FALSE(v.has_value()) << r.name;
        } else {
            ASSERT_TRUE(v.has_value()) << r.name;
            EXPECT_NEAR(*v, r.expected, 1e-12) << r.name;
        }
    }
}

TEST_F(AeroArrays, AMissingNodeOrAStillMediumIsRefusedBeforeAnyValue)
{
    auto* still = new StandInAir();
    root->AddChild(still, true, true);
    struct Case {
        const char* what;
        const char* node;
        dmsPassport* medium;
    } cases[] = {{"no node", nullptr, air}, {"a medium without motion", "N", still}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        array->SetParam(0, body);
        array->SetParam(1, c.node ? Find(c.node) : nullptr);
        array->SetParam(2, c.medium);
        EXPECT_FALSE(array->Update());
        ASSERT_FALSE(MessageLog::instance().entries().empty());
        EXPECT_EQ(MessageLog::instance().entries().back().group, 4);
        EXPECT_EQ(MessageLog::instance().entries().back().code, 12);
        for (dmsArrayOutputSensor* output : array->OutputSensors()) {
            EXPECT_FALSE(Value(output).has_value());
        }
    }
}

// The angle functions on their own: a flow from ahead and below meets the X-Y plane at 30°; a flow along
// the Z axis itself gives ±π/2.
TEST(AeroAngles, SideslipAndAttackOfSimpleFlows)
{
    const Vector3 x{1, 0, 0}, z{0, 0, 1};
    EXPECT_NEAR(SideslipAngle({-std::sqrt(3.0), 0, -1}, z), kPi / 6, 1e-12);
    EXPECT_NEAR(SideslipAngle({-std::sqrt(3.0), 0, 1}, z), -kPi / 6, 1e-12);
    EXPECT_NEAR(SideslipAngle({0, 0, -2}, z), kPi / 2, 1e-12);
    EXPECT_NEAR(SideslipAngle({0, 0, 2}, z), -kPi / 2, 1e-12);
    EXPECT_NEAR(AngleOfAttack({-1, 1, 5}, x, z), kPi / 4, 1e-12);
    EXPECT_NEAR(AngleOfAttack({-1, -1, 5}, x, z), -kPi / 4, 1e-12);
    EXPECT_EQ(AngleOfAttack({0, 0, 5}, x, z), 0.0);
}

}  // namespace
