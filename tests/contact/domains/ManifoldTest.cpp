// The domain and manifold factory tables, the manifold's upkeep of its lists and tables, and the parallel
// evaluation: the thread count, the order of the loops, failures and exceptions of any type.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/EvaluationTeam.h"
#include "tests/support/ScopedThreads.h"
#include "contact/domains/InfiniteDomain.h"
#include "contact/domains/RegularMeshDomain.h"
#include "contact/domains/SimpleDomain.h"
#include "DomainFixture.h"

using namespace DomainTests;

namespace {

// A top-level pair whose tracked evaluation the test scripts: it answers `result`, or throws.
class ScriptedPair : public TopologyPair::TopLevelTopologyPair {
public:
    enum class Throws { Nothing, StandardError, Integer };

    ScriptedPair() : TopLevelTopologyPair({}, {}, {}) {}
    void Update() override {}
    TopologyPair::ContactPairPtr GeometryPair() const override { return {}; }
    bool Evaluate() override { return true; }
    bool EvaluateTracked() override
    {
        ++evaluations;
        teamSize = EvaluationTeam::CurrentTeamSize();
        if (log) {
            const std::lock_guard<std::mutex> lock(*logMutex);
            log->push_back(this);
        }
        if (throws == Throws::StandardError) {
            throw std::runtime_error("scripted failure");
        }
        if (throws == Throws::Integer) {
            throw 7;
        }
        return result;
    }

    bool result = true;
    Throws throws = Throws::Nothing;
    std::atomic<int> evaluations{0};
    std::atomic<int> teamSize{0};
    std::vector<const ScriptedPair*>* log = nullptr;
    std::mutex* logMutex = nullptr;
};

std::vector<std::shared_ptr<ScriptedPair>> AddScripted(CalcTopologyPairsData& table, std::size_t list, std::size_t n)
{
    std::vector<std::shared_ptr<ScriptedPair>> made;
    for (std::size_t i = 0; i < n; ++i) {
        auto pair = std::make_shared<ScriptedPair>();
        table.pairs.push_back(pair);
        table.List(list).push_back(pair);
        made.push_back(pair);
    }
    return made;
}

using MaxThreads = mekvora::test::ScopedThreads;

// A topology of a kind that is never dispatched (face, edge, vertex).
class StandIn : public Topology::ContactTopology {
public:
    explicit StandIn(std::uint64_t kind) : ContactTopology(kind) {}
    Topology::GeometryPtr Geometry() const override { return {}; }
    TopologyPtr Body() override { return shared_from_this(); }
    std::vector<TopologyPtr> SubTopologies() override { return {}; }
};

}  // namespace

TEST(DomainFactory, MakesTheClassOfTheKeyAndRefusesKeysOutsideTheTable)
{
    EXPECT_EQ(DomainFactoryCount(), 87u);
    TopologyList topologies;
    DispatchedTopologiesData dispatched;
    CalcTopologyPairsData candidates;
    CalcTopologyPairsData evaluated;
    const SurfacePtr box = DomainBox({1, 1, 1});

    const auto simple = ContactDomain::Create(1, 15, topologies, dispatched, candidates, evaluated, box);
    ASSERT_TRUE(dynamic_cast<SimpleDomain<15>*>(simple.get()));
    EXPECT_EQ(static_cast<SimpleDomain<15>&>(*simple).geometry, box);
    const auto mesh = ContactDomain::Create(2, 17, topologies, dispatched, candidates, evaluated, box);
    EXPECT_TRUE(dynamic_cast<RegularMeshDomain<17>*>(mesh.get()));
    const auto infinite = ContactDomain::Create(0, 30, topologies, dispatched, candidates, evaluated, box);
    EXPECT_TRUE(dynamic_cast<InfiniteDomain<30>*>(infinite.get()));
    const auto bare = ContactDomain::Create(1, 3, topologies, dispatched, candidates, evaluated, {});
    EXPECT_FALSE(static_cast<SimpleDomainBase&>(*bare).geometry);

    // Fresh domains: empty filters, no owner yet; once shared, the domain hands out the same ownership.
    EXPECT_FALSE(simple->preFilter || simple->postFilter || simple->bodyFilter);
    EXPECT_TRUE(simple->weak_from_this().expired());
    std::shared_ptr<ContactDomain> owned =
        ContactDomain::Create(1, 2, topologies, dispatched, candidates, evaluated, box);
    EXPECT_EQ(owned->shared_from_this(), owned);
    EXPECT_EQ(&owned->candidatePairs, &candidates);
    EXPECT_EQ(&owned->evaluatedPairs, &evaluated);

    struct Key {
        std::int32_t kind;
        std::uint64_t mask;
    };
    for (const Key key : {Key{0, 16}, Key{1, 31}, Key{2, 0}, Key{3, 1}, Key{-1, 1}, Key{0, 32}}) {
        try {
            ContactDomain::Create(key.kind, key.mask, topologies, dispatched, candidates, evaluated, box);
            ADD_FAILURE() << key.kind << ", " << key.mask;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
        }
    }
}

TEST(ManifoldFactory, OneClassPerMaskWithDomains)
{
    EXPECT_TRUE(dynamic_cast<DispatchedManifold<1>*>(ContactManifold::Create(1).get()));
    EXPECT_TRUE(dynamic_cast<DispatchedManifold<18>*>(ContactManifold::Create(18).get()));
    EXPECT_TRUE(dynamic_cast<DispatchedManifold<30>*>(ContactManifold::Create(30).get()));
    for (const std::uint64_t mask : {0, 16, 31, 32}) {
        EXPECT_THROW(ContactManifold::Create(mask), std::out_of_range) << mask;
    }
    // Every created manifold starts empty; the base answers false.
    ContactManifold base;
    EXPECT_FALSE(base.Evaluate());
    EXPECT_TRUE(ContactManifold::Create(7)->Evaluate());
}

TEST(ManifoldUpkeep, SortsByKindKeepingOrderAndSkipsSubTopologies)
{
    ContactManifold manifold;
    const auto s1 = SphereAt({0, 0, 0}, 0.1);
    const auto p1 = PointAt({1, 0, 0});
    const auto face = std::make_shared<StandIn>(Topology::TopologyKind::Face);
    const auto s2 = SphereAt({2, 0, 0}, 0.1);
    const auto edge = std::make_shared<StandIn>(Topology::TopologyKind::Edge);
    const auto body = std::make_shared<StandIn>(Topology::TopologyKind::Body);
    const auto p2 = PointAt({3, 0, 0});
    manifold.topologies = {s1, p1, face, s2, edge, body, p2};
    manifold.dispatched.spheres.push_back(p1);  // stale entries go
    manifold.SortTopologies();
    EXPECT_EQ(manifold.dispatched.spheres, (TopologyList{s1, s2}));
    EXPECT_EQ(manifold.dispatched.points, (TopologyList{p1, p2}));
    EXPECT_EQ(manifold.dispatched.bodies, (TopologyList{body}));
    EXPECT_TRUE(manifold.dispatched.sphereLines.empty());
    EXPECT_TRUE(manifold.dispatched.superEllipsoids.empty());

    manifold.topologies = {face, edge};
    manifold.SortTopologies();
    for (int bit = 0; bit < 5; ++bit) {
        EXPECT_TRUE(manifold.dispatched.List(bit).empty()) << bit;
    }
}

TEST(ManifoldUpkeep, FiltersReachEveryDomainAndTheManifoldWithoutDomains)
{
    ContactManifold lonely;
    lonely.SetPreFilter([](const TopologyPtr&, const TopologyPtr&) { return true; });
    EXPECT_TRUE(lonely.preFilter);

    auto manifold = ContactManifold::Create(2);
    for (int i = 0; i < 2; ++i) {
        manifold->domains.push_back(ContactDomain::Create(i, 2, manifold->topologies, manifold->dispatched,
                                                          manifold->candidatePairs, manifold->evaluatedPairs, {}));
    }
    int calls = 0;
    manifold->SetPreFilter([&calls](const TopologyPtr&, const TopologyPtr&) { return ++calls, true; });
    manifold->SetPostFilter([&calls](const TopologyPtr&, const TopologyPtr&) { return calls += 10, false; });
    manifold->SetBodyFilter([&calls](const std::shared_ptr<ContactDomain>&,
                                     const std::shared_ptr<Topology::ContactBody>&) { return calls += 100, false; });
    for (const auto& domain : manifold->domains) {
        domain->preFilter({}, {});
        domain->postFilter({}, {});
        domain->bodyFilter({}, {});
    }
    EXPECT_EQ(calls, 222);
}

TEST(ManifoldUpkeep, TrimmingKeepsTheLeadingDomainPairs)
{
    CalcTopologyPairsData table;
    AddScripted(table, PairListIndex::SpherePoint, 1);
    AddScripted(table, PairListIndex::SphereSphere, 1);
    const PairPtr first = table.pairs[0];
    const PairPtr second = table.pairs[1];
    AddScripted(table, PairListIndex::BodyBody, 3);
    AddScripted(table, PairListIndex::SphereLinePoint, 4);
    ASSERT_EQ(table.pairs.size(), 9u);
    table.ClearSearchedPairs();
    EXPECT_EQ(table.pairs, (PairList{first, second}));
    EXPECT_EQ(table.spherePoint.size(), 1u);
    EXPECT_EQ(table.sphereSphere.size(), 1u);
    EXPECT_TRUE(table.bodyBody.empty() && table.sphereLinePoint.empty());
    // Nothing beyond the head: nothing removed.
    table.ClearSearchedPairs();
    EXPECT_EQ(table.pairs.size(), 2u);

    ContactDomain::ClearPairTable(table);
    for (std::size_t i = 0; i < PairListIndex::Count; ++i) {
        EXPECT_TRUE(table.List(i).empty()) << i;
    }
}

TEST(ManifoldUpkeep, RefillingLeavesWhatEmptyingAndAppendingWould)
{
    // Searches whose pairs come and go, change lists and change order; each is written over the last one, and
    // into a fresh table by appending. An exception inside a refill ends it with what was written so far.
    std::vector<PairPtr> made;
    for (int i = 0; i < 12; ++i) {
        made.push_back(std::make_shared<ScriptedPair>());
    }
    std::mt19937_64 random(38);
    std::uniform_int_distribution<std::size_t> pick(0, made.size() - 1);
    std::uniform_int_distribution<std::size_t> list(1, PairListIndex::Count - 1);
    CalcTopologyPairsData refilled;
    for (int search = 0; search < 60; ++search) {
        std::vector<std::pair<std::size_t, PairPtr>> found;
        const std::size_t count = search % 7 == 3 ? 0 : 1 + pick(random) % 9;
        for (std::size_t n = 0; n < count; ++n) {
            // Mostly the same as the search before: a few lists and pairs.
            found.emplace_back(search % 5 == 0 ? list(random) : 1 + n % 3, made[search % 4 == 0 ? pick(random) : n]);
        }
        CalcTopologyPairsData appended;
        for (const auto& [index, pair] : found) {
            appended.Put(index, pair);
        }
        const bool interrupted = search % 9 == 8;
        try {
            const TableRefill refill(refilled);
            for (std::size_t n = 0; n < found.size(); ++n) {
                if (interrupted && n == found.size() / 2) {
                    throw std::runtime_error("search stopped");
                }
                refilled.Put(found[n].first, found[n].second);
            }
        } catch (const std::runtime_error&) {
            appended = {};
            for (std::size_t n = 0; n < found.size() / 2; ++n) {
                appended.Put(found[n].first, found[n].second);
            }
        }
        // The active candidates appended after the search, mostly the same as after the search before; every other
        // search of one list appends them by their marks among candidates that are not active.
        const std::size_t actives = search % 6 == 5 ? 0 : 1 + pick(random) % 5;
        const bool byMarks = search % 2 == 1 && search % 8 != 0;
        {
            PairList candidates;
            std::vector<std::uint8_t> marks;
            for (std::size_t n = 0; n < actives; ++n) {
                const std::size_t index = search % 8 == 0 ? list(random) : PairListIndex::BodyDiscreteElement;
                const PairPtr& pair = made[search % 3 == 0 ? pick(random) : 11 - n];
                if (byMarks) {
                    candidates.push_back(made[(5 * n + search) % made.size()]);
                    marks.push_back(0);
                    candidates.push_back(pair);
                    marks.push_back(1);
                }
                for (const std::size_t i : {PairListIndex::Pairs, index}) {
                    if (!byMarks)
                        refilled.Append(i, pair);
                    appended.List(i).push_back(pair);
                }
            }
            if (byMarks)
                refilled.AppendMarked(PairListIndex::BodyDiscreteElement, candidates, marks.data(), marks.size());
        }
        refilled.DropCutEntries();
        for (std::size_t i = 0; i < PairListIndex::Count; ++i) {
            EXPECT_EQ(refilled.List(i), appended.List(i)) << "search " << search << ", list " << i;
        }
        // Every reference is one of the two tables' lists', the search's or the pair's own: none kept back, none
        // lost.
        for (const PairPtr& pair : made) {
            long held = 1;
            for (std::size_t i = 0; i < PairListIndex::Count; ++i) {
                held += 2 * std::count(appended.List(i).begin(), appended.List(i).end(), pair);
            }
            for (const auto& entry : found) {
                held += entry.second == pair ? 1 : 0;
            }
            EXPECT_EQ(pair.use_count(), held) << "search " << search;
        }
    }
}

TEST(ManifoldUpkeep, AppendingByMarksOnTheTeamLeavesWhatAppendingOneByOneWould)
{
    // Enough marked candidates for the team to share the appends out. The search before listed the marked pairs
    // in their order, but another pair at every seventh place and one place fewer in the middle: the cut entries
    // hold the same pair at some places and another at the rest.
    const MaxThreads threads(4);
    std::vector<PairPtr> made;
    for (int i = 0; i < 900; ++i) {
        made.push_back(std::make_shared<ScriptedPair>());
    }
    std::mt19937_64 random(17);
    const PairList candidates(made.begin(), made.begin() + 700);
    std::vector<std::uint8_t> marks(candidates.size());
    PairList marked;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        marks[k] = random() % 3 != 0 ? 1 : 0;
        if (marks[k] != 0) {
            marked.push_back(candidates[k]);
        }
    }
    ASSERT_GT(marked.size(), 300u);
    CalcTopologyPairsData byMarks;
    CalcTopologyPairsData oneByOne;
    for (CalcTopologyPairsData* table : {&byMarks, &oneByOne}) {
        for (std::size_t i = 0; i < marked.size(); ++i) {
            if (i == marked.size() / 2) {
                continue;
            }
            table->Put(PairListIndex::BodyDiscreteElement, i % 7 == 3 ? made[700 + i % 200] : marked[i]);
        }
        const TableRefill refill(*table);
    }
    byMarks.AppendMarked(PairListIndex::BodyDiscreteElement, candidates, marks.data(), marks.size());
    for (const PairPtr& pair : marked) {
        oneByOne.Append(PairListIndex::Pairs, pair);
        oneByOne.Append(PairListIndex::BodyDiscreteElement, pair);
    }
    // The same cut entries taken back (emptied) and the same left.
    for (std::size_t i = 0; i < PairListIndex::Count; ++i) {
        EXPECT_EQ(byMarks.cutEntries[i], oneByOne.cutEntries[i]) << "cut entries of list " << i;
        EXPECT_EQ(byMarks.cutPassed[i], oneByOne.cutPassed[i]) << "list " << i;
    }
    byMarks.DropCutEntries();
    oneByOne.DropCutEntries();
    EXPECT_EQ(byMarks.pairs, marked);
    for (std::size_t i = 0; i < PairListIndex::Count; ++i) {
        EXPECT_EQ(byMarks.List(i), oneByOne.List(i)) << "list " << i;
    }
    // Every reference is the made list's, the candidates', the marked list's or one of the table's two lists':
    // none kept back, none lost.
    oneByOne = {};
    for (std::size_t k = 0; k < made.size(); ++k) {
        const long listed = std::count(marked.begin(), marked.end(), made[k]);
        EXPECT_EQ(made[k].use_count(), 1 + (k < candidates.size() ? 1 : 0) + listed + 2 * listed) << "pair " << k;
    }
}

TEST(ManifoldUpkeep, AnAppendAfterARefillTakesBackTheEntryCutThereWhenItHeldTheSamePair)
{
    const PairPtr kept = std::make_shared<ScriptedPair>();
    const PairPtr other = std::make_shared<ScriptedPair>();
    CalcTopologyPairsData table;
    table.Append(PairListIndex::BodyPoint, kept);
    table.Append(PairListIndex::BodyPoint, kept);
    EXPECT_EQ(kept.use_count(), 3);
    {
        const TableRefill refill(table);
    }
    // Both entries cut, still held until let go.
    EXPECT_TRUE(table.bodyPoint.empty());
    EXPECT_EQ(kept.use_count(), 3);
    // The first place takes its entry back without a new reference; the second holds another pair now; a third
    // place had no entry.
    table.Append(PairListIndex::BodyPoint, kept);
    EXPECT_EQ(kept.use_count(), 3);
    table.Append(PairListIndex::BodyPoint, other);
    table.Append(PairListIndex::BodyPoint, kept);
    EXPECT_EQ(table.bodyPoint, (PairList{kept, other, kept}));
    table.DropCutEntries();
    EXPECT_EQ(kept.use_count(), 3);
    EXPECT_EQ(other.use_count(), 2);
    // Cut again by the next refill, they go when the one after starts, or when the searched pairs are cleared.
    {
        const TableRefill refill(table);
    }
    EXPECT_EQ(kept.use_count(), 3);
    table.BeginRefill();
    EXPECT_EQ(kept.use_count(), 1);
    EXPECT_EQ(other.use_count(), 1);
    table.Put(PairListIndex::BodyPoint, other);
    table.EndRefill();
    table.Append(PairListIndex::BodyPoint, kept);
    EXPECT_EQ(other.use_count(), 3);
    table.ClearSearchedPairs();
    EXPECT_EQ(other.use_count(), 1);
    EXPECT_EQ(kept.use_count(), 1);
}

TEST(ManifoldUpkeep, AListTheSearchCutWholeTakesItsPairsBackByMarksAsAppendingOneByOneWould)
{
    // The search lists only sphere-sphere pairs (none at all in some rounds); the body-element list and the end of
    // `pairs` hold only the active candidates appended after it. Rounds append the same actives again (the lists
    // take their cut entries back in their order), the same ones in another order, fewer, more, none, and one more
    // pair one by one after the marks.
    std::vector<PairPtr> made;
    for (int i = 0; i < 10; ++i) {
        made.push_back(std::make_shared<ScriptedPair>());
    }
    const PairList searched{made[8], made[9]};
    struct Round {
        std::vector<int> actives;
        bool searchFinds;
        int appendedAfter;  // -1: none
    };
    const Round rounds[] = {
        {{0, 1, 2, 3}, true, -1},   {{0, 1, 2, 3}, true, -1}, {{0, 1, 2, 3}, false, -1}, {{0, 1, 2, 3}, false, 4},
        {{0, 1, 2, 3}, true, 4},    {{3, 2, 1, 0}, true, -1}, {{3, 2}, true, -1},        {{3, 2, 5, 6, 7}, true, -1},
        {{3, 2, 5, 6, 7}, true, 2}, {{}, true, -1},           {{0, 1}, false, -1},       {{0, 1}, false, -1},
    };
    CalcTopologyPairsData refilled;
    int r = 0;
    for (const Round& round : rounds) {
        CalcTopologyPairsData appended;
        {
            const TableRefill refill(refilled);
            if (round.searchFinds) {
                for (const PairPtr& pair : searched) {
                    refilled.Put(PairListIndex::SphereSphere, pair);
                    appended.Put(PairListIndex::SphereSphere, pair);
                }
            }
        }
        // Each active among candidates that are not, in the order of the round.
        PairList candidates;
        std::vector<std::uint8_t> marks;
        for (const int k : round.actives) {
            candidates.push_back(made[(k + 5) % 8]);
            marks.push_back(0);
            candidates.push_back(made[static_cast<std::size_t>(k)]);
            marks.push_back(1);
            for (const std::size_t i : {PairListIndex::Pairs, PairListIndex::BodyDiscreteElement}) {
                appended.List(i).push_back(made[static_cast<std::size_t>(k)]);
            }
        }
        refilled.AppendMarked(PairListIndex::BodyDiscreteElement, candidates, marks.data(), marks.size());
        if (round.appendedAfter >= 0) {
            const PairPtr& pair = made[static_cast<std::size_t>(round.appendedAfter)];
            for (const std::size_t i : {PairListIndex::Pairs, PairListIndex::BodyDiscreteElement}) {
                refilled.Append(i, pair);
                appended.List(i).push_back(pair);
            }
        }
        refilled.DropCutEntries();
        for (std::size_t i = 0; i < PairListIndex::Count; ++i) {
            EXPECT_EQ(refilled.List(i), appended.List(i)) << "round " << r << ", list " << i;
        }
        // Every reference is the made list's, the searched list's, the candidates', or one of the two tables'
        // lists': none kept back, none lost.
        for (std::size_t k = 0; k < made.size(); ++k) {
            long held = 1 + std::count(searched.begin(), searched.end(), made[k]) +
                        std::count(candidates.begin(), candidates.end(), made[k]);
            for (std::size_t i = 0; i < PairListIndex::Count; ++i) {
                held += 2 * std::count(appended.List(i).begin(), appended.List(i).end(), made[k]);
            }
            EXPECT_EQ(made[k].use_count(), held) << "round " << r << ", pair " << k;
        }
        ++r;
    }
}

TEST(ManifoldEvaluation, EmptyTablesEvaluateNothingAndAnswerTrue)
{
    for (const std::uint64_t mask : {1, 2, 18, 30}) {
        EXPECT_TRUE(ContactManifold::Create(mask)->Evaluate()) << mask;
    }
}

TEST(ManifoldEvaluation, ThreadCountFollowsTheNumberOfEvaluatedPairs)
{
    struct Case {
        std::size_t pairs;
        int maxThreads;
        int expectedTeam;
    };
    // T = min(max, max(1, n / 16)); one thread up to 64 pairs.
    for (const Case c :
         {Case{64, 8, 1}, Case{65, 8, 4}, Case{65, 2, 2}, Case{1000, 8, 8}, Case{200, 8, 8}, Case{100, 8, 6}}) {
        const MaxThreads limit(c.maxThreads);
        auto manifold = ContactManifold::Create(2);
        const auto made = AddScripted(manifold->evaluatedPairs, PairListIndex::SphereSphere, c.pairs);
        EXPECT_TRUE(manifold->Evaluate()) << c.pairs;
        for (const auto& pair : made) {
            ASSERT_EQ(pair->evaluations.load(), 1) << c.pairs;
            ASSERT_EQ(pair->teamSize.load(), c.expectedTeam) << c.pairs;
        }
    }
    EXPECT_EQ(EvaluationThreadCount(0, 8), 1);
    EXPECT_EQ(EvaluationThreadCount(1000, 0), 1);
}

TEST(ManifoldEvaluation, LoopsRunInTheFixedListOrderOverThePresentLists)
{
    // Mask 19 (bodies, spheres, points): loops 10, 4, 2, 3, 1; serial below 65 pairs, so the log is the order.
    auto manifold = ContactManifold::Create(19);
    std::vector<const ScriptedPair*> log;
    std::mutex mutex;
    std::vector<std::shared_ptr<ScriptedPair>> expected;
    auto& evaluated = manifold->evaluatedPairs;
    const auto bodyBody = AddScripted(evaluated, PairListIndex::BodyBody, 2);
    const auto bodyPoint = AddScripted(evaluated, PairListIndex::BodyPoint, 2);
    const auto sphereSphere = AddScripted(evaluated, PairListIndex::SphereSphere, 2);
    const auto bodyElement = AddScripted(evaluated, PairListIndex::BodyDiscreteElement, 2);
    const auto spherePoint = AddScripted(evaluated, PairListIndex::SpherePoint, 2);
    // A list the mask does not have is never visited.
    const auto stray = AddScripted(evaluated, PairListIndex::SphereLinePoint, 1);
    for (const auto* group : {&spherePoint, &sphereSphere, &bodyElement, &bodyPoint, &bodyBody}) {
        expected.insert(expected.end(), group->begin(), group->end());
    }
    for (const auto& pair : evaluated.pairs) {
        auto& scripted = static_cast<ScriptedPair&>(*pair);
        scripted.log = &log;
        scripted.logMutex = &mutex;
    }
    EXPECT_TRUE(manifold->Evaluate());
    ASSERT_EQ(log.size(), expected.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i], expected[i].get()) << i;
    }
    EXPECT_EQ(stray[0]->evaluations.load(), 0);
}

TEST(ManifoldEvaluation, AFailureOrAnExceptionOfAnyTypeGivesFalse)
{
    using Throws = ScriptedPair::Throws;
    struct Case {
        std::size_t pairs;
        Throws throws;
        bool result;
    };
    const MaxThreads limit(8);
    for (const Case c : {Case{10, Throws::Nothing, false}, Case{1000, Throws::Nothing, false},
                         Case{10, Throws::StandardError, true}, Case{1000, Throws::StandardError, true},
                         Case{10, Throws::Integer, true}, Case{1000, Throws::Integer, true}}) {
        auto manifold = ContactManifold::Create(2);
        const auto made = AddScripted(manifold->evaluatedPairs, PairListIndex::SphereSphere, c.pairs);
        made[c.pairs / 2]->result = c.result;
        made[c.pairs / 2]->throws = c.throws;
        EXPECT_FALSE(manifold->Evaluate()) << c.pairs << " " << static_cast<int>(c.throws);
        // The failing pair's thread went no further within its block.
        if (c.pairs == 10) {
            for (std::size_t i = c.pairs / 2 + 1; i < c.pairs; ++i) {
                EXPECT_EQ(made[i]->evaluations.load(), 0) << i;
            }
        }
        // Both tables keep their contents.
        EXPECT_EQ(manifold->evaluatedPairs.pairs.size(), c.pairs);
    }
}

TEST(ManifoldEvaluation, GuardTurnsAnyExceptionIntoFalseWithItsText)
{
    class Throwing : public ContactManifold {
    public:
        explicit Throwing(bool standard) : standard(standard) {}
        bool Evaluate() override
        {
            if (standard) {
                throw std::bad_weak_ptr();
            }
            throw 42;
        }
        bool standard;
    };
    std::string error;
    Throwing standard(true);
    EXPECT_FALSE(EvaluateManifold(standard, error));
    EXPECT_EQ(error, std::bad_weak_ptr().what());
    Throwing other(false);
    error.clear();
    EXPECT_FALSE(EvaluateManifold(other, error));
    EXPECT_FALSE(error.empty());
    auto empty = ContactManifold::Create(3);
    EXPECT_TRUE(EvaluateManifold(*empty, error));
}

TEST(ManifoldEvaluation, OnlyActiveCandidatesAreMovedAndEvaluated)
{
    // Mask 4: sphere-line pairs are candidates; the bounding spheres decide which are active.
    const auto a = CapsuleAt(FrameAt({0, 0, 0}), 0.05, 0.2);
    const auto b = CapsuleAt(FrameAt({0.12, 0, 0}), 0.05, 0.2);
    const auto far = CapsuleAt(FrameAt({5, 0, 0}), 0.05, 0.2);
    auto manifold = ContactManifold::Create(4);
    const auto near = TopologyPair::Create(a, b);
    const auto away = TopologyPair::Create(a, far);
    for (const PairPtr& pair : {away, near}) {
        manifold->candidatePairs.pairs.push_back(pair);
        manifold->candidatePairs.sphereLineSphereLine.push_back(pair);
    }
    EXPECT_TRUE(manifold->Evaluate());
    EXPECT_EQ(manifold->evaluatedPairs.pairs, (PairList{near}));
    EXPECT_EQ(manifold->evaluatedPairs.sphereLineSphereLine, (PairList{near}));
    EXPECT_EQ(manifold->candidatePairs.pairs.size(), 2u);
    EXPECT_FALSE(static_cast<TopologyPair::TopLevelTopologyPair&>(*away).active);
    // The evaluated pair measured its capsules: 0.12 apart, radii 0.05 each.
    EXPECT_NEAR(near->GeometryPair()->distance, 0.02, 1e-12);
}

// Enough candidates for the team: their activity is found on four threads, and the active ones move in candidate
// order, as on one thread.
TEST(ManifoldEvaluation, ActiveCandidatesMoveInTheirOrderOnFourThreads)
{
    const MaxThreads threads(4);
    const auto a = CapsuleAt(FrameAt({0, 0, 0}), 0.05, 0.2);
    const auto b = CapsuleAt(FrameAt({0.12, 0, 0}), 0.05, 0.2);
    const auto far = CapsuleAt(FrameAt({5, 0, 0}), 0.05, 0.2);
    auto manifold = ContactManifold::Create(4);
    PairList active;
    for (int i = 0; i < 300; ++i) {
        const bool near = i % 3 != 0;
        const PairPtr pair = TopologyPair::Create(a, near ? b : far);
        manifold->candidatePairs.pairs.push_back(pair);
        manifold->candidatePairs.sphereLineSphereLine.push_back(pair);
        if (near) {
            active.push_back(pair);
        }
    }
    EXPECT_TRUE(manifold->Evaluate());
    EXPECT_EQ(manifold->evaluatedPairs.pairs, active);
    EXPECT_EQ(manifold->evaluatedPairs.sphereLineSphereLine, active);
}

// Collections in a row, on one thread and on four: the active candidates move in their order each time, whether
// they are as the last time (the same pairs, or other pairs at the same places) or others.
TEST(ManifoldEvaluation, CollectionsInARowMoveEachTimeTheCandidatesActiveThen)
{
    const auto a = CapsuleAt(FrameAt({0, 0, 0}), 0.05, 0.2);
    const auto b = CapsuleAt(FrameAt({0.12, 0, 0}), 0.05, 0.2);
    const auto far = CapsuleAt(FrameAt({5, 0, 0}), 0.05, 0.2);
    // Per collection: which candidates are near, and whether the candidates are made anew.
    struct Collection {
        int period;
        bool fresh;
    };
    const Collection collections[] = {{3, true}, {3, false}, {3, true}, {4, true}, {4, false}, {2, true}, {2, true}};
    for (const int count : {1, 4}) {
        const MaxThreads threads(count);
        auto manifold = ContactManifold::Create(4);
        PairList candidates;
        int step = 0;
        for (const Collection& c : collections) {
            if (c.fresh) {
                candidates.clear();
                for (int i = 0; i < 300; ++i)
                    candidates.push_back(TopologyPair::Create(a, i % c.period != 0 ? b : far));
            }
            manifold->candidatePairs.pairs = candidates;
            manifold->candidatePairs.sphereLineSphereLine = candidates;
            PairList active;
            for (int i = 0; i < 300; ++i)
                if (i % c.period != 0)
                    active.push_back(candidates[static_cast<std::size_t>(i)]);
            manifold->ClearPairLists();
            EXPECT_TRUE(manifold->Evaluate()) << count << " " << step;
            EXPECT_EQ(manifold->evaluatedPairs.pairs, active) << count << " " << step;
            EXPECT_EQ(manifold->evaluatedPairs.sphereLineSphereLine, active) << count << " " << step;
            ++step;
        }
    }
}

// A candidate that is not a top-level pair (a leaf listed where only the domains' own pairs belong) ends the
// collection: the active candidates before it move in their order, none after it, and the evaluation fails with
// the text of the fault, on one thread and on the team alike (the team tells the pairs top-level as it finds their
// verdicts).
TEST(ManifoldEvaluation, ACandidateThatIsNotTopLevelEndsTheCollectionThere)
{
    class Leaf : public TopologyPair::BaseTopologyPair {
    public:
        Leaf() : BaseTopologyPair({}) {}
        void Update() override {}
        TopologyPtr FirstTopology() const override { return {}; }
        TopologyPtr SecondTopology() const override { return {}; }
        TopologyPair::ContactPairPtr GeometryPair() const override { return {}; }
        bool Evaluate() override { return true; }
        bool EvaluateTracked() override { return true; }
    };
    const auto a = CapsuleAt(FrameAt({0, 0, 0}), 0.05, 0.2);
    const auto b = CapsuleAt(FrameAt({0.12, 0, 0}), 0.05, 0.2);
    const auto far = CapsuleAt(FrameAt({5, 0, 0}), 0.05, 0.2);
    for (const int count : {1, 4}) {
        const MaxThreads threads(count);
        auto manifold = ContactManifold::Create(4);
        PairList before;
        for (int i = 0; i < 300; ++i) {
            const bool near = i % 3 != 0;
            const PairPtr pair = i == 200 ? std::make_shared<Leaf>() : TopologyPair::Create(a, near ? b : far);
            manifold->candidatePairs.pairs.push_back(pair);
            manifold->candidatePairs.sphereLineSphereLine.push_back(pair);
            if (i < 200 && near)
                before.push_back(pair);
        }
        std::string error;
        EXPECT_FALSE(EvaluateManifold(*manifold, error)) << count;
        EXPECT_EQ(error, "a candidate pair without its two topologies") << count;
        EXPECT_EQ(manifold->evaluatedPairs.sphereLineSphereLine, before) << count;
        EXPECT_EQ(manifold->evaluatedPairs.pairs, before) << count;
    }
}

TEST(ManifoldEvaluation, UnderDynamicAdjustmentTheTeamFitsTheProcessorsOthersLeaveFree)
{
    struct Case {
        int maxThreads;
        int processors;
        double load;
        double own;
        int limit;
    };
    for (const Case c : {
             Case{8, 8, 0.05, 0.0, 8},  // an idle machine
             Case{8, 8, 30.0, 0.0, 1},  // thirty runnable threads of other programs on eight processors
             Case{8, 8, 8.1, 8.0, 8},   // the load is this run's own eight threads: it keeps them
             Case{8, 8, 4.2, 0.2, 4},   // four processors busy elsewhere
             Case{8, 8, 6.6, 0.0, 1},   // 1.4 processors free: one thread
             Case{2, 8, 0.0, 0.0, 2},   // never above the maximum asked for
             Case{0, 8, 0.0, 0.0, 1},   // nor below one
             Case{8, 8, std::numeric_limits<double>::quiet_NaN(), 0.0, 8},
         }) {
        EXPECT_EQ(LoadAwareThreadLimit(c.maxThreads, c.processors, c.load, c.own), c.limit)
            << c.maxThreads << " " << c.processors << " " << c.load << " " << c.own;
    }

    // Off (the default), the limit is the maximum; on, it lies between one and the maximum, every pair is still
    // evaluated once and the setting survives the evaluation.
    EXPECT_EQ(EvaluationThreadLimit(8), 8);
    const MaxThreads limit(8);
    omp_set_dynamic(1);
    const int adapted = EvaluationThreadLimit(8);
    auto manifold = ContactManifold::Create(2);
    const auto made = AddScripted(manifold->evaluatedPairs, PairListIndex::SphereSphere, 1000);
    const bool evaluated = manifold->Evaluate();
    const bool stillOn = omp_get_dynamic() != 0;
    omp_set_dynamic(0);
    EXPECT_TRUE(evaluated);
    EXPECT_TRUE(stillOn);
    EXPECT_GE(adapted, 1);
    EXPECT_LE(adapted, 8);
    for (const auto& pair : made) {
        ASSERT_EQ(pair->evaluations.load(), 1);
        ASSERT_GE(pair->teamSize.load(), 1);
        ASSERT_LE(pair->teamSize.load(), 8);
    }
}
