// A planar two-link arm driven by motions on its joints, read from model text and run as a user runs it, against
// what a robotics engineer works out by hand: its joints following laws of time under every kind of integrator (the
// torques of the closed-form inverse dynamics τ = M(q) q̈ + C(q, q̇) q̇ + G(q), the pins' loads by Newton-Euler), its
// elbow prescribed by its angle, rate or acceleration, sprung as well, coupled to the shoulder, servoed, frozen,
// and switched off halfway; the forces and accelerations that start it from rest; the arm placed by its tool (the
// inverse kinematics); on a lifting axis, held still in statics on a spring and lifted by a motion (holding torques
// of m g lever arms, the axis's force and moment); and laws with a corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mechanics/bodies/dmsBody.h"
#include "model/commands/dmsCommand.h"
#include "tests/mechanics/motions/ArmRunFixture.h"
#include "tests/mechanics/motions/PlanarArm.h"

namespace {

using namespace robotarm;

class RobotArm : public ArmRunTest {};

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
                                           // The same law on a sensor that stands for the elbow's angle.
                                           LevelCase{"angleThroughAReference",
                                                     "function f2(t[s]) = 0.1 [rad] * (1 - cos(2 [rad/s] * #t));\n"
                                                     "motion d2 = ideal2(f2, q2, time);\n",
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

// The same release under the multistep and implicit methods, which carry a history of past steps across the
// reform: the energy the swinging link keeps after it is kept to each method's order, its largest error falling
// four times (second order: Gear, Park) or twice (implicit Euler) when the step is halved.
struct ReleaseOrderCase {
    const char* name;
    const char* method;  // the command's keyword and the arguments after the step
    double ratio;
};

class ReleasedElbowOrder : public RobotArm, public ::testing::WithParamInterface<ReleaseOrderCase> {
protected:
    // The largest departure from the energy of the free link over the frames after the release.
    double EnergyError(double step)
    {
        Fresh();
        const std::string text = kPlanarHead + PlanarArm(0, 0) +
                                 "function f1(t[s]) = 0 [rad] + 0 [rad/s] * #t;\n"
                                 "function f2(t[s]) = 0.3 [rad/s] * #t;\n"
                                 "motion d1 = ideal2(f1, j1.gamma, time);\n"
                                 "motion d2 = ideal2(f2, j2.gamma, time);\n"
                                 "reform release = motionsOff(list(d2));\n"
                                 "event at = reformsBySensor(list(release), time, 1 [s]);\n"
                                 "sensor q2 = j2.gamma;\n"
                                 "sensor w2 = derivative(q2);\n" +
                                 kGravity + "command run = " + GetParam().name + "(2 [s], " + Number(step) + " [s]" +
                                 GetParam().method + ");\n";
        EXPECT_TRUE(RunWithConditions(text, {"q2", "w2"})) << Messages();
        const double JB = kI2 + kM2 * kC2 * kC2;
        const double energy = 0.5 * JB * 0.3 * 0.3 + kM2 * kG * kC2 * std::sin(0.3);
        double worst = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i)
            if (frames.times[i] > 1 + 1e-9) {
                const double q = At(i, 0), w = At(i, 1);
                worst = std::max(worst, std::abs(0.5 * JB * w * w + kM2 * kG * kC2 * std::sin(q) - energy));
            }
        EXPECT_GT(frames.times.size(), 1000u);
        return worst;
    }
};

TEST_P(ReleasedElbowOrder, KeepsTheFreeLinksEnergyToTheMethodsOrder)
{
    const double coarse = EnergyError(1e-3), fine = EnergyError(5e-4);
    ASSERT_GT(fine, 0);
    EXPECT_NEAR(coarse / fine, GetParam().ratio, 0.15 * GetParam().ratio) << coarse << " " << fine;
}

INSTANTIATE_TEST_SUITE_P(Methods, ReleasedElbowOrder,
                         ::testing::Values(ReleaseOrderCase{"constGear", ", 4", 4},
                                           ReleaseOrderCase{"constPARK", ", 2", 4},
                                           ReleaseOrderCase{"implicitEULER", "", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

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
    // The lift by its place along the axis, or by its speed 0.4 t on a velocity sensor.
    const char* laws[] = {"function up(t[s]) = 0.2 [m/s2] * #t * #t;\n"
                          "motion raise = ideal2(up, lift.s, time);\n",
                          "sensor speed = transVelocity(base, ez, carriage, A);\n"
                          "function up(t[s]) = 0.4 [m/s2] * #t;\n"
                          "motion raise = ideal2(up, speed, time);\n"};
    for (const char* law : laws) {
        SCOPED_TRACE(law);
        Fresh();
        ASSERT_TRUE(RunWithConditions(LiftedArm(std::string(law) + "sensor Fup = projectionF(raise, carriage, ez);\n"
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

// A link spun up by a motion on its hinge, q = t² rad, until a reform welds it to the ground at 0.5 s (the hinge
// frozen, or the two bodies fixed together): the motion and the hinge then lie within one rigid body and take no
// part in the run, so they carry nothing from then on, not the loads of their last step (J q̈ = 1.1 · 2 N m for
// the motion, a pin load of m sqrt((r q̈)² + (r q̇²)²) = sqrt(4 + 1) N for the hinge).
TEST_F(RobotArm, AMotionAndAHingeWithinOneWeldedBodyCarryNothingOnceWelded)
{
    const std::string head = "body base = body();\nbody arm = body();\n"
                             "point P = point(0 [m], 0 [m], 0 [m]);\nvector ez = vector(0, 0, 1);\n"
                             "body base < (P, ez);\n"
                             "point C = point(1 [m], 0 [m], 0 [m]);\nnode cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t = mainTensor(0.1 [kg m2], 0.1 [kg m2], 0.1 [kg m2]);\n"
                             "MIP m = massNode(cm, 1 [kg], t);\nbody arm < (C, cm, m);\n"
                             "joint hinge = rotational(base, arm, P, ez);\n"
                             "function spin(t[s]) = 1 [rad/s2] * #t * #t;\n"
                             "motion drive = ideal2(spin, hinge.gamma, time);\n"
                             "sensor T = projectionM(drive, arm, P, ez);\nsensor F = magnitudeF(hinge, arm);\n";
    const char* welds[] = {"reform weld = jointsFreeze(list(hinge));\n",
                           "reform weld = fixingBodies(list(base, arm));\n"};
    for (const char* weld : welds) {
        SCOPED_TRACE(weld);
        Fresh();
        const std::string text = head + weld + "event at = reformsBySensor(list(weld), time, 0.5 [s]);\n" +
                                 "set ground = base;\ncommand run = constRK4(1 [s], 0.001 [s]);\n";
        ASSERT_TRUE(RunWithConditions(text, {"T", "F"})) << Messages();
        ASSERT_NEAR(frames.times.back(), 1, 1e-9);
        bool before = false, after = false;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double time = frames.times[i];
            SCOPED_TRACE(time);
            if (time < 0.5 - 1e-9 && time > 0.1) {
                EXPECT_NEAR(At(i, 0), 2.2, 1e-6);
                EXPECT_NEAR(At(i, 1), std::sqrt(4 + std::pow(2 * time, 4)), 1e-6);
                before = true;
            } else if (time > 0.5 + 1e-9) {
                ASSERT_NEAR(At(i, 0), 0, 1e-12);
                ASSERT_NEAR(At(i, 1), 0, 1e-12);
                after = true;
            }
        }
        EXPECT_TRUE(before && after);
    }
}
