// Angles between vectors and between a vector and a plane, read from model text: the unsigned and
// signed forms, the refused axis, and the time derivatives of a signed angle between two turning
// bodies against their closed forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "base/Unit.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/sensors/AngleSensors.h"
#include "model/core/CalcStamps.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

constexpr double kPiValue = std::numbers::pi;

class AngleSensors : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
    }

    static std::string Vectors()
    {
        return Scene() + "vector my = vector(0, -1, 0);\nvector up = vector(1, 0, 1);\nvector dn = vector(1, 0, -1);\n"
                         "plane pz = plane(ez, 0);\n";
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

    // A and B from the design state turned about two skew axes: A by 0.6 t + 0.3 t^2 about (0.3, 0.2, 1), B by
    // -0.5 t + 0.2 t^2 about (-0.1, 0.4, 1), with their angular velocities and accelerations at t.
    static void TurnAboutSkewAxes(dmsBody* A, dmsBody* B, double t)
    {
        const Vector3 axisA = Vector3{0.3, 0.2, 1.0} * (1.0 / std::sqrt(1.13));
        const Vector3 axisB = Vector3{-0.1, 0.4, 1.0} * (1.0 / std::sqrt(1.17));
        auto place = [t](dmsBody* body, const Vector3& axis, double p1, double p2) {
            body->Motion().globalFrame = CoordinateFrame{};
            rotationVectorToMatrix(axis * (p1 * t + p2 * t * t), body->Motion().globalFrame.axes);
            body->Motion().velocity = body->Motion().acceleration = Vector3{};
            body->Motion().angularVelocity = axis * (p1 + 2 * p2 * t);
            body->Motion().angularAcceleration = axis * (2 * p2);
        };
        place(A, axisA, 0.6, 0.3);
        place(B, axisB, -0.5, 0.2);
    }

    // The first and second derivative of f at t by five-point central differences of step h.
    static std::array<double, 2> CentralDifferences(const std::function<double(double)>& f, double t, double h)
    {
        return {(-f(t + 2 * h) + 8 * f(t + h) - 8 * f(t - h) + f(t - 2 * h)) / (12 * h),
                (-f(t + 2 * h) + 16 * f(t + h) - 30 * f(t) + 16 * f(t - h) - f(t - 2 * h)) / (12 * h * h)};
    }
};

TEST_F(AngleSensors, UnsignedAndSignedValues)
{
    const struct {
        const char* definition;
        double expected;
        bool isSigned;
    } cases[] = {
        {"angleVV(ex, ex)", 0.0, false},
        {"angleVV(ez, mz)", kPiValue, false},
        {"angleVV(w, ex)", kPiValue / 4, false},
        {"angleVV(ex, w)", kPiValue / 4, false},
        // From the second vector to the first, positive counter-clockwise about the axis.
        {"angleVV(ey, ex, axisDirection = ez)", kPiValue / 2, true},
        {"angleVV(ex, ey, axisDirection = ez)", -kPiValue / 2, true},
        {"angleVV(ex, w, axisDirection = ez)", -kPiValue / 4, true},
        // Parallel vectors need no test of the axis.
        {"angleVV(ex, ex, axisDirection = ex)", 0.0, true},
        {"angleVV(ez, mz, axisDirection = ez)", kPiValue, true},
        // A vector and a plane: the elevation over the plane.
        {"angleVP(ez, pz)", kPiValue / 2, false},
        {"angleVP(mz, pz)", -kPiValue / 2, false},
        {"angleVP(ex, pz)", 0.0, false},
        {"angleVP(up, pz)", kPiValue / 4, false},
        {"angleVP(dn, pz)", -kPiValue / 4, false},
        // In the plane, signed: (v × N)·a = (ex × ez)·a = -ey·a.
        {"angleVP(ex, pz, axisDirection = my)", 0.0, true},
        {"angleVP(ex, pz, axisDirection = ey)", kPiValue, true},
        {"angleVP(ez, pz, axisDirection = ey)", kPiValue / 2, true},
    };
    std::string text = Vectors();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        text += "sensor s" + std::to_string(i) + " = " + cases[i].definition + ";\n";
    ASSERT_EQ(Read(text), 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        auto* s = dynamic_cast<AngleSensor*>(Find("s" + std::to_string(i)));
        ASSERT_NE(s, nullptr) << c.definition;
        EXPECT_EQ(s->IsSigned(), c.isSigned) << c.definition;
        bool valid = false;
        EXPECT_NEAR(Measure(s, &valid), c.expected, 1e-12) << c.definition;
        EXPECT_TRUE(valid) << c.definition;
        // Neither object is on a body: no derivatives, no equation.
        EXPECT_EQ(s->DerivativeCount(), 0) << c.definition;
        EXPECT_FALSE(s->IsEquationSubject()) << c.definition;
    }
}

TEST_F(AngleSensors, AnAxisInThePlaneOfTheVectorsIsRefused)
{
    bool first = true;
    for (const char* definition : {"angleVV(ex, ey, axisDirection = w)", "angleVP(up, pz, axisDirection = ez)"}) {
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        const std::uint64_t before = messageCount();
        Read(Vectors() + "sensor s = " + definition + ";\n");
        ASSERT_GT(messageCount(), before) << definition;
        bool found = false;
        const auto& entries = MessageLog::instance().entries();
        const std::size_t fresh = std::min<std::size_t>(entries.size(), messageCount() - before);
        for (std::size_t i = entries.size() - fresh; i < entries.size(); ++i)
            found = found || (entries[i].group == 20 && entries[i].code == 5);
        EXPECT_TRUE(found) << definition;
    }
}

// Body A turns about z by φA(t) = 0.3 + 1.1 t + 0.7 t², body B by φB(t) = -0.2 - 0.4 t + 0.25 t². The
// angle from ey on B to ex on A about ez is φA - φB - π/2, its rates φA' - φB' and φA'' - φB''.
TEST_F(AngleSensors, ASignedAngleBetweenTwoBodiesHasItsRates)
{
    ASSERT_EQ(Read(Vectors() + "body A < (ex);\nbody B < (ey);\nsensor s = angleVV(ex, ey, axisDirection = ez);\n"), 0);
    dmsBody* A = Body("A");
    dmsBody* B = Body("B");
    auto* s = dynamic_cast<AngleSensor*>(Find("s"));
    ASSERT_NE(s, nullptr);
    auto place = [](dmsBody* body, double phi, double rate, double acc) {
        body->Motion().globalFrame = CoordinateFrame{};
        const double c = std::cos(phi), sn = std::sin(phi);
        body->Motion().globalFrame.axes = Matrix3::identity();
        body->Motion().globalFrame.axes.m[0] = c, body->Motion().globalFrame.axes.m[1] = -sn;
        body->Motion().globalFrame.axes.m[3] = sn, body->Motion().globalFrame.axes.m[4] = c;
        body->Motion().velocity = body->Motion().acceleration = Vector3{};
        body->Motion().angularVelocity = Vector3{0, 0, rate};
        body->Motion().angularAcceleration = Vector3{0, 0, acc};
    };
    place(A, 0, 0, 0);
    place(B, 0, 0, 0);
    ASSERT_TRUE(s->Fixation());
    EXPECT_EQ(s->DerivativeCount(), 2);
    EXPECT_TRUE(s->IsEquationSubject());
    EXPECT_EQ(s->MeasuredBody(0), B);
    EXPECT_EQ(s->MeasuredBody(1), A);
    for (double t : {0.1, 0.5, 0.9}) {
        const double pa = 0.3 + 1.1 * t + 0.7 * t * t, pb = -0.2 - 0.4 * t + 0.25 * t * t;
        place(A, pa, 1.1 + 1.4 * t, 1.4);
        place(B, pb, -0.4 + 0.5 * t, 0.5);
        EXPECT_NEAR(Measure(s), pa - pb - kPiValue / 2, 1e-12) << t;
        double d1 = 0, d2 = 0;
        ASSERT_TRUE(s->FirstDerivative(d1));
        ASSERT_TRUE(s->SecondDerivative(d2));
        EXPECT_NEAR(d1, 1.5 + 0.9 * t, 1e-12) << t;
        EXPECT_NEAR(d2, 0.9, 1e-12) << t;
        double rows[12] = {};
        ASSERT_TRUE(s->FillJacobian(rows));
        // Body B (the reference) turns the angle back, body A forward, both about z.
        EXPECT_DOUBLE_EQ(rows[5], -1.0);
        EXPECT_DOUBLE_EQ(rows[11], 1.0);
        double term = 1;
        ASSERT_TRUE(s->FillAccelerationTerm(term));
        EXPECT_NEAR(term, 0.0, 1e-12);  // (ω_B × ez)·ω_A with both rates along z
    }
    s->ReleaseFixation();
}

// A vector lying in the plane has an elevation of 0; its rates there come from the angle to the normal, a
// right angle, and need no division by the elevation. Turned about n = (1, 1, 1)/sqrt 3 at w = 0.6 rad/s over a
// plane at rest, ex rises as z = -n_y sin wt + n_z n_x (1 - cos wt): the elevation asin z starts at 0 with the
// rate -n_y w and the second rate n_z n_x w^2. Both bodies turning together leave it at rest.
TEST_F(AngleSensors, AVectorInThePlaneHasItsRates)
{
    ASSERT_EQ(Read(Vectors() + "plane pa = plane(ez, 0);\nbody A < (ex);\nbody B < (pa);\n"
                               "sensor s = angleVP(ex, pa, axisDirection = my);\n"),
              0);
    dmsBody* A = Body("A");
    dmsBody* B = Body("B");
    const double w = 0.6, c = 1 / std::sqrt(3.0);
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "together" : "over a plane at rest");
        for (dmsBody* body : {A, B}) {
            body->Motion().globalFrame = CoordinateFrame{};
            body->Motion().velocity = body->Motion().acceleration = body->Motion().angularAcceleration = Vector3{};
            body->Motion().angularVelocity = Vector3{};
        }
        A->Motion().angularVelocity = Vector3{c, c, c} * w;
        if (together)
            B->Motion().angularVelocity = A->Motion().angularVelocity;
        auto* s = dynamic_cast<AngleSensor*>(Find("s"));
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->Fixation());
        EXPECT_NEAR(Measure(s), 0.0, 1e-12);
        double d1 = 1, d2 = 1;
        EXPECT_TRUE(s->FirstDerivative(d1));
        EXPECT_TRUE(s->SecondDerivative(d2));
        EXPECT_NEAR(d1, together ? 0.0 : -c * w, 1e-12);
        EXPECT_NEAR(d2, together ? 0.0 : c * c * w * w, 1e-12);
        s->ReleaseFixation();
    }
}

}  // namespace

namespace {

// Bodies turning about two skew axes: the signed angle's analytic rates against five-point central
// differences of its own values along the motion (the angle stays well inside (0, π)).
TEST_F(AngleSensors, RatesMatchCentralDifferencesAlongSkewTurns)
{
    ASSERT_EQ(Read(Vectors() + "body A < (ex);\nbody B < (ey);\nsensor s = angleVV(ex, ey, axisDirection = ez);\n"), 0);
    dmsBody* A = Body("A");
    dmsBody* B = Body("B");
    auto* s = dynamic_cast<AngleSensor*>(Find("s"));
    ASSERT_NE(s, nullptr);
    TurnAboutSkewAxes(A, B, 0.0);
    ASSERT_TRUE(s->Fixation());
    auto value = [&](double t) {
        TurnAboutSkewAxes(A, B, t);
        return Measure(s);
    };
    for (double t : {0.2, 0.5}) {
        const auto [d1, d2] = CentralDifferences(value, t, 1e-3);
        value(t);
        double a1 = 0, a2 = 0;
        ASSERT_TRUE(s->FirstDerivative(a1));
        ASSERT_TRUE(s->SecondDerivative(a2));
        EXPECT_NEAR(a1, d1, 1e-8) << t;
        EXPECT_NEAR(a2, d2, 1e-5) << t;
    }
    s->ReleaseFixation();
}

}  // namespace

namespace {

// The angle sensors' value is an angle, shown in the unit system's angle unit ("[rad]" in SI); the rate of a
// signed one is a composed unit. The angles carried a composed unit without the quantity, written " [rad]".
TEST_F(AngleSensors, TheValueIsAnAngle)
{
    ASSERT_EQ(Read(Vectors() + "body A < (ex);\nbody B < (ey);\n"
                               "sensor u = angleVV(ex, w);\nsensor s = angleVV(ex, ey, axisDirection = ez);\n"
                               "sensor p = angleVP(up, pz);\nsensor ds = derivative(s);\n"),
              0);
    for (const char* name : {"u", "s", "p", "ds"}) {
        SCOPED_TRACE(name);
        auto* sensor = dynamic_cast<dmsSensor*>(Find(name));
        ASSERT_NE(sensor, nullptr);
        const bool rate = std::string(name) == "ds";
        EXPECT_EQ(sensor->VariableUnit().quantityCode, rate ? 0 : kQuantityAngle);
        EXPECT_EQ(sensor->VariableUnit().exponents[kAngle], 1);
        EXPECT_EQ(sensor->VariableUnit().exponents[kTime], rate ? -1 : 0);
        std::string text;
        formatUnit(sensor->VariableUnit(), text);
        EXPECT_EQ(text, rate ? " [rad/s]" : "[rad]");
    }
}

}  // namespace

namespace {

// Bodies turning about two skew axes, for a signed angle between vectors and one between a vector and a plane:
// the analytic rates against five-point central differences of the angle along the motion, and the equation
// rows a motion or a condition writes: the row times the bodies' angular velocities is the first rate, times
// their angular accelerations with the acceleration term the second. The bodies' turn moves the normal of the
// plane of the two directions, which the rate of a fixed axis does not show.
TEST_F(AngleSensors, TheEquationRowsGiveTheRatesAlongSkewTurns)
{
    const char* const definitions[] = {"angleVV(ex, ey, axisDirection = ez)", "angleVP(up, pz, axisDirection = my)"};
    const char* const carried[] = {"body A < (ex);\nbody B < (ey);\n", "body A < (up);\nbody B < (pz);\n"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(definitions[k]);
        if (k > 0) {
            TearDown();
            SetUp();
        }
        ASSERT_EQ(Read(Vectors() + carried[k] + "sensor s = " + definitions[k] + ";\n"), 0);
        dmsBody* A = Body("A");
        dmsBody* B = Body("B");
        auto* s = dynamic_cast<AngleSensor*>(Find("s"));
        ASSERT_NE(s, nullptr);
        TurnAboutSkewAxes(A, B, 0.0);
        ASSERT_TRUE(s->Fixation());
        auto value = [&](double t) {
            TurnAboutSkewAxes(A, B, t);
            return Measure(s);
        };
        for (double t : {0.2, 0.5, 0.8}) {
            const auto [d1, d2] = CentralDifferences(value, t, 1e-3);
            value(t);
            double a1 = 0, a2 = 0, rows[12] = {}, term = 0;
            ASSERT_TRUE(s->FirstDerivative(a1));
            ASSERT_TRUE(s->SecondDerivative(a2));
            EXPECT_NEAR(a1, d1, 1e-8) << t;
            EXPECT_NEAR(a2, d2, 1e-5) << t;
            ASSERT_TRUE(s->FillJacobian(rows));
            ASSERT_TRUE(s->FillAccelerationTerm(term));
            // Row 0 belongs to the measured body's reference (B), row 1 to the measured direction's body (A).
            const Vector3 rowB{rows[3], rows[4], rows[5]}, rowA{rows[9], rows[10], rows[11]};
            EXPECT_NEAR(dot(rowB, B->angularVelocity()) + dot(rowA, A->angularVelocity()), a1, 1e-12) << t;
            EXPECT_NEAR(dot(rowB, B->angularAcceleration()) + dot(rowA, A->angularAcceleration()) + term, a2, 1e-12)
                << t;
        }
        s->ReleaseFixation();
    }
}

}  // namespace
