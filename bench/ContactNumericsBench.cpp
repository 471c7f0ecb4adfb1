// Cost of the contact numerics per parameter count: one start search and one warm local search (primary
// and secondary from near the minimum), in objective evaluations, heap allocations and wall time. The
// objectives are the analytic distances of the pair families: a point to an ellipse (1), two skew circles
// (2), a circle to a torus (3), two ellipsoids (4), over periodic ranges as the pairs have them; and the
// point projections on kernel faces, where each evaluation asks the kernel: the profile search of a
// revolution face (a cone) and the two-parameter search of a general face (a NURBS patch).
#include "contact/numerics/ContactMinimizers.h"
#include "contact/numerics/PointProjections.h"
#include "contact/numerics/SweptFaces.h"

#include "contact/geometry/SweptFaces.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/ContactFace.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/KernelSession.h"
#include "bench/BenchAllocations.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>

// Heap allocations of the whole program, counted so that the contact searches can show they make none.
namespace {
// Grows with each call of the replaced operators below, from whichever thread. It is never reset;
// users take the difference of two readings.
std::atomic<std::uint64_t> heapAllocations{0};
}

// Replaces the global operator for the whole program it is linked into, library code included.
void* operator new(std::size_t size)
{
    // Relaxed order is enough, since the count guards no other data.
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for size 0, which would look like a failure, so at least one byte is
    // requested.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, so an array allocation is counted once.
void* operator new[](std::size_t size) { return ::operator new(size); }
// All the delete forms end in free, because the memory came from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

// Lets other benchmark sources read the counter, which is private to this one; the co-simulation
// benchmark takes its allocations per step from it.
std::uint64_t ContactBenchHeapAllocations() { return heapAllocations.load(std::memory_order_relaxed); }

namespace {

using namespace Mekvora::Contact::Numerics;

constexpr double twoPi = 2 * std::numbers::pi;

struct Point3 {
    double x, y, z;
};

double Gap(const Point3& a, const Point3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// A torus about the z axis with ring radius 2 and tube radius 0.5; u turns round the axis and v
// round the tube. Torus(0, 0) is (2.5, 0, 0).
Point3 Torus(double u, double v)
{
    return {(2 + 0.5 * std::cos(v)) * std::cos(u), (2 + 0.5 * std::cos(v)) * std::sin(u), 0.5 * std::sin(v)};
}

// Here v is the angle from the +z pole and u the turn about z, so v from 0 to pi covers the
// surface once. At the poles sin(v) is 0 and u has no effect.
Point3 Ellipsoid(double u, double v, double a, double b, double c, const Point3& o)
{
    return {o.x + a * std::cos(u) * std::sin(v), o.y + b * std::sin(u) * std::sin(v), o.z + c * std::cos(v)};
}

// The objective for N parameters, chosen at compile time; the discarded branches are not
// instantiated, so no index beyond N is used.
struct Family {
    template <int N>
    static double Value(const Parameters<N>& x)
    {
        if constexpr (N == 1)
            return Gap({2 * std::cos(x[0]), std::sin(x[0]), 0}, {3, 2, 0});
        else if constexpr (N == 2)
            return Gap({std::cos(x[0]), std::sin(x[0]), 0},
                       {1.2 + 0.8 * std::cos(x[1]), 0.3, 0.4 + 0.8 * std::sin(x[1])});
        else if constexpr (N == 3)
            return Gap(Torus(x[0], x[1]), {0.5 * std::cos(x[2]), 0.5 * std::sin(x[2]), 1.5});
        else
            return Gap(Ellipsoid(x[0], x[1], 1, 0.7, 0.5, {0, 0, 0}),
                       Ellipsoid(x[2], x[3], 0.6, 0.9, 0.4, {1.5, 0.6, 0.9}));
    }
};

// The search range of each parameter of Family. Only the two ellipsoids have polar angles, at
// indices 1 and 3, which end at pi and get another kind than the full turns. The torus tube angle,
// index 1 for N = 3, keeps its full turn.
template <int N>
RangeList Ranges()
{
    RangeList ranges;
    for (int i = 0; i < N; ++i)
        ranges.push_back({2, 0, (N == 4 && i % 2 == 1) ? std::numbers::pi : twoPi});
    if (N == 4) {
        ranges[1].kind = 1;
        ranges[3].kind = 1;
    }
    return ranges;
}

// Times the tree's search alone: the minimizers and their ranges are set up before the loop, so
// their allocations are not counted.
template <int N>
void StartSearch(benchmark::State& state)
{
    ContactMinimizers<N> set;
    const RangeList ranges = Ranges<N>();
    set.SetUp(ranges);
    auto f = [](const Parameters<N>& x) { return Family::Value<N>(x); };
    double evaluations = 0, runs = 0, allocations = 0;
    for (auto _ : state) {
        // Cleared before each search, so that the count added afterwards belongs to this pass
        // only.
        set.tree->record.evaluationCount = 0;
        // The two readings enclose nothing but the search, which keeps the benchmark library's own
        // allocations out of the difference.
        const std::uint64_t before = heapAllocations.load();
        const Parameters<N> x = set.tree->Search(f);
        allocations += static_cast<double>(heapAllocations.load() - before);
        benchmark::DoNotOptimize(x.data());
        evaluations += static_cast<double>(set.tree->record.evaluationCount);
        runs += 1;
    }
    // Averages over the passes of this run, as the sums were gathered by hand.
    state.counters["evaluations"] = evaluations / runs;
    state.counters["allocations"] = allocations / runs;
}

// Finds the minimum once, outside the timing, and then repeats the local search from a fixed point
// beside it.
template <int N>
void WarmLocalSearch(benchmark::State& state)
{
    ContactMinimizers<N> set;
    const RangeList ranges = Ranges<N>();
    set.SetUp(ranges);
    auto f = [](const Parameters<N>& x) { return Family::Value<N>(x); };
    Parameters<N> minimum;
    set.Minimize(f, set.tree->Search(f), minimum);
    // Each parameter is moved by 0.01, so the search has some way to go. The start is never
    // overwritten, so each pass does the same work.
    const Parameters<N> start = minimum + Parameters<N>::Constant(0.01);
    double evaluations = 0, runs = 0, allocations = 0;
    for (auto _ : state) {
        Parameters<N> x;
        const std::uint64_t before = heapAllocations.load();
        set.Minimize(f, start, x);
        allocations += static_cast<double>(heapAllocations.load() - before);
        benchmark::DoNotOptimize(x.data());
        // Nothing is cleared in this loop; the two counts are read as those of the Minimize call
        // just made.
        evaluations += static_cast<double>(set.primary->evaluationCount + set.secondary->evaluationCount);
        runs += 1;
    }
    state.counters["evaluations"] = evaluations / runs;
    state.counters["allocations"] = allocations / runs;
}

// Owns the bytes in which the kernel session is built. The constructor also makes this session the
// current one, in place of any set before.
struct KernelSession_ {
    KernelSession_()
    {
        record = ru::create_session(storage.get());
        currentKernelSession = record;
    }
    std::unique_ptr<unsigned char[]> storage{new unsigned char[sizeof(KernelSession)]};
    KernelSession* record = nullptr;
};

const RGK::Common::Context& KernelMainContext()
{
    // Created on the first request and kept to the end of the program, so the returned reference
    // stays valid.
    static KernelSession_ session;
    return session.record->mainContext;
}

// The face geometries of a cone (a revolution face) and of a NURBS patch (a general face), as the face
// factory makes them; the topologies are kept alive for the geometries' owner links.
std::shared_ptr<Mekvora::Contact::Topology::ContactRGKBody> KernelBody(bool cone)
{
    const auto& c = KernelMainContext();
    RGK::Topols::Body body;
    if (cone) {
        RGK::Geometry::Line profile;
        // The profile runs from radius 1.5 at z = -1 to radius 0.5 at z = 1. Its length is √(1² +
        // 2²) = √5, which is the end of the interval given below.
        RGK::Geometry::Line::CreateByTwoPoints(c, {1.5, 0, -1}, {0.5, 0, 1}, profile);
        ru::RotationWireframeData wireframe;
        ru::make_rotation_surface_with_wireframe_data(c, {profile}, {RGK::Math::Interval(0, std::sqrt(5.0))}, {0, 0, 0},
                                                      {0, 0, 1}, {}, twoPi, body, wireframe);
    } else {
        std::vector<RGK::Math::Vector3D> grid;
        // A 6 by 6 grid with step 0.4, so both coordinates run from -1 to 1 (-1 + 0.4 · 5). The
        // height 0.3 · sin x · cos y bends the patch gently; j varies fastest.
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 6; ++j)
                grid.push_back({-1 + 0.4 * i, -1 + 0.4 * j, 0.3 * std::sin(-1 + 0.4 * i) * std::cos(-1 + 0.4 * j)});
        }
        ru::make_sheet_body_from_nurbs_surface_from_points(c, 6, 6, grid, 3, 3, body);
    }
    return Mekvora::Contact::Topology::MakeRGKBodyTopology(body, CoordinateFrame{});
}

// Times either the start search or the warm search of one point on a revolution face. K decides at
// compile time which of the two face parameters the one-parameter minimizers are set up for.
template <int K>
void RunRevolutionPoint(benchmark::State& state, const Mekvora::Contact::Geometry::RGKRevolution<K>& face)
{
    ContactMinimizers<1> set;
    if constexpr (K == 1)
        SetUpFaceU(set, face);
    else
        SetUpFaceV(set, face);
    // About 2.06 from the axis at z = 0.3, where the cone's radius is 0.85, so the point lies well
    // outside the face.
    const Vector3 point{2.0, 0.5, 0.3};
    const bool warm = state.range(0) == 1;
    double u = 0, v = 0;
    // Run once untimed, so that the warm passes begin at parameters this search has found.
    SweptStartParameters<SweptKind::Revolution, K>(set, face, point, u, v);
    double evaluations = 0, runs = 0, allocations = 0;
    for (auto _ : state) {
        // The searches take the parameters by reference and may change them, so each pass works on
        // fresh copies and u, v keep the common start.
        double uu = u, vv = v;
        set.tree->record.evaluationCount = 0;
        const std::uint64_t before = heapAllocations.load();
        if (warm)
            SweptClosestParameters<SweptKind::Revolution, K>(set, face, point, uu, vv);
        else
            SweptStartParameters<SweptKind::Revolution, K>(set, face, point, uu, vv);
        allocations += static_cast<double>(heapAllocations.load() - before);
        // The start search counts in the tree's record, the warm one in the two local minimizers.
        evaluations += static_cast<double>(warm ? set.primary->evaluationCount + set.secondary->evaluationCount
                                                : set.tree->record.evaluationCount);
        runs += 1;
    }
    state.counters["evaluations"] = evaluations / runs;
    state.counters["allocations"] = allocations / runs;
}

void KernelRevolutionPoint(benchmark::State& state)
{
    using namespace Mekvora::Contact::Geometry;
    const auto body = KernelBody(true);
    // A null body is replaced by an empty face list, so the loop is skipped and the run ends with
    // the error below.
    for (const auto& face : body ? body->faces : decltype(body->faces){}) {
        // The template argument must be known at compile time while the face's variant is known
        // only at run time, so both are tried. The first revolution face found is the one
        // measured.
        if (const auto* r1 = dynamic_cast<const RGKRevolution<1>*>(face->geometry.get()))
            return RunRevolutionPoint<1>(state, *r1);
        if (const auto* r0 = dynamic_cast<const RGKRevolution<0>*>(face->geometry.get()))
            return RunRevolutionPoint<0>(state, *r0);
    }
    state.SkipWithError("no revolution face");
}

void KernelGeneralPoint(benchmark::State& state)
{
    // Must live to the end of the function, because face is a plain pointer into it.
    const auto body = KernelBody(false);
    const auto* face =
        body
            ? dynamic_cast<const Mekvora::Contact::Geometry::ParameterizedSurface*>(body->faces.front()->geometry.get())
            : nullptr;
    // Covers both a null body and a first face whose geometry is no parameterized surface.
    if (!face) {
        state.SkipWithError("no face");
        return;
    }
    ContactMinimizers<2> set;
    SetUpSurface(set, *face);
    // The patch is about 0.06 high at this x and y, so the point hovers some 0.74 above it, well
    // inside the borders.
    const Vector3 point{0.2, -0.3, 0.8};
    const bool warm = state.range(0) == 1;
    double u = 0, v = 0;
    // Gives the warm passes their starting parameters, outside the timing.
    StartParameters(set, *face, point, u, v);
    double evaluations = 0, runs = 0, allocations = 0;
    for (auto _ : state) {
        double uu = u, vv = v;
        set.tree->record.evaluationCount = 0;
        const std::uint64_t before = heapAllocations.load();
        if (warm)
            ClosestParameters(set, *face, point, uu, vv);
        else
            StartParameters(set, *face, point, uu, vv);
        allocations += static_cast<double>(heapAllocations.load() - before);
        evaluations += static_cast<double>(warm ? set.primary->evaluationCount + set.secondary->evaluationCount
                                                : set.tree->record.evaluationCount);
        runs += 1;
    }
    state.counters["evaluations"] = evaluations / runs;
    state.counters["allocations"] = allocations / runs;
}

// Argument 0 times the start search and 1 the warm search.
BENCHMARK(KernelRevolutionPoint)
    ->Name("ContactKernelSearch/revolution_point")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(KernelGeneralPoint)
    ->Name("ContactKernelSearch/general_face_point")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// The digit in each name is the parameter count N.
BENCHMARK(StartSearch<1>)->Name("ContactStartSearch/1_point_curve")->Unit(benchmark::kMicrosecond);
BENCHMARK(StartSearch<2>)->Name("ContactStartSearch/2_curve_curve")->Unit(benchmark::kMicrosecond);
BENCHMARK(StartSearch<3>)->Name("ContactStartSearch/3_surface_curve")->Unit(benchmark::kMicrosecond);
BENCHMARK(StartSearch<4>)->Name("ContactStartSearch/4_surface_surface")->Unit(benchmark::kMicrosecond);
BENCHMARK(WarmLocalSearch<1>)->Name("ContactLocalSearch/1_point_curve")->Unit(benchmark::kMicrosecond);
BENCHMARK(WarmLocalSearch<2>)->Name("ContactLocalSearch/2_curve_curve")->Unit(benchmark::kMicrosecond);
BENCHMARK(WarmLocalSearch<3>)->Name("ContactLocalSearch/3_surface_curve")->Unit(benchmark::kMicrosecond);
BENCHMARK(WarmLocalSearch<4>)->Name("ContactLocalSearch/4_surface_surface")->Unit(benchmark::kMicrosecond);

}  // namespace
