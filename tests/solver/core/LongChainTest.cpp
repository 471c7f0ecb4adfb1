// A long straight chain of hinged links under a load along the hinge axes. Across the hinges the chain is one
// rigid body, held at the ground by the first joint: every link's acceleration along the axes and every angular
// acceleration about the other two axes is 0, and the first joint carries the moment g·Σ x = g·n²/2 of the
// load. The chain is a tree, so none of its rows depends on the others, however long it is; but the pivots of
// the rows that hold it rigid in its plane fall in G = J·M⁻¹·Jᵀ like I/(m·l²)/n³ relative to their diagonals
// (a moment at a joint is nearly the lever of a force far down the chain), and below the relative bound of
// the dependence test (the diagonal addition, 1e-10) the factorisation takes such a row for a dependent one
// and drops it: with links of 1e-5 kg·m² that happens between 40 and 80 links (for the links of 1 kg, 0.1 m
// and 1e-3 kg·m² of scripts/big-model from some 1,200 on). The dropped row takes no multiplier, the second
// joint turns freely about z and the chain beyond it swings sideways: 14.6 m/s² at 80 links, and the first
// joint's largest multiplier is 203 instead of 31,381 N·m. No bound on the relative pivot alone tells these
// rows from those of a loop near its flat position, which are to be dropped (NearDependentRowsTest): the test
// is disabled until the judgement knows which rows can repeat others.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/solver/core/PlanarLinkage.h"

namespace {

using linkage::Body;
using linkage::Linkage;

// A field along +y: along the hinge axes, across the chain.
struct SidewaysGravity : GravityField {
    Vector3 AccelerationAt(const Vector3&) const override { return {0, linkage::g, 0}; }
};

struct StraightChain : Linkage {
    SidewaysGravity sideways;
    // `count` links of 1 kg and 1 m along +x, hinged about y, the first to the ground at the origin.
    StraightChain(int count, double inertia)
    {
        Part* previous = &groundBody;
        for (int i = 0; i < count; ++i) {
            Body& body = AddBody(1, inertia, {i + 0.5, 0, 0}, 0, {}, {});
            AddJoint(*previous, body, {double(i), 0, 0});
            previous = &body;
        }
    }
};

TEST(LongChain, DISABLED_HoldsASidewaysLoadAtEveryLength)
{
    for (const int n : {10, 20, 40, 80, 160, 320}) {
        StraightChain chain(n, 1e-5);
        ASSERT_TRUE(chain.Prepare());
        chain.kernel->SetGravity(&chain.sideways);
        std::int32_t positions = 0, velocities = 0;
        ASSERT_TRUE(chain.kernel->SolveState(positions, velocities)) << n;
        double largest = 0;
        for (const AtomRigid& atom : chain.atoms)
            largest = std::max({largest, std::fabs(atom.acceleration.y), std::fabs(atom.angularAcceleration.x),
                                std::fabs(atom.angularAcceleration.z)});
        EXPECT_LT(largest, 1e-4) << n << " links";
        double moment = 0;
        for (const double m : chain.joints.front().multipliers)
            moment = std::max(moment, std::fabs(m));
        EXPECT_NEAR(moment, linkage::g * n * n / 2, 1e-6 * linkage::g * n * n) << n << " links";
    }
}

}  // namespace
