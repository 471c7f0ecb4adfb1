// One evaluation of the equation layer allocates nothing: everything is sized when the objects are
// made and bound to their atoms. Counted by replacing the global allocation functions of this program.
#include <gtest/gtest.h>

#include <vector>

#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"
#include "tests/support/AllocationCounter.h"

namespace {

// Joins two blocks with five rows and runs them through full evaluations while allocations are
// counted. Rows 0 to 2 hold the two blocks' points together, and rows 3 and 4 take the rotation
// about axes 1 and 2 of block 0's frame, which leaves the turn about axis 0 free. Each override
// fills the same rows from the same axes, so a change of row or axis in one has to be made in the
// others.
struct Hinge : VDCBase {
    Hinge()
    {
        Init(2, 5);
        flags.word = 1u | 2u;
    }
    bool ComputeJacobian() override
    {
        JacobianPointCoincidence(0, 0, 1);
        const Matrix3& axes = Block(0).globalFrame().axes;
        JacobianAxisRotation(3, 0, axes.column(1), 1);
        JacobianAxisRotation(4, 0, axes.column(2), 1);
        return true;
    }
    bool ComputePositionErrors() override
    {
        PositionErrorPointCoincidence(0, 0, 1);
        const Matrix3& axes = Block(0).globalFrame().axes;
        PositionErrorAxisRotationAngle(3, 0, axes.column(1), 1, 0);
        PositionErrorAxisRotationAngle(4, 0, axes.column(2), 1, 0);
        return true;
    }
    bool ComputeVelocityErrors() override
    {
        VelocityErrorPointCoincidence(0, 0, 1);
        const Matrix3& axes = Block(0).globalFrame().axes;
        VelocityErrorAxisRotation(3, 0, axes.column(1), 1);
        VelocityErrorAxisRotation(4, 0, axes.column(2), 1);
        return true;
    }
    bool ComputeAccelerationTerms() override
    {
        AccelerationTermPointCoincidence(0);
        const Matrix3& axes = Block(0).globalFrame().axes;
        AccelerationTermAxisRotation(3, 0, axes.column(1), 1);
        AccelerationTermAxisRotation(4, 0, axes.column(2), 1);
        return true;
    }
    bool ComputeForces() override { return ComputePenaltyForces(); }
};

TEST(Evaluation, AllocatesNothing)
{
    AtomRigid a, b;
    Part pa, pb;
    Hinge hinge;
    for (auto [atom, part] : {std::pair{&a, &pa}, {&b, &pb}}) {
        part->atom = atom;
        atom->AddPart(part);
        atom->inertia.SetDiagonal(1, 0.1, 0.2, 0.3);
        atom->inertia.ComputeInverse();
    }
    b.stateIndex = 13;
    // Block 0 goes to A at x = 0.5 and block 1 to B at x = -0.5. Block and part point at each
    // other, and these are plain pointers to objects that live on this test's stack.
    for (int k = 0; k < 2; ++k) {
        Part& part = k ? pb : pa;
        hinge.Block(k).part = &part;
        hinge.Block(k).frameInPart.origin = {k ? -0.5 : 0.5, 0, 0};
        hinge.Block(k).Rows().atomFrame = hinge.Block(k).frameInPart;
        part.blocks.push_back(&hinge.Block(k));
    }
    // One penalty factor for each of the five rows. The temporary vector allocates, so this has to
    // stay ahead of the first count.
    hinge.SetPenalty(std::vector<double>(5, 1e6), true, 1e-3);
    hinge.BindAtoms();
    std::vector<double> state(26), derivative(26);
    a.GetState(state.data());
    b.GetState(state.data());
    // B's entries start at 13, so this is its x. The attachment points then lie at 0.5 and 1.01 -
    // 0.5 = 0.51, a gap of 0.01 for the penalty to act on.
    state[13] = 1.01;
    state[23] = 0.4;

    // Read with no warm-up evaluation before it, so storage made lazily in the first step would be
    // counted too.
    const long before = mekvora::test::allocationCount();
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(a.SetState(state.data()));
        ASSERT_TRUE(b.SetState(state.data()));
        hinge.UpdateAttachmentPoints();
        ASSERT_TRUE(hinge.ComputeForces());
        hinge.ComputeAtomJacobian();
        hinge.ComputeAccelerationTerms();
        hinge.ComputeVelocityTerms();
        // Both atoms are solved before the hinge goes on, since it spans the two; their reactions
        // are gathered only after it has computed them.
        for (AtomRigid* atom : {&a, &b}) {
            atom->GatherForces();
            atom->ComputeInertialForces();
            atom->UpdateMassCentre();
            atom->ComputeGravityForces();
            atom->SumForcesAndSolve();
        }
        hinge.ComputeFreeAccelerationTerms();
        hinge.ComputeReactions();
        for (AtomRigid* atom : {&a, &b}) {
            atom->GatherReactionForces();
            atom->CommitAccelerations(1e8);
            atom->GetStateDerivative(derivative.data());
        }
    }
    EXPECT_EQ(mekvora::test::allocationCount() - before, 0);
    // The vector started at zero, so this also shows that the evaluation did real work and the
    // zero count isn't that of an idle loop.
    EXPECT_NE(derivative[7], 0.0);  // the penalty force accelerates A along x
}

}  // namespace
