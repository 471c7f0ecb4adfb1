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

    for (int b = 0; b < 2; ++b) {
        const Atom& a = *reused.atoms[b];
        const Atom& f = *fresh.atoms[b];
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(a.position.element(k), f.position.element(k)) << b << " " << k;
            EXPECT_EQ(a.velocity.element(k), f.velocity.element(k)) << b << " " << k;
            EXPECT_EQ(a.angularVelocity.element(k), f.angularVelocity.element(k)) << b << " " << k;
            EXPECT_EQ(a.acceleration.element(k), f.acceleration.element(k)) << b << " " << k;
            EXPECT_EQ(a.angularAcceleration.element(k), f.angularAcceleration.element(k)) << b << " " << k;
        }
    }
    for (int j = 0; j < c.jointsAfter; ++j)
        for (int e = 0; e < 3; ++e)
            EXPECT_EQ(reused.joints[j].multipliers[e], fresh.joints[j].multipliers[e]) << j << " " << e;
    // The joints hold: the structure solved is the new one.
    for (int j = 0; j < c.jointsAfter; ++j) {
        const VDCBase& joint = reused.joints[j];
        const Vector3 gap = joint.Block(1).part->globalFrame().toGlobal(joint.Block(1).frameInPart.origin) -
                            joint.Block(0).part->globalFrame().toGlobal(joint.Block(0).frameInPart.origin);
        EXPECT_LT(length(gap), 1e-10) << j;
    }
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
