// Recording into result tables: 1,000,000 rows of 8 values offered to a thinning table with an
// argument column (memory stays at 8192 rows), and to a growing table without thinning.
#include "model/tables/Table.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

constexpr int kRows = 1000000;

void RecordRows(benchmark::State& state, bool thinning)
{
    std::array<double, 8> row{};
    for (auto _ : state) {
        Table table(thinning, 8, 0, true);
        for (int r = 0; r < kRows; ++r) {
            row[0] = r;
            table.AddRow(row.data());
        }
        benchmark::DoNotOptimize(table.RowCount());
        state.counters["stored rows"] = static_cast<double>(table.RowCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_TableThinningRecord(benchmark::State& state) { RecordRows(state, true); }
void BM_TableGrowingRecord(benchmark::State& state) { RecordRows(state, false); }

BENCHMARK(BM_TableThinningRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableGrowingRecord)->Unit(benchmark::kMillisecond);

}  // namespace
