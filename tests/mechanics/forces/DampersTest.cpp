// The four dampers read from model text: their wrenches against the closed forms of their laws, the
// checks of their characteristics, meeting points and the force derivatives of a linear damper.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "mechanics/forces/Dampers.h"
#include "tests/mechanics/forces/TwoBodyElement.h"

using namespace twobody;

namespace {

const std::string kFunctions = R"(
function quad(v[m/s]) = 100 [N s/m] * #v + 20 [N s2/m2] * #v * #v;
function twisty(w[rad/s]) = 3 [N m s/rad] * #w;
function offset(v[m/s]) = 5 [N] + 100 [N s/m] * #v;
function broken(v[m/s]) = 1 [N] * sqrt(-1 - #v * 1 [s/m]);
scalar c200 = 200 [N s/m];
scalar negative = -1 [N s/m];
scalar none = 0 [N s/m];
scalar force5 = 5 [N];
)";

}  // namespace

TEST(Dampers, DirectedDamperResistsTheRateAlongItsAxis)
{
    Element s;
    ASSERT_EQ(s.Read(kFunctions + "force S = damperTrans(B1, P1, V, B2, P2, c200);"), 0);
    // 0.5 m/s along e: ∓100 N; the lever d = (0.5, 0.2, 0) gives body 1 the moment d × F.
    Pose p;
    p.v2 = {0.5, 3, -2};
    ASSERT_TRUE(s.Evaluate(p));
    ExpectVector(s.On(1).force, {-100, 0, 0}, 1e-9, "body 2");
    ExpectVector(s.On(1).moment, {}, 1e-12, "body 2 moment");
    ExpectVector(s.On(0).force, {100, 0, 0}, 1e-9, "body 1");
    ExpectVector(s.On(0).moment, {0, 0, -20}, 1e-9, "body 1 moment");
    EXPECT_TRUE(s.element->IsBalanced());
    // Body 1 turning about z at 1 rad/s turns e: d(d·e)/dt = d·(ω × e) = 0.2 m/s, F = 40 N.
    Pose turning;
    turning.w1 = {0, 0, 1};
    ASSERT_TRUE(s.Evaluate(turning));
    ExpectVector(s.On(1).force, {-40, 0, 0}, 1e-9, "turning first body");
}

TEST(Dampers, RotaryDamperAndComplexDamperBrakeTheRelativeTurning)
{
    {
        // Coefficient function 3 N m s/rad about x; only the x part of ω2 - ω1 counts.
        Element s;
        ASSERT_EQ(s.Read(kFunctions + "force S = damperRotary(B1, P1, V, B2, P2, twisty);"), 0);
        Pose p;
        p.w1 = {1, 7, 0};
        p.w2 = {3, -1, 4};
        ASSERT_TRUE(s.Evaluate(p));
        ExpectVector(s.On(0).moment, {6, 0, 0}, 1e-9, "rotary, body 1");
        ExpectVector(s.On(1).moment, {-6, 0, 0}, 1e-9, "rotary, body 2");
        ExpectVector(s.On(0).force, {}, 0, "rotary, no force");
        EXPECT_TRUE(s.element->IsBalanced());
    }
    {
        Element s;
        ASSERT_EQ(s.Read("force S = damperComplex(B1, P1, B2, P3, 50 [N s/m], 2 [N m s/rad]);"), 0);
        Pose p;
        p.w2 = {0, 0, 1};
        ASSERT_TRUE(s.Evaluate(p));
        ExpectVector(s.On(0).moment, {0, 0, 2}, 1e-12, "complex, body 1");
        ExpectVector(s.On(1).moment, {0, 0, -2}, 1e-12, "complex, body 2");
        ExpectVector(s.On(0).force, {}, 1e-12, "no separation, no force");
        // Separating along n = (0.6, 0.8, 0) at 2 m/s and sliding across it: F = 50 · 2 n.
        const Vector3 n{0.6, 0.8, 0};
        p.v2 = 2.0 * n + Vector3{-0.8, 0.6, 0} * 5.0;
        ASSERT_TRUE(s.Evaluate(p));
        ExpectVector(s.On(0).force, 100.0 * n, 1e-9, "complex, body 1 force");
        ExpectVector(s.On(1).force, -100.0 * n, 1e-9, "complex, body 2 force");
        EXPECT_TRUE(s.element->IsBalanced());
    }
}

TEST(Dampers, PointDamperFollowsItsCharacteristic)
{
    // f(v) = 100 v + 20 v² N; separating at 2 m/s along n: 280 N.
    Element s;
    ASSERT_EQ(s.Read(kFunctions + "force S = damper(B1, P1, B2, P3, quad);"), 0);
    const Vector3 n{0.6, 0.8, 0};
    Pose p;
    p.v1 = {1, 1, 1};
    p.v2 = Vector3{1, 1, 1} + 2.0 * n + Vector3{0, 0, 9};
    ASSERT_TRUE(s.Evaluate(p));
    ExpectVector(s.On(1).force, -280.0 * n, 1e-9, "body 2");
    ExpectVector(s.On(0).force, 280.0 * n, 1e-9, "body 1");
    EXPECT_TRUE(s.element->IsBalanced());
}

TEST(Dampers, MeetingPointsAreDampedAlongTheirRelativeVelocity)
{
    // The points coincide: at rest nothing acts; moving apart at 1 m/s along (0, 0.6, 0.8) the law at
    // 1 m/s (120 N) acts along that velocity, not along the vanishing offset.
    const Vector3 u{0, 0.6, 0.8};
    for (const char* statement : {"force S = damper(B1, P0, B2, P1, quad);",
                                  "force S = damperComplex(B1, P0, B2, P1, 120 [N s/m], 0 [N m s/rad]);"}) {
        Element s;
        ASSERT_EQ(s.Read(kFunctions + statement), 0) << statement;
        ASSERT_TRUE(s.Evaluate());
        ExpectVector(s.On(1).force, {}, 0, statement);
        Pose p;
        p.v2 = u;
        ASSERT_TRUE(s.Evaluate(p));
        ExpectVector(s.On(1).force, -120.0 * u, 1e-9, statement);
        ExpectVector(s.On(0).force, 120.0 * u, 1e-9, statement);
        EXPECT_TRUE(s.element->IsBalanced()) << statement;
    }
}

TEST(Dampers, ChecksOfTheCharacteristic)
{
    struct Case {
        const char* element;
        const char* message;  // empty: read without a message
    };
    const Case cases[] = {
        {"damperTrans(B1, P1, V, B2, P2, negative)", "коэффициент демпфирования должен быть неотрицательным"},
        {"damperTrans(B1, P1, V, B2, P2, none)", ""},
        {"damper(B1, P1, B2, P3, offset)", "должна проходить через ноль"},
        {"damper(B1, P1, B2, P3, broken)", "используется некорректная функция"},
        {"damper(B1, P1, B2, P3, force5)", "имеет некорректную размерность"},
        {"damperRotary(B1, P1, V, B2, P2, c200)", "имеет некорректную размерность"},
        {"damperComplex(B1, P1, B2, P3, 1 [N s/m], 2 [N s/m])",
         "коэффициент демпфирования имеет некорректную размерность"},
        {"damperComplex(B1, P1, B2, P3, -1 [N s/m], 2 [N m s/rad])",
         "коэффициент демпфирования должен быть неотрицательным"},
    };
    for (const Case& c : cases) {
        Element s;
        FlushedMessages messages;
        const int rc = s.Read(kFunctions + "force S = " + c.element + ";");
        if (*c.message == '\0') {
            EXPECT_EQ(rc, 0) << c.element;
        } else {
            EXPECT_NE(rc, 0) << c.element;
            EXPECT_TRUE(messages.Contains(c.message)) << c.element;
        }
    }
}

TEST(Dampers, BalancedAtRandomPosesAndVelocities)
{
    const char* statements[] = {
        "force S = damperTrans(B1, P1, V, B2, P2, quad);",
        "force S = damperRotary(B1, P1, V, B2, P2, twisty);",
        "force S = damper(B1, P1, B2, P3, quad);",
        "force S = damperComplex(B1, P1, B2, P3, 50 [N s/m], 2 [N m s/rad]);",
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<double> any(-1, 1);
    auto vec = [&] { return Vector3{any(random), any(random), any(random)}; };
    for (const char* statement : statements) {
        Element s;
        ASSERT_EQ(s.Read(kFunctions + statement), 0) << statement;
        for (int k = 0; k < 20; ++k) {
            Pose p;
            p.shift = vec();
            p.turn = Turn(Vector3{0.36, 0.48, 0.8}, any(random));
            p.v1 = vec();
            p.v2 = vec();
            p.w1 = vec();
            p.w2 = vec();
            ASSERT_TRUE(s.Evaluate(p)) << statement;
            EXPECT_TRUE(s.element->IsBalanced()) << statement << " pose " << k;
        }
    }
}

TEST(Dampers, VelocityDerivativesOfALinearDamper)
{
    // F2 = -c ((u2 - u1)·e) e: against u2 the derivative is -c e eᵀ, against u1 +c e eᵀ.
    Element s;
    ASSERT_EQ(s.Read(kFunctions + "force S = damperTrans(B1, P1, VY, B2, P2, c200);"), 0);
    Pose p;
    p.v2 = {0.1, 0.2, 0.3};
    s.Place(p);
    ASSERT_TRUE(s.element->ComputeForces());
    s.Differentiate();
    Matrix3 ee;
    ee.element(1, 1) = 200;
    Matrix3 minus = ee;
    for (double& x : minus.m)
        x = -x;
    const VDCBodyBlock& b2 = s.element->Block(1);
    ExpectMatrix3(b2.Derivatives().velocityDerivatives[1], 0, 0, minus, 1e-6, "dF2/du2");
    ExpectMatrix3(b2.Derivatives().velocityDerivatives[0], 0, 0, ee, 1e-6, "dF2/du1");
    ExpectVector(b2.appliedWrench().force, {0, -40, 0}, 1e-9, "restored");
}
