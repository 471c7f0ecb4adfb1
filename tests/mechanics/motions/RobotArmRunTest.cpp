// Robot arms driven by motions on their joints, read from model text and run as a user runs them, against what a
// robotics engineer works out by hand: a planar two-link arm whose joints follow laws of time (the torques of the
// closed-form inverse dynamics τ = M(q) q̈ + C(q, q̇) q̇ + G(q), the pins' loads by Newton-Euler), also with a torsion
// spring on its elbow and with its elbow's motion switched off halfway; a yaw-shoulder-elbow arm (its tool point's
// place and velocity by the forward kinematics, the tool's orientation angles of every sequence, both ways round,
// through a pose near gimbal lock, against the rotation composed by hand, and their rates against the tool's angular
// velocity); the planar arm on a lifting axis, held still in statics on a spring and lifted by a motion (holding
// torques of m g lever arms, the axis's force and moment); and laws with a corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "mechanics/bodies/dmsBody.h"
#include "model/commands/dmsCommand.h"
#include "tests/mechanics/motions/PlanarArm.h"
#include "tests/mechanics/motions/SpatialArm.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"

namespace {

using namespace robotarm;

class RobotArm : public sensorrun::SensorRunTest {
protected:
    // Reads the text and runs "run" with the initial conditions solved after fixing, as the program does before a
    // run, recording the named sensors at every frame.
    bool RunWithConditions(const std::string& text, const std::vector<std::string>& names)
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
        return RunRecordedWithConditions(frames);
    }
    double At(std::size_t frame, std::size_t sensor) const { return frames.values[frame][sensor]; }
    bool Valid(std::size_t frame, std::size_t sensor) const { return frames.valid[frame][sensor] != 0; }
};

struct IntegratorCase {
    const char* name;
    const char* command;
    double bound;  // N, N m
};

class DrivenPlanarArm : public RobotArm, public ::testing::WithParamInterface<IntegratorCase> {};

TEST_P(DrivenPlanarArm, TakesTheTorquesOfTheInverseDynamicsAndThePinLoadsOfNewtonEuler)
{
    // Out of the plane the pins carry nothing: the links turn about principal axes of their inertia, so no moment
    // about x or z is needed, and no load along y.
    const std::string outOfPlane = "vector ey = vector(0, 1, 0);\nbody base < (ey);\n"
                                   "sensor FAy = projectionF(j1, link1, ey, fixingVector = unlockVector:);\n"
                                   "sensor MAx = projectionM(j1, link1, A, ex, fixing = unlock:);\n"
                                   "sensor MBz = projectionM(j2, link2, B, ez, fixing = unlock:);\n";
    const std::string text = kPlanarHead + PlanarArm(0, 0) + kPlanarLaws + outOfPlane + kGravity +
                             "command run = " + GetParam().command + ";\n";
    std::vector<std::string> names = kPlanarSensors;
    names.insert(names.end(), {"FAy", "MAx", "MBz"});
    ASSERT_TRUE(RunWithConditions(text, names)) << Messages();
    ASSERT_GE(frames.times.size(), 31u);
    ASSERT_NEAR(frames.times.back(), 3, 1e-9);
    const double bound = GetParam().bound;
    double largest = 0;
    for (std::size_t i = 0; i < frames.times.size(); i += std::max<std::size_t>(1, frames.times.size() / 60)) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        for (std::size_t k = 0; k < names.size(); ++k)
            ASSERT_TRUE(Valid(i, k)) << names[k];
        const double q1 = 0.5 * std::sin(t), q2 = 0.3 * t;
        const ArmLoads e = InverseDynamics(q1, q2, 0.5 * std::cos(t), 0.3, -0.5 * std::sin(t), 0);
        EXPECT_NEAR(At(i, 0), q1, 1e-9);
        EXPECT_NEAR(At(i, 1), q2, 1e-9);
        EXPECT_NEAR(At(i, 2), e.tau1, bound);
        EXPECT_NEAR(At(i, 3), e.tau2, bound);
        EXPECT_NEAR(At(i, 4), e.FA.x, bound);
        EXPECT_NEAR(At(i, 5), e.FA.z, bound);
        EXPECT_NEAR(At(i, 6), e.FB.x, bound);
        EXPECT_NEAR(At(i, 7), e.FB.z, bound);
        // The elbow pushes link 1 back as hard, and its motion turns link 1 back as hard.
        EXPECT_NEAR(At(i, 8), -e.FB.z, bound);
        EXPECT_NEAR(At(i, 9), -e.tau2, bound);
        for (std::size_t k = 10; k < 13; ++k)
            EXPECT_NEAR(At(i, k), 0, bound) << names[k];
        largest = std::max({largest, std::abs(e.tau1), std::abs(e.tau2)});
    }
    EXPECT_GT(largest, 5.0);
}

INSTANTIATE_TEST_SUITE_P(
    Integrators, DrivenPlanarArm,
    ::testing::Values(IntegratorCase{"constRK4", "constRK4(3 [s], 0.001 [s])", 1e-6},
                      IntegratorCase{"autoRKF5", "autoRKF5(3 [s], 0.01 [s], 1e-6 [s], 0.01 [s], 1e-9, 1e-9)", 1e-6},
                      // The joints and motions act as stiff force links here; their loads come within a few
                      // micronewtons, an error that falls as h² (8.3e-6 N at 1 ms, 2.1e-6 N at 0.5 ms).
                      IntegratorCase{"implicitEULER", "implicitEULER(3 [s], 0.001 [s])", 1e-5}),
    [](const auto& info) { return std::string(info.param.name); });

// The elbow prescribed at each level a law can act on, the shoulder following q1 = 0.5 sin t: by its angle
// q2 = 0.1 (1 - cos 2t), by its rate 0.2 sin 2t on a rate sensor, by its acceleration 0.4 cos 2t on an acceleration
// sensor. Held by its acceleration alone, the elbow's rate at the start is left to the initial conditions, which
// give the arm, at rest in the text, the velocities the shoulder's 0.5 rad/s needs with the least kinetic energy
// (the velocity correction weighted by the inverse masses): link 2 along x turns at ω = -m2 c2 L1 q̇1 / (m2 c2² + I2)
// about its pin, so the elbow starts at ω0 = ω - q̇1 and keeps it on top of the law. The same levels with the
// shoulder's angle for argument: a rate 0.4 q1 / s (q2 = 0.2 (1 - cos t)) and an acceleration 0.4 q1 / s²
// (q2 = ω0 t + 0.2 (t - sin t)); the argument's bodies then carry nothing, being of a lower level.
struct ElbowLaw {
    double q, dq, ddq;
};
ElbowLaw OfTime(double t, double w0)
{
    return {w0 * t + 0.1 * (1 - std::cos(2 * t)), w0 + 0.2 * std::sin(2 * t), 0.4 * std::cos(2 * t)};
}
ElbowLaw RateOfShoulder(double t, double) { return {0.2 * (1 - std::cos(t)), 0.2 * std::sin(t), 0.2 * std::cos(t)}; }
ElbowLaw AccelerationOfShoulder(double t, double w0)
{
    return {w0 * t + 0.2 * (t - std::sin(t)), w0 + 0.2 * (1 - std::cos(t)), 0.2 * std::sin(t)};
}

struct LevelCase {
    const char* name;
    const char* law;
    bool startRateFree;
    ElbowLaw (*expected)(double t, double w0);
};

class ElbowLevels : public RobotArm, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(ElbowLevels, TakeTheTorquesOfTheInverseDynamics)
{
    const std::string text = kPlanarHead + PlanarArm(0, 0) +
                             "function f1(t[s]) = 0.5 [rad] * sin(1 [rad/s] * #t);\n"
                             "motion d1 = ideal2(f1, j1.gamma, time);\n"
                             "sensor w2 = rotVelocity(link1, n, link2);\n"
                             "sensor e2 = rotAcceleration(link1, n, link2);\n"
                             "sensor q2 = j2.gamma;\n" +
                             GetParam().law +
                             "sensor T1 = projectionM(d1, link1, A, n);\n"
                             "sensor T2 = projectionM(d2, link2, B, n);\n" +
                             kGravity + "command run = constRK4(3 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"q2", "w2", "T1", "T2"})) << Messages();
    ASSERT_EQ(frames.times.size(), 3001u);
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const double w0 = GetParam().startRateFree ? -kM2 * kC2 * kL1 * 0.5 / (kM2 * kC2 * kC2 + kI2) - 0.5 : 0;
        const double q1 = 0.5 * std::sin(t);
        const ElbowLaw q2 = GetParam().expected(t, w0);
        const ArmLoads e = InverseDynamics(q1, q2.q, 0.5 * std::cos(t), q2.dq, -q1, q2.ddq);
        EXPECT_NEAR(At(i, 0), q2.q, 1e-9);
        EXPECT_NEAR(At(i, 1), q2.dq, 1e-9);
        EXPECT_NEAR(At(i, 2), e.tau1, 1e-6);
        EXPECT_NEAR(At(i, 3), e.tau2, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Laws, ElbowLevels,
                         ::testing::Values(LevelCase{"angle",
                                                     "function f2(t[s]) = 0.1 [rad] * (1 - cos(2 [rad/s] * #t));\n"
                                                     "motion d2 = ideal2(f2, j2.gamma, time);\n",
                                                     false, OfTime},
                                           LevelCase{"rate",
                                                     "function f2(t[s]) = 0.2 [rad/s] * sin(2 [rad/s] * #t);\n"
                                                     "motion d2 = ideal2(f2, w2, time);\n",
                                                     false, OfTime},
                                           LevelCase{"acceleration",
                                                     "function f2(t[s]) = 0.4 [rad/s2] * cos(2 [rad/s] * #t);\n"
                                                     "motion d2 = ideal2(f2, e2, time);\n",
                                                     true, OfTime},
                                           LevelCase{"rateOfTheShoulder",
                                                     "function f2(x[rad]) = 0.4 [1/s] * #x;\n"
                                                     "motion d2 = ideal2(f2, w2, j1.gamma);\n",
                                                     false, RateOfShoulder},
                                           LevelCase{"accelerationOfTheShoulder",
                                                     "function f2(x[rad]) = 0.4 [1/s2] * #x;\n"
                                                     "motion d2 = ideal2(f2, e2, j1.gamma);\n",
                                                     true, AccelerationOfShoulder}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same arm with a torsion spring of k = 4 N m/rad across its elbow: the motion still prescribes the elbow, so
// the spring's moment -k q2 on link 2 (and k q2 on link 1) is made up by the motion: τ2 = τ2(ID) + k q2, and the
// shoulder's torque is unchanged, the spring's pair being internal to the arm.
TEST_F(RobotArm, AnElbowPrescribedAndSprungTakesTheSpringsMomentOnTopOfTheInverseDynamics)
{
    constexpr double kSpring = 4;
    const std::string text = kPlanarHead + PlanarArm(0, 0) + kPlanarLaws +
                             "force K = springRotary(link1, B, n, link2, B, " + Number(kSpring) + " [N m/rad]);\n" +
                             "sensor TK = projectionM(K, link2, B, n);\n" + kGravity +
                             "command run = constRK4(3 [s], 0.001 [s]);\n";
    std::vector<std::string> names = kPlanarSensors;
    names.push_back("TK");
    ASSERT_TRUE(RunWithConditions(text, names)) << Messages();
    ASSERT_EQ(frames.times.size(), 3001u);
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const double q1 = 0.5 * std::sin(t), q2 = 0.3 * t;
        const ArmLoads e = InverseDynamics(q1, q2, 0.5 * std::cos(t), 0.3, -0.5 * std::sin(t), 0);
        EXPECT_NEAR(At(i, 1), q2, 1e-9);
        EXPECT_NEAR(At(i, 10), -kSpring * q2, 1e-9);
        EXPECT_NEAR(At(i, 2), e.tau1, 1e-6);
        EXPECT_NEAR(At(i, 3), e.tau2 + kSpring * q2, 1e-6);
        EXPECT_NEAR(At(i, 6), e.FB.x, 1e-6);
        EXPECT_NEAR(At(i, 7), e.FB.z, 1e-6);
    }
}

// The elbow coupled to the shoulder, q2 = f(q1) = 0.8 q1 - 0.6 q1², by a motion whose argument is the shoulder's
// angle, the shoulder following q1 = 0.5 sin t: the coupling carries the elbow's torque λ = τ2 of the inverse
// dynamics on link 2, -(1 + f') λ on link 1 and f' λ on the ground; the shoulder's motion makes up the rest,
// T1 = τ1 + f' τ2, so that the generalised forces are those of the inverse dynamics.
TEST_F(RobotArm, AnElbowCoupledToTheShoulderSharesTheTorquesOfTheInverseDynamics)
{
    const std::string text = kPlanarHead + PlanarArm(0, 0) +
                             "function f1(t[s]) = 0.5 [rad] * sin(1 [rad/s] * #t);\n"
                             "function couple(x[rad]) = 0.8 * #x - 0.6 [1/rad] * #x * #x;\n"
                             "motion d1 = ideal2(f1, j1.gamma, time);\n"
                             "motion d2 = ideal2(couple, j2.gamma, j1.gamma);\n"
                             "sensor q2 = j2.gamma;\n"
                             "sensor T1 = projectionM(d1, link1, A, n);\n"
                             "sensor T2 = projectionM(d2, link2, B, n);\n"
                             "sensor T2onLink1 = projectionM(d2, link1, B, n);\n"
                             "sensor T2onBase = projectionM(d2, base, A, n);\n"
                             "sensor FBz = projectionF(j2, link2, ez, fixingVector = unlockVector:);\n" +
                             kGravity + "command run = constRK4(3 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"q2", "T1", "T2", "T2onLink1", "T2onBase", "FBz"})) << Messages();
    ASSERT_EQ(frames.times.size(), 3001u);
    double largest = 0;
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const double q1 = 0.5 * std::sin(t), dq1 = 0.5 * std::cos(t), ddq1 = -q1;
        const double f = 0.8 * q1 - 0.6 * q1 * q1, df = 0.8 - 1.2 * q1;
        const ArmLoads e = InverseDynamics(q1, f, dq1, df * dq1, ddq1, df * ddq1 - 1.2 * dq1 * dq1);
        EXPECT_NEAR(At(i, 0), f, 1e-9);
        EXPECT_NEAR(At(i, 1), e.tau1 + df * e.tau2, 1e-6);
        EXPECT_NEAR(At(i, 2), e.tau2, 1e-6);
        EXPECT_NEAR(At(i, 3), -(1 + df) * e.tau2, 1e-6);
        EXPECT_NEAR(At(i, 4), df * e.tau2, 1e-6);
        EXPECT_NEAR(At(i, 5), e.FB.z, 1e-6);
        largest = std::max(largest, std::abs(df * e.tau2));
    }
    EXPECT_GT(largest, 1.0);
}

// A servo on the elbow, "differential2" with T2 = 0.1 s and T1 = 0.05 s towards u = 0.5 rad, the shoulder held: the
// elbow follows T2² ÿ + T1 ẏ + y = u from rest, y = u (1 - e^(-ζ ωn t) (cos ωd t + ζ ωn / ωd sin ωd t)) with
// ωn = 1 / T2 = 10 /s, ζ = T1 / (2 T2) = 0.25, whatever its load, and takes the torque J_B ÿ + m2 g c2 cos y.
TEST_F(RobotArm, AServoedElbowFollowsItsChannelAndTakesTheTorqueOfItsLoad)
{
    const std::string text = kPlanarHead + PlanarArm(0, 0) +
                             "function f1(t[s]) = 0 [rad] + 0 [rad/s] * #t;\n"
                             "motion d1 = ideal2(f1, j1.gamma, time);\n"
                             "sensor u = 0.5 [rad];\n"
                             "motion servo = differential2(j2.gamma, u, 0.1 [s], 0.05 [s]);\n"
                             "sensor q2 = j2.gamma;\n"
                             "sensor T2 = projectionM(servo, link2, B, n);\n" +
                             kGravity + "command run = constRK4(1.5 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"q2", "T2"})) << Messages();
    ASSERT_EQ(frames.times.size(), 1501u);
    const double wn = 10, zeta = 0.25, wd = wn * std::sqrt(1 - zeta * zeta), u = 0.5;
    const double JB = kI2 + kM2 * kC2 * kC2;
    for (std::size_t i = 0; i < frames.times.size(); i += 25) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const double decay = std::exp(-zeta * wn * t);
        const double y = u * (1 - decay * (std::cos(wd * t) + zeta * wn / wd * std::sin(wd * t)));
        const double ddy = u * decay * wn * wn * (std::cos(wd * t) - zeta * wn / wd * std::sin(wd * t));
        EXPECT_NEAR(At(i, 0), y, 1e-8);
        EXPECT_NEAR(At(i, 1), JB * ddy + kM2 * kG * kC2 * std::cos(y), 1e-5);
    }
}

// The forces and accelerations of the arm at rest at the start of laws that accelerate it, q1 = 0.5 t² and
// q2 = -0.4 t², drawn at (a1, a2) = (0.5, 1.1): the torques that start it are M(q) q̈ + G(q) with q̈ = (1, -0.8),
// all rates zero.
TEST_F(RobotArm, TheForcesAndAccelerationsOfTheArmAtRestAreThoseOfItsMassMatrixAndWeights)
{
    constexpr double a1 = 0.5, a2 = 1.1;
    const std::string text = kPlanarHead + PlanarArm(a1, a2) +
                             "function f1(t[s]) = 0.5 [rad/s2] * #t * #t;\n"
                             "function f2(t[s]) = -0.4 [rad/s2] * #t * #t;\n"
                             "motion d1 = ideal2(f1, j1.gamma, time);\n"
                             "motion d2 = ideal2(f2, j2.gamma, time);\n"
                             "sensor T1 = projectionM(d1, link1, A, n);\n"
                             "sensor T2 = projectionM(d2, link2, B, n);\n"
                             "sensor e2 = rotAcceleration(base, n, link2);\n" +
                             kGravity;
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Messages();
    auto* command = dynamic_cast<dmsCommand*>(store->FindByName("comForceAndAccelerate"));
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(store->FixModel()) << Messages();
    ASSERT_TRUE(command->Execute()) << Messages();
    std::vector<double> v;
    for (const char* name : {"T1", "T2", "e2"}) {
        auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
        double value = 1e9;
        EXPECT_TRUE(sensor && sensor->CurrentValue(value)) << name;
        v.push_back(value);
    }
    store->ReleaseModel();
    // InverseDynamics measures q2 from link 1; here the links stand at a1 and a2 - a1 from each other.
    const ArmLoads e = InverseDynamics(a1, a2 - a1, 0, 0, 1, -0.8);
    EXPECT_NEAR(v[0], e.tau1, 1e-6);
    EXPECT_NEAR(v[1], e.tau2, 1e-6);
    EXPECT_NEAR(v[2], 1 - 0.8, 1e-9);
}

// The elbow frozen while a motion still prescribes it: a frozen joint welds its links onto one solver body, so the
// motion, all of whose bodies then ride on it, is left out of the run; the arm turns as one link under the
// shoulder's law, the elbow's angle stays 0 and its motion carries nothing, and the shoulder takes the torque of
// the one rigid link: (I1 + m1 c1² + I2 + m2 (L1 + c2)²) q̈1 + g (m1 c1 + m2 (L1 + c2)) cos q1.
TEST_F(RobotArm, AFrozenElbowLeavesItsMotionOutAndTurnsAsOneLink)
{
    std::string arm = PlanarArm(0, 0);
    const std::string pin = "joint j2 = rotational(link1, link2, B, n);\n";
    ASSERT_NE(arm.find(pin), std::string::npos);
    arm.replace(arm.find(pin), pin.size(), "joint j2 = rotational(link1, link2, B, n, freeze = freeze:);\n");
    const std::string text = kPlanarHead + arm + kPlanarLaws + kGravity + "command run = constRK4(2 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, kPlanarSensors)) << Messages();
    ASSERT_EQ(frames.times.size(), 2001u);
    const double JA = kI1 + kM1 * kC1 * kC1 + kI2 + kM2 * (kL1 + kC2) * (kL1 + kC2);
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const double q1 = 0.5 * std::sin(t), ddq1 = -q1;
        EXPECT_NEAR(At(i, 0), q1, 1e-9);
        EXPECT_NEAR(At(i, 1), 0, 1e-9);
        EXPECT_NEAR(At(i, 2), JA * ddq1 + kG * (kM1 * kC1 + kM2 * (kL1 + kC2)) * std::cos(q1), 1e-6);
        // The frozen pin carries nothing as a link: the weld holds the links together.
        EXPECT_NEAR(At(i, 6), 0, 1e-12);
        EXPECT_NEAR(At(i, 7), 0, 1e-12);
        EXPECT_NEAR(At(i, 3), 0, 1e-12);
    }
}

// The same elbow frozen by a reform at 1 s, while its motion turns it at 0.3 rad/s: from then on link 2 keeps the
// angle 0.3 rad it had, its motion drops out, and the shoulder turns the bent arm as one link, with the torque of
// the inverse dynamics at q2 = 0.3 held still; the frozen pin's loads read 0, as when it is frozen from the start.
TEST_F(RobotArm, AnElbowFrozenMidRunKeepsItsAngleAndTheShoulderTurnsTheBentArm)
{
    const std::string text = kPlanarHead + PlanarArm(0, 0) + kPlanarLaws +
                             "reform weld = jointsFreeze(list(j2));\n"
                             "event at = reformsBySensor(list(weld), time, 1 [s]);\n" +
                             kGravity + "command run = constRK4(2 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, kPlanarSensors)) << Messages();
    ASSERT_GT(frames.times.size(), 2000u);
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const double q1 = 0.5 * std::sin(t), dq1 = 0.5 * std::cos(t), ddq1 = -q1;
        EXPECT_NEAR(At(i, 0), q1, 1e-9);
        if (t < 1 - 1e-9) {
            EXPECT_NEAR(At(i, 1), 0.3 * t, 1e-9);
            EXPECT_NEAR(At(i, 2), InverseDynamics(q1, 0.3 * t, dq1, 0.3, ddq1, 0).tau1, 1e-6);
        } else if (t > 1 + 1e-9) {
            EXPECT_NEAR(At(i, 1), 0.3, 1e-9);
            EXPECT_NEAR(At(i, 2), InverseDynamics(q1, 0.3, dq1, 0, ddq1, 0).tau1, 1e-6);
            // The frozen pin no longer carries the loads of its last step as a link, on either link.
            EXPECT_NEAR(At(i, 6), 0, 1e-12);
            EXPECT_NEAR(At(i, 7), 0, 1e-12);
            EXPECT_NEAR(At(i, 8), 0, 1e-12);
        }
    }
}

// The shoulder held still at q1 = 0 and the elbow turned at 0.3 rad/s until a reform switches its motion off at
// 1 s: from then on link 2 swings freely about the elbow under gravity, from the angle and rate the motion left it
// with, keeping its energy ½ J_B θ̇² + m2 g c2 sin θ (J_B = I2 + m2 c2²); the switched-off motion carries nothing.
TEST_F(RobotArm, AnElbowWhoseMotionIsSwitchedOffSwingsOnFromWhereItWasLeft)
{
    const std::string text = kPlanarHead + PlanarArm(0, 0) +
                             "function f1(t[s]) = 0 [rad] + 0 [rad/s] * #t;\n"
                             "function f2(t[s]) = 0.3 [rad/s] * #t;\n"
                             "motion d1 = ideal2(f1, j1.gamma, time);\n"
                             "motion d2 = ideal2(f2, j2.gamma, time);\n"
                             "reform release = motionsOff(list(d2));\n"
                             "event at = reformsBySensor(list(release), time, 1 [s]);\n"
                             "sensor q2 = j2.gamma;\n"
                             "sensor w2 = derivative(q2);\n"
                             "sensor T2 = projectionM(d2, link2, B, n);\n"
                             "sensor T1 = projectionM(d1, link1, A, n);\n" +
                             kGravity + "command run = constRK4(2 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"q2", "w2", "T2", "T1"})) << Messages();
    ASSERT_GT(frames.times.size(), 2000u);
    ASSERT_NEAR(frames.times.back(), 2, 1e-9);
    const double JB = kI2 + kM2 * kC2 * kC2;
    const double energy = 0.5 * JB * 0.3 * 0.3 + kM2 * kG * kC2 * std::sin(0.3);
    bool swung = false;
    // The event's instant is shown twice: with the motion still carrying the elbow, then without it.
    std::vector<std::size_t> atSwitch;
    for (std::size_t i = 0; i < frames.times.size(); ++i)
        if (std::abs(frames.times[i] - 1) < 1e-9)
            atSwitch.push_back(i);
    ASSERT_EQ(atSwitch.size(), 2u);
    EXPECT_NEAR(At(atSwitch[0], 2), kM2 * kG * kC2 * std::cos(0.3), 1e-6);
    EXPECT_NEAR(At(atSwitch[1], 2), 0, 1e-12);
    EXPECT_NEAR(At(atSwitch[1], 0), 0.3, 1e-9);
    EXPECT_NEAR(At(atSwitch[1], 1), 0.3, 1e-8);
    for (std::size_t i = 0; i < frames.times.size(); i += 10) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const double q = At(i, 0), w = At(i, 1);
        if (t < 1 - 1e-9) {
            EXPECT_NEAR(q, 0.3 * t, 1e-9);
            EXPECT_NEAR(w, 0.3, 1e-8);
            // J_B θ̈ = 0 = τ2 - m2 g c2 cos θ, and the shoulder holds both links' weight about A.
            EXPECT_NEAR(At(i, 2), kM2 * kG * kC2 * std::cos(q), 1e-6);
            continue;
        }
        if (t < 1 + 1e-9)
            continue;
        EXPECT_NEAR(0.5 * JB * w * w + kM2 * kG * kC2 * std::sin(q), energy, 1e-7);
        EXPECT_NEAR(At(i, 2), 0, 1e-12);
        // The shoulder now carries link 2's reaction too: τ1 = m1 g c1 + m2 g L1 + the elbow's pull, by hand from the
        // free link's centre acceleration (θ̈ = -m2 g c2 cos θ / J_B).
        const double ddq = -kM2 * kG * kC2 * std::cos(q) / JB;
        const Planar a2 = kC2 * (ddq * Across(q) - w * w * Along(q));
        const Planar FB = kM2 * (a2 + Planar{0, kG});
        // Link 1 at rest: 0 = τ1 - m1 g c1 - L1 FB.z (the elbow's load -FB at B = (L1, 0)).
        EXPECT_NEAR(At(i, 3), kM1 * kG * kC1 + kL1 * FB.z, 1e-6);
        swung = swung || w < 0;
    }
    EXPECT_TRUE(swung);
}

// The planar arm placed by its tool instead of its joints, as the initial conditions of a calculation solve it:
// conditions put the tool point T, 0.8 m along link 2 from the elbow, at (0.9, 0.8) m and give it the velocity
// (0.3, -0.2) m/s. The joints then take the inverse kinematics, the elbow bent the way the text draws it:
// cos φ2 = (x² + z² - L1² - L2²) / (2 L1 L2), θ1 = atan2(z, x) - atan2(L2 sin φ2, L1 + L2 cos φ2), and their rates
// solve J (θ̇1, φ̇2) = v with J = ((-L1 s1 - L2 s12, -L2 s12), (L1 c1 + L2 c12, L2 c12)).
TEST_F(RobotArm, PlacedByItsToolTheArmTakesTheInverseKinematics)
{
    constexpr double kL2 = 0.8, a1 = 0.3, a2 = 1.2, x = 0.9, z = 0.8, vx = 0.3, vz = -0.2;
    const Planar T = kL1 * Along(a1) + kL2 * Along(a2);
    const std::string text = kPlanarHead + PlanarArm(a1, a2) + Point("T", T.x, 0, T.z) +
                             "body link2 < (T);\n"
                             "sensor px = bodyDisplacement(base, A, ex, link2, T);\n"
                             "sensor pz = bodyDisplacement(base, A, ez, link2, T);\n"
                             "condition cx = sensorValue(px, " +
                             Number(x) + " [m]);\ncondition cz = sensorValue(pz, " + Number(z) +
                             " [m]);\n"
                             "condition vx = transVelocity(base, ex, link2, T, " +
                             Number(vx) +
                             " [m/s], velComponents = oneComponent:);\n"
                             "condition vz = transVelocity(base, ez, link2, T, " +
                             Number(vz) + " [m/s], velComponents = oneComponent:);\n" + kGravity;
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Messages();
    ASSERT_TRUE(store->FixModel()) << Messages();
    ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << Messages();
    auto value = [this](const char* name) {
        auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
        double v = 1e9;
        EXPECT_TRUE(sensor && sensor->CurrentValue(v)) << name;
        return v;
    };
    auto rate = [this](const char* name) {
        auto* body = dynamic_cast<dmsBody*>(store->FindByName(name));
        return body ? -body->angularVelocity().y : 1e9;
    };
    const double c2 = (x * x + z * z - kL1 * kL1 - kL2 * kL2) / (2 * kL1 * kL2);
    const double phi2 = std::acos(c2), theta1 = std::atan2(z, x) - std::atan2(kL2 * std::sin(phi2), kL1 + kL2 * c2);
    EXPECT_NEAR(value("px"), x, 1e-9);
    EXPECT_NEAR(value("pz"), z, 1e-9);
    EXPECT_NEAR(value("j1.gamma"), theta1 - a1, 1e-9);
    EXPECT_NEAR(value("j2.gamma"), phi2 - (a2 - a1), 1e-9);
    const double s1 = std::sin(theta1), c1 = std::cos(theta1);
    const double s12 = std::sin(theta1 + phi2), c12 = std::cos(theta1 + phi2);
    const double j11 = -kL1 * s1 - kL2 * s12, j12 = -kL2 * s12, j21 = kL1 * c1 + kL2 * c12, j22 = kL2 * c12;
    const double det = j11 * j22 - j12 * j21;
    const double dtheta1 = (vx * j22 - j12 * vz) / det, dphi2 = (j11 * vz - j21 * vx) / det;
    EXPECT_NEAR(rate("link1"), dtheta1, 1e-8);
    EXPECT_NEAR(rate("link2"), dtheta1 + dphi2, 1e-8);
    store->ReleaseModel();
}

// ---------------------------------------------------------------------------------------------------------------
// The tool's axes and the ground node's, and the tool's angular velocity, in global axes, by hand.
struct ToolPose {
    Mat Ab, At;
    Vec point, velocity, omega, alpha;
};
ToolPose ToolAt(double t, const Vec& rb, const Vec& rt, double yawRate = 0.8)
{
    const ArmState s = SpatialLaws(t, yawRate);
    ToolPose p{};
    const Mat yaw = Elementary(2, s.q1);
    p.Ab = RotationOf(rb);
    p.At = Mul(Mul(yaw, Elementary(1, s.q2 + s.q3)), RotationOf(rt));
    const double a = s.q2, b = s.q2 + s.q3, da = s.dq2, db = s.dq2 + s.dq3;
    // In the turning column's plane: the reach r and height z of T, and their rates.
    const double r = kL2 * std::cos(a) + kL3 * std::cos(b), z = kH - kL2 * std::sin(a) - kL3 * std::sin(b);
    const double dr = -kL2 * std::sin(a) * da - kL3 * std::sin(b) * db;
    const double dz = -kL2 * std::cos(a) * da - kL3 * std::cos(b) * db;
    const double c = std::cos(s.q1), sn = std::sin(s.q1);
    p.point = {r * c, r * sn, z};
    p.velocity = {dr * c - r * sn * s.dq1, dr * sn + r * c * s.dq1, dz};
    p.omega = {-sn * db, c * db, s.dq1};
    // q̈1 = 0: α = P̈ Rz(q1) ey + Ṗ q̇1 ez × Rz(q1) ey, with P̈ = c π² cos π t.
    const double ddb = kPitchTop / 2 * kPi * kPi * std::cos(kPi * t);
    p.alpha = {-sn * ddb - c * db * s.dq1, c * ddb - sn * db * s.dq1, 0};
    return p;
}

struct Sequence {
    int j, k, l;
};
constexpr Sequence kSequences[] = {{0, 1, 0}, {0, 2, 0}, {1, 0, 1}, {1, 2, 1}, {2, 0, 2}, {2, 1, 2},
                                   {0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
constexpr const char* kAxisFlags[] = {"axisX:", "axisY:", "axisZ:"};
constexpr const char* kAxisNames = "xyz";

std::string SequenceName(const Sequence& s) { return std::string{kAxisNames[s.j], kAxisNames[s.k], kAxisNames[s.l]}; }

// An orientation object per sequence and direction ("o_xyz" from the ground node to the tool's, "r_xyz" back),
// with the rates of its angles and theirs.
std::string Orientations(std::vector<std::string>& names)
{
    std::string text;
    for (const Sequence& s : kSequences)
        for (const char* way : {"o", "r"}) {
            const std::string name = std::string(way) + "_" + SequenceName(s);
            const bool forth = way[0] == 'o';
            text += "sensor_array " + name + " = orientation(" + (forth ? "nb, nt, " : "nt, nb, ") + kAxisFlags[s.j] +
                    ", " + kAxisFlags[s.k] + ", " + kAxisFlags[s.l] + ");\n";
            for (const char* angle : {"fiI", "fiJ", "fiK"}) {
                const std::string rate = name + "_" + angle, acceleration = rate + "_acc";
                text += "sensor " + rate + " = derivative(" + name + "." + angle + ");\n";
                text += "sensor " + acceleration + " = derivative(" + rate + ");\n";
                names.push_back(name + "." + angle);
                names.push_back(rate);
                names.push_back(acceleration);
            }
        }
    return text;
}

class SpatialArm : public RobotArm {
protected:
    // Runs the arm with the tool point's place and velocity and every orientation, and checks each frame against
    // the hand pose; `near` counts the frames whose key entry came within 1e-4 of magnitude 1 and were checked.
    void RunAndCheck(const Vec& rb, const Vec& rt, int& near, double yawRate = 0.8)
    {
        std::vector<std::string> names = {"px", "py", "pz", "vx", "vy", "vz"};
        const std::string sensors = "sensor px = bodyDisplacement(base, O, ex, fore, T);\n"
                                    "sensor py = bodyDisplacement(base, O, ey, fore, T);\n"
                                    "sensor pz = bodyDisplacement(base, O, ez, fore, T);\n"
                                    "sensor vx = transVelocity(base, ex, fore, T);\n"
                                    "sensor vy = transVelocity(base, ey, fore, T);\n"
                                    "sensor vz = transVelocity(base, ez, fore, T);\n" +
                                    Orientations(names) + "sensor qy = yaw.gamma;\n";
        names.push_back("qy");
        ASSERT_TRUE(RunWithConditions(SpatialArmText(rb, rt, sensors, yawRate), names)) << Messages();
        ASSERT_EQ(frames.times.size(), 2001u);
        near = 0;
        for (std::size_t i = 0; i < frames.times.size(); i += 5) {
            const double t = frames.times[i];
            SCOPED_TRACE(t);
            const ToolPose p = ToolAt(t, rb, rt, yawRate);
            EXPECT_NEAR(At(i, names.size() - 1), yawRate * t, 1e-9);
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(At(i, c), p.point[c], 1e-9);
                EXPECT_NEAR(At(i, 3 + c), p.velocity[c], 1e-8);
            }
            std::size_t column = 6;
            for (const Sequence& s : kSequences)
                for (bool forth : {true, false}) {
                    SCOPED_TRACE(std::string(forth ? "forth " : "back ") + SequenceName(s));
                    const Mat R = forth ? Mul(Transposed(p.Ab), p.At) : Mul(Transposed(p.At), p.Ab);
                    // The relative angular velocity in the first node's axes and its rate in those axes: the ground
                    // at rest, the tool turning with ω and α; seen from the tool the ground turns with -ω, and
                    // d/dt (-Atᵀ ω) = -Atᵀ α, the term of the tool's own turning being ω × ω = 0.
                    const Mat first = Transposed(forth ? p.Ab : p.At);
                    Vec omega = Mul(first, p.omega), alpha = Mul(first, p.alpha);
                    if (!forth)
                        for (int c = 0; c < 3; ++c)
                            omega[c] = -omega[c], alpha[c] = -alpha[c];
                    CheckAngles(i, column, s, R, omega, alpha, near);
                    column += 9;
                }
        }
    }

    // The angles read compose R = Rot_j(θ0) Rot_k(θ1) Rot_l(θ2), within their ranges; their rates give the
    // relative angular velocity Ω = Σ θ̇a e_a with e_0 = e_j, e_1 = Rot_j(θ0) e_k, e_2 = Rot_j(θ0) Rot_k(θ1) e_l, and
    // their second rates its rate Ω̇ = Σ θ̈a e_a + θ̇0 θ̇1 e_0 × e_1 + θ̇2 (θ̇0 e_0 + θ̇1 e_1) × e_2; within 1e-8 of
    // the gimbal lock the angles have no value.
    void CheckAngles(std::size_t i, std::size_t column, const Sequence& s, const Mat& R, const Vec& omega,
                     const Vec& alpha, int& near)
    {
        const bool proper = s.j == s.l;
        const double key = R[s.j][s.l];
        if (std::abs(std::abs(key) - 1) <= 1e-8) {
            for (int a = 0; a < 3; ++a)
                EXPECT_FALSE(Valid(i, column + 3 * a));
            return;
        }
        if (std::abs(std::abs(key) - 1) < 1e-4)
            ++near;
        double theta[3], rate[3], second[3];
        for (int a = 0; a < 3; ++a) {
            for (int d = 0; d < 3; ++d)
                ASSERT_TRUE(Valid(i, column + 3 * a + d));
            theta[a] = At(i, column + 3 * a);
            rate[a] = At(i, column + 3 * a + 1);
            second[a] = At(i, column + 3 * a + 2);
        }
        EXPECT_LE(std::abs(theta[0]), kPi + 1e-12);
        EXPECT_LE(std::abs(theta[2]), kPi + 1e-12);
        if (proper) {
            EXPECT_GE(theta[1], 0);
            EXPECT_LE(theta[1], kPi);
        } else {
            EXPECT_LE(std::abs(theta[1]), kPi / 2);
        }
        const Mat first = Elementary(s.j, theta[0]), both = Mul(first, Elementary(s.k, theta[1]));
        const Mat composed = Mul(both, Elementary(s.l, theta[2]));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(composed[r][c], R[r][c], 1e-9) << "R(" << r << "," << c << ")";
        Vec e[3]{};
        e[0][s.j] = 1;
        Vec ek{}, el{};
        ek[s.k] = 1;
        el[s.l] = 1;
        e[1] = Mul(first, ek);
        e[2] = Mul(both, el);
        // Near the lock the rates grow as 1 / sin of the middle angle's distance from it, and so may their error.
        const double scale = 1 + std::abs(rate[0]) + std::abs(rate[2]);
        const double secondScale = scale + std::abs(second[0]) + std::abs(second[2]);
        const Vec turn01 = Cross(e[0], e[1]);
        Vec inner{};
        for (int c = 0; c < 3; ++c)
            inner[c] = rate[0] * e[0][c] + rate[1] * e[1][c];
        const Vec turn2 = Cross(inner, e[2]);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(rate[0] * e[0][c] + rate[1] * e[1][c] + rate[2] * e[2][c], omega[c], 1e-8 * scale) << "Ω" << c;
            const double spun = second[0] * e[0][c] + second[1] * e[1][c] + second[2] * e[2][c] +
                                rate[0] * rate[1] * turn01[c] + rate[2] * turn2[c];
            EXPECT_NEAR(spun, alpha[c], 1e-7 * secondScale) << "Ω̇" << c;
        }
    }
};

// The tool node turned by rt in the forearm, measured from the ground node turned by rb: general orientations.
TEST_F(SpatialArm, ToolPointFollowsTheForwardKinematicsAndItsAnglesComposeItsRotation)
{
    int near = 0;
    RunAndCheck(kRb, kRt, near);
}

// Both nodes square with their bodies: the z-y-x (yaw, pitch, roll) angles of the tool are q1, q2 + q3 and 0, and
// at t = 1 s the pitch stands 1 mrad short of the lock (the x-y-x and z-y-z sequences pass near theirs too).
TEST_F(SpatialArm, AnglesStayRightThroughAPoseNearGimbalLock)
{
    int near = 0;
    RunAndCheck({0, 0, 0}, {0, 0, 0}, near);
    EXPECT_GT(near, 0);
    // The yaw-pitch-roll angles themselves at the frame of t = 1 s, column of "o_zyx" (the last sequence, first way).
    const std::size_t column = 6 + 9 * 2 * 11;
    const std::size_t i = 1000;
    ASSERT_NEAR(frames.times[i], 1, 1e-9);
    EXPECT_NEAR(At(i, column), 0.8, 1e-6);
    EXPECT_NEAR(At(i, column + 3), kPitchTop, 1e-8);
    EXPECT_NEAR(At(i, column + 6), 0, 1e-6);
}

// The column spinning at 4 rad/s, past several full turns: the yaw's angle grows on through 8 rad without a jump,
// while the angles of the tool, which lie within ±π, wrap and still compose its rotation, their rates unbroken.
TEST_F(SpatialArm, AnglesOfAToolSpinningPastFullTurnsWrapButKeepTheirRates)
{
    int near = 0;
    RunAndCheck(kRb, kRt, near, 4);
}

// The elbow driven through the tool's orientation instead of its own pin: a motion makes the middle angle of the
// tool's z-y-x angles from the ground follow the pitch P(t), or the middle x-y-z angle of the ground seen from the
// tool follow -P(t) (Atᵀ = Ry(-P) Rz(-q1)), or the middle x-y-z angle of the tool from a node square with the
// turning column follow P(t) (the two bodies then turn about axes that are not parallel); the elbow then turns by
// P - q2, as its own law had it.
class PitchDrive : public RobotArm, public ::testing::WithParamInterface<const char*> {};

TEST_P(PitchDrive, TurnsTheElbowAsItsOwnLawWould)
{
    const double c = kPitchTop / 2;
    const std::string pitch = Number(c) + " [rad] * (1 - cos(" + Number(kPi) + " [rad/s] * #t))";
    const std::string text = SpatialArmBodies({0, 0, 0}, {0, 0, 0}) +
                             "function f1(t[s]) = 0.8 [rad/s] * #t;\n"
                             "function f2(t[s]) = 0.5 [rad] * sin(1.2 [rad/s] * #t);\n"
                             "function pitchUp(t[s]) = " +
                             pitch + ";\nfunction pitchBack(t[s]) = -" + pitch +
                             ";\n"
                             "motion d1 = ideal2(f1, yaw.gamma, time);\n"
                             "motion d2 = ideal2(f2, shoulder.gamma, time);\n"
                             "sensor_array o = orientation(nb, nt, axisZ:, axisY:, axisX:);\n"
                             "sensor_array r = orientation(nt, nb, axisX:, axisY:, axisZ:);\n" +
                             GetParam() + "sensor q3 = elbow.gamma;\n" +
                             "sensor px = bodyDisplacement(base, O, ex, fore, T);\n"
                             "sensor pz = bodyDisplacement(base, O, ez, fore, T);\n"
                             "sensor ax = transAcceleration(base, ex, fore, T);\n"
                             "sensor ay = transAcceleration(base, ey, fore, T);\n"
                             "sensor az = transAcceleration(base, ez, fore, T);\n" +
                             kGravity + "command run = constRK4(2 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"q3", "px", "pz", "ax", "ay", "az"})) << Messages();
    ASSERT_EQ(frames.times.size(), 2001u);
    for (std::size_t i = 0; i < frames.times.size(); i += 20) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const ArmState s = SpatialLaws(t);
        const ToolPose p = ToolAt(t, {0, 0, 0}, {0, 0, 0});
        EXPECT_NEAR(At(i, 0), s.q3, 1e-8);
        EXPECT_NEAR(At(i, 1), p.point[0], 1e-8);
        EXPECT_NEAR(At(i, 2), p.point[2], 1e-8);
        // The tool point's acceleration, which the motion's acceleration term settles, by central differences of
        // its place by hand.
        const double h = 1e-4;
        const ToolPose before = ToolAt(t - h, {0, 0, 0}, {0, 0, 0}), after = ToolAt(t + h, {0, 0, 0}, {0, 0, 0});
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(At(i, 3 + c), (after.point[c] - 2 * p.point[c] + before.point[c]) / (h * h), 1e-5);
    }
}

std::string PitchCaseName(const ::testing::TestParamInfo<const char*>& info)
{
    const char* names[] = {"fromTheGround", "fromTheTool", "fromTheColumn"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Orientations, PitchDrive,
                         ::testing::Values("motion d3 = ideal2(pitchUp, o.fiJ, time);\n",
                                           "motion d3 = ideal2(pitchBack, r.fiJ, time);\n",
                                           "node nc = node(S, 0 [rad], 0 [rad], 0 [rad]);\nbody column < (nc);\n"
                                           "sensor_array c = orientation(nc, nt, axisX:, axisY:, axisZ:);\n"
                                           "motion d3 = ideal2(pitchUp, c.fiJ, time);\n"),
                         PitchCaseName);

// The spatial arm held still in statics: the shoulder at 0.4 rad (its x axis tipped down) and the elbow at -0.9 rad
// by motions, the yaw on a torsion spring of 50 N m/rad that is free where the arm stands, the only coordinate left
// to the equilibrium. The holding torques about the pins' axes are those of the weights' horizontal levers,
// -g Σ m x: the shoulder holds the upper arm's centre at (L2 / 2) cos a and the forearm's at L2 cos a +
// (L3 / 2) cos(a + b), the elbow the forearm's alone; the yaw's spring carries nothing, gravity having no
// moment about a vertical axis.
TEST_F(RobotArm, SpatialArmHeldStillInStaticsTakesTheTorquesOfItsWeightsLevers)
{
    constexpr double a = 0.4, b = -0.9;
    const std::string text = SpatialArmBodies({0, 0, 0}, {0, 0, 0}) +
                             "force K = springRotary(base, O, ez, column, O, 50 [N m/rad]);\n"
                             "function hold2(t[s]) = 0.4 [rad] + 0 [rad/s] * #t;\n"
                             "function hold3(t[s]) = -0.9 [rad] + 0 [rad/s] * #t;\n"
                             "motion d2 = ideal2(hold2, shoulder.gamma, time);\n"
                             "motion d3 = ideal2(hold3, elbow.gamma, time);\n"
                             "sensor q1 = yaw.gamma;\nsensor q2 = shoulder.gamma;\nsensor q3 = elbow.gamma;\n"
                             "sensor TS = projectionM(d2, upper, S, ey);\n"
                             "sensor TE = projectionM(d3, fore, E, ey);\n"
                             "sensor TK = projectionM(K, column, O, ez);\n"
                             "sensor pz = bodyDisplacement(base, O, ez, fore, T);\n"
                             "sensor_array o = orientation(nb, nt, axisZ:, axisY:, axisX:);\n"
                             "sensor MyawY = projectionM(yaw, column, O, ey, fixing = unlock:);\n"
                             "sensor MyawX = projectionM(yaw, column, O, ex, fixing = unlock:);\n"
                             "sensor FyawZ = projectionF(yaw, column, ez, fixingVector = unlockVector:);\n"
                             "sensor FshoulderZ = projectionF(shoulder, upper, ez, fixingVector = unlockVector:);\n" +
                             kGravity;
    const std::vector<double> rest = Statics(text, {"q1", "q2", "q3", "TS", "TE", "TK", "pz", "o.fiI", "o.fiJ", "o.fiK",
                                                    "MyawY", "MyawX", "FyawZ", "FshoulderZ"});
    ASSERT_EQ(rest.size(), 14u) << Messages();
    const double x2 = kL2 / 2 * std::cos(a), x3 = kL2 * std::cos(a) + kL3 / 2 * std::cos(a + b);
    EXPECT_NEAR(rest[0], 0, 1e-9);
    EXPECT_NEAR(rest[1], a, 1e-9);
    EXPECT_NEAR(rest[2], b, 1e-9);
    EXPECT_NEAR(rest[3], -kG * (2 * x2 + 1 * x3), 1e-6);
    EXPECT_NEAR(rest[4], -kG * 1 * (kL3 / 2) * std::cos(a + b), 1e-6);
    EXPECT_NEAR(rest[5], 0, 1e-6);
    EXPECT_NEAR(rest[6], kH - kL2 * std::sin(a) - kL3 * std::sin(a + b), 1e-9);
    // The tool's yaw, pitch and roll where the equilibrium left it: 0, a + b, 0.
    EXPECT_NEAR(rest[7], 0, 1e-9);
    EXPECT_NEAR(rest[8], a + b, 1e-9);
    EXPECT_NEAR(rest[9], 0, 1e-9);
    // The yaw's pin carries the whole arm's weight and, about y, the moment the shoulder's motion passes to the
    // column (the shoulder pin's load on the column and the column's weight act on the vertical axis); the shoulder
    // pin carries the upper arm and forearm.
    EXPECT_NEAR(rest[10], rest[3], 1e-6);
    EXPECT_NEAR(rest[10], -kG * (2 * x2 + 1 * x3), 1e-6);
    EXPECT_NEAR(rest[11], 0, 1e-6);
    EXPECT_NEAR(rest[12], (3 + 2 + 1) * kG, 1e-6);
    EXPECT_NEAR(rest[13], (2 + 1) * kG, 1e-6);
}

// With the yaw held too no coordinate is left to the equilibrium: the statics says so and finds no rest.
TEST_F(RobotArm, SpatialArmHeldAtEveryJointHasNoEquilibriumToFind)
{
    const std::string text = SpatialArmBodies({0, 0, 0}, {0, 0, 0}) +
                             "function hold(t[s]) = 0 [rad] + 0 [rad/s] * #t;\n"
                             "motion d1 = ideal2(hold, yaw.gamma, time);\n"
                             "motion d2 = ideal2(hold, shoulder.gamma, time);\n"
                             "motion d3 = ideal2(hold, elbow.gamma, time);\n"
                             "sensor q2 = shoulder.gamma;\n" +
                             kGravity;
    EXPECT_TRUE(Statics(text, {"q2"}).empty());
    bool said = false;
    for (const auto& entry : MessageLog::instance().entries())
        said = said || (entry.group == 2 && entry.code == 141);
    EXPECT_TRUE(said) << Messages();
}

// ---------------------------------------------------------------------------------------------------------------
// The planar arm on a carriage that slides along z on a lifting axis "lift" through A, drawn at q1 = 0.6 and
// θ2 = -0.5, its joints held by motions at those angles. The carriage (mc) and the arm weigh M g in all.
constexpr double kMc = 4, kA1 = 0.6, kA2 = -0.5;

std::string LiftedArm(const std::string& axis)
{
    return "body base = body();\nbody carriage = body();\nbody link1 = body();\nbody link2 = body();\n"
           "point A = point(0 [m], 0 [m], 0 [m]);\n"
           "point D = point(0 [m], 0 [m], -1 [m]);\n"
           "vector n = vector(0, -1, 0);\nvector ex = vector(1, 0, 0);\nvector ez = vector(0, 0, 1);\n"
           "body base < (D, n, ex, ez);\n"
           "node nc = node(A, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor tc = mainTensor(0.1 [kg m2], 0.1 [kg m2], 0.1 [kg m2]);\n"
           "MIP mc = massNode(nc, " +
           Number(kMc) +
           " [kg], tc);\n"
           "body carriage < (A, nc, mc);\n" +
           PlanarArm(kA1, kA2, "carriage") +
           "joint lift = translational(base, carriage, A, ez);\n"
           "function hold(t[s]) = 0 [rad] + 0 [rad/s] * #t;\n"
           "motion h1 = ideal2(hold, j1.gamma, time);\n"
           "motion h2 = ideal2(hold, j2.gamma, time);\n"
           "sensor q1 = j1.gamma;\nsensor q2 = j2.gamma;\nsensor s = lift.s;\n"
           "sensor T1 = projectionM(h1, link1, A, n);\n"
           "sensor T2 = projectionM(h2, link2, B, n);\n"
           "sensor Mlift = projectionM(lift, carriage, A, n);\n"
           "sensor Flift = projectionF(lift, carriage, ex);\n" +
           axis + kGravity;
}

// The holding torques against the weights' lever arms at (g + lift): τ2 = m2 c2 cos θ2, τ1 = (m1 c1 + m2 L1) cos q1
// + m2 c2 cos θ2, times (g + lift); the axis keeps the carriage from tipping under the arm's weight with
// (g + lift) (m1 x1 + m2 x2) about A and pushes it sideways with nothing.
void ExpectHeld(const std::vector<double>& v, double lift)
{
    const double g = kG + lift;
    const double x1 = kC1 * std::cos(kA1), x2 = kL1 * std::cos(kA1) + kC2 * std::cos(kA2);
    EXPECT_NEAR(v[0], 0, 1e-9);
    EXPECT_NEAR(v[1], 0, 1e-9);
    EXPECT_NEAR(v[3], g * ((kM1 * kC1 + kM2 * kL1) * std::cos(kA1) + kM2 * kC2 * std::cos(kA2)), 1e-6);
    EXPECT_NEAR(v[4], g * kM2 * kC2 * std::cos(kA2), 1e-6);
    EXPECT_NEAR(v[5], g * (kM1 * x1 + kM2 * x2), 1e-6);
    EXPECT_NEAR(v[6], 0, 1e-6);
}

const std::vector<std::string> kLiftSensors = {"q1", "q2", "s", "T1", "T2", "Mlift", "Flift"};

// In statics the carriage rests on a spring of k = 2000 N/m along the axis, free at the design place: it sinks by
// M g / k, the spring carrying the whole weight and the axis nothing along it.
TEST_F(RobotArm, HeldStillInStaticsOnASpringItTakesTheHoldingTorquesOfItsWeights)
{
    constexpr double kSpring = 2000;
    std::vector<std::string> names = kLiftSensors;
    names.push_back("Fs");
    names.push_back("Fz");
    const std::vector<double> rest =
        Statics(LiftedArm("force K = spring(base, D, carriage, A, " + Number(kSpring) +
                          " [N/m], s0 = 1 [m]);\nsensor Fs = projectionF(K, carriage, ez);\n"
                          "sensor Fz = projectionF(lift, carriage, ez);\n"),
                names);
    ASSERT_EQ(rest.size(), names.size()) << Messages();
    const double weight = (kMc + kM1 + kM2) * kG;
    EXPECT_NEAR(rest[2], -weight / kSpring, 1e-9);
    ExpectHeld(rest, 0);
    EXPECT_NEAR(rest[7], weight, 1e-6);
    EXPECT_NEAR(rest[8], 0, 1e-6);
}

// Lifted by a motion of the axis, s = 0.2 t² (0.4 m/s² upwards), the held arm's torques and the axis's moment grow
// to those of g + 0.4, and the axis's motion lifts M (g + 0.4).
TEST_F(RobotArm, LiftedByAPrescribedAxisItTakesTheTorquesOfItsWeightsUnderTheLift)
{
    std::vector<std::string> names = kLiftSensors;
    names.push_back("Fup");
    ASSERT_TRUE(RunWithConditions(LiftedArm("function up(t[s]) = 0.2 [m/s2] * #t * #t;\n"
                                            "motion raise = ideal2(up, lift.s, time);\n"
                                            "sensor Fup = projectionF(raise, carriage, ez);\n"
                                            "command run = constRK4(1 [s], 0.001 [s]);\n"),
                                  names))
        << Messages();
    ASSERT_EQ(frames.times.size(), 1001u);
    for (std::size_t i = 0; i < frames.times.size(); i += 100) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        EXPECT_NEAR(At(i, 2), 0.2 * t * t, 1e-9);
        ExpectHeld(frames.values[i], 0.4);
        EXPECT_NEAR(At(i, 7), (kMc + kM1 + kM2) * (kG + 0.4), 1e-6);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Laws with a corner. A position motion needs a law with two continuous derivatives: a ramp of the angle (its rate
// jumps) is refused with (21,4), and so is a ramp of the rate on a rate sensor. A jump of the acceleration on an
// acceleration sensor is accepted: its rate then has the corner, ω = a (t - 0.5) after 0.5 s.
struct CornerCase {
    const char* name;
    const char* law;
    std::pair<int, int> refused;  // (0, 0): accepted
};

class CorneredLaw : public RobotArm, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(CorneredLaw, IsRefusedOrFollowedAsItsSmoothnessAllows)
{
    const std::string text =
        kPlanarHead + PlanarArm(0, 0) +
        "function still(t[s]) = 0 [rad] + 0 [rad/s] * #t;\n"
        "motion d1 = ideal2(still, j1.gamma, time);\n"
        "sensor q2 = j2.gamma;\n"
        "sensor w2 = rotVelocity(link1, n, link2);\n"
        "sensor e2 = rotAcceleration(link1, n, link2);\n" +
        GetParam().law +
        "set ground = base;\ncommand run = autoRKF5(1 [s], 0.01 [s], 1e-7 [s], 0.01 [s], 1e-10, 1e-10);\n";
    const auto refused = GetParam().refused;
    if (refused.first != 0) {
        currentModelTime = 0;
        EXPECT_NE(Read(text), 0);
        bool found = false;
        for (const auto& entry : MessageLog::instance().entries())
            found = found || (entry.group == refused.first && entry.code == refused.second);
        EXPECT_TRUE(found) << Messages();
        return;
    }
    ASSERT_TRUE(RunWithConditions(text, {"q2", "w2", "e2"})) << Messages();
    ASSERT_GT(frames.times.size(), 10u);
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i], after = std::max(0.0, t - 0.5);
        SCOPED_TRACE(t);
        EXPECT_NEAR(At(i, 1), 2 * after, 1e-6);
        EXPECT_NEAR(At(i, 0), after * after, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Laws, CorneredLaw,
    ::testing::Values(CornerCase{"rampOfTheAngle",
                                 "function ramp(t[s]) = #t > 0.5 [s] -> 0.4 [rad/s] * (#t - 0.5 [s]), 0 [rad];\n"
                                 "motion d2 = ideal2(ramp, j2.gamma, time);\n",
                                 {21, 4}},
                      CornerCase{"rampOfTheRate",
                                 "function ramp(t[s]) = #t > 0.5 [s] -> 0.4 [rad/s2] * (#t - 0.5 [s]), 0 [rad/s];\n"
                                 "motion d2 = ideal2(ramp, w2, time);\n",
                                 {21, 4}},
                      CornerCase{"jumpOfTheAcceleration",
                                 "function kick(t[s]) = #t > 0.5 [s] -> 2 [rad/s2], 0 [rad/s2];\n"
                                 "motion d2 = ideal2(kick, e2, time);\n",
                                 {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same ramp of the elbow's angle written as a law through points, 0 rad until 0.5 s, 0.2 rad from 1 s: joined by
// straight lines its rate jumps at the corners, (21,4); through the Akima spline it has one continuous derivative,
// (21,41); through the C2 spline it is accepted, and the elbow passes through the points.
TEST_F(RobotArm, AnElbowLawThroughPointsIsTakenAsItsSplineAllows)
{
    const struct {
        const char* approximation;
        std::pair<int, int> refused;
    } cases[] = {{"", {21, 4}},
                 {", approximation = interpolateAkimaC1:", {21, 41}},
                 {", approximation = interpolateC2:", {0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.approximation);
        Fresh();
        const std::size_t logged = MessageLog::instance().entries().size();
        const std::string text =
            kPlanarHead + PlanarArm(0, 0) +
            "function still(t[s]) = 0 [rad] + 0 [rad/s] * #t;\n"
            "motion d1 = ideal2(still, j1.gamma, time);\n"
            "function ramp = pieceLine(list((0 [s], 0 [rad]), (0.5 [s], 0 [rad]), (1 [s], 0.2 [rad]), "
            "(2 [s], 0.2 [rad]))" +
            std::string(c.approximation) +
            ");\n"
            "motion d2 = ideal2(ramp, j2.gamma, time);\n"
            "sensor q2 = j2.gamma;\n" +
            kGravity + "command run = constRK4(1.5 [s], 0.001 [s]);\n";
        if (c.refused.first != 0) {
            currentModelTime = 0;
            EXPECT_NE(Read(text), 0);
            const auto& entries = MessageLog::instance().entries();
            bool found = false;
            for (std::size_t k = logged; k < entries.size(); ++k)
                found = found || (entries[k].group == c.refused.first && entries[k].code == c.refused.second);
            EXPECT_TRUE(found) << Messages();
            continue;
        }
        ASSERT_TRUE(RunWithConditions(text, {"q2"})) << Messages();
        ASSERT_EQ(frames.times.size(), 1501u);
        EXPECT_NEAR(At(500, 0), 0, 1e-9);
        EXPECT_NEAR(At(1000, 0), 0.2, 1e-9);
    }
}

}  // namespace
