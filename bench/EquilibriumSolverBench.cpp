// Cost of a static equilibrium: a chain of N bodies (1 kg, central inertia 1e-3, 1 m apart) on ball
// joints of elementary equations, swung 0.3 rad in a vertical plane turned 0.2 rad about z, each joint
// with a torsional spring of 20 N·m/rad, solved to the standard force goal. The second argument is the
// Newton matrix: 0 the projected tangent, 1 the tangent at fixed multipliers. Reports wall time per
// solve against N, with the Newton steps taken.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/HangingChain.h"
#include "solver/core/EquilibriumSolver.h"

namespace {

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
        const Matrix3& a = Block(0).globalFrame().axes;
        const Matrix3 relative = a.transposed() * Block(1).globalFrame().axes;
        Vector3 phi;
        matrixToRotationVector(relative, phi);
        const Vector3 m = a * (-20 * phi);
        Block(1).Motion().appliedWrench = {{}, m};
        Block(0).Motion().appliedWrench = {{}, -m};
        return true;
    }
};

void EquilibriumChain(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    double solves = 0, steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Matrix3 swing, turn;
        axisRotationMatrix(1, 0.3, swing);
        axisRotationMatrix(2, 0.2, turn);
        benchchain::HangingChain chain(n, turn * swing, [] { return std::make_unique<TorsionSpring>(); });
        if (!chain.Prepare()) {
            state.SkipWithError("the chain cannot be prepared");
            return;
        }
        EquilibriumSolver solver(chain.kernel, chain.atomList);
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
