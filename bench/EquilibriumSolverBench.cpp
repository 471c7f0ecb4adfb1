// Cost of a static equilibrium: a chain of N bodies (1 kg, central inertia 1e-3, 1 m apart) on ball
// joints of elementary equations, swung 0.3 rad in a vertical plane turned 0.2 rad about z, each joint
// with a torsional spring of 20 N·m/rad, solved to the standard force goal. The second argument is the
// Newton matrix: 0 the projected tangent, 1 the tangent at fixed multipliers. Reports wall time per
// solve against N, with the Newton steps taken.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/CalcSettings.h"
#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/core/EquilibriumSolver.h"
#include "solver/equations/VDCBase.h"

namespace {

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

// A moment −k·φ between the attachment frames (k = 20 N·m/rad), φ the rotation vector of E_Aᵀ E_B in
// A's axes.
struct TorsionSpring : VDCBase {
    TorsionSpring()
    {
        Init(2, 0);
        flags.word = vdcobject::kActive | vdcobject::kPenaltyForm;
    }
    bool SupportsImplicit() const override { return true; }
    bool DeclareForceDependencies() override
    {
        dependsOnPositions = 1;
        dependsOnVelocities = 0;
        analyticDerivatives = 0;
        return true;
    }
    bool ComputeForces() override
    {
        const Matrix3& a = Block(0).globalFrame.axes;
        const Matrix3 relative = a.transposed() * Block(1).globalFrame.axes;
        Vector3 phi;
        matrixToRotationVector(relative, phi);
        const Vector3 m = a * (-20 * phi);
        Block(1).appliedWrench = {{}, m};
        Block(0).appliedWrench = {{}, -m};
        return true;
    }
};

struct Down : GravityField {
    Vector3 AccelerationAt(const Vector3&) const override { return {0, 0, -9.80665}; }
};

void EquilibriumChain(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    double solves = 0, steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Part groundBody;
        AtomRigid groundAtom;
        groundAtom.ground = 1;
        groundBody.atom = &groundAtom;
        groundAtom.AddPart(&groundBody);
        std::vector<std::unique_ptr<Link>> links(n);
        std::vector<std::unique_ptr<AtomRigid>> atoms(n);
        std::vector<std::unique_ptr<Ball>> joints(n);
        std::vector<std::unique_ptr<TorsionSpring>> springs(n);
        std::vector<Atom*> atomList;
        std::vector<Part*> partList;
        std::vector<VDCBase*> objects;
        Matrix3 swing, turn;
        axisRotationMatrix(1, 0.3, swing);
        axisRotationMatrix(2, 0.2, turn);
        const Matrix3 r = turn * swing;
        Part* previous = &groundBody;
        for (std::size_t i = 0; i < n; ++i) {
            links[i] = std::make_unique<Link>();
            atoms[i] = std::make_unique<AtomRigid>();
            joints[i] = std::make_unique<Ball>();
            springs[i] = std::make_unique<TorsionSpring>();
            links[i]->atom = atoms[i].get();
            atoms[i]->AddPart(links[i].get());
            const double k = static_cast<double>(i + 1);
            links[i]->globalFrame = {r * Vector3{0, 0, -k}, r};
            for (VDCBase* o : {static_cast<VDCBase*>(joints[i].get()), static_cast<VDCBase*>(springs[i].get())}) {
                o->Block(0).part = previous;
                o->Block(0).frameInPart.origin = {};
                previous->blocks.push_back(&o->Block(0));
                o->Block(1).part = links[i].get();
                o->Block(1).frameInPart.origin = {0, 0, 1};
                links[i]->blocks.push_back(&o->Block(1));
                objects.push_back(o);
            }
            atomList.push_back(atoms[i].get());
            partList.push_back(links[i].get());
            previous = links[i].get();
        }
        Down gravity;
        CKernel kernel{CalcSettings{}};
        kernel.SetAtoms(atomList, &groundAtom);
        kernel.SetParts(partList);
        kernel.SetGravity(&gravity);
        kernel.SetEquations(objects);
        if (!kernel.Init()) {
            state.SkipWithError("the chain cannot be prepared");
            return;
        }
        EquilibriumSolver solver(kernel, atomList);
        solver.fixedMultiplierStiffness = state.range(1) != 0;
        std::int32_t p = 0, v = 0;
        state.ResumeTiming();
        if (!solver.Solve(p, v)) {
            state.SkipWithError("no equilibrium");
            return;
        }
        solves += 1;
        steps += solver.newtonSteps;
    }
    state.counters["newton_steps"] = solves > 0 ? steps / solves : 0;
}

}  // namespace

BENCHMARK(EquilibriumChain)->ArgsProduct({{1, 3, 10}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(3);
