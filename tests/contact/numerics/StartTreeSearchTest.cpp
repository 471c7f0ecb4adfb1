// The start search: its cost, its sampling pattern and its tie rule, against the cartesianProduct order of
// the nonlinear solvers.
#include "contact/numerics/StartTreeSearch.h"

#include "solver/nlsolver/TreeSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace Mekvora::Contact::Numerics;

// Objective that logs each sample in call order and depends on the first parameter alone, with its
// minimum at 0.3. The tests read calls after the search, so the search has to work on the caller's
// object and not on a copy.
template <int N>
struct Counter {
    std::vector<Parameters<N>> calls;
    double operator()(const Parameters<N>& x)
    {
        calls.push_back(x);
        return std::abs(x[0] - 0.3);
    }
};

TEST(StartTreeSearch, EvaluationCounts)
{
    const ParameterRange bounded[] = {{1, 0, 1}};
    StartTreeSearch<1> search(bounded, 2, 10);
    Counter<1> f;
    const Parameters<1> x = search.Search(f);
    EXPECT_EQ(f.calls.size(), 20u);
    EXPECT_EQ(search.record.evaluationCount, 20u);
    // Ten halvings of the unit range leave a cell 1/1024 wide, and its centre lies within half of
    // that, 1/2048, of the minimum.
    EXPECT_NEAR(x[0], 0.3, 1.0 / 2048);

    const ParameterRange periodic[] = {{2, 0, 1}};
    StartTreeSearch<1> wide(periodic, 2, 10);
    Counter<1> g;
    wide.Search(g);
    // The range of kind 2 is sampled at 5 points although 2 were asked for: 5 x 10 iterations.
    EXPECT_EQ(g.calls.size(), 50u);

    // A periodic range raises the count for every parameter: 5 x 5 per iteration.
    const ParameterRange mixed[] = {{1, 0, 1}, {2, 0, 1}};
    StartTreeSearch<2> both(mixed, 2, 3);
    Counter<2> h;
    both.Search(h);
    EXPECT_EQ(h.calls.size(), 75u);
}

TEST(StartTreeSearch, EvenBranchCountNeverSamplesTheCentreOddDoes)
{
    const ParameterRange range[] = {{1, -1, 1}};
    // On [-1, 1] two branches sample -0.5 and 0.5, four sample -0.75, -0.25, 0.25 and 0.75, and
    // three sample -2/3, 0 and 2/3.
    for (std::uint64_t b : {2u, 4u, 3u}) {
        StartTreeSearch<1> search(range, b, 1);
        Counter<1> f;
        search.Search(f);
        bool centre = false;
        for (const auto& x : f.calls)
            centre = centre || std::abs(x[0]) < 1e-15;
        EXPECT_EQ(centre, b % 2 == 1) << b;
    }
}

TEST(StartTreeSearch, DegenerateCountsReturnTheCentres)
{
    const ParameterRange ranges[] = {{1, 0, 2}, {1, 4, 8}};
    Counter<2> f;
    StartTreeSearch<2> none(ranges, 2, 0);
    EXPECT_EQ(none.Search(f), Parameters<2>(1, 6));
    StartTreeSearch<2> zero(ranges, 0, 10);
    EXPECT_EQ(zero.Search(f), Parameters<2>(1, 6));
    // This has to come before the one-branch search, which shares f and adds its own calls.
    EXPECT_TRUE(f.calls.empty());
    StartTreeSearch<2> one(ranges, 1, 10);
    EXPECT_EQ(one.Search(f), Parameters<2>(1, 6));
    // A single branch spans the whole range, so each of the ten iterations evaluates the same
    // centre again.
    EXPECT_EQ(f.calls.size(), 10u);
}

TEST(StartTreeSearch, SamplesFollowCartesianProductOrderAndTiesKeepTheFirst)
{
    const ParameterRange ranges[] = {{1, 0, 1}, {1, 0, 2}, {1, -1, 1}};
    StartTreeSearch<3> search(ranges, 3, 1);
    std::vector<Parameters<3>> calls;
    auto flat = [&calls](const Parameters<3>& x) {
        calls.push_back(x);
        return 1.0;  // all equal: the first sample wins
    };
    const Parameters<3> best = search.Search(flat);
    std::vector<std::vector<double>> lists(3);
    for (int k = 0; k < 3; ++k) {
        // Here s is the width of one of three equal cells and the samples are the cell centres:
        // for [0, 2], s = 2/3 gives 1/3, 1 and 5/3.
        const double lo = ranges[k].lo, hi = ranges[k].hi, s = (hi - lo) / 3;
        for (int i = 0; i < 3; ++i)
            lists[k].push_back((lo + hi) / 2 - s + i * s);
    }
    const auto order = Mekvora::NLSolver::cartesianProduct(lists);
    // Fatal on a mismatch, since the loop below indexes both lists with the same i; 3 x 3 x 3
    // gives 27 points.
    ASSERT_EQ(calls.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(calls[i][k], order[i][static_cast<std::size_t>(k)], 1e-15) << i;
    }
    // With one iteration the result is itself a sample, here the first: (1/6, 1/3, -2/3).
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(best[k], order[0][static_cast<std::size_t>(k)], 1e-15);
}

TEST(StartTreeSearch, NaNNeverWinsAndUnboundedRangesAreRefused)
{
    const ParameterRange range[] = {{1, 0, 1}};
    StartTreeSearch<1> search(range, 2, 1);
    // The two samples are 0.25, worth 1, and 0.75, worth NaN.
    auto f = [](const Parameters<1>& x) { return x[0] > 0.5 ? NAN : 1.0; };
    EXPECT_DOUBLE_EQ(search.Search(f)[0], 0.25);

    // An infinite range has neither a finite width to divide nor a centre to start from.
    const ParameterRange open[] = {{3, -INFINITY, INFINITY}};
    StartTreeSearch<1> bad(open, 2, 10);
    auto g = [](const Parameters<1>&) { return 0.0; };
    EXPECT_THROW(bad.Search(g), std::invalid_argument);
}

}  // namespace
