// Value and first derivative of a cubic C2 spline over 10,000 knots at 1,000,000 sorted and 1,000,000
// random arguments.
#include "solver/interpolation/Interpolation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr int kKnots = 10000;
constexpr int kArguments = 1000000;

std::shared_ptr<Interpolation> MakeSpline()
{
    std::vector<double> x(kKnots), y(kKnots);
    for (int i = 0; i < kKnots; ++i) {
        x[i] = i + 0.25 * std::sin(i);
        y[i] = std::sin(0.01 * i) + 0.1 * std::cos(0.37 * i);
    }
    auto p = CreateInterpolation(1, 1, x, {y});
    p->EnsurePrepared();
    return p;
}

std::vector<double> Arguments(bool sorted)
{
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> in(0.0, kKnots - 1.0);
    std::vector<double> a(kArguments);
    for (double& v : a)
        v = in(random);
    if (sorted)
        std::sort(a.begin(), a.end());
    return a;
}

void Evaluate(benchmark::State& state, bool sorted)
{
    const auto spline = MakeSpline();
    const auto args = Arguments(sorted);
    for (auto _ : state) {
        double sum = 0;
        for (double x : args)
            sum += spline->Value(x, 0) + spline->Derivative1(x, 0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kArguments);
}

void BM_CubicSplineSortedArguments(benchmark::State& state) { Evaluate(state, true); }
void BM_CubicSplineRandomArguments(benchmark::State& state) { Evaluate(state, false); }

BENCHMARK(BM_CubicSplineSortedArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubicSplineRandomArguments)->Unit(benchmark::kMillisecond);

}  // namespace
