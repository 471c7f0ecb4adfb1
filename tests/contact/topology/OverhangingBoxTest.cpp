// A kernel box (0.4 x 0.4 x 0.1 m, 1 kg, a box solid moved so that the kernel's faces carry its contact) let go
// 0.1 mm over an analytic floor box of 2 x 2 x 0.2 m of the contact shapes (a super-ellipsoid of exponent 0.5, its
// top at z = 0), 40 % of its length past the floor's edge, its centre at x = 0.96, without friction (Kelvin-Voigt
// 1e5 N/m, restitution 0.5 for 1 kg). The floor's top z = c ((1 - (x/a)^4 - (y/b)^4)^(1/4) - 1) (a = b = 1,
// c = 0.1) falls away towards the edge: the box meets it along its back bottom edge (x = 0.76, 9.65 mm down), the
// top's slope there 0.06 and steeper ahead, so a rigid box, its centre 0.2 m ahead of that edge, tips forward over
// the rounded edge and rolls off it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/CalcSettings.h"
#include "tests/contact/topology/BodyPointsRun.h"

namespace {

using namespace contact_scenes;
using kernel_contact_run::Number;

constexpr double kG = 9.80665;
// The box's centre 0.96 m out, 40 % of it past the floor box's edge, let go 0.1 mm over the top's middle; the
// middle of its back bottom edge.
constexpr double kX0 = 0.96, kLift = 1e-4, kBack = kX0 - 0.2;

// The floor's top in the section y = 0.
double Top(double x) { return 0.1 * (std::pow(1 - std::pow(x, 4), 0.25) - 1); }

// The box's motion at steps of `step`, a frame every `stepOut` steps; its centre at (x0, y0), turned by `turn` about
// the vertical.
std::string BoxOverFloorEdge(double x0, double lift, double span, double step = 1e-4, int stepOut = 10, double y0 = 0,
                             double turn = 0)
{
    return "body G = body();\npoint GO = point(0 [m], 0 [m], -0.1 [m]);\n"
           "node GN = node(GO, 0 [rad], 0 [rad], 0 [rad]);\n"
           "solid P = box(GN, 2 [m], 2 [m], 0.2 [m], density = 1);\nbody G < (P);\nset ground = G;\n"
           "body B = body();\npoint O = point(" +
           Number(x0) + " [m], " + Number(y0) + " [m], " + Number(0.05 + lift) + " [m]);\npoint OL = point(" +
           Number(x0) + " [m], " + Number(y0) + " [m], " + Number(0.05 + lift - 1) +
           " [m]);\nnode NB = node(OL, 0 [rad], 0 [rad], " + Number(turn) +
           " [rad]);\n"
           "solid Bx = box(NB, 0.4 [m], 0.4 [m], 0.1 [m], mass = 1 [kg]);\n"
           "vector upz = vector(0, 0, 1);\nsolid S = move(Bx, upz, 1 [m]);\nbody B < (O, S);\n"
           "template N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\ntemplate T = contactParameters(N);\n"
           "force K = contactGG(S, P, T);\n" +
           kDown + "command run = constRK4(" + Number(span) + " [s], " + Number(step) +
           " [s], stepOut = " + std::to_string(stepOut) + ");\n";
}

class OverhangingBox : public BodyPointsRun {
protected:
    // The box over the edge of a floor box of that super-ellipsoid exponent, followed for `span` (its centre and
    // the middle of its back bottom edge), at steps of `step` and a frame every millisecond.
    bool RunOverFloorEdge(double exponent, double span, double step = 1e-4)
    {
        const int stepOut = static_cast<int>(std::lround(1e-3 / step));
        return RunOnFloorOf(exponent, BoxOverFloorEdge(kX0, kLift, span, step, stepOut),
                            {{kX0, 0, 0.05 + kLift}, {kBack, 0, kLift}});
    }

    // Runs the scene, following the given points of the box, on a floor box of that super-ellipsoid exponent; the
    // exponent set before is restored after.
    bool RunOnFloorOf(double exponent, const std::string& text, const std::vector<Vector3>& points)
    {
        const double saved = calcSettings().superellipsoid_parameter;
        calcSettings().superellipsoid_parameter = exponent;
        const bool ran = RunScene(text, points);
        calcSettings().superellipsoid_parameter = saved;
        return ran;
    }

    // The box's kinetic energy at frame k above the potential energy it has lost (1 kg, 0.4 x 0.4 x 0.1 m, its
    // moments of inertia about its centre along its edges; it stays level about x, so the spins are along its
    // own axes to first order).
    double EnergySurplus(std::size_t k) const
    {
        const Vector3 inertia{(0.16 + 0.01) / 12, (0.16 + 0.01) / 12, (0.16 + 0.16) / 12};
        const Vector3& v = frames.velocities[k][0];
        const Vector3& w = frames.spins[k][0];
        const double kinetic =
            0.5 * dot(v, v) + 0.5 * (inertia.x * w.x * w.x + inertia.y * w.y * w.y + inertia.z * w.z * w.z);
        return kinetic - kG * (0.05 + kLift - frames.places[k][0].z);
    }

    // The largest energy surplus of the run's frames (-1 J for a run of none).
    double LargestEnergySurplus() const
    {
        double surplus = -1;
        for (std::size_t k = 0; k < frames.times.size(); ++k)
            surplus = std::max(surplus, EnergySurplus(k));
        return surplus;
    }
};

// Followed for 0.3 s (its centre and the middle of its back bottom edge): its kinetic energy never exceeds the
// potential energy it has lost (the contact without friction stores or dissipates energy, never gives it), and
// while the back edge lies over the floor it never sinks into it deeper than the landing can press it,
// v0 sqrt(m / k) + m g / k = 1.48 mm for v0 = sqrt(2 g 9.75 mm) and the whole mass on that edge. The box tips
// forward, over the edge. It was met by no contact pair, fell 7 cm into the floor and was thrown at 230 rad/s: its
// bottom face's pair found the floor's top pressed through the face's plane far behind the face and handed the
// contact to a pair of the back edge made then, already in: taken for one placed pressed in, it stayed out. Let in,
// but started again at every step from the face pair's point on the floor's top pole, that pair left the box with
// 0.17 J more kinetic energy than it had lost by 0.05 s.
TEST_F(OverhangingBox, ABoxOverhangingARoundedFloorEdgeByFortyPercentIsCaughtByItsBackEdge)
{
    ASSERT_TRUE(RunOverFloorEdge(0.5, 0.3)) << Last();
    ASSERT_NEAR(frames.times.back(), 0.3, 1e-9);
    EXPECT_NEAR(Top(kBack), -9.6496e-3, 1e-7);

    const double v0 = std::sqrt(2 * kG * (kLift - Top(kBack)));
    const double press = v0 * std::sqrt(1 / 1e5) + kG / 1e5;
    EXPECT_NEAR(press, 1.481e-3, 1e-6);
    double deepest = 0, surplus = -1;
    for (std::size_t k = 0; k < frames.times.size(); ++k) {
        surplus = std::max(surplus, EnergySurplus(k));
        const Vector3& edge = frames.places[k][1];
        if (std::abs(edge.x) < 0.95)
            deepest = std::min(deepest, edge.z - Top(edge.x));
    }
    EXPECT_LT(surplus, 2e-3);
    EXPECT_GT(deepest, -press);
    // Tipped forward, its back edge off the floor.
    EXPECT_GT(frames.spins.back()[0].y, 1.0);
    EXPECT_GT(frames.places.back()[1].z, 0.05);
}

// The same box over a floor box of exponent 0.02, its top flat to 17 um as far as the box's middle and rounded
// within a few millimetres of its edge, followed for 0.25 s at steps of 0.2 ms (the contact's period is 20 ms; each
// evaluation over so flat a top is costly): its back edge, which meets the top first, never sinks
// deeper than the landing from 0.1 mm presses it with the whole mass on it, v0 sqrt(m / k) + m g / k = 0.238 mm,
// and the box gains no energy. It fell 12 mm into the floor by 0.05 s: the bottom face's point facing the top,
// found at the face's middle 16 um shallower than the back edge, took the contact from the edge's pair and lost it
// at once, its points then sliding apart along the top; the edge's pairs made again stayed out. Its centre lies
// over the top, 4 cm inside the floor's edge, so it comes to lie on the top. Held by its back edge alone, it tipped
// forward into the floor's rounded edge and at 0.21 s was thrown at 87 rad/s: tracked from the floor's side, the
// bottom face's pair placed the face's point anywhere on the face (every point of a plane has the same normal),
// and it slid off the face across the top and out of contact.
TEST_F(OverhangingBox, ABoxOverANearlySharpFloorEdgeIsHeldByItsBackEdge)
{
    ASSERT_TRUE(RunOverFloorEdge(0.02, 0.25, 2e-4)) << Last();
    ASSERT_NEAR(frames.times.back(), 0.25, 1e-9);
    // The top z = c ((1 - (x/a)^100)^(1/100) - 1) in the section y = 0.
    const auto top = [](double x) { return 0.1 * (std::pow(1 - std::pow(x, 100), 0.01) - 1); };
    EXPECT_LT(std::abs(top(kBack)), 1e-13);
    const double v0 = std::sqrt(2 * kG * kLift);
    const double press = v0 * std::sqrt(1 / 1e5) + kG / 1e5;
    EXPECT_NEAR(press, 2.381e-4, 1e-7);
    double deepest = 0, surplus = -1, lowest = 1, fastest = 0;
    for (std::size_t k = 0; k < frames.times.size(); ++k) {
        surplus = std::max(surplus, EnergySurplus(k));
        const Vector3& edge = frames.places[k][1];
        deepest = std::min(deepest, edge.z - top(edge.x));
        lowest = std::min(lowest, frames.places[k][0].z);
        fastest = std::max(fastest, length(frames.spins[k][0]));
    }
    EXPECT_LT(surplus, 1e-4);
    EXPECT_GT(deepest, -press);
    // On the top: its centre no lower than the top under it, 17 um below the top's middle where the top begins to
    // round over, by its half height less the press of a landing from over that point, v sqrt(m / k) + m g / k =
    // 0.250 mm for v = sqrt(2 g (0.1 mm + 17 um)) (it rolls out onto the rounding till the force stands under its
    // centre); turning no faster than the energy it can have lost lets it about its centre,
    // 1/2 I w^2 <= m g (0.1 mm + press), and still over the top at the end.
    const double under = top(kX0);
    EXPECT_NEAR(under, -1.7013e-5, 1e-9);
    const double landing = std::sqrt(2 * kG * (kLift - under)) * std::sqrt(1 / 1e5) + kG / 1e5;
    EXPECT_NEAR(landing, 2.4956e-4, 1e-8);
    EXPECT_GT(lowest, 0.05 + under - landing);
    EXPECT_LT(fastest, std::sqrt(2 * kG * (kLift + press) / ((0.16 + 0.01) / 12)));
    EXPECT_LT(frames.places.back()[0].x, 0.98);
}

// Let go level 0.1 mm over the flat part of a floor box of exponent 0.02 (the box over x 0.1 to 0.5 of the top,
// flat there to 1e-30; of the top's points within 0.49 m of its middle only the middle itself has parameters of the
// floor's surface),
// the box lands and comes to rest level at m g / k = 98 um below the top, gaining no energy on the way. It met no
// contact pair and fell through: the pairs of its bottom face, edges and corners found their points on the floor
// at the top's middle or its parametrised rim, far across the top from their own, and none entered.
TEST_F(OverhangingBox, ABoxLetGoOverTheFlatTopOfANearlySharpFloorBoxRestsAtItsWeightsDepth)
{
    const double x0 = 0.3;
    ASSERT_TRUE(RunOnFloorOf(0.02, BoxOverFloorEdge(x0, kLift, 0.1), {{x0, 0, 0.05 + kLift}})) << Last();
    ASSERT_NEAR(frames.times.back(), 0.1, 1e-9);
    EXPECT_LT(LargestEnergySurplus(), 1e-6);
    // Six decay times of the law's damping (restitution 0.5, 1 / (zeta omega) = 15 ms) after the landing: within
    // 1e-6 m of rest.
    const Vector3& centre = frames.places.back()[0];
    EXPECT_NEAR(centre.z, 0.05 - kG / 1e5, 1e-6);
    EXPECT_NEAR(centre.x, x0, 1e-9);
    EXPECT_LT(length(frames.spins.back()[0]), 1e-6);
}

// Turned by 0.3 rad about the vertical, its centre at x0 = 0.85, one corner 0.1 m past the floor's side x = 1, and let
// go level 0.1 mm over the top of the floor box of exponent 0.02: its centre lies over the top, 12 cm inside the
// part of its bottom face that the top holds, so it lands and comes to rest on the top at m g / k below it, gaining
// no energy. It met no pair and fell through the floor: the pairs of its bottom face, edges and corners found their
// points on the floor on the top's line y = 0, 0.07 to 0.25 m across from their own, and none entered.
TEST_F(OverhangingBox, ABoxTurnedOverTheEdgeOfANearlySharpFloorBoxRestsOnItsTop)
{
    const double x0 = 0.85;
    ASSERT_TRUE(RunOnFloorOf(0.02, BoxOverFloorEdge(x0, kLift, 0.1, 1e-4, 10, 0, 0.3), {{x0, 0, 0.05 + kLift}}))
        << Last();
    ASSERT_NEAR(frames.times.back(), 0.1, 1e-9);
    EXPECT_LT(LargestEnergySurplus(), 1e-6);
    // Six decay times of the law's damping after the landing; the corners of the part held lie round the centre
    // but not evenly, and the box leans by as much as brings their forces' resultant under its centre.
    const Vector3& centre = frames.places.back()[0];
    EXPECT_NEAR(centre.z, 0.05 - kG / 1e5, 1e-5);
    EXPECT_NEAR(centre.x, x0, 1e-6);
    EXPECT_NEAR(centre.y, 0, 1e-6);
    EXPECT_LT(length(frames.spins.back()[0]), 1e-4);
}

// The same box turned by 0.3 rad with its centre at x0 = 0.96, two of its corners past the floor's side: its centre
// lies over the part of its bottom face that the top holds, 1 cm inside the line where the top falls away below the
// face, so it comes to rest on the top bearing its weight, gaining no energy. Landing on the part held, whose middle
// lies inwards of its centre, it tips out onto the top's rounding and rolls on it, as a flat face rolls on a curve
// of the top's radius under its centre, R = 5.33 m, with the period 2 pi sqrt(I / (m g (R - h))) = 0.113 s (I about
// the line of contact, its centre h = 5 cm over it), till its spin dies out. It held but rocked at 0.05 rad/s
// through 0.3 s, every 0.07 s alike: the part held was clipped where the top stood at the depth of the face's centre,
// a line that moved 93 um for each micrometre the centre sank, and the force stood on the corners of that part, each
// at that depth. Its 0.3 s took 185 s, nearly all of it in the tracking of the pairs of the box's bottom edges with
// the floor, which the patch replaces.
TEST_F(OverhangingBox, ABoxTurnedFarOverTheEdgeOfANearlySharpFloorBoxComesToRest)
{
    const double x0 = 0.96, span = 1.0;
    ASSERT_TRUE(RunOnFloorOf(0.02, BoxOverFloorEdge(x0, kLift, span, 1e-4, 10, 0, 0.3), {{x0, 0, 0.05 + kLift}}))
        << Last();
    ASSERT_NEAR(frames.times.back(), span, 1e-9);
    EXPECT_LT(LargestEnergySurplus(), 1e-6);
    // The top's radius of curvature under its centre, z = c ((1 - x^100)^(1/100) - 1) across the rim there, and the
    // rolling's period; the box's moment of inertia about its centre is the same about every horizontal line.
    const auto top = [](double x) { return 0.1 * (std::pow(1 - std::pow(x, 100), 0.01) - 1); };
    const double h = 1e-4, curvature = -(top(x0 + h) - 2 * top(x0) + top(x0 - h)) / (h * h);
    const double radius = 1 / curvature, inertia = (0.16 + 0.01) / 12 + 0.05 * 0.05;
    const double period = 2 * std::numbers::pi * std::sqrt(inertia / (kG * (radius - 0.05)));
    EXPECT_NEAR(radius, 5.334, 1e-3);
    EXPECT_NEAR(period, 0.1127, 1e-4);
    // Rolling across the rim, about the floor's y axis: the mean time between its spin's turns from outwards to
    // inwards over the first half second.
    std::vector<double> turns;
    for (std::size_t k = 1; k < frames.times.size() && frames.times[k] <= 0.5; ++k) {
        const double a = frames.spins[k - 1][0].y, b = frames.spins[k][0].y;
        if (a > 0 && b <= 0)
            turns.push_back(frames.times[k - 1] + (frames.times[k] - frames.times[k - 1]) * a / (a - b));
    }
    ASSERT_GE(turns.size(), 3u);
    EXPECT_NEAR((turns.back() - turns.front()) / static_cast<double>(turns.size() - 1), period, 0.1 * period);
    // Settled: still, on the top at its weight's depth, m g / k, give or take its lean.
    EXPECT_LT(length(frames.spins.back()[0]), 1e-7);
    EXPECT_LT(length(frames.velocities.back()[0]), 1e-7);
    EXPECT_NEAR(frames.places.back()[0].z, 0.05 - kG / 1e5, 1e-4);
}

// Let go level 0.1 mm over the corner of the floor box of exponent 0.02, its centre on the floor's diagonal at
// (x0, x0): the top holds the part of its bottom face over x, y < 1, the square from x0 - 0.2 to 1. With its centre
// over that square (x0 = 0.85) it comes to rest on it near m g / k below the top, gaining no energy; with its centre
// past the floor's corner (x0 = 1.03) nothing under it holds its weight's moment, and it tips off the corner about
// the horizontal across the diagonal and falls. Over the square it rocked about the diagonal ever faster, 0.4 rad/s
// at 0.3 s, sinking into the floor: the pairs of its corners over the top found their points on the floor's lines
// y = 0 and x = 0, none entered, and it hung on the floor's rounded rim alone.
TEST_F(OverhangingBox, ABoxOverTheCornerOfANearlySharpFloorBoxRestsOrTipsOffByWhereItsCentreLies)
{
    const struct {
        double x0;
        bool rests;
    } cases[] = {{0.85, true}, {1.03, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x0);
        ASSERT_TRUE(
            RunOnFloorOf(0.02, BoxOverFloorEdge(c.x0, kLift, 0.3, 1e-4, 10, c.x0), {{c.x0, c.x0, 0.05 + kLift}}))
            << Last();
        ASSERT_NEAR(frames.times.back(), 0.3, 1e-9);
        const double surplus = LargestEnergySurplus();
        const Vector3& centre = frames.places.back()[0];
        const Vector3& spin = frames.spins.back()[0];
        if (c.rests) {
            EXPECT_LT(surplus, 1e-6);
            // Leaning out over the corner by as much as brings the force of the part held, each of its parts bearing
            // in proportion to its depth below the top's rounded surface, under its centre at one contact's depth
            // m g / k: its centre then lies 13.6 um deeper than m g / k (the integrals of the part held over the
            // face, by the midpoint rule on 300 x 300 squares, solved for the depth and the lean).
            EXPECT_NEAR(centre.z, 0.05 - kG / 1e5 - 1.358e-5, 2e-6);
            EXPECT_NEAR(centre.x, c.x0, 1e-6);
            EXPECT_NEAR(centre.y, c.x0, 1e-6);
            EXPECT_LT(length(spin), 1e-4);
        } else {
            // Turning outwards about the horizontal across the diagonal, (-1, 1, 0), and fallen below the top.
            EXPECT_GT(dot(spin, Vector3{-1, 1, 0}) / std::sqrt(2.0), 1);
            EXPECT_LT(std::abs(spin.z), 1e-3);
            EXPECT_LT(centre.z, 0);
            EXPECT_GT(centre.x, c.x0);
            EXPECT_GT(centre.y, c.x0);
        }
    }
}

}  // namespace
