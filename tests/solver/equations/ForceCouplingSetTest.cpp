// The set of force couples: a Clear taken back by Restore gives the couples of before in their order, with their
// blocks and their look-ups; a Restore that could give anything else is refused and changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "solver/equations/ForceCouplingPattern.h"

namespace {

// The (row, column) couples of a pile's contact points, in the order one pass over the points asks for them:
// points (0, 1), (1, 2), (0, 1) again, (2, 3).
const std::vector<std::pair<std::int32_t, std::int32_t>> kAsked = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 1}, {1, 2},
                                                                   {2, 1}, {2, 2}, {0, 0}, {0, 1}, {1, 0}, {1, 1},
                                                                   {2, 2}, {2, 3}, {3, 2}, {3, 3}};
// The distinct couples in the order of their first request.
const std::vector<std::pair<std::int32_t, std::int32_t>> kMade = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2},
                                                                  {2, 1}, {2, 2}, {2, 3}, {3, 2}, {3, 3}};

void Fill(ForceCouplingSet& set)
{
    for (const auto& [row, column] : kAsked) {
        ForceCouple& couple = set.At(row, column);
        couple.position(0, 0) += 1.0;
    }
}

void ExpectMade(ForceCouplingSet& set)
{
    ASSERT_EQ(set.Count(), kMade.size());
    for (std::size_t k = 0; k < kMade.size(); ++k) {
        EXPECT_EQ(set[k].row, kMade[k].first) << k;
        EXPECT_EQ(set[k].column, kMade[k].second) << k;
        // A look-up finds the couple in its place and makes none.
        EXPECT_EQ(&set.AtUnset(kMade[k].first, kMade[k].second), &set[k]) << k;
    }
    EXPECT_EQ(set.Count(), kMade.size());
}

TEST(ForceCouplingSet, RestoreGivesBackTheCouplesOfBeforeTheClear)
{
    ForceCouplingSet set;
    // Enough rounds for the table to grow from its first size.
    for (int round = 0; round < 3; ++round) {
        set.Clear();
        if (round > 0)
            ASSERT_TRUE(set.Restore(kMade.size()));
        else
            Fill(set);
        ExpectMade(set);
        // The blocks hold what they held: couple (1, 1) was asked for three times in the first round.
        EXPECT_EQ(set[3].position(0, 0), 3.0);
    }
    // A new couple after a restore goes behind the others.
    EXPECT_EQ(&set.AtUnset(7, 7), &set[kMade.size()]);
    EXPECT_EQ(set.Count(), kMade.size() + 1);
}

TEST(ForceCouplingSet, RestoreIsRefusedWhereItWouldGiveOtherCouples)
{
    enum class Between { OtherCount, CoupleMade, SecondClear, NoClear };
    for (const Between between : {Between::OtherCount, Between::CoupleMade, Between::SecondClear, Between::NoClear}) {
        ForceCouplingSet set;
        Fill(set);
        std::size_t count = kMade.size();
        std::size_t left = 0;
        switch (between) {
        case Between::OtherCount:
            set.Clear();
            count = kMade.size() - 1;
            break;
        case Between::CoupleMade:
            set.Clear();
            set.At(5, 5);
            left = 1;
            break;
        case Between::SecondClear:
            set.Clear();
            set.Clear();
            break;
        case Between::NoClear: left = kMade.size(); break;
        }
        EXPECT_FALSE(set.Restore(count)) << static_cast<int>(between);
        EXPECT_EQ(set.Count(), left) << static_cast<int>(between);
        // The set goes on as a cleared one would.
        set.Clear();
        Fill(set);
        ExpectMade(set);
    }
}

}  // namespace
