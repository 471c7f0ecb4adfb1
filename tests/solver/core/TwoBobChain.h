// Two bobs on ball joints, the first hung from the ground by joint 0, the second from the first by joint 1, both
// started off their joints: the structure the kernel's rebuild tests make again and again from the same start.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/CalcSettings.h"
#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/equations/VDCBase.h"
#include "tests/solver/SolverRigs.h"

namespace two_bob_chain {

struct Bob : Part {
    void FullName(std::string& out) const override { out = "bob"; }
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = 1.0;
        out.Ixx = out.Iyy = out.Izz = 2e-3;
    }
};

struct GroundBody : Part {};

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

    // The parts' blocks cleared before the joints are changed and attached again.
    void ClearBlocks()
    {
        for (Part* part : {static_cast<Part*>(&groundBody), static_cast<Part*>(&bobs[0]), static_cast<Part*>(&bobs[1])})
            part->blocks.clear();
    }

    // The joints attached, the atoms made anew and placed at the same start (each bob's centre where its joint
    // puts it, then moved a little off), and the kernel made ready with the given joints.
    bool Place(const std::vector<VDCBase*>& equations)
    {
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
        kernel.SetEquations(equations);
        return kernel.Init();
    }

    bool Solve()
    {
        std::int32_t positions = 0, velocities = 0;
        return kernel.SolveState(positions, velocities);
    }
};

// The two chains' atoms in the same state and the first `joints` joints' multipliers the same, to the last bit.
inline void ExpectSameState(const Chain& reused, const Chain& fresh, int joints)
{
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
    for (int j = 0; j < joints; ++j)
        for (int e = 0; e < 3; ++e)
            EXPECT_EQ(reused.joints[j].multipliers[e], fresh.joints[j].multipliers[e]) << j << " " << e;
}

// The first `joints` joints hold: their two points meet.
inline void ExpectJointsHold(const Chain& chain, int joints)
{
    for (int j = 0; j < joints; ++j) {
        const VDCBase& joint = chain.joints[j];
        const Vector3 gap = joint.Block(1).part->globalFrame().toGlobal(joint.Block(1).frameInPart.origin) -
                            joint.Block(0).part->globalFrame().toGlobal(joint.Block(0).frameInPart.origin);
        EXPECT_LT(length(gap), 1e-10) << j;
    }
}

}  // namespace two_bob_chain
