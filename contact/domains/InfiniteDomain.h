// The domain without geometry: every couple of the element's dispatched topologies whose kinds can meet is made
// a pair once, at Setup, and every pair both filters keep is a candidate from the start of a run to its end.
#pragma once

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <utility>

#include "contact/domains/ContactDomain.h"

namespace Mekvora::Contact::Domain {

class InfiniteDomainBase : public ContactDomain {
public:
    InfiniteDomainBase(std::uint64_t mask, const TopologyList& topologies, const DispatchedTopologiesData& dispatched,
                       CalcTopologyPairsData& candidatePairs, CalcTopologyPairsData& evaluatedPairs)
        : ContactDomain(topologies, dispatched, candidatePairs, evaluatedPairs), mask(mask)
    {
    }
    ~InfiniteDomainBase() override;

    // Makes every admissible couple a pair, in the fixed step order of the mask.
    void Setup() override;
    // Fills both tables with the pairs the post-filter keeps; the sphere-point and sphere-sphere pairs also go
    // straight into the evaluated table.
    void StartRun() override;
    void Search() override {}

    // The pairs of one list with each other (i < j), and of two lists with each other.
    void MakePairsWithin(const TopologyList& list, PairList& all, PairList& perKind);
    void MakePairsBetween(const TopologyList& first, const TopologyList& second, PairList& all, PairList& perKind);

    struct PairIdentityHash {
        std::size_t operator()(const PairPtr& pair) const { return std::hash<const void*>()(pair.get()); }
    };

    // Each pair made with its two topologies (in the order of their lists).
    boost::unordered_flat_map<PairPtr, std::pair<TopologyPtr, TopologyPtr>, PairIdentityHash> pairTopologies;
    CalcTopologyPairsData pairTable;

private:
    const std::uint64_t mask;
};

template <std::uint64_t N>
class InfiniteDomain final : public InfiniteDomainBase {
public:
    static_assert(HasDomainClass(N), "no domain for this kind mask");

    // The surface is not kept: this domain has no geometry.
    InfiniteDomain(const TopologyList& topologies, const DispatchedTopologiesData& dispatched,
                   CalcTopologyPairsData& candidatePairs, CalcTopologyPairsData& evaluatedPairs, const SurfacePtr&)
        : InfiniteDomainBase(N, topologies, dispatched, candidatePairs, evaluatedPairs)
    {
    }
};

}  // namespace Mekvora::Contact::Domain
