#include "contact/domains/TopologyPairCache.h"

#include <boost/container_hash/hash.hpp>

namespace Mekvora::Contact::Domain {

std::size_t TopologyPairKeyHash::operator()(const TopologyPairKey& key) const
{
    std::size_t seed = 0;
    boost::hash_combine(seed, key.first);
    boost::hash_combine(seed, key.second);
    return seed;
}

PairPtr TopologyPairCache::Find(const TopologyPairKey& key)
{
    const auto found = index.find(key);
    if (found == index.end()) {
        return {};
    }
    const auto position = found->second;
    if (position != recency.begin()) {
        recency.splice(recency.begin(), recency, position);
    }
    return position->pair;
}

void TopologyPairCache::Insert(const TopologyPairKey& key, const PairPtr& pair)
{
    if (spare.empty()) {
        recency.push_front(Entry{key, pair});
    } else {
        recency.splice(recency.begin(), spare, spare.begin());
        recency.front() = Entry{key, pair};
    }
    index.emplace(key, recency.begin());
    if (index.size() > capacity) {
        const auto last = std::prev(recency.end());
        index.erase(last->key);
        last->pair.reset();
        spare.splice(spare.begin(), recency, last);
    }
}

void SetCacheCapacities(PairCaches& caches, const DispatchedTopologiesData& d)
{
    const std::uint64_t b = d.bodies.size();
    const std::uint64_t s = d.spheres.size();
    const std::uint64_t l = d.sphereLines.size();
    const std::uint64_t e = d.superEllipsoids.size();
    const std::uint64_t p = d.points.size();
    const std::uint64_t sums[12] = {b, b + s + l + e, b + p, s, l, e, s + l, s + e, l + e, s + p, l + p, e + p};
    for (std::size_t k = 0; k < caches.size(); ++k) {
        caches[k].capacity = 26 * sums[k];
    }
}

}  // namespace Mekvora::Contact::Domain
