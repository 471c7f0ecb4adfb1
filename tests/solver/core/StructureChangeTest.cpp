// A kernel run again on a changed structure (a joint added or taken away, the joints' blocks made again,
// the bodies' atoms made again) solves the new structure as a kernel made for it does: the same
// projected poses and velocities, accelerations and multipliers, to the last bit. What the kernel keeps
// of the joints' blocks between its solves must follow the new blocks, atoms and rows.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/solver/SolverRigs.h"
#include "tests/solver/core/TwoBobChain.h"

namespace {

using two_bob_chain::Chain;

// The structure with `jointCount` joints (the second bob falling freely without its joint) on new atoms (and,
// with remake, the joints' blocks made again) from the same start, and the kernel made ready for it.
bool Build(Chain& chain, int jointCount, bool remake)
{
    chain.ClearBlocks();
    for (rigs::BallConstraint& joint : chain.joints)
        if (remake) {
            joint.Init(2, 3);
            rigs::RequireAtEveryLevel(joint);
        }
    if (jointCount == 2)
        return chain.Place({&chain.joints[0], &chain.joints[1]});
    return chain.Place({&chain.joints[0]});
}

struct Change {
    int jointsBefore, jointsAfter;
    bool remakeBlocks;
};

class StructureChangeTest : public ::testing::TestWithParam<Change> {};

TEST_P(StructureChangeTest, SolvesTheNewStructureAsAFreshKernel)
{
    const Change& c = GetParam();
    Chain reused, fresh;
    ASSERT_TRUE(Build(reused, c.jointsBefore, false));
    ASSERT_TRUE(reused.Solve());
    ASSERT_TRUE(Build(reused, c.jointsAfter, c.remakeBlocks));
    ASSERT_TRUE(reused.Solve());
    ASSERT_TRUE(Build(fresh, c.jointsAfter, c.remakeBlocks));
    ASSERT_TRUE(fresh.Solve());

    two_bob_chain::ExpectSameState(reused, fresh, c.jointsAfter);
    // The joints hold: the structure solved is the new one.
    two_bob_chain::ExpectJointsHold(reused, c.jointsAfter);
    // Taken away, the second joint leaves the second bob falling freely.
    if (c.jointsAfter == 1) {
        EXPECT_NEAR(reused.atoms[1]->acceleration.z, -rigs::UniformGravity::g, 1e-12);
        EXPECT_NEAR(reused.atoms[1]->acceleration.x, 0, 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StructureChangeTest,
                         ::testing::Values(Change{1, 2, false}, Change{2, 1, false}, Change{2, 2, true},
                                           Change{1, 2, true}));

}  // namespace
