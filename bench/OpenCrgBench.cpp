// Cost of the OpenCRG reader: MB/s reading a curved road of 4001 x 201 nodes in each payload kind (text floats
// and doubles, big-endian binary floats and doubles), and ns per evaluation (xy -> uv along a moving point,
// uv -> z) with the heap allocations per evaluation, which should be none. Then a straight road of 100 m by 4 m
// at 1 cm by 1 cm (10,001 x 401 = 4 M heights): its read in each kind and the road's sampling (goal: under
// 1 s), the memory the data set and the road hold, and heights asked of it (goal: at least 5 M a second).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchAllocations.h"
#include "bench/BenchRoads.h"
#include "platform/opencrg/OpenCrg.h"
#include "tests/tire/tire/StandardTire.h"
#include "tire/road/OpenCRG.h"
#include "tire/tire/EquivalentVolume.h"
#include "tire/tire/MekvoraM1.h"
#include "tire/tire/MekvoraTireParameters.h"
#include "tire/tire/TireFormulas.h"
#include "tire/tire/TireRoadPair.h"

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

// One value of a payload of `kind`: text in the given printf format (a blank after it, a line end after the last of
// a record), or big-endian binary.
void appendPayloadValue(std::string& out, const std::string& kind, double value, const char* singleFormat,
                        const char* doubleFormat, bool lastOfRecord)
{
    const bool single = kind[1] == 'R';
    if (kind[0] != 'L') {
        appendBigEndian(out, value, single);
        return;
    }
    char number[40];
    std::snprintf(number, sizeof number, single ? singleFormat : doubleFormat, value);
    out += number;
    out += lastOfRecord ? '\n' : ' ';
}

// The file of a road made once per process in a temporary folder.
const std::filesystem::path& writtenRoad(const std::string& name, std::string (*contents)(const std::string&),
                                         const std::string& kind)
{
    static std::map<std::string, std::filesystem::path> paths;
    auto& path = paths[name];
    if (path.empty()) {
        const auto folder = std::filesystem::temp_directory_path() / ("mekvora-crg-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        path = folder / (name + ".crg");
        std::ofstream(path, std::ios::binary) << contents(kind);
    }
    return path;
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
    for (int i = 0; i < kRecords; ++i) {
        const double u = 0.1 * i;
        for (int j = -1; j < kSections; ++j) {
            const double value = j < 0 ? 0.3 * std::sin(u / 60) : 0.02 * std::sin(u + 0.1 * j) * std::cos(0.3 * j);
            appendPayloadValue(out, kind, value, "%.9g", "%.17g", j + 1 == kSections);
        }
    }
    return out;
}

const std::filesystem::path& roadPath(const std::string& kind) { return writtenRoad(kind, roadFile, kind); }

// Reads the file once an iteration and releases it; false (the state skipped with the reader's error) when it
// does not read.
bool ReadEachIteration(benchmark::State& state, const std::filesystem::path& path)
{
    for (auto _ : state) {
        const int id = crgLoaderReadFile(path.c_str());
        if (id <= 0) {
            state.SkipWithError(crgLastError().c_str());
            return false;
        }
        crgDataSetRelease(id);
    }
    return true;
}

void BM_OpenCrgRead(benchmark::State& state, const std::string& kind)
{
    const auto& path = roadPath(kind);
    const auto bytes = std::filesystem::file_size(path);
    if (!ReadEachIteration(state, path))
        return;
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

// ---- the road at 1 cm ----

constexpr int kFineRecords = 10001, kFineSections = 401;  // u 0..100, v -2..2, both by 0.01

double FineHeight(int i, int j) { return 0.01 * std::sin(0.37 * i) * std::cos(0.23 * j) + 0.002 * std::sin(0.05 * i); }

std::string fineRoadFile(const std::string& kind)
{
    std::string out = "$ROAD_CRG\nREFERENCE_LINE_START_U = 0\nREFERENCE_LINE_END_U = 100\n"
                      "REFERENCE_LINE_INCREMENT = 0.01\nLONG_SECTION_V_RIGHT = -2\nLONG_SECTION_V_LEFT = 2\n"
                      "LONG_SECTION_V_INCREMENT = 0.01\n$\n$KD_Definition\n#:" +
                      kind + "\n";
    for (int j = 0; j < kFineSections; ++j)
        out += "D:long section " + std::to_string(j + 1) + ",m\n";
    out += "$\n" + std::string(80, '$') + "\n";
    out.reserve(out.size() + static_cast<std::size_t>(kFineRecords) * kFineSections * (kind[0] == 'L' ? 12 : 8));
    for (int i = 0; i < kFineRecords; ++i)
        for (int j = 0; j < kFineSections; ++j)
            appendPayloadValue(out, kind, FineHeight(i, j), "%.6g", "%.12g", j + 1 == kFineSections);
    return out;
}

const std::filesystem::path& fineRoadPath(const std::string& kind)
{
    return writtenRoad("fine-" + kind, fineRoadFile, kind);
}

void BM_OpenCrgRead1cm(benchmark::State& state, const std::string& kind)
{
    const auto& path = fineRoadPath(kind);
    const auto bytes = std::filesystem::file_size(path);
    if (!ReadEachIteration(state, path))
        return;
    state.counters["file MB"] = static_cast<double>(bytes) / 1e6;
    // The data set holds the heights as the file's floats or doubles, and the reference line's nodes as doubles.
    const double heightBytes = kind[1] == 'R' ? sizeof(float) : sizeof(double);
    state.counters["data set MB"] =
        (static_cast<double>(kFineRecords) * kFineSections * heightBytes + 4.0 * kFineRecords * sizeof(double)) / 1e6;
}
BENCHMARK_CAPTURE(BM_OpenCrgRead1cm, LRFI, std::string("LRFI"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCrgRead1cm, LDFI, std::string("LDFI"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCrgRead1cm, KRBI, std::string("KRBI"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCrgRead1cm, KDBI, std::string("KDBI"))->Unit(benchmark::kMillisecond);

namespace rg = Mekvora::Road::Geometry;

// The road sampled over the 1 cm data set, with a live contact point, as a fixed road holds it.
struct FineRoad {
    FineRoad() : road(&frame, 0, nullptr, 1.0)
    {
        dataSet = crgLoaderReadFile(fineRoadPath("KRBI").c_str());
        road.dataSetId = dataSet;
        built = dataSet > 0 && road.Build();
        road.Attach(dataSet, crgContactPointCreate(dataSet));
    }
    double heldBytes() const
    {
        return static_cast<double>(road.points.capacity() * sizeof(Vector3) + road.heights.bytes());
    }
    CoordinateFrame frame;
    int dataSet = 0;
    rg::OpenCRG road;
    bool built = false;
};

const FineRoad& Fine()
{
    static const auto road = std::make_unique<FineRoad>();
    return *road;
}

void BM_OpenCrgRoadBuild1cm(benchmark::State& state)
{
    const int id = crgLoaderReadFile(fineRoadPath("KRBI").c_str());
    CoordinateFrame frame;
    double held = 0;
    for (auto _ : state) {
        rg::OpenCRG road(&frame, id, nullptr, 1.0);
        if (!road.Build()) {
            state.SkipWithError("the road did not build");
            break;
        }
        held = static_cast<double>(road.points.capacity() * sizeof(Vector3) + road.heights.bytes());
    }
    crgDataSetRelease(id);
    state.counters["road MB"] = held / 1e6;
}
BENCHMARK(BM_OpenCrgRoadBuild1cm)->Unit(benchmark::kMillisecond)->Iterations(3);

// Heights of the data set (uv -> z) along a wheel's path, and the road's heights under vertical rays (xy ->
// uv, the range test and the cell test), for a rolling wheel and at random points.
void BM_OpenCrgHeights1cm(benchmark::State& state)
{
    const FineRoad& fine = Fine();
    const int cp = crgContactPointCreate(fine.dataSet);
    double u = 0, z = 0;
    int k = 0;
    for (auto _ : state) {
        u = u > 99.9 ? 0.05 : u + 0.0037;
        crgEvaluv2z(cp, u, 1.7 * std::sin(0.001 * ++k), &z);
        benchmark::DoNotOptimize(z);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_OpenCrgHeights1cm);

void BM_OpenCrgRoadRays1cm(benchmark::State& state, bool rolling)
{
    const FineRoad& fine = Fine();
    if (!fine.built) {
        state.SkipWithError("the road did not build");
        return;
    }
    std::vector<Vector3> origins;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> x(0.0, 100.0), y(-2.0, 2.0);
    for (int k = 0; k < 4096; ++k)
        origins.push_back(rolling ? Vector3{30.0 + 0.004 * k, 0.8 + 0.01 * std::sin(0.1 * k), 0.5}
                                  : Vector3{x(random), y(random), 0.5});
    std::size_t k = 0, hits = 0;
    for (auto _ : state) {
        double t = 0.0;
        hits += fine.road.IntersectRay(origins[k++ & 4095], {0.0, 0.0, -1.0}, 0.0, 1.0, t);
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.counters["road MB"] = fine.heldBytes() / 1e6;
}
BENCHMARK_CAPTURE(BM_OpenCrgRoadRays1cm, rolling, true);

// Short slanted rays under a rolling wheel, as a tire's rays fan out from its contact patch, each over a few
// cells: two ends to map from (x, y) to (u, v) a ray.
void BM_OpenCrgRoadSlantedRays1cm(benchmark::State& state)
{
    const FineRoad& fine = Fine();
    if (!fine.built) {
        state.SkipWithError("the road did not build");
        return;
    }
    std::vector<Vector3> origins, directions;
    for (int k = 0; k < 4096; ++k) {
        const double angle = 0.35 * std::sin(0.37 * k);
        origins.push_back({30.0 + 0.004 * k, 0.8 + 0.01 * std::sin(0.1 * k), 0.04});
        directions.push_back({std::sin(angle), 0.1 * std::cos(0.23 * k), -std::cos(angle)});
    }
    std::size_t k = 0, hits = 0;
    for (auto _ : state) {
        double t = 0.0;
        const std::size_t n = k++ & 4095;
        hits += fine.road.IntersectRay(origins[n], directions[n], 0.0, 0.06, t);
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OpenCrgRoadSlantedRays1cm);

// The answers of rays under a wheel, vertical and slanted as a tire's rays fan out, folded into a digest of
// their bits: a change to the road's storage or its cell search must leave it as it is.
std::uint64_t FineRayDigest(const rg::OpenCRG& road)
{
    std::uint64_t digest = 1469598103934665603ull;
    auto fold = [&](std::uint64_t bits) {
        for (int b = 0; b < 8; ++b) {
            digest ^= (bits >> (8 * b)) & 0xff;
            digest *= 1099511628211ull;
        }
    };
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(0.0, 100.0), y(-2.0, 2.0), slant(-0.6, 0.6), reach(0.2, 1.0);
    for (int k = 0; k < 20000; ++k) {
        const Vector3 origin{k < 10000 ? 30.0 + 0.0007 * k : x(random), k < 10000 ? 0.8 : y(random), 0.3};
        const Vector3 direction = k % 2 ? Vector3{0.0, 0.0, -1.0} : Vector3{slant(random), slant(random), -1.0};
        const double tMax = reach(random);
        double t = -1.0;
        const bool hit = road.IntersectRay(origin, direction, 0.0, tMax, t);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &t, sizeof bits);
        fold(hit ? bits : 0x5a5a5a5aull);
    }
    return digest;
}

void BM_OpenCrgRoadRayDigest1cm(benchmark::State& state)
{
    const FineRoad& fine = Fine();
    if (!fine.built) {
        state.SkipWithError("the road did not build");
        return;
    }
    std::uint64_t digest = 0;
    for (auto _ : state)
        digest = FineRayDigest(fine.road);
    char label[40];
    std::snprintf(label, sizeof label, "digest %016llx", static_cast<unsigned long long>(digest));
    state.SetLabel(label);
}
BENCHMARK(BM_OpenCrgRoadRayDigest1cm)->Unit(benchmark::kMillisecond)->Iterations(1);

// A MekvoraM1 tire with the equivalent volume on the 1 cm road, as a run evaluates it.
struct CrgWheel {
    CrgWheel()
    {
        namespace mt = Mekvora::Tire;
        mekvora::test::PrepareStandardTire(geometry, parameters);
        // Not owned: the road of the other 1 cm benchmarks.
        road.geometry =
            std::shared_ptr<rg::OpenCRG>(std::shared_ptr<rg::OpenCRG>{}, const_cast<rg::OpenCRG*>(&Fine().road));
        spin = {0, 1 / mt::effectiveRollingRadius(0.15, 0.3, 0, 0.28, 0), 0};
        mt::MekvoraCalcData data;
        data.parameters = &parameters;
        mt::CalcData common;
        common.roads = {&road};
        data.contactGeometry = std::make_shared<mt::Geometry::EquivalentVolume>(nullptr, &geometry);
        common.pairs = {mt::MakeTireRoadPair(road, *data.contactGeometry)};
        mekvora::bench::WireOneWheel(common, roadFrame, wheel, still, velocity, spin);
        model = mt::MekvoraM1<0>::Create(common, std::any(data), outputs);
    }
    Mekvora::Tire::MekvoraTireGeometry geometry;
    Mekvora::Tire::MekvoraTireParameters parameters;
    CoordinateFrame roadFrame, wheel;
    Vector3 still, velocity{1, 0, 0}, spin;
    Mekvora::Tire::SensorValues outputs;
    mekvora::test::RoadOfKind road{5};
    std::unique_ptr<Mekvora::Tire::TireForce> model;
};

// The wheel rolled 1 mm an evaluation over 40 cm of the road, 20 mm deep, turning and moving sideways a little:
// its outputs at every evaluation folded into a digest of their bits, which a change to the road's storage or
// its cell search must leave as it is.
void BM_OpenCrgWheelDigest1cm(benchmark::State& state)
{
    if (!Fine().built) {
        state.SkipWithError("the road did not build");
        return;
    }
    std::uint64_t digest = 0;
    double force = 0;
    for (auto _ : state) {
        CrgWheel tire;
        digest = 1469598103934665603ull;
        for (int k = 0; k < 400; ++k) {
            const double x = 30.0 + 0.001 * k, angle = 0.003 * k;
            const double c = std::cos(angle), s = std::sin(angle);
            tire.wheel.origin = {x, 0.5 + 0.02 * std::sin(0.05 * k), 0.28};
            tire.wheel.axes = Matrix3{{c, 0, s, 0, 1, 0, -s, 0, c}};
            tire.outputs.Clear();
            tire.model->Calculate();
            tire.model->AcceptStep(false);
            for (const double value : tire.outputs.values) {
                std::uint64_t bits = 0;
                std::memcpy(&bits, &value, sizeof bits);
                for (int b = 0; b < 8; ++b) {
                    digest ^= (bits >> (8 * b)) & 0xff;
                    digest *= 1099511628211ull;
                }
            }
        }
        force = tire.outputs[Mekvora::Tire::SensorValues::ForceZ];
    }
    state.counters["Rz N"] = force;
    char label[40];
    std::snprintf(label, sizeof label, "digest %016llx", static_cast<unsigned long long>(digest));
    state.SetLabel(label);
}
BENCHMARK(BM_OpenCrgWheelDigest1cm)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenCrgRoadRays1cm, random, false);

}  // namespace
