// The hanging chain of the solver benchmarks: N bodies (1 kg, central inertia 1e-3, 1 m apart) on atoms
// of their own, joined to the ground and to each other by ball joints of elementary equations, all
// turned by one rotation from hanging straight down, under gravity along −z; optionally a further
// object (a force element) beside every joint, attached as the joint is.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/CalcSettings.h"
#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/equations/VDCBase.h"

namespace benchchain {

struct Link : Part {
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = 1;
        out.Ixx = out.Iyy = out.Izz = 1e-3;
    }
};

struct Ball : VDCBase {
    Ball()
    {
        Init(2, 3);
        flags.word = vdcobject::kActive | vdcobject::kConstraintForm | vdcobject::kPositionLevel |
                     vdcobject::kVelocityLevel | vdcobject::kAccelerationLevel;
        for (auto& f : equationFlags)
            f.word = vdcequation::kActive | vdcequation::kPositionLevel | vdcequation::kVelocityLevel |
                     vdcequation::kAccelerationLevel | vdcequation::kRequired;
    }
    bool ComputeJacobian() override { return JacobianPointCoincidence(0, 0, 1), true; }
    bool ComputePositionErrors() override { return PositionErrorPointCoincidence(0, 0, 1), true; }
    bool ComputeVelocityErrors() override { return VelocityErrorPointCoincidence(0, 0, 1), true; }
    bool ComputeAccelerationTerms() override { return AccelerationTermPointCoincidence(0), true; }
};

struct Down : GravityField {
    Vector3 AccelerationAt(const Vector3&) const override { return {0, 0, -9.80665}; }
};

struct HangingChain {
    Part groundBody;
    AtomRigid groundAtom;
    std::vector<std::unique_ptr<Link>> links;
    std::vector<std::unique_ptr<AtomRigid>> atoms;
    std::vector<std::unique_ptr<VDCBase>> objectStore;
    std::vector<Atom*> atomList;
    std::vector<Part*> partList;
    // Per body: its joint, then its further object when there is one.
    std::vector<VDCBase*> objects;
    Down gravity;
    CKernel kernel{CalcSettings{}};

    // Body i (1..n) at r·(0, 0, −i) with the axes r; the joints join the upper body's origin (the
    // ground's for body 1) to the point (0, 0, 1) of the lower body. `extra` makes the further object
    // of a joint.
    HangingChain(std::size_t n, const Matrix3& r, const std::function<std::unique_ptr<VDCBase>()>& extra = {})
    {
        groundAtom.ground = 1;
        groundBody.atom = &groundAtom;
        groundAtom.AddPart(&groundBody);
        Part* previous = &groundBody;
        for (std::size_t i = 0; i < n; ++i) {
            links.push_back(std::make_unique<Link>());
            atoms.push_back(std::make_unique<AtomRigid>());
            Link& link = *links.back();
            link.atom = atoms.back().get();
            atoms.back()->AddPart(&link);
            link.Motion().globalFrame = {r * Vector3{0, 0, -static_cast<double>(i + 1)}, r};
            objectStore.push_back(std::make_unique<Ball>());
            if (extra)
                objectStore.push_back(extra());
            for (std::size_t k = objectStore.size() - (extra ? 2 : 1); k < objectStore.size(); ++k) {
                VDCBase& o = *objectStore[k];
                o.Block(0).part = previous;
                o.Block(0).frameInPart.origin = {};
                previous->blocks.push_back(&o.Block(0));
                o.Block(1).part = &link;
                o.Block(1).frameInPart.origin = {0, 0, 1};
                link.blocks.push_back(&o.Block(1));
                objects.push_back(&o);
            }
            atomList.push_back(atoms.back().get());
            partList.push_back(&link);
            previous = &link;
        }
    }
    HangingChain(const HangingChain&) = delete;
    HangingChain& operator=(const HangingChain&) = delete;

    // The kernel over the chain's atoms, parts, gravity and objects; false when it cannot be prepared.
    bool Prepare()
    {
        kernel.SetAtoms(atomList, &groundAtom);
        kernel.SetParts(partList);
        kernel.SetGravity(&gravity);
        kernel.SetEquations(objects);
        return kernel.Init();
    }
};

}  // namespace benchchain
