// One force evaluation of a contact element with 100 and 10,000 touching sphere pairs (Kelvin-Voigt with Coulomb
// friction): placement of the topologies, the tracked evaluation of the pairs, the force records and the blocks.
// The time per pair should stay flat from the small to the large element.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "contact/force/ForceCalculator.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/topology/DiscreteElement.h"

namespace {

using namespace Mekvora::Contact;
using Mekvora::Contact::Domain::TopologyPtr;

// Pairs of spheres on pairs of bodies along x, each pair pressed together by 1 mm; no domain (the pairs are put
// into the evaluated table by hand, as an infinite domain does for spheres).
class PairsElement : public ContactElementAccess {
public:
    explicit PairsElement(int pairs)
    {
        for (int k = 0; k < 2 * pairs; ++k) {
            auto body = std::make_unique<CalculatorBody>();
            body->atom = body.get();
            body->motion.placement.origin = {3.0 * (k / 2), 0.0, (k % 2) * 0.999};
            body->motion.velocity = {0.0, 0.1, (k % 2) * -0.01};
            auto sphere = std::make_shared<Topology::Sphere>();
            sphere->geometry = Geometry::MakeSphere(sphere, 0.5);
            sphere->boundingSize = {1, 1, 1};
            sphere->SetPlacement(body->motion.placement);
            sphere->Update();
            topologies.push_back(sphere);
            elementBodies.push_back(body.get());
            blocks.push_back(CalculatorBlock{body->motion.placement.origin, {}, {}});
            bodies.push_back(std::move(body));
        }
    }
    bool CheckAttachments() override { return true; }
    bool BuildTopologies(TopologyBodyMap& map) override
    {
        for (std::size_t k = 0; k < topologies.size(); ++k) {
            map.emplace(topologies[k], bodies[k].get());
        }
        return true;
    }
    bool SetupDomains(ContactManifold&, DomainBodyMap&) override { return true; }
    const std::vector<TopologyPtr>& Topologies() const override { return topologies; }
    const std::vector<std::shared_ptr<Domain::ContactDomain>>& Domains() const override { return domains; }
    std::uint64_t KindMask() const override { return Domain::KindBit::Spheres; }
    const std::unordered_set<const CalculatorBody*>& NoContactBodies() const override { return noContact; }
    const std::vector<const CalculatorBody*>& ElementBodies() const override { return elementBodies; }
    std::vector<CalculatorBlock>& Blocks() override { return blocks; }
    bool IsActive() const override { return true; }
    bool InfiniteDomain() const override { return true; }

    std::vector<std::unique_ptr<CalculatorBody>> bodies;
    std::vector<const CalculatorBody*> elementBodies;
    std::vector<CalculatorBlock> blocks;
    std::vector<TopologyPtr> topologies;
    std::vector<std::shared_ptr<Domain::ContactDomain>> domains;
    std::unordered_set<const CalculatorBody*> noContact;
};

void CalculateTouchingSpheres(benchmark::State& state)
{
    const int pairs = static_cast<int>(state.range(0));
    PairsElement element(pairs);
    auto calculator =
        CreateForceCalculator(element, Model::kKelvinVoigt, Model::kCoulomb, Model::KelvinVoigt::Data{1e5, 10.0},
                              Model::Coulomb::Data{0.4, 0.3, 0.01, 0.02}, true);
    if (!calculator->Prepare()) {
        state.SkipWithError("preparation failed");
        return;
    }
    auto& table = calculator->manifold->evaluatedPairs;
    for (int k = 0; k < pairs; ++k) {
        auto pair = TopologyPair::Create(element.topologies[2 * k], element.topologies[2 * k + 1]);
        table.pairs.push_back(pair);
        table.sphereSphere.push_back(pair);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(calculator->Calculate());
    }
    state.counters["time_per_pair"] = benchmark::Counter(static_cast<double>(pairs) * state.iterations(),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(CalculateTouchingSpheres)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
