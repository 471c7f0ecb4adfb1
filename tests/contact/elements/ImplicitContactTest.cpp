// Contact under the implicit methods ("constGear", "constPARK"), which take the contact forces' derivatives in
// closed form. A sphere of 0.1 kg and radius 0.025 m on a level plane through "contactGG" (Kelvin-Voigt k 1e5 N/m,
// restitution 0.5 for 0.1 kg, c = 2 ln(1/e) sqrt(k m / (ln²(1/e) + π²))): laid on the plane it settles at the depth
// m g / k at a step ten times the explicit method's; dropped from 0.1 m it flies up after its first impact to the
// height of the law's own impact, which pushes and never pulls: m x'' = m g - max(0, k x + c x') while it presses,
// integrated here on its own; a kernel box lying flat settles flat at m g / k.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "solver/atoms/Atom.h"
#include "tests/contact/elements/KernelContactRun.h"

namespace {

using kernel_contact_run::Number;
using kernel_contact_run::TurnAngle;

constexpr double kG = 9.80665;
constexpr double kStiffness = 1e5;
constexpr double kRadius = 0.025;

// The body's origin height, its speed and its turn at every frame.
struct HeightFrames : RunServices {
    const Part* body = nullptr;
    std::vector<double> times, heights, speeds, turns;
    bool RecordFrame() override
    {
        if (!body || !body->atom)
            return false;
        times.push_back(currentModelTime);
        heights.push_back(body->globalFrame().origin.z);
        speeds.push_back(length(body->velocity()));
        turns.push_back(TurnAngle(body->globalFrame().axes));
        return true;
    }
};

class ImplicitContact : public KernelContactRun, public ::testing::WithParamInterface<const char*> {
protected:
    // The plane, gravity and the law around `solid` (solid S of body B, its law's mass `mass`), run for `end` s.
    bool Run(const std::string& solid, double mass, double end, double step, int stepOut)
    {
        TearDown();
        SetUp();
        frames = HeightFrames{};
        const std::string text = "body G = body();\nbody B = body();\nvector up = vector(0, 0, 1);\n"
                                 "plane P = plane(up, 0, l1 = 4 [m], l2 = 4 [m]);\nbody G < (P);\nset ground = G;\n" +
                                 solid + "body B < (S);\ntemplate Law = kelvinVoigt2(" + Number(kStiffness) +
                                 " [N/m], " + Number(mass) +
                                 " [kg], 0.5);\ntemplate T = contactParameters(Law);\nforce K = contactGG(S, P, T);\n"
                                 "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\ncommand run = " +
                                 GetParam() + "(" + Number(end) + " [s], " + Number(step) + " [s]" +
                                 (std::string(GetParam()) == "implicitEULER" ? "" : ", 1") +
                                 ", stepOut = " + std::to_string(stepOut) + ");\n";
        currentModelTime = 0;
        EXPECT_EQ(Read(text), 0) << Last();
        frames.body = dynamic_cast<const Part*>(store->FindByName("B"));
        return frames.body && RunRecorded(frames);
    }

    static std::string Sphere(double height)
    {
        return "point C = point(0 [m], 0 [m], " + Number(height) + " [m]);\nsolid S = sphere(C, " + Number(kRadius) +
               " [m], mass = 0.1 [kg]);\n";
    }

    HeightFrames frames;
};

// Laid on the plane at h = 1e-3 s (the contact's period is 6.3 ms): at rest after 0.5 s at the depth m g / k.
TEST_P(ImplicitContact, SphereSettlesAtTheDepthOfItsWeight)
{
    ASSERT_TRUE(Run(Sphere(kRadius), 0.1, 0.5, 1e-3, 10)) << Last();
    ASSERT_FALSE(frames.times.empty());
    EXPECT_NEAR(frames.times.back(), 0.5, 1e-9);
    // The body's origin stands where the sphere's lowest point started, on the plane.
    EXPECT_NEAR(frames.heights.back(), -0.1 * kG / kStiffness, 1e-8);
    EXPECT_LT(frames.speeds.back(), 1e-6);
}

// The apex after the impact of a point mass falling from `drop` on the pushing Kelvin-Voigt law: the penetration x
// from the speed of the fall, by RK4 at 1e-8 s until the force k x + c x' falls to zero, then the free flight
// v² / (2 g) less the penetration left then.
double ReboundApex(double drop)
{
    const double m = 0.1, k = kStiffness, l = std::log(2.0);
    const double c = 2 * l * std::sqrt(k * m / (l * l + M_PI * M_PI));
    const auto acceleration = [&](double x, double v) { return kG - std::max(0.0, k * x + c * v) / m; };
    double x = 0, v = std::sqrt(2 * kG * drop);
    const double h = 1e-8;
    for (int i = 0; i < 100000000 && (i < 10 || k * x + c * v > 0); ++i) {
        const double a1 = acceleration(x, v);
        const double a2 = acceleration(x + 0.5 * h * v, v + 0.5 * h * a1);
        const double a3 = acceleration(x + 0.5 * h * (v + 0.5 * h * a1), v + 0.5 * h * a2);
        const double a4 = acceleration(x + h * (v + 0.5 * h * a2), v + h * a3);
        x += h * (v + h * (a1 + a2 + a3) / 6);
        v += h * (a1 + 2 * a2 + 2 * a3 + a4) / 6;
    }
    return v * v / (2 * kG) - x;
}

// Dropped from 0.1 m at h = 2e-5 s (150 steps per impact): the first apex within 1 % of the law's.
TEST_P(ImplicitContact, DroppedSphereReboundsByTheRestitution)
{
    const double drop = 0.1;
    const double expected = ReboundApex(drop);
    // The law that only pushes returns more than e² of the height (e 0.55 in place of 0.5).
    EXPECT_NEAR(expected, 0.02976, 1e-5);
    ASSERT_TRUE(Run(Sphere(kRadius + drop), 0.1, 0.4, 2e-5, 1)) << Last();
    ASSERT_FALSE(frames.times.empty());
    // The body's origin starts where the sphere's lowest point is, `drop` above the plane: the apex is the highest
    // point after it first came down to the plane.
    std::size_t landed = 0;
    while (landed < frames.heights.size() && frames.heights[landed] > -drop)
        ++landed;
    ASSERT_LT(landed, frames.heights.size());
    const double apex =
        *std::max_element(frames.heights.begin() + static_cast<std::ptrdiff_t>(landed), frames.heights.end()) + drop;
    EXPECT_NEAR(apex, expected, 0.01 * expected);
}

// A kernel box (a box solid moved) laid flat at h = 1e-3 s: flat and at rest after 0.5 s at the depth m g / k.
TEST_P(ImplicitContact, KernelBoxSettlesFlat)
{
    const std::string box = "point O = point(0.2 [m], -0.3 [m], -0.95 [m]);\nnode N = node(O, 0 [rad], 0 [rad], "
                            "0 [rad]);\nsolid Bx = box(N, 0.4 [m], 0.4 [m], 0.1 [m], mass = 1 [kg]);\n"
                            "solid S = move(Bx, up, 1 [m]);\n";
    ASSERT_TRUE(Run(box, 1.0, 0.5, 1e-3, 10)) << Last();
    ASSERT_FALSE(frames.times.empty());
    // The body's origin lies 0.05 below the box's centre, on the plane; it sinks by m g / k.
    EXPECT_NEAR(frames.heights.back(), -kG / kStiffness, 1e-8);
    EXPECT_LT(frames.speeds.back(), 1e-6);
    EXPECT_LT(*std::max_element(frames.turns.begin(), frames.turns.end()), 1e-6);
}

// Dropped from 1 cm at h = 0.01 s, ten times the contact's 1/ω (ω = sqrt(k/m) = 1000 rad/s): the prediction of the
// step that meets the plane lies within it, where the derivatives taken in the free fall before have no stiffness
// of the contact, and the smaller steps of a start-up meet the jump of the law's damping force at the touch. The
// step is taken again with the derivatives of its iterates, and the sphere comes to rest at the depth m g / k.
TEST_P(ImplicitContact, SphereDroppedAtAStiffStepComesToRestAtTheDepthOfItsWeight)
{
    const double drop = 0.01;
    ASSERT_TRUE(Run(Sphere(kRadius + drop), 0.1, 0.5, 0.01, 1)) << Last();
    ASSERT_FALSE(frames.times.empty());
    EXPECT_NEAR(frames.times.back(), 0.5, 1e-9);
    EXPECT_NEAR(frames.heights.back(), -drop - 0.1 * kG / kStiffness, 1e-8);
    EXPECT_LT(frames.speeds.back(), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Methods, ImplicitContact, ::testing::Values("constGear", "constPARK"),
                         [](const auto& info) { return std::string(info.param); });

// Dropped from 0.1 m at h = 1e-3 s, the step of the sphere laid on the plane. The step into the plane is taken
// again, for its corrector's iterates alternate between the free fall below the plane and a state above it (the
// law's damping force jumps to c v at the first touch): Gear and Park from a start-up at the state before it,
// implicit Euler in parts. The run goes on through every impact.
class ImplicitContactBounce : public ImplicitContact {};

TEST_P(ImplicitContactBounce, DroppedSphereBouncesOnAtTheStepOfTheSphereAtRest)
{
    const double drop = 0.1;
    const double expected = ReboundApex(drop);
    ASSERT_TRUE(Run(Sphere(kRadius + drop), 0.1, 0.5, 1e-3, 1)) << Last();
    ASSERT_FALSE(frames.times.empty());
    EXPECT_NEAR(frames.times.back(), 0.5, 1e-9);
    std::size_t landed = 0;
    while (landed < frames.heights.size() && frames.heights[landed] > -drop)
        ++landed;
    ASSERT_LT(landed, frames.heights.size());
    const double apex =
        *std::max_element(frames.heights.begin() + static_cast<std::ptrdiff_t>(landed), frames.heights.end()) + drop;
    // Three steps per half period of the contact (ω h = 1): Gear returns the law's apex to a few per cent, Park,
    // whose damping of the fast motion is the stronger, to a quarter. First-order implicit Euler damps the
    // contact's motion by a factor 1/sqrt(1 + (ω h)²) a step: the sphere still bounces, but to a tenth.
    const std::string method = GetParam();
    if (method == "implicitEULER") {
        EXPECT_GT(apex, 0.05 * expected);
        EXPECT_LT(apex, 0.2 * expected);
        return;
    }
    const double share = method == "constGear" ? 0.05 : 0.3;
    EXPECT_NEAR(apex, expected, share * expected);
}

INSTANTIATE_TEST_SUITE_P(Methods, ImplicitContactBounce, ::testing::Values("constGear", "constPARK", "implicitEULER"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
