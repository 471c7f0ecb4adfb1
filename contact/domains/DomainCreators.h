// The creators of the domain factory table: one per (domain class, kind mask), generated from the class
// templates for the masks that have a class.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "contact/domains/ContactDomain.h"

namespace Mekvora::Contact::Domain {

using DomainCreator = std::unique_ptr<ContactDomain> (*)(const TopologyList&, const DispatchedTopologiesData&,
                                                         CalcTopologyPairsData&, CalcTopologyPairsData&,
                                                         const SurfacePtr&);

template <template <std::uint64_t> class D, std::uint64_t N>
std::unique_ptr<ContactDomain> MakeDomain(const TopologyList& topologies, const DispatchedTopologiesData& dispatched,
                                          CalcTopologyPairsData& candidatePairs, CalcTopologyPairsData& evaluatedPairs,
                                          const SurfacePtr& surface)
{
    return std::make_unique<D<N>>(topologies, dispatched, candidatePairs, evaluatedPairs, surface);
}

template <template <std::uint64_t> class D, std::uint64_t N>
constexpr DomainCreator CreatorAt()
{
    if constexpr (HasDomainClass(N)) {
        return &MakeDomain<D, N>;
    } else {
        return nullptr;
    }
}

template <template <std::uint64_t> class D, std::size_t... I>
constexpr std::array<DomainCreator, sizeof...(I)> CreatorTable(std::index_sequence<I...>)
{
    return {{CreatorAt<D, I>()...}};
}

// The creator of D<mask>; null for a mask without a class.
template <template <std::uint64_t> class D>
DomainCreator CreatorOf(std::uint64_t mask)
{
    static constexpr auto table = CreatorTable<D>(std::make_index_sequence<31>{});
    return mask < table.size() ? table[mask] : nullptr;
}

// One per domain class, defined next to the class.
DomainCreator InfiniteDomainCreator(std::uint64_t mask);
DomainCreator SimpleDomainCreator(std::uint64_t mask);
DomainCreator RegularMeshDomainCreator(std::uint64_t mask);

}  // namespace Mekvora::Contact::Domain
