// The domain of one domain geometry: at every search the topologies whose bounding reference point lies inside
// the geometry are paired with each other as the element's kinds allow. Pairs are kept in least-recently-used
// caches, so two topologies that meet again get the same pair with its tracked state.
#pragma once

#include <array>
#include <cstdint>

#include "contact/domains/ContactDomain.h"
#include "contact/domains/TopologyPairCache.h"

namespace Mekvora::Contact::Domain {

class SimpleDomainBase : public ContactDomain {
public:
    SimpleDomainBase(std::uint64_t mask, const TopologyList& topologies, const DispatchedTopologiesData& dispatched,
                     CalcTopologyPairsData& candidatePairs, CalcTopologyPairsData& evaluatedPairs,
                     const SurfacePtr& surface)
        : ContactDomain(topologies, dispatched, candidatePairs, evaluatedPairs), geometry(surface), mask(mask)
    {
    }
    ~SimpleDomainBase() override;

    // Sets the twelve cache capacities from the dispatched counts.
    void Setup() override;
    void StartRun() override {}
    // Collects the topologies inside the geometry, then runs the pair searches of the mask in their fixed order.
    void Search() override;

    // Empties destination, then appends each topology of source whose reference point the geometry contains.
    // A domain without geometry, or a topology without bounding volume, contains nothing.
    void CollectInside(const TopologyList& source, TopologyList& destination) const;
    // Every couple of one list (i < j), keyed with the earlier made topology first.
    void SearchWithin(const TopologyList& list, TopologyPairCache& cache, CalcTopologyPairsData& record,
                      std::size_t kind);
    // Every couple of the two lists, keyed (a, b).
    void SearchAcross(const TopologyList& first, const TopologyList& second, TopologyPairCache& cache,
                      CalcTopologyPairsData& record, std::size_t kind);

    SurfacePtr geometry;
    std::array<TopologyList, 5> inside;
    PairCaches pairCaches;

private:
    // Find, or make, post-filter and cache, then list in the record.
    void Visit(const TopologyPtr& a, const TopologyPtr& b, const TopologyPairKey& key, TopologyPairCache& cache,
               CalcTopologyPairsData& record, std::size_t kind);

    const std::uint64_t mask;
};

template <std::uint64_t N>
class SimpleDomain final : public SimpleDomainBase {
public:
    static_assert(HasDomainClass(N), "no domain for this kind mask");

    SimpleDomain(const TopologyList& topologies, const DispatchedTopologiesData& dispatched,
                 CalcTopologyPairsData& candidatePairs, CalcTopologyPairsData& evaluatedPairs,
                 const SurfacePtr& surface)
        : SimpleDomainBase(N, topologies, dispatched, candidatePairs, evaluatedPairs, surface)
    {
    }
};

}  // namespace Mekvora::Contact::Domain
