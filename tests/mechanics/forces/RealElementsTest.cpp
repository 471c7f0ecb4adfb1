// Elements whose stiffness comes from a real part: the coiled spring, the torsion bar and the
// stabilizer, against the closed forms of their stiffness and the statics of their forces.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <filesystem>
#include <string>

#include "mechanics/forces/RealSprings.h"
#include "mechanics/forces/Stabilizer.h"
#include "tests/mechanics/forces/ElementFixture.h"
#include "tests/support/TempDir.h"

using namespace textelement;

namespace {

const std::string kBodies = R"(
body B1 = body();
body B2 = body();
body B3 = body();
body B4 = body();
point P0 = point(0 [m], 0 [m], 0 [m]);
point P3 = point(0.3 [m], 0 [m], 0 [m]);
point X1 = point(1 [m], 0 [m], 0 [m]);
scalar n = 10;
scalar G = 8e10 [N/m2];
)";

// k = G d⁴ / (8 n D³) for D1 = D2 = 0.05 m, d = 0.005 m, n = 10: 8e10 * 6.25e-10 / (8 * 10 * 1.25e-4).
constexpr double kCoilStiffness = 5000;
// k = π d⁴ G / (32 L) for d = 0.02 m, G = 8e10 Pa, L = 1 m.
const double kTorsionStiffness = std::numbers::pi * std::pow(0.02, 4) * 8e10 / 32;

}  // namespace

TEST(RealSprings, CoiledSpringStiffnessFromItsCoils)
{
    struct Case {
        const char* statement;
        double stiffness;
    };
    // Conical: k = d⁴ G / ((D1² + D2²) 2n (D1 + D2)).
    const double conical = std::pow(0.005, 4) * 8e10 / ((0.04 * 0.04 + 0.06 * 0.06) * 2 * 10 * (0.04 + 0.06));
    const Case cases[] = {
        {"force S = springCoiled(B1, P0, B2, P3, 0.05 [m], 0.05 [m], 0.005 [m], n, G, s0 = 0.3 [m]);", kCoilStiffness},
        {"force S = springCoiled(B1, P0, B2, P3, 0.04 [m], 0.06 [m], 0.005 [m], n, G, s0 = 0.3 [m]);", conical},
        // A zero wire passes and gives no stiffness.
        {"force S = springCoiled(B1, P0, B2, P3, 0.05 [m], 0.05 [m], 0 [m], n, G, s0 = 0.3 [m]);", 0},
    };
    for (const Case& c : cases) {
        Element e;
        ASSERT_EQ(e.Read(kBodies + c.statement), 0) << c.statement;
        // Stretched by 1 cm: F = k * 0.01 pulling the bodies together.
        ASSERT_TRUE(e.Evaluate({{}, {{0.01, 0, 0}}}));
        ExpectVector(e.On(1).force, {-c.stiffness * 0.01, 0, 0}, 1e-9, c.statement);
        ExpectVector(e.On(0).force, {c.stiffness * 0.01, 0, 0}, 1e-9, c.statement);
    }
}

TEST(RealSprings, CoiledSpringPreloadAndMinimumLength)
{
    // F0 = 100 N at 0.3 m: L0 = 0.3 - 100 / 5000 = 0.28 m, minimum length 0.05 * 0.3 = 0.015 m.
    Element e;
    ASSERT_EQ(
        e.Read(kBodies + "force S = springCoiled(B1, P0, B2, P3, 0.05 [m], 0.05 [m], 0.005 [m], n, G, F0 = 100 [N]);"),
        0);
    auto* spring = dynamic_cast<dmsSpringCoiled*>(e.element);
    ASSERT_TRUE(spring);
    EXPECT_NEAR(spring->stiffness, kCoilStiffness, 1e-9);
    EXPECT_NEAR(spring->freeLength, 0.28, 1e-12);
    EXPECT_NEAR(spring->minimumLength, 0.015, 1e-12);
    ASSERT_TRUE(e.Evaluate());
    ExpectVector(e.On(1).force, {-100, 0, 0}, 1e-9, "preload");
    EXPECT_TRUE(e.element->IsBalanced());
    {
        FlushedMessages messages;
        EXPECT_TRUE(e.Evaluate({{}, {{-0.3 + 0.016, 0, 0}}}));
        EXPECT_FALSE(e.Evaluate({{}, {{-0.3 + 0.014, 0, 0}}}));
        EXPECT_TRUE(messages.Contains("стало меньше допустимого"));
    }
    // With s0 there is no minimum length.
    Element free;
    ASSERT_EQ(free.Read(kBodies +
                        "force S = springCoiled(B1, P0, B2, P3, 0.05 [m], 0.05 [m], 0.005 [m], n, G, s0 = 0.28 [m]);"),
              0);
    EXPECT_EQ(dynamic_cast<dmsSpringCoiled*>(free.element)->minimumLength, 0);
}

TEST(RealSprings, ParametersAreChecked)
{
    struct Case {
        const char* element;
        const char* message;
    };
    const Case cases[] = {
        {"springCoiled(B1, P0, B2, P3, -0.05 [m], 0.05 [m], 0.005 [m], n, G)", "должен быть больше нуля"},
        {"springCoiled(B1, P0, B2, P3, 0.05 [m], 0.05 [m], -0.005 [m], n, G)", "должен быть больше нуля"},
        // Divisors: no coils, or no coil diameter at all.
        {"springCoiled(B1, P0, B2, P3, 0.05 [m], 0.05 [m], 0.005 [m], 0, G)", "должен быть больше нуля"},
        {"springCoiled(B1, P0, B2, P3, 0 [m], 0 [m], 0.005 [m], n, G)", "должен быть больше нуля"},
        {"springCoiled(B1, P0, B2, P3, 0.05 [m], 0.05 [m], 0.005 [m], n, 8e10 [N])", "имеет некорректную размерность"},
        {"springCoiled(B1, P0, B2, P3, 0.05 [m], 0.05 [m], 0.005 [m], n, G, s0 = 0.28 [m], F0 = 100 [N])",
         "недопустимо указывать одновременно"},
        {"springCoiled(B1, P0, B2, P3, 0.05 [m], 0.05 [m], 0 [m], n, G, F0 = 100 [N])",
         "не равен нулю при коэффициенте жесткости, равном нулю"},
        {"torsion(B1, P0, B2, X1, 0.02 [m], G, fi0 = 1.2 [rad])", "превысил 67.5 градусов"},
        {"torsion(B1, P0, B2, X1, 0.02 [m], G, fi0 = 1.178 [rad])", ""},
        {"torsion(B1, P0, B2, X1, 0.02 [m], G, fi0 = 0.1 [rad], M0 = 1 [N m])", "недопустимо указывать одновременно"},
        {"torsion(B1, P0, B2, X1, 0.02 [m], G, M0 = 1 [N])", "не имеет размерности момента"},
        // Coinciding points leave no length to divide by.
        {"torsion(B1, P0, B2, P0, 0.02 [m], G)", "недопустимо мало или равно нулю"},
        {"torsion(B1, P0, B2, X1, 0.02 [m], G, damp = -1 [s])", "демпфирования должен быть неотрицательным"},
    };
    for (const Case& c : cases) {
        Element e;
        FlushedMessages messages;
        const int rc = e.Read(kBodies + "force S = " + c.element + ";");
        if (*c.message == '\0') {
            EXPECT_EQ(rc, 0) << c.element;
        } else {
            EXPECT_NE(rc, 0) << c.element;
            EXPECT_TRUE(messages.Contains(c.message)) << c.element;
        }
    }
}

TEST(RealSprings, TorsionBarTwist)
{
    Element e;
    ASSERT_EQ(e.Read(kBodies + "force S = torsion(B1, P0, B2, X1, 0.02 [m], G);"), 0);
    auto* bar = dynamic_cast<dmsTorsion*>(e.element);
    ASSERT_TRUE(bar);
    EXPECT_NEAR(bar->stiffness, 1256.637, 1e-3);
    EXPECT_NEAR(bar->stiffness, kTorsionStiffness, 1e-9);
    ASSERT_TRUE(e.Evaluate());
    ExpectVector(e.On(0).moment, {}, 1e-12, "design position");

    // Body 2 turned by 0.1 rad about the bar: body 1 gets +k θ along the axis towards body 2.
    ASSERT_TRUE(e.Evaluate({{}, {{}, {0.1, 0, 0}}}));
    ExpectVector(e.On(0).moment, {0.1 * kTorsionStiffness, 0, 0}, 1e-9, "twisted, body 1");
    ExpectVector(e.On(1).moment, {-0.1 * kTorsionStiffness, 0, 0}, 1e-9, "twisted, body 2");
    ExpectVector(e.On(0).force, {}, 0, "no force");
    EXPECT_TRUE(e.element->IsBalanced());

    // A turn about another axis is no twist.
    ASSERT_TRUE(e.Evaluate({{}, {{}, {0, 0.2, 0}}}));
    EXPECT_NEAR(e.On(0).moment.x, 0, 1e-9);

    FlushedMessages messages;
    EXPECT_FALSE(e.Evaluate({{}, {{}, {2.4, 0, 0}}}));
    EXPECT_TRUE(messages.Contains("угол закрутки превысил 135 градусов"));
    // Points closer than 0.2 L.
    EXPECT_FALSE(e.Evaluate({{}, {{-0.85, 0, 0}}}));
    EXPECT_TRUE(messages.Contains("недопустимо мало или равно нулю"));
}

TEST(RealSprings, TorsionBarInitialTwistAndDamping)
{
    struct Case {
        const char* keys;
        double moment;  // on body 1 along the axis, at rest in the design position
    };
    const Case cases[] = {
        {"fi0 = 0.5 [rad]", 0.5 * kTorsionStiffness},
        {"M0 = 100 [N m]", 100},
        {"M0 = -100 [N m]", -100},
    };
    for (const Case& c : cases) {
        Element e;
        ASSERT_EQ(e.Read(kBodies + "force S = torsion(B1, P0, B2, X1, 0.02 [m], G, " + c.keys + ");"), 0) << c.keys;
        ASSERT_TRUE(e.Evaluate()) << c.keys;
        ExpectVector(e.On(0).moment, {c.moment, 0, 0}, 1e-9, c.keys);
        ExpectVector(e.On(1).moment, {-c.moment, 0, 0}, 1e-9, c.keys);
    }
    // Damping: k τ n·(ω2 - ω1).
    Element e;
    ASSERT_EQ(e.Read(kBodies + "force S = torsion(B1, P0, B2, X1, 0.02 [m], G, damp = 0.01 [s]);"), 0);
    ASSERT_TRUE(e.Evaluate({{{}, {}, {}, {0.5, 3, 0}}, {{}, {}, {}, {2.5, 0, 1}}}));
    ExpectVector(e.On(0).moment, {kTorsionStiffness * 0.01 * 2, 0, 0}, 1e-9, "damping");
}

namespace {

// A bar along y from P2 = (0, 0.5, 0) to P3 = (0, -0.5, 0) and an arm along x to P1 = (0.3, 0.5, 0);
// the second arm ends at (0.3, -0.5, 0). d = 0.02 m, E = 2.1e11 Pa, ν = 0.3: with c = G = 0.3 m and
// H = 1 m, k = 3π E d⁴ c² / (64 (3 H c² (1 + ν) + 2 G³)) = 1099.557 N·m/rad.
const std::string kStabilizer = kBodies + R"(
point S1 = point(0.3 [m], 0.5 [m], 0 [m]);
point S2 = point(0 [m], 0.5 [m], 0 [m]);
point S3 = point(0 [m], -0.5 [m], 0 [m]);
point S4 = point(0.2 [m], 0.1 [m], 0 [m]);
point S5 = point(0.5 [m], -0.1 [m], 0 [m]);
)";

const char* kStabilizerArgs = "0.02 [m], 2.1e11 [N/m2], 0.3";

}  // namespace

TEST(Stabilizer, StiffnessAndTheForcesOfARaisedArm)
{
    Element e;
    ASSERT_EQ(e.Read(kStabilizer + "force S = stabilizer(B1, S1, B2, S2, B3, S3, B4, " + kStabilizerArgs + ");"), 0);
    auto* element = dynamic_cast<dmsStabilizer*>(e.element);
    ASSERT_TRUE(element);
    const double k = 3 * std::numbers::pi * 2.1e11 * std::pow(0.02, 4) * 0.09 / (64 * (3 * 0.09 * 1.3 + 2 * 0.027));
    EXPECT_NEAR(element->stiffness, 1099.557, 1e-3);
    EXPECT_NEAR(element->stiffness, k, 1e-9);
    ExpectVector(element->mirroredEnd, {0.3, -0.5, 0}, 1e-12, "mirrored end");

    ASSERT_TRUE(e.Evaluate());
    for (int i = 0; i < 4; ++i)
        ExpectVector(e.On(i).force, {}, 1e-12, "design position");

    // Body 4 raised by 3 mm: the second arm turns by θ = -asin(0.003 / ρ) about the bar's z axis,
    // which points along +y; the frame's y axis is z × x = (0, 0, -1).
    ASSERT_TRUE(e.Evaluate({{}, {}, {}, {{0, 0, 0.003}}}));
    const double rho2 = 0.09 + 0.003 * 0.003;
    const double M = k * std::asin(-0.003 / std::sqrt(rho2));
    EXPECT_NEAR(M, -10.9952, 1e-4);
    // Body 1: N = M / x1 along y; body 4: M / ρ perpendicular to its lever (0.3, -0.003 in x, y);
    // supports: the rest by statics (z1 = 0, z3 = z4 = -1).
    const double N = M / 0.3, K = -M * 0.3 / rho2, L = M * -0.003 / rho2;
    const Vector3 X{1, 0, 0}, Y{0, 0, -1};
    ExpectVector(e.On(0).force, N * Y, 1e-9, "body 1");
    ExpectVector(e.On(3).force, L * X + K * Y, 1e-9, "body 4");
    ExpectVector(e.On(2).force, -L * X - K * Y, 1e-9, "body 3");
    ExpectVector(e.On(1).force, -N * Y, 1e-9, "body 2");
    EXPECT_NEAR(e.On(0).force.z, 36.6506, 1e-4);
    Vector3 total;
    for (int i = 0; i < 4; ++i) {
        total = total + e.On(i).force;
        ExpectVector(e.On(i).moment, {}, 0, "forces only");
    }
    ExpectVector(total, {}, 1e-9, "sum");
    EXPECT_TRUE(e.element->IsBalanced());
}

TEST(Stabilizer, ArmsTiltedAlongTheBarActWithTheirLeverAcrossIt)
{
    // The first arm from S2 = (0, 0.5, 0) to (0.3, 0.6, 0) leans 0.1 m outwards along the bar: G = √0.1 m, the
    // arms meet at φ = 2 atan(1/3) and each acts with its part across the bar, c = G cos(φ / 2) = 0.3 m:
    // k = 3π E d⁴ c² / (64 (3 H c² (1 + ν) + 2 G³)). The second arm ends at the mirror image (0.3, -0.6, 0).
    Element e;
    ASSERT_EQ(e.Read(kStabilizer + "point T1 = point(0.3 [m], 0.6 [m], 0 [m]);\n" +
                     "force S = stabilizer(B1, T1, B2, S2, B3, S3, B4, " + kStabilizerArgs + ");"),
              0);
    auto* element = dynamic_cast<dmsStabilizer*>(e.element);
    ASSERT_TRUE(element);
    const double G = std::sqrt(0.1), c = 0.3, H = 1;
    const double k =
        3 * std::numbers::pi * 2.1e11 * std::pow(0.02, 4) * c * c / (64 * (3 * H * c * c * 1.3 + 2 * G * G * G));
    EXPECT_NEAR(element->stiffness, k, 1e-9 * k);
    ExpectVector(element->mirroredEnd, {0.3, -0.6, 0}, 1e-12, "mirrored end");
    ASSERT_TRUE(e.Evaluate());
    for (int i = 0; i < 4; ++i)
        ExpectVector(e.On(i).force, {}, 1e-12, "design position");
    // The second arm's end raised by 3 mm turns it about the bar (+y) by θ = -asin(0.003 / ρ), ρ² = 0.09 +
    // 0.003²; the first arm's end is pushed across its plane (along -z, the frame's y) with k θ / c, and the
    // moments of the four forces about the bar's axis through S2 are k θ on the first arm and -k θ on the rest.
    ASSERT_TRUE(e.Evaluate({{}, {}, {}, {{0, 0, 0.003}}}));
    const double theta = -std::asin(0.003 / std::sqrt(0.09 + 0.003 * 0.003));
    ExpectVector(e.On(0).force, {0, 0, -k * theta / c}, 1e-9, "first arm");
    const Vector3 ends[4] = {{0.3, 0.6, 0}, {0, 0.5, 0}, {0, -0.5, 0}, {0.3, -0.6, 0.003}};
    double about = 0;
    for (int i = 1; i < 4; ++i)
        about += cross(ends[i] - ends[1], e.On(i).force).y;
    EXPECT_NEAR(cross(ends[0] - ends[1], e.On(0).force).y, k * theta, 1e-9);
    EXPECT_NEAR(about, -k * theta, 1e-9);
    EXPECT_TRUE(e.element->IsBalanced());
}

TEST(Stabilizer, BalancedAtRandomPoses)
{
    Element e;
    ASSERT_EQ(e.Read(kStabilizer + "force S = stabilizer(B1, S1, B2, S2, B3, S3, B4, " + kStabilizerArgs +
                     ", damp = 0.01 [s]);"),
              0);
    std::srand(7);
    auto r = [] { return (std::rand() / double(RAND_MAX) - 0.5) * 0.1; };
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<BodyPose> poses;
        for (int i = 0; i < 4; ++i)
            poses.push_back(
                {{r(), r(), r()}, {r(), r(), r()}, {10 * r(), 10 * r(), 10 * r()}, {10 * r(), 10 * r(), 10 * r()}});
        ASSERT_TRUE(e.Evaluate(poses)) << trial;
        EXPECT_TRUE(e.element->IsBalanced()) << trial;
    }
}

TEST(Stabilizer, DampingActsOnTheTwistRate)
{
    // Body 4's end moving up at 0.3 m/s about a lever of 0.3 m: a twist rate of -1 rad/s, the same
    // as turning about the bar; a common motion of all four bodies adds nothing.
    Element e;
    ASSERT_EQ(e.Read(kStabilizer + "force S = stabilizer(B1, S1, B2, S2, B3, S3, B4, " + kStabilizerArgs +
                     ", damp = 0.01 [s]);"),
              0);
    const double k = dynamic_cast<dmsStabilizer*>(e.element)->stiffness;
    ASSERT_TRUE(e.Evaluate({{}, {}, {}, {{}, {}, {0, 0, 0.3}}}));
    EXPECT_NEAR(e.On(0).force.z, -(k * 0.01 * -1.0) / 0.3, 1e-9);
    const BodyPose common{{}, {}, {1, 2, 3}, {0.4, -0.2, 0.7}};
    ASSERT_TRUE(e.Evaluate({common, common, common, common}));
    for (int i = 0; i < 4; ++i)
        ExpectVector(e.On(i).force, {}, 1e-9, "rigid motion");
}

TEST(Stabilizer, LayoutIsChecked)
{
    struct Case {
        const char* points;
        const char* message;
    };
    const Case cases[] = {
        {"S2, B2, S2, B3, S3", "недопустимо мало или равно нулю"},
        // An arm at atan(0.2 / 0.4) to the bar: |cos| ≈ 0.894 > 0.8.
        {"S4, B2, S2, B3, S3", "недопустимо маленький угол между осью и усом"},
        // The arm's end lies on the far side of the bisecting plane.
        {"S5, B2, S2, B3, S3", "усы стабилизатора переплелись"},
    };
    for (const Case& c : cases) {
        Element e;
        FlushedMessages messages;
        EXPECT_NE(e.Read(kStabilizer + "force S = stabilizer(B1, " + c.points + ", B4, " + kStabilizerArgs + ");"), 0)
            << c.points;
        EXPECT_TRUE(messages.Contains(c.message)) << c.points;
    }
}

TEST(RealSprings, FixtureModelHoldsTheRealPartElements)
{
    ReadModel m;
    const auto file = std::filesystem::path(MEKVORA_SOURCE_DIR) / "tests" / "data" / "writer" / "forces.mlr";
    ASSERT_EQ(m.Read(mekvora::test::readFile(file)), 0);
    auto* coiled = dynamic_cast<dmsSpringCoiled*>(m.root->FindChild("C1"));
    ASSERT_NE(coiled, nullptr);
    const double k = std::pow(0.005, 4) * 8e10 / ((0.05 * 0.05 + 0.04 * 0.04) * 2 * 10 * (0.05 + 0.04));
    EXPECT_NEAR(coiled->stiffness, k, 1e-9);
    EXPECT_NEAR(coiled->freeLength, 1 - 100 / k, 1e-12);
    EXPECT_TRUE(coiled->DampingOn());
    auto* bar = dynamic_cast<dmsTorsion*>(m.root->FindChild("T1"));
    ASSERT_NE(bar, nullptr);
    EXPECT_NEAR(bar->initialTwist, 0.2, 1e-15);
    auto* stabilizer = dynamic_cast<dmsStabilizer*>(m.root->FindChild("Z1"));
    ASSERT_NE(stabilizer, nullptr);
    EXPECT_NEAR(stabilizer->stiffness, 1099.557, 1e-3);
    EXPECT_EQ(stabilizer->BodyCount(), 4);
}

TEST(RealSprings, TwoBodyElementsAreBalancedAtRandomPoses)
{
    const char* statements[] = {
        "force S = springCoiled(B1, P0, B2, P3, 0.05 [m], 0.04 [m], 0.005 [m], n, G, F0 = 10 [N], damp = 0.01 [s]);",
        "force S = torsion(B1, P0, B2, X1, 0.02 [m], G, fi0 = 0.3 [rad], damp = 0.01 [s]);",
        "force S = force2(B1, P0, X1V, B2, P3, G2, list());",
        "force S = force2(B1, P0, X1V, B2, P3, G2, list(), fixing = unlock:);",
        "force S = moment2(B1, P0, X1V, B2, P3, M2, list());",
    };
    std::srand(3);
    auto r = [] { return (std::rand() / double(RAND_MAX) - 0.5) * 0.2; };
    for (const char* statement : statements) {
        Element e;
        ASSERT_EQ(
            e.Read(kBodies + "vector X1V = vector(1, 0, 0);\nscalar G2 = 7 [N];\nscalar M2 = 3 [N m];\n" + statement),
            0)
            << statement;
        for (int trial = 0; trial < 10; ++trial) {
            std::vector<BodyPose> poses;
            for (int i = 0; i < 2; ++i)
                poses.push_back({{r(), r(), r()}, {r(), r(), r()}, {r(), r(), r()}, {r(), r(), r()}});
            ASSERT_TRUE(e.Evaluate(poses)) << statement;
            EXPECT_TRUE(e.element->IsBalanced()) << statement << " " << trial;
        }
    }
}
