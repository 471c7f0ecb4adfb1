// What joints carry, in runs read from model text, against closed forms and hand statics: a pendulum's pin
// at every point of its swing under every integrator kind (m g cos φ + m L ω² along the arm, m g + m v² / L
// at the bottom, and its moment about a point beside it); a slider under a side load (force and moment, also
// on the axes of a turned node); a shaft with an unbalanced disc in two bearings (m e ω² split by the lever
// rule); a four-bar's pins in statics; a rack and pinion, fixed and in a rolling housing, and gear pairs
// (tooth force T / R, a planet rolling round a sun, crossed shafts); a reduction and a differential in a
// housing that turns (their mass matrices, the housing turned back by the gear); a bearing's Coulomb friction; a hinge
// driven by a law of its angle, rate or acceleration (J α + m g L sin γ); a nut on a screw held against a torque (F =
// 2π T / p, by the hand of the thread, in a run and at rest on a spring); a bead running out along a turning guide (the
// Coriolis force 2 m ω r'); a bob on a rod of two ball ends (m g (3 cos φ - 2 cos φ₀)); and geared joints switched on
// after their shafts turned (the coupling goes on from the angles they have).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "mechanics/sensors/arrays/StrengthArrays.h"
#include "solver/core/RunDriver.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/FourBarText.h"
#include "tests/support/PendulumText.h"

namespace {

constexpr double kG = 9.80665;

// The points of the gear housing H turning about z at the origin, the output axis P2 0.5 m off, and the
// housing's 2 kg and 0.1 kg m² at the origin; the bodies are declared before it.
const std::string kHousing = "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "point P2 = point(0.5 [m], 0 [m], 0 [m]);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O, ez);\n"
                             "node nh = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor th = mainTensor(0.1 [kg m2], 0.1 [kg m2], 0.1 [kg m2]);\n"
                             "MIP mh = massNode(nh, 2 [kg], th);\n"
                             "body H < (nh, mh);\n";

class JointReactions : public sensorrun::SensorRunTest {
protected:
    // The named sensors, and every output of the named strength arrays, recorded at every frame; the
    // model's initial conditions solved after fixing, as the program does before a run.
    bool RunRecording(const std::string& text, const std::vector<std::string>& names,
                      const std::vector<std::string>& arrays = {})
    {
        currentModelTime = 0;
        if (Read(text) != 0)
            return false;
        for (const std::string& name : names) {
            auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
            if (!sensor)
                return false;
            frames.sensors.push_back(sensor);
        }
        for (const std::string& name : arrays) {
            auto* array = dynamic_cast<dmsStrengthBody*>(store->FindByName(name));
            if (!array || array->OutputSensors().size() != 8)
                return false;
            for (dmsSensor* output : array->OutputSensors())
                frames.sensors.push_back(output);
        }
        return RunRecordedWithConditions(frames);
    }
    double At(std::size_t frame, std::size_t sensor) const { return frames.values[frame][sensor]; }
    // A run recorded as RunRecording does, with every value valid and more than minFrames frames.
    ::testing::AssertionResult Recorded(const std::string& text, const std::vector<std::string>& names,
                                        std::size_t minFrames, const std::vector<std::string>& arrays = {})
    {
        if (!RunRecording(text, names, arrays))
            return ::testing::AssertionFailure() << "the run failed\n" << Messages();
        for (std::size_t i = 0; i < frames.valid.size(); ++i)
            for (std::size_t k = 0; k < frames.valid[i].size(); ++k)
                if (!frames.valid[i][k])
                    return ::testing::AssertionFailure() << "frame " << i << " has no value for sensor " << k;
        if (frames.times.size() <= minFrames)
            return ::testing::AssertionFailure() << "only " << frames.times.size() << " frames";
        return ::testing::AssertionSuccess();
    }
    // Every step-th frame against the sensors' values expected at its time, within bound.
    template <class ExpectedAt>
    void ExpectFrames(std::size_t step, double bound, const ExpectedAt& expectedAt) const
    {
        for (std::size_t i = 0; i < frames.times.size(); i += step) {
            const double t = frames.times[i];
            SCOPED_TRACE(t);
            const std::vector<double> expected = expectedAt(t);
            for (std::size_t k = 0; k < expected.size(); ++k)
                EXPECT_NEAR(At(i, k), expected[k], bound) << k;
        }
    }
    // The same for values that hold throughout the run.
    void ExpectSteadyFrames(std::size_t step, double bound, const std::vector<double>& expected) const
    {
        ExpectFrames(step, bound, [&expected](double) { return expected; });
    }
};

// A 2 kg bob (1e-3 kg m² about its centre) L = 0.8 m from a hinge about y, let go φ0 = 60° from the
// bottom. With J = m L² + 1e-3 and φ = φ0 + γ the angle from the bottom, the pin pulls the bob along the arm
// (a direction that turns with it) with m g cos φ + m L ω², which is m g + m v² / L at the bottom, and across
// it with m g sin φ · 1e-3 / J; in global axes its force is m a + m g ez, with α = -m g L sin φ / J. These
// hold at every frame for the state the frame records, whatever the integrator; the energy
// J ω² / 2 + m g L (cos φ0 - cos φ) stays 0 within the integrator's accuracy (the Euler methods gain or
// lose a little of the 7.8 J of the swing). The moment sensors reduce that force to a point 1 m to the side
// of the pivot, held where it stands or carried round with the arm.
struct SwingCase {
    const char* name;
    const char* command;
    double energyBound;  // J
    double forceBound;   // N: the corrector of a multistep method settles the forces only to its tolerance
};

class PendulumPin : public JointReactions, public ::testing::WithParamInterface<SwingCase> {};

TEST_P(PendulumPin, HoldsTheBobOnItsCircleAtEveryPointOfTheSwing)
{
    const std::string text = "body base = body();\n"
                             "body arm = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "point side = point(1 [m], 0 [m], 0 [m]);\n"
                             "body base < (O, side, ey, ex, ez);\n"
                             "scalar phi0 = 60 [deg];\n"
                             "point C = point(-0.8 [m] * sin(phi0), 0 [m], -0.8 [m] * cos(phi0));\n"
                             "vector inward = vector(sin(phi0) * 1 [m], 0 [m], cos(phi0) * 1 [m]);\n"
                             "vector ahead = vector(-cos(phi0) * 1 [m], 0 [m], sin(phi0) * 1 [m]);\n"
                             "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "MIP bob = massNode(cm, 2 [kg], inertia);\n"
                             "body arm < (C, inward, ahead, cm, bob);\n"
                             "joint hinge = rotational(base, arm, O, ey);\n"
                             "sensor g = hinge.gamma;\n"
                             "sensor w = rotVelocity(base, ey, arm);\n"
                             "sensor N = projectionF(hinge, arm, inward);\n"
                             "sensor T = projectionF(hinge, arm, ahead);\n"
                             "sensor Rx = projectionF(hinge, arm, ex, fixingVector = unlockVector:);\n"
                             "sensor Rz = projectionF(hinge, arm, ez, fixingVector = unlockVector:);\n"
                             "sensor MmL = magnitudeM(hinge, arm, side);\n"
                             "sensor MmU = magnitudeM(hinge, arm, side, fixingPoint = unlockPoint:);\n"
                             "sensor MpL = projectionM(hinge, arm, side, ey);\n"
                             "sensor MpU = projectionM(hinge, arm, side, ey, fixing = unlock:);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n"
                             "command run = " +
                             std::string(GetParam().command) + ";\n";
    ASSERT_TRUE(Recorded(text, {"g", "w", "N", "T", "Rx", "Rz", "MmL", "MmU", "MpL", "MpU"}, 100));
    const double m = 2, L = 0.8, I = 1e-3, J = m * L * L + I, phi0 = std::numbers::pi / 3;
    bool crossedBottom = false;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double phi = phi0 + At(i, 0), w = At(i, 1);
        crossedBottom = crossedBottom || std::abs(phi) < 0.05;
        const double energy = J * w * w / 2 + m * kG * L * (std::cos(phi0) - std::cos(phi));
        const double alpha = -m * kG * L * std::sin(phi) / J;
        // The bob at (-L sin φ, 0, -L cos φ).
        const double ax = -L * (std::cos(phi) * alpha - std::sin(phi) * w * w);
        const double az = L * (std::sin(phi) * alpha + std::cos(phi) * w * w);
        SCOPED_TRACE(frames.times[i]);
        EXPECT_NEAR(energy, 0, GetParam().energyBound);
        EXPECT_NEAR(At(i, 2), m * kG * std::cos(phi) + m * L * w * w, GetParam().forceBound);
        EXPECT_NEAR(At(i, 3), m * kG * std::sin(phi) * I / J, GetParam().forceBound);
        EXPECT_NEAR(At(i, 4), m * ax, GetParam().forceBound);
        EXPECT_NEAR(At(i, 5), m * az + m * kG, GetParam().forceBound);
        // About the point 1 m along x from the pivot, where it stands or carried round with the arm to
        // (cos γ, 0, -sin γ): the pin's force F at the pivot has the moment (O - P) × F, along y only.
        const double Fx = m * ax, Fz = m * az + m * kG, g = At(i, 0);
        const double carried = std::sin(g) * Fx + std::cos(g) * Fz;
        EXPECT_NEAR(At(i, 6), std::abs(carried), GetParam().forceBound);
        EXPECT_NEAR(At(i, 7), std::abs(Fz), GetParam().forceBound);
        EXPECT_NEAR(At(i, 8), carried, GetParam().forceBound);
        EXPECT_NEAR(At(i, 9), Fz, GetParam().forceBound);
    }
    EXPECT_TRUE(crossedBottom);
}

INSTANTIATE_TEST_SUITE_P(
    Integrators, PendulumPin,
    ::testing::Values(SwingCase{"constRK4", "constRK4(2 [s], 0.001 [s])", 1e-9, 1e-6},
                      SwingCase{"autoRKF5", "autoRKF5(2 [s], 0.01 [s], 1e-6 [s], 0.01 [s], 1e-9, 1e-9)", 1e-7, 1e-6},
                      SwingCase{"constGear", "constGear(2 [s], 0.001 [s], 4)", 3e-4, 2e-5},
                      SwingCase{"explicitEULER", "explicitEULER(2 [s], 0.0001 [s], stepOut = 100)", 0.05, 1e-6},
                      SwingCase{"implicitEULER", "implicitEULER(2 [s], 0.001 [s])", 0.4, 1e-6},
                      SwingCase{"constPARK", "constPARK(2 [s], 0.001 [s], 2)", 2e-4, 2e-5}),
    [](const auto& info) { return std::string(info.param.name); });

// A 2 kg slider on a guide along x at the origin, pushed by 10 N along y at P = (0.3, 0, 0.2) m, with no
// gravity: it stays at rest and the guide holds it with F = (0, -10, 0) N and, about the origin,
// M = -(P × (0, 10, 0)) = (2, 0, -3) N m. On a node at Q = (0.1, 0, 0) with its X along y and its Y along
// z (so Z along x), the moment about Q is M + (O - Q) × F = (2, 0, -2) N m: F = (-10, 0, 0) and
// M = (0, -2, 2) on the node's axes.
TEST_F(JointReactions, ASliderUnderASideLoadIsHeldByTheForceAndMomentOfHandStatics)
{
    const std::string text = "body base = body();\n"
                             "body sl = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O, ex, ey, ez);\n"
                             "point P = point(0.3 [m], 0 [m], 0.2 [m]);\n"
                             "point Q = point(0.1 [m], 0 [m], 0 [m]);\n"
                             "node cm = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "node q = nodeXY(Q, ey, ez);\n"
                             "tensor t = mainTensor(0.01 [kg m2], 0.02 [kg m2], 0.03 [kg m2]);\n"
                             "MIP m = massNode(cm, 2 [kg], t);\n"
                             "body sl < (P, Q, q, cm, m);\n"
                             "joint guide = translational(base, sl, O, ex);\n"
                             "force side = force(sl, P, ey, 10 [N], list());\n"
                             "sensor s = guide.s;\n"
                             "sensor Fy = projectionF(guide, sl, ey);\n"
                             "sensor Mx = projectionM(guide, sl, O, ex);\n"
                             "sensor My = projectionM(guide, sl, O, ey);\n"
                             "sensor Mz = projectionM(guide, sl, O, ez);\n"
                             "sensor_array atQ = forces(guide, sl, q);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.2 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Recorded(text, {"s", "Fy", "Mx", "My", "Mz"}, 100, {"atQ"}));
    // F, Fx, Fy, Fz, M, Mx, My, Mz of the array follow the five sensors.
    const std::vector<double> expected{0, -10, 2, 0, -3, 10, -10, 0, 0, std::sqrt(8.0), 0, -2, 2};
    ExpectSteadyFrames(20, 1e-9, expected);
}

// A shaft along z in a ball bearing at A = (0, 0, 0) and a bearing at B = (0, 0, 1 m) that holds B on the
// axis only, carrying a 3 kg disc whose centre is e = 1 cm off the axis at c = 0.3 m (its central axes
// along the global ones, so no product of inertia about the axis), spun at ω = 50 rad/s with no gravity
// and no torque: ω stays, and the bearings pull the shaft towards the axis with m e ω² (1 - c) = 52.5 N
// at A and m e ω² c = 22.5 N at B, along the line to the disc's centre that turns with the shaft, with no
// axial load.
TEST_F(JointReactions, AnUnbalancedDiscLoadsItsBearingsByTheLeverRule)
{
    const std::string text = "body base = body();\n"
                             "body shaft = body();\n"
                             "point A = point(0 [m], 0 [m], 0 [m]);\n"
                             "point B = point(0 [m], 0 [m], 1 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "node b = nodeXY(B, ex, ey);\n"
                             "body base < (A, B, ex, ey, ez, b);\n"
                             "point G = point(0.01 [m], 0 [m], 0.3 [m]);\n"
                             "node cm = node(G, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t = mainTensor(0.02 [kg m2], 0.02 [kg m2], 0.04 [kg m2]);\n"
                             "MIP m = massNode(cm, 3 [kg], t);\n"
                             "body shaft < (G, cm, m);\n"
                             "joint ball = spherical(base, shaft, A);\n"
                             "joint ring = user(base, shaft, b, noX:, noY:, yesZ:, yesFiX:, yesFiY:, yesFiZ:);\n"
                             "condition spin = rotVelocity(base, ez, shaft, 50 [rad/s]);\n"
                             "sensor w = rotVelocity(base, ez, shaft);\n"
                             "sensor FA = magnitudeF(ball, shaft);\n"
                             "sensor FB = magnitudeF(ring, shaft);\n"
                             "sensor RA = projectionF(ball, shaft, ex);\n"
                             "sensor RB = projectionF(ring, shaft, ex);\n"
                             "sensor ZA = projectionF(ball, shaft, ez);\n"
                             "sensor ZB = projectionF(ring, shaft, ez);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.5 [s], 0.0005 [s]);\n";
    ASSERT_TRUE(Recorded(text, {"w", "FA", "FB", "RA", "RB", "ZA", "ZB"}, 100));
    const double load = 3 * 0.01 * 50 * 50;
    const std::vector<double> expected{50, load * 0.7, load * 0.3, -load * 0.7, -load * 0.3, 0, 0};
    ExpectSteadyFrames(50, 1e-6, expected);
}

// A pinion shaft (0.01 kg m² about z) in a rack's housing on the ground, turned by 1 N m about z, drives a
// 4 kg rack along x through R = 5 cm: s = R γ, (J + m R²) γ'' = T gives γ'' = 50 rad/s², and the teeth push
// the rack with m R γ'' = 10 N along x while they hold the pinion back by -10 N · R = -0.5 N m about z.
TEST_F(JointReactions, ARackAndPinionPassTheToothForceOfTheTorqueOverTheRadius)
{
    const std::string text = "body base = body();\n"
                             "body pinion = body();\n"
                             "body bar = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "point Q = point(0 [m], -0.05 [m], 0 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O, Q, ex, ez);\n"
                             "node np = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor tp = mainTensor(0.005 [kg m2], 0.005 [kg m2], 0.01 [kg m2]);\n"
                             "MIP mp = massNode(np, 1 [kg], tp);\n"
                             "body pinion < (np, mp);\n"
                             "node nr = node(Q, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor tr = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\n"
                             "MIP mr = massNode(nr, 4 [kg], tr);\n"
                             "body bar < (nr, mr);\n"
                             "scalar R = 5 [cm];\n"
                             "joint teeth = rack(base, pinion, bar, O, ez, Q, ex, R);\n"
                             "force drive = moment(pinion, O, ez, 1 [N m], list());\n"
                             "sensor g = teeth.gamma;\n"
                             "sensor x = transVelocity(base, ex, bar, Q);\n"
                             "sensor Fx = projectionF(teeth, bar, ex);\n"
                             "sensor Mz = projectionM(teeth, pinion, O, ez);\n"
                             "sensor Fp = magnitudeF(teeth, pinion);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.5 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Recorded(text, {"g", "x", "Fx", "Mz", "Fp"}, 100));
    ExpectFrames(50, 1e-8, [&](double t) { return std::vector<double>{25 * t * t, 2.5 * t, 10, -0.5, 0}; });
}

// The same rack and pinion in a 3 kg housing that rolls freely along x (the pinion 1 kg, the rack 4 kg):
// with M = 4 kg for the housing and pinion and m = 4 kg for the rack, the housing's travel x and the turn γ
// obey (M + m) x'' + m R γ'' = 0 and m R x'' + (m R² + J) γ'' = T, so γ'' = 200/3 rad/s², x'' = -5/3 m/s²
// and the rack speeds up at x'' + R γ'' = 5/3 m/s²: the teeth push it with 20/3 N, and the housing's
// guide carries nothing along x.
TEST_F(JointReactions, ARackAndPinionInARollingHousingPushTheHousingBack)
{
    const std::string text = "body base = body();\n"
                             "body box = body();\n"
                             "body pinion = body();\n"
                             "body bar = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "point Q = point(0 [m], -0.05 [m], 0 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (ex, ez);\n"
                             "point Gb = point(0 [m], 0 [m], 0.2 [m]);\n"
                             "node nb = node(Gb, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor tb = mainTensor(0.05 [kg m2], 0.05 [kg m2], 0.05 [kg m2]);\n"
                             "MIP mb = massNode(nb, 3 [kg], tb);\n"
                             "body box < (O, Q, nb, mb);\n"
                             "node np = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor tp = mainTensor(0.005 [kg m2], 0.005 [kg m2], 0.01 [kg m2]);\n"
                             "MIP mp = massNode(np, 1 [kg], tp);\n"
                             "body pinion < (np, mp);\n"
                             "node nr = node(Q, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor tr = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\n"
                             "MIP mr = massNode(nr, 4 [kg], tr);\n"
                             "body bar < (nr, mr);\n"
                             "joint rail = translational(base, box, O, ex);\n"
                             "scalar R = 5 [cm];\n"
                             "joint teeth = rack(box, pinion, bar, O, ez, Q, ex, R);\n"
                             "force drive = moment(pinion, O, ez, 1 [N m], list());\n"
                             "sensor g = teeth.gamma;\n"
                             "sensor x = rail.s;\n"
                             "sensor vr = transVelocity(base, ex, bar, Q);\n"
                             "sensor Fx = projectionF(teeth, bar, ex);\n"
                             "sensor Rx = projectionF(rail, box, ex);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.5 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Recorded(text, {"g", "x", "vr", "Fx", "Rx"}, 100));
    ExpectFrames(50, 1e-8, [&](double t) {
        return std::vector<double>{100.0 / 3 * t * t, -5.0 / 6 * t * t, 5.0 / 3 * t, 20.0 / 3, 0};
    });
}

// Two shafts on hinges about z, A (0.01 kg m²) at the origin turned by 1 N m and B (0.2 kg m²) 15 cm along
// x, meshed by a gear of ratio 2 whose second direction is -z (external teeth turn the shafts oppositely):
// R_A = 5 cm, R_B = 10 cm, (J_A + J_B / 4) α_A = T gives α_A = 50/3 rad/s² and ω_B = -ω_A / 2 about z.
// The tooth force F = (T - J_A α_A) / R_A = 50/3 N acts at the pitch point along y: on A it holds the
// shaft back, -F along y and -F R_A about z; on B it drives it, +F along y and -F R_B about z.
TEST_F(JointReactions, AGearPairPassesTheToothForceAtItsPitchPoint)
{
    for (const char* mesh : {"scalar two = 2;\njoint mesh = wheelGear(a, PA, ez, b, PB, mz, two);\n",
                             "scalar two = -2;\njoint mesh = wheelGear(a, PA, ez, b, PB, ez, two);\n"}) {
        SCOPED_TRACE(mesh);
        Fresh();
        const std::string text = "body base = body();\n"
                                 "body a = body();\n"
                                 "body b = body();\n"
                                 "point PA = point(0 [m], 0 [m], 0 [m]);\n"
                                 "point PB = point(0.15 [m], 0 [m], 0 [m]);\n"
                                 "vector ey = vector(0, 1, 0);\n"
                                 "vector ez = vector(0, 0, 1);\n"
                                 "vector mz = vector(0, 0, -1);\n"
                                 "body base < (PA, PB, ey, ez, mz);\n"
                                 "node na = node(PA, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "tensor ta = mainTensor(0.005 [kg m2], 0.005 [kg m2], 0.01 [kg m2]);\n"
                                 "MIP ma = massNode(na, 1 [kg], ta);\n"
                                 "body a < (na, ma);\n"
                                 "node nb = node(PB, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "tensor tb = mainTensor(0.1 [kg m2], 0.1 [kg m2], 0.2 [kg m2]);\n"
                                 "MIP mb = massNode(nb, 2 [kg], tb);\n"
                                 "body b < (nb, mb);\n"
                                 "joint ha = rotational(base, a, PA, ez);\n"
                                 "joint hb = rotational(base, b, PB, ez);\n" +
                                 std::string(mesh) +
                                 "force drive = moment(a, PA, ez, 1 [N m], list());\n"
                                 "sensor wa = rotVelocity(base, ez, a);\n"
                                 "sensor wb = rotVelocity(base, ez, b);\n"
                                 "sensor FA = projectionF(mesh, a, ey, fixingVector = unlockVector:);\n"
                                 "sensor MA = projectionM(mesh, a, PA, ez);\n"
                                 "sensor FB = projectionF(mesh, b, ey, fixingVector = unlockVector:);\n"
                                 "sensor MB = projectionM(mesh, b, PB, ez);\n"
                                 "set ground = base;\n"
                                 "command run = constRK4(0.5 [s], 0.001 [s]);\n";
        ASSERT_TRUE(Recorded(text, {"wa", "wb", "FA", "MA", "FB", "MB"}, 100));
        const double alpha = 50.0 / 3, F = 50.0 / 3;
        ExpectFrames(50, 1e-7, [&](double t) {
            return std::vector<double>{alpha * t, -alpha * t / 2, -F, -F * 0.05, F, -F * 0.1};
        });
    }
}

// A reduction of ratio 3 in a housing that is itself free to turn on a hinge about z at the input shaft's
// axis: the input shaft (0.01 kg m² about z) at the origin, the output shaft (0.04 kg m², 1 kg) 0.5 m off on a
// parallel axis, the housing 0.1 kg m² about the origin. A moment of 1 N m on the input shaft drives the
// housing angle φ and the output's turn γ in it (the input's is 3 γ) with the constant accelerations of
// M (φ'', γ'') = (1, 3), M = (0.4, 0.07; 0.07, 0.13): the housing turns back and the gear's wrench on it
// is J_H φ'' about the origin.
TEST_F(JointReactions, AReductionInATurningHousingTurnsItBackWithItsReaction)
{
    const std::string text = "body base = body();\n"
                             "body H = body();\n"
                             "body S1 = body();\n"
                             "body S2 = body();\n" +
                             kHousing +
                             "node n1 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t1 = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\n"
                             "MIP m1 = massNode(n1, 1 [kg], t1);\n"
                             "body S1 < (n1, m1);\n"
                             "node n2 = node(P2, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t2 = mainTensor(0.04 [kg m2], 0.04 [kg m2], 0.04 [kg m2]);\n"
                             "MIP m2 = massNode(n2, 1 [kg], t2);\n"
                             "body S2 < (n2, m2);\n"
                             "joint hinge = rotational(base, H, O, ez);\n"
                             "joint gear = reduction(H, S1, S2, O, ez, P2, ez, 3);\n"
                             "force drive = moment(S1, O, ez, 1 [N m], list());\n"
                             "sensor wH = rotVelocity(base, ez, H);\n"
                             "sensor w1 = rotVelocity(base, ez, S1);\n"
                             "sensor w2 = rotVelocity(base, ez, S2);\n"
                             "sensor MH = projectionM(gear, H, O, ez, fixing = unlock:);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.5 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Recorded(text, {"wH", "w1", "w2", "MH"}, 100));
    const double det = 0.4 * 0.13 - 0.07 * 0.07;
    const double phi = (0.13 * 1 - 0.07 * 3) / det, gamma = (0.4 * 3 - 0.07 * 1) / det;
    ExpectFrames(50, 1e-7, [&](double t) {
        return std::vector<double>{phi * t, (phi + 3 * gamma) * t, (phi + gamma) * t, 0.1 * phi};
    });
}

// A differential of ratio 2 in the same turning housing: the input (0.01 kg m²) at the origin, two outputs
// (0.02 and 0.04 kg m², 1 kg each) on the common axis 0.5 m off. With the housing angle φ and the outputs'
// turns γ1, γ2 in it (the input's is γ1 + γ2), 1 N m on the input gives constant accelerations from
// M (φ'', γ1'', γ2'') = (1, 1, 1), M = (0.67, 0.03, 0.05; 0.03, 0.03, 0.01; 0.05, 0.01, 0.05).
TEST_F(JointReactions, ADifferentialInATurningHousingSharesTheInputBetweenItsOutputs)
{
    const std::string text = "body base = body();\n"
                             "body H = body();\n"
                             "body S = body();\n"
                             "body A = body();\n"
                             "body B = body();\n" +
                             kHousing +
                             "node ns = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor ts = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\n"
                             "MIP ms = massNode(ns, 1 [kg], ts);\n"
                             "body S < (ns, ms);\n"
                             "node na = node(P2, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor ta = mainTensor(0.02 [kg m2], 0.02 [kg m2], 0.02 [kg m2]);\n"
                             "MIP ma = massNode(na, 1 [kg], ta);\n"
                             "body A < (na, ma);\n"
                             "node nb = node(P2, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor tb = mainTensor(0.04 [kg m2], 0.04 [kg m2], 0.04 [kg m2]);\n"
                             "MIP mb = massNode(nb, 1 [kg], tb);\n"
                             "body B < (nb, mb);\n"
                             "joint hinge = rotational(base, H, O, ez);\n"
                             "joint gear = differential(H, S, A, B, O, ez, P2, ez, 2);\n"
                             "force drive = moment(S, O, ez, 1 [N m], list());\n"
                             "sensor wH = rotVelocity(base, ez, H);\n"
                             "sensor wS = rotVelocity(base, ez, S);\n"
                             "sensor wA = rotVelocity(base, ez, A);\n"
                             "sensor wB = rotVelocity(base, ez, B);\n"
                             "sensor MH = projectionM(gear, H, O, ez, fixing = unlock:);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.5 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Recorded(text, {"wH", "wS", "wA", "wB", "MH"}, 100));
    // Gaussian elimination of the symmetric 3x3 system.
    double m[3][4] = {{0.67, 0.03, 0.05, 1}, {0.03, 0.03, 0.01, 1}, {0.05, 0.01, 0.05, 1}};
    for (int p = 0; p < 3; ++p)
        for (int r = p + 1; r < 3; ++r) {
            const double f = m[r][p] / m[p][p];
            for (int c = p; c < 4; ++c)
                m[r][c] -= f * m[p][c];
        }
    double q[3];
    for (int r = 2; r >= 0; --r) {
        double sum = m[r][3];
        for (int c = r + 1; c < 3; ++c)
            sum -= m[r][c] * q[c];
        q[r] = sum / m[r][r];
    }
    ExpectFrames(50, 1e-7, [&](double t) {
        return std::vector<double>{q[0] * t, (q[0] + q[1] + q[2]) * t, (q[0] + q[1]) * t, (q[0] + q[2]) * t,
                                   0.1 * q[0]};
    });
}

// A wheel gear of ratio 2 between crossed shafts, the first about z at the origin (0.01 kg m²), the second
// about x (0.2 kg m²) 0.15 m off along y, both across the line of centres: 1 N m on the first turns it at
// α = T / (J_A + J_B / 4) and the second at α / 2 about its own axis, which the gear alone drives with J_B α / 2.
TEST_F(JointReactions, AWheelGearBetweenCrossedShaftsTurnsTheSecondAtHalfTheRate)
{
    const std::string text = "body base = body();\n"
                             "body a = body();\n"
                             "body b = body();\n"
                             "point PA = point(0 [m], 0 [m], 0 [m]);\n"
                             "point PB = point(0 [m], 0.15 [m], 0 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (PA, PB, ex, ez);\n"
                             "node na = node(PA, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor ta = mainTensor(0.005 [kg m2], 0.005 [kg m2], 0.01 [kg m2]);\n"
                             "MIP ma = massNode(na, 1 [kg], ta);\n"
                             "body a < (na, ma);\n"
                             "node nb = node(PB, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor tb = mainTensor(0.2 [kg m2], 0.1 [kg m2], 0.1 [kg m2]);\n"
                             "MIP mb = massNode(nb, 2 [kg], tb);\n"
                             "body b < (nb, mb);\n"
                             "joint ha = rotational(base, a, PA, ez);\n"
                             "joint hb = rotational(base, b, PB, ex);\n"
                             "scalar two = 2;\n"
                             "joint mesh = wheelGear(a, PA, ez, b, PB, ex, two);\n"
                             "force drive = moment(a, PA, ez, 1 [N m], list());\n"
                             "sensor wa = rotVelocity(base, ez, a);\n"
                             "sensor wb = rotVelocity(base, ex, b);\n"
                             "sensor MB = projectionM(mesh, b, PB, ex, fixing = unlock:);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.5 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Recorded(text, {"wa", "wb", "MB"}, 100));
    const double alpha = 1 / (0.01 + 0.2 / 4);
    ExpectFrames(50, 1e-7, [&](double t) { return std::vector<double>{alpha * t, alpha * t / 2, 0.2 * alpha / 2}; });
}

// A four-bar in the xz plane on four hinges about y (three of the loop's rows repeat others, so only the
// forces in the plane are settled): crank AB from A = (0, 0, 0) up to B = (0, 0, 1) m held at its design
// angle by a motion, coupler BC across to C = (1, 0, 1) m, rocker DC down to D = (1, 0, 0); crank and
// rocker weigh 1 mg, the 2 kg coupler has its centre E halfway and is pushed there by P = 10 N along x;
// gravity along -z. The rocker carries no load of its own, so it pushes along itself; moments about B on
// the coupler give that push, m g / 2, and the crank's pin holds the rest: on the coupler at B (-P, m g / 2)
// and at C (0, m g / 2) in (x, z); on the crank at A (-P, m g / 2), the motion holding it with -P L about y;
// on the rocker at D (0, m g / 2).
TEST_F(JointReactions, AFourBarsPinsCarryTheLoadsOfHandStatics)
{
    const std::string text = std::string(testmodels::kSquareFourBar) +
                             "function hold(t[s]) = 0 [rad];\n"
                             "motion drive = ideal2(hold, hA.gamma, time);\n"
                             "force push = force(coupler, E, ex, 10 [N], list());\n"
                             "sensor Bx = projectionF(hB, coupler, ex);\n"
                             "sensor Bz = projectionF(hB, coupler, ez);\n"
                             "sensor Cx = projectionF(hC, coupler, ex);\n"
                             "sensor Cz = projectionF(hC, coupler, ez);\n"
                             "sensor Ax = projectionF(hA, crank, ex);\n"
                             "sensor Az = projectionF(hA, crank, ez);\n"
                             "sensor Dx = projectionF(hD, rocker, ex);\n"
                             "sensor Dz = projectionF(hD, rocker, ez);\n"
                             "sensor My = projectionM(drive, crank, A, ey);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.2 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Recorded(text, {"Bx", "Bz", "Cx", "Cz", "Ax", "Az", "Dx", "Dz", "My"}, 100));
    const double P = 10, half = 2 * kG / 2;
    // The light crank and rocker weigh 1e-5 N.
    const std::vector<double> expected{-P, half, 0, half, -P, half, 0, half, -P};
    ExpectSteadyFrames(50, 1e-4, expected);
}

// A 5 kg disc centred on a hinge about the horizontal y, turned at 2 rad/s by a motion, rubs in its bearing
// with the Coulomb moment μ N r of the bearing's load N = m g (μ = 0.1, journal radius r = 2 cm). (A force
// sensor cannot give the sliding moment itself: forces are not known while the force elements are
// evaluated.) Once the friction slips (its pre-sliding spring of 100 N m/rad is passed within 2 ms) it
// holds the disc back by μ m g r and the motion turns it with as much, while the hinge carries m g.
TEST_F(JointReactions, ABearingRubsWithTheCoulombMomentOfItsOwnLoad)
{
    const std::string text = "body base = body();\n"
                             "body disc = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "body base < (O, ey);\n"
                             "node cm = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t = mainTensor(0.02 [kg m2], 0.04 [kg m2], 0.02 [kg m2]);\n"
                             "MIP m = massNode(cm, 5 [kg], t);\n"
                             "body disc < (cm, m);\n"
                             "joint hinge = rotational(base, disc, O, ey);\n"
                             "sensor N = magnitudeF(hinge, disc);\n"
                             "sensor rub = 0.1 * 0.02 [m] * 5 [kg] * 9.80665 [m/s^2];\n"
                             "force RF = rotFrict(disc, O, base, ey, rub, 100 [N m/rad], 0 [N m s/rad], k_r = 1);\n"
                             "function turn(t[s]) = 2 [rad/s] * #t;\n"
                             "motion drive = ideal2(turn, hinge.gamma, time);\n"
                             "sensor w = rotVelocity(base, ey, disc);\n"
                             "sensor Mf = projectionM(RF, disc, O, ey);\n"
                             "sensor Md = projectionM(drive, disc, O, ey);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.5 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Recorded(text, {"N", "w", "Mf", "Md"}, 100));
    const double m = 5, friction = 0.1 * m * kG * 0.02;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        SCOPED_TRACE(frames.times[i]);
        EXPECT_NEAR(At(i, 0), m * kG, 1e-9);
        EXPECT_NEAR(At(i, 1), 2, 1e-9);
        if (frames.times[i] < 0.01)
            continue;
        EXPECT_NEAR(At(i, 2), -friction, 1e-9);
        EXPECT_NEAR(At(i, 3), friction, 1e-9);
    }
}

// The shared pendulum (1 kg 1 m below a hinge about y, 1e-3 kg m² about its centre: J = 1.001 kg m²) driven
// from rest by a law of its angle γ = (1 - cos 2t) / 2, of its rate ω = sin 2t or of its angular
// acceleration α = 2 cos 2t, each read from its own sensor: the three give the same swing, and the motion
// turns the pendulum with J α + m g L sin γ.
struct HingeLawCase {
    const char* name;
    const char* lines;  // the law "law" and the sensor "y" it holds
};

class DrivenHinge : public JointReactions, public ::testing::WithParamInterface<HingeLawCase> {};

TEST_P(DrivenHinge, TakesTheTorqueOfItsInertiaAndItsWeightsMoment)
{
    const std::string text =
        testmodels::Pendulum()
            .Extra(std::string(GetParam().lines) + "motion drive = ideal2(law, y, time);\n"
                                                   "sensor g = hinge.gamma;\n"
                                                   "sensor torque = projectionM(drive, arm, pivot, axis);\n")
            .Tail("command run = constRK4(2 [s], 0.001 [s]);\n")
            .Text();
    ASSERT_TRUE(Recorded(text, {"g", "torque"}, 1000));
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const double gamma = (1 - std::cos(2 * t)) / 2, alpha = 2 * std::cos(2 * t);
        EXPECT_NEAR(At(i, 0), gamma, 1e-8);
        EXPECT_NEAR(At(i, 1), 1.001 * alpha + kG * std::sin(gamma), 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, DrivenHinge,
    ::testing::Values(
        HingeLawCase{"angle", "function law(t[s]) = 0.5 [rad] * (1 - cos(2 [rad/s] * #t));\nsensor y = hinge.gamma;\n"},
        HingeLawCase{
            "rate",
            "function law(t[s]) = 1 [rad/s] * sin(2 [rad/s] * #t);\nsensor y = rotVelocity(base, axis, arm);\n"},
        HingeLawCase{"acceleration", "function law(t[s]) = 2 [rad/s2] * cos(2 [rad/s] * #t);\n"
                                     "sensor y = rotAcceleration(base, axis, arm);\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A planet gear of R_B = 5 cm on an arm turned at 2 rad/s about the fixed sun's axis z, meshed with the sun
// (R_A = 10 cm, on the ground) by a gear of ratio R_B / R_A = 0.5 whose second direction is -z: the line of
// centres turns with the arm, and the planet turns at 2 (1 + R_A / R_B) = 6 rad/s, 4 rad/s on the arm. At
// these steady rates the power balance gives the arm's drive 0.3 N m · 6 / 2 = 0.9 N m against a load of
// -0.3 N m on the planet.
TEST_F(JointReactions, APlanetGearOnATurningArmRollsRoundTheSun)
{
    const std::string text = "body base = body();\n"
                             "body arm = body();\n"
                             "body planet = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "point PB = point(0.15 [m], 0 [m], 0 [m]);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "vector mz = vector(0, 0, -1);\n"
                             "body base < (O, ez, mz);\n"
                             "point GA = point(0.075 [m], 0 [m], 0 [m]);\n"
                             "node na = node(GA, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor ta = mainTensor(0.005 [kg m2], 0.005 [kg m2], 0.01 [kg m2]);\n"
                             "MIP ma = massNode(na, 1 [kg], ta);\n"
                             "body arm < (PB, na, ma);\n"
                             "node nb = node(PB, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor tb = mainTensor(0.001 [kg m2], 0.001 [kg m2], 0.002 [kg m2]);\n"
                             "MIP mb = massNode(nb, 0.5 [kg], tb);\n"
                             "body planet < (nb, mb);\n"
                             "joint harm = rotational(base, arm, O, ez);\n"
                             "joint hp = rotational(arm, planet, PB, ez);\n"
                             "scalar half = 0.5;\n"
                             "joint mesh = wheelGear(base, O, ez, planet, PB, mz, half);\n"
                             "force load = moment(planet, PB, ez, -0.3 [N m], list());\n"
                             "function turn(t[s]) = 2 [rad/s] * #t;\n"
                             "motion drive = ideal2(turn, harm.gamma, time);\n"
                             "sensor wa = rotVelocity(base, ez, arm);\n"
                             "sensor wp = rotVelocity(base, ez, planet);\n"
                             "sensor wr = rotVelocity(arm, ez, planet);\n"
                             "sensor Md = projectionM(drive, arm, O, ez);\n"
                             "set ground = base;\n"
                             "command run = constRK4(3 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Recorded(text, {"wa", "wp", "wr", "Md"}, 1000));
    const std::vector<double> expected{2, 6, 4, 0.9};
    ExpectSteadyFrames(50, 1e-8, expected);
}

// A nut on a screw of 1 cm step along z, turned by T = 0.05 N m about z and held by a spring of 1000 N/m
// from a point 1 m above it (free in the design pose), rests where the spring holds the screw's push
// 2π T / p = 10π N: 10π mm up; the screw holds it with -T about z and, against the spring's push down,
// with 2π T / p up the axis.
TEST_F(JointReactions, ANutOnASpringRestsWhereTheSpringHoldsTheScrewsPush)
{
    const std::string text = "body base = body();\n"
                             "body nut = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "point top = point(0 [m], 0 [m], 1 [m]);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O, top, ez);\n"
                             "node n = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 2e-3 [kg m2]);\n"
                             "MIP m = massNode(n, 2 [kg], t);\n"
                             "body nut < (n, m);\n"
                             "joint thread = screw(base, nut, O, ez, 1 [cm]);\n"
                             "force turn = moment(nut, O, ez, 0.05 [N m], list());\n"
                             "force hold = spring(base, top, nut, O, 1000 [N/m], s0 = 1 [m]);\n"
                             "sensor s = thread.s;\n"
                             "sensor Fz = projectionF(thread, nut, ez);\n"
                             "sensor Mz = projectionM(thread, nut, O, ez);\n"
                             "set ground = base;\n";
    const std::vector<double> rest = Statics(text, {"s", "Fz", "Mz"});
    ASSERT_EQ(rest.size(), 3u) << Messages();
    const double F = 2 * std::numbers::pi * 0.05 / 0.01;
    EXPECT_NEAR(rest[0], F / 1000, 1e-9);
    EXPECT_NEAR(rest[1], F, 1e-6);
    EXPECT_NEAR(rest[2], -0.05, 1e-8);
}

// A nut on a screw along z with no gravity, turned by T = 0.5 N m about z and pushed along the axis by
// -2π T / p: a positive step (right-hand) turns a positive turn into a forward slide, so the two balance
// and the nut stays put. The screw holds it with +2π T / p along z and -T about z; for a left-hand thread
// the push and the hold change sign.
struct ScrewCase {
    double step;  // m, negative for a left-hand thread
};

class ScrewHeld : public JointReactions, public ::testing::WithParamInterface<ScrewCase> {};

TEST_P(ScrewHeld, ItsAxialForceBalancesTheTorqueByThePitch)
{
    const double p = GetParam().step, T = 0.5, F = 2 * std::numbers::pi * T / p;
    const std::string text = "body base = body();\n"
                             "body nut = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O, ez);\n"
                             "node n = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 2e-3 [kg m2]);\n"
                             "MIP m = massNode(n, 2 [kg], t);\n"
                             "body nut < (n, m);\n"
                             "scalar p = " +
                             std::to_string(p) +
                             " [m];\n"
                             "joint thread = screw(base, nut, O, ez, p);\n"
                             "force turn = moment(nut, O, ez, 0.5 [N m], list());\n"
                             "force push = force(nut, O, ez, " +
                             std::to_string(-F) +
                             " [N], list());\n"
                             "sensor s = thread.s;\n"
                             "sensor w = rotVelocity(base, ez, nut);\n"
                             "sensor Fz = projectionF(thread, nut, ez);\n"
                             "sensor Mz = projectionM(thread, nut, O, ez);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.5 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Recorded(text, {"s", "w", "Fz", "Mz"}, 100));
    // The push is written to 6 significant digits: the nut creeps by far less than these bounds.
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        SCOPED_TRACE(frames.times[i]);
        EXPECT_NEAR(At(i, 0), 0, 1e-6);
        EXPECT_NEAR(At(i, 1), 0, 1e-3);
        EXPECT_NEAR(At(i, 2), F, 1e-3 * std::abs(F));
        EXPECT_NEAR(At(i, 3), -T, 1e-3 * T);
    }
}

INSTANTIATE_TEST_SUITE_P(Hands, ScrewHeld, ::testing::Values(ScrewCase{0.01}, ScrewCase{-0.004}));

// A 0.5 kg bead on a guide along x fixed in an arm that a motion turns about z at ω = 2 rad/s, let go 0.1 m
// from the axis, under gravity along -z: the bead runs out as r = r₀ cosh ωt (r'' = ω² r), the guide pushes
// it across with the Coriolis force 2 m ω r' (along the arm's y, which the bead's own axes follow) and up with
// m g, not along the guide, and takes the opposite across on the arm; the motion turns the arm with
// d(m r² ω) / dt = 2 m ω r r'. A prismatic guide, a cylinder (its turn about x held by the bead's own spin
// staying zero) and a user joint free along x alone all carry the same.
struct GuideCase {
    const char* name;
    const char* joint;
    const char* command;
    double bound;  // of r in m; the forces and torque within ten times that
};

class TurningGuide : public JointReactions, public ::testing::WithParamInterface<GuideCase> {};

TEST_P(TurningGuide, PushesItsBeadWithTheCoriolisForceAsItRunsOut)
{
    const std::string text =
        "body base = body();\nbody arm = body();\nbody bead = body();\n"
        "point O = point(0 [m], 0 [m], 0 [m]);\n"
        "vector ez = vector(0, 0, 1);\nvector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\n"
        "body base < (O, ez);\n"
        "point Ca = point(0 [m], 0 [m], 0 [m]);\nnode na = node(Ca, 0 [rad], 0 [rad], 0 [rad]);\n"
        "tensor ta = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.02 [kg m2]);\n"
        "MIP ma = massNode(na, 1 [kg], ta);\nbody arm < (Ca, na, ma);\n"
        "point P0 = point(0.1 [m], 0 [m], 0 [m]);\nnode nb = node(P0, 0 [rad], 0 [rad], 0 [rad]);\n"
        "tensor tb = mainTensor(1e-4 [kg m2], 1e-4 [kg m2], 1e-4 [kg m2]);\n"
        "MIP mb = massNode(nb, 0.5 [kg], tb);\nbody bead < (P0, nb, mb);\n"
        "joint hinge = rotational(base, arm, O, ez);\n" +
        std::string(GetParam().joint) +
        "function turn(t[s]) = 2 [rad/s] * #t;\n"
        "motion drive = ideal2(turn, hinge.gamma, time);\n"
        "sensor x = bodyDisplacement(base, O, ex, bead, P0);\n"
        "sensor y = bodyDisplacement(base, O, ey, bead, P0);\n"
        "sensor across = projectionF(guide, bead, ey);\n"
        "sensor up = projectionF(guide, bead, ez);\n"
        "sensor along = projectionF(guide, bead, ex);\n"
        "sensor back = projectionF(guide, arm, ey);\n"
        "sensor T = projectionM(drive, arm, O, ez);\n"
        "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n"
        "command run = " +
        std::string(GetParam().command) + ";\n";
    ASSERT_TRUE(Recorded(text, {"x", "y", "across", "up", "along", "back", "T"}, 500));
    const double m = 0.5, w = 2, r0 = 0.1, bound = GetParam().bound;
    for (std::size_t i = 0; i < frames.times.size(); i += 10) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const double r = r0 * std::cosh(w * t), rate = r0 * w * std::sinh(w * t);
        EXPECT_NEAR(At(i, 0), r * std::cos(w * t), bound);
        EXPECT_NEAR(At(i, 1), r * std::sin(w * t), bound);
        EXPECT_NEAR(At(i, 2), 2 * m * w * rate, 10 * bound);
        EXPECT_NEAR(At(i, 3), m * kG, 1e-9);
        EXPECT_NEAR(At(i, 4), 0, 10 * bound);
        EXPECT_NEAR(At(i, 5), -2 * m * w * rate, 10 * bound);
        EXPECT_NEAR(At(i, 6), 2 * m * w * r * rate, 10 * bound);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Guides, TurningGuide,
    ::testing::Values(
        GuideCase{"prismatic", "joint guide = translational(arm, bead, P0, ex);\n", "constRK4(1 [s], 0.001 [s])",
                  1e-10},
        GuideCase{"cylinder", "joint guide = cylindrical(arm, bead, P0, ex);\n", "constRK4(1 [s], 0.001 [s])", 1e-10},
        GuideCase{"user", "joint guide = user(arm, bead, nb, yesX:, noY:, noZ:, noFiX:, noFiY:, noFiZ:);\n",
                  "constRK4(1 [s], 0.001 [s])", 1e-10},
        GuideCase{"prismaticGear", "joint guide = translational(arm, bead, P0, ex);\n",
                  "constGear(1 [s], 0.0005 [s], 4)", 2e-6},
        GuideCase{"cylinderPark", "joint guide = cylindrical(arm, bead, P0, ex);\n", "constPARK(1 [s], 0.0005 [s], 2)",
                  2e-6}),
    [](const auto& info) { return std::string(info.param.name); });

// A 2 kg bob hung from the ground by a rod with a ball joint at each end (at the origin and at the bob's
// centre, 1 m apart), let go 60° from the bottom: it swings as a point, whatever its own inertia, and the rod
// pulls it towards the pivot with m (g cos φ + v² / L) = m g (3 cos φ - 2 cos φ₀); the ground takes the same
// pull the other way, and the rod's force on the bob along z is the pull times cos φ; under an explicit and an
// implicit method.
TEST_F(JointReactions, ARodOfTwoBallEndsPullsItsBobByTheSwingsEnergy)
{
    for (const char* command : {"constRK4(2 [s], 0.001 [s])", "constGear(2 [s], 0.0005 [s], 4)"}) {
        SCOPED_TRACE(command);
        Fresh();
        const std::string text =
            "body base = body();\nbody bob = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
            "vector ez = vector(0, 0, 1);\nbody base < (O, ez);\n"
            "scalar phi0 = 60 [deg];\n"
            "point C = point(-1 [m] * sin(phi0), 0 [m], -1 [m] * cos(phi0));\n"
            "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
            "tensor inertia = mainTensor(1e-2 [kg m2], 2e-2 [kg m2], 3e-2 [kg m2]);\n"
            "MIP m = massNode(cm, 2 [kg], inertia);\nbody bob < (C, cm, m);\n"
            "joint rod = sphericalSpherical(base, O, bob, C);\n"
            "sensor z = bodyDisplacement(base, O, ez, bob, C);\n"
            "sensor pull = magnitudeF(rod, bob);\nsensor held = magnitudeF(rod, base);\n"
            "sensor Fz = projectionF(rod, bob, ez, fixingVector = unlockVector:);\n"
            "sensor Gz = projectionF(rod, base, ez, fixingVector = unlockVector:);\n"
            "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n"
            "command run = " +
            std::string(command) + ";\n";
        ASSERT_TRUE(Recorded(text, {"z", "pull", "held", "Fz", "Gz"}, 1000));
        bool crossedBottom = false;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            SCOPED_TRACE(frames.times[i]);
            const double c = -At(i, 0), pull = 2 * kG * (3 * c - 1);
            crossedBottom = crossedBottom || c > 0.999;
            EXPECT_NEAR(At(i, 1), pull, 1e-3);
            EXPECT_NEAR(At(i, 2), At(i, 1), 1e-9);
            // Under Gear the rod is a stiff link, stretched by its pull over 1e8 N/m.
            EXPECT_NEAR(At(i, 3), At(i, 1) * c, 1e-5);
            EXPECT_NEAR(At(i, 4), -At(i, 3), 1e-9);
        }
        EXPECT_TRUE(crossedBottom);
    }
}

// Two shafts about z in the ground, a at the origin turned at 2 rad/s by a motion and b at (1, 0, 0) by its
// own motion at the rate a geared joint between them asks (2 / K, or 2 / K - 1 for the second output of a
// differential whose first output c turns at 1 rad/s); the joint is off and switched on at 1 s, when b's
// motion is switched off. Off, the joint writes no equations while its shafts turn well over the largest turn
// it follows between two evaluations; switched on, it goes on from the angles they have and turns b at the
// same rate, b's angle going on as 2 t / K (2 t / K - t).
struct EngageCase {
    const char* name;
    const char* joint;  // the joint "c", written switched off
    double rate;        // rad/s of b
};

class EngagedGear : public JointReactions, public ::testing::WithParamInterface<EngageCase> {};

TEST_P(EngagedGear, SwitchedOnAfterItsShaftsTurnedGoesOnFromTheirAngles)
{
    for (const char* command : {"constRK4(2 [s], 0.001 [s])", "constGear(2 [s], 0.001 [s], 2)"}) {
        SCOPED_TRACE(command);
        Fresh();
        const std::string text =
            "body base = body();\nbody a = body();\nbody b = body();\nbody e = body();\n"
            "point PA = point(0 [m], 0 [m], 0 [m]);\npoint PB = point(1 [m], 0 [m], 0 [m]);\n"
            "vector ez = vector(0, 0, 1);\nbody base < (PA, PB, ez);\n"
            "tensor t = mainTensor(0.02 [kg m2], 0.02 [kg m2], 0.02 [kg m2]);\n"
            "point QA = point(0 [m], 0 [m], 0 [m]);\nnode na = node(QA, 0 [rad], 0 [rad], 0 [rad]);\n"
            "MIP ma = massNode(na, 1 [kg], t);\nbody a < (QA, na, ma);\n"
            "point QB = point(1 [m], 0 [m], 0 [m]);\nnode nb = node(QB, 0 [rad], 0 [rad], 0 [rad]);\n"
            "MIP mb = massNode(nb, 1 [kg], t);\nbody b < (QB, nb, mb);\n"
            "point QE = point(1 [m], 0 [m], 0 [m]);\nnode ne = node(QE, 0 [rad], 0 [rad], 0 [rad]);\n"
            "MIP me = massNode(ne, 1 [kg], t);\nbody e < (QE, ne, me);\n"
            "joint ja = rotational(base, a, PA, ez);\njoint jb = rotational(base, b, PB, ez);\n"
            "joint je = rotational(base, e, PB, ez);\n" +
            std::string(GetParam().joint) +
            "function turn(t[s]) = 2 [rad/s] * #t;\nmotion drive = ideal2(turn, ja.gamma, time);\n"
            "function third(t[s]) = 1 [rad/s] * #t;\nmotion keep = ideal2(third, je.gamma, time);\n"
            "scalar rate = " +
            std::to_string(GetParam().rate) +
            " [rad/s];\nfunction own(t[s]) = rate * #t;\nmotion spin = ideal2(own, jb.gamma, time);\n"
            "reform engage = jointsOn(list(c));\nreform release = motionsOff(list(spin));\n"
            "event at = reformsBySensor(list(engage, release), time, 1 [s]);\n"
            "sensor g = jb.gamma;\nsensor w = rotVelocity(base, ez, b);\n"
            "set ground = base;\ncommand run = " +
            std::string(command) + ";\n";
        ASSERT_TRUE(Recorded(text, {"g", "w"}, 1900));
        EXPECT_GT(frames.times.back(), 2 - 1e-9);
        for (std::size_t i = 0; i < frames.times.size(); i += 20) {
            SCOPED_TRACE(frames.times[i]);
            EXPECT_NEAR(At(i, 0), GetParam().rate * frames.times[i], 1e-7);
            EXPECT_NEAR(At(i, 1), GetParam().rate, 1e-7);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Joints, EngagedGear,
    ::testing::Values(
        EngageCase{"reduction", "joint c = reduction(base, a, b, PA, ez, PB, ez, 4, work = off:);\n", 0.5},
        EngageCase{"reductionOpposed", "joint c = reduction(base, a, b, PA, ez, PB, ez, -4, work = off:);\n", -0.5},
        EngageCase{"wheelGear", "joint c = wheelGear(a, PA, ez, b, PB, ez, 4, work = off:);\n", 0.5},
        EngageCase{"differential", "joint c = differential(base, a, e, b, PA, ez, PB, ez, 0.8, work = off:);\n", 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
