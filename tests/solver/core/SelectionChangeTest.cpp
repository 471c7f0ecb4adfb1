// A kernel made ready again after its joints' selection changed (an equation left out of the acceleration solve or
// taken in again; the position and velocity solves keep every equation, whose errors they hold) solves as a kernel
// made for the new selection: the same projected poses and velocities, accelerations and multipliers, to the last
// bit, and an equation left out takes no multiplier. The levels then solve different selections, each by its own
// solver. What the kernel keeps of a selection between its solves must follow the new one and its level's.
#include <gtest/gtest.h>

#include "solver/equations/VDCFlags.h"
#include "tests/solver/SolverRigs.h"
#include "tests/solver/core/TwoBobChain.h"

namespace {

using two_bob_chain::Chain;

// Which equation of the second joint the acceleration solve leaves out (none, or the first, a middle or the last).
enum class Selection { All, FirstLeftOut, MiddleLeftOut, LastLeftOut };

// The structure from the same start with the second joint's equations selected as `selection` says, and the
// kernel made ready for it.
bool Build(Chain& chain, Selection selection)
{
    chain.ClearBlocks();
    for (rigs::BallConstraint& joint : chain.joints)
        rigs::RequireAtEveryLevel(joint);
    auto& flags = chain.joints[1].equationFlags;
    switch (selection) {
    case Selection::All: break;
    case Selection::FirstLeftOut: flags[0].word &= ~vdcequation::kAccelerationLevel; break;
    case Selection::MiddleLeftOut: flags[1].word &= ~vdcequation::kAccelerationLevel; break;
    case Selection::LastLeftOut: flags[2].word &= ~vdcequation::kAccelerationLevel; break;
    }
    return chain.Place({&chain.joints[0], &chain.joints[1]});
}

struct Change {
    Selection before, after;
};

class SelectionChangeTest : public ::testing::TestWithParam<Change> {};

TEST_P(SelectionChangeTest, SolvesTheNewSelectionAsAFreshKernel)
{
    const Change& c = GetParam();
    Chain reused, fresh;
    ASSERT_TRUE(Build(reused, c.before));
    ASSERT_TRUE(reused.Solve());
    ASSERT_TRUE(Build(reused, c.after));
    ASSERT_TRUE(reused.Solve());
    ASSERT_TRUE(Build(fresh, c.after));
    ASSERT_TRUE(fresh.Solve());

    two_bob_chain::ExpectSameState(reused, fresh, 2);
    // An equation out of the acceleration solve takes no multiplier; every other one holds the bobs up.
    const int out = static_cast<int>(c.after) - 1;
    for (int e = 0; e < 3; ++e) {
        if (e == out)
            EXPECT_EQ(reused.joints[1].multipliers[e], 0.0) << e;
        else
            EXPECT_NE(reused.joints[1].multipliers[e], 0.0) << e;
    }
    // The joints hold: the position solve takes every equation.
    two_bob_chain::ExpectJointsHold(reused, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionChangeTest,
                         ::testing::Values(Change{Selection::All, Selection::MiddleLeftOut},
                                           Change{Selection::MiddleLeftOut, Selection::All},
                                           Change{Selection::All, Selection::FirstLeftOut},
                                           Change{Selection::MiddleLeftOut, Selection::LastLeftOut},
                                           Change{Selection::LastLeftOut, Selection::MiddleLeftOut}));

}  // namespace
