// A ball (radius 0.05, 0.1 kg) swinging in a spherical hollow of radius 0.2 cut out of a ground block, through
// "contactGG" (Kelvin-Voigt k 1e5, restitution 0.5): let go 0.1 rad up the wall, its centre swings on the circle of
// radius L = 0.15 about the hollow's centre, through the bottom of the hollow, where the kernel's sphere face has a
// pole. Without friction it slides as a pendulum of length L, with period 2 pi sqrt(L / g); with Coulomb friction it
// rolls, with period 2 pi sqrt(7 L / (5 g)); both with the large-swing factor 1 + theta0^2 / 16. Nothing takes
// energy from the swing (the contact's damping acts on the depth alone, which stays at m g / k), so it keeps its
// reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "solver/atoms/Atom.h"
#include "tests/contact/elements/KernelContactRun.h"

namespace {

using kernel_contact_run::Number;

constexpr double kG = 9.80665;

struct BallFrames : RunServices {
    const Part* ball = nullptr;
    std::vector<double> times, xs;
    bool RecordFrame() override
    {
        if (!ball || !ball->atom)
            return false;
        times.push_back(currentModelTime);
        xs.push_back(ball->atom->position.x);
        return true;
    }
};

// The ground block with the hollow of radius 0.2 cut out of it, and the run: 4 s under gravity, every step a frame.
const std::string kHollow = "body G = body();\nbody B = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
                            "node NO = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                            "solid Block = box(NO, 0.6 [m], 0.6 [m], 0.6 [m], density = 1);\n"
                            "solid Cut = sphere(O, 0.2 [m], density = 1);\n"
                            "solid H = subtraction(Block, Cut, density = 1);\nbody G < (H);\nset ground = G;\n";
const std::string kLaw = "template law = kelvinVoigt2(100000 [N/m], 0.1 [kg], 0.5);\n";
const std::string kRun = "force K = contactGG(S, H, T);\nvector down = vector(0, 0, -1);\n"
                         "gravity earth = parallel(down);\ncommand run = constRK4(4 [s], 0.0001 [s], stepOut = 1);\n";

// The passes of the body B's centre through the bottom (x = 0, interpolated between frames) and its reach from the
// axis over the whole run and after the first pass.
struct Swing {
    std::vector<double> passes;
    double reach = 0, reachAfterFirstPass = 0;
};

Swing Measure(const BallFrames& frames)
{
    Swing swing;
    for (std::size_t i = 1; i < frames.times.size(); ++i) {
        const double a = frames.xs[i - 1], b = frames.xs[i];
        if ((a > 0) != (b > 0))
            swing.passes.push_back(frames.times[i - 1] + (frames.times[i] - frames.times[i - 1]) * a / (a - b));
        swing.reach = std::max(swing.reach, std::abs(b));
        if (!swing.passes.empty())
            swing.reachAfterFirstPass = std::max(swing.reachAfterFirstPass, std::abs(b));
    }
    return swing;
}

class HollowRun : public KernelContactRun {
protected:
    // Reads the model and runs it for 4 s, recording the place of the body B at every frame.
    void RunSwing(const std::string& text, BallFrames& frames)
    {
        currentModelTime = 0;
        ASSERT_EQ(Read(text), 0) << Last();
        frames.ball = dynamic_cast<const Part*>(store->FindByName("B"));
        ASSERT_NE(frames.ball, nullptr);
        ASSERT_TRUE(RunRecorded(frames)) << Last();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), 4.0, 1e-9);
    }
};

// The ball's face search stopped at the pole of the hollow's sphere face as the ball passed the bottom and kept it
// once the ball had passed on: the contact went to the pole's vertex, whose normal from the pole to the ball's
// centre leans three times as far as the face's. The swing grew at every pass, by some 40 % of its reach in 4 s.
TEST_F(HollowRun, ABallSwingsThroughTheBottomOfAHollowKeepingItsReach)
{
    const double R = 0.2, r = 0.05, L = R - r, theta0 = 0.1;
    const double factor = 1 + theta0 * theta0 / 16;
    const struct {
        const char* name;
        const char* contact;
        double period;
    } cases[] = {
        {"sliding", "template T = contactParameters(law);\n", 2 * std::numbers::pi * std::sqrt(L / kG) * factor},
        {"rolling",
         "template friction = coulomb(0.5, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
         "template T = contactParameters(law, frictionParameters = friction);\n",
         2 * std::numbers::pi * std::sqrt(7 * L / (5 * kG)) * factor},
    };
    // The centre 0.1 um off the wall: a pair already penetrating at its first evaluation does not enter contact.
    const double start = L + 1e-7;
    const double x0 = start * std::sin(theta0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::string text =
            kHollow + "point C = point(" + Number(x0) + " [m], 0 [m], " + Number(-start * std::cos(theta0)) +
            " [m]);\nsolid S = sphere(C, 0.05 [m], mass = 0.1 [kg]);\nbody B < (S);\n" + kLaw + c.contact + kRun;
        BallFrames frames;
        ASSERT_NO_FATAL_FAILURE(RunSwing(text, frames));
        const Swing swing = Measure(frames);
        const std::vector<double>& passes = swing.passes;
        const double reach = swing.reachAfterFirstPass;
        ASSERT_GE(passes.size(), 8u);
        const double half = (passes.back() - passes.front()) / static_cast<double>(passes.size() - 1);
        EXPECT_NEAR(2 * half, c.period, 2e-3 * c.period);
        // The centre's reach from the axis, L sin(theta0) at the start, less the compression of the contact.
        EXPECT_NEAR(reach, x0, 2e-3 * x0);
    }
}

// A capsule (axis 0.04 m along y, radius 0.03, 0.1 kg) let go 0.1 rad up the same hollow, both ends of its axis
// 0.1 um off the wall, without friction: the forces at its ends point at the hollow's centre, so its centre swings
// as a pendulum of length L, its distance from that centre, period 2 pi sqrt(L / g) (1 + theta0^2 / 16). The
// capsule's face search followed one end while the capsule tipped onto the other, which sank 5 mm into the wall
// unseen; the contact then jumped to it with that depth and threw the capsule about the hollow.
TEST_F(HollowRun, ACapsuleSwingsInAHollowOnTheEndsOfItsAxis)
{
    const double R = 0.2, r = 0.03, half = 0.02, theta0 = 0.1;
    const double end = R - r - 1e-7;
    const double L = std::sqrt(end * end - half * half);
    const double x0 = L * std::sin(theta0), z0 = -L * std::cos(theta0);
    const auto point = [](const char* name, double x, double y, double z) {
        return std::string("point ") + name + " = point(" + Number(x) + " [m], " + Number(y) + " [m], " + Number(z) +
               " [m]);\n";
    };
    const std::string text = kHollow + point("C1", x0, -half, z0) + point("C2", x0, half, z0) +
                             "solid S = sphereLine(C1, C2, 0.03 [m], mass = 0.1 [kg]);\nbody B < (S);\n" + kLaw +
                             "template T = contactParameters(law);\n" + kRun;
    BallFrames frames;
    ASSERT_NO_FATAL_FAILURE(RunSwing(text, frames));
    const Swing measured = Measure(frames);
    const std::vector<double>& passes = measured.passes;
    const double reach = measured.reach;
    ASSERT_GE(passes.size(), 8u);
    const double period = 2 * std::numbers::pi * std::sqrt(L / kG) * (1 + theta0 * theta0 / 16);
    const double swing = 2 * (passes.back() - passes.front()) / static_cast<double>(passes.size() - 1);
    EXPECT_NEAR(swing, period, 5e-3 * period);
    // The capsule stands on one end at a time: the switches between them leave the swing within 1 % of its start.
    EXPECT_NEAR(reach, x0, 1e-2 * x0);
}

}  // namespace
