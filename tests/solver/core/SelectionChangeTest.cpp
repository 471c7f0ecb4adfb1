// A kernel made ready again after its joints' selection changed (an equation left out of the acceleration solve or
// taken in again; the position and velocity solves keep every equation, whose errors they hold) solves as a kernel
// made for the new selection: the same projected poses and velocities, accelerations and multipliers, to the last
// bit, and an equation left out takes no multiplier. The levels then solve different selections, each by its own
// solver. What the kernel keeps of a selection between its solves must follow the new one and its level's.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/CalcSettings.h"
#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/equations/VDCBase.h"
#include "solver/equations/VDCFlags.h"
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

// Which equations of the second joint the solves take.
// Which equation of the second joint the acceleration solve leaves out (its first ones in order, or picked).
enum class Selection { All, FirstLeftOut, MiddleLeftOut, LastLeftOut };

// Two bobs, the first hung from the ground by joint 0, the second from the first by joint 1, both started off
// their joints.
struct Chain {
    CalcSettings settings;
    GroundBody groundBody;
    Bob bobs[2];
    std::unique_ptr<AtomRigid> groundAtom, atoms[2];
    rigs::BallConstraint joints[2];
    rigs::UniformGravity gravity;
    CKernel kernel{settings};

    void Attach(VDCBase& joint, int k, Part& part, const Vector3& point)
    {
        joint.Block(k).part = &part;
        joint.Block(k).frameInPart.origin = point;
        part.blocks.push_back(&joint.Block(k));
    }

    // The structure from the same start with the second joint's equations selected as `selection` says, and
    // the kernel made ready for it.
    bool Build(Selection selection)
    {
        for (Part* part : {static_cast<Part*>(&groundBody), static_cast<Part*>(&bobs[0]), static_cast<Part*>(&bobs[1])})
            part->blocks.clear();
        for (rigs::BallConstraint& joint : joints)
            rigs::RequireAtEveryLevel(joint);
        auto& flags = joints[1].equationFlags;
        switch (selection) {
        case Selection::All: break;
        case Selection::FirstLeftOut: flags[0].word &= ~vdcequation::kAccelerationLevel; break;
        case Selection::MiddleLeftOut: flags[1].word &= ~vdcequation::kAccelerationLevel; break;
        case Selection::LastLeftOut: flags[2].word &= ~vdcequation::kAccelerationLevel; break;
        }
        Attach(joints[0], 0, groundBody, {0, 0, 0});
        Attach(joints[0], 1, bobs[0], {0, 0, 1.0});
        Attach(joints[1], 0, bobs[0], {0.1, 0, -0.2});
        Attach(joints[1], 1, bobs[1], {0, 0.05, 0.9});
        groundAtom = std::make_unique<AtomRigid>();
        groundAtom->ground = 1;
        groundBody.atom = groundAtom.get();
        groundAtom->AddPart(&groundBody);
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
        kernel.SetAtoms({atoms[0].get(), atoms[1].get()}, groundAtom.get());
        kernel.SetParts({&bobs[0], &bobs[1]});
        kernel.SetGravity(&gravity);
        kernel.SetEquations({&joints[0], &joints[1]});
        return kernel.Init();
    }

    bool Solve()
    {
        std::int32_t positions = 0, velocities = 0;
        return kernel.SolveState(positions, velocities);
    }
};

struct Change {
    Selection before, after;
};

class SelectionChangeTest : public ::testing::TestWithParam<Change> {};

TEST_P(SelectionChangeTest, SolvesTheNewSelectionAsAFreshKernel)
{
    const Change& c = GetParam();
    Chain reused, fresh;
    ASSERT_TRUE(reused.Build(c.before));
    ASSERT_TRUE(reused.Solve());
    ASSERT_TRUE(reused.Build(c.after));
    ASSERT_TRUE(reused.Solve());
    ASSERT_TRUE(fresh.Build(c.after));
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
    for (int j = 0; j < 2; ++j)
        for (int e = 0; e < 3; ++e)
            EXPECT_EQ(reused.joints[j].multipliers[e], fresh.joints[j].multipliers[e]) << j << " " << e;
    // An equation out of the acceleration solve takes no multiplier; every other one holds the bobs up.
    const int out = static_cast<int>(c.after) - 1;
    for (int e = 0; e < 3; ++e) {
        if (e == out)
            EXPECT_EQ(reused.joints[1].multipliers[e], 0.0) << e;
        else
            EXPECT_NE(reused.joints[1].multipliers[e], 0.0) << e;
    }
    // The joints hold: the position solve takes every equation.
    for (int j = 0; j < 2; ++j) {
        const VDCBase& joint = reused.joints[j];
        const Vector3 gap = joint.Block(1).part->globalFrame().toGlobal(joint.Block(1).frameInPart.origin) -
                            joint.Block(0).part->globalFrame().toGlobal(joint.Block(0).frameInPart.origin);
        EXPECT_LT(length(gap), 1e-10) << j;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionChangeTest,
                         ::testing::Values(Change{Selection::All, Selection::MiddleLeftOut},
                                           Change{Selection::MiddleLeftOut, Selection::All},
                                           Change{Selection::All, Selection::FirstLeftOut},
                                           Change{Selection::MiddleLeftOut, Selection::LastLeftOut},
                                           Change{Selection::LastLeftOut, Selection::MiddleLeftOut}));

}  // namespace
