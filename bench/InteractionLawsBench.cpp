// Normal and friction evaluation of 10,000 contact points per iteration: extended Hertz with Coulomb friction and
// Kelvin-Voigt with brush friction, as the force calculation runs them at every evaluation of a model.
#include "contact/force/InteractionLaws.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace Mekvora::Contact::Model;

constexpr int kPoints = 10000;

struct Points {
    std::vector<BodyMotion> a, b;
    std::vector<ContactPointData> contact;
    std::vector<ContactPointOutput> out;

    Points() : a(kPoints), b(kPoints), contact(kPoints), out(kPoints)
    {
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (int i = 0; i < kPoints; ++i) {
            a[i].angularVelocity = {u(random), u(random), u(random)};
            b[i].placement.origin = {u(random), u(random), 1.0};
            b[i].velocity = {u(random), u(random), -0.5 + 0.1 * u(random)};
            const double depth = 1e-4 * (1.5 + u(random));
            contact[i] = {{0, 0, 0}, {0, 0, -depth}, {0, 0, 1}, -depth};
        }
    }
};

void HertzCoulomb(benchmark::State& state)
{
    Points p;
    const ExtendedHertz::Data hertz{1e7, 525.8};
    const Coulomb::Data coulomb{0.4, 0.3, 0.01, 0.02};
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            const PointInputs in{p.a[i], p.b[i], p.contact[i], p.out[i]};
            ExtendedHertz(hertz, in, true).Evaluate();
            Coulomb(coulomb, p.out[i], p.contact[i].normal).Evaluate();
        }
        benchmark::DoNotOptimize(p.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(HertzCoulomb)->Unit(benchmark::kMicrosecond);

void KelvinVoigtBrush(benchmark::State& state)
{
    Points p;
    const KelvinVoigt::Data kv{1e6, 100};
    const Brush::Data brushData{0.5, 1.3, 1e5, 10};
    std::vector<Brush> brushes;
    brushes.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i)
        brushes.emplace_back(brushData, p.out[i], p.contact[i].normal, p.a[i].placement);
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            const PointInputs in{p.a[i], p.b[i], p.contact[i], p.out[i]};
            KelvinVoigt(kv, in, true).Evaluate();
            brushes[i].Evaluate();
            brushes[i].Step(true);
        }
        benchmark::DoNotOptimize(p.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(KelvinVoigtBrush)->Unit(benchmark::kMicrosecond);

}  // namespace
