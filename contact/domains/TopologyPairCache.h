// A least-recently-used store of topology pairs, one per pair kind of a domain: the same two topologies that
// meet again get the same pair object with its tracked state. Couples are keyed by the topologies' creation
// indices, never by address, so the order of a run's pairs does not depend on where objects were allocated.
#pragma once

#include <boost/unordered/unordered_flat_map.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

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

// The entries lie in one contiguous pool, linked from the most to the least recently made or found by slot
// numbers. A hit relinks its slot and two neighbours in place; the pool never moves an entry to another slot,
// and an evicted entry's slot is taken again by the next new entry. A search that asks for the same couples in
// the same order as the last one finds each next couple just newer than the one it found before: Find looks
// there first, and reaches the key index only when the order changed.
class TopologyPairCache {
public:
    struct Entry {
        TopologyPairKey key;
        PairPtr pair;
    };

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    struct Slot {
        Entry entry;
        // Neighbours in the recency order (kNone at either end); a free slot keeps the next free one in older.
        std::uint32_t newer = kNone;
        std::uint32_t older = kNone;
    };

public:
    // The entries, most recently made or found first.
    class RecencyView {
    public:
        class Iterator {
        public:
            using value_type = Entry;
            using difference_type = std::ptrdiff_t;
            using reference = const Entry&;
            using pointer = const Entry*;
            using iterator_category = std::forward_iterator_tag;

            Iterator() = default;
            Iterator(const std::vector<Slot>* slots, std::uint32_t at) : slots(slots), at(at) {}
            const Entry& operator*() const { return (*slots)[at].entry; }
            const Entry* operator->() const { return &(*slots)[at].entry; }
            Iterator& operator++()
            {
                at = (*slots)[at].older;
                return *this;
            }
            Iterator operator++(int)
            {
                Iterator before = *this;
                ++*this;
                return before;
            }
            friend bool operator==(const Iterator& a, const Iterator& b) { return a.at == b.at; }

        private:
            const std::vector<Slot>* slots = nullptr;
            std::uint32_t at = kNone;
        };

        RecencyView(const std::vector<Slot>& slots, std::uint32_t newest) : slots(&slots), newest(newest) {}
        Iterator begin() const { return {slots, newest}; }
        Iterator end() const { return {slots, kNone}; }

    private:
        const std::vector<Slot>* slots;
        std::uint32_t newest;
    };

    // The cached pair of the key, made the most recent entry; empty when there is none.
    PairPtr Find(const TopologyPairKey& key);
    // The same without a copy of the pair (null when there is none): the searches list a found pair without
    // touching its reference count. Valid until the next Insert.
    const PairPtr* Lookup(const TopologyPairKey& key);
    // A new most recent entry; the least recently made or found entry goes when the cache is then over its
    // capacity. Only for a key that Find did not find. A pair handed over (moved in) keeps its reference count.
    void Insert(const TopologyPairKey& key, PairPtr pair);

    // Room for this many entries without growing the pool or the key index (the entries and their order stay).
    void Reserve(std::size_t entries)
    {
        slots.reserve(entries);
        index.reserve(entries);
    }
    // Whether the key has an entry, the recency left as it is (several threads may ask at once).
    bool Contains(const TopologyPairKey& key) const { return index.find(key) != index.end(); }
    std::size_t Size() const { return index.size(); }
    // Entries made since the cache was made: while it stays the same, no entry came or went.
    std::uint64_t Insertions() const { return insertions; }
    // Entries dropped to keep the capacity since the cache was made.
    std::uint64_t Evictions() const { return evictions; }
    // Entries, most recently made or found first.
    RecencyView Recency() const { return {slots, newest}; }

    std::uint64_t capacity = 0;

private:
    void Unlink(std::uint32_t at);
    void LinkNewest(std::uint32_t at);

    std::vector<Slot> slots;
    std::uint32_t newest = kNone;
    std::uint32_t oldest = kNone;
    // The slot that was just newer than the last hit before it moved to the front: the likely next hit.
    std::uint32_t expected = kNone;
    // Slots of evicted entries, kept for reuse so that a full cache allocates nothing when it replaces an entry.
    std::uint32_t firstFree = kNone;
    std::uint64_t insertions = 0;
    std::uint64_t evictions = 0;
    boost::unordered_flat_map<TopologyPairKey, std::uint32_t, TopologyPairKeyHash> index;
};

// The twelve caches of a searching domain, numbered as the per-kind lists of a pair table (cache k at k - 1).
using PairCaches = std::array<TopologyPairCache, 12>;

// Capacities of the twelve caches: 26 times the number of dispatched topologies of the kinds each pairs.
void SetCacheCapacities(PairCaches& caches, const DispatchedTopologiesData& dispatched);

}  // namespace Mekvora::Contact::Domain
