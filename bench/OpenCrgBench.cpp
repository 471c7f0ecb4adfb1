// Cost of the OpenCRG reader: MB/s reading a curved road of 4001 x 201 nodes in each payload kind (text floats
// and doubles, big-endian binary floats and doubles), and ns per evaluation (xy -> uv along a moving point,
// uv -> z) with the heap allocations per evaluation, which should be none.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/opencrg/OpenCrg.h"
#include "bench/BenchAllocations.h"

namespace {

constexpr int kRecords = 4001, kSections = 201;

void appendBigEndian(std::string& out, double value, bool single)
{
    unsigned char bytes[8];
    if (single) {
        const float f = static_cast<float>(value);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        for (int b = 0; b < 4; ++b)
            bytes[b] = static_cast<unsigned char>(bits >> (24 - 8 * b));
    } else {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, 8);
        for (int b = 0; b < 8; ++b)
            bytes[b] = static_cast<unsigned char>(bits >> (56 - 8 * b));
    }
    out.append(reinterpret_cast<const char*>(bytes), single ? 4 : 8);
}

// u 0..400 by 0.1 along a line of slowly changing heading, v -5..5 by 0.05.
std::string roadFile(const std::string& kind)
{
    std::string out = "$ROAD_CRG\nREFERENCE_LINE_START_U = 0\nREFERENCE_LINE_END_U = 400\n"
                      "REFERENCE_LINE_INCREMENT = 0.1\nLONG_SECTION_V_RIGHT = -5\nLONG_SECTION_V_LEFT = 5\n"
                      "LONG_SECTION_V_INCREMENT = 0.05\n$\n$KD_Definition\n#:" +
                      kind + "\nD:reference line phi,rad\n";
    for (int j = 0; j < kSections; ++j)
        out += "D:long section " + std::to_string(j + 1) + ",m\n";
    out += "$\n" + std::string(72, '$') + "\n";
    const bool single = kind[1] == 'R', text = kind[0] == 'L';
    char number[40];
    for (int i = 0; i < kRecords; ++i) {
        const double u = 0.1 * i;
        for (int j = -1; j < kSections; ++j) {
            const double value = j < 0 ? 0.3 * std::sin(u / 60) : 0.02 * std::sin(u + 0.1 * j) * std::cos(0.3 * j);
            if (text) {
                std::snprintf(number, sizeof number, single ? "%.9g" : "%.17g", value);
                out += number;
                out += j + 1 < kSections ? ' ' : '\n';
            } else {
                appendBigEndian(out, value, single);
            }
        }
    }
    return out;
}

const std::filesystem::path& roadPath(const std::string& kind)
{
    static std::map<std::string, std::filesystem::path> paths;
    auto& path = paths[kind];
    if (path.empty()) {
        const auto folder = std::filesystem::temp_directory_path() / ("mekvora-crg-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        path = folder / (kind + ".crg");
        std::ofstream(path, std::ios::binary) << roadFile(kind);
    }
    return path;
}

void BM_OpenCrgRead(benchmark::State& state, const std::string& kind)
{
    const auto& path = roadPath(kind);
    const auto bytes = std::filesystem::file_size(path);
    for (auto _ : state) {
        const int id = crgLoaderReadFile(path.c_str());
        if (id <= 0) {
            state.SkipWithError(crgLastError().c_str());
            return;
        }
        crgDataSetRelease(id);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK_CAPTURE(BM_OpenCrgRead, LRFI, std::string("LRFI"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCrgRead, LDFI, std::string("LDFI"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCrgRead, KRBI, std::string("KRBI"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCrgRead, KDBI, std::string("KDBI"))->Unit(benchmark::kMillisecond);

// A point moving along the road a little at each query, as a wheel does, and its height.
void BM_OpenCrgEvaluate(benchmark::State& state)
{
    const int id = crgLoaderReadFile(roadPath("KDBI").c_str());
    const int cp = crgContactPointCreate(id);
    double u = 0, x = 0, y = 0, uu = 0, vv = 0, z = 0;
    int k = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        u = u > 399 ? 0.5 : u + 0.013;
        const double v = 4 * std::sin(0.01 * ++k);
        const std::uint64_t before = ContactBenchHeapAllocations();
        crgEvaluv2xy(cp, u, v, &x, &y);
        crgEvalxy2uv(cp, x + 0.001, y, &uu, &vv);
        crgEvaluv2z(cp, uu, vv, &z);
        allocations += ContactBenchHeapAllocations() - before;
        benchmark::DoNotOptimize(z);
    }
    state.counters["allocations/query"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    crgDataSetRelease(id);
}
BENCHMARK(BM_OpenCrgEvaluate);

// xy -> uv for points all over the road with no history to start from: the search over every segment.
void BM_OpenCrgFirstProjection(benchmark::State& state)
{
    const int id = crgLoaderReadFile(roadPath("KDBI").c_str());
    double x = 0, y = 0, u = 0, v = 0;
    int k = 0;
    for (auto _ : state) {
        const int cp = crgContactPointCreate(id);
        crgEvaluv2xy(cp, std::fmod(37.3 * ++k, 400.0), 1.5, &x, &y);
        crgEvalxy2uv(cp, x, y, &u, &v);
        benchmark::DoNotOptimize(u);
        crgContactPointDeleteAll(id);
    }
    crgDataSetRelease(id);
}
BENCHMARK(BM_OpenCrgFirstProjection)->Unit(benchmark::kMicrosecond);

}  // namespace
