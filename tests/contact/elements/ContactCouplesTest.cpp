// The couples of contact points numbered in the order one pass over the points asks for them, against that pass
// itself written out with a map: points between the same blocks in either order, a block named first as a second
// side, points left out (no blocks, one block twice, a block out of range), and a pile-sized scene on one thread and
// on four.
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

// Each point of two distinct blocks below `blocks` asks for (A, A), (A, B), (B, A), (B, B) in turn; a couple takes
// the next number when it is first asked for.
Numbered OnePass(const std::vector<Sides>& sides, std::size_t blocks)
{
    Numbered n;
    std::map<Sides, std::uint32_t> numbers;
    for (std::size_t p = 0; p < sides.size(); ++p) {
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
                n.terms.push_back({at->second, static_cast<std::uint32_t>(p), x, y});
            }
    }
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

}  // namespace
