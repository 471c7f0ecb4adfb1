// Mechanisms of one joint kind each in dynamic runs read from model text, against closed forms: the
// output rate of a Cardan joint, cos β / (1 - sin²β sin²θ), and of the constant-velocity joints, also
// driven by a moment (T / (J1 + J2)); a pendulum about an inclined axis (its energy and its half period from the
// complete elliptic integral); a spherical pendulum set moving sideways (its energy, its vertical angular momentum and
// its length kept); a heavy symmetric top set spinning for steady precession (its lean, its rate round the vertical and
// the load on its ball); a slider on a prescribed law of position, velocity or acceleration, also from a table file in
// other units, whose motion pushes it with m a - F; a body turned by a moment about a general axis, its inertia given
// as a full tensor in a turned node off the axis and as that mass mirrored in a plane; a hinged bar held by a rod (the
// reactions of hand statics); a block on a planar user joint on an incline; a nut on a screw in CGS units; a slider on
// a second-order servo channel, also held by its acceleration, rate and travel limits; a slider held by a motion on a
// sensor of another driven slider, at each pair of levels; the start of a motion solved before a run that has no
// conditions; a body under a general load on each of several joints, which moves only along their free coordinates; a
// Cardan cross driven by a moment (its rate ratio and the energy of the work); a body on a user joint with one turn
// locked, bending freely about the other two axes with the energy of the moment's work; two shafts on ball joints
// coupled by a rotation exchange, swung far out of line with the energy of the work; and a body in a central
// field on its circular orbit and falling in a variable parallel field.
#include <gsl/gsl_sf_ellint.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "base/Rotation.h"
#include "solver/core/RunDriver.h"
#include "tests/mechanics/motions/ShaftsText.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kG = 9.80665;

// A 2 kg slider on a guide along x from the base.
constexpr const char* kSlider = "body base = body();\n"
                                "body sl = body();\n"
                                "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                "vector ex = vector(1, 0, 0);\n"
                                "body base < (O, ex);\n"
                                "point C = point(0 [m], 0 [m], 0 [m]);\n"
                                "node n = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                                "tensor t = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\n"
                                "MIP m = massNode(n, 2 [kg], t);\n"
                                "body sl < (C, n, m);\n"
                                "joint guide = translational(base, sl, O, ex);\n";

// The slider pushed along its guide by 5 N.
const std::string kPushedSlider = std::string(kSlider) + "scalar F = 5 [N];\n"
                                                         "force push = force(sl, C, ex, F, list());\n";

class ClosedFormMechanism : public sensorrun::SensorRunTest {
protected:
    // As Run, with the model's initial conditions solved after fixing, as the program does before a run.
    bool RunWithConditions(const std::string& text, const std::vector<std::string>& names)
    {
        return ReadRecording(text, names) && RunRecordedWithConditions(frames);
    }
    double At(std::size_t frame, std::size_t sensor) const { return frames.values[frame][sensor]; }
    void ExpectAllValid() const
    {
        for (const auto& row : frames.valid)
            for (char valid : row)
                ASSERT_TRUE(valid);
    }
};

struct CouplingCase {
    const char* name;
    const char* joint;
    bool cardan;  // the output rate of a Cardan cross whose first arm stands across the shafts' plane
};

class ShaftCoupling : public ClosedFormMechanism, public ::testing::WithParamInterface<CouplingCase> {};

TEST_P(ShaftCoupling, TurnsTheOutputShaftAtTheRateOfItsKinematics)
{
    ASSERT_TRUE(Run(ShaftsText(GetParam().joint), {"w1", "w2"})) << Last();
    ASSERT_EQ(frames.times.size(), 2001u);
    ExpectAllValid();
    const double beta = std::numbers::pi / 6;
    for (std::size_t i = 0; i < frames.times.size(); i += 25) {
        const double theta = 2 * frames.times[i];
        const double s = std::sin(beta) * std::sin(theta);
        const double ratio = GetParam().cardan ? std::cos(beta) / (1 - s * s) : 1.0;
        EXPECT_NEAR(At(i, 0), 2, 1e-9) << frames.times[i];
        EXPECT_NEAR(At(i, 1), 2 * ratio, 1e-7) << frames.times[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Joints, ShaftCoupling,
    ::testing::Values(CouplingCase{"cardan", "joint cross = cardan(s1, s2, O, ez, a2, ey);\n", true},
                      CouplingCase{"ideal", "joint cross = ideal(s1, s2, O, ez, a2);\n", false},
                      CouplingCase{"rotTransfer", "joint cross = rotTransfer(s1, s2, O, ez, O, a2);\n", false},
                      CouplingCase{"transCardan", "joint cross = transCardan(s1, s2, O, ez, a2, ey);\n", true},
                      CouplingCase{"transIdeal", "joint cross = transIdeal(s1, s2, O, ez, a2);\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The same shafts turned from rest by a moment of 0.5 N m on the first in place of the law: a
// constant-velocity coupling keeps both at one rate, so they spin up together at α = T / (J1 + J2), J1 = 0.02 and
// J2 = 0.01 sin²β + 0.02 cos²β = 0.0175 kg m² about their axes, and the coupling alone turns the second shaft,
// with J2 α about its axis.
class TorqueCoupling : public ClosedFormMechanism, public ::testing::WithParamInterface<CouplingCase> {};

TEST_P(TorqueCoupling, SpinsBothShaftsUpWithTheirJointInertia)
{
    std::string text = ShaftsText(GetParam().joint);
    const std::string law = "function turn(t[s]) = 2 [rad/s] * #t;\nmotion drive = ideal2(turn, j1.gamma, time);\n";
    text.replace(text.find(law), law.size(),
                 "scalar T = 0.5 [N m];\nforce drive = moment(s1, O, ez, T, list());\n"
                 "sensor tm = projectionM(cross, s2, C2, a2, fixing = unlock:);\n");
    ASSERT_TRUE(Run(text, {"w1", "w2", "tm"})) << Last();
    ExpectAllValid();
    const double j1 = 0.02, j2 = 0.01 * 0.25 + 0.02 * 0.75, alpha = 0.5 / (j1 + j2);
    for (std::size_t i = 0; i < frames.times.size(); i += 100) {
        const double t = frames.times[i];
        EXPECT_NEAR(At(i, 0), alpha * t, 1e-8) << t;
        EXPECT_NEAR(At(i, 1), alpha * t, 1e-8) << t;
        EXPECT_NEAR(At(i, 2), j2 * alpha, 1e-8) << t;
    }
}

// A Cardan cross driven by the same moment passes no constant rate: at every frame the second shaft turns at
// the first's rate times cos β / (1 - sin²β sin²θ1), and the work of the moment, T θ1, is the two shafts'
// kinetic energy.
class TorqueCardan : public ClosedFormMechanism, public ::testing::WithParamInterface<CouplingCase> {};

TEST_P(TorqueCardan, KeepsItsKinematicsAndTheEnergyOfTheWork)
{
    std::string text = ShaftsText(GetParam().joint);
    const std::string law = "function turn(t[s]) = 2 [rad/s] * #t;\nmotion drive = ideal2(turn, j1.gamma, time);\n";
    text.replace(text.find(law), law.size(),
                 "scalar T = 0.5 [N m];\nforce drive = moment(s1, O, ez, T, list());\nsensor g1 = j1.gamma;\n");
    ASSERT_TRUE(Run(text, {"w1", "w2", "g1"})) << Last();
    ExpectAllValid();
    const double j1 = 0.02, j2 = 0.01 * 0.25 + 0.02 * 0.75, beta = std::numbers::pi / 6;
    ASSERT_GT(At(frames.times.size() - 1, 2), 2.0);
    for (std::size_t i = 0; i < frames.times.size(); i += 100) {
        const double w1 = At(i, 0), w2 = At(i, 1), theta = At(i, 2);
        const double s = std::sin(beta) * std::sin(theta);
        EXPECT_NEAR(w2, w1 * std::cos(beta) / (1 - s * s), 1e-7) << frames.times[i];
        EXPECT_NEAR(0.5 * j1 * w1 * w1 + 0.5 * j2 * w2 * w2, 0.5 * theta, 1e-7) << frames.times[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Joints, TorqueCardan,
    ::testing::Values(CouplingCase{"cardan", "joint cross = cardan(s1, s2, O, ez, a2, ey);\n", true},
                      CouplingCase{"transCardan", "joint cross = transCardan(s1, s2, O, ez, a2, ey);\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Joints, TorqueCoupling,
    ::testing::Values(CouplingCase{"ideal", "joint cross = ideal(s1, s2, O, ez, a2);\n", false},
                      CouplingCase{"rotTransfer", "joint cross = rotTransfer(s1, s2, O, ez, O, a2);\n", false},
                      CouplingCase{"rotTransferApart", "joint cross = rotTransfer(s1, s2, C1, ez, C2, a2);\n", false},
                      CouplingCase{"transIdeal", "joint cross = transIdeal(s1, s2, O, ez, a2);\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The same shafts on a constant-velocity coupling (fixed or plunging): its bend coordinates "fiX" and "fiY", the
// rotation vector of the second shaft's frame against the first's in the first's axes, keep the length β of the
// bend, and as the first shaft turns at 2 rad/s their direction turns back at 2 rad/s in its axes.
TEST_F(ClosedFormMechanism, ConstantVelocityCouplingsKeepTheirBendAndTurnItBackAgainstTheFirstShaft)
{
    for (const char* joint :
         {"joint cross = ideal(s1, s2, O, ez, a2);\n", "joint cross = transIdeal(s1, s2, O, ez, a2);\n"}) {
        SCOPED_TRACE(joint);
        Fresh();
        std::string text = ShaftsText(joint);
        text.insert(text.find("set ground"), "sensor fx = cross.fiX;\nsensor fy = cross.fiY;\n");
        ASSERT_TRUE(Run(text, {"fx", "fy"})) << Last();
        ExpectAllValid();
        const double beta = std::numbers::pi / 6, start = std::atan2(At(0, 1), At(0, 0));
        for (std::size_t i = 0; i < frames.times.size(); i += 25) {
            SCOPED_TRACE(frames.times[i]);
            EXPECT_NEAR(std::hypot(At(i, 0), At(i, 1)), beta, 1e-9);
            const double turned = std::remainder(std::atan2(At(i, 1), At(i, 0)) - start, 2 * std::numbers::pi);
            EXPECT_NEAR(turned, std::remainder(-2 * frames.times[i], 2 * std::numbers::pi), 1e-8);
        }
    }
}

// A 2 kg bob 0.8 m from a hinge whose axis rises 30° from the horizontal, let go 0.5 rad from the bottom:
// it swings as a plane pendulum under g cos 30°. Its rate obeys J ω² / 2 = m g' L (cos φ - cos φ0)
// (φ the angle from the bottom, J = m L² + 1e-6 kg m²), and it comes to the far turning point after
// half the period 4 √(J / (m g' L)) K(sin(φ0 / 2)).
TEST_F(ClosedFormMechanism, PendulumAboutAnInclinedAxisSwingsUnderTheGravityAcrossIt)
{
    const std::string text = "body base = body();\n"
                             "body arm = body();\n"
                             "point pivot = point(0 [m], 0 [m], 0 [m]);\n"
                             "scalar al = 30 [deg];\n"
                             "vector axis = vector(cos(al) * 1 [m], 0 [m], sin(al) * 1 [m]);\n"
                             "body base < (pivot, axis);\n"
                             "scalar L = 0.8 [m];\n"
                             "scalar th0 = 0.5 [rad];\n"
                             "point centre = point(L * sin(al) * cos(th0), -L * sin(th0), -L * cos(al) * cos(th0));\n"
                             "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-6 [kg m2], 1e-6 [kg m2], 1e-6 [kg m2]);\n"
                             "MIP bob = massNode(cm, 2 [kg], inertia);\n"
                             "body arm < (centre, cm, bob);\n"
                             "joint hinge = rotational(base, arm, pivot, axis);\n"
                             "sensor g = hinge.gamma;\n"
                             "sensor w = rotVelocity(base, axis, arm);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n"
                             "command run = constRK4(1.5 [s], 0.0005 [s]);\n";
    ASSERT_TRUE(Run(text, {"g", "w"})) << Last();
    ExpectAllValid();
    const double m = 2, L = 0.8, phi0 = 0.5, g = kG * std::cos(std::numbers::pi / 6), J = m * L * L + 1e-6;
    std::size_t far = 0;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double phi = phi0 - At(i, 0);
        EXPECT_NEAR(J * At(i, 1) * At(i, 1) / 2, m * g * L * (std::cos(phi) - std::cos(phi0)), 1e-8) << frames.times[i];
        if (At(i, 0) > At(far, 0))
            far = i;
    }
    EXPECT_NEAR(At(far, 0), 2 * phi0, 1e-6);
    const double half = 2 * std::sqrt(J / (m * g * L)) * gsl_sf_ellint_Kcomp(std::sin(phi0 / 2), GSL_PREC_DOUBLE);
    EXPECT_NEAR(frames.times[far], half, 0.0006);
}

// A 1.5 kg bob (1e-4 kg m² about its centre) 1 m from a ball joint, at (0.6, 0, -0.8) m, pushed sideways
// at 1.2 m/s (so turning at 1.2 rad/s about (0.8, 0, 0.6)): its length stays, and so do its energy
// ½ m v² + ½ I ω² + m g z = 1.08 + 7.2e-5 - 11.76798 J and its angular momentum about the vertical,
// m (x vy - y vx) + I ωz = 1.08 + 7.2e-5 kg m²/s.
TEST_F(ClosedFormMechanism, SphericalPendulumKeepsItsLengthEnergyAndVerticalMomentum)
{
    const std::string text = "body base = body();\n"
                             "body bob = body();\n"
                             "point pivot = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (pivot, ex, ey, ez);\n"
                             "point P0 = point(0.6 [m], 0 [m], -0.8 [m]);\n"
                             "node cm = node(P0, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-4 [kg m2], 1e-4 [kg m2], 1e-4 [kg m2]);\n"
                             "MIP m = massNode(cm, 1.5 [kg], inertia);\n"
                             "body bob < (P0, cm, m);\n"
                             "joint ball = spherical(base, bob, pivot);\n"
                             "condition push = transVelocity(base, ey, bob, P0, 1.2 [m/s], velComponents = "
                             "oneComponent:);\n"
                             "sensor r = distance(pivot, P0);\n"
                             "sensor ke = kEnergy();\n"
                             "sensor x = bodyDisplacement(base, pivot, ex, bob, P0);\n"
                             "sensor y = bodyDisplacement(base, pivot, ey, bob, P0);\n"
                             "sensor z = bodyDisplacement(base, pivot, ez, bob, P0);\n"
                             "sensor vx = transVelocity(base, ex, bob, P0);\n"
                             "sensor vy = transVelocity(base, ey, bob, P0);\n"
                             "sensor wz = rotVelocity(base, ez, bob);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n"
                             "command run = constRK4(3 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"r", "ke", "x", "y", "z", "vx", "vy", "wz"})) << Last();
    ExpectAllValid();
    const double m = 1.5;
    bool sideways = false;
    for (std::size_t i = 0; i < frames.times.size(); i += 10) {
        SCOPED_TRACE(frames.times[i]);
        EXPECT_NEAR(At(i, 0), 1, 1e-9);
        EXPECT_NEAR(At(i, 1) + m * kG * At(i, 4), 1.08 + 7.2e-5 - m * kG * 0.8, 1e-7);
        EXPECT_NEAR(m * (At(i, 2) * At(i, 6) - At(i, 3) * At(i, 5)) + 1e-4 * At(i, 7), 1.08 + 7.2e-5, 1e-7);
        sideways = sideways || std::abs(At(i, 3)) > 0.1;
    }
    EXPECT_TRUE(sideways);
}

// The axes Rz(a) Rx(b) Rz(c), row by row.
std::array<std::array<double, 3>, 3> TopAxes(double a, double b, double c)
{
    const auto z = [](double t) {
        return std::array<std::array<double, 3>, 3>{
            {{std::cos(t), -std::sin(t), 0}, {std::sin(t), std::cos(t), 0}, {0, 0, 1}}};
    };
    const std::array<std::array<double, 3>, 3> x{
        {{1, 0, 0}, {0, std::cos(b), -std::sin(b)}, {0, std::sin(b), std::cos(b)}}};
    const auto product = [](const auto& p, const auto& q) {
        std::array<std::array<double, 3>, 3> out{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    out[i][j] += p[i][k] * q[k][j];
        return out;
    };
    return product(product(z(a), x), z(c));
}

// A heavy symmetric top on a ball joint: 1 kg, its centre l = 0.1 m from the pivot on its axis e3, which
// leans θ from the vertical; 1e-3 kg m² across the axis and 2e-3 kg m² about it at the centre, so
// I1 = 1e-3 + m l² about the pivot. Set turning at ω = Ω ez + ψ' e3 with the spin of steady precession,
// m g l = Ω (I3 ω3 - I1 Ω cos θ), ω3 = ψ' + Ω cos θ, it keeps its lean and its centre goes round the
// vertical at Ω: x + i y = l sin θ e^(iΩt), z = l cos θ. The ball carries the weight and the centripetal
// force of that circle, m (-Ω² x, -Ω² y, g). Its z-x-z angles from the ground show the lean as the
// middle angle and the precession in the first; its kinetic energy stays that of the set turning; the
// strength outputs of the ball on the top give that load about the centre on the top's spinning axes.
TEST_F(ClosedFormMechanism, TopSetSpinningForSteadyPrecessionKeepsItsLeanAndGoesRoundAtItsRate)
{
    struct Case {
        double lean, rate;
    };
    for (const Case c : {Case{std::numbers::pi / 6, 5.0}, Case{std::numbers::pi / 3, -3.0}}) {
        SCOPED_TRACE(c.rate);
        Fresh();
        const double m = 1, l = 0.1, across = 1e-3, about = 2e-3, th = c.lean, W = c.rate;
        const double I1 = across + m * l * l;
        const double w3 = (m * kG * l + I1 * W * W * std::cos(th)) / (about * W);
        const double spin = w3 - W * std::cos(th);
        const double wx = spin * std::sin(th), wz = W + spin * std::cos(th);
        const double w = std::hypot(wx, wz);
        const auto number = [](double v) {
            char text[64];
            std::snprintf(text, sizeof text, "%.17g", v);
            return std::string(text);
        };
        const std::string text = "body base = body();\n"
                                 "body top = body();\n"
                                 "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                 "vector ex = vector(1, 0, 0);\n"
                                 "vector ey = vector(0, 1, 0);\n"
                                 "vector ez = vector(0, 0, 1);\n"
                                 "vector turning = vector(" +
                                 number(wx / w) + ", 0, " + number(wz / w) +
                                 ");\n"
                                 "body base < (O, ex, ey, ez, turning);\n"
                                 "point C = point(" +
                                 number(l * std::sin(th)) + " [m], 0 [m], " + number(l * std::cos(th)) +
                                 " [m]);\n"
                                 "node cm = node(C, 0 [rad], " +
                                 number(th) +
                                 " [rad], 0 [rad]);\n"
                                 "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 2e-3 [kg m2]);\n"
                                 "MIP mass = massNode(cm, 1 [kg], inertia);\n"
                                 "body top < (C, cm, mass);\n"
                                 "joint ball = spherical(base, top, O);\n"
                                 "vector down = vector(0, 0, -1);\n"
                                 "gravity earth = parallel(down);\n"
                                 "condition spin = rotVelocity(base, turning, top, " +
                                 number(w) +
                                 " [rad/s]);\n"
                                 "sensor x = bodyDisplacement(base, O, ex, top, C);\n"
                                 "sensor y = bodyDisplacement(base, O, ey, top, C);\n"
                                 "sensor z = bodyDisplacement(base, O, ez, top, C);\n"
                                 "sensor wz = rotVelocity(base, ez, top);\n"
                                 "sensor fx = projectionF(ball, top, ex, fixingVector = unlockVector:);\n"
                                 "sensor fy = projectionF(ball, top, ey, fixingVector = unlockVector:);\n"
                                 "sensor fz = projectionF(ball, top, ez, fixingVector = unlockVector:);\n"
                                 "node ground = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "body base < (ground);\n"
                                 "sensor_array turn = orientation(ground, cm, axisZ:, axisX:, axisZ:);\n"
                                 "sensor ke = kEnergy();\n"
                                 "sensor_array load = forces(ball, top, cm);\n"
                                 "set ground = base;\n"
                                 "command run = constRK4(1 [s], 0.0001 [s]);\n";
        ASSERT_TRUE(RunWithConditions(text, {"x", "y", "z", "wz", "fx", "fy", "fz", "turn.fiI", "turn.fiJ", "ke",
                                             "load.Fx", "load.Fy", "load.Fz", "load.Mx", "load.My", "load.Mz"}))
            << Last();
        ASSERT_EQ(frames.times.size(), 10001u);
        ExpectAllValid();
        const double r = l * std::sin(th);
        const double energy = 0.5 * across * (w * w - w3 * w3) + 0.5 * about * w3 * w3 + 0.5 * m * W * W * r * r;
        for (std::size_t i = 0; i < frames.times.size(); i += 500) {
            const double t = frames.times[i];
            SCOPED_TRACE(t);
            EXPECT_NEAR(At(i, 0), r * std::cos(W * t), 1e-8);
            EXPECT_NEAR(At(i, 1), r * std::sin(W * t), 1e-8);
            EXPECT_NEAR(At(i, 2), l * std::cos(th), 1e-8);
            EXPECT_NEAR(At(i, 3), wz, 1e-6);
            EXPECT_NEAR(At(i, 4), -m * W * W * r * std::cos(W * t), 1e-6);
            EXPECT_NEAR(At(i, 5), -m * W * W * r * std::sin(W * t), 1e-6);
            EXPECT_NEAR(At(i, 6), m * kG, 1e-6);
            // The lean about y is z-x-z (π/2, lean, -π/2); the precession adds Ω t to the first angle.
            EXPECT_NEAR(std::remainder(At(i, 7) - (std::numbers::pi / 2 + W * t), 2 * std::numbers::pi), 0, 1e-8);
            EXPECT_NEAR(At(i, 8), th, 1e-8);
            EXPECT_NEAR(At(i, 9), energy, 1e-6 * energy);
            // The ball's load reduced to the centre and taken on the top's own axes, which turn as
            // Rz(π/2 + Ω t) Rx(lean) Rz(-π/2 + ψ' t): force F and moment (O - C) x F.
            const double F[3] = {-m * W * W * r * std::cos(W * t), -m * W * W * r * std::sin(W * t), m * kG};
            const double d[3] = {-r * std::cos(W * t), -r * std::sin(W * t), -l * std::cos(th)};
            const double M[3] = {d[1] * F[2] - d[2] * F[1], d[2] * F[0] - d[0] * F[2], d[0] * F[1] - d[1] * F[0]};
            const auto axes = TopAxes(std::numbers::pi / 2 + W * t, th, -std::numbers::pi / 2 + spin * t);
            for (int k = 0; k < 3; ++k) {
                const double alongF = axes[0][k] * F[0] + axes[1][k] * F[1] + axes[2][k] * F[2];
                const double alongM = axes[0][k] * M[0] + axes[1][k] * M[1] + axes[2][k] * M[2];
                EXPECT_NEAR(At(i, 10 + k), alongF, 1e-6) << k;
                EXPECT_NEAR(At(i, 13 + k), alongM, 1e-6) << k;
            }
        }
    }
}

// A 2 kg slider on a guide along x, pushed by 5 N along x, follows a prescribed law of its position, its
// velocity or its acceleration; the motion pushes it with m a - F, a its acceleration by the law.
struct LawCase {
    const char* name;
    const char* lines;      // the law "law" and the sensors it needs (after the slider's sensors)
    const char* regulated;  // the regulated sensor
    double (*position)(double t);
    double (*acceleration)(double t);
};

class PrescribedSlider : public ClosedFormMechanism, public ::testing::WithParamInterface<LawCase> {};

TEST_P(PrescribedSlider, FollowsItsLawAndTakesTheForceOfItsAcceleration)
{
    const std::string text = std::string(kPushedSlider) +
                             std::string("sensor s = guide.s;\n"
                                         "sensor a = transAcceleration(base, ex, sl, C);\n") +
                             GetParam().lines + "motion drive = ideal2(law, " + GetParam().regulated +
                             ", time);\n"
                             "sensor R = projectionF(drive, sl, ex);\n"
                             "set ground = base;\n"
                             "command run = constRK4(1 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Run(text, {"s", "a", "R"})) << Last();
    ASSERT_EQ(frames.times.size(), 1001u);
    ExpectAllValid();
    for (std::size_t i = 0; i < frames.times.size(); i += 20) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        EXPECT_NEAR(At(i, 0), GetParam().position(t), 1e-9);
        EXPECT_NEAR(At(i, 1), GetParam().acceleration(t), 1e-8);
        EXPECT_NEAR(At(i, 2), 2 * GetParam().acceleration(t) - 5, 1e-7);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, PrescribedSlider,
    ::testing::Values(
        LawCase{"position", "function law(t[s]) = 0.1 [m] * sin(3 [rad/s] * #t);\n", "guide.s",
                [](double t) { return 0.1 * std::sin(3 * t); }, [](double t) { return -0.9 * std::sin(3 * t); }},
        LawCase{"positionByReference", "function law(t[s]) = 0.1 [m] * sin(3 [rad/s] * #t);\nsensor y = guide.s;\n",
                "y", [](double t) { return 0.1 * std::sin(3 * t); }, [](double t) { return -0.9 * std::sin(3 * t); }},
        LawCase{"velocity",
                "function law(t[s]) = 0.3 [m/s] * sin(3 [rad/s] * #t);\nsensor y = transVelocity(base, ex, sl, C);\n",
                "y", [](double t) { return 0.1 * (1 - std::cos(3 * t)); },
                [](double t) { return 0.9 * std::cos(3 * t); }},
        LawCase{"acceleration",
                "function law(t[s]) = -0.9 [m/s2] * sin(3 [rad/s] * #t);\nsensor y = transAcceleration(base, ex, sl, "
                "C);\n",
                "y", [](double t) { return 0.1 * std::sin(3 * t) - 0.3 * t; },
                [](double t) { return -0.9 * std::sin(3 * t); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The slider on a law of its position read from a table file of s = 0.1 t² written in millimetres over
// milliseconds: every smooth spline kind through the table's points gives the parabola back, so the
// slider follows s = 0.1 t², accelerates at 0.2 m/s² and the motion pushes it with m a - F = -4.6 N.
TEST_F(ClosedFormMechanism, SliderOnATabulatedLawInOtherUnitsFollowsItAndTakesTheForceOfItsAcceleration)
{
    mekvora::test::TempDir folder;
    const std::string file = (folder / "law.tbl").string();
    std::string table = "2\nt[ms]\ts[mm]\n";
    for (int k = 0; k <= 12; ++k)
        table += std::to_string(k * 100) + " " + std::to_string(0.1 * (k * 0.1) * (k * 0.1) * 1000) + "\n";
    mekvora::test::writeFile(file, table);
    for (const char* spline : {"interpolateC2:", "interpolateC3:", "interpolateAkimaC2:"}) {
        SCOPED_TRACE(spline);
        Fresh();
        const std::string text = std::string(kPushedSlider) +
                                 "sensor s = guide.s;\n"
                                 "sensor v = transVelocity(base, ex, sl, C);\n"
                                 "function law = tablePieceLine(\"" +
                                 file + "\", approximation = " + spline +
                                 ");\n"
                                 "motion drive = ideal2(law, guide.s, time);\n"
                                 "sensor R = projectionF(drive, sl, ex);\n"
                                 "set ground = base;\n"
                                 "command run = constRK4(1 [s], 0.001 [s]);\n";
        ASSERT_TRUE(Run(text, {"s", "v", "R"})) << Last();
        ASSERT_EQ(frames.times.size(), 1001u);
        ExpectAllValid();
        for (std::size_t i = 0; i < frames.times.size(); i += 50) {
            const double t = frames.times[i];
            SCOPED_TRACE(t);
            EXPECT_NEAR(At(i, 0), 0.1 * t * t, 1e-9);
            EXPECT_NEAR(At(i, 1), 0.2 * t, 1e-8);
            EXPECT_NEAR(At(i, 2), 2 * 0.2 - 5, 1e-7);
        }
    }
}

// Two shafts on hinges about z, the first (0.02 kg m²) turned by 1 N m, the second (0.5 kg m²) held at
// half the first's angle by a motion between two named references to the hinges' angles: the reference
// stands for the angle it names, so (J1 + J2 / 4) α1 = M, and the second shaft's hinge carries J2 α1 / 2.
TEST_F(ClosedFormMechanism, MotionBetweenNamedReferencesToJointAnglesCouplesTheShafts)
{
    const std::string text = "body base = body();\n"
                             "body g1 = body();\n"
                             "body g2 = body();\n"
                             "point O1 = point(0 [m], 0 [m], 0 [m]);\n"
                             "point O2 = point(0.3 [m], 0 [m], 0 [m]);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O1, O2, ez);\n"
                             "node n1 = node(O1, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "node n2 = node(O2, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t1 = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.02 [kg m2]);\n"
                             "tensor t2 = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.5 [kg m2]);\n"
                             "MIP m1 = massNode(n1, 1 [kg], t1);\n"
                             "MIP m2 = massNode(n2, 1 [kg], t2);\n"
                             "body g1 < (n1, m1);\n"
                             "body g2 < (n2, m2);\n"
                             "joint j1 = rotational(base, g1, O1, ez);\n"
                             "joint j2 = rotational(base, g2, O2, ez);\n"
                             "scalar M = 1 [N m];\n"
                             "force drive = moment(g1, O1, ez, M, list());\n"
                             "sensor a = j1.gamma;\n"
                             "sensor b = j2.gamma;\n"
                             "function half(x[rad]) = 0.5 * #x;\n"
                             "motion couple = ideal2(half, b, a);\n"
                             "sensor tm = projectionM(couple, g2, O2, ez);\n"
                             "set ground = base;\n"
                             "command run = constRK4(1 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Run(text, {"a", "b", "tm"})) << Last();
    ExpectAllValid();
    const double alpha = 1 / (0.02 + 0.5 / 4);
    for (std::size_t i = 0; i < frames.times.size(); i += 100) {
        const double t = frames.times[i];
        EXPECT_NEAR(At(i, 0), alpha * t * t / 2, 1e-9) << t;
        EXPECT_NEAR(At(i, 1), alpha * t * t / 4, 1e-9) << t;
        EXPECT_NEAR(At(i, 2), 0.5 * alpha / 2, 1e-8) << t;
    }
}

// A named reference to the time is no subject of a motion: (21,3) names the reference as the model gives it.
TEST_F(ClosedFormMechanism, MotionOnANamedReferenceToTheTimeIsRefusedByThatName)
{
    const std::string text = "body base = body();\n"
                             "sensor tt = time;\n"
                             "function f(t[s]) = #t;\n"
                             "motion clock = ideal2(f, tt, time);\n";
    EXPECT_NE(Read(text), 0);
    EXPECT_EQ(LastCode(), std::make_pair(21, 3));
    EXPECT_NE(Last().find("< clock >"), std::string::npos) << Last();
    EXPECT_NE(Last().find("< tt >"), std::string::npos) << Last();
}

// A link switched off by a reform at 0.5 s pushes its body no more: the force its sensor reads drops to
// zero, as the body's acceleration shows (a hinge let go: the bob falls at g; a law of position let go:
// the slider speeds up at F / m = 2.5 m/s²), where the sensor kept the reaction of the last solve.
struct SwitchOffCase {
    const char* name;
    std::string text;
    double acceleration;  // of the body along the force sensor's direction after the switch
};

class SwitchedOffLink : public ClosedFormMechanism, public ::testing::WithParamInterface<SwitchOffCase> {};

TEST_P(SwitchedOffLink, PushesNothingAfterwards)
{
    ASSERT_TRUE(Run(GetParam().text, {"R", "acc"})) << Last();
    bool before = false, after = false;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        if (t < 0.49) {
            before = before || std::abs(At(i, 0)) > 1;
        } else if (t > 0.51) {
            after = true;
            EXPECT_NEAR(At(i, 0), 0, 1e-12) << t;
            EXPECT_NEAR(At(i, 1), GetParam().acceleration, 1e-9) << t;
        }
    }
    EXPECT_TRUE(before);
    EXPECT_TRUE(after);
}

INSTANTIATE_TEST_SUITE_P(
    Links, SwitchedOffLink,
    ::testing::Values(SwitchOffCase{"hinge",
                                    "body base = body();\n"
                                    "body arm = body();\n"
                                    "point pivot = point(0 [m], 0 [m], 0 [m]);\n"
                                    "vector axis = vector(0, 1, 0);\n"
                                    "vector down = vector(0, 0, -1);\n"
                                    "body base < (pivot, axis, down);\n"
                                    "point centre = point(0.6 [m], 0 [m], -0.8 [m]);\n"
                                    "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                                    "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                                    "MIP bob = massNode(cm, 2 [kg], inertia);\n"
                                    "body arm < (centre, cm, bob);\n"
                                    "joint hinge = rotational(base, arm, pivot, axis);\n"
                                    "sensor R = projectionF(hinge, arm, down, fixingVector = unlockVector:);\n"
                                    "sensor acc = transAcceleration(base, down, arm, centre);\n"
                                    "reform cut = jointsDelete(list(hinge));\n"
                                    "event at = reformsBySensor(list(cut), time, 0.5 [s]);\n"
                                    "gravity earth = parallel(down);\n"
                                    "set ground = base;\n"
                                    "command run = constRK4(1 [s], 0.001 [s]);\n",
                                    kG},
                      SwitchOffCase{"motion",
                                    kPushedSlider + "function law(t[s]) = 0.1 [m] * sin(3 [rad/s] * #t);\n"
                                                    "motion drive = ideal2(law, guide.s, time);\n"
                                                    "sensor R = projectionF(drive, sl, ex);\n"
                                                    "sensor acc = transAcceleration(base, ex, sl, C);\n"
                                                    "reform release = motionsOff(list(drive));\n"
                                                    "event at = reformsBySensor(list(release), time, 0.5 [s]);\n"
                                                    "set ground = base;\n"
                                                    "command run = constRK4(1 [s], 0.001 [s]);\n",
                                    2.5}),
    [](const auto& info) { return std::string(info.param.name); });

// The inertia about the unit axis u of a mass m at d whose tensor I (products entered positive, stored
// negated) is given in the axes R: uᵀ R I Rᵀ u + m (d·d - (d·u)²); H mirrors it in the plane x = 0.
double AxisInertia(bool mirrored)
{
    const double I[3][3] = {{0.2, -0.05, -0.03}, {-0.05, 0.3, -0.04}, {-0.03, -0.04, 0.4}};
    const double X[3] = {0, 0.6, 0.8}, Y[3] = {1, 0, 0};
    const double Z[3] = {X[1] * Y[2] - X[2] * Y[1], X[2] * Y[0] - X[0] * Y[2], X[0] * Y[1] - X[1] * Y[0]};
    const double* axes[3] = {X, Y, Z};
    double d[3] = {0.4, -0.1, 0.2};
    const double h[3] = {mirrored ? -1.0 : 1.0, 1, 1};
    if (mirrored)
        d[0] = -d[0];
    const double u = 1 / std::sqrt(3.0);
    // w = Rᵀ H u in the node's axes; uᵀ H R I Rᵀ H u = wᵀ I w.
    double w[3];
    for (int k = 0; k < 3; ++k)
        w[k] = axes[k][0] * h[0] * u + axes[k][1] * h[1] * u + axes[k][2] * h[2] * u;
    double own = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            own += w[i] * I[i][j] * w[j];
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2], du = (d[0] + d[1] + d[2]) * u;
    return own + 3 * (dd - du * du);
}

struct InertiaCase {
    const char* name;
    const char* mass;  // the MIP "mass" fixed on the body
    bool mirrored;
};

class InertiaAboutAxis : public ClosedFormMechanism, public ::testing::WithParamInterface<InertiaCase> {};

// A moment of 2 N m about the hinge axis (1, 1, 1) turns the body from rest at ω = 2 t / J.
TEST_P(InertiaAboutAxis, TurnsTheBodyAtTheMomentOverItsAxialInertia)
{
    const std::string text = std::string("body base = body();\n"
                                         "body b = body();\n"
                                         "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                         "vector u = vector(1, 1, 1);\n"
                                         "vector ex = vector(1, 0, 0);\n"
                                         "body base < (O, u, ex);\n"
                                         "point C = point(0.4 [m], -0.1 [m], 0.2 [m]);\n"
                                         "vector vx = vector(0, 0.6, 0.8);\n"
                                         "vector vy = vector(1, 0, 0);\n"
                                         "node n = nodeXY(C, vx, vy);\n"
                                         "tensor T = tensor(0.2 [kg m2], 0.05 [kg m2], 0.03 [kg m2], 0.3 [kg m2], "
                                         "0.04 [kg m2], 0.4 [kg m2]);\n") +
                             GetParam().mass +
                             "joint hinge = rotational(base, b, O, u);\n"
                             "scalar M = 2 [N m];\n"
                             "force drive = moment(b, O, u, M, list());\n"
                             "sensor w = rotVelocity(base, u, b);\n"
                             "set ground = base;\n"
                             "command run = constRK4(1 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Run(text, {"w"})) << Last();
    ExpectAllValid();
    const double J = AxisInertia(GetParam().mirrored);
    for (std::size_t i = 0; i < frames.times.size(); i += 100)
        EXPECT_NEAR(At(i, 0), 2 * frames.times[i] / J, 1e-8) << frames.times[i];
}

INSTANTIATE_TEST_SUITE_P(
    Masses, InertiaAboutAxis,
    ::testing::Values(InertiaCase{"turnedNode", "MIP mass = massNode(n, 3 [kg], T);\nbody b < (C, vx, vy, n, mass);\n",
                                  false},
                      InertiaCase{"mirrored",
                                  "MIP src = massNode(n, 3 [kg], T);\nplane YZ = plane(ex, 0);\nMIP mass = mirror(src, "
                                  "YZ);\nbody b < (mass);\n",
                                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// A 10 kg bar hinged at A, its centre 0.5 m out, held at B (2 m out) by a rod to T above it: the rod
// carries m g 0.5 / 2 and the hinge m g 1.5 / 2, both upwards, and the bar stays put.
TEST_F(ClosedFormMechanism, HingedBarOnARodTakesTheReactionsOfHandStatics)
{
    const std::string text = "body base = body();\n"
                             "body bar = body();\n"
                             "point A = point(0 [m], 0 [m], 0 [m]);\n"
                             "point B = point(2 [m], 0 [m], 0 [m]);\n"
                             "point T = point(2 [m], 0 [m], 1.5 [m]);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "body base < (A, T, ey, ez, ex);\n"
                             "point G = point(0.5 [m], 0 [m], 0 [m]);\n"
                             "node cm = node(G, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(0.1 [kg m2], 0.3 [kg m2], 0.3 [kg m2]);\n"
                             "MIP m = massNode(cm, 10 [kg], inertia);\n"
                             "body bar < (B, G, cm, m);\n"
                             "joint hinge = rotational(base, bar, A, ey);\n"
                             "joint rod = sphericalSpherical(base, T, bar, B);\n"
                             "sensor RA = projectionF(hinge, bar, ez);\n"
                             "sensor RAx = projectionF(hinge, bar, ex);\n"
                             "sensor RB = projectionF(rod, bar, ez);\n"
                             "sensor g = hinge.gamma;\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.5 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Run(text, {"RA", "RAx", "RB", "g"})) << Last();
    ExpectAllValid();
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        EXPECT_NEAR(At(i, 0), 10 * kG * 1.5 / 2, 1e-9);
        EXPECT_NEAR(At(i, 1), 0, 1e-9);
        EXPECT_NEAR(At(i, 2), 10 * kG * 0.5 / 2, 1e-9);
        EXPECT_NEAR(At(i, 3), 0, 1e-12);
    }
}

// A 3 kg block on a user joint that leaves it the plane of an incline of 25° (slides along its x and y,
// turns about its normal), set moving at 0.5 m/s across the slope and spinning at 3 rad/s: x = g sin α t²/2,
// y = 0.5 t, fiZ = 3 t, and the plane holds it with m g cos α.
TEST_F(ClosedFormMechanism, BlockOnAPlanarUserJointSlidesDownAndAcrossTheIncline)
{
    const std::string text = "body base = body();\n"
                             "body block = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "scalar al = 25 [deg];\n"
                             "vector along = vector(cos(al) * 1 [m], 0 [m], -sin(al) * 1 [m]);\n"
                             "vector normal = vector(sin(al) * 1 [m], 0 [m], cos(al) * 1 [m]);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "node J = nodeXY(O, along, ey);\n"
                             "body base < (O, along, normal, ey, J);\n"
                             "node cm = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(0.01 [kg m2], 0.02 [kg m2], 0.03 [kg m2]);\n"
                             "MIP bob = massNode(cm, 3 [kg], inertia);\n"
                             "body block < (cm, bob);\n"
                             "joint plane = user(base, block, J, yesX:, yesY:, noZ:, noFiX:, noFiY:, yesFiZ:);\n"
                             "condition side = transVelocity(base, ey, block, O, 0.5 [m/s], velComponents = "
                             "oneComponent:);\n"
                             "condition spin = rotVelocity(base, normal, block, 3 [rad/s], velComponents = "
                             "oneComponent:);\n"
                             "sensor x = plane.x;\n"
                             "sensor y = plane.y;\n"
                             "sensor f = plane.fiZ;\n"
                             "sensor N = projectionF(plane, block, normal);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n"
                             "command run = constRK4(1 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"x", "y", "f", "N"})) << Last();
    ExpectAllValid();
    const double alpha = 25 * std::numbers::pi / 180;
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i];
        EXPECT_NEAR(At(i, 0), kG * std::sin(alpha) * t * t / 2, 1e-9) << t;
        EXPECT_NEAR(At(i, 1), 0.5 * t, 1e-9) << t;
        EXPECT_NEAR(At(i, 2), 3 * t, 1e-9) << t;
        EXPECT_NEAR(At(i, 3), 3 * kG * std::cos(alpha), 1e-8) << t;
    }
}

// A 500 g nut (250 g cm² about the screw) on a screw of 5 mm pitch along the vertical, written in CGS,
// runs down under gravity with (m + J (2π/p)²) s'' = -m g.
TEST_F(ClosedFormMechanism, NutOnAScrewWrittenInCgsRunsDownWithItsReducedMass)
{
    const std::string text = "set units = CGS;\n"
                             "body base = body();\n"
                             "body nut = body();\n"
                             "point O = point(0 [cm], 0 [cm], 0 [cm]);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O, ez);\n"
                             "node n = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t = mainTensor(100 [g cm2], 100 [g cm2], 250 [g cm2]);\n"
                             "MIP m = massNode(n, 500 [g], t);\n"
                             "body nut < (n, m);\n"
                             "scalar p = 5 [mm];\n"
                             "joint thread = screw(base, nut, O, ez, p);\n"
                             "sensor s = thread.s;\n"
                             "sensor w = rotVelocity(base, ez, nut);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n"
                             "command run = constRK4(1 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Run(text, {"s", "w"})) << Last();
    ExpectAllValid();
    const double m = 0.5, J = 250e-7, p = 0.005, k = 2 * std::numbers::pi / p;
    const double a = -m * kG / (m + J * k * k);
    for (std::size_t i = 0; i < frames.times.size(); i += 100) {
        const double t = frames.times[i];
        EXPECT_NEAR(At(i, 0), a * t * t / 2, 1e-8) << t;
        EXPECT_NEAR(At(i, 1), a * t * k, 1e-5) << t;
    }
}

// A slider on a servo channel of frequency 1/s and damping ratio 0.5 towards 0.1 m follows the step
// response 0.1 (1 - e^(-ζωt) (cos ωd t + ζ / √(1 - ζ²) sin ωd t)), ω = 2π, ωd = ω √(1 - ζ²), whether the
// channel names the guide's slide itself or a named reference to it (and to the signal).
class ServoSlider : public ClosedFormMechanism, public ::testing::WithParamInterface<const char*> {};

TEST_P(ServoSlider, FollowsItsStepResponse)
{
    const std::string text = std::string(kSlider) + "sensor u = 0.1 [m];\n" + GetParam() +
                             "sensor s = guide.s;\n"
                             "sensor R = projectionF(servo, sl, ex);\n"
                             "set ground = base;\n"
                             "command run = constRK4(1 [s], 0.0005 [s]);\n";
    ASSERT_TRUE(Run(text, {"s", "R"})) << Last();
    ExpectAllValid();
    const double w = 2 * std::numbers::pi, z = 0.5, wd = w * std::sqrt(1 - z * z);
    for (std::size_t i = 0; i < frames.times.size(); i += 100) {
        const double t = frames.times[i], e = std::exp(-z * w * t);
        EXPECT_NEAR(At(i, 0), 0.1 * (1 - e * (std::cos(wd * t) + z / std::sqrt(1 - z * z) * std::sin(wd * t))), 1e-8)
            << t;
        // m s'' = m ω² (u - s) - 2 m ζ ω s'
        const double v = 0.1 * e * w * w / wd * std::sin(wd * t);
        EXPECT_NEAR(At(i, 1), 2 * (w * w * (0.1 - At(i, 0)) - 2 * z * w * v), 1e-5) << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Channels, ServoSlider,
                         ::testing::Values("motion servo = differential3(guide.s, u, 1 [1/s], 0.5);\n",
                                           "sensor x = guide.s;\nsensor signal = u;\nmotion servo = "
                                           "differential3(x, signal, 1 [1/s], 0.5);\n"));

// The slider on a channel with T2 = 0.1 s and T1 = 0.2 s towards 1 m, its acceleration limited to 5 m/s², its
// rate to 0.5 m/s and its slide to 0.3 m: the channel asks for far more than the limits allow all the way, so
// the slider speeds up at 5 m/s² until t = 0.1 s, runs at 0.5 m/s and stops at 0.3 m at t = 0.65 s.
TEST_F(ClosedFormMechanism, ServoSliderKeepsToItsAccelerationRateAndTravelLimits)
{
    const std::string text = std::string(kSlider) +
                             "sensor u = 1 [m];\n"
                             "motion servo = differential2(guide.s, u, 0.1 [s], 0.2 [s], abs_Amax = 5 [m/s2], "
                             "abs_Vmax = 0.5 [m/s], rightLimit = 0.3 [m]);\n"
                             "sensor s = guide.s;\n"
                             "sensor v = transVelocity(base, ex, sl, C);\n"
                             "set ground = base;\n"
                             "command run = constRK4(1 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Run(text, {"s", "v"})) << Last();
    ExpectAllValid();
    for (std::size_t i = 0; i < frames.times.size(); i += 10) {
        const double t = frames.times[i];
        const double s = t <= 0.1 ? 2.5 * t * t : t <= 0.65 ? 0.025 + 0.5 * (t - 0.1) : 0.3;
        const double v = t <= 0.1 ? 5 * t : t <= 0.65 ? 0.5 : 0;
        // Within a step of the switches the limit is met in the step after.
        const bool nearSwitch = std::abs(t - 0.1) < 0.0015 || std::abs(t - 0.65) < 0.0015;
        EXPECT_NEAR(At(i, 0), s, nearSwitch ? 1e-3 : 1e-6) << t;
        EXPECT_NEAR(At(i, 1), v, nearSwitch ? 0.5 : 1e-6) << t;
    }
}

}  // namespace

namespace {

// A free 2 kg slider on a guide along x set moving at 0.5 m/s by a condition on its velocity sensor, named
// directly and through a named reference ("sensor vr = v;"): s = 0.5 t. The condition took the reference,
// which holds only a value, for a sensor of no equation and was refused with (25,0).
class StartedSlider : public ClosedFormMechanism, public ::testing::WithParamInterface<const char*> {};

TEST_P(StartedSlider, MovesAtTheSpeedItsConditionSets)
{
    const std::string text = std::string(kSlider) +
                             "sensor s = guide.s;\n"
                             "sensor v = transVelocity(base, ex, sl, C);\n"
                             "sensor vr = v;\n"
                             "condition go = sensorValue(" +
                             GetParam() +
                             ", 0.5 [m/s]);\n"
                             "set ground = base;\n"
                             "command run = constRK4(1 [s], 0.01 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"s", "v"})) << Last();
    ASSERT_EQ(frames.times.size(), 101u);
    ExpectAllValid();
    for (std::size_t i = 0; i < frames.times.size(); i += 10) {
        EXPECT_NEAR(At(i, 0), 0.5 * frames.times[i], 1e-9) << frames.times[i];
        EXPECT_NEAR(At(i, 1), 0.5, 1e-9) << frames.times[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Sensors, StartedSlider, ::testing::Values("v", "vr"));

}  // namespace

namespace {

// Two sliders on guides along x: A (2 kg) driven through s_A = 0.1 sin 3t, B (3 kg) held by a motion whose
// argument is a sensor of A at a level at or below that of B's regulated sensor, with the affine law
// f = 2 X + 0.05. B follows the law at its level and the motion pushes it with 3 a_B; an argument read
// before the run's accelerations are known (an acceleration of A for an acceleration of B) is taken as
// such, so the log holds no sensor without a value.
struct CoupledCase {
    const char* name;
    const char* lines;  // the law "f" and the motion "drive" on B
    double (*velocityB)(double t);
    double (*accelerationB)(double t);
};

class CoupledSliders : public ClosedFormMechanism, public ::testing::WithParamInterface<CoupledCase> {};

TEST_P(CoupledSliders, FollowsTheLawOfTheOtherSlidersSensor)
{
    const std::string text = std::string("body base = body();\n"
                                         "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                         "point Q = point(0 [m], 1 [m], 0 [m]);\n"
                                         "vector ex = vector(1, 0, 0);\n"
                                         "body base < (O, Q, ex);\n"
                                         "tensor t = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\n"
                                         "body a = body();\n"
                                         "point A = point(0 [m], 0 [m], 0 [m]);\n"
                                         "node nA = node(A, 0 [rad], 0 [rad], 0 [rad]);\n"
                                         "MIP mA = massNode(nA, 2 [kg], t);\n"
                                         "body a < (A, nA, mA);\n"
                                         "body b = body();\n"
                                         "point B = point(0 [m], 1 [m], 0 [m]);\n"
                                         "node nB = node(B, 0 [rad], 0 [rad], 0 [rad]);\n"
                                         "MIP mB = massNode(nB, 3 [kg], t);\n"
                                         "body b < (B, nB, mB);\n"
                                         "joint gA = translational(base, a, O, ex);\n"
                                         "joint gB = translational(base, b, Q, ex);\n"
                                         "sensor xA = gA.s;\n"
                                         "sensor vA = transVelocity(base, ex, a, A);\n"
                                         "sensor aA = transAcceleration(base, ex, a, A);\n"
                                         "sensor vB = transVelocity(base, ex, b, B);\n"
                                         "sensor aB = transAcceleration(base, ex, b, B);\n"
                                         "function lawA(t[s]) = 0.1 [m] * sin(3 [rad/s] * #t);\n"
                                         "motion driveA = ideal2(lawA, gA.s, time);\n") +
                             GetParam().lines +
                             "sensor R = projectionF(drive, b, ex);\n"
                             "set ground = base;\n"
                             "command run = constRK4(1 [s], 0.001 [s]);\n";
    const std::size_t before = MessageLog::instance().entries().size();
    ASSERT_TRUE(RunWithConditions(text, {"vB", "aB", "R"})) << Last();
    ASSERT_EQ(frames.times.size(), 1001u);
    ExpectAllValid();
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        if (GetParam().velocityB) {
            EXPECT_NEAR(At(i, 0), GetParam().velocityB(t), 1e-8);
        }
        EXPECT_NEAR(At(i, 1), GetParam().accelerationB(t), 1e-7);
        EXPECT_NEAR(At(i, 2), 3 * GetParam().accelerationB(t), 1e-6);
    }
    const auto& entries = MessageLog::instance().entries();
    int unvalued = 0;
    for (std::size_t i = before; i < entries.size(); ++i)
        unvalued += entries[i].group == 20 && entries[i].code == 91 ? 1 : 0;
    EXPECT_EQ(unvalued, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, CoupledSliders,
    ::testing::Values(
        CoupledCase{
            "velocityOnPosition", "function f(x[m]) = 2 [1/s] * #x + 0.05 [m/s];\nmotion drive = ideal2(f, vB, xA);\n",
            [](double t) { return 0.2 * std::sin(3 * t) + 0.05; }, [](double t) { return 0.6 * std::cos(3 * t); }},
        CoupledCase{"accelerationOnPosition",
                    "function f(x[m]) = 2 [1/s2] * #x + 0.05 [m/s2];\nmotion drive = ideal2(f, aB, xA);\n", nullptr,
                    [](double t) { return 0.2 * std::sin(3 * t) + 0.05; }},
        CoupledCase{
            "velocityOnVelocity", "function f(x[m/s]) = 2 * #x + 0.05 [m/s];\nmotion drive = ideal2(f, vB, vA);\n",
            [](double t) { return 0.6 * std::cos(3 * t) + 0.05; }, [](double t) { return -1.8 * std::sin(3 * t); }},
        CoupledCase{"accelerationOnAcceleration",
                    "function f(x[m/s2]) = 2 * #x + 0.05 [m/s2];\nmotion drive = ideal2(f, aB, aA);\n", nullptr,
                    [](double t) { return -1.8 * std::sin(3 * t) + 0.05; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A model with no conditions but a motion at position level is solved for the motion's start before the run,
// as with conditions: a slider whose law starts at 0.2 m is placed there with (2,99) and (2,12) logged, and a
// motion on the slide between two bodies welded into one is left out with (2,9) naming it, rather than dropped
// from the run without a word.
using MotionStart = ClosedFormMechanism;

TEST_F(MotionStart, IsSolvedBeforeTheRunAndAMotionWithinOneBodyIsNamed)
{
    const std::string slider = std::string(kPushedSlider) + "sensor s = guide.s;\n"
                                                            "function law(t[s]) = 0.2 [m] + 0.3 [m/s] * #t;\n"
                                                            "motion drive = ideal2(law, guide.s, time);\n"
                                                            "set ground = base;\n"
                                                            "command run = constRK4(0.1 [s], 0.01 [s]);\n";
    const auto logged = [](std::size_t from, int group, int code) {
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = from; i < entries.size(); ++i)
            if (entries[i].group == group && entries[i].code == code)
                return true;
        return false;
    };
    std::size_t before = MessageLog::instance().entries().size();
    ASSERT_TRUE(RunWithConditions(slider, {"s"})) << Last();
    EXPECT_NEAR(At(0, 0), 0.2, 1e-12);
    EXPECT_NEAR(frames.values.back()[0], 0.23, 1e-12);
    EXPECT_TRUE(logged(before, 2, 99));
    EXPECT_TRUE(logged(before, 2, 12));

    Fresh();
    const std::string welded = std::string(kPushedSlider) + "body top = body();\n"
                                                            "point T = point(0 [m], 1 [m], 0 [m]);\n"
                                                            "node nT = node(T, 0 [rad], 0 [rad], 0 [rad]);\n"
                                                            "MIP mT = massNode(nT, 1 [kg], t);\n"
                                                            "body top < (T, nT, mT);\n"
                                                            "joint rail = translational(sl, top, T, ex);\n"
                                                            "joint weld = rigid(list(sl, top));\n"
                                                            "sensor s = guide.s;\n"
                                                            "function law(t[s]) = 0.2 [m] + 0.3 [m/s] * #t;\n"
                                                            "motion drive = ideal2(law, rail.s, time);\n"
                                                            "set ground = base;\n"
                                                            "command run = constRK4(0.1 [s], 0.01 [s]);\n";
    before = MessageLog::instance().entries().size();
    ASSERT_TRUE(RunWithConditions(welded, {"s"})) << Last();
    EXPECT_TRUE(logged(before, 2, 9)) << Messages();
    EXPECT_NE(Messages().find("объекта < drive > включают звенья"), std::string::npos) << Messages();
    // The weld carries the 5 N push on 3 kg: s = 5/6 t².
    EXPECT_NEAR(frames.values.back()[0], 5.0 / 6 * 0.01, 1e-12);
}

}  // namespace

// A 2 kg body (central inertia 0.05, 0.1, 0.2 kg m² about x, y, z) centred at Q = (0.3, 0, 0), loaded at Q
// by a force of (3, 4, -5) N and a moment of (0.7, 0.3, -0.2) N m that turn with it. Only the joint's free
// coordinates move: a slide along x by F_x t² / (2 m) = 0.75 t², a turn about axis k by M_k t² / (2 J_k); the
// joint takes every other component, so its reaction on the body is minus the load turned with the body, less
// the parts that drive the free coordinates. "user2" measures from the first body's node at the origin to the
// body's own node at Q, turned 90° about x against it (its turn, one component of a rotation vector, stays
// below π within the run).
struct GeneralLoadCase {
    const char* name;
    const char* joint;
    const char* slide;  // sensor of the slide along x, or ""
    const char* turn;   // sensor of the turn about axis, or ""
    int axis;
    double slideAt0, turnAt0;
};

class GeneralLoad : public ClosedFormMechanism, public ::testing::WithParamInterface<GeneralLoadCase> {};

TEST_P(GeneralLoad, MovesTheBodyOnlyAlongTheJointsFreeCoordinates)
{
    const GeneralLoadCase& c = GetParam();
    std::string sensors;
    std::vector<std::string> names;
    if (*c.slide) {
        sensors += std::string("sensor s = j.") + c.slide + ";\n";
        names.push_back("s");
    }
    if (*c.turn) {
        sensors += std::string("sensor g = j.") + c.turn + ";\n";
        names.push_back("g");
    }
    // The joint's reaction on the body, in global axes, and its moment about the body's centre.
    for (const char* axis : {"x", "y", "z"}) {
        sensors +=
            std::string("sensor f") + axis + " = projectionF(j, b, e" + axis + ", fixingVector = unlockVector:);\n";
        sensors += std::string("sensor m") + axis + " = projectionM(j, b, Q, e" + axis + ", fixing = unlock:);\n";
        names.push_back(std::string("f") + axis);
        names.push_back(std::string("m") + axis);
    }
    const std::string text = "body base = body();\n"
                             "body b = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "point Q = point(0.3 [m], 0 [m], 0 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "node NA = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "node NQ = node(Q, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "node NB = nodeXY(Q, ex, ez);\n"
                             "body base < (O, ex, ey, ez, NA);\n"
                             "tensor t = mainTensor(0.05 [kg m2], 0.1 [kg m2], 0.2 [kg m2]);\n"
                             "MIP m = massNode(NQ, 2 [kg], t);\n"
                             "vector fd = vector(3, 4, -5);\n"
                             "vector md = vector(0.7, 0.3, -0.2);\n"
                             "scalar F = sqrt(50) * 1 [N];\n"
                             "scalar M = sqrt(0.62) * 1 [N m];\n"
                             "body b < (Q, NQ, NB, m, fd, md);\n"
                             "force push = force(b, Q, fd, F, list());\n"
                             "force twist = moment(b, Q, md, M, list());\n" +
                             std::string("joint j = ") + c.joint + ";\n" + sensors +
                             "set ground = base;\n"
                             "command run = constRK4(0.45 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, names)) << Messages();
    ExpectAllValid();
    ASSERT_GT(frames.times.size(), 400u);
    const Vector3 load{3, 4, -5}, torque{0.7, 0.3, -0.2};
    const double inertia[3] = {0.05, 0.1, 0.2}, torques[3] = {0.7, 0.3, -0.2};
    const double rate = *c.turn ? torques[c.axis] / (2 * inertia[c.axis]) : 0.0;
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i];
        std::size_t k = 0;
        if (*c.slide) {
            EXPECT_NEAR(At(i, k++), c.slideAt0 + 0.75 * t * t, 1e-9) << t;
        }
        if (*c.turn) {
            EXPECT_NEAR(At(i, k++), c.turnAt0 + rate * t * t, 1e-8) << t;
        }
        double turn[3] = {0, 0, 0};
        turn[c.axis] = rate * t * t;
        Matrix3 r;
        rotationVectorToMatrix({turn[0], turn[1], turn[2]}, r);
        const Vector3 f = -1.0 * (r * load), m = -1.0 * (r * torque);
        double force[3] = {f.x, f.y, f.z}, moment[3] = {m.x, m.y, m.z};
        if (*c.slide)
            force[0] = 0;
        if (*c.turn)
            moment[c.axis] = 0;
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(At(i, k++), force[a], 1e-8) << t << " force " << a;
            EXPECT_NEAR(At(i, k++), moment[a], 1e-8) << t << " moment " << a;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Joints, GeneralLoad,
    ::testing::Values(
        GeneralLoadCase{"Cylindrical", "cylindrical(base, b, Q, ex)", "s", "gamma", 0, 0, 0},
        GeneralLoadCase{"Translational", "translational(base, b, Q, ex)", "s", "", 0, 0, 0},
        GeneralLoadCase{"Rotational", "rotational(base, b, Q, ex)", "", "gamma", 0, 0, 0},
        GeneralLoadCase{"RotationalAboutY", "rotational(base, b, Q, ey)", "", "gamma", 1, 0, 0},
        GeneralLoadCase{"User", "user(base, b, NQ, yesX:, noY:, noZ:, yesFiX:, noFiY:, noFiZ:)", "x", "fiX", 0, 0, 0},
        GeneralLoadCase{"UserHingeY", "user(base, b, NQ, noX:, noY:, noZ:, noFiX:, yesFiY:, noFiZ:)", "", "fiY", 1, 0,
                        0},
        GeneralLoadCase{"UserHingeZ", "user(base, b, NQ, noX:, noY:, noZ:, noFiX:, noFiY:, yesFiZ:)", "", "fiZ", 2, 0,
                        0},
        GeneralLoadCase{"UserLocked", "user(base, b, NQ, noX:, noY:, noZ:, noFiX:, noFiY:, noFiZ:)", "", "", 0, 0, 0},
        GeneralLoadCase{"UserOfTwoNodes", "user2(base, NA, b, NB, yesX:, noY:, noZ:, yesFiX:, noFiY:, noFiZ:)", "x",
                        "fiX", 0, 0.3, std::numbers::pi / 2}),
    [](const ::testing::TestParamInfo<GeneralLoadCase>& info) { return std::string(info.param.name); });

namespace {

// A free 2 kg body set moving at v0 = √(g R0) = 100 m/s along x from the origin in a central field of
// g = 10 m/s² at R0 = 1000 m below it (C = (0, 0, -1000) m) circles C at ω = v0 / R0 = 0.1 rad/s:
// x = R0 sin ωt, z = R0 (cos ωt - 1). In the variable parallel field of the same centre it keeps falling
// straight down, its acceleration g R0² / r² growing as it nears C.
class GravityField : public ClosedFormMechanism {};

TEST_F(GravityField, ABodySetMovingAtTheCircularSpeedCirclesTheCentralFieldsCentre)
{
    const std::string text = "body base = body();\n"
                             "body b = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O, ex, ez);\n"
                             "point P = point(0 [m], 0 [m], 0 [m]);\n"
                             "node cm = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(0.1 [kg m2], 0.1 [kg m2], 0.1 [kg m2]);\n"
                             "MIP m = massNode(cm, 2 [kg], inertia);\n"
                             "body b < (P, cm, m);\n"
                             "condition go = transVelocity(base, ex, b, P, 100 [m/s], velComponents = oneComponent:);\n"
                             "sensor x = bodyDisplacement(base, O, ex, b, P);\n"
                             "sensor z = bodyDisplacement(base, O, ez, b, P);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = central(down, gR0 = 1000 [m], g = 10 [m/s2]);\n"
                             "set ground = base;\n"
                             "command run = constRK4(5 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"x", "z"})) << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 5001u);
    for (std::size_t i = 0; i < frames.times.size(); i += 500) {
        const double t = frames.times[i];
        EXPECT_NEAR(At(i, 0), 1000 * std::sin(0.1 * t), 1e-6) << t;
        EXPECT_NEAR(At(i, 1), 1000 * (std::cos(0.1 * t) - 1), 1e-6) << t;
    }
}

TEST_F(GravityField, ABodyFallsStraightDownTheVariableParallelFieldGainingItsEnergyIntegral)
{
    // From rest at r = R0 = 1000 m from C, falling along the field: v² = 2 g R0² (1 / r - 1 / R0), r = R0 + z.
    const std::string text = "body base = body();\n"
                             "body b = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O, ez);\n"
                             "point P = point(0 [m], 0 [m], 0 [m]);\n"
                             "node cm = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(0.1 [kg m2], 0.1 [kg m2], 0.1 [kg m2]);\n"
                             "MIP m = massNode(cm, 2 [kg], inertia);\n"
                             "body b < (P, cm, m);\n"
                             "sensor z = bodyDisplacement(base, O, ez, b, P);\n"
                             "sensor vz = transVelocity(base, ez, b, P);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallelVariable(down, gR0 = 1000 [m], g = 10 [m/s2]);\n"
                             "set ground = base;\n"
                             "command run = constRK4(10 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"z", "vz"})) << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 10001u);
    // The fall covers about 500 m in 10 s, where the field is a quarter stronger than at the start.
    EXPECT_LT(At(10000, 0), -500);
    for (std::size_t i = 0; i < frames.times.size(); i += 500) {
        const double r = 1000 + At(i, 0), v = At(i, 1);
        EXPECT_NEAR(v * v, 2 * 10 * 1e6 * (1 / r - 1e-3), 1e-6 * (1 + v * v)) << frames.times[i];
        EXPECT_LE(v, 0) << frames.times[i];
    }
}

}  // namespace

namespace {

// A 2 kg body (0.05, 0.1, 0.2 kg m² about x, y, z) held at its centre Q by a user joint that locks the three slides
// and one turn, so that it turns freely about the other two axes (a constant-velocity coupling of the ground's
// axis k with the body's), loaded by a moment of (0.7, 0.3, -0.2) N m fixed in space. The joint does no work, so
// at every frame the body's kinetic energy is the moment's work, ∫ M · ω dt, while the body bends up to about
// 2.7 rad about the free axes (short of the half turn at which the coupling folds over).
struct OneTurnLockedCase {
    const char* name;
    const char* locks;
    const char* duration;
    std::size_t frames;
};

class OneTurnLocked : public ClosedFormMechanism, public ::testing::WithParamInterface<OneTurnLockedCase> {};

TEST_P(OneTurnLocked, UserJointBendsFreelyAboutTheOtherTwoAxes)
{
    const std::string text = "body base = body();\n"
                             "body b = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "point Q = point(0.3 [m], 0 [m], 0 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "node NQ = node(Q, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "body base < (O, ex, ey, ez);\n"
                             "tensor t = mainTensor(0.05 [kg m2], 0.1 [kg m2], 0.2 [kg m2]);\n"
                             "MIP m = massNode(NQ, 2 [kg], t);\n"
                             "vector md = vector(0.7, 0.3, -0.2);\n"
                             "scalar M = sqrt(0.62) * 1 [N m];\n"
                             "body b < (Q, NQ, m);\n"
                             "force twist = moment(b, Q, md, M, list(), fixing = unlock:);\n"
                             "joint j = user(base, b, NQ, noX:, noY:, noZ:, " +
                             std::string(GetParam().locks) +
                             ");\n"
                             "sensor ke = kEnergy();\n"
                             "sensor wx = rotVelocity(base, ex, b);\n"
                             "sensor wy = rotVelocity(base, ey, b);\n"
                             "sensor wz = rotVelocity(base, ez, b);\n"
                             "set ground = base;\n"
                             "command run = constRK4(" +
                             GetParam().duration + ", 0.0005 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"ke", "wx", "wy", "wz"}))
        << "stopped at " << (frames.times.empty() ? 0.0 : frames.times.back()) << " s\n"
        << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), GetParam().frames);
    const auto power = [&](std::size_t i) { return 0.7 * At(i, 1) + 0.3 * At(i, 2) - 0.2 * At(i, 3); };
    double work = 0;
    for (std::size_t i = 1; i < frames.times.size(); ++i) {
        work += 0.5 * (power(i) + power(i - 1)) * (frames.times[i] - frames.times[i - 1]);
        if (i % 100 == 0) {
            EXPECT_NEAR(At(i, 0), work, 1e-6 * (1 + work)) << frames.times[i];
        }
        if (i + 1 == frames.times.size())
            std::printf("end: ke %.9f work %.9f\n", At(i, 0), work);
    }
    EXPECT_GT(work, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Locks, OneTurnLocked,
    ::testing::Values(OneTurnLockedCase{"TurnAboutZLocked", "yesFiX:, yesFiY:, noFiZ:", "0.6 [s]", 1201},
                      OneTurnLockedCase{"TurnAboutYLocked", "yesFiX:, noFiY:, yesFiZ:", "0.6 [s]", 1201},
                      OneTurnLockedCase{"TurnAboutXLocked", "noFiX:, yesFiY:, yesFiZ:", "1.3 [s]", 2601}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Two shafts, each on a ball joint of its own (the first at (0, 0, -0.5) along z, the second 0.5 m up a transfer
// axis tilted 30° towards x), coupled only by a rotation exchange, a constant-velocity coupling: a moment of
// 0.5 N m about z on the first and 0.2 N m about x on the second, fixed in space, spin them and swing the second
// round until its axis stands more than 2 rad off the first's. The exchange does no work: at every frame the
// shafts' kinetic energy is the moments' work.
TEST_F(ClosedFormMechanism, RotationExchangeBentFarKeepsTheEnergyOfTheWork)
{
    const std::string text = "body base = body();\n"
                             "body s1 = body();\n"
                             "body s2 = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "vector a2 = vector(0.5, 0, 0.8660254037844386);\n"
                             "vector z1 = vector(0, 0, 1);\n"
                             "vector z2 = vector(0.5, 0, 0.8660254037844386);\n"
                             "body base < (O, ex, ey, ez, a2);\n"
                             "point C1 = point(0 [m], 0 [m], -0.5 [m]);\n"
                             "node n1 = node(C1, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor t1 = mainTensor(0.01 [kg m2], 0.015 [kg m2], 0.02 [kg m2]);\n"
                             "MIP m1 = massNode(n1, 1 [kg], t1);\n"
                             "body s1 < (C1, n1, m1, z1);\n"
                             "point C2 = point(0.25 [m], 0 [m], 0.4330127018922193 [m]);\n"
                             "node n2 = node(C2, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "MIP m2 = massNode(n2, 1 [kg], t1);\n"
                             "body s2 < (C2, n2, m2, z2);\n"
                             "joint b1 = spherical(base, s1, C1);\n"
                             "joint b2 = spherical(base, s2, C2);\n"
                             "joint j = rotTransfer(s1, s2, O, ez, C2, a2);\n"
                             "force d1 = moment(s1, C1, ez, 0.5 [N m], list(), fixing = unlock:);\n"
                             "force d2 = moment(s2, C2, ex, 0.2 [N m], list(), fixing = unlock:);\n"
                             "sensor ke = kEnergy();\n"
                             "sensor w1z = rotVelocity(base, ez, s1);\n"
                             "sensor w2x = rotVelocity(base, ex, s2);\n"
                             "sensor bend = angleVV(z1, z2);\n"
                             "set ground = base;\n"
                             "command run = constRK4(1 [s], 0.0005 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"ke", "w1z", "w2x", "bend"}))
        << "stopped at " << (frames.times.empty() ? 0.0 : frames.times.back()) << " s\n"
        << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 2001u);
    double work = 0, bend = 0;
    const auto power = [&](std::size_t i) { return 0.5 * At(i, 1) + 0.2 * At(i, 2); };
    for (std::size_t i = 1; i < frames.times.size(); ++i) {
        work += 0.5 * (power(i) + power(i - 1)) * (frames.times[i] - frames.times[i - 1]);
        bend = std::max(bend, At(i, 3));
        if (i % 100 == 0) {
            EXPECT_NEAR(At(i, 0), work, 1e-6 * (1 + work)) << frames.times[i];
        }
    }
    EXPECT_GT(bend, 2.0);
}

}  // namespace
