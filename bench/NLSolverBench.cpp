// Cost of reaching the Rosenbrock minimum with the simplex, BFGS and CMA-ES optimisers, in 2 and 10
// dimensions: wall time per run and objective evaluations per run.
#include "solver/nlsolver/OptimizerFactory.h"
#include "solver/nlsolver/RandomSource.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace Mekvora::NLSolver;

double Rosenbrock(const Eigen::VectorXd& x)
{
    double sum = 0.0;
    for (Eigen::Index i = 0; i + 1 < x.size(); ++i) {
        sum += 100.0 * std::pow(x[i + 1] - x[i] * x[i], 2) + std::pow(1.0 - x[i], 2);
    }
    return sum;
}

void RosenbrockRun(benchmark::State& state, int kind)
{
    const auto n = static_cast<std::int64_t>(state.range(0));
    const ObjectiveData data = [](const Eigen::VectorXd& x) {
        return std::tuple<double, std::vector<double>, std::vector<double>>{Rosenbrock(x), {}, {}};
    };
    Eigen::VectorXd start(n);
    for (std::int64_t i = 0; i < n; ++i)
        start[i] = (i % 2 == 0) ? -1.2 : 1.0;
    SeedRandomSource(2026, 1216);
    double evaluations = 0, distance = 0, converged = 0, runs = 0;
    for (auto _ : state) {
        auto opt = CreateOptimizer(kind, data, n, 0, 0);
        opt->maxEvaluations = 2000000;
        opt->maxIterations = 1000000;
        opt->tolerance = 1e-2;  // in 10 dimensions 1e-3 lies below the noise of forward-difference gradients
        opt->spreadTolerance = 1e-7;
        const auto [ok, message, x, measure] = opt->Minimize(start);
        benchmark::DoNotOptimize(x.data());
        evaluations += static_cast<double>(Optimizer::evaluationCount);
        distance += (x - Eigen::VectorXd::Ones(n)).norm();
        converged += ok ? 1 : 0;
        runs += 1;
    }
    state.counters["evaluations"] = evaluations / runs;
    state.counters["distance"] = distance / runs;
    state.counters["converged"] = converged / runs;
}

void BM_NelderMeadRosenbrock(benchmark::State& state) { RosenbrockRun(state, 10); }
void BM_BfgsRosenbrock(benchmark::State& state) { RosenbrockRun(state, 6); }
void BM_CmaEsRosenbrock(benchmark::State& state) { RosenbrockRun(state, 8); }

BENCHMARK(BM_NelderMeadRosenbrock)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BfgsRosenbrock)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CmaEsRosenbrock)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
