// A least-recently-used store of topology pairs, one per pair kind of a domain: the same two topologies that
// meet again get the same pair object with its tracked state. Couples are keyed by the topologies' creation
// indices, never by address, so the order of a run's pairs does not depend on where objects were allocated.
#pragma once

#include <boost/unordered/unordered_flat_map.hpp>

#include <array>
#include <cstdint>
#include <list>

#include "contact/domains/ContactDomain.h"

namespace Mekvora::Contact::Domain {

// The creation indices of the two topologies of a couple.
struct TopologyPairKey {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    friend bool operator==(const TopologyPairKey&, const TopologyPairKey&) = default;

    // (a, b) in that order.
    static TopologyPairKey Ordered(const Topology::ContactTopology& a, const Topology::ContactTopology& b)
    {
        return {a.CreationIndex(), b.CreationIndex()};
    }
    // The lower creation index first: the key of a couple of one kind.
    static TopologyPairKey Unordered(const Topology::ContactTopology& a, const Topology::ContactTopology& b)
    {
        const auto i = a.CreationIndex();
        const auto j = b.CreationIndex();
        return i < j ? TopologyPairKey{i, j} : TopologyPairKey{j, i};
    }
};

// hash_combine over the two indices, first then second.
struct TopologyPairKeyHash {
    std::size_t operator()(const TopologyPairKey& key) const;
};

class TopologyPairCache {
public:
    struct Entry {
        TopologyPairKey key;
        PairPtr pair;
    };

    // The cached pair of the key, moved to the front of the recency list; empty when there is none.
    PairPtr Find(const TopologyPairKey& key);
    // A new entry at the front; the least recently made or found entry goes when the cache is then over its
    // capacity. Only for a key that Find did not find.
    void Insert(const TopologyPairKey& key, const PairPtr& pair);

    std::size_t Size() const { return index.size(); }
    // Entries, most recently made or found first.
    const std::list<Entry>& Recency() const { return recency; }

    std::uint64_t capacity = 0;

private:
    std::list<Entry> recency;
    // Unlinked entries kept for reuse, so that a full cache allocates nothing when it replaces an entry.
    std::list<Entry> spare;
    boost::unordered_flat_map<TopologyPairKey, std::list<Entry>::iterator, TopologyPairKeyHash> index;
};

// The twelve caches of a searching domain, numbered as the per-kind lists of a pair table (cache k at k - 1).
using PairCaches = std::array<TopologyPairCache, 12>;

// Capacities of the twelve caches: 26 times the number of dispatched topologies of the kinds each pairs.
void SetCacheCapacities(PairCaches& caches, const DispatchedTopologiesData& dispatched);

}  // namespace Mekvora::Contact::Domain
