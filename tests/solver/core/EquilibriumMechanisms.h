// Small mechanisms for the solver's tests (equilibrium, linear model): rigid bodies, of 1 kg unless a
// test says otherwise, on elementary joints and force elements, any number of them, under uniform
// gravity along −z.
#pragma once

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "base/CalcSettings.h"
#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/equations/VDCBase.h"

namespace equilibrium_test {

constexpr double g = 9.80665;

struct Body : Part {
    double mass = 1;
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = mass;
        out.Ixx = out.Iyy = out.Izz = 1e-3;
    }
};

struct UniformGravity : GravityField {
    Vector3 AccelerationAt(const Vector3&) const override { return {0, 0, -g}; }
};

constexpr std::uint32_t kConstraint = vdcobject::kActive | vdcobject::kConstraintForm | vdcobject::kPositionLevel |
                                      vdcobject::kVelocityLevel | vdcobject::kAccelerationLevel;
constexpr std::uint32_t kEquation = vdcequation::kActive | vdcequation::kPositionLevel | vdcequation::kVelocityLevel |
                                    vdcequation::kAccelerationLevel | vdcequation::kRequired;

struct Joint : VDCBase {
    explicit Joint(int equations)
    {
        Init(2, equations);
        flags.word = kConstraint;
        for (auto& f : equationFlags)
            f.word = kEquation;
    }
};

struct BallJoint : Joint {
    BallJoint() : Joint(3) {}
    bool ComputeJacobian() override { return JacobianPointCoincidence(0, 0, 1), true; }
    bool ComputePositionErrors() override { return PositionErrorPointCoincidence(0, 0, 1), true; }
    bool ComputeVelocityErrors() override { return VelocityErrorPointCoincidence(0, 0, 1), true; }
    bool ComputeAccelerationTerms() override { return AccelerationTermPointCoincidence(0), true; }
};

// Sliding along z of the first body's axes: no motion along its x and y, no rotation.
struct TranslationalJoint : Joint {
    TranslationalJoint() : Joint(5) {}
    bool ComputeJacobian() override
    {
        JacobianAlongAxis(0, 0, {1, 0, 0}, 1);
        JacobianAlongAxis(1, 0, {0, 1, 0}, 1);
        JacobianLockedRotation(2, 0, 1);
        return true;
    }
    bool ComputePositionErrors() override
    {
        PositionErrorAlongAxis(0, 0, {1, 0, 0}, 1);
        PositionErrorAlongAxis(1, 0, {0, 1, 0}, 1);
        PositionErrorLockedRotation(2, 0, 1);
        return true;
    }
    bool ComputeVelocityErrors() override
    {
        VelocityErrorAlongAxis(0, 0, {1, 0, 0}, 1);
        VelocityErrorAlongAxis(1, 0, {0, 1, 0}, 1);
        VelocityErrorLockedRotation(2, 0, 1);
        return true;
    }
    bool ComputeAccelerationTerms() override
    {
        AccelerationTermAlongAxis(0, 0, {1, 0, 0}, 1);
        AccelerationTermAlongAxis(1, 0, {0, 1, 0}, 1);
        return true;
    }
};

struct ForceElement : VDCBase {
    ForceElement()
    {
        Init(2, 0);
        flags.word = vdcobject::kActive | vdcobject::kPenaltyForm;
    }
    bool SupportsImplicit() const override { return true; }
    bool DeclareForceDependencies() override
    {
        dependsOnPositions = 1;
        dependsOnVelocities = velocityDependent ? 1 : 0;
        analyticDerivatives = 0;
        return true;
    }
    void ObjectName(std::string& out) const override { out = name; }
    std::string name = "element";
    // Whether the forces also depend on the velocities (a damper).
    bool velocityDependent = false;
};

// F = −k·(p_B − p_A) at B's attachment point, the opposite at A's.
struct Spring : ForceElement {
    double k = 1000;
    bool ComputeForces() override
    {
        const Vector3 f = -k * (Block(1).globalFrame().origin - Block(0).globalFrame().origin);
        Block(1).Motion().appliedWrench = {f, {}};
        Block(0).Motion().appliedWrench = {-f, {}};
        return true;
    }
};

// A moment about y of k·(π/2 − θ), θ the rotation of B's attachment axes about y: unstretched with
// the rod horizontal.
struct PivotSpring : ForceElement {
    double k = 10;
    bool ComputeForces() override
    {
        const Matrix3& r = Block(1).globalFrame().axes;
        const double theta = std::atan2(r.element(0, 2), r.element(2, 2));
        const Vector3 m{0, k * (std::numbers::pi / 2 - theta), 0};
        Block(1).Motion().appliedWrench = {{}, m};
        Block(0).Motion().appliedWrench = {{}, -m};
        return true;
    }
};

// Bodies 1..n on atoms of their own; body 0 is the ground.
struct Mechanism {
    CalcSettings settings;
    Part groundBody;
    std::vector<std::unique_ptr<Body>> bodies;
    AtomRigid groundAtom;
    std::vector<std::unique_ptr<AtomRigid>> atoms;
    UniformGravity gravity;
    std::unique_ptr<CKernel> kernel;

    explicit Mechanism(const std::vector<CoordinateFrame>& starts)
    {
        groundAtom.ground = 1;
        groundBody.atom = &groundAtom;
        groundAtom.AddPart(&groundBody);
        for (const CoordinateFrame& start : starts) {
            bodies.push_back(std::make_unique<Body>());
            atoms.push_back(std::make_unique<AtomRigid>());
            bodies.back()->atom = atoms.back().get();
            atoms.back()->AddPart(bodies.back().get());
            bodies.back()->Motion().globalFrame = start;
        }
    }
    Part& PartOf(int body) { return body == 0 ? static_cast<Part&>(groundBody) : *bodies[body - 1]; }
    AtomRigid& AtomOf(int body) { return *atoms[static_cast<std::size_t>(body - 1)]; }
    // Block 0 of o on body a at pa, block 1 on body b at pb (body-fixed points).
    void Attach(VDCBase& o, int a, const Vector3& pa, int b, const Vector3& pb)
    {
        for (auto [k, body, point] : {std::tuple{0, a, pa}, std::tuple{1, b, pb}}) {
            o.Block(k).part = &PartOf(body);
            o.Block(k).frameInPart.origin = point;
            PartOf(body).blocks.push_back(&o.Block(k));
        }
    }
    std::vector<Atom*> MovingAtoms()
    {
        std::vector<Atom*> out;
        for (auto& a : atoms)
            out.push_back(a.get());
        return out;
    }
    bool Init(const std::vector<VDCBase*>& objects)
    {
        kernel = std::make_unique<CKernel>(settings);
        std::vector<Part*> parts;
        for (auto& b : bodies)
            parts.push_back(b.get());
        kernel->SetAtoms(MovingAtoms(), &groundAtom);
        kernel->SetParts(parts);
        kernel->SetGravity(&gravity);
        kernel->SetEquations(objects);
        return kernel->Init();
    }
};

inline Matrix3 Turn(int axis, double angle)
{
    Matrix3 r;
    return axisRotationMatrix(axis, angle, r);
}

}  // namespace equilibrium_test
