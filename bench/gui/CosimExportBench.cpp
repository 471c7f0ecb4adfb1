// The export file of exchange regions: writing 10,000 regions to disk and reading their texts back.
//   build/bin/mekvora_cosim_export_bench
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "cosim/exportfile/CosimExport.h"

namespace {

using namespace Mekvora::Cosim;

// Makes one timed round trip per iteration: the regions become text, the text goes to disk and the
// file is parsed back, so the figure is the sum of the three. The regions themselves are built
// once, before the clock starts.
constexpr std::size_t kRegions = 10000;

std::vector<ExportBody> Regions()
{
    std::vector<ExportBody> bodies(kRegions);
    for (std::size_t i = 0; i < kRegions; ++i) {
        bodies[i].name = "Регион #" + std::to_string(i);
        // The quotes belong to the value, so JSON can hold them only escaped.
        bodies[i].description = "описание \"" + std::to_string(i) + "\"";
        bodies[i].position = {0.001 * static_cast<double>(i), -2.5e6, 1e-3};
    }
    return bodies;
}

void ExportAndReadBack(benchmark::State& state)
{
    const std::vector<ExportBody> bodies = Regions();
    // The process id keeps runs going on at the same time out of each other's file; iterations of
    // one run overwrite the same one.
    const auto file = std::filesystem::temp_directory_path() / ("cosim-export-" + std::to_string(::getpid()) + ".json");
    std::string reason;
    for (auto _ : state) {
        const std::string text = ExportFileText("comment", bodies, 6, 1e-9);
        if (!WriteFileAtomically(file, text, reason))
            state.SkipWithError(reason.c_str());
        const RememberedExport back = ReadExportFile(file, kRegions);
        if (!back.taken)
            state.SkipWithError("not read back");
        benchmark::DoNotOptimize(back.regions.data());
    }
    std::filesystem::remove(file);
}
BENCHMARK(ExportAndReadBack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
