// The yaw-shoulder-elbow arm driven by motions on its joints, read from model text and run as a user runs it, against
// what a robotics engineer works out by hand: its tool point's place and velocity by the forward kinematics; the
// tool's orientation angles of every sequence, both ways round, through a pose near gimbal lock and past full turns,
// against the rotation composed by hand, their rates and second rates against the tool's angular velocity and
// acceleration; its elbow driven through the tool's orientation instead of its own pin; and the arm held still in
// statics (the holding torques of its weights' levers and its pins' loads), or held at every joint, with no rest left
// to find.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "tests/mechanics/motions/ArmRunFixture.h"
#include "tests/mechanics/motions/PlanarArm.h"
#include "tests/mechanics/motions/SpatialArm.h"

namespace {

using namespace robotarm;

class SpatialArmRun : public ArmRunTest {};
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

class SpatialArm : public ArmRunTest {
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
class PitchDrive : public ArmRunTest, public ::testing::WithParamInterface<const char*> {};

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
TEST_F(SpatialArmRun, SpatialArmHeldStillInStaticsTakesTheTorquesOfItsWeightsLevers)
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
TEST_F(SpatialArmRun, SpatialArmHeldAtEveryJointHasNoEquilibriumToFind)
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

}  // namespace
