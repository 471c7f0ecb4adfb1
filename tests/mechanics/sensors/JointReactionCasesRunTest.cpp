// Joint reactions read the way an engineer checks them after a run, against closed forms: a slider pushed up
// an incline (the normal reaction m g cos α, and the moment F h of a push off the axis), a body spun at a
// constant rate on one hinge with its centre e off the axis (m e ω² towards the axis, constant on axes that
// turn with the body, under explicit and implicit integrators), a four-bar held in statics by a crank torque
// (the pins by free-body statics), and redundant sets whose reactions are not unique but together carry the
// load: a link on two hinges on one axis (in runs and in statics) and a parallelogram with an extra link; a
// weld's force and moment (and its statics refused); what a guide and a pendulum's pin give their first body.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/FourBarText.h"

namespace {

constexpr double kG = 9.80665;

// A model text whose sensors hold the expected values at every frame of its run "run" (or at its static
// equilibrium), within bound.
struct ReactionCase {
    const char* name;
    std::string text;
    std::vector<std::string> sensors;
    std::vector<double> expected;
    double bound;
    bool statics;
    // When positive, the first sensor is a rate that a dissipative integrator may let drift from expected[0]
    // by this much; the other values are then expected at that frame's rate ω, scaled by (ω / expected[0])².
    double rateBound = 0;
};

// A 2 kg slider, its centre on the axis, on a guide up a 30° incline in the xz plane, pushed up the slope by
// 20 N at a point h = 0.1 m off the axis along the incline's normal n, under gravity along -z. It does not
// turn, so the guide holds it with m g cos α along n and nothing along the slope or across it, and with the
// moment -h F about the normal's cross the slope (ey), against the push's h F.
ReactionCase Incline(const char* command)
{
    const double a = std::numbers::pi / 6;
    return {"incline",
            "body base = body();\n"
            "body sl = body();\n"
            "point O = point(0 [m], 0 [m], 0 [m]);\n"
            "vector d = vector(cos(30 [deg]) * 1 [m], 0 [m], sin(30 [deg]) * 1 [m]);\n"
            "vector n = vector(sin(30 [deg]) * -1 [m], 0 [m], cos(30 [deg]) * 1 [m]);\n"
            "vector ey = vector(0, 1, 0);\n"
            "body base < (O, d, n, ey);\n"
            "point P = point(sin(30 [deg]) * -0.1 [m], 0 [m], cos(30 [deg]) * 0.1 [m]);\n"
            "node cm = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
            "tensor t = mainTensor(0.01 [kg m2], 0.02 [kg m2], 0.03 [kg m2]);\n"
            "MIP m = massNode(cm, 2 [kg], t);\n"
            "body sl < (P, cm, m);\n"
            "joint guide = translational(base, sl, O, d);\n"
            "force push = force(sl, P, d, 20 [N], list());\n"
            "sensor Fn = projectionF(guide, sl, n);\n"
            "sensor Fs = projectionF(guide, sl, d);\n"
            "sensor Fy = projectionF(guide, sl, ey);\n"
            "sensor My = projectionM(guide, sl, O, ey);\n"
            "sensor Mn = projectionM(guide, sl, O, n);\n"
            "vector down = vector(0, 0, -1);\n"
            "gravity earth = parallel(down);\n"
            "set ground = base;\n"
            "command run = " +
                std::string(command) + ";\n",
            {"Fn", "Fs", "Fy", "My", "Mn"},
            {2 * kG * std::cos(a), 0, 0, -0.1 * 20, 0},
            1e-7,
            false};
}

// A 3 kg body on a hinge about z through the origin, its centre e = 2 cm off the axis along x (central axes
// along the global ones), spun at ω = 10 rad/s with no gravity and no torque: ω stays and the hinge pulls the
// body towards the axis with m e ω² = 6 N, on the body's own x (carried round with it) -6 N, across it and
// along the axis nothing, and no moment about the hinge's point.
ReactionCase Spin(const char* name, const char* command, double bound, double rateBound)
{
    return {name,
            "body base = body();\n"
            "body rotor = body();\n"
            "point O = point(0 [m], 0 [m], 0 [m]);\n"
            "vector ex = vector(1, 0, 0);\n"
            "vector ey = vector(0, 1, 0);\n"
            "vector ez = vector(0, 0, 1);\n"
            "body base < (O, ex, ey, ez);\n"
            "point G = point(0.02 [m], 0 [m], 0 [m]);\n"
            "node cm = node(G, 0 [rad], 0 [rad], 0 [rad]);\n"
            "tensor t = mainTensor(0.02 [kg m2], 0.03 [kg m2], 0.04 [kg m2]);\n"
            "MIP m = massNode(cm, 3 [kg], t);\n"
            "body rotor < (G, cm, m);\n"
            "joint hinge = rotational(base, rotor, O, ez);\n"
            "condition spin = rotVelocity(base, ez, rotor, 10 [rad/s]);\n"
            "sensor w = rotVelocity(base, ez, rotor);\n"
            "sensor Fr = projectionF(hinge, rotor, ex);\n"
            "sensor Ft = projectionF(hinge, rotor, ey);\n"
            "sensor Fa = projectionF(hinge, rotor, ez);\n"
            "sensor F = magnitudeF(hinge, rotor);\n"
            "sensor M = magnitudeM(hinge, rotor, O);\n"
            "set ground = base;\n"
            "command run = " +
                std::string(command) + ";\n",
            {"w", "Fr", "Ft", "Fa", "F", "M"},
            {10, -6, 0, 0, 6, 0},
            bound,
            false,
            rateBound};
}

// A square four-bar in the xz plane (A, D on the ground, B = A + ez, C = D + ez, pins about y), the 2 kg
// coupler BC pushed by P = 10 N along x at its middle and held in statics by -P · 1 m on the crank AB (the
// coupler translates by δγ along x when the crank turns by δγ, so by virtual work T = -P AB). The light rocker
// is a two-force member along z, so C carries no x; B carries -P; B and C share the weight; the crank's pin
// at A carries -P along x and half the weight, and no moment about y.
ReactionCase FourBarStatics()
{
    return {"fourBarStatics",
            std::string(testmodels::kSquareFourBar) + "force push = force(coupler, E, ex, 10 [N], list());\n"
                                                      "force hold = moment(crank, A, ey, -10 [N m], list());\n"
                                                      "sensor Bx = projectionF(hB, coupler, ex);\n"
                                                      "sensor Bz = projectionF(hB, coupler, ez);\n"
                                                      "sensor Cx = projectionF(hC, coupler, ex);\n"
                                                      "sensor Cz = projectionF(hC, coupler, ez);\n"
                                                      "sensor Ax = projectionF(hA, crank, ex);\n"
                                                      "sensor Az = projectionF(hA, crank, ez);\n"
                                                      "sensor MA = projectionM(hA, crank, A, ey);\n"
                                                      "vector down = vector(0, 0, -1);\n"
                                                      "gravity earth = parallel(down);\n"
                                                      "set ground = base;\n",
            {"Bx", "Bz", "Cx", "Cz", "Ax", "Az", "MA"},
            {-10, kG, 0, kG, -10, kG, 0},
            1e-4,
            true};
}

// A 4 kg link hanging at rest under gravity from two hinges about y on one axis, at A = (0, 0, 0) and
// B = (0, 1 m, 0), its centre at G = (0, 0.25 m, -0.5 m): how the two share the load is not fixed by statics,
// but together they hold the weight m g up and, about A, its moment: the sum of their moments about A is
// -(G - A) × (-m g ez) = (m g · 0.25, 0, 0).
ReactionCase TwoHingesOnOneAxis(const char* name, const char* command, bool statics)
{
    std::string text = "body base = body();\n"
                       "body link = body();\n"
                       "point A = point(0 [m], 0 [m], 0 [m]);\n"
                       "point B = point(0 [m], 1 [m], 0 [m]);\n"
                       "vector ex = vector(1, 0, 0);\n"
                       "vector ey = vector(0, 1, 0);\n"
                       "vector ez = vector(0, 0, 1);\n"
                       "body base < (A, B, ex, ey, ez);\n"
                       "point G = point(0 [m], 0.25 [m], -0.5 [m]);\n"
                       "node cm = node(G, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "tensor t = mainTensor(0.05 [kg m2], 0.05 [kg m2], 0.05 [kg m2]);\n"
                       "MIP m = massNode(cm, 4 [kg], t);\n"
                       "body link < (G, cm, m);\n"
                       "joint hA = rotational(base, link, A, ey);\n"
                       "joint hB = rotational(base, link, B, ey);\n"
                       "sensor FA = projectionF(hA, link, ez);\n"
                       "sensor FB = projectionF(hB, link, ez);\n"
                       "sensor XA = projectionF(hA, link, ex);\n"
                       "sensor XB = projectionF(hB, link, ex);\n"
                       "sensor MAx = projectionM(hA, link, A, ex);\n"
                       "sensor MBx = projectionM(hB, link, A, ex);\n"
                       "sensor sum = FA + FB;\n"
                       "sensor sumM = MAx + MBx;\n"
                       "vector down = vector(0, 0, -1);\n"
                       "gravity earth = parallel(down);\n"
                       "set ground = base;\n";
    if (!statics)
        text += "command run = " + std::string(command) + ";\n";
    return {name, text, {"sum", "sumM"}, {4 * kG, 4 * kG * 0.25}, 1e-6, statics};
}

// A parallelogram with an extra link: three light cranks about y from the ground at A = (0, 0, 0),
// F = (0.5 m, 0, 0) and D = (1 m, 0, 0), 1 m long up z, carrying a 2 kg coupler from B over E to C, pushed by
// P = 10 N along x at E (its centre) and held in statics by -P · 1 m on the crank at A. How the three share
// the load is not fixed by statics, but together the ground's pins take -P along x and the weight along z,
// and about A, against the torque -P, the push's moment P · 1 m and the weight's m g · 0.5 m, -m g · 0.5 m.
ReactionCase ParallelogramWithAnExtraLinkStatics()
{
    std::string text = "body base = body();\n"
                       "point A = point(0 [m], 0 [m], 0 [m]);\n"
                       "point F = point(0.5 [m], 0 [m], 0 [m]);\n"
                       "point D = point(1 [m], 0 [m], 0 [m]);\n"
                       "point B = point(0 [m], 0 [m], 1 [m]);\n"
                       "point E = point(0.5 [m], 0 [m], 1 [m]);\n"
                       "point C = point(1 [m], 0 [m], 1 [m]);\n"
                       "vector ex = vector(1, 0, 0);\n"
                       "vector ey = vector(0, 1, 0);\n"
                       "vector ez = vector(0, 0, 1);\n"
                       "body base < (A, F, D, ex, ey, ez);\n"
                       "tensor small = mainTensor(1e-9 [kg m2], 1e-9 [kg m2], 1e-9 [kg m2]);\n"
                       "body coupler = body();\n"
                       "node ne = node(E, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "tensor te = mainTensor(0.01 [kg m2], 0.2 [kg m2], 0.2 [kg m2]);\n"
                       "MIP me = massNode(ne, 2 [kg], te);\n"
                       "body coupler < (B, E, C, ne, me);\n";
    const char* cranks[][2] = {{"a", "0"}, {"f", "0.5"}, {"d", "1"}};
    const char* grounds[] = {"A", "F", "D"};
    const char* tops[] = {"B", "E", "C"};
    for (int k = 0; k < 3; ++k) {
        const std::string c = cranks[k][0], x = cranks[k][1], g = grounds[k], top = tops[k];
        text += "body " + c + " = body();\n";
        text += "point G" + c + " = point(" + x + " [m], 0 [m], 0.5 [m]);\n";
        text += "node n" + c + " = node(G" + c + ", 0 [rad], 0 [rad], 0 [rad]);\n";
        text += "MIP m" + c + " = massNode(n" + c + ", 1e-6 [kg], small);\n";
        text += "body " + c + " < (G" + c + ", n" + c + ", m" + c + ");\n";
        text += "joint g" + c + " = rotational(base, " + c + ", " + g + ", ey);\n";
        text += "joint t" + c + " = rotational(" + c + ", coupler, " + top + ", ey);\n";
        text += "sensor X" + c + " = projectionF(g" + c + ", " + c + ", ex);\n";
        text += "sensor Z" + c + " = projectionF(g" + c + ", " + c + ", ez);\n";
        text += "sensor M" + c + " = projectionM(g" + c + ", " + c + ", A, ey);\n";
    }
    text += "force push = force(coupler, E, ex, 10 [N], list());\n"
            "force hold = moment(a, A, ey, -10 [N m], list());\n"
            "sensor sx = Xa + Xf + Xd;\n"
            "sensor sz = Za + Zf + Zd;\n"
            "sensor sm = Ma + Mf + Md;\n"
            "vector down = vector(0, 0, -1);\n"
            "gravity earth = parallel(down);\n"
            "set ground = base;\n";
    return {"parallelogramWithAnExtraLinkStatics", text, {"sx", "sz", "sm"}, {-10, 2 * kG, -kG}, 1e-4, true};
}

// A 3 kg body welded to the ground by a joint that frees nothing, its centre d = 0.4 m out along x, under
// gravity along -z: the weld holds it up with m g and, about its own point, against the weight's moment
// d m g about y, -d m g, while the ground gets d m g back; nothing else. (It has no motion to find an
// equilibrium in: statics refuses it.)
ReactionCase Weld(const char* name, const char* command, bool statics)
{
    std::string text = "body base = body();\n"
                       "body beam = body();\n"
                       "point O = point(0 [m], 0 [m], 0 [m]);\n"
                       "vector ex = vector(1, 0, 0);\n"
                       "vector ey = vector(0, 1, 0);\n"
                       "vector ez = vector(0, 0, 1);\n"
                       "node w = nodeXY(O, ex, ey);\n"
                       "body base < (O, ex, ey, ez, w);\n"
                       "point G = point(0.4 [m], 0 [m], 0 [m]);\n"
                       "node cm = node(G, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "tensor t = mainTensor(0.01 [kg m2], 0.02 [kg m2], 0.03 [kg m2]);\n"
                       "MIP m = massNode(cm, 3 [kg], t);\n"
                       "body beam < (G, cm, m);\n"
                       "joint weld = user(base, beam, w, noX:, noY:, noZ:, noFiX:, noFiY:, noFiZ:);\n"
                       "sensor Fz = projectionF(weld, beam, ez);\n"
                       "sensor F = magnitudeF(weld, beam);\n"
                       "sensor My = projectionM(weld, beam, O, ey);\n"
                       "sensor M = magnitudeM(weld, beam, O);\n"
                       "sensor By = projectionM(weld, base, O, ey);\n"
                       "vector down = vector(0, 0, -1);\n"
                       "gravity earth = parallel(down);\n"
                       "set ground = base;\n";
    if (!statics)
        text += "command run = " + std::string(command) + ";\n";
    const double w = 3 * kG;
    return {name, text, {"Fz", "F", "My", "M", "By"}, {w, w, -0.4 * w, 0.4 * w, 0.4 * w}, 1e-6, statics};
}

// A 2 kg body hanging from the ground at rest, its centre L = 0.5 m below the joint's point O on the z axis,
// under gravity along -z, turned about z by 0.3 N m and pushed up z by 5 N at its centre. On a ball joint it
// spins up and the ball holds it with m g - 5 N and carries no moment about O. On a cylinder along z it also
// slides down (the push is less than its weight) and the cylinder carries nothing along z and, with the
// centre on its axis, nothing across it either.
ReactionCase Hanging(const char* name, const char* joint, double axialForce, const char* command)
{
    return {name,
            "body base = body();\n"
            "body bob = body();\n"
            "point O = point(0 [m], 0 [m], 0 [m]);\n"
            "vector ez = vector(0, 0, 1);\n"
            "body base < (O, ez);\n"
            "point G = point(0 [m], 0 [m], -0.5 [m]);\n"
            "node cm = node(G, 0 [rad], 0 [rad], 0 [rad]);\n"
            "tensor t = mainTensor(0.05 [kg m2], 0.05 [kg m2], 0.04 [kg m2]);\n"
            "MIP m = massNode(cm, 2 [kg], t);\n"
            "body bob < (G, cm, m);\n"
            "joint j = " +
                std::string(joint) +
                ";\n"
                "force turn = moment(bob, G, ez, 0.3 [N m], list());\n"
                "force lift = force(bob, G, ez, 5 [N], list());\n"
                "sensor w = rotVelocity(base, ez, bob);\n"
                "sensor Fz = projectionF(j, bob, ez, fixingVector = unlockVector:);\n"
                "sensor F = magnitudeF(j, bob);\n"
                "sensor M = magnitudeM(j, bob, O, fixingPoint = unlockPoint:);\n"
                "vector down = vector(0, 0, -1);\n"
                "gravity earth = parallel(down);\n"
                "set ground = base;\n"
                "command run = " +
                command + ";\n",
            {"Fz", "F", "M"},
            {axialForce, std::abs(axialForce), 0},
            1e-7,
            false};
}

// A double pendulum let go level (two 1 kg links, 0.5 m and 0.4 m, pins about y): the middle pin acts on the
// upper link exactly as it is acted on by the lower one, opposite in force and, about a point of its own,
// in moment, whichever body is its first; the sums stay zero through the swing.
ReactionCase DoublePendulum(const char* name, const char* command, double bound)
{
    return {name,
            "body base = body();\n"
            "body upper = body();\n"
            "body lower = body();\n"
            "point O = point(0 [m], 0 [m], 0 [m]);\n"
            "vector ex = vector(1, 0, 0);\n"
            "vector ey = vector(0, 1, 0);\n"
            "vector ez = vector(0, 0, 1);\n"
            "point Q = point(1 [m], 0 [m], 1 [m]);\n"
            "body base < (O, Q, ex, ey, ez);\n"
            "point K = point(0.5 [m], 0 [m], 0 [m]);\n"
            "point G1 = point(0.25 [m], 0 [m], 0 [m]);\n"
            "node n1 = node(G1, 0 [rad], 0 [rad], 0 [rad]);\n"
            "tensor t1 = mainTensor(0.001 [kg m2], 0.02 [kg m2], 0.02 [kg m2]);\n"
            "MIP m1 = massNode(n1, 1 [kg], t1);\n"
            "body upper < (K, G1, n1, m1);\n"
            "point G2 = point(0.9 [m], 0 [m], 0 [m]);\n"
            "node n2 = node(G2, 0 [rad], 0 [rad], 0 [rad]);\n"
            "tensor t2 = mainTensor(0.001 [kg m2], 0.013 [kg m2], 0.013 [kg m2]);\n"
            "MIP m2 = massNode(n2, 1 [kg], t2);\n"
            "body lower < (G2, n2, m2);\n"
            "joint top = rotational(base, upper, O, ey);\n"
            "joint mid = rotational(upper, lower, K, ey);\n"
            "sensor Ux = projectionF(mid, upper, ex, fixingVector = unlockVector:);\n"
            "sensor Uz = projectionF(mid, upper, ez, fixingVector = unlockVector:);\n"
            "sensor Lx = projectionF(mid, lower, ex, fixingVector = unlockVector:);\n"
            "sensor Lz = projectionF(mid, lower, ez, fixingVector = unlockVector:);\n"
            "sensor UM = projectionM(mid, upper, Q, ey, fixing = unlock:);\n"
            "sensor LM = projectionM(mid, lower, Q, ey, fixing = unlock:);\n"
            "sensor FU = magnitudeF(mid, upper);\n"
            "sensor FL = magnitudeF(mid, lower);\n"
            "sensor sx = Ux + Lx;\n"
            "sensor sz = Uz + Lz;\n"
            "sensor sm = UM + LM;\n"
            "sensor df = FU - FL;\n"
            "vector down = vector(0, 0, -1);\n"
            "gravity earth = parallel(down);\n"
            "set ground = base;\n"
            "command run = " +
                std::string(command) + ";\n",
            {"sx", "sz", "sm", "df"},
            {0, 0, 0, 0},
            bound,
            false};
}

class JointReactionCases : public sensorrun::SensorRunTest, public ::testing::WithParamInterface<ReactionCase> {};
class JointReactionCasesOnGround : public sensorrun::SensorRunTest {};

TEST_P(JointReactionCases, HoldTheClosedFormsOfTheirStatics)
{
    const ReactionCase& c = GetParam();
    if (c.statics) {
        const std::vector<double> got = Statics(c.text, c.sensors);
        ASSERT_EQ(got.size(), c.expected.size()) << Messages();
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], c.expected[k], c.bound) << c.sensors[k];
        return;
    }
    currentModelTime = 0;
    ASSERT_TRUE(ReadRecording(c.text, c.sensors)) << Messages();
    ASSERT_TRUE(RunRecordedWithConditions(frames)) << Messages();
    ASSERT_GT(frames.times.size(), 50u);
    for (std::size_t i = 0; i < frames.times.size(); i += 10) {
        SCOPED_TRACE(frames.times[i]);
        const double rate = frames.values[i][0];
        const double scale = c.rateBound > 0 ? (rate / c.expected[0]) * (rate / c.expected[0]) : 1;
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            ASSERT_TRUE(frames.valid[i][k]) << c.sensors[k];
            if (c.rateBound > 0 && k == 0)
                EXPECT_NEAR(rate, c.expected[0], c.rateBound) << c.sensors[k];
            else
                EXPECT_NEAR(frames.values[i][k], c.expected[k] * scale, c.bound) << c.sensors[k];
        }
    }
}

// The slider of the incline seen from the guide's first body: the guide pushes the ground back with -m g cos α
// along n, and about the ground's point O, which the slider's own attachment point leaves by s along the slope,
// with -(M + s d × F) for the slider's F and M: along ey h F + s m g cos α, growing as the slider runs up.
TEST_F(JointReactionCasesOnGround, TheGuidePushesItsFirstBodyBackAboutThatBodysPoint)
{
    std::string text = Incline("constRK4(0.3 [s], 0.001 [s])").text;
    const std::string more = "sensor s = guide.s;\n"
                             "sensor Gn = projectionF(guide, base, n);\n"
                             "sensor Gd = projectionF(guide, base, d);\n"
                             "sensor GMy = projectionM(guide, base, O, ey);\n"
                             "sensor GMn = projectionM(guide, base, O, n);\n";
    text.insert(text.find("vector down"), more);
    currentModelTime = 0;
    ASSERT_TRUE(ReadRecording(text, {"s", "Gn", "Gd", "GMy", "GMn"})) << Messages();
    ASSERT_TRUE(RunRecordedWithConditions(frames)) << Messages();
    ASSERT_GT(frames.times.size(), 50u);
    const double normal = 2 * kG * std::cos(std::numbers::pi / 6), accel = (20 - 2 * kG / 2) / 2;
    for (std::size_t i = 0; i < frames.times.size(); i += 10) {
        const double t = frames.times[i], s = frames.values[i][0];
        SCOPED_TRACE(t);
        EXPECT_NEAR(s, accel * t * t / 2, 1e-9);
        EXPECT_NEAR(frames.values[i][1], -normal, 1e-7);
        EXPECT_NEAR(frames.values[i][2], 0, 1e-7);
        EXPECT_NEAR(frames.values[i][3], 0.1 * 20 + s * normal, 1e-7);
        EXPECT_NEAR(frames.values[i][4], 0, 1e-7);
    }
    EXPECT_GT(frames.values.back()[0], 0.2);
}

// A point-like 1.5 kg bob (1e-6 kg m²) on a hinge about y, L = 0.6 m out along x, let go level. Turned by γ
// the arm points along (cos γ, 0, -sin γ), the bob is sin γ below the level and by energy J ω² = 2 m g L sin γ
// (J = m L² + 1e-6), so the pin pulls it in along the arm with m g sin γ + m L ω² = m g sin γ (1 + 2 m L² / J),
// 3 m g at the bottom, and across the arm, against its motion, with only m g cos γ · 1e-6 / J (what turns the
// bob about its own centre). The pin pushes the ground with the
// opposite force: along z the bob's pull taken back, the same magnitude.
TEST_F(JointReactionCasesOnGround, APendulumLetGoLevelPullsItsPinByThreeTimesItsWeightAtTheBottom)
{
    const std::string text = "body base = body();\n"
                             "body arm = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O, ey, ez);\n"
                             "point C = point(0.6 [m], 0 [m], 0 [m]);\n"
                             "vector inward = vector(-1, 0, 0);\n"
                             "vector ahead = vector(0, 0, -1);\n"
                             "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-6 [kg m2], 1e-6 [kg m2], 1e-6 [kg m2]);\n"
                             "MIP bob = massNode(cm, 1.5 [kg], inertia);\n"
                             "body arm < (C, inward, ahead, cm, bob);\n"
                             "joint hinge = rotational(base, arm, O, ey);\n"
                             "sensor g = hinge.gamma;\n"
                             "sensor N = projectionF(hinge, arm, inward);\n"
                             "sensor T = projectionF(hinge, arm, ahead);\n"
                             "sensor Az = projectionF(hinge, arm, ez, fixingVector = unlockVector:);\n"
                             "sensor Bz = projectionF(hinge, base, ez);\n"
                             "sensor FA = magnitudeF(hinge, arm);\n"
                             "sensor FB = magnitudeF(hinge, base);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.8 [s], 0.0005 [s]);\n";
    currentModelTime = 0;
    ASSERT_TRUE(ReadRecording(text, {"g", "N", "T", "Az", "Bz", "FA", "FB"})) << Messages();
    ASSERT_TRUE(RunRecordedWithConditions(frames)) << Messages();
    ASSERT_GT(frames.times.size(), 100u);
    const double m = 1.5, L = 0.6, I = 1e-6, J = m * L * L + I;
    double deepest = 0, pullThere = 0;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const std::vector<double>& v = frames.values[i];
        const double g = v[0];
        SCOPED_TRACE(frames.times[i]);
        EXPECT_NEAR(v[1], m * kG * std::sin(g) * (1 + 2 * m * L * L / J), 1e-6);
        EXPECT_NEAR(v[2], -m * kG * std::cos(g) * I / J, 1e-7);
        EXPECT_NEAR(v[4], -v[3], 1e-9);
        EXPECT_NEAR(v[6], v[5], 1e-9);
        if (std::sin(g) > deepest) {
            deepest = std::sin(g);
            pullThere = v[1];
        }
    }
    EXPECT_GT(deepest, 1 - 1e-5);
    EXPECT_NEAR(pullThere, 3 * m * kG, 1e-3);
}

class JointReactionCasesLogged : public sensorrun::LoggedRunTest {};

// Statics of the welded body: with no degree of freedom left there is no equilibrium to find, and the run says
// so rather than reporting the reactions of a state it did not solve.
TEST_F(JointReactionCasesLogged, StaticsOfAWeldedBodyIsRefusedWithItsReason)
{
    const ReactionCase c = Weld("weldStatics", "", true);
    EXPECT_TRUE(Statics(c.text, c.sensors).empty());
    EXPECT_NE(Text().find("2,141"), std::string::npos) << Text();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JointReactionCases,
    ::testing::Values(
        Incline("constRK4(0.3 [s], 0.001 [s])"), Spin("spinConstRK4", "constRK4(1 [s], 0.001 [s])", 1e-7, 0),
        Spin("spinConstGear", "constGear(1 [s], 0.001 [s], 4)", 1e-4, 0),
        // The implicit Euler method damps the spin (by 1.5e-4 rad/s in 0.01 s); the hinge's pull
        // follows the rate of the state it is found at.
        Spin("spinImplicitEuler", "implicitEULER(1 [s], 0.001 [s])", 1e-6, 0.05),
        Spin("spinConstPARK", "constPARK(1 [s], 0.001 [s], 2)", 1e-4, 0), FourBarStatics(),
        TwoHingesOnOneAxis("twoHingesConstRK4", "constRK4(0.2 [s], 0.001 [s])", false),
        TwoHingesOnOneAxis("twoHingesConstGear", "constGear(0.2 [s], 0.001 [s], 4)", false),
        TwoHingesOnOneAxis("twoHingesStatics", "", true),
        TwoHingesOnOneAxis("twoHingesConstPARK", "constPARK(0.2 [s], 0.001 [s], 2)", false),
        TwoHingesOnOneAxis("twoHingesImplicitEuler", "implicitEULER(0.2 [s], 0.001 [s])", false),
        ParallelogramWithAnExtraLinkStatics(), Weld("weldConstRK4", "constRK4(0.2 [s], 0.001 [s])", false),
        Weld("weldConstGear", "constGear(0.2 [s], 0.001 [s], 4)", false),
        Hanging("ballConstRK4", "spherical(base, bob, O)", 2 * kG - 5, "constRK4(0.3 [s], 0.001 [s])"),
        Hanging("ballImplicitEuler", "spherical(base, bob, O)", 2 * kG - 5, "implicitEULER(0.3 [s], 0.001 [s])"),
        DoublePendulum("doublePendulumConstRK4", "constRK4(1 [s], 0.001 [s])", 1e-9),
        DoublePendulum("doublePendulumConstGear", "constGear(1 [s], 0.001 [s], 4)", 1e-9),
        Hanging("cylinderConstRK4", "cylindrical(base, bob, O, ez)", 0, "constRK4(0.3 [s], 0.001 [s])")),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
