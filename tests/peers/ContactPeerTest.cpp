// Our contact element against Simbody's Hunt-Crossley force on the same impact: a free 1 kg ball of radius 0.05
// striking a fixed floor without gravity. Hunt-Crossley f = k x^1.5 (1 + 1.5 c ẋ) is our extended Hertz law with
// exponents 1.5, 1, 1.5 and damping 1.5 k c; both engines must agree on the deepest indentation and the rebound
// speed within 1e-4 (relative).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "analysis/commands/dmsComDynamics.h"
#include "model/core/RealTimePacing.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "solver/core/RunDriver.h"
#include "tests/contact/elements/ContactSceneFixture.h"
#include "tests/peers/PeerContact.h"

namespace {

constexpr double kRadius = 0.05;
constexpr double kStiffness = 1e7;
constexpr double kDissipation = 0.1;  // c of Hunt-Crossley [s/m]
constexpr double kGap = 1e-5;
constexpr double kDuration = 0.012;

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The law written by its characteristic values at 1 mm and 1 m/s: FU = k · 1e-3^1.5, FD = 1.5 k c · 1e-3^1.5.
std::string SceneText(double speed)
{
    const double atMillimetre = std::pow(1e-3, 1.5);
    return "body G = body();\n"
           "body B = body();\n"
           "vector up = vector(0, 0, 1);\n"
           "plane P = plane(up, 0);\n"
           "body G < (P);\n"
           "point C = point(0 [m], 0 [m], " +
           Number(kRadius + kGap) +
           " [m]);\n"
           "solid S = sphere(C, " +
           Number(kRadius) +
           " [m], mass = 1 [kg]);\n"
           "body B < (C, S);\n"
           "set ground = G;\n"
           "template N = extendedHertz1(0.001 [m], " +
           Number(kStiffness * atMillimetre) + " [N], 1 [m/s], 0.001 [m], " +
           Number(1.5 * kStiffness * kDissipation * atMillimetre) +
           " [N], nU = 1.5, nDV = 1, nDP = 1.5);\n"
           "template T = contactParameters(N);\n"
           "force K = contactGG(S, P, T);\n"
           "vector down = vector(0, 0, -1);\n"
           "condition v0 = transVelocity(G, down, B, C, " +
           Number(speed) +
           " [m/s]);\n"
           "command run = constRK4(" +
           Number(kDuration) + " [s], 0.000005 [s]);\n";
}

struct Recorder : RunServices {
    const Part* ball = nullptr;
    peers::BallImpact impact;
    bool RecordFrame() override
    {
        const Atom* atom = ball->atom;
        if (!atom)
            return false;
        impact.maxPenetration = std::max(impact.maxPenetration, kRadius - atom->position.z);
        impact.rebound = atom->velocity.z;
        return true;
    }
};

class ContactPeer : public ContactSceneTest, public ::testing::WithParamInterface<double> {};

}  // namespace

TEST_P(ContactPeer, BallImpactAgreesWithHuntCrossley)
{
    const double speed = GetParam();
    currentModelTime = 0;
    ASSERT_EQ(Read(SceneText(speed)), 0) << Last();
    Recorder ours;
    ours.ball = dynamic_cast<const Part*>(store->FindByName("B"));
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_TRUE(ours.ball && run);
    SetRunServices(&ours);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveInitialConditions(*store->runDriver) && run->Execute()) << Last();
    store->ReleaseModel();

    const peers::BallImpact peer =
        peers::SimbodyBallImpact(1.0, kRadius, kStiffness, kDissipation, speed, kGap, kDuration, 1e-6);
    // The undamped law would reach (5 m v² / 4k)^(2/5); damping only makes the indentation shallower.
    ASSERT_GT(peer.maxPenetration, 0.5 * std::pow(5 * speed * speed / (4 * kStiffness), 0.4));
    ASSERT_GT(peer.rebound, 0.0);
    EXPECT_NEAR(ours.impact.maxPenetration, peer.maxPenetration, 1e-4 * peer.maxPenetration);
    EXPECT_NEAR(ours.impact.rebound, peer.rebound, 1e-4 * peer.rebound);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ContactPeer, ::testing::Values(0.1, 1.0, 3.0));
