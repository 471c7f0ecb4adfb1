// The simple domain: the inside test by reference point, pairs kept from one search to the next, the LRU
// caches and their capacities, the filters, and the domains that contain nothing.
#include <set>

#include "contact/domains/SimpleDomain.h"
#include "DomainFixture.h"
#include "MarkerPair.h"

using namespace DomainTests;

namespace {

SimpleDomainBase& Simple(ContactManifold& manifold)
{
    return static_cast<SimpleDomainBase&>(*manifold.domains.front());
}

}  // namespace

TEST(TopologyPairCache, KeepsTheMostRecentEntriesUpToItsCapacity)
{
    TopologyPairCache cache;
    cache.capacity = 3;
    std::vector<PairPtr> made;
    for (std::uint64_t i = 0; i < 4; ++i) {
        made.push_back(std::make_shared<Marker>());
        cache.Insert({i, i + 10}, made.back());
        if (i == 1) {
            EXPECT_EQ(cache.Find({0, 10}), made[0]);  // found: now the most recent
        }
    }
    // Inserted 0, 1, found 0, inserted 2, 3: the least recent is 1.
    EXPECT_EQ(cache.Size(), 3u);
    EXPECT_FALSE(cache.Find({1, 11}));
    EXPECT_EQ(cache.Find({0, 10}), made[0]);
    EXPECT_FALSE(cache.Find({10, 0}));  // keys are ordered
    EXPECT_EQ(made[1].use_count(), 1);  // the evicted entry let its pair go
    std::vector<PairPtr> order;
    for (const auto& entry : cache.Recency()) {
        order.push_back(entry.pair);
    }
    EXPECT_EQ(order, (std::vector<PairPtr>{made[0], made[3], made[2]}));

    // Capacity 0 (before Setup): every new entry goes at once.
    TopologyPairCache unset;
    unset.Insert({1, 2}, made[0]);
    EXPECT_EQ(unset.Size(), 0u);
    EXPECT_FALSE(unset.Find({1, 2}));
}

TEST(SimpleDomain, PairsWhatLiesInsideAndKeepsThePairsBetweenSearches)
{
    const auto box = DomainBox({1, 1, 1}, FrameAt({10, 0, 0}));
    const auto a = SphereAt({10.1, 0, 0}, 0.05);
    const auto b = SphereAt({10.2, 0.1, 0}, 0.05);
    // Its sphere reaches into the box, its centre does not.
    const auto outside = SphereAt({10.55, 0, 0}, 0.1);
    const auto point = PointAt({9.8, 0.3, 0.3});
    auto manifold = ManifoldWith({a, outside, b, point}, DomainKind::Simple, box);
    manifold->ResetPairs();
    auto& evaluated = manifold->evaluatedPairs;
    ASSERT_EQ(evaluated.sphereSphere.size(), 1u);
    EXPECT_EQ(TopologiesOf(evaluated.sphereSphere[0]), std::make_pair(TopologyPtr(a), TopologyPtr(b)));
    ASSERT_EQ(evaluated.spherePoint.size(), 2u);
    EXPECT_EQ(evaluated.pairs,
              (PairList{evaluated.spherePoint[0], evaluated.spherePoint[1], evaluated.sphereSphere[0]}));
    EXPECT_TRUE(manifold->candidatePairs.pairs.empty());
    const auto& inside = Simple(*manifold).inside;
    EXPECT_EQ(inside[1], (TopologyList{a, b}));

    // The same couples meet again: the same objects; a couple that is no longer inside stays cached.
    const PairPtr sphereSphere = evaluated.sphereSphere[0];
    const PairPtr withPoint = evaluated.spherePoint[1];
    MoveTo(*point, {20, 0, 0});
    manifold->ResetPairs();
    EXPECT_EQ(evaluated.pairs, (PairList{sphereSphere}));
    MoveTo(*point, {9.8, 0.3, 0.3});
    manifold->ResetPairs();
    ASSERT_EQ(evaluated.spherePoint.size(), 2u);
    EXPECT_EQ(evaluated.spherePoint[1], withPoint);
    EXPECT_EQ(evaluated.sphereSphere[0], sphereSphere);
}

TEST(SimpleDomain, EveryCoupleStaysCachedBetweenSearches)
{
    // 60 spheres in the box: 1770 sphere couples, more than 26 x 60 = 1560. Each search visits all of them in the
    // same order, so a cache of 1560 would lose every pair before its next visit and remake it, and a pair made
    // anew never enters contact (a pile's spheres passed through each other). The cache holds all 1770.
    std::vector<TopologyPtr> spheres;
    for (int i = 0; i < 60; ++i) {
        spheres.push_back(SphereAt({0.01 * i - 0.3, 0, 0}, 0.001));
    }
    auto manifold = ManifoldWith(spheres, DomainKind::Simple, DomainBox({1, 1, 1}));
    auto& cache = Simple(*manifold).pairCaches[PairListIndex::SphereSphere - 1];
    EXPECT_EQ(cache.capacity, 1770u);
    manifold->ResetPairs();
    ASSERT_EQ(manifold->evaluatedPairs.sphereSphere.size(), 1770u);
    EXPECT_EQ(cache.Size(), 1770u);
    const PairList first = manifold->evaluatedPairs.sphereSphere;
    manifold->ResetPairs();
    EXPECT_EQ(manifold->evaluatedPairs.sphereSphere, first);  // the same objects, none made anew
    EXPECT_EQ(cache.Evictions(), 0u);
}

TEST(SimpleDomain, FiltersAndEmptyDomains)
{
    const auto box = DomainBox({1, 1, 1});
    const auto s0 = SphereAt({0, 0, 0}, 0.05);
    const auto s1 = SphereAt({0.1, 0, 0}, 0.05);
    const auto s2 = SphereAt({0.2, 0, 0}, 0.05);
    auto manifold = ManifoldWith({s0, s1, s2}, DomainKind::Simple, box);
    const auto couple = [](const TopologyPtr& t, const TopologyPtr& u, const TopologyPtr& a, const TopologyPtr& b) {
        return (a == t && b == u) || (a == u && b == t);
    };
    int postCalls = 0;
    manifold->SetPreFilter([&](const TopologyPtr& a, const TopologyPtr& b) { return couple(s0, s1, a, b); });
    manifold->SetPostFilter([&](const TopologyPtr& a, const TopologyPtr& b) {
        ++postCalls;
        return couple(s0, s2, a, b);
    });
    manifold->ResetPairs();
    // (s0, s1) skipped before any pair is made; (s0, s2) made and dropped; (s1, s2) kept.
    EXPECT_EQ(postCalls, 2);
    ASSERT_EQ(manifold->evaluatedPairs.pairs.size(), 1u);
    EXPECT_EQ(TopologiesOf(manifold->evaluatedPairs.pairs[0]), std::make_pair(TopologyPtr(s1), TopologyPtr(s2)));
    manifold->ResetPairs();
    // The kept pair is a cache hit (no post-filter); the dropped one is made and asked again.
    EXPECT_EQ(postCalls, 3);
    EXPECT_EQ(Simple(*manifold).pairCaches[PairListIndex::SphereSphere - 1].Size(), 1u);

    // No post-filter: the first new pair fails the search.
    auto unfiltered = ManifoldWith({s0, s1}, DomainKind::Simple, box);
    unfiltered->SetPostFilter({});
    EXPECT_THROW(unfiltered->ResetPairs(), std::bad_function_call);

    // No geometry, or a topology without bounding volume: nothing is inside.
    auto bare = ManifoldWith({s0, s1}, DomainKind::Simple, {});
    bare->ResetPairs();
    EXPECT_TRUE(bare->evaluatedPairs.pairs.empty());
    auto unbounded = std::make_shared<Topology::Sphere>();
    unbounded->geometry = Geometry::MakeSphere(unbounded, 0.05);
    auto partial = ManifoldWith({s0, unbounded}, DomainKind::Simple, box);
    partial->ResetPairs();
    EXPECT_TRUE(partial->evaluatedPairs.pairs.empty());
    EXPECT_EQ(Simple(*partial).inside[1], (TopologyList{s0}));
}

TEST(SimpleDomain, CapacitiesFollowTheDispatchedCounts)
{
    // 2 spheres, 3 sphere-lines, 1 box element, 4 points (one of them outside the box).
    std::vector<TopologyPtr> topologies;
    for (int i = 0; i < 2; ++i) {
        topologies.push_back(SphereAt({0.1 * i, 0, 0}, 0.01));
    }
    for (int i = 0; i < 3; ++i) {
        topologies.push_back(CapsuleAt(FrameAt({0, 0.1 * i, 0}), 0.01, 0.02));
    }
    topologies.push_back(BoxElementAt(FrameAt({0, 0, 0.1}), {0.01, 0.01, 0.01}));
    for (int i = 0; i < 4; ++i) {
        topologies.push_back(PointAt({0, 0, i == 3 ? 5.0 : -0.1 * i}));
    }
    auto manifold = ManifoldWith(topologies, DomainKind::Simple, DomainBox({1, 1, 1}));
    const auto& caches = Simple(*manifold).pairCaches;
    const std::uint64_t b = 0, s = 2, l = 3, e = 1, p = 4;
    const std::uint64_t expected[12] = {b, b + s + l + e, b + p, s, l, e, s + l, s + e, l + e, s + p, l + p, e + p};
    for (std::size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(caches[k].capacity, 26 * expected[k]) << k + 1;
    }
    manifold->ResetPairs();
    // Sphere-point pairs: 2 x 3 inside; the candidate table holds the pairs of the other kinds.
    EXPECT_EQ(manifold->evaluatedPairs.spherePoint.size(), 6u);
    EXPECT_EQ(manifold->candidatePairs.pairs.size(), 3u + 0 + 2 * 3 + 2 * 1 + 3 * 1 + 3 * 3 + 1 * 3);
}

TEST_F(KernelDomains, BodyPairsShareOneCacheAndListInStepOrder)
{
    const auto body = KernelBox({-0.5, -0.5, -0.5}, {1, 1, 1});
    const auto box = BoxElementAt(FrameAt({0, 0, 0.6}), {0.05, 0.05, 0.05});
    const auto capsule = CapsuleAt(FrameAt({0, 0.6, 0}), 0.02, 0.1);
    const auto sphere = SphereAt({0.6, 0, 0}, 0.05);
    auto manifold = ManifoldWith({box, capsule, body, sphere}, DomainKind::Simple, DomainBox({2, 2, 2}));
    manifold->ResetPairs();
    const auto& listed = manifold->candidatePairs.bodyDiscreteElement;
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(TopologiesOf(listed[0]).second, sphere);
    EXPECT_EQ(TopologiesOf(listed[1]).second, capsule);
    EXPECT_EQ(TopologiesOf(listed[2]).second, box);
    EXPECT_EQ(Simple(*manifold).pairCaches[PairListIndex::BodyDiscreteElement - 1].Size(), 3u);
    // The sphere's pair with the body is a candidate, not evaluated directly.
    EXPECT_TRUE(manifold->evaluatedPairs.pairs.empty());
}
