// The pair cache against a plain least-recently-used list written here: the same answers, the same recency order
// and the same evictions, for random visits and for searches that repeat their order with couples coming and going.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "contact/domains/TopologyPairCache.h"
#include "tests/contact/domains/MarkerPair.h"

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::Domain;
using DomainTests::Marker;

namespace {

// The reference: entries in a vector, most recent first.
struct ReferenceCache {
    std::vector<TopologyPairCache::Entry> entries;
    std::uint64_t capacity = 0;

    PairPtr Find(const TopologyPairKey& key)
    {
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.key == key; });
        if (found == entries.end()) {
            return {};
        }
        const auto entry = *found;
        entries.erase(found);
        entries.insert(entries.begin(), entry);
        return entry.pair;
    }
    void Insert(const TopologyPairKey& key, const PairPtr& pair)
    {
        entries.insert(entries.begin(), {key, pair});
        if (entries.size() > capacity) {
            entries.pop_back();
        }
    }
};

// A visit as the domains make it: find, and make the pair when it is not there.
void Visit(TopologyPairCache& cache, ReferenceCache& reference, const TopologyPairKey& key)
{
    const PairPtr expected = reference.Find(key);
    const PairPtr found = cache.Find(key);
    ASSERT_EQ(found, expected) << "key " << key.first << ", " << key.second;
    if (!found) {
        const auto made = std::make_shared<Marker>();
        reference.Insert(key, made);
        cache.Insert(key, made);
    }
}

void ExpectSameEntries(const TopologyPairCache& cache, const ReferenceCache& reference)
{
    ASSERT_EQ(cache.Size(), reference.entries.size());
    std::size_t n = 0;
    for (const auto& entry : cache.Recency()) {
        ASSERT_LT(n, reference.entries.size());
        EXPECT_EQ(entry.key, reference.entries[n].key) << "at " << n;
        EXPECT_EQ(entry.pair, reference.entries[n].pair) << "at " << n;
        ++n;
    }
    EXPECT_EQ(n, reference.entries.size());
}

}  // namespace

TEST(TopologyPairCache, AgreesWithAPlainRecencyListOnRandomVisits)
{
    struct Case {
        std::uint64_t capacity;
        std::uint64_t keys;
    };
    for (const Case c : {Case{0, 4}, Case{1, 3}, Case{3, 5}, Case{8, 12}, Case{16, 12}, Case{40, 200}}) {
        TopologyPairCache cache;
        cache.capacity = c.capacity;
        ReferenceCache reference;
        reference.capacity = c.capacity;
        std::mt19937_64 random(c.capacity * 1000 + c.keys);
        std::uniform_int_distribution<std::uint64_t> pick(0, c.keys - 1);
        for (int visit = 0; visit < 3000; ++visit) {
            const std::uint64_t k = pick(random);
            Visit(cache, reference, {k, k + 1 + pick(random) % 2});
            if (visit % 97 == 0) {
                ExpectSameEntries(cache, reference);
            }
        }
        ExpectSameEntries(cache, reference);
    }
}

TEST(TopologyPairCache, AgreesWithAPlainRecencyListOnRepeatedSearches)
{
    // A search visits its couples in a fixed order; between searches some couples part and others meet, at
    // random places in the order. A small capacity evicts couples that the next search asks for again.
    struct Case {
        std::uint64_t capacity;
        int couples;
        double change;  // the share of couples that part or meet between two searches
    };
    for (const Case c : {Case{1000, 60, 0.0}, Case{1000, 60, 0.1}, Case{70, 60, 0.3}, Case{30, 60, 0.1}}) {
        TopologyPairCache cache;
        cache.capacity = c.capacity;
        ReferenceCache reference;
        reference.capacity = c.capacity;
        std::mt19937_64 random(static_cast<std::uint64_t>(c.couples) + c.capacity);
        std::uniform_real_distribution<double> chance(0, 1);
        std::vector<std::uint64_t> order;
        for (int i = 0; i < c.couples; ++i) {
            order.push_back(static_cast<std::uint64_t>(i));
        }
        std::uint64_t next = order.size();
        for (int search = 0; search < 40; ++search) {
            for (const std::uint64_t k : order) {
                Visit(cache, reference, {k, k + 1});
            }
            ExpectSameEntries(cache, reference);
            std::vector<std::uint64_t> changed;
            for (const std::uint64_t k : order) {
                if (chance(random) < c.change) {
                    if (chance(random) < 0.5) {
                        continue;  // parted
                    }
                    changed.push_back(next++);  // a new couple met just before this one
                }
                changed.push_back(k);
            }
            order = changed;
        }
    }
}

TEST(TopologyPairCache, AnEvictedEntryIsNeverFoundAgain)
{
    // Capacity 2, visits a b c: a goes. The search then asks for a, which must be made anew although the slot it
    // lay in is taken again, and b, which is then the least recent, goes in turn.
    TopologyPairCache cache;
    cache.capacity = 2;
    const auto a = std::make_shared<Marker>();
    const auto b = std::make_shared<Marker>();
    const auto c = std::make_shared<Marker>();
    cache.Insert({1, 2}, a);
    cache.Insert({2, 3}, b);
    EXPECT_EQ(cache.Find({1, 2}), a);
    EXPECT_EQ(cache.Find({2, 3}), b);
    cache.Insert({3, 4}, c);  // a was least recent
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_FALSE(cache.Find({1, 2}));
    const auto again = std::make_shared<Marker>();
    cache.Insert({1, 2}, again);  // b goes
    EXPECT_FALSE(cache.Find({2, 3}));
    EXPECT_EQ(cache.Find({3, 4}), c);
    EXPECT_EQ(cache.Find({1, 2}), again);
    EXPECT_EQ(cache.Size(), 2u);
}
