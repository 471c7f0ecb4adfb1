// The packed real FFT and the band spectrum of a long history: both are meant to grow as N log N.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "analysis/frequency/DiagramSettings.h"
#include "analysis/frequency/RealFft.h"
#include "analysis/frequency/SpectrumData.h"

static void BM_ForwardRealFft(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<double> x(n), out(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = std::sin(0.01 * static_cast<double>(i)) + 0.3 * std::cos(0.37 * static_cast<double>(i));
    for (auto _ : state) {
        ForwardRealFft(n, x.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ForwardRealFft)->RangeMultiplier(4)->Range(1 << 8, 1 << 20)->Complexity(benchmark::oNLogN);

static void BM_ThirdOctaveBandRecord(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    SpectrumTable history(2);
    for (int i = 0; i <= 100000; ++i) {
        const double t = i * 1e-3;
        history.AddRow({t, std::sin(2 * 3.141592653589793 * 4.0 * t)});
    }
    for (auto _ : state) {
        DiagramSettings bands(21);
        for (int i = 0; i <= 21; ++i)
            bands.bandEdges[i] = 0.8 * std::pow(2.0, (i - 0.5) / 3.0);
        ComputeBandRecord(n, history, 0.0, 100.0, kCyclesPerTime, kSpectrumRms, bands);
        benchmark::DoNotOptimize(bands.bandValues.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ThirdOctaveBandRecord)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Complexity(benchmark::oNLogN);
