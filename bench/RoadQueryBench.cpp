// Road queries as a tire asks them: nanoseconds per downward ray (hits and misses) and per bounding-sphere
// test on a plane road, a micro-profile road (500 x 100 cells), a surface road of about 10,000 triangles and
// an OpenCRG road (1000 x 80 cells); the OpenCRG read rate of a text and a binary file; the cell index's
// build time; heap allocations per query (goal: none, and a cost nearly independent of the road's size).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <filesystem>
#include <string>

#include "bench/BenchModels.h"
#include "bench/BenchRoads.h"
#include "platform/opencrg/OpenCrg.h"
#include "tire/road/MicroProfileRoad.h"
#include "tire/road/OpenCRG.h"
#include "tire/road/PlaneRoad.h"
#include "tire/road/SurfaceRoad.h"
#include "tire/road/dmsRoad.h"
#include "bench/BenchAllocations.h"

namespace {

namespace rg = Mekvora::Road::Geometry;

const CoordinateFrame& RoadFrame()
{
    static const CoordinateFrame frame;
    return frame;
}

double Bumps(double x, double y) { return 0.05 * std::sin(1.3 * x) * std::cos(2.1 * y) + 0.01 * std::sin(7 * x); }

// Vertical rays of 1 m from 0.5 m above the road, over (hit) or beside (miss) it.
struct Rays {
    std::vector<Vector3> origins;
};

Rays MakeRays(double length, double halfWidth, bool hit)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<double> x(0.0, length), y(-halfWidth, halfWidth);
    Rays rays;
    for (int k = 0; k < 4096; ++k)
        rays.origins.push_back({x(random), hit ? y(random) : y(random) + 3 * halfWidth, 0.5});
    return rays;
}

template <class Road>
void RunRays(benchmark::State& state, const Road& road, const Rays& rays)
{
    std::size_t k = 0, hits = 0;
    const std::uint64_t before = ContactBenchHeapAllocations();
    for (auto _ : state) {
        double t = 0.0;
        hits += road.IntersectRay(rays.origins[k++ & 4095], {0.0, 0.0, -1.0}, 0.0, 1.0, t);
        benchmark::DoNotOptimize(t);
    }
    state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.counters["allocations per query"] =
        static_cast<double>(ContactBenchHeapAllocations() - before) / static_cast<double>(state.iterations());
}

template <class Road>
void RunSphere(benchmark::State& state, const Road& road)
{
    const Vector3 wheel{3.0, 0.2, 0.4};
    for (auto _ : state) {
        const Vector3 d = road.BoundingCenter() - wheel;
        benchmark::DoNotOptimize(std::sqrt(dot(d, d)) < road.BoundingRadius() + 0.3 - 1e-8);
    }
}

const rg::PlaneRoad& Plane()
{
    static const rg::PlaneRoad road(&RoadFrame(), 10.0, 2.0);
    return road;
}

const rg::MicroProfileRoad<2>& Profile()
{
    static const auto road = [] {
        auto r = std::make_unique<rg::MicroProfileRoad<2>>(
            [](double x, double y) { return std::optional(Bumps(x, y)); }, &RoadFrame(), 10.0, 2.0, 0.1);
        r->BuildGrid();
        return r;
    }();
    return *road;
}

const rg::SurfaceRoad& Surface()
{
    static const auto road = [] {
        auto r = std::make_unique<rg::SurfaceRoad>(&RoadFrame(), CoordinateFrame{}, RGK::Topols::Body());
        mekvora::bench::FillSurface(*r, 10.0, 2.0, 70, 70, Bumps);
        r->IndexTriangles();
        return r;
    }();
    return *road;
}

// An OpenCRG file of 1001 x 81 nodes (u 0..100 by 0.1, v -2..2 by 0.05), text (LDFI) or big-endian
// doubles (KDBI), written once into the temporary folder.
std::filesystem::path CrgFile(bool binary)
{
    return mekvora::bench::WriteCrgFile(binary ? "mekvora_bench_road_kdbi.crg" : "mekvora_bench_road_ldfi.crg", binary,
                                        100.0, 0.1, 4.0, 0.05, Bumps);
}

struct CrgRoad {
    CrgRoad() : road(&RoadFrame(), 0, nullptr, 0.5)
    {
        dataSet = crgLoaderReadFile(CrgFile(true).string().c_str());
        road.dataSetId = dataSet;
        road.Build();
        road.Attach(dataSet, crgContactPointCreate(dataSet));
    }
    int dataSet = 0;
    rg::OpenCRG road;
};

const rg::OpenCRG& Crg()
{
    static const auto road = std::make_unique<CrgRoad>();
    return road->road;
}

void ReadCrg(benchmark::State& state, bool binary)
{
    const auto path = CrgFile(binary);
    for (auto _ : state) {
        const int id = crgLoaderReadFile(path.string().c_str());
        benchmark::DoNotOptimize(id);
        crgDataSetRelease(id);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_RoadRayPlaneHit(benchmark::State& s) { RunRays(s, Plane(), MakeRays(10, 1, true)); }
void BM_RoadRayPlaneMiss(benchmark::State& s) { RunRays(s, Plane(), MakeRays(10, 1, false)); }
void BM_RoadRayMicroProfileHit(benchmark::State& s) { RunRays(s, Profile(), MakeRays(10, 1, true)); }
void BM_RoadRayMicroProfileMiss(benchmark::State& s) { RunRays(s, Profile(), MakeRays(10, 1, false)); }
void BM_RoadRaySurfaceHit(benchmark::State& s) { RunRays(s, Surface(), MakeRays(10, 1, true)); }
void BM_RoadRaySurfaceMiss(benchmark::State& s) { RunRays(s, Surface(), MakeRays(10, 1, false)); }
void BM_RoadRayOpenCrgHit(benchmark::State& s) { RunRays(s, Crg(), MakeRays(100, 2, true)); }
void BM_RoadRayOpenCrgMiss(benchmark::State& s) { RunRays(s, Crg(), MakeRays(100, 2, false)); }
void BM_RoadSphereOpenCrg(benchmark::State& s) { RunSphere(s, Crg()); }
// Rays as a rolling tire asks them: each a few millimetres on from the last.
void BM_RoadRayOpenCrgRolling(benchmark::State& state)
{
    Rays rays;
    for (int k = 0; k < 4096; ++k)
        rays.origins.push_back({5.0 + 0.005 * k, 0.3 * std::sin(0.01 * k), 0.5});
    RunRays(state, Crg(), rays);
}
void BM_RoadOpenCrgReadText(benchmark::State& s) { ReadCrg(s, false); }
void BM_RoadOpenCrgReadBinary(benchmark::State& s) { ReadCrg(s, true); }
void BM_RoadSpherePlane(benchmark::State& s) { RunSphere(s, Plane()); }
void BM_RoadSphereMicroProfile(benchmark::State& s) { RunSphere(s, Profile()); }
void BM_RoadSphereSurface(benchmark::State& s) { RunSphere(s, Surface()); }

void BM_RoadSurfaceCellIndexBuild(benchmark::State& state)
{
    rg::SurfaceRoad road(&RoadFrame(), CoordinateFrame{}, RGK::Topols::Body());
    mekvora::bench::FillSurface(road, 10.0, 2.0, 70, 70, Bumps);
    for (auto _ : state)
        benchmark::DoNotOptimize(road.IndexTriangles());
    state.counters["triangles"] = static_cast<double>(road.elements.size());
}

// A micro-profile road over x and y of 200 m by 4 m (10,000 x 200 cells of 2 cm): the build's time and the
// bytes the road holds (points, cells and the table of range maxima). Goal: under 2 s and 200 MB.
void BM_RoadMicroProfileBuild200x4(benchmark::State& state)
{
    double bytes = 0;
    for (auto _ : state) {
        rg::MicroProfileRoad<2> road([](double x, double y) { return std::optional(Bumps(x, y)); }, &RoadFrame(), 200.0,
                                     4.0, 0.1);
        if (!road.BuildGrid()) {
            state.SkipWithError("the profile did not build");
            return;
        }
        bytes = static_cast<double>(road.points.capacity() * sizeof(Vector3) +
                                    road.elements.capacity() * sizeof(rg::RoadQuad) + road.heights.bytes());
        benchmark::DoNotOptimize(road.elements.data());
    }
    state.counters["MB held"] = bytes / 1e6;
}
BENCHMARK(BM_RoadMicroProfileBuild200x4)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same road read from model text, its profile an expression of the model evaluated at each of its 2 M
// samples: the read's CPU time, which the build dominates.
void BM_RoadMicroProfileModel200x4(benchmark::State& state)
{
    mekvora::bench::PrepareModelFamilies();
    const std::string text =
        "point O = point(0 [m], 0 [m], 0 [m]);\nnode N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
        "function waves(x[m], y[m]) = 0.02 [m] * sin(1.5707963268 * #x / 1 [m]) * cos(0.7 * #y / 1 [m]);\n"
        "road R = microprofile(N, 200 [m], 4 [m], waves, Smax = 0.1 [m]);\n";
    double seconds = 0, bytes = 0;
    for (auto _ : state) {
        const double start = mekvora::bench::ProcessCpuSeconds();
        const auto store = mekvora::bench::ReadModelText(text);
        seconds = mekvora::bench::ProcessCpuSeconds() - start;
        auto* road = dynamic_cast<dmsMicroProfileRoad*>(store->FindByName("R"));
        auto* grid = road ? dynamic_cast<const rg::MicroProfileRoad<2>*>(road->geometry.get()) : nullptr;
        if (!grid) {
            state.SkipWithError("the road was not built");
            break;
        }
        bytes = static_cast<double>(grid->points.capacity() * sizeof(Vector3) +
                                    grid->elements.capacity() * sizeof(rg::RoadQuad) + grid->heights.bytes());
    }
    state.counters["read_s"] = seconds;
    state.counters["MB held"] = bytes / 1e6;
}
BENCHMARK(BM_RoadMicroProfileModel200x4)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_RoadRayPlaneHit);
BENCHMARK(BM_RoadRayPlaneMiss);
BENCHMARK(BM_RoadRayMicroProfileHit);
BENCHMARK(BM_RoadRayMicroProfileMiss);
BENCHMARK(BM_RoadRaySurfaceHit);
BENCHMARK(BM_RoadRaySurfaceMiss);
BENCHMARK(BM_RoadRayOpenCrgHit);
BENCHMARK(BM_RoadRayOpenCrgMiss);
BENCHMARK(BM_RoadRayOpenCrgRolling);
BENCHMARK(BM_RoadSpherePlane);
BENCHMARK(BM_RoadSphereMicroProfile);
BENCHMARK(BM_RoadSphereSurface);
BENCHMARK(BM_RoadSphereOpenCrg);
BENCHMARK(BM_RoadOpenCrgReadText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoadOpenCrgReadBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoadSurfaceCellIndexBuild)->Unit(benchmark::kMillisecond);

}  // namespace
