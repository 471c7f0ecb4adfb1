// A kernel run again on a changed structure (a joint added or taken away, the joints' blocks made again,
// the bodies' atoms made again) solves the new structure as a kernel made for it does: the same
// projected poses and velocities, accelerations and multipliers, to the last bit. What the kernel keeps
// of the joints' blocks between its solves must follow the new blocks, atoms and rows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/CalcSettings.h"
#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/equations/VDCBase.h"
#include "tests/solver/SolverRigs.h"

namespace {

struct Bob : Part {
    void FullName(std::string& out) const override { out = "bob"; }
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = 1.0;
        out.Ixx = out.Iyy = out.Izz = 2e-3;
    }
};

struct GroundBody : Part {};

// Two bobs, the first hung from the ground by joint 0, the second from the first by joint 1 (or falling
// freely without it), both started off their joints.
struct Chain {
    CalcSettings settings;
    GroundBody groundBody;
    Bob bobs[2];
    std::unique_ptr<AtomRigid> groundAtom, atoms[2];
    rigs::BallConstraint joints[2];
    rigs::UniformGravity gravity;
    std::unique_ptr<CKernel> kernel = std::make_unique<CKernel>(settings);

    void Attach(VDCBase& joint, int k, Part& part, const Vector3& point)
    {
        joint.Block(k).part = &part;
        joint.Block(k).frameInPart.origin = point;
        part.blocks.push_back(&joint.Block(k));
    }

    // Builds the structure with `jointCount` joints on new atoms (and, with remake, the joints' blocks made
    // again) from the same start, and prepares the kernel for it.
    bool Build(int jointCount, bool remake)
    {
        for (Part* part : {static_cast<Part*>(&groundBody), static_cast<Part*>(&bobs[0]), static_cast<Part*>(&bobs[1])})
            part->blocks.clear();
        for (rigs::BallConstraint& joint : joints)
            if (remake) {
                joint.Init(2, 3);
                rigs::RequireAtEveryLevel(joint);
            }
        Attach(joints[0], 0, groundBody, {0, 0, 0});
        Attach(joints[0], 1, bobs[0], {0, 0, 1.0});
        Attach(joints[1], 0, bobs[0], {0.1, 0, -0.2});
        Attach(joints[1], 1, bobs[1], {0, 0.05, 0.9});
        groundAtom = std::make_unique<AtomRigid>();
        groundAtom->ground = 1;
        groundBody.atom = groundAtom.get();
        groundAtom->AddPart(&groundBody);
        // Each bob's centre where its joint puts it, then moved a little off.
        Vector3 hinge{0, 0, 0};
        for (int b = 0; b < 2; ++b) {
            atoms[b] = std::make_unique<AtomRigid>();
            bobs[b].atom = atoms[b].get();
            atoms[b]->AddPart(&bobs[b]);
            Matrix3 r;
            axisRotationMatrix(1, 0.4 + 0.3 * b, r);
            const Vector3 centre = hinge - r * joints[b].Block(1).frameInPart.origin;
            bobs[b].Motion().globalFrame = {centre + Vector3{0.01, -0.005 * b, -0.02}, r};
            bobs[b].Motion().angularVelocity = {0.1, 1.3 - b, 0};
            bobs[b].Motion().velocity = {0.2, 0.05, -0.1 * b};
            hinge = centre + r * joints[1].Block(0).frameInPart.origin;
        }
        kernel->SetAtoms({atoms[0].get(), atoms[1].get()}, groundAtom.get());
        kernel->SetParts({&bobs[0], &bobs[1]});
        kernel->SetGravity(&gravity);
        if (jointCount == 2)
            kernel->SetEquations({&joints[0], &joints[1]});
        else
            kernel->SetEquations({&joints[0]});
        return kernel->Init();
    }

    bool Solve()
    {
        std::int32_t positions = 0, velocities = 0;
        return kernel->SolveState(positions, velocities);
    }
};

struct Change {
    int jointsBefore, jointsAfter;
    bool remakeBlocks;
};

class StructureChangeTest : public ::testing::TestWithParam<Change> {};

TEST_P(StructureChangeTest, SolvesTheNewStructureAsAFreshKernel)
{
    const Change& c = GetParam();
    Chain reused, fresh;
    ASSERT_TRUE(reused.Build(c.jointsBefore, false));
    ASSERT_TRUE(reused.Solve());
    ASSERT_TRUE(reused.Build(c.jointsAfter, c.remakeBlocks));
    ASSERT_TRUE(reused.Solve());
    ASSERT_TRUE(fresh.Build(c.jointsAfter, c.remakeBlocks));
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
