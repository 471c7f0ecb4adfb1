// What lets the per-step pass over a settled pile stay short: the pair table's per-entry marks (which pair stood
// at a sphere-sphere entry, whether the evaluation left it settled apart, where it stands in the whole list), the
// evaluation's record of the pairs it passed over, and the regular mesh search going through the couples of its
// last walk again while no cell table was sorted again, pre-filter included.
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "contact/domains/RegularMeshDomain.h"
#include "DomainFixture.h"
#include "MarkerPair.h"
#include "tests/support/ScopedThreads.h"

using namespace DomainTests;

namespace {

using Couple = std::pair<std::uint64_t, std::uint64_t>;

std::vector<Couple> CouplesOf(const PairList& list)
{
    std::vector<Couple> couples;
    for (const auto& pair : list) {
        couples.emplace_back(pair->FirstTopology()->CreationIndex(), pair->SecondTopology()->CreationIndex());
    }
    return couples;
}

RegularMeshDomainBase& Mesh(ContactManifold& manifold)
{
    return static_cast<RegularMeshDomainBase&>(*manifold.domains.front());
}

// Whether a point of the 0.4 m box centred at the origin lies at least 2e-4 from every face of its cell.
bool ClearOfCellFaces(const Vector3& c, double cell)
{
    for (const double v : {c.x, c.y, c.z}) {
        const double f = (v + 0.2) / cell;
        if (f - std::floor(f) <= 2e-4 / cell || std::ceil(f) - f <= 2e-4 / cell)
            return false;
    }
    return true;
}

// `count` sphere centres in the box ±0.18, drawn from `random`, each clear of the cell faces.
std::vector<Vector3> RestPlaces(std::mt19937_64& random, std::size_t count, double cell)
{
    std::uniform_real_distribution<double> place(-0.18, 0.18);
    std::vector<Vector3> rest;
    while (rest.size() < count) {
        Vector3 c{place(random), place(random), place(random)};
        if (ClearOfCellFaces(c, cell)) {
            rest.push_back(c);
        }
    }
    return rest;
}

// The slab first, then a 10 x 10 grid of spheres of radius r resting 1 mm into its top and a row of 20 floating
// above it; with the spheres' places in the same order.
std::pair<std::vector<TopologyPtr>, std::vector<Vector3>> SpheresOnSlab(const TopologyPtr& slab, double top, double r)
{
    std::vector<TopologyPtr> topologies{slab};
    std::vector<Vector3> rest;
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            rest.push_back({-0.15 + 0.033 * i, -0.15 + 0.033 * j, top + r - 0.001});
        }
    }
    for (int i = 0; i < 20; ++i) {
        rest.push_back({-0.15 + 0.015 * i, 0.0, 0.1});
    }
    for (const Vector3& c : rest) {
        topologies.push_back(SphereAt(c, r));
    }
    return {topologies, rest};
}

}  // namespace

TEST(SettledPairMarks, AnEntryKeepsItsSettledMarkOnlyWhileItHoldsTheSamePair)
{
    const std::vector<PairPtr> p = {std::make_shared<Marker>(), std::make_shared<Marker>(), std::make_shared<Marker>()};
    const PairPtr point = std::make_shared<Marker>();
    CalcTopologyPairsData table;
    const auto fill = [&](const std::vector<int>& order, bool withPoint) {
        const TableRefill refill(table);
        if (withPoint) {
            table.Put(PairListIndex::SpherePoint, point);
        }
        for (const int k : order) {
            table.Put(PairListIndex::SphereSphere, p[static_cast<std::size_t>(k)], true);
        }
    };
    // Each case refills the table with the pairs in order after marking every entry settled; the marks that
    // survive are those of entries that hold the pair they held.
    struct Case {
        std::vector<int> order;
        bool withPoint;
        std::vector<std::uint8_t> settled;
        std::vector<std::uint32_t> inPairs;
    };
    const Case cases[] = {
        {{0, 1}, false, {0, 0}, {0, 1}},           // first listing: nothing known
        {{0, 1}, false, {1, 1}, {0, 1}},           // the same pairs again
        {{0, 2}, false, {1, 0}, {0, 1}},           // entry 1 now holds another pair
        {{0, 2, 1}, false, {1, 1, 0}, {0, 1, 2}},  // an appended entry is unknown
        {{2}, false, {0}, {0}},                    // entry 0 changed; the others are cut
        {{2, 0}, true, {1, 0}, {1, 2}},            // a sphere-point pair first shifts the places in `pairs`
    };
    for (const Case& c : cases) {
        table.sphereSphereSettled.assign(table.sphereSphereSettled.size(), 1);
        fill(c.order, c.withPoint);
        EXPECT_EQ(table.sphereSphereSettled, c.settled) << "entries " << c.order.size();
        EXPECT_EQ(table.sphereSphereInPairs, c.inPairs) << "entries " << c.order.size();
        ASSERT_EQ(table.sphereSphere.size(), c.order.size());
        for (std::size_t k = 0; k < c.order.size(); ++k) {
            EXPECT_EQ(table.pairs[c.inPairs[k]], table.sphereSphere[k]);
        }
    }
    ContactDomain::ClearPairTable(table);
    EXPECT_TRUE(table.sphereSphereSettled.empty() && table.sphereSphereInPairs.empty() && table.passedOver.empty());
}

TEST(SettledPairMarks, TheEvaluationRecordsWhichListedPairsItPassedOver)
{
    // Two columns of three spheres of radius 0.025, 1e-4 apart in a column (apart), and a fourth sphere sunk 1 mm
    // into the top of the first column (never apart, so never passed over; it starts sunk, so it never enters).
    const double r = 0.025;
    std::vector<TopologyPtr> spheres;
    for (int column = 0; column < 2; ++column) {
        for (int layer = 0; layer < 3; ++layer) {
            spheres.push_back(SphereAt({0.2 * column, 0.0, layer * (2 * r + 1e-4)}, r));
        }
    }
    const Vector3 top = spheres[2]->Placement().origin;
    spheres.push_back(SphereAt(top + Vector3{0, 0, 2 * r - 1e-3}, r));
    auto manifold = ManifoldWith(spheres, DomainKind::RegularMesh, DomainBox({1, 1, 1}));
    manifold->PrepareRun();
    const auto passed = [&] {
        std::vector<Couple> couples;
        const auto& table = manifold->evaluatedPairs;
        EXPECT_EQ(table.passedOver.size(), table.pairs.size());
        for (std::size_t k = 0; k < table.pairs.size() && k < table.passedOver.size(); ++k) {
            if (table.passedOver[k] != 0) {
                couples.emplace_back(table.pairs[k]->FirstTopology()->CreationIndex(),
                                     table.pairs[k]->SecondTopology()->CreationIndex());
            }
        }
        return couples;
    };
    // First evaluation: every pair is measured for the first time, none can be passed over.
    manifold->ResetPairs();
    ASSERT_TRUE(manifold->Evaluate());
    EXPECT_TRUE(passed().empty());
    // The pairs apart now have a positive previous distance: the next evaluation passes over all of them.
    manifold->ResetPairs();
    ASSERT_TRUE(manifold->Evaluate());
    const std::vector<Couple> first = passed();
    std::vector<Couple> apart;
    for (std::size_t k = 0; k < manifold->evaluatedPairs.sphereSphere.size(); ++k) {
        if (manifold->evaluatedPairs.sphereSphereApart[k] != 0) {
            apart.push_back(CouplesOf({manifold->evaluatedPairs.sphereSphere[k]}).front());
        }
    }
    EXPECT_EQ(first, apart);
    // The sunk sphere's pair is the one listed couple not apart, and it is never passed over.
    EXPECT_EQ(apart.size() + 1, manifold->evaluatedPairs.sphereSphere.size());
    // Press the second column's middle sphere into its lower neighbour: that pair leaves the passed ones and is
    // found in contact, as evaluating every pair finds it.
    MoveTo(*spheres[4], spheres[3]->Placement().origin + Vector3{0, 0, 2 * r - 1e-3});
    manifold->ResetPairs();
    ASSERT_TRUE(manifold->Evaluate());
    const Couple pressed{spheres[3]->CreationIndex(), spheres[4]->CreationIndex()};
    const std::vector<Couple> second = passed();
    EXPECT_EQ(std::count(second.begin(), second.end(), pressed), 0);
    EXPECT_EQ(second.size() + 2, manifold->evaluatedPairs.sphereSphere.size());
    for (const auto& pair : manifold->evaluatedPairs.sphereSphere) {
        const Couple couple{pair->FirstTopology()->CreationIndex(), pair->SecondTopology()->CreationIndex()};
        const auto& geometry = *static_cast<const TopologyPair::TopLevelTopologyPair&>(*pair).contactPairs.front();
        EXPECT_EQ(geometry.inContact, couple == pressed) << couple.first << " " << couple.second;
    }
}

TEST(NeighbourReplay, ListsWhatAFreshWalkListsAndAsksThePreFilterEachTime)
{
    // 80 spheres of radius 0.02 in a 0.4 m box (9 cells of 0.0444 m a side) jiggle by up to 1e-4 m from their
    // rest places, staying in their cells, except at three poses where one sphere jumps to another cell. A
    // pre-filter leaves out the couples of the first ten spheres at odd poses. Each search must list what a domain
    // made afresh lists.
    std::mt19937_64 random(1712);
    std::uniform_real_distribution<double> jiggle(-1e-4, 1e-4);
    const double r = 0.02;
    const double cell = 0.4 / std::floor(0.4 / (1.05 * 2 * r));
    // Rest places at least 2e-4 from a cell face, so that a jiggle never crosses one.
    const std::vector<Vector3> rest = RestPlaces(random, 80, cell);
    std::vector<TopologyPtr> spheres;
    for (const Vector3& c : rest) {
        spheres.push_back(SphereAt(c, r));
    }
    bool leaveOut = false;
    const std::uint64_t tenth = spheres[10]->CreationIndex();
    const auto filter = [&](const TopologyPtr& a, const TopologyPtr& b) {
        return leaveOut && (a->CreationIndex() < tenth || b->CreationIndex() < tenth);
    };
    auto manifold = ManifoldWith(spheres, DomainKind::RegularMesh, DomainBox({0.4, 0.4, 0.4}));
    manifold->SetPreFilter(filter);
    manifold->PrepareRun();
    const std::uint64_t walksBefore = Mesh(*manifold).neighbourWalks;
    std::vector<std::size_t> listed;
    for (int pose = 0; pose < 12; ++pose) {
        leaveOut = pose % 2 == 1;
        for (std::size_t i = 0; i < spheres.size(); ++i) {
            MoveTo(*spheres[i], rest[i] + Vector3{jiggle(random), jiggle(random), jiggle(random)});
        }
        if (pose == 3 || pose == 7 || pose == 8) {
            MoveTo(*spheres[11], rest[11] + Vector3{1.2 * cell, 0, 0});
        }
        manifold->ResetPairs();
        auto fresh = ManifoldWith(spheres, DomainKind::RegularMesh, DomainBox({0.4, 0.4, 0.4}));
        fresh->SetPreFilter(filter);
        fresh->PrepareRun();
        fresh->ResetPairs();
        ASSERT_EQ(CouplesOf(manifold->evaluatedPairs.sphereSphere), CouplesOf(fresh->evaluatedPairs.sphereSphere))
            << "pose " << pose;
        EXPECT_EQ(manifold->evaluatedPairs.sphereSphereApart, fresh->evaluatedPairs.sphereSphereApart)
            << "pose " << pose;
        EXPECT_EQ(CouplesOf(manifold->evaluatedPairs.pairs), CouplesOf(fresh->evaluatedPairs.pairs));
        listed.push_back(fresh->evaluatedPairs.sphereSphere.size());
    }
    // The filter mattered: the first ten spheres have neighbours.
    EXPECT_LT(listed[1], listed[0]);
    // Walks at the first search and wherever sphere 11 changed its cell (poses 3, 4, 7 and 9); the other seven
    // searches went through the recorded couples.
    const RegularMeshDomainBase& mesh = Mesh(*manifold);
    EXPECT_EQ(mesh.neighbourWalks - walksBefore, 5u);
    EXPECT_EQ(mesh.neighbourReplays, 7u);
}

TEST(NeighbourReplay, RelistingLeavesTablesAndCacheAsFindingEveryPairWould)
{
    // 60 spheres of radius 0.02 and 8 points beside the first spheres jiggle within their cells. The reference
    // scene is the same with a pre-filter that leaves nothing out, so its searches find every pair in the cache;
    // ours has none and lists the couples again without the cache. At pose 4 a point leaves the box (fewer
    // sphere-point pairs ahead of the sphere-sphere ones in the table), at pose 6 it comes back, and before pose
    // 8 the sphere-sphere entry 5 of our table is overwritten, so the relisting stops there.
    std::mt19937_64 random(1812);
    std::uniform_real_distribution<double> place(-0.18, 0.18);
    std::uniform_real_distribution<double> jiggle(-1e-4, 1e-4);
    const double r = 0.02;
    const double cell = 0.4 / std::floor(0.4 / (1.05 * 2 * r));
    std::vector<Vector3> rest;
    while (rest.size() < 68) {
        Vector3 c{place(random), place(random), place(random)};
        if (rest.size() >= 60) {
            c = rest[rest.size() - 60] + Vector3{0.5 * r, 0.5 * r, 0};
        }
        if (ClearOfCellFaces(c, cell) || rest.size() >= 60) {
            rest.push_back(c);
        }
    }
    std::vector<TopologyPtr> topologies;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        topologies.push_back(i < 60 ? TopologyPtr(SphereAt(rest[i], r)) : TopologyPtr(PointAt(rest[i])));
    }
    auto ours = ManifoldWith(topologies, DomainKind::RegularMesh, DomainBox({0.4, 0.4, 0.4}));
    auto reference = ManifoldWith(topologies, DomainKind::RegularMesh, DomainBox({0.4, 0.4, 0.4}));
    reference->SetPreFilter([](const TopologyPtr&, const TopologyPtr&) { return false; });
    ours->PrepareRun();
    reference->PrepareRun();
    const auto recency = [](ContactManifold& manifold) {
        std::vector<Couple> keys;
        for (const auto& entry : Mesh(manifold).pairCaches[PairListIndex::SphereSphere - 1].Recency()) {
            keys.emplace_back(entry.key.first, entry.key.second);
        }
        return keys;
    };
    for (int pose = 0; pose < 10; ++pose) {
        for (std::size_t i = 0; i < topologies.size(); ++i) {
            MoveTo(*topologies[i], rest[i] + Vector3{jiggle(random), jiggle(random), jiggle(random)});
        }
        if (pose == 4 || pose == 5) {
            MoveTo(*topologies[60], {0.5, 0.5, 0.5});
        }
        if (pose == 8) {
            ASSERT_GT(ours->evaluatedPairs.sphereSphere.size(), 10u);
            ours->evaluatedPairs.sphereSphere[5] = std::make_shared<Marker>();
        }
        ours->ResetPairs();
        reference->ResetPairs();
        const auto& a = ours->evaluatedPairs;
        const auto& b = reference->evaluatedPairs;
        ASSERT_EQ(CouplesOf(a.pairs), CouplesOf(b.pairs)) << "pose " << pose;
        ASSERT_EQ(CouplesOf(a.sphereSphere), CouplesOf(b.sphereSphere)) << "pose " << pose;
        EXPECT_EQ(a.sphereSphereApart, b.sphereSphereApart) << "pose " << pose;
        EXPECT_EQ(a.sphereSphereInPairs, b.sphereSphereInPairs) << "pose " << pose;
        for (std::size_t k = 0; k < a.sphereSphere.size(); ++k) {
            EXPECT_EQ(a.pairs[a.sphereSphereInPairs[k]], a.sphereSphere[k]) << "pose " << pose << ", entry " << k;
        }
        EXPECT_EQ(recency(*ours), recency(*reference)) << "pose " << pose;
    }
    // Both steps relisted at the poses whose table was as the last search left it: 1 to 3, 7 and 9 for the
    // sphere-sphere step (at 4, 6 and 8 it fell back to the cache), and the sphere-point step wherever its
    // filing stayed.
    EXPECT_EQ(Mesh(*reference).neighbourRelistings, 0u);
    EXPECT_GE(Mesh(*ours).neighbourRelistings, 5u);
    EXPECT_LT(Mesh(*ours).neighbourRelistings, Mesh(*ours).neighbourReplays);
}

TEST(NeighbourReplay, RelistingOnTheTeamDoesNotDependOnTheThreadCount)
{
    // 400 spheres of radius 0.02 in the 0.4 m box (some 3,000 sphere-sphere couples, tested in chunks on the team)
    // jiggle within their cells. Before pose 3 an entry 60 % into the sphere-sphere list of our table is
    // overwritten, so that a later chunk finds the first miss while the earlier ones hold; before pose 5 the first
    // entry is. On one thread and on four, each search leaves the tables, their marks and the cache as the
    // reference (a pre-filter that leaves nothing out, so that it finds every pair through the cache) leaves them.
    const double r = 0.02;
    const double cell = 0.4 / std::floor(0.4 / (1.05 * 2 * r));
    std::mt19937_64 random(1912);
    const std::vector<Vector3> rest = RestPlaces(random, 400, cell);
    // The same spheres for every scene: the pairs' keys are their creation indices.
    std::vector<TopologyPtr> spheres;
    for (const Vector3& c : rest) {
        spheres.push_back(SphereAt(c, r));
    }
    const auto recency = [](ContactManifold& manifold) {
        std::vector<Couple> keys;
        for (const auto& entry : Mesh(manifold).pairCaches[PairListIndex::SphereSphere - 1].Recency()) {
            keys.emplace_back(entry.key.first, entry.key.second);
        }
        return keys;
    };
    struct Search {
        std::vector<Couple> pairs;
        std::vector<Couple> sphereSphere;
        std::vector<std::uint8_t> apart;
        std::vector<std::uint32_t> inPairs;
        std::vector<Couple> recency;
        bool operator==(const Search&) const = default;
    };
    const auto searches = [&](int threads, bool reference) {
        const mekvora::test::ScopedThreads scoped(threads);
        auto manifold = ManifoldWith(spheres, DomainKind::RegularMesh, DomainBox({0.4, 0.4, 0.4}));
        if (reference) {
            manifold->SetPreFilter([](const TopologyPtr&, const TopologyPtr&) { return false; });
        }
        manifold->PrepareRun();
        std::mt19937_64 moves(2012);
        std::uniform_real_distribution<double> jiggle(-1e-4, 1e-4);
        std::vector<Search> found;
        for (int pose = 0; pose < 7; ++pose) {
            for (std::size_t i = 0; i < spheres.size(); ++i) {
                MoveTo(*spheres[i], rest[i] + Vector3{jiggle(moves), jiggle(moves), jiggle(moves)});
            }
            auto& listed = manifold->evaluatedPairs.sphereSphere;
            if (!reference && (pose == 3 || pose == 5)) {
                EXPECT_GT(listed.size(), 2000u);
                if (!listed.empty()) {
                    listed[pose == 3 ? listed.size() * 3 / 5 : 0] = std::make_shared<Marker>();
                }
            }
            manifold->ResetPairs();
            const auto& table = manifold->evaluatedPairs;
            found.push_back({CouplesOf(table.pairs), CouplesOf(table.sphereSphere), table.sphereSphereApart,
                             table.sphereSphereInPairs, recency(*manifold)});
        }
        if (!reference) {
            // The relisting ran at every pose but 3 and 5, where it stopped at the overwritten entry.
            EXPECT_EQ(Mesh(*manifold).neighbourRelistings, 4u) << threads << " threads";
        }
        return found;
    };
    const std::vector<Search> expected = searches(1, true);
    for (const int threads : {1, 4}) {
        const std::vector<Search> ours = searches(threads, false);
        ASSERT_EQ(ours.size(), expected.size());
        for (std::size_t pose = 0; pose < ours.size(); ++pose) {
            EXPECT_EQ(ours[pose].sphereSphere, expected[pose].sphereSphere) << threads << " threads, pose " << pose;
            EXPECT_EQ(ours[pose].pairs, expected[pose].pairs) << threads << " threads, pose " << pose;
            EXPECT_EQ(ours[pose].apart, expected[pose].apart) << threads << " threads, pose " << pose;
            EXPECT_EQ(ours[pose].inPairs, expected[pose].inPairs) << threads << " threads, pose " << pose;
            EXPECT_EQ(ours[pose].recency, expected[pose].recency) << threads << " threads, pose " << pose;
        }
    }
}

TEST_F(KernelDomains, BodyNeighboursRelistedLeaveTablesAndCacheAsFindingEveryPairWould)
{
    // 100 spheres of radius 0.02 rest on a kernel slab in a 10 x 10 grid, 20 more float above it. The slab's top
    // lies 0.1 of a cell (0.4 / 9 m) above a cell face, so that a resting sphere's centre lies in a cell of the slab's
    // box. The reference
    // scene is searched the same way with its record of the last body-neighbour search dropped before each search,
    // so that it finds every pair through the cache. At pose 3 a resting sphere rises clear of the slab, at pose 5
    // it comes back, and before pose 7 the body-sphere entry 3 of our table is overwritten: the pairs are relisted
    // at poses 1, 2, 4, 6 and 8 only, and every search leaves the table and the cache as the reference's.
    const double r = 0.02;
    const double top = -0.2 + 2.1 * 0.4 / 9;
    const auto slab = KernelBox({-0.18, -0.18, -0.2}, {0.36, 0.36, top + 0.2});
    auto [topologies, rest] = SpheresOnSlab(slab, top, r);
    const auto recency = [](ContactManifold& manifold) {
        std::vector<Couple> keys;
        for (const auto& entry : Mesh(manifold).pairCaches[PairListIndex::BodyDiscreteElement - 1].Recency()) {
            keys.emplace_back(entry.key.first, entry.key.second);
        }
        return keys;
    };
    for (const int threads : {1, 4}) {
        const mekvora::test::ScopedThreads scoped(threads);
        auto ours = ManifoldWith(topologies, DomainKind::RegularMesh, DomainBox({0.4, 0.4, 0.4}));
        auto reference = ManifoldWith(topologies, DomainKind::RegularMesh, DomainBox({0.4, 0.4, 0.4}));
        ours->PrepareRun();
        reference->PrepareRun();
        for (int pose = 0; pose < 9; ++pose) {
            MoveTo(*topologies[1], pose == 3 || pose == 4 ? Vector3{-0.15, -0.15, 0.05} : rest[0]);
            if (pose == 7) {
                ASSERT_GT(ours->candidatePairs.bodyDiscreteElement.size(), 3u);
                ours->candidatePairs.bodyDiscreteElement[3] = std::make_shared<Marker>();
            }
            for (auto& record : Mesh(*reference).bodyNeighbours) {
                record.valid = false;
            }
            ours->ResetPairs();
            reference->ResetPairs();
            const auto& a = ours->candidatePairs;
            const auto& b = reference->candidatePairs;
            // Every resting sphere is listed with the slab, the floating ones are not.
            EXPECT_EQ(b.bodyDiscreteElement.size(), pose == 3 || pose == 4 ? 99u : 100u) << pose;
            EXPECT_EQ(CouplesOf(a.bodyDiscreteElement), CouplesOf(b.bodyDiscreteElement)) << threads << ", " << pose;
            EXPECT_EQ(CouplesOf(a.pairs), CouplesOf(b.pairs)) << threads << ", " << pose;
            for (std::size_t k = 0; k < a.bodyDiscreteElement.size() && k < b.bodyDiscreteElement.size(); ++k) {
                EXPECT_EQ(a.bodyDiscreteElement[k], a.pairs[k]) << threads << ", " << pose;
            }
            EXPECT_EQ(recency(*ours), recency(*reference)) << threads << ", " << pose;
        }
        EXPECT_EQ(Mesh(*ours).bodyNeighbourRelistings, 5u) << threads;
        EXPECT_EQ(Mesh(*reference).bodyNeighbourRelistings, 0u) << threads;
    }
}

TEST_F(KernelDomains, BodyBoxWalksKeptWhileNothingTheyReadChangedFindWhatWalkingWould)
{
    // 100 spheres of radius 0.02 rest on a kernel slab in a 10 x 10 grid, 20 more float above it, and the body filter
    // leaves the slab's cells as the start of the run marked them (the slab belongs to the domain's body). The
    // reference scene is searched the same way with the record of its last walks dropped before each search, so that
    // it walks every time. Poses 1, 2, 4, 6 and 8 only jiggle the spheres within their cells: the walks are kept.
    // At pose 3 a resting sphere rises clear of the slab into another cell (the sphere table is sorted again), at
    // pose 5 the slab is lifted by a cell (its box reaches a layer of cells higher), and before pose 7 both runs start
    // again (the slab's cells are marked again): those searches walk, and every search lists what the reference
    // lists.
    const double r = 0.02;
    const double cell = 0.4 / 9;
    const double top = -0.2 + 2.1 * cell;
    const auto slab = KernelBox({-0.18, -0.18, -0.2}, {0.36, 0.36, top + 0.2});
    auto [topologies, rest] = SpheresOnSlab(slab, top, r);
    const CoordinateFrame slabAt = slab->Placement();
    for (const int threads : {1, 4}) {
        const mekvora::test::ScopedThreads scoped(threads);
        MoveTo(*slab, slabAt.origin);
        auto ours = ManifoldWith(topologies, DomainKind::RegularMesh, DomainBox({0.4, 0.4, 0.4}));
        auto reference = ManifoldWith(topologies, DomainKind::RegularMesh, DomainBox({0.4, 0.4, 0.4}));
        for (auto* manifold : {ours.get(), reference.get()}) {
            manifold->SetBodyFilter([](const std::shared_ptr<ContactDomain>&,
                                       const std::shared_ptr<Topology::ContactBody>&) { return true; });
            manifold->PrepareRun();
        }
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> jiggle(-1e-4, 1e-4);
        for (int pose = 0; pose < 9; ++pose) {
            for (std::size_t i = 0; i < rest.size(); ++i) {
                MoveTo(*topologies[i + 1], rest[i] + Vector3{jiggle(random), jiggle(random), jiggle(random)});
            }
            if (pose >= 3) {
                MoveTo(*topologies[1], {-0.15, -0.15, 0.05});
            }
            if (pose == 5) {
                MoveTo(*slab, slabAt.origin + Vector3{0, 0, cell});
            }
            if (pose == 7) {
                ours->PrepareRun();
                reference->PrepareRun();
            }
            for (auto& walked : Mesh(*reference).bodyBoxWalks) {
                walked.valid = false;
            }
            ours->ResetPairs();
            reference->ResetPairs();
            const auto& a = ours->candidatePairs;
            const auto& b = reference->candidatePairs;
            EXPECT_EQ(CouplesOf(a.bodyDiscreteElement), CouplesOf(b.bodyDiscreteElement)) << threads << ", " << pose;
            EXPECT_EQ(CouplesOf(a.pairs), CouplesOf(b.pairs)) << threads << ", " << pose;
            if (pose == 0) {
                // Every resting sphere is listed with the slab, the floating ones are not.
                EXPECT_EQ(b.bodyDiscreteElement.size(), 100u);
            }
        }
        EXPECT_EQ(Mesh(*ours).bodyWalksKept, 5u) << threads;
        EXPECT_EQ(Mesh(*reference).bodyWalksKept, 0u) << threads;
    }
    MoveTo(*slab, slabAt.origin);
}
