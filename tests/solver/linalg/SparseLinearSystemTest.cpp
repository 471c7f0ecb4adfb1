// The sparse linear system's residual check: full rank, singular but consistent, and inconsistent.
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

}  // namespace
