// The sparse linear system's residual check: full rank, singular but consistent, inconsistent, and systems of
// entries below the factorisation's zero threshold.
#include <gtest/gtest.h>

#include <vector>

#include "base/MessageLog.h"
#include "solver/linalg/SparseLinearSystem.h"

namespace {

// Rows (1, 2) and (2, 4) with the given right-hand sides.
void Build(SparseLinearSystem& s, double b0, double b1, bool singular)
{
    s.A.AddRows(2);
    s.A.GetEntry(s.A.AddEntry(0, 0)).value = 1;
    s.A.GetEntry(s.A.AddEntry(0, 1)).value = 2;
    s.A.GetEntry(s.A.AddEntry(1, 0)).value = 2;
    s.A.GetEntry(s.A.AddEntry(1, 1)).value = singular ? 4 : 3;
    s.b = DoubleArray(2);
    s.b[0] = b0;
    s.b[1] = b1;
}

TEST(SparseLinearSystem, FullRankAlwaysSucceeds)
{
    SparseLinearSystem s(1e-9);
    Build(s, 5, 8, false);
    ASSERT_TRUE(s.Solve());
    DoubleArray x;
    s.Solution(x);
    EXPECT_NEAR(x[0], 1, 1e-14);
    EXPECT_NEAR(x[1], 2, 1e-14);
}

TEST(SparseLinearSystem, SingularButConsistentSucceeds)
{
    SparseLinearSystem s(1e-9);
    Build(s, 3, 6, true);
    EXPECT_TRUE(s.Solve());
    DoubleArray x;
    s.Solution(x);
    EXPECT_NEAR(x[0] + 2 * x[1], 3, 1e-14);
}

TEST(SparseLinearSystem, InconsistentRowsAreNamedAndReportedOnce)
{
    SparseLinearSystem s(1e-9);
    Build(s, 3, 7, true);
    std::vector<int> rows;
    s.rowFailure = [&rows](int row) { rows.push_back(row); };
    const std::uint64_t before = messageCount();
    EXPECT_FALSE(s.Solve());
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(messageCount(), before + 1);
    // The check runs again on every call.
    EXPECT_FALSE(s.Solve());
    EXPECT_EQ(rows.size(), 2u);
}

// Systems whose rows hold entries below the factorisation's zero threshold (1e-12): those rows get no pivot and
// their components 0. When the whole system is that small, the solution 0 leaves a residual of the right-hand side
// itself (some 1e-13, below any absolute tolerance) and is not a solution: A = s·[2 1; 1 3], b = s·(5, 10) has
// x = (1, 3) whatever the scale s. A row that is that small against a system of size 1 has its component
// undetermined to rounding and keeps the value 0, as the factorisation is meant to do.
TEST(SparseLinearSystem, ASystemSmallerThanTheZeroThresholdIsNotReportedSolved)
{
    struct Case {
        const char* name;
        double a[2][2];
        double b[2];
        bool solved;
        double x[2];
    };
    const Case cases[] = {
        {"every entry 1e-13", {{2e-13, 1e-13}, {1e-13, 3e-13}}, {5e-13, 10e-13}, false, {0, 0}},
        {"every entry 1e-16", {{2e-16, 1e-16}, {1e-16, 3e-16}}, {5e-16, 10e-16}, false, {0, 0}},
        {"entries of 1", {{2, 1}, {1, 3}}, {5, 10}, true, {1, 3}},
        {"one row of 1e-13 beside a row of 1", {{1, 0}, {0, 1e-13}}, {1, 1e-13}, true, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SparseLinearSystem s(1e-9);
        s.A.AddRows(2);
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 2; ++k)
                if (c.a[r][k] != 0)
                    s.A.GetEntry(s.A.AddEntry(r, k)).value = c.a[r][k];
        s.b = DoubleArray(2);
        s.b[0] = c.b[0];
        s.b[1] = c.b[1];
        std::vector<int> rows;
        s.rowFailure = [&rows](int row) { rows.push_back(row); };
        const std::uint64_t before = messageCount();
        EXPECT_EQ(s.Solve(), c.solved);
        EXPECT_EQ(rows.size(), c.solved ? 0u : 2u);
        EXPECT_EQ(messageCount(), before + (c.solved ? 0 : 1));
        DoubleArray x;
        s.Solution(x);
        ASSERT_EQ(x.count(), 2);
        EXPECT_NEAR(x[0], c.x[0], 1e-14);
        EXPECT_NEAR(x[1], c.x[1], 1e-14);
    }
}

}  // namespace
