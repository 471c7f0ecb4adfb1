// Contact domains: one search per domain kind against the number of spheres in a box, with the exponent fitted
// to the processor times (the regular mesh grows about linearly, the infinite and simple domains about
// quadratically), the speed-up of the manifold's parallel evaluation of 10,000 spheres on 1, 2, 4 and 8 threads,
// and the heap allocations of a search and of an evaluation while the pair set does not change.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "contact/domains/ContactManifold.h"
#include "contact/geometry/AABB.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/topology/DiscreteElement.h"
#include "bench/BenchAllocations.h"

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::Domain;

// n spheres of diameter 0.01 at random in a box of side 0.02 n^(1/3): a fixed density, a few neighbours each.
std::vector<TopologyPtr> Spheres(int n)
{
    std::mt19937_64 random(static_cast<std::uint64_t>(n));
    const double side = 0.02 * std::cbrt(n);
    std::uniform_real_distribution<double> position(-0.5 * side, 0.5 * side);
    std::vector<TopologyPtr> made;
    for (int i = 0; i < n; ++i) {
        auto sphere = std::make_shared<Topology::Sphere>();
        sphere->geometry = Geometry::MakeSphere(sphere, 0.005);
        sphere->boundingSize = {0.01, 0.01, 0.01};
        CoordinateFrame frame;
        frame.origin = {position(random), position(random), position(random)};
        sphere->SetPlacement(frame);
        sphere->Update();
        made.push_back(sphere);
    }
    return made;
}

std::unique_ptr<ContactManifold> Manifold(const std::vector<TopologyPtr>& spheres, std::int32_t kind)
{
    auto manifold = ContactManifold::Create(KindBit::Spheres);
    manifold->topologies = spheres;
    const double side = 0.02 * std::cbrt(static_cast<double>(spheres.size())) + 0.02;
    auto box = std::make_shared<Geometry::AABB>(Vector3{}, std::make_shared<CoordinateFrame>());
    box->SetExtents({side, side, side});
    manifold->domains.push_back(ContactDomain::Create(kind, KindBit::Spheres, manifold->topologies,
                                                      manifold->dispatched, manifold->candidatePairs,
                                                      manifold->evaluatedPairs, box));
    manifold->SortTopologies();
    manifold->SetPostFilter([](const TopologyPtr&, const TopologyPtr&) { return false; });
    manifold->SetBodyFilter([](const auto&, const auto&) { return false; });
    manifold->UpdateEntries();
    manifold->PrepareRun();
    return manifold;
}

// Seconds of this thread's processor time, which a loaded machine disturbs far less than the wall clock.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Processor seconds of one search, the least of a few (the infinite domain: its set-up and run start, the work
// it does instead). The search runs on the calling thread alone.
double SearchSeconds(int n, std::int32_t kind)
{
    const auto spheres = Spheres(n);
    auto manifold = Manifold(spheres, kind);
    manifold->ResetPairs();  // the pairs exist from here on
    const int repeats = n <= 200 || kind == DomainKind::RegularMesh ? 7 : 1;
    double least = std::numeric_limits<double>::infinity();
    for (int r = 0; r < repeats; ++r) {
        const double start = ThreadSeconds();
        if (kind == DomainKind::Infinite) {
            manifold->UpdateEntries();
            manifold->PrepareRun();
        } else {
            manifold->ResetPairs();
        }
        least = std::min(least, ThreadSeconds() - start);
    }
    return least;
}

// Least-squares slope of log t against log n.
double Exponent(const std::vector<int>& n, const std::vector<double>& t)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double m = static_cast<double>(n.size());
    for (std::size_t i = 0; i < n.size(); ++i) {
        const double x = std::log(n[i]);
        const double y = std::log(t[i]);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    return (m * sxy - sx * sy) / (m * sxx - sx * sx);
}

void BM_DomainSearchScaling(benchmark::State& state)
{
    const auto kind = static_cast<std::int32_t>(state.range(0));
    // All couples of 10,000 spheres (50 million pairs) do not fit in memory: the pairing domains stop at 800.
    const std::vector<int> sizes = kind == DomainKind::RegularMesh ? std::vector<int>{100, 1000, 10000, 30000}
                                                                   : std::vector<int>{100, 200, 400, 800};
    std::vector<double> seconds;
    for (auto _ : state) {
        seconds.clear();
        for (const int n : sizes) {
            seconds.push_back(SearchSeconds(n, kind));
        }
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        state.counters["cpu_ms_at_" + std::to_string(sizes[i])] = 1e3 * seconds[i];
    }
    state.counters["exponent"] = Exponent(sizes, seconds);
}
BENCHMARK(BM_DomainSearchScaling)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// One regular mesh search of resting spheres once the pairs exist, per sphere: flat when the search is linear.
void BM_RegularMeshSearch(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    const auto spheres = Spheres(n);
    auto manifold = Manifold(spheres, DomainKind::RegularMesh);
    manifold->ResetPairs();
    for (auto _ : state) {
        manifold->ResetPairs();
    }
    state.counters["ns_per_sphere"] =
        benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pairs"] = static_cast<double>(manifold->evaluatedPairs.pairs.size());
}
BENCHMARK(BM_RegularMeshSearch)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ManifoldParallelEvaluation(benchmark::State& state)
{
    // The one-thread time of the last run, which the speed-ups of the others are taken against.
    static double oneThreadSeconds = 0;
    const int threads = static_cast<int>(state.range(0));
    const auto spheres = Spheres(10000);
    auto manifold = Manifold(spheres, DomainKind::RegularMesh);
    manifold->ResetPairs();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    double seconds = 0;
    std::int64_t evaluations = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(manifold->Evaluate());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++evaluations;
    }
    omp_set_num_threads(saved);
    const double perEvaluation = seconds / static_cast<double>(std::max<std::int64_t>(evaluations, 1));
    if (threads == 1) {
        oneThreadSeconds = perEvaluation;
    }
    state.counters["pairs"] = static_cast<double>(manifold->evaluatedPairs.pairs.size());
    if (oneThreadSeconds > 0) {
        state.counters["speedup"] = oneThreadSeconds / perEvaluation;
    }
}
BENCHMARK(BM_ManifoldParallelEvaluation)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// Allocations per search and per evaluation of resting spheres, once the tables and caches have their size:
// the goal is none. The regular mesh runs 10,000 spheres, the infinite domain 400, and the simple domain 40: it
// pairs every couple inside, and its caches hold 26 entries per sphere, so the 780 couples of 40 spheres stay
// cached while 400 spheres' 79,800 couples would be made anew at every search.
void BM_DomainAllocations(benchmark::State& state)
{
    const auto kind = static_cast<std::int32_t>(state.range(0));
    const int n = kind == DomainKind::RegularMesh ? 10000 : kind == DomainKind::Simple ? 40 : 400;
    const auto spheres = Spheres(n);
    auto manifold = Manifold(spheres, kind);
    const auto search = [&] {
        if (kind == DomainKind::Infinite) {
            manifold->ClearPairLists();
        } else {
            manifold->ResetPairs();
        }
    };
    for (int warm = 0; warm < 3; ++warm) {
        search();
        manifold->Evaluate();
    }
    double searches = 0, searchAllocations = 0, evaluationAllocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = ContactBenchHeapAllocations();
        search();
        const std::uint64_t searched = ContactBenchHeapAllocations();
        benchmark::DoNotOptimize(manifold->Evaluate());
        searchAllocations += static_cast<double>(searched - before);
        evaluationAllocations += static_cast<double>(ContactBenchHeapAllocations() - searched);
        searches += 1;
    }
    state.counters["pairs"] = static_cast<double>(manifold->evaluatedPairs.pairs.size());
    state.counters["allocs_per_search"] = searchAllocations / searches;
    state.counters["allocs_per_evaluation"] = evaluationAllocations / searches;
}
BENCHMARK(BM_DomainAllocations)->Arg(0)->Arg(1)->Arg(2)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
