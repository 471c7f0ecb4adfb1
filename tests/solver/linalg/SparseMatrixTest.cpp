// The sparse matrix: building rows, the pool's growth, and its rank-revealing LU solve against Eigen.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <vector>

#include "solver/linalg/SparseMatrix.h"

namespace {

// Builds a sparse matrix from a dense one (entries that are exactly 0 are left out).
SparseMatrix FromDense(const Eigen::MatrixXd& a)
{
    SparseMatrix m;
    m.AddRows(static_cast<int>(a.rows()));
    for (int r = 0; r < a.rows(); ++r)
        for (int c = static_cast<int>(a.cols()) - 1; c >= 0; --c)
            if (a(r, c) != 0)
                m.GetEntry(m.AddEntry(r, c)).value = a(r, c);
    return m;
}

DoubleArray Vec(const Eigen::VectorXd& v)
{
    DoubleArray out(v.size());
    for (int k = 0; k < v.size(); ++k)
        out[k] = v[k];
    return out;
}

TEST(SparseMatrix, SolvesAGeneralSystemLikeADenseSolve)
{
    Eigen::MatrixXd a(6, 6);
    a << 0, 2, 0, 1, 0, 0,    //
        3, 0, 0, 0, 1, 0,     //
        0, 0, 1e-3, 4, 0, 2,  //
        1, 0, 0, 0, 0, 5,     //
        0, 7, 2, 0, 1, 0,     //
        0, 0, 0, 3, 6, 1;
    SparseMatrix m = FromDense(a);
    const Eigen::VectorXd b = Eigen::VectorXd::LinSpaced(6, -1, 2);
    DoubleArray x;
    m.Factorize();
    EXPECT_EQ(m.Rank(), 6);
    m.Solve(Vec(b), x);
    const Eigen::VectorXd expected = a.fullPivLu().solve(b);
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(x[k], expected[k], 1e-12) << k;
}

TEST(SparseMatrix, RankDeficientDiagonalLeavesTheMissingComponentZero)
{
    SparseMatrix m(6, 6, 36);
    const double k[6] = {1, 2, 3, 0, 5, 6};
    for (int i = 0; i < 6; ++i)
        m.GetEntry(m.AddEntry(i, i)).value = k[i];
    m.Factorize();
    EXPECT_EQ(m.Rank(), 5);
    EXPECT_EQ(m.PivotRow(5), 3);
    DoubleArray b(6), x;
    b.fill(6.0);
    m.Solve(b, x);
    const double expected[6] = {6, 3, 2, 0, 1.2, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(x[i], expected[i], 1e-15) << i;
}

TEST(SparseMatrix, TinyEntriesAreDroppedBeforeElimination)
{
    SparseMatrix m;
    m.AddRows(2);
    m.GetEntry(m.AddEntry(0, 0)).value = 2;
    m.GetEntry(m.AddEntry(1, 0)).value = 1e-13;
    m.GetEntry(m.AddEntry(1, 1)).value = -1e-14;
    m.Factorize();
    EXPECT_EQ(m.Rank(), 1);
    EXPECT_EQ(m.PivotRow(1), 1);
}

TEST(SparseMatrix, EmptyMatrix)
{
    SparseMatrix m;
    m.Factorize();
    EXPECT_EQ(m.Rank(), 0);
    DoubleArray x;
    m.Solve(DoubleArray(), x);
    EXPECT_EQ(x.count(), 0);
}

TEST(SparseMatrix, WideRankDeficientSystemIsSolvedOnItsPivots)
{
    // Two equal rows: rank 1; the solution satisfies the first row with the other column at 0.
    Eigen::MatrixXd a(2, 3);
    a << 1, 2, 0, 1, 2, 0;
    SparseMatrix m = FromDense(a);
    m.Factorize();
    EXPECT_EQ(m.Rank(), 1);
    DoubleArray b(2), x;
    b[0] = 4;
    b[1] = 4;
    m.Solve(b, x);
    ASSERT_EQ(x.count(), 2);
    EXPECT_NEAR(x[0] + 2 * x[1], 4, 1e-15);
    EXPECT_TRUE(x[0] == 0 || x[1] == 0);
}

TEST(SparseMatrix, PoolGrowth)
{
    EXPECT_EQ(SparseMatrix::GrownCapacity(0), 1);
    EXPECT_EQ(SparseMatrix::GrownCapacity(14999), 29998);
    EXPECT_EQ(SparseMatrix::GrownCapacity(15000), 16500);
    SparseMatrix m;
    m.AddRows(1);
    for (int c = 0; c < 5; ++c)
        m.AddEntry(0, c);
    EXPECT_EQ(m.EntryCapacity(), 8);
}

TEST(SparseMatrix, RowsStayInColumnOrderAndAssignCopies)
{
    SparseMatrix m;
    m.AddRows(2);
    const int late = m.AddEntry(0, 5);
    const int early = m.AddEntry(0, 2);
    EXPECT_EQ(m.RowHead(0), early);
    EXPECT_EQ(m.GetEntry(early).next, late);
    m.GetEntry(late).value = 3;
    m.GetEntry(early).value = 1;
    DoubleArray x(6);
    x.fill(2.0);
    EXPECT_EQ(m.RowDot(0, x), 8.0);
    EXPECT_EQ(m.RowDot(1, x), 0.0);

    SparseMatrix copy;
    copy.Clear();
    copy.Assign(m);
    EXPECT_EQ(copy.Rows(), 2);
    EXPECT_EQ(copy.RowHead(0), early);
    EXPECT_EQ(copy.GetEntry(late).value, 3.0);
    EXPECT_EQ(copy.RowDot(0, x), 8.0);
}

}  // namespace
