#include "contact/domains/SimpleDomain.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "contact/domains/DomainCreators.h"
#include "contact/geometry/ContactGeometry.h"

namespace Mekvora::Contact::Domain {

SimpleDomainBase::~SimpleDomainBase() = default;

void SimpleDomainBase::Setup()
{
    SetCacheCapacities(pairCaches, dispatched);
    // Every search visits every couple of the topologies inside, in the same order. A cache that holds fewer
    // entries than the couples of its kinds loses each pair before it is visited again and remakes it at every
    // search, and a pair made anew never enters contact (it has no earlier distance to have been apart at): from 54
    // spheres on, the spheres of a pile would pass through each other. Each cache holds at least those couples.
    std::array<std::uint64_t, PairListIndex::Count> couples{};
    for (const PairSearchStep& step : kPairSearchSteps) {
        const std::uint64_t n = dispatched.List(step.first).size();
        couples[step.list] += step.second < 0 ? n * (n > 0 ? n - 1 : 0) / 2 : n * dispatched.List(step.second).size();
    }
    for (std::size_t list = 1; list < PairListIndex::Count; ++list) {
        TopologyPairCache& cache = pairCaches[list - 1];
        cache.capacity = std::max<std::uint64_t>(cache.capacity, couples[list]);
    }
}

void SimpleDomainBase::CollectInside(const TopologyList& source, TopologyList& destination) const
{
    destination.clear();
    if (!geometry) {
        return;
    }
    const CoordinateFrame& frame = geometry->Placement();
    for (const auto& topology : source) {
        Vector3 world;
        if (ReferencePoint(*topology, world) && geometry->ContainsPoint(Geometry::ToLocalPoint(frame, world))) {
            destination.push_back(topology);
        }
    }
}

void SimpleDomainBase::Visit(const TopologyPtr& a, const TopologyPtr& b, const TopologyPairKey& key,
                             TopologyPairCache& cache, CalcTopologyPairsData& record, std::size_t kind)
{
    if (preFilter && preFilter(a, b)) {
        return;
    }
    if (const PairPtr* cached = cache.Lookup(key)) {
        record.Put(kind, *cached);
        return;
    }
    PairPtr pair = TopologyPair::Create(a, b);
    if (postFilter(a, b)) {
        return;
    }
    record.Put(kind, pair);
    cache.Insert(key, std::move(pair));
}

void SimpleDomainBase::SearchWithin(const TopologyList& list, TopologyPairCache& cache, CalcTopologyPairsData& record,
                                    std::size_t kind)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            Visit(list[i], list[j], TopologyPairKey::Unordered(*list[i], *list[j]), cache, record, kind);
        }
    }
}

void SimpleDomainBase::SearchAcross(const TopologyList& first, const TopologyList& second, TopologyPairCache& cache,
                                    CalcTopologyPairsData& record, std::size_t kind)
{
    for (const auto& a : first) {
        for (const auto& b : second) {
            Visit(a, b, TopologyPairKey::Ordered(*a, *b), cache, record, kind);
        }
    }
}

void SimpleDomainBase::Search()
{
    for (int bit = 0; bit < 5; ++bit) {
        if (KindPresent(mask, bit)) {
            CollectInside(dispatched.List(bit), inside[static_cast<std::size_t>(bit)]);
        }
    }
    for (const PairSearchStep& step : kPairSearchSteps) {
        if (!KindPresent(mask, step.first) || !KindPresent(mask, step.second)) {
            continue;
        }
        const bool direct = step.list == PairListIndex::SpherePoint || step.list == PairListIndex::SphereSphere;
        CalcTopologyPairsData& record = direct ? evaluatedPairs : candidatePairs;
        TopologyPairCache& cache = pairCaches[step.list - 1];
        const TopologyList& first = inside[static_cast<std::size_t>(step.first)];
        if (step.second < 0) {
            SearchWithin(first, cache, record, step.list);
        } else {
            SearchAcross(first, inside[static_cast<std::size_t>(step.second)], cache, record, step.list);
        }
    }
}

DomainCreator SimpleDomainCreator(std::uint64_t mask) { return CreatorOf<SimpleDomain>(mask); }

}  // namespace Mekvora::Contact::Domain
