// The shares the pair evaluation tells the force loops: an even part of every list's units to each thread, in pair
// table positions, only where the lists stand end to end in the table; and the loop over such shares, which hands
// every item to exactly one call.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "base/EvaluationTeam.h"
#include "contact/domains/ContactManifold.h"
#include "contact/domains/PartedShares.h"
#include "tests/support/ScopedThreads.h"
#include "DomainFixture.h"

using namespace DomainTests;

namespace {

class CountedPair : public TopologyPair::TopLevelTopologyPair {
public:
    CountedPair() : TopLevelTopologyPair({}, {}, {}) {}
    void Update() override {}
    TopologyPair::ContactPairPtr GeometryPair() const override { return {}; }
    bool Evaluate() override { return true; }
    bool EvaluateTracked() override { return true; }
};

void Add(CalcTopologyPairsData& table, std::size_t list, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        auto pair = std::make_shared<CountedPair>();
        table.pairs.push_back(pair);
        table.List(list).push_back(pair);
    }
}

// The thread whose share holds each item, or -1 for an item no part holds; -2 where two parts hold it.
std::vector<int> Owners(const PartedShares& shares, std::size_t items)
{
    std::vector<int> owners(items, -1);
    for (const PartedShares::Part& part : shares.parts) {
        int member = 0;
        while (static_cast<std::size_t>(member + 1) < shares.bounds.size() &&
               shares.bounds[static_cast<std::size_t>(member + 1)] <= part.position)
            ++member;
        for (std::size_t k = part.first; k < part.last && k < items; ++k)
            owners[k] = owners[k] == -1 ? member : -2;
    }
    return owners;
}

}  // namespace

TEST(PartedShares, TheEvaluationGivesEachThreadAnEvenPartOfEveryList)
{
    const mekvora::test::ScopedThreads limit(4);
    // Mask 3 (bodies, spheres): 300 sphere-sphere pairs in units of 32 (10 units), then 90 body-sphere pairs.
    auto manifold = ContactManifold::Create(3);
    CalcTopologyPairsData& table = manifold->evaluatedPairs;
    Add(table, PairListIndex::SphereSphere, 300);
    Add(table, PairListIndex::BodyDiscreteElement, 90);
    ASSERT_TRUE(manifold->Evaluate());
    const PartedShares& shares = table.evaluationShares;
    ASSERT_EQ(shares.Threads(), 4);
    ASSERT_EQ(shares.Items(), 390u);
    // Thread m takes units [10 m / 4, 10 (m + 1) / 4) of the spheres' list (0, 2, 5, 7, 10: entries 0, 64, 160,
    // 224, 300) and entries [90 m / 4, 90 (m + 1) / 4) of the bodies' (0, 22, 45, 67, 90).
    const std::size_t sphereBounds[] = {0, 64, 160, 224, 300};
    const std::size_t bodyBounds[] = {0, 22, 45, 67, 90};
    const std::vector<int> owners = Owners(shares, 390);
    for (int m = 0; m < 4; ++m) {
        const auto u = static_cast<std::size_t>(m);
        for (std::size_t k = sphereBounds[u]; k < sphereBounds[u + 1]; ++k) {
            ASSERT_EQ(owners[k], m) << k;
            ASSERT_EQ(shares.MemberOf(k), u) << k;
        }
        for (std::size_t k = 300 + bodyBounds[u]; k < 300 + bodyBounds[u + 1]; ++k) {
            ASSERT_EQ(owners[k], m) << k;
            ASSERT_EQ(shares.MemberOf(k), u) << k;
        }
    }
}

TEST(PartedShares, NoneWhereTheListsDoNotStandEndToEndOrOnOneThread)
{
    {
        const mekvora::test::ScopedThreads limit(4);
        auto manifold = ContactManifold::Create(3);
        CalcTopologyPairsData& table = manifold->evaluatedPairs;
        // The two lists alternate in the table.
        for (int i = 0; i < 100; ++i)
            Add(table, i % 2 == 0 ? PairListIndex::SphereSphere : PairListIndex::BodyDiscreteElement, 1);
        ASSERT_TRUE(manifold->Evaluate());
        EXPECT_EQ(table.evaluationShares.Threads(), 0);
        EXPECT_TRUE(table.evaluationShares.parts.empty());
    }
    const mekvora::test::ScopedThreads limit(1);
    auto manifold = ContactManifold::Create(3);
    CalcTopologyPairsData& table = manifold->evaluatedPairs;
    Add(table, PairListIndex::SphereSphere, 200);
    Add(table, PairListIndex::BodyDiscreteElement, 50);
    ASSERT_TRUE(manifold->Evaluate());
    EXPECT_EQ(table.evaluationShares.Threads(), 0);
}

TEST(PartedShares, TheLoopHandsEveryItemToOneCall)
{
    // Three threads whose shares take the items out of order: [10, 20) | [0, 10), [25, 30) | [20, 25), [30, 301);
    // and the same parts as one thread's share.
    for (const bool oneShare : {false, true}) {
        PartedShares shares;
        shares.bounds.push_back(0);
        shares.Append(10, 20);
        if (!oneShare)
            shares.bounds.push_back(shares.NextPosition());
        shares.Append(0, 10);
        shares.Append(25, 30);
        if (!oneShare)
            shares.bounds.push_back(shares.NextPosition());
        shares.Append(20, 25);
        shares.Append(30, 301);
        shares.bounds.push_back(shares.NextPosition());
        ASSERT_EQ(shares.Items(), 301u);
        ASSERT_EQ(shares.Threads(), oneShare ? 1 : 3);
        EXPECT_EQ(shares.MemberOf(15), 0u);
        EXPECT_EQ(shares.MemberOf(27), oneShare ? 0u : 1u);
        EXPECT_EQ(shares.MemberOf(300), oneShare ? 0u : 2u);
        std::vector<std::atomic<int>> visits(301);
        std::atomic<int> widest{0};
        ForEachPartedChunk(
            shares,
            [&](std::size_t begin, std::size_t end) {
                widest = std::max(widest.load(), EvaluationTeam::CurrentTeamSize());
                for (std::size_t k = begin; k < end; ++k)
                    ++visits[k];
            },
            1);
        for (std::size_t k = 0; k < visits.size(); ++k)
            ASSERT_EQ(visits[k].load(), 1) << oneShare << " " << k;
        EXPECT_EQ(widest.load(), oneShare ? 1 : 3);
    }
}
