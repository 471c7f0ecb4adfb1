// The aerodynamic elements 1 to 4 and 9 on a ball in a uniform flow: loads against their hand values
// (q·S = ½·1.225·20²·0.5 = 122.5 N, K = qS·L²/V), the cut-off forms, the object sensors and the checks.
#include <numbers>

#include "base/MessageLog.h"
#include "model/core/CalcStamps.h"
#include "tests/mechanics/aero/AeroFixture.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double qS = 122.5;  // ½ ρ V² S with ρ 1.225, V 20, S 0.5

// Element 2 on the axis (0.8, 0.6, 0) in a flow of 20 m/s along +X: α = π − atan(0.6/0.8), the normal
// direction n = (0.6, −0.8, 0), the centre of pressure 0.25 · 2 m along the axis.
TEST_F(AeroTest, ElementTwoAxialNormalAndDampingTerms)
{
    const double c = 0.8, s = 0.6;
    ASSERT_EQ(Read(Air(20) + Ball() +
                   "vector axis = vector(0.8, 0.6, 0);\n"
                   "scalar cx = 0.3;\nscalar cy = 0.8;\nscalar xa = 0.25;\n"
                   "scalar mdx = -0.1 [1/rad];\nscalar mdzy = -0.2 [1/rad];\n"
                   "force aero = aerodynamics2(air, ball, P, axis, 0.5 [m2], 2 [m], cx, cy, xa, mdx, mdzy, none);\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics2>();
    ASSERT_NE(aero, nullptr);
    ASSERT_TRUE(aero->Verify()) << Last();
    const Vector3 ex{c, s, 0}, n{s, -c, 0};

    // At rest: axial −cx·qS along the axis, normal cy·qS along n, moment 0.5 m · ex × Fn = −49 about z.
    Wrench w = Load(*aero);
    EXPECT_NEAR(aero->Alpha(), kPi - std::atan2(0.6, 0.8), 1e-12);
    EXPECT_NEAR(aero->AirSpeed(), 20, 1e-12);
    EXPECT_NEAR(aero->Mach(), 20.0 / 340.0, 1e-12);
    ExpectNear(w.force, ex * (-0.3 * qS) + n * (0.8 * qS));
    ExpectNear(w.moment, Vector3{0, 0, -0.5 * 0.8 * qS});

    // Turning at (0.5, 0, 2) rad/s in a medium that does not turn: K = qS·L²/V = 24.5; the body's turn
    // in the medium Ω = ω; roll mdx·K·Ωx about ex, pitch-yaw mdzy·K·(Ω − Ωx ex), against the turn.
    const Vector3 omega{0.5, 0, 2};
    w = Load(*aero, {}, omega);
    const double K = qS * 4 / 20;
    const Vector3 Omega = omega;
    const double ox = dot(Omega, ex);
    const Vector3 damping = ex * (-0.1 * K * ox) + (Omega - ex * ox) * (-0.2 * K);
    ExpectNear(w.moment, Vector3{0, 0, -0.5 * 0.8 * qS} + damping);
    ExpectNear(w.force, ex * (-0.3 * qS) + n * (0.8 * qS));
}

// Element 1 (inflow form) on the same axis: α = angle(w, ex) = atan(0.6/0.8); axial +cx·qS along the axis,
// normal cy·qS along n = (0.6, −0.8, 0), centre of pressure 0.3 m ahead on the axis.
TEST_F(AeroTest, ElementOneAxialAndNormalForceAboutItsCentreOfPressure)
{
    ASSERT_EQ(Read(Air(20) + Ball() +
                   "vector axis = vector(0.8, 0.6, 0);\n"
                   "scalar cx = 0.3;\nscalar cy = 0.8;\nscalar xa = 0.3 [m];\n"
                   "force aero = aerodynamics1(air, ball, P, axis, 0.5 [m2], cx, cy, xa, none);\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics1>();
    ASSERT_NE(aero, nullptr);
    ASSERT_TRUE(aero->Verify()) << Last();
    const Vector3 ex{0.8, 0.6, 0}, n{0.6, -0.8, 0};
    const Wrench w = Load(*aero);
    EXPECT_NEAR(aero->Alpha(), std::atan2(0.6, 0.8), 1e-12);
    ExpectNear(w.force, ex * (0.3 * qS) + n * (0.8 * qS));
    ExpectNear(w.moment, Vector3{0, 0, -0.3 * 0.8 * qS});
    ExpectNear(aero->PressureCentre(), ex * 0.3);
}

// Flow along the axis: no normal force and no moment, and (19,74) at each evaluation when cy is not 0.
TEST_F(AeroTest, ElementOneAlongTheAxisWarnsOfANormalCoefficient)
{
    ASSERT_EQ(Read(Air(20) + Ball() +
                   "vector axis = vector(1, 0, 0);\n"
                   "scalar cx = 0.3;\nscalar cy = 0.8;\nscalar xa = 0.3 [m];\n"
                   "force aero = aerodynamics1(air, ball, P, axis, 0.5 [m2], cx, cy, xa, none);\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics1>();
    ASSERT_TRUE(aero && aero->Verify()) << Last();
    for (int i = 0; i < 2; ++i) {
        const std::uint64_t before = messageCount();
        const Wrench w = Load(*aero);
        ExpectNear(w.force, Vector3{0.3 * qS, 0, 0});
        ExpectNear(w.moment, Vector3{});
        ASSERT_EQ(LastCode(), (std::pair{19, 74}));
        EXPECT_EQ(messageCount(), before + 1);
    }
}

// Element 3 on a node with the flow (−0.8, 0, 0.6)·20: α = 0, β = −atan(0.75), qS3 = qS·cos²β = 0.64·qS;
// axial −cx·qS3 along x, normal cy·qS3 along y, centre of pressure L·(xa, 0, za) = (0.5, 0, 0.2).
TEST_F(AeroTest, ElementThreeScalesItsLoadByTheSideslip)
{
    ASSERT_EQ(Read(Air(20, "-0.8, 0, 0.6") + Ball() +
                   "scalar cx = 0.3;\nscalar cy = 0.8;\nscalar xa = 0.25;\nscalar za = 0.1;\n"
                   "scalar mdx = -0.1 [1/rad];\nscalar mdz = -0.2 [1/rad];\n"
                   "force aero = aerodynamics3(air, ball, N, 0.5 [m2], 2 [m], noAeroSymmetrical:, cx, cy, xa, za, "
                   "mdx, mdz, none);\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics3>();
    ASSERT_TRUE(aero && aero->Verify()) << Last();
    const Vector3 omega{0.5, 0.7, 2};
    const Wrench w = Load(*aero, {}, omega);
    EXPECT_NEAR(aero->Alpha(), 0, 1e-12);
    EXPECT_NEAR(aero->Beta(), -std::atan(0.75), 1e-12);
    const double q3 = 0.64 * qS, K3 = q3 * 4 / 20;
    const Vector3 Fy{0, 0.8 * q3, 0};
    ExpectNear(w.force, Vector3{-0.3 * q3, 0.8 * q3, 0});
    // Roll and pitch damping on the body's turn Ω = ω, against it; no damping about y.
    const Vector3 damping{-0.1 * K3 * omega.x, 0, -0.2 * K3 * omega.z};
    ExpectNear(w.moment, damping + cross(Vector3{0.5, 0, 0.2}, Fy));
}

// Symmetric element 3 at a negative angle of attack: the function sees |α| and the normal force changes
// sign, while the roll and pitch damping, even in α, keep theirs. fCy = 0.5 + 2·α: symmetric −(0.5 + 2|α|),
// otherwise 0.5 + 2α.
TEST_F(AeroTest, ElementThreeSymmetryFoldsTheAngleOfAttack)
{
    const double alpha = -std::atan(0.75);
    for (const bool symmetric : {true, false}) {
        SCOPED_TRACE(symmetric);
        SetUp();
        ASSERT_EQ(Read(Air(20, "-0.8, -0.6, 0") + Ball() +
                       "scalar cx = 0.3;\nfunction fcy(a[rad]) = 0.5 + 2 [1/rad] * #a;\nscalar z = 0;\n"
                       "scalar mdx = -0.1 [1/rad];\nscalar mdz = -0.2 [1/rad];\n"
                       "force aero = aerodynamics3(air, ball, N, 0.5 [m2], 2 [m], " +
                       std::string(symmetric ? "aeroSymmetrical:" : "noAeroSymmetrical:") +
                       ", cx, fcy, z, z, mdx, mdz, none);\n"),
                  0)
            << Last();
        auto* aero = Element<dmsAerodynamics3>();
        ASSERT_TRUE(aero && aero->Verify()) << Last();
        const Vector3 omega{0.5, 0, 2};
        const Wrench w = Load(*aero, {}, omega);
        EXPECT_NEAR(aero->Alpha(), alpha, 1e-12);
        EXPECT_NEAR(aero->Beta(), 0, 1e-12);
        const double cy = symmetric ? -(0.5 + 2 * std::abs(alpha)) : 0.5 + 2 * alpha;
        ExpectNear(w.force, Vector3{-0.3 * qS, cy * qS, 0});
        // The damping derivatives are even in the angle: against the turn folded or not, K = qS·L²/V.
        const double K = qS * 4 / 20;
        ExpectNear(w.moment, Vector3{-0.1 * K * omega.x, 0, -0.2 * K * omega.z});
        TearDown();
    }
    SetUp();
}

// Element 4 on a node with the flow head-on along −X: the force (−cx, cy, −cz)·qS and the moment
// (mx, my, mz)·qS·L in node axes, plus mdz·K·Ωz for a turn about z.
TEST_F(AeroTest, ElementFourForceAndMomentInNodeAxes)
{
    ASSERT_EQ(Read(Air(20, "-1, 0, 0") + Ball() +
                   "scalar cx = 0.3;\nscalar cy = 0.8;\nscalar cz = 0.4;\n"
                   "scalar mx = 0.05;\nscalar my = 0.06;\nscalar mz = 0.07;\n"
                   "scalar mdx = -0.1 [1/rad];\nscalar mdy = -0.2 [1/rad];\nscalar mdz = -0.3 [1/rad];\n"
                   "force aero = aerodynamics4(air, ball, N, 0.5 [m2], 2 [m], noAeroSymmetrical:, cx, cy, cz, mx, "
                   "my, mz, mdx, mdy, mdz, none);\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics4>();
    ASSERT_TRUE(aero && aero->Verify()) << Last();
    const Wrench w = Load(*aero, {}, {0, 0, 1});
    EXPECT_NEAR(aero->Output(0), std::numbers::pi, 1e-9);  // alphaSpace: the flow meets the nose
    ExpectNear(w.force, Vector3{-0.3 * qS, 0.8 * qS, -0.4 * qS});
    const double K = qS * 4 / 20;
    ExpectNear(w.moment, Vector3{0.05 * qS * 2, 0.06 * qS * 2, 0.07 * qS * 2 + -0.3 * K * 1});
}

// The inflow form in still air: a moving body feels nothing (elements 1 and 4); the outrun form (element 2)
// sees the body's own motion.
TEST_F(AeroTest, StillAirLoadsOnlyTheOutrunForm)
{
    ASSERT_EQ(Read(Air(0) + Ball() +
                   "vector axis = vector(1, 0, 0);\n"
                   "scalar c = 0.5;\nscalar xa = 0 [m];\nscalar z = 0;\nscalar md = 0 [1/rad];\n"
                   "force one = aerodynamics1(air, ball, P, axis, 0.5 [m2], c, c, xa, none);\n"
                   "force two = aerodynamics2(air, ball, P, axis, 0.5 [m2], 2 [m], c, z, z, md, md, none);\n"
                   "force four = aerodynamics4(air, ball, N, 0.5 [m2], 2 [m], noAeroSymmetrical:, c, c, c, c, c, "
                   "c, md, md, md, none);\n"),
              0)
        << Last();
    auto* one = Element<dmsAerodynamics1>("one");
    auto* two = Element<dmsAerodynamics2>("two");
    auto* four = Element<dmsAerodynamics4>("four");
    ASSERT_TRUE(one && two && four && one->Verify() && two->Verify() && four->Verify()) << Last();
    const Vector3 v{-20, 0, 0};
    for (dmsAeroElement* e : std::initializer_list<dmsAeroElement*>{one, four}) {
        const Wrench w = Load(*e, v, {0, 1, 0});
        ExpectNear(w.force, Vector3{});
        ExpectNear(w.moment, Vector3{});
        EXPECT_EQ(e->AirSpeed(), 0.0);
        EXPECT_EQ(e->Mach(), 0.0);
    }
    // Element 2 flies backwards along its axis: α = 0, drag −cx·qS·ex pushes it forwards.
    const Wrench w = Load(*two, v);
    EXPECT_NEAR(two->AirSpeed(), 20, 1e-12);
    ExpectNear(w.force, Vector3{-0.5 * qS, 0, 0});
}

// The cut-off tests X = (v_m − v_p)·v_m against ±1e-8, with a flow of 1 m/s along +X.
TEST_F(AeroTest, CutOffFormsAtTheirBounds)
{
    ASSERT_EQ(Read(Air(1) + Ball() +
                   "vector axis = vector(0.8, 0.6, 0);\n"
                   "scalar c = 0.5;\nscalar xa = 0 [m];\nscalar z = 0;\nscalar md = 0 [1/rad];\n"
                   "force in = aerodynamics1(air, ball, P, axis, 0.5 [m2], c, c, xa, none);\n"
                   "force out = aerodynamics2(air, ball, P, axis, 0.5 [m2], 2 [m], c, z, z, md, md, none);\n"),
              0)
        << Last();
    auto* in = Element<dmsAerodynamics1>("in");
    auto* out = Element<dmsAerodynamics2>("out");
    ASSERT_TRUE(in && out && in->Verify() && out->Verify()) << Last();
    struct Case {
        double X;  // (v_m − v_p)·v_m
        bool inflowKeeps, outrunKeeps;
    };
    for (const Case c :
         {Case{-2e-8, false, false}, Case{-0.5e-8, false, true}, Case{0.5e-8, false, true}, Case{2e-8, true, true}}) {
        SCOPED_TRACE(c.X);
        for (dmsAeroElement* e : std::initializer_list<dmsAeroElement*>{in, out}) {
            e->Block(0).Motion().globalVelocity = {1 - c.X, 0, 0};
            ASSERT_TRUE(e->UpdateAirState());
            const bool keeps = e == in ? c.inflowKeeps : c.outrunKeeps;
            EXPECT_NEAR(e->RelativeVelocity().x, keeps ? c.X : 0.0, 1e-15);
        }
    }
}

// Element 9: flow 10 m/s along +X, S 1, Cx 1: F = ½·1.225·10² = 61.25 N along the flow; a body overtaking
// the flow feels nothing; a body moving across the flow feels |w|² along the flow, not along w.
TEST_F(AeroTest, ElementNinePushesAlongTheFlow)
{
    ASSERT_EQ(Read(Air(10) + Ball() +
                   "scalar cx = 1;\n"
                   "force aero = aerodynamics9(air, ball, P, 1 [m2], cx, none);\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics9>();
    ASSERT_TRUE(aero && aero->Verify()) << Last();
    ExpectNear(Load(*aero).force, Vector3{61.25, 0, 0});
    EXPECT_NEAR(aero->Mach(), 10.0 / 340.0, 1e-12);
    ExpectNear(Load(*aero, {12, 0, 0}).force, Vector3{});
    ExpectNear(Load(*aero, {0, 5, 0}).force, Vector3{0.5 * 1.225 * 125, 0, 0});
    ExpectNear(Load(*aero, {0, 5, 0}).moment, Vector3{});
}

// A medium at rest has no flow direction: element 9 gives no force, whatever the body does.
TEST_F(AeroTest, ElementNineInStillAirGivesNoForce)
{
    ASSERT_EQ(Read(Air(0) + Ball() +
                   "scalar cx = 1;\n"
                   "force aero = aerodynamics9(air, ball, P, 1 [m2], cx, none);\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics9>();
    ASSERT_TRUE(aero && aero->Verify()) << Last();
    for (const Vector3 v : {Vector3{}, Vector3{-5, 0, 0}, Vector3{0, 3, 0}}) {
        const Wrench w = Load(*aero, v);
        ExpectNear(w.force, Vector3{});
        EXPECT_TRUE(std::isfinite(w.force.x));
    }
}

// Relative speed within the zero tolerance: zero load and no coefficient asked (a coefficient that cannot
// be evaluated is not noticed); an element that is off, or a medium that is not working, gives zero.
TEST_F(AeroTest, GuardsBeforeTheCoefficients)
{
    ASSERT_EQ(Read(Air(10) + Ball() +
                   "function bad(m[]) = sqrt(-1 - #m * #m);\n"
                   "force aero = aerodynamics9(air, ball, P, 1 [m2], bad, none);\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics9>();
    ASSERT_TRUE(aero && aero->Verify()) << Last();
    ExpectNear(Load(*aero, {10, 0, 0}).force, Vector3{});
    // At speed the coefficient fails: (19,51) and false.
    aero->Block(0).Motion().globalVelocity = {};
    EXPECT_FALSE(aero->ComputeForces());
    EXPECT_EQ(LastCode(), (std::pair{19, 51}));
    auto* air = dynamic_cast<dmsMediumV*>(store->FindByName("air"));
    ASSERT_NE(air, nullptr);
    ASSERT_TRUE(aero->SetActive(false));
    ExpectNear(Load(*aero).force, Vector3{});
}

// The object sensors are children of the element, named by their rows, and read the element's outputs.
TEST_F(AeroTest, ObjectSensorsReadSpeedAndMach)
{
    ASSERT_EQ(Read(Air(20, "-0.8, 0, 0.6") + Ball() +
                   "scalar c = 0.3;\nscalar md = 0 [1/rad];\n"
                   "force aero = aerodynamics3(air, ball, N, 0.5 [m2], 2 [m], noAeroSymmetrical:, c, c, c, c, md, "
                   "md, none);\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics3>();
    ASSERT_TRUE(aero && aero->Verify()) << Last();
    if (CalcStamps* stamps = CurrentCalcStamps())
        stamps->available = 0x7F;
    const char* names[] = {"alpha", "beta", "velocity", "Mach"};
    const double expected[] = {0, -std::atan(0.75), 20, 20.0 / 340.0};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(names[k]);
        dmsAeroSensor* sensor = aero->Sensor(k);
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(sensor->GetOwner(), aero);
        EXPECT_EQ(aero->FindChild(names[k]), sensor);
        sensor->Invalidate();
        double v = -1;
        ASSERT_TRUE(sensor->Value(v));
        EXPECT_NEAR(v, expected[k], 1e-12);
    }
}

// Parameter 0 must be a medium: another object fails the check with a message, never a bad cast.
TEST_F(AeroTest, AnElementWithoutAMediumIsRefused)
{
    ASSERT_EQ(Read(Air(10) + Ball() +
                   "scalar cx = 1;\n"
                   "force aero = aerodynamics9(air, ball, P, 1 [m2], cx, none);\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics9>();
    ASSERT_NE(aero, nullptr);
    ASSERT_TRUE(aero->SetParam(0, store->FindByName("ball")));
    EXPECT_FALSE(aero->Verify());
    EXPECT_EQ(LastCode(), (std::pair{4, 12}));
    aero->Block(0).Motion().globalVelocity = {};
    EXPECT_FALSE(aero->ComputeForces());
}

// An area without the dimension of m² is refused with (5,103).
TEST_F(AeroTest, TheAreaMustBeAnArea)
{
    EXPECT_NE(Read(Air(10) + Ball() +
                   "scalar cx = 1;\n"
                   "force aero = aerodynamics9(air, ball, P, 1 [m], cx, none);\n"),
              0);
    EXPECT_EQ(LastCode(), (std::pair{5, 103}));
    auto* aero = Element<dmsAerodynamics9>();
    ASSERT_NE(aero, nullptr);
    EXPECT_FALSE(aero->Verify());
    EXPECT_EQ(LastCode(), (std::pair{5, 103}));
}

}  // namespace
