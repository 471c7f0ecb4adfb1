#include "contact/domains/SimpleDomain.h"

#include "contact/domains/DomainCreators.h"
#include "contact/geometry/ContactGeometry.h"

namespace Mekvora::Contact::Domain {

SimpleDomainBase::~SimpleDomainBase() = default;

void SimpleDomainBase::Setup() { SetCacheCapacities(pairCaches, dispatched); }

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
    cache.Insert(key, pair);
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
