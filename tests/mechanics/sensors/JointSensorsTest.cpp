// The coordinate sensors joints own: "gamma" of a hinge through full turns and its limit on one step,
// "s" and "fiX".."fiZ" with their derivatives against central differences of closed-form motions, and a
// switched-off joint.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "base/Unit.h"
#include "mechanics/sensors/JointSensors.h"
#include "model/core/CalcStamps.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;

Matrix3 Turn(const Vector3& r)
{
    Matrix3 m;
    rotationVectorToMatrix(r, m);
    return m;
}

class JointSensors : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
    }

    static double Measure(dmsSensor* sensor, bool* valid = nullptr)
    {
        sensor->Invalidate();
        sensor->Refresh();
        double v = 0;
        const bool ok = sensor->Value(v);
        if (valid)
            *valid = ok;
        return v;
    }

    static void AtRest(dmsBody* body)
    {
        body->Motion().globalFrame = CoordinateFrame{};
        body->Motion().velocity = body->Motion().angularVelocity = body->Motion().acceleration =
            body->Motion().angularAcceleration = Vector3{};
    }

    // Reads the scene with the joint, puts A and B at rest in their design place and fixes the sensor.
    template <class T>
    T* FixedSensor(const std::string& joint, const std::string& name)
    {
        EXPECT_EQ(Read(Scene() + "joint J = " + joint + ";\n"), 0);
        dmsPassport* j = Find("J");
        if (!j)
            return nullptr;
        auto* sensor = dynamic_cast<T*>(j->FindChild(name));

        EXPECT_NE(sensor, nullptr) << name;
        AtRest(Body("A"));
        AtRest(Body("B"));
        if (sensor) {
            EXPECT_TRUE(sensor->Fixation());
        }
        return sensor;
    }

    // The fixed sensor of one case of a table: every case after the first starts from a fresh fixture.
    dmsSensor* CaseSensor(const std::string& joint, const std::string& name, bool& first)
    {
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        return FixedSensor<dmsSensor>(joint, name);
    }
};

TEST_F(JointSensors, AHingeAnglePassesFullTurnsWithoutAJump)
{
    auto* gamma = FixedSensor<dmsAngleAxis>("rotational(A, B, P, ez)", "gamma");
    ASSERT_NE(gamma, nullptr);
    dmsBody* B = Body("B");
    // Steps of 0.7 rad up to four and a half turns, and back down below zero.
    double angle = 0;
    for (int k = 0; k < 60; ++k) {
        angle += k < 40 ? 0.7 : -0.7;
        B->Motion().globalFrame.axes = Turn({0, 0, angle});
        bool valid = false;
        EXPECT_NEAR(Measure(gamma, &valid), angle, 1e-9) << k;
        EXPECT_TRUE(valid);
        gamma->OnStep(false);
    }
    // Forty steps up and twenty down: the angle the next steps start from.
    EXPECT_NEAR(gamma->PreviousAngle(), 20 * 0.7, 1e-9);
}

TEST_F(JointSensors, AStepOverThreeQuartersOfHalfATurnIsRefused)
{
    auto* gamma = FixedSensor<dmsAngleAxis>("rotational(A, B, P, ez)", "gamma");
    ASSERT_NE(gamma, nullptr);
    dmsBody* B = Body("B");
    B->Motion().globalFrame.axes = Turn({0, 0, 0.5});
    EXPECT_NEAR(Measure(gamma), 0.5, 1e-12);
    gamma->OnStep(false);
    B->Motion().globalFrame.axes = Turn({0, 0, 0.5 + 3 * kHalfPi / 2 + 0.01});
    const std::uint64_t before = messageCount();
    bool valid = true;
    const double value = Measure(gamma, &valid);
    EXPECT_FALSE(valid);
    EXPECT_NEAR(gamma->PreviousAngle(), 0.5, 1e-12);
    (void)value;
    ASSERT_EQ(messageCount(), before + 1);
    const LogMessage& last = MessageLog::instance().entries().back();
    EXPECT_EQ(std::make_pair(last.group, last.code), std::make_pair(18, 47));
    // Just under the limit is a step like any other.
    B->Motion().globalFrame.axes = Turn({0, 0, 0.5 + 3 * kHalfPi / 2 - 0.01});
    EXPECT_NEAR(Measure(gamma, &valid), 0.5 + 3 * kHalfPi / 2 - 0.01, 1e-9);
    EXPECT_TRUE(valid);
}

// Body k turns about a fixed axis by th0 + th1 t + th2 t², its origin on a cubic.
struct Trajectory {
    Vector3 axis{0, 0, 1};
    double th0 = 0, th1 = 0, th2 = 0;
    Vector3 c0, c1, c2, c3;
    Matrix3 R(double t) const { return Turn(axis * (th0 + th1 * t + th2 * t * t)); }
    Vector3 o(double t) const { return c0 + c1 * t + c2 * (t * t) + c3 * (t * t * t); }
    void Apply(dmsBody* body, double t) const
    {
        body->Motion().globalFrame.origin = o(t);
        body->Motion().globalFrame.axes = R(t);
        body->Motion().velocity = c1 + c2 * (2 * t) + c3 * (3 * t * t);
        body->Motion().angularVelocity = axis * (th1 + 2 * th2 * t);
        body->Motion().acceleration = c2 * 2.0 + c3 * (6 * t);
        body->Motion().angularAcceleration = axis * (2 * th2);
    }
    static Trajectory Random(std::mt19937& g, double turn)
    {
        std::uniform_real_distribution<double> d(-1.0, 1.0);
        Trajectory m;
        m.axis = Vector3{d(g), d(g), d(g)};
        m.axis = m.axis * (1.0 / length(m.axis));
        m.th0 = turn * d(g), m.th1 = turn * d(g), m.th2 = turn * d(g);
        m.c0 = {d(g), d(g), d(g)}, m.c1 = {d(g), d(g), d(g)}, m.c2 = {d(g), d(g), d(g)}, m.c3 = {d(g), d(g), d(g)};
        return m;
    }
};

TEST_F(JointSensors, DerivativesMatchCentralDifferencesAlongRandomMotions)
{
    struct Case {
        const char* joint;
        const char* sensor;
        // The closed-form value from the bodies' axes and origins (design frames are the identity).
        std::function<double(const Trajectory&, const Trajectory&, double)> value;
    } cases[] = {
        // The slide of P on B along z fixed in A, from P on A.
        {"translational(A, B, P, ez)", "s",
         [](const Trajectory& a, const Trajectory& b, double t) {
             const Vector3 p{1, 2, 3};
             return dot((b.o(t) + b.R(t) * p) - (a.o(t) + a.R(t) * p), a.R(t) * Vector3{0, 0, 1});
         }},
        // The rotation vector of A's axes to B's, its first component.
        {"spherical(A, B, P)", "fiX",
         [](const Trajectory& a, const Trajectory& b, double t) {
             Vector3 r;
             matrixToRotationVector(a.R(t).transposed() * b.R(t), r);
             return r.x;
         }},
        {"spherical(A, B, P)", "fiY",
         [](const Trajectory& a, const Trajectory& b, double t) {
             Vector3 r;
             matrixToRotationVector(a.R(t).transposed() * b.R(t), r);
             return r.y;
         }},
    };
    std::mt19937 g(23);
    bool first = true;
    for (const Case& c : cases) {
        auto* sensor = CaseSensor(c.joint, c.sensor, first);
        ASSERT_NE(sensor, nullptr) << c.sensor;
        for (int trial = 0; trial < 4; ++trial) {
            const Trajectory ma = Trajectory::Random(g, 0.5), mb = Trajectory::Random(g, 0.5);
            const std::function<double(double)> f = [&](double t) { return c.value(ma, mb, t); };
            const double t = 0.2 * trial, h1 = 1e-4, h2 = 1e-3;
            ma.Apply(Body("A"), t);
            mb.Apply(Body("B"), t);
            const std::string at = std::string(c.sensor) + " trial " + std::to_string(trial);
            EXPECT_NEAR(Measure(sensor), f(t), 1e-9) << at;
            double d1 = 0, d2 = 0;
            ASSERT_TRUE(sensor->FirstDerivative(d1)) << at;
            ASSERT_TRUE(sensor->SecondDerivative(d2)) << at;
            EXPECT_NEAR(d1, (-f(t + 2 * h1) + 8 * f(t + h1) - 8 * f(t - h1) + f(t - 2 * h1)) / (12 * h1), 1e-6) << at;
            EXPECT_NEAR(d2,
                        (-f(t + 2 * h2) + 16 * f(t + h2) - 30 * f(t) + 16 * f(t - h2) - f(t - 2 * h2)) / (12 * h2 * h2),
                        1e-5)
                << at;
        }
    }
}

// A motion or a condition writes "gamma", "s" and the rotation-vector components "fiX".."fiZ" as equations on
// the two bodies: the row times the bodies' velocities is the first derivative, times their accelerations with
// the acceleration term the second (both checked against differences above). The bodies turn far enough apart
// that a component's rate differs from the relative angular velocity's.
TEST_F(JointSensors, TheEquationRowsGiveTheDerivativesAlongRandomMotions)
{
    const struct {
        const char* joint;
        const char* sensor;
    } cases[] = {{"rotational(A, B, P, w)", "gamma"},
                 {"translational(A, B, P, ez)", "s"},
                 {"spherical(A, B, P)", "fiX"},
                 {"spherical(A, B, P)", "fiY"},
                 {"spherical(A, B, P)", "fiZ"}};
    std::mt19937 g(29);
    bool first = true;
    for (const auto& c : cases) {
        auto* sensor = CaseSensor(c.joint, c.sensor, first);
        ASSERT_NE(sensor, nullptr) << c.sensor;
        EXPECT_TRUE(sensor->IsEquationSubject()) << c.sensor;
        for (int trial = 0; trial < 4; ++trial) {
            const Trajectory ma = Trajectory::Random(g, 0.5), mb = Trajectory::Random(g, 0.5);
            const double t = 0.2 * trial;
            dmsBody* A = Body("A");
            dmsBody* B = Body("B");
            ma.Apply(A, t);
            mb.Apply(B, t);
            const std::string at = std::string(c.sensor) + " trial " + std::to_string(trial);
            double rows[12], term = 0, d1 = 0, d2 = 0;
            ASSERT_TRUE(sensor->FillJacobian(rows)) << at;
            ASSERT_TRUE(sensor->FillAccelerationTerm(term)) << at;
            ASSERT_TRUE(sensor->FirstDerivative(d1)) << at;
            ASSERT_TRUE(sensor->SecondDerivative(d2)) << at;
            const Vector3 rates[4] = {A->velocity(), A->angularVelocity(), B->velocity(), B->angularVelocity()};
            const Vector3 accs[4] = {A->acceleration(), A->angularAcceleration(), B->acceleration(),
                                     B->angularAcceleration()};
            double jv = 0, ja = 0;
            for (int k = 0; k < 4; ++k) {
                jv += dot(Vector3{rows[3 * k], rows[3 * k + 1], rows[3 * k + 2]}, rates[k]);
                ja += dot(Vector3{rows[3 * k], rows[3 * k + 1], rows[3 * k + 2]}, accs[k]);
            }
            EXPECT_NEAR(jv, d1, 1e-12) << at;
            EXPECT_NEAR(ja + term, d2, 1e-12) << at;
        }
    }
}

TEST_F(JointSensors, ASwitchedOffJointComputesButReportsNoValue)
{
    auto* s = FixedSensor<dmsBodyNodeDisplacement>("cylindrical(A, B, P, ez, work = off:)", "s");
    ASSERT_NE(s, nullptr);
    auto* joint = dynamic_cast<dmsJoint*>(Find("J"));
    ASSERT_NE(joint, nullptr);
    ASSERT_FALSE(joint->IsActive());
    Body("B")->Motion().globalFrame.origin = {0, 0, 0.25};
    bool valid = true;
    Measure(s, &valid);
    EXPECT_FALSE(valid);
    double d = 0;
    EXPECT_FALSE(s->FirstDerivative(d));
    EXPECT_FALSE(s->SecondDerivative(d));
    joint->SetActive(true);
    EXPECT_NEAR(Measure(s, &valid), 0.25, 1e-12);
    EXPECT_TRUE(valid);
    EXPECT_NE(Find("J")->FindChild("gamma"), nullptr);
}

}  // namespace

// A sensor fixed before its joint attaches it (fixation found no bodies yet) must measure from the
// frames the joint hands over, not from the identity. The joint frame's x axis is the global z axis
// (a turn of -π/2 about y), its origin P; B turns by 0.3 rad about z at 0.7 rad/s and rises by 0.25 m
// at 0.4 m/s, A rests. About the frame's x axis the turn is 0.3 and its rate 0.7; along it the slide
// of P is 0.25 and its rate 0.4.
TEST_F(JointSensors, ASensorFixedBeforeItsJointAttachesItMeasuresFromTheJointFrame)
{
    const Matrix3 axes = Turn({0, -kHalfPi, 0});
    CoordinateFrame frame;
    frame.origin = {1, 2, 3};
    frame.axes = axes;
    struct Case {
        const char* kind;
        double value, rate;
    } cases[] = {{"angle", 0.3, 0.7}, {"rotation", 0.3, 0.7}, {"slide", 0.25, 0.4}};
    for (const Case& c : cases) {
        ASSERT_EQ(Read(Scene() + "joint J = spherical(A, B, P);\n"), 0);
        dmsPassport* joint = Find("J");
        ASSERT_NE(joint, nullptr);
        dmsBody *A = Body("A"), *B = Body("B");
        AtRest(A);
        AtRest(B);
        const std::string kind = c.kind;
        dmsSensor* sensor = nullptr;
        if (kind == "angle") {
            auto* s = new dmsAngleAxis(joint, "probe");
            EXPECT_FALSE(s->Fixation());
            s->AttachToJoint(A, axes, B, axes, 0);
            sensor = s;
        } else if (kind == "rotation") {
            auto* s = new dmsSensorREP(joint, "probe");
            EXPECT_FALSE(s->Fixation());
            s->AttachToJoint(A, axes, B, axes, 0);
            sensor = s;
        } else {
            auto* s = new dmsBodyNodeDisplacement(joint, "probe");
            EXPECT_FALSE(s->Fixation());
            s->AttachToJoint(A, frame, B, frame, 0);
            sensor = s;
        }
        B->Motion().globalFrame.axes = Turn({0, 0, 0.3});
        B->Motion().globalFrame.origin = {0, 0, 0.25};
        B->Motion().angularVelocity = {0, 0, 0.7};
        B->Motion().velocity = {0, 0, 0.4};
        bool valid = false;
        EXPECT_NEAR(Measure(sensor, &valid), c.value, 1e-12) << c.kind;
        EXPECT_TRUE(valid) << c.kind;
        double rate = 0;
        EXPECT_TRUE(sensor->FirstDerivative(rate)) << c.kind;
        EXPECT_NEAR(rate, c.rate, 1e-12) << c.kind;
        TearDown();
        SetUp();
    }
}

namespace {

// A joint's slide is a length and its turns are angles: they are shown in the unit system's length and
// angle units ("[m]", "[rad]" in SI). They carried composed units without their quantity, written " [m]" and
// " [rad]".
TEST_F(JointSensors, SlidesAreLengthsAndTurnsAreAngles)
{
    const struct {
        const char* joint;
        const char* sensor;
        int quantity;
        const char* text;
    } cases[] = {
        {"translational(A, B, P, ez)", "s", kQuantityLength, "[m]"},
        {"rotational(A, B, P, ez)", "gamma", kQuantityAngle, "[rad]"},
        {"spherical(A, B, P)", "fiX", kQuantityAngle, "[rad]"},
        {"spherical(A, B, P)", "fiZ", kQuantityAngle, "[rad]"},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.joint) + " " + c.sensor);
        dmsSensor* sensor = CaseSensor(c.joint, c.sensor, first);
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(sensor->VariableUnit().quantityCode, c.quantity);
        EXPECT_EQ(sensor->VariableUnit().factor, 1.0);
        std::string text;
        formatUnit(sensor->VariableUnit(), text);
        EXPECT_EQ(text, c.text);
    }
}

}  // namespace
