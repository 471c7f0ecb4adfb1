// Runs against closed forms: a 1 kg ball falling in still air under element 2 (outrun form, S 0.1 m², cx 1,
// axis along the fall) reaches the terminal speed √(2·m·g/(ρ·S·cx)) = 12.653 m/s; with element 1 (inflow
// form) still air gives no load and the ball falls freely. A damped rotor, a ball carried by a wind and a
// dragged arm reach their closed-form rates.
#include <cmath>

#include "mechanics/bodies/Gravity.h"
#include "tests/mechanics/aero/AeroFixture.h"

namespace {

std::string FallingBall(const std::string& element)
{
    return "body floor \"ground\" = body();\nset ground = floor;\nbody ball = body();\npoint C = point(0 [m], 0 [m], 0 "
           "[m]);\n"
           "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
           "MIP bob = massNode(cm, 1 [kg], inertia);\nvector down = vector(0, 0, -1);\n"
           "body ball < (C, cm, bob, down);\n"
           "gravity earth = parallel(down);\n"
           "function still(t[s]) = 0 [m/s] + 0 [m/s2] * #t;\n"
           "medium air = mediumV(1.225 [kg/m3], 340 [m/s], down, still);\n"
           "scalar cx = 1;\nscalar z = 0;\nscalar xa = 0 [m];\nscalar md = 0 [1/rad];\nlist none = list( time );\n" +
           element + "command run = constRK4(8 [s], 0.001 [s]);\n";
}

TEST_F(AeroTest, AFallingBallReachesItsTerminalSpeed)
{
    ASSERT_EQ(Read(FallingBall("force drag = aerodynamics2(air, ball, C, down, 0.1 [m2], 1 [m], cx, z, z, md, md, "
                               "none);\n")),
              0)
        << Last();
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("ball"));
    ASSERT_NE(frames.body, nullptr);
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    const double g = gravity::kStandardG;
    const double terminal = std::sqrt(2 * 1 * g / (1.225 * 0.1 * 1));
    EXPECT_NEAR(terminal, 12.653, 0.001);
    ASSERT_NEAR(frames.times.back(), 8, 1e-9);
    EXPECT_NEAR(-frames.velocities.back().z, terminal, 0.002 * terminal);
    // On the way: v(t) = v_t·tanh(g·t / v_t).
    EXPECT_NEAR(-frames.VelocityAt(1.0).z, terminal * std::tanh(g * 1.0 / terminal), 1e-3);
}

TEST_F(AeroTest, TheInflowFormInStillAirGivesNoLoad)
{
    ASSERT_EQ(Read(FallingBall("force drag = aerodynamics1(air, ball, C, down, 0.1 [m2], cx, cx, xa, none);\n")), 0)
        << Last();
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("ball"));
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    EXPECT_NEAR(-frames.velocities.back().z, gravity::kStandardG * 8, 1e-6);
}

// A rotor of 1 kg·m² about x on a hinge along x, spun by a torque T = 1 N·m in a flow of 20 m/s that meets
// its nose, with a roll-damping derivative of −0.1 1/rad and every other coefficient 0: I·ω' = T + mdx·K·ω,
// K = ½ρVSL² = 24.5, so ω(t) = ω∞·(1 − exp(−t/τ)) with ω∞ = T/(0.1·K) and τ = I/(0.1·K). The derivative's
// moment opposes the turn, for each element that has one.
TEST_F(AeroTest, ARollDampingDerivativeHoldsASpinningRotorAtItsTerminalRate)
{
    for (const char* element :
         {"aerodynamics2(air, rotor, O, ex, 0.5 [m2], 2 [m], z, z, z, mdx, md0, none)",
          "aerodynamics3(air, rotor, N, 0.5 [m2], 2 [m], noAeroSymmetrical:, z, z, z, z, mdx, md0, none)",
          "aerodynamics4(air, rotor, N, 0.5 [m2], 2 [m], noAeroSymmetrical:, z, z, z, z, z, z, mdx, md0, md0, none)"}) {
        SCOPED_TRACE(element);
        SetUp();
        ASSERT_EQ(Read("body floor \"ground\" = body();\nset ground = floor;\nbody rotor = body();\n"
                       "point O = point(0 [m], 0 [m], 0 [m]);\nnode N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "tensor inertia = mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2]);\n"
                       "MIP mass = massNode(N, 1 [kg], inertia);\n"
                       "vector ex = vector(1, 0, 0);\nvector flow = vector(-1, 0, 0);\n"
                       "body rotor < (O, N, mass, ex);\njoint hinge = rotational(floor, rotor, O, ex);\n"
                       "scalar T = 1 [N m];\nforce spin = moment(rotor, O, ex, T, list());\n"
                       "function wind(t[s]) = 20 [m/s] + 0 [m/s2] * #t;\n"
                       "medium air = mediumV(1.225 [kg/m3], 340 [m/s], flow, wind);\n"
                       "scalar z = 0;\nscalar mdx = -0.1 [1/rad];\nscalar md0 = 0 [1/rad];\nlist none = list( time );\n"
                       "force aero = " +
                       std::string(element) + ";\ncommand run = constRK4(2 [s], 0.001 [s]);\n"),
                  0)
            << Last();
        BodyFrames frames;
        frames.body = dynamic_cast<const Part*>(store->FindByName("rotor"));
        ASSERT_TRUE(RunRecorded(frames)) << Last();
        const double K = 0.5 * 1.225 * 20 * 0.5 * 4, terminal = 1 / (0.1 * K), tau = 1 / (0.1 * K);
        for (std::size_t i = 0; i < frames.times.size(); i += 200)
            EXPECT_NEAR(frames.angularVelocities[i].x, terminal * (1 - std::exp(-frames.times[i] / tau)), 1e-6)
                << frames.times[i];
        EXPECT_NEAR(frames.times.back(), 2, 1e-9);
        TearDown();
    }
    SetUp();
}

// A 2 kg ball free in space, at rest in a wind of 10 m/s along +x, pushed along the flow by an axial
// coefficient of 1 on 0.1 m² (element 9 along the flow; element 1 with its axis along it; element 2 with
// its axis along it and cx = −1, since its positive cx pushes against its axis): the wind relative to the
// moving ball u = W − v obeys m·u' = −k·u², k = ½ρS, so v(t) = W − W/(1 + k·W·t/m).
TEST_F(AeroTest, AWindCarriesAFreeBallByItsSpeedRelativeToTheBall)
{
    for (const char* element :
         {"force drag = aerodynamics9(air, ball, C, 0.1 [m2], cx, none);\n",
          "force drag = aerodynamics1(air, ball, C, ex, 0.1 [m2], cx, z, xa, none);\n",
          "force drag = aerodynamics2(air, ball, C, ex, 0.1 [m2], 1 [m], back, z, z, md, md, none);\n"}) {
        SCOPED_TRACE(element);
        SetUp();
        ASSERT_EQ(Read("body floor \"ground\" = body();\nset ground = floor;\nbody ball = body();\n"
                       "point C = point(0 [m], 0 [m], 0 [m]);\nnode cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                       "MIP bob = massNode(cm, 2 [kg], inertia);\nvector ex = vector(1, 0, 0);\n"
                       "body ball < (C, cm, bob, ex);\n"
                       "function wind(t[s]) = 10 [m/s] + 0 [m/s2] * #t;\n"
                       "medium air = mediumV(1.225 [kg/m3], 340 [m/s], ex, wind);\n"
                       "scalar cx = 1;\nscalar back = -1;\nscalar z = 0;\nscalar xa = 0 [m];\nscalar md = 0 [1/rad];\n"
                       "list none = list( time );\n" +
                       std::string(element) + "command run = constRK4(4 [s], 0.001 [s]);\n"),
                  0)
            << Last();
        BodyFrames frames;
        frames.body = dynamic_cast<const Part*>(store->FindByName("ball"));
        ASSERT_TRUE(RunRecorded(frames)) << Last();
        const double k = 0.5 * 1.225 * 0.1, W = 10, m = 2;
        for (double t : {1.0, 2.0, 4.0})
            EXPECT_NEAR(frames.VelocityAt(t).x, W - W / (1 + k * W * t / m), 1e-6) << t;
        TearDown();
    }
    SetUp();
}

// An arm of 2 m on a hinge along z, turned by 4 N·m, with element 2 at its tip, axis along the tip's path,
// in still air: the tip point moves at ω·r and the drag's moment about the hinge is r·½ρ(ωr)²·cx·S, so
// the arm turns at last at ω = √(2T/(ρ·cx·S·r³)).
TEST_F(AeroTest, ADragAtTheTipOfATurningArmHoldsItAtItsTerminalRate)
{
    ASSERT_EQ(
        Read("body floor \"ground\" = body();\nset ground = floor;\nbody arm = body();\n"
             "point O = point(0 [m], 0 [m], 0 [m]);\npoint R = point(2 [m], 0 [m], 0 [m]);\n"
             "point C = point(1 [m], 0 [m], 0 [m]);\nnode cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
             "tensor inertia = mainTensor(0.1 [kg m2], 0.1 [kg m2], 0.1 [kg m2]);\n"
             "MIP bob = massNode(cm, 1 [kg], inertia);\nvector ez = vector(0, 0, 1);\nvector ey = vector(0, 1, 0);\n"
             "body arm < (C, cm, bob, R, ey);\njoint hinge = rotational(floor, arm, O, ez);\n"
             "scalar T = 4 [N m];\nforce L = moment(arm, O, ez, T, list());\n"
             "function still(t[s]) = 0 [m/s] + 0 [m/s2] * #t;\n"
             "medium air = mediumV(1.225 [kg/m3], 340 [m/s], ez, still);\n"
             "scalar cx = 1;\nscalar z = 0;\nscalar md = 0 [1/rad];\nlist none = list( time );\n"
             "force drag = aerodynamics2(air, arm, R, ey, 0.05 [m2], 1 [m], cx, z, z, md, md, none);\n"
             "command run = constRK4(20 [s], 0.001 [s]);\n"),
        0)
        << Last();
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("arm"));
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    const double omega = std::sqrt(2 * 4 / (1.225 * 1 * 0.05 * 8));
    EXPECT_NEAR(frames.angularVelocities.back().z, omega, 1e-3 * omega);
}

}  // namespace
