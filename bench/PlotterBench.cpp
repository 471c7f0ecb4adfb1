// Plotting library: the per-point costs of drawing and feeding curves.
#include "plotter/Axis.h"
#include "plotter/PlotData.h"

#include <benchmark/benchmark.h>

#include <cmath>

static void BM_PlotterLinearValueToFraction(benchmark::State& state)
{
    IndependentAxis axis;
    axis.rebuild({-3.0, 7.0}, 10, 0);
    double x = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(axis.valueToFraction(x));
        x += 1e-3;
    }
}
BENCHMARK(BM_PlotterLinearValueToFraction);

static void BM_PlotterLogValueToFraction(benchmark::State& state)
{
    IndependentAxis axis;
    axis.setLogScale(3, 1.0);
    axis.rebuild({-100.0, 1e6}, 10, 0);
    double x = -50.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(axis.valueToFraction(x));
        x += 1e-2;
    }
}
BENCHMARK(BM_PlotterLogValueToFraction);

static void BM_PlotterLinearRebuild(benchmark::State& state)
{
    IndependentAxis axis;
    axis.setPrecision(5);
    double hi = 1.0;
    for (auto _ : state) {
        axis.rebuild({0.0, hi}, 10, 0);
        hi += 0.37;
    }
}
BENCHMARK(BM_PlotterLinearRebuild);

// One batch of points for a group of curves, as a running calculation feeds it.
static void BM_PlotterGroupAppendPoint(benchmark::State& state)
{
    const int curves = static_cast<int>(state.range(0));
    PlotGroup group;
    QMap<int, double> row;
    for (int i = 0; i < curves; ++i) {
        auto* p = new Plot;
        p->logicalIndex = i;
        group.addPlot(p);
        row.insert(i, 0.0);
    }
    double x = 0.0;
    for (auto _ : state) {
        for (auto it = row.begin(); it != row.end(); ++it)
            it.value() = std::sin(x + it.key());
        benchmark::DoNotOptimize(group.appendPoint(x, row));
        x += 1e-3;
    }
    state.SetItemsProcessed(state.iterations() * curves);
}
BENCHMARK(BM_PlotterGroupAppendPoint)->Arg(1)->Arg(8)->Arg(32);
