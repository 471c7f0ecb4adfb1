// Message text lookups as the message log makes them: every known (group, code) in turn, the longest text alone,
// and pairs with no text (gaps inside groups, empty groups, negative numbers).
#include "errors/vdErrors.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Key = std::pair<int, int>;

// Probes a rectangle wider than the catalogue once and splits it into pairs with and without a text, so the
// benchmark follows the table as it is rather than a hand-kept list.
struct Keys {
    std::vector<Key> known;
    std::vector<Key> unknown;
};

const Keys& keys()
{
    static const Keys k = [] {
        Keys out;
        for (int group = -2; group <= 52; ++group)
            for (int code = -2; code <= 210; ++code)
                (vd::errorText(group, code).empty() ? out.unknown : out.known).emplace_back(group, code);
        return out;
    }();
    return k;
}

void lookUpAll(benchmark::State& state, const std::vector<Key>& pairs)
{
    std::size_t i = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const Key& key = pairs[i];
        std::string text = vd::errorText(key.first, key.second);
        bytes += text.size();
        benchmark::DoNotOptimize(text);
        if (++i == pairs.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["pairs"] = static_cast<double>(pairs.size());
}

void BM_ErrorTextHit(benchmark::State& state) { lookUpAll(state, keys().known); }
BENCHMARK(BM_ErrorTextHit);

void BM_ErrorTextMiss(benchmark::State& state) { lookUpAll(state, keys().unknown); }
BENCHMARK(BM_ErrorTextMiss);

// The 579-byte text: the copy, not the probe, dominates here.
void BM_ErrorTextLongest(benchmark::State& state) { lookUpAll(state, std::vector<Key>{{40, 164}}); }
BENCHMARK(BM_ErrorTextLongest);

}  // namespace
