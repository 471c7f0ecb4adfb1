// The block-sparse matrix: structure, fill-in, and its block LU solve against Eigen's dense solve.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <vector>

#include "solver/linalg/BlockSparseMatrix.h"

namespace {

// Square block matrix with the given block sizes and blocks; values from a fixed formula, with a
// dominant diagonal so that no pivoting is needed.
BlockSparseMatrix Make(const std::vector<int>& sizes, const std::vector<std::pair<int, int>>& blocks)
{
    BlockSparseMatrix m;
    for (int s : sizes) {
        m.AddBlockRow(s);
        m.AddBlockColumn(s);
    }
    for (std::size_t i = 0; i < sizes.size(); ++i)
        m.AddBlock(static_cast<int>(i), static_cast<int>(i));
    for (auto [r, c] : blocks)
        m.AddBlock(r, c);
    m.FinishStructure();
    m.ZeroValues();
    return m;
}

void FillValues(BlockSparseMatrix& m, const std::vector<int>& sizes)
{
    for (int r = 0; r < m.BlockRowCount(); ++r)
        for (int c = 0; c < m.BlockColumnCount(); ++c) {
            const int b = m.FindBlock(r, c);
            if (!b)
                continue;
            const int nr = sizes[static_cast<std::size_t>(r)], nc = sizes[static_cast<std::size_t>(c)];
            double* v = m.BlockValues(b);
            for (int i = 0; i < nr; ++i)
                for (int j = 0; j < nc; ++j)
                    v[i * nc + j] = (r == c && i == j) ? 20.0 + i : 0.1 * (1 + r + 2 * c) + 0.05 * (i - j);
        }
}

Eigen::MatrixXd Dense(const BlockSparseMatrix& m)
{
    DoubleArray d;
    m.ToDense(d);
    return Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
        d.data(), m.TotalRows(), m.TotalColumns());
}

TEST(BlockSparseMatrix, AddingABlockTwiceFindsTheFirst)
{
    BlockSparseMatrix m;
    m.AddBlockRow(2);
    m.AddBlockColumn(3);
    const int a = m.AddBlock(0, 0);
    EXPECT_EQ(m.AddBlock(0, 0), a);
    EXPECT_EQ(m.ValueCount(), 6);
    m.FinishStructure();
    m.ZeroValues();
    DoubleArray d;
    m.ToDense(d);
    EXPECT_EQ(d.count(), 6);
    EXPECT_EQ(d.maxAbs(), 0.0);
}

TEST(BlockSparseMatrix, FactorSolvesLikeADenseSolve)
{
    const std::vector<int> sizes = {6, 3, 6, 2, 6};
    const std::vector<std::pair<int, int>> pattern = {{0, 2}, {2, 0}, {1, 3}, {3, 1}, {4, 0}, {0, 4}, {2, 4}, {3, 2}};
    BlockSparseMatrix source = Make(sizes, pattern);
    FillValues(source, sizes);
    const Eigen::MatrixXd a = Dense(source);
    BlockSparseMatrix factor;
    factor.CopyFrom(source);
    factor.SymbolicFactorise();
    factor.CopyValues(source);
    ASSERT_TRUE(factor.Factorise(1e-12));
    DoubleArray rhs(source.TotalRows()), x;
    for (int k = 0; k < rhs.count(); ++k)
        rhs[k] = std::sin(1.0 + k);
    factor.Solve(rhs, x);
    const Eigen::VectorXd expected = a.fullPivLu().solve(Eigen::Map<const Eigen::VectorXd>(rhs.data(), rhs.count()));
    for (int k = 0; k < x.count(); ++k)
        EXPECT_NEAR(x[k], expected[k], 1e-12) << k;
}

// Reordered, the matrix is still read and written by the original indexes: its values come in block by block
// from a matrix in the original order, it shows the same dense matrix, and it solves the same system.
TEST(BlockSparseMatrix, ReorderedFactorSolvesLikeADenseSolve)
{
    const std::vector<int> sizes = {6, 3, 6, 2, 6, 6};
    const std::vector<std::pair<int, int>> pattern = {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {0, 3}, {3, 0}, {0, 4},
                                                      {4, 0}, {0, 5}, {5, 0}, {2, 4}, {3, 2}, {5, 3}};
    BlockSparseMatrix source = Make(sizes, pattern);
    FillValues(source, sizes);
    const Eigen::MatrixXd a = Dense(source);
    BlockSparseMatrix factor;
    factor.CopyFrom(source);
    factor.SymbolicFactorise(true);
    factor.FinishStructure();
    factor.ZeroValues();
    factor.AddScaled(source, 1.0);
    EXPECT_EQ((Dense(factor) - a).cwiseAbs().maxCoeff(), 0.0);
    for (int r = 0; r < static_cast<int>(sizes.size()); ++r)
        EXPECT_EQ(factor.RowOffset(r), source.RowOffset(r)) << r;
    ASSERT_TRUE(factor.Factorise(1e-12));
    DoubleArray rhs(source.TotalRows()), x;
    for (int k = 0; k < rhs.count(); ++k)
        rhs[k] = std::sin(1.0 + k);
    factor.Solve(rhs, x);
    const Eigen::VectorXd expected = a.fullPivLu().solve(Eigen::Map<const Eigen::VectorXd>(rhs.data(), rhs.count()));
    for (int k = 0; k < x.count(); ++k)
        EXPECT_NEAR(x[k], expected[k], 1e-12) << k;
}

// An arrow whose hub is block row 0: in the original order eliminating the hub first fills the whole matrix;
// the minimum-degree order takes the hub last and adds no block.
TEST(BlockSparseMatrix, ReorderingTakesTheHubOfAnArrowLast)
{
    const std::vector<int> sizes = {2, 2, 2, 2, 2};
    const std::vector<std::pair<int, int>> arrow = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    BlockSparseMatrix plain = Make(sizes, arrow);
    plain.SymbolicFactorise();
    EXPECT_EQ(plain.BlockCount(), 25);
    BlockSparseMatrix reordered = Make(sizes, arrow);
    reordered.SymbolicFactorise(true);
    EXPECT_EQ(reordered.BlockCount(), 13);
}

// A saddle-point system of four bodies coupled by forces and one joint on body 0, whose own diagonal is a
// regularisation of 1e-10: the minimum-degree order alone would take the joint before body 0 (it has one neighbour)
// and divide by that diagonal. With the joint's row marked late it comes after every body, and the factor solves
// the system as the dense solve does.
TEST(BlockSparseMatrix, LateRowsOfASaddlePointSystemComeAfterTheOthers)
{
    const std::vector<int> sizes = {6, 6, 6, 6, 3};
    const std::vector<std::pair<int, int>> pattern = {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {0, 3},
                                                      {3, 0}, {1, 2}, {2, 1}, {4, 0}, {0, 4}};
    BlockSparseMatrix source = Make(sizes, pattern);
    FillValues(source, sizes);
    double* joint = source.BlockValues(source.FindBlock(4, 4));
    for (int k = 0; k < 9; ++k)
        joint[k] = k % 4 == 0 ? -1e-10 : 0.0;
    double* rows = source.BlockValues(source.FindBlock(4, 0));
    double* columns = source.BlockValues(source.FindBlock(0, 4));
    for (int e = 0; e < 3; ++e)
        for (int k = 0; k < 6; ++k) {
            rows[6 * e + k] = e == k % 3 ? (k < 3 ? 1.0 : 0.3 * (e + 1)) : 0.0;
            columns[3 * k + e] = rows[6 * e + k];
        }
    const Eigen::MatrixXd a = Dense(source);
    BlockSparseMatrix factor;
    factor.CopyFrom(source);
    factor.SymbolicFactorise(true, 4);
    factor.FinishStructure();
    factor.ZeroValues();
    factor.AddScaled(source, 1.0);
    ASSERT_TRUE(factor.Factorise(1e-18));
    DoubleArray rhs(source.TotalRows()), x;
    for (int k = 0; k < rhs.count(); ++k)
        rhs[k] = k < 24 ? std::sin(1.0 + k) : 0.0;
    factor.Solve(rhs, x);
    const Eigen::VectorXd expected = a.fullPivLu().solve(Eigen::Map<const Eigen::VectorXd>(rhs.data(), rhs.count()));
    for (int k = 0; k < x.count(); ++k)
        EXPECT_NEAR(x[k], expected[k], 1e-10 * (1 + std::fabs(expected[k]))) << k;
}

TEST(BlockSparseMatrix, FillInFollowsThePattern)
{
    const std::vector<int> sizes = {2, 2, 2, 2};
    BlockSparseMatrix tri = Make(sizes, {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 3}, {3, 2}});
    const int before = tri.BlockCount();
    tri.SymbolicFactorise();
    EXPECT_EQ(tri.BlockCount(), before);

    BlockSparseMatrix arrow = Make(sizes, {{0, 1}, {0, 2}, {0, 3}, {1, 0}, {2, 0}, {3, 0}});
    arrow.SymbolicFactorise();
    EXPECT_EQ(arrow.BlockCount(), 16);
}

TEST(BlockSparseMatrix, OneBlockRowIsAPlainLU)
{
    BlockSparseMatrix m = Make({3}, {});
    double* v = m.BlockValues(1);
    const double values[9] = {4, 1, 2, 1, 5, 1, 2, 1, 6};
    std::copy(values, values + 9, v);
    BlockSparseMatrix f;
    f.CopyFrom(m);
    f.SymbolicFactorise();
    f.CopyValues(m);
    ASSERT_TRUE(f.Factorise(0));
    DoubleArray rhs(3), x;
    rhs[0] = 1;
    rhs[1] = 2;
    rhs[2] = 3;
    f.Solve(rhs, x);
    Eigen::Matrix3d a;
    a << 4, 1, 2, 1, 5, 1, 2, 1, 6;
    const Eigen::Vector3d e = a.inverse() * Eigen::Vector3d(1, 2, 3);
    EXPECT_NEAR(x[2], e[2], 1e-14);
    // Doolittle without pivoting: U's first row is A's, L's first column A's over 4.
    EXPECT_EQ(f.BlockValues(1)[3], 0.25);
}

TEST(BlockSparseMatrix, SmallOrLostPivotsFail)
{
    BlockSparseMatrix zero = Make({2}, {});
    zero.BlockValues(1)[0] = 0;
    zero.BlockValues(1)[3] = 1;
    BlockSparseMatrix f;
    f.CopyFrom(zero);
    f.SymbolicFactorise();
    f.CopyValues(zero);
    EXPECT_FALSE(f.Factorise(0));

    // [[1, 1], [1, 1]]: the second pivot vanishes; refused even with tolerance 0.
    BlockSparseMatrix singular = Make({2}, {});
    std::fill(singular.BlockValues(1), singular.BlockValues(1) + 4, 1.0);
    BlockSparseMatrix g;
    g.CopyFrom(singular);
    g.SymbolicFactorise();
    g.CopyValues(singular);
    EXPECT_FALSE(g.Factorise(0));
    // Enlarging the flagged diagonal by 1 + a makes it solvable.
    EXPECT_TRUE(g.FactoriseRegularised(singular, 1e-3, 3, {1, 1}));

    // [[1, 1], [1, 1.0001]]: the second pivot is 1e-4 of its diagonal element.
    singular.BlockValues(1)[3] = 1.0001;
    g.CopyValues(singular);
    EXPECT_FALSE(g.Factorise(1e-3));
    g.CopyValues(singular);
    EXPECT_TRUE(g.Factorise(1e-5));
}

TEST(BlockSparseMatrix, ValueArithmeticBlockByBlock)
{
    const std::vector<int> sizes = {2, 3};
    BlockSparseMatrix a = Make(sizes, {{0, 1}});
    BlockSparseMatrix b = Make(sizes, {{0, 1}, {1, 0}});
    FillValues(a, sizes);
    FillValues(b, sizes);
    const Eigen::MatrixXd before = Dense(b);
    b.AddScaled(a, 2.0);
    EXPECT_LT((Dense(b) - (before + 2 * Dense(a))).cwiseAbs().maxCoeff(), 1e-14);
    b.SubtractValues(a);
    EXPECT_LT((Dense(b) - (before + Dense(a))).cwiseAbs().maxCoeff(), 1e-14);
}

}  // namespace
