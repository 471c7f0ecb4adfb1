/*
 * Keeps a recency list linked by slot number and a hash index from key to slot in step over one
 * pool of entries. A hit in Lookup moves its slot to the newest end, while Insert adds there and
 * evicts from the oldest end. SetCacheCapacities sets the limit that Insert enforces.
 */
#include "contact/domains/TopologyPairCache.h"

#include <boost/container_hash/hash.hpp>

#include <stdexcept>
#include <utility>

namespace Mekvora::Contact::Domain {

std::size_t TopologyPairKeyHash::operator()(const TopologyPairKey& key) const
{
    std::size_t seed = 0;
    boost::hash_combine(seed, key.first);
    boost::hash_combine(seed, key.second);
    return seed;
}

void TopologyPairCache::Unlink(std::uint32_t at)
{
    Slot& slot = slots[at];
    if (slot.newer == kNone) {
        newest = slot.older;
    } else {
        slots[slot.newer].older = slot.older;
    }
    if (slot.older == kNone) {
        oldest = slot.newer;
    } else {
        slots[slot.older].newer = slot.newer;
    }
}

void TopologyPairCache::LinkNewest(std::uint32_t at)
{
    Slot& slot = slots[at];
    slot.newer = kNone;
    slot.older = newest;
    if (newest == kNone) {
        oldest = at;
    } else {
        slots[newest].newer = at;
    }
    newest = at;
}

PairPtr TopologyPairCache::Find(const TopologyPairKey& key)
{
    const PairPtr* found = Lookup(key);
    return found ? *found : PairPtr{};
}

const PairPtr* TopologyPairCache::Lookup(const TopologyPairKey& key)
{
    std::uint32_t at = expected;
    if (at == kNone || !(slots[at].entry.key == key)) {
        const auto found = index.find(key);
        if (found == index.end()) {
            return nullptr;
        }
        at = found->second;
    }
    // Read before relinking, because LinkNewest overwrites newer. With the order C, B, A from
    // newest to oldest, a hit on A expects B; A then moves to the front, and a hit on B expects C.
    expected = slots[at].newer;
    if (at != newest) {
        Unlink(at);
        LinkNewest(at);
    }
    return &slots[at].entry.pair;
}

void TopologyPairCache::Insert(const TopologyPairKey& key, PairPtr pair)
{
    // The new entry takes its slot before the eviction below, so a full pool has one slot more
    // than the capacity. With capacity 2, the third insert makes slot 2 and frees slot 0, which
    // the fourth insert takes.
    std::uint32_t at = firstFree;
    if (at == kNone) {
        if (slots.size() >= kNone) {
            throw std::length_error("a topology pair cache cannot hold more entries");
        }
        at = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    } else {
        firstFree = slots[at].older;
    }
    ++insertions;
    slots[at].entry = Entry{key, std::move(pair)};
    LinkNewest(at);
    index.emplace(key, at);
    if (index.size() > capacity) {
        ++evictions;
        const std::uint32_t last = oldest;
        // A freed slot must not stay expected: it still holds its old key, so Lookup could match
        // it and return an empty pair.
        if (expected == last) {
            expected = kNone;
        }
        Unlink(last);
        Slot& slot = slots[last];
        index.erase(slot.entry.key);
        slot.entry.pair.reset();
        slot.newer = kNone;
        slot.older = firstFree;
        firstFree = last;
    }
}

void SetCacheCapacities(PairCaches& caches, const DispatchedTopologiesData& d)
{
    const std::uint64_t b = d.bodies.size();
    const std::uint64_t s = d.spheres.size();
    const std::uint64_t l = d.sphereLines.size();
    const std::uint64_t e = d.superEllipsoids.size();
    const std::uint64_t p = d.points.size();
    // For 2 bodies and 3 spheres alone, the first four capacities are 52, 130, 52 and 78. A sum of
    // 0 gives capacity 0, where Insert evicts the new entry at once.
    const std::uint64_t sums[12] = {b, b + s + l + e, b + p, s, l, e, s + l, s + e, l + e, s + p, l + p, e + p};
    for (std::size_t k = 0; k < caches.size(); ++k) {
        caches[k].capacity = 26 * sums[k];
    }
}

}  // namespace Mekvora::Contact::Domain
