// Cost of a time step of the mechanism solver: a hanging chain of N bodies (1 kg, central inertia
// 1e-3, 1 m apart) joined by ball joints of elementary equations, swung 0.3 rad, run for 1 s by
// constant-step RK4 at 1e-3 with recording off. Reports wall time per step against N.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/CalcSettings.h"
#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/core/Integrator.h"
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
    bool ComputeJacobian() override
    {
        JacobianPointCoincidence(0, 0, 1);
        return true;
    }
    bool ComputePositionErrors() override
    {
        PositionErrorPointCoincidence(0, 0, 1);
        return true;
    }
    bool ComputeVelocityErrors() override
    {
        VelocityErrorPointCoincidence(0, 0, 1);
        return true;
    }
    bool ComputeAccelerationTerms() override
    {
        AccelerationTermPointCoincidence(0);
        return true;
    }
};

struct Down : GravityField {
    Vector3 AccelerationAt(const Vector3&) const override { return {0, 0, -9.80665}; }
};

void PendulumChain(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    double steps = 0;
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
        std::vector<Atom*> atomList;
        std::vector<Part*> partList;
        std::vector<VDCBase*> objects;
        Matrix3 r;
        axisRotationMatrix(1, 0.3, r);
        Part* previous = &groundBody;
        for (std::size_t i = 0; i < n; ++i) {
            links[i] = std::make_unique<Link>();
            atoms[i] = std::make_unique<AtomRigid>();
            joints[i] = std::make_unique<Ball>();
            links[i]->atom = atoms[i].get();
            atoms[i]->AddPart(links[i].get());
            const double k = static_cast<double>(i + 1);
            links[i]->globalFrame = {{-k * std::sin(0.3), 0, -k * std::cos(0.3)}, r};
            Ball& j = *joints[i];
            j.Block(0).part = previous;
            j.Block(0).frameInPart.origin = {};
            previous->blocks.push_back(&j.Block(0));
            j.Block(1).part = links[i].get();
            j.Block(1).frameInPart.origin = {0, 0, 1};
            links[i]->blocks.push_back(&j.Block(1));
            atomList.push_back(atoms[i].get());
            partList.push_back(links[i].get());
            objects.push_back(&j);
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
        Integrator in(0, {}, 1e-9, 1e-6);
        auto& c = in.callbacks;
        c.queryLayout = [&](std::int32_t& size, std::int32_t& count, auto& kinds, auto& m, auto& e, std::int32_t& add) {
            std::int32_t s = 0;
            kernel.StateLayout(count, kinds, m, e, s, add);
            size = s + add;
            return true;
        };
        c.setState = [&](double, const DoubleArray& y, bool) {
            for (Atom* a : atomList)
                if (!a->SetState(y.data()))
                    return false;
            return true;
        };
        c.projectState = [&](Integrator& i, std::int32_t& v) { return kernel.SolveState(i.positionIterations, v); };
        c.computeDerivatives = [&](double, DoubleArray& y, DoubleArray& dy) {
            for (Atom* a : atomList) {
                a->GetState(y.data());
                a->GetStateDerivative(dy.data());
            }
            return true;
        };
        c.correctImplicit = [&](double h, DoubleArray& d, double wp, double wv, std::int32_t& it, double m[3]) {
            return kernel.CorrectImplicit(h, d, wp, wv, it, m[0], m[1], m[2]);
        };
        // The second argument is the method: 0 classic Runge-Kutta, 4 Gear, 5 Park.
        in.Configure(static_cast<std::int32_t>(state.range(1)), 1e-3, 1e-6, 0.1, 1e-6, 1e-6, 0);
        in.runDuration = 1.0;
        in.outputEnabled = false;
        state.ResumeTiming();
        if (!in.Integrate()) {
            state.SkipWithError("the run failed");
            return;
        }
        steps += 1000;
    }
    state.counters["per_step"] = benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(PendulumChain)
    ->Args({1, Integrator::ConstRK4})
    ->Args({10, Integrator::ConstRK4})
    ->Args({30, Integrator::ConstRK4})
    ->Args({100, Integrator::ConstRK4})
    ->Args({10, Integrator::Gear})
    ->Args({10, Integrator::Park})
    ->Unit(benchmark::kMillisecond);
