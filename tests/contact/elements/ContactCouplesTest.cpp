// The couples of contact points numbered in the order one pass over the points asks for them, against that pass
// itself written out with a map: points between the same blocks in either order, a block named first as a second
// side, points left out (no blocks, one block twice, a block out of range), a pile-sized scene on one thread and
// on four, and points visited in an order of their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "contact/elements/ContactCouples.h"
#include "tests/support/ScopedThreads.h"

namespace {

using Mekvora::Contact::CoupleNumbering;
using Mekvora::Contact::CouplingTerm;
using Sides = CoupleNumbering::Sides;

struct Numbered {
    std::vector<Sides> couples;
    std::vector<CouplingTerm> terms;
    std::vector<std::size_t> madeBefore;  // per point, the couples numbered before it
};

// Each point of two distinct blocks below `blocks` asks for (A, A), (A, B), (B, A), (B, B) in turn, the points
// visited in `order` (their own where it is empty); a couple takes the next number when it is first asked for.
// The terms are then listed point by point in the points' own order.
Numbered OnePass(const std::vector<Sides>& sides, std::size_t blocks, const std::vector<std::uint32_t>& order = {})
{
    Numbered n;
    std::map<Sides, std::uint32_t> numbers;
    std::vector<std::vector<CouplingTerm>> termsOf(sides.size());
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const std::size_t p = order.empty() ? i : order[i];
        n.madeBefore.push_back(n.couples.size());
        const auto [a, b] = sides[p];
        if (a < 0 || b < 0 || a == b || static_cast<std::size_t>(a) >= blocks || static_cast<std::size_t>(b) >= blocks)
            continue;
        const std::int32_t side[2] = {a, b};
        for (std::uint8_t x = 0; x < 2; ++x)
            for (std::uint8_t y = 0; y < 2; ++y) {
                const Sides key{side[x], side[y]};
                auto [at, made] = numbers.try_emplace(key, static_cast<std::uint32_t>(n.couples.size()));
                if (made)
                    n.couples.push_back(key);
                termsOf[p].push_back({at->second, static_cast<std::uint32_t>(p), x, y});
            }
    }
    for (const std::vector<CouplingTerm>& terms : termsOf)
        n.terms.insert(n.terms.end(), terms.begin(), terms.end());
    return n;
}

void ExpectSame(const CoupleNumbering& got, const Numbered& expected)
{
    ASSERT_EQ(got.couples.size(), expected.couples.size());
    for (std::size_t k = 0; k < expected.couples.size(); ++k)
        EXPECT_EQ(got.couples[k], expected.couples[k]) << "couple " << k;
    ASSERT_EQ(got.terms.size(), expected.terms.size());
    for (std::size_t t = 0; t < expected.terms.size(); ++t) {
        const CouplingTerm& g = got.terms[t];
        const CouplingTerm& e = expected.terms[t];
        EXPECT_EQ(g.couple, e.couple) << "term " << t;
        EXPECT_EQ(g.point, e.point) << "term " << t;
        EXPECT_EQ(g.x, e.x) << "term " << t;
        EXPECT_EQ(g.y, e.y) << "term " << t;
    }
    // The couples' loops share the couples out by the points that first asked for them.
    for (std::size_t p = 0; p < expected.madeBefore.size(); ++p)
        EXPECT_EQ(got.MadeBefore(p), expected.madeBefore[p]) << "point " << p;
    EXPECT_EQ(got.MadeBefore(expected.madeBefore.size()), expected.couples.size());
}

TEST(CoupleNumbering, NumbersTheCouplesInTheOrderOnePassAsksForThem)
{
    struct Case {
        const char* what;
        std::vector<Sides> sides;
        std::size_t blocks;
    };
    const std::vector<Case> cases = {
        {"no points", {}, 3},
        {"one point", {{0, 1}}, 2},
        {"the same blocks again, in the other order", {{2, 0}, {1, 2}, {0, 2}, {2, 0}}, 3},
        {"a block first named as a second side", {{3, 1}, {1, 0}, {0, 3}, {2, 3}}, 4},
        {"points left out", {{-1, -1}, {1, 1}, {0, 5}, {4, 2}, {-1, 3}, {2, 4}, {3, 0}}, 5},
        {"every point left out", {{-1, -1}, {2, 2}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoupleNumbering numbering;
        numbering.Number(c.sides.data(), c.sides.size(), c.blocks);
        ExpectSame(numbering, OnePass(c.sides, c.blocks));
    }
}

// Columns of spheres on a floor block and their neighbours, 2,500 points over 1,001 blocks with pairs met again in
// both orders and every tenth point left out, numbered on one thread and on four (the same numbering object, whose
// scratch holds the other run's marks), and again after the points changed.
TEST(CoupleNumbering, APileSizedSceneIsNumberedAlikeOnOneAndFourThreads)
{
    constexpr std::int32_t kFloor = 1000;
    std::vector<Sides> sides;
    for (std::int32_t k = 0; k < 2500; ++k) {
        const std::int32_t a = (k * 37) % 1000;
        const std::int32_t b = k % 3 == 0 ? kFloor : (a + 1 + k % 7) % 1000;
        if (k % 10 == 9)
            sides.emplace_back(-1, -1);
        else if (k % 4 == 1)
            sides.emplace_back(b, a);
        else
            sides.emplace_back(a, b);
    }
    CoupleNumbering numbering;
    for (const int threads : {1, 4, 1, 4}) {
        SCOPED_TRACE(threads);
        const mekvora::test::ScopedThreads scoped(threads);
        numbering.Number(sides.data(), sides.size(), kFloor + 1);
        ExpectSame(numbering, OnePass(sides, kFloor + 1));
        std::swap(sides[3], sides[1700]);
        sides[50] = {kFloor, 7};
    }
}

// The points visited in an order of their own, as the threads' shares of a pile's points come one after the other
// (each share a run of the sphere pairs and a run of the floor's points): the couples are numbered in the order
// visited, the terms stay in the points' order, and MadeBefore counts by the places visited. Then the small cases
// visited backwards, and a numbering in the points' own order after one in another (the scratch of the first must
// not leak into the second).
TEST(CoupleNumbering, NumbersInTheOrderVisitedAndKeepsTheTermsInThePointsOrder)
{
    constexpr std::int32_t kFloor = 400;
    std::vector<Sides> sides;
    // 300 sphere pairs, then 100 floor points, each list by its first sphere.
    for (std::int32_t k = 0; k < 300; ++k)
        sides.emplace_back(k + k / 3, k + k / 3 + (k % 3 == 2 ? 5 : 1));
    for (std::int32_t k = 0; k < 100; ++k)
        sides.emplace_back(4 * k, kFloor);
    sides[17] = {-1, -1};
    // Four shares, each a quarter of either list.
    std::vector<std::uint32_t> order;
    for (std::uint32_t m = 0; m < 4; ++m) {
        for (std::uint32_t p = 75 * m; p < 75 * (m + 1); ++p)
            order.push_back(p);
        for (std::uint32_t p = 300 + 25 * m; p < 300 + 25 * (m + 1); ++p)
            order.push_back(p);
    }
    CoupleNumbering numbering;
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const mekvora::test::ScopedThreads scoped(threads);
        numbering.Number(sides.data(), sides.size(), kFloor + 1, order.data());
        const Numbered expected = OnePass(sides, kFloor + 1, order);
        ExpectSame(numbering, expected);
        // The first share's first floor point comes right behind its sphere pairs, which made sphere 0's own
        // couple: it makes (sphere 0, floor) first.
        EXPECT_EQ(numbering.couples[numbering.MadeBefore(75)], (Sides{0, kFloor}));
    }
    numbering.Number(sides.data(), sides.size(), kFloor + 1);
    ExpectSame(numbering, OnePass(sides, kFloor + 1));

    const std::vector<Sides> small = {{-1, -1}, {1, 1}, {0, 5}, {4, 2}, {-1, 3}, {2, 4}, {3, 0}, {0, 3}, {1, 4}};
    std::vector<std::uint32_t> backwards;
    for (std::uint32_t p = static_cast<std::uint32_t>(small.size()); p-- > 0;)
        backwards.push_back(p);
    numbering.Number(small.data(), small.size(), 5, backwards.data());
    ExpectSame(numbering, OnePass(small, 5, backwards));
}

}  // namespace
