// Contact domains: one search per domain kind against the number of spheres in a box, with the exponent fitted
// to the times (the regular mesh grows about linearly, the infinite and simple domains about quadratically),
// and the speed-up of the manifold's parallel evaluation of 10,000 spheres on 1, 2, 4 and 8 threads.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "contact/domains/ContactManifold.h"
#include "contact/geometry/AABB.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/topology/DiscreteElement.h"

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

// Seconds of one search (the infinite domain: its set-up and run start, the work it does instead).
double SearchSeconds(int n, std::int32_t kind)
{
    const auto spheres = Spheres(n);
    auto manifold = Manifold(spheres, kind);
    manifold->ResetPairs();  // the pairs exist from here on
    const int repeats = n <= 200 || kind == DomainKind::RegularMesh ? 5 : 1;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeats; ++r) {
        if (kind == DomainKind::Infinite) {
            manifold->UpdateEntries();
            manifold->PrepareRun();
        } else {
            manifold->ResetPairs();
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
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
        state.counters["ms_at_" + std::to_string(sizes[i])] = 1e3 * seconds[i];
    }
    state.counters["exponent"] = Exponent(sizes, seconds);
}
BENCHMARK(BM_DomainSearchScaling)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ManifoldParallelEvaluation(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const auto spheres = Spheres(10000);
    auto manifold = Manifold(spheres, DomainKind::RegularMesh);
    manifold->ResetPairs();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    for (auto _ : state) {
        benchmark::DoNotOptimize(manifold->Evaluate());
    }
    omp_set_num_threads(saved);
    state.counters["pairs"] = static_cast<double>(manifold->evaluatedPairs.pairs.size());
}
BENCHMARK(BM_ManifoldParallelEvaluation)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
