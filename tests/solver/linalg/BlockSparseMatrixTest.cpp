// The block-sparse matrix: structure, fill-in, and its block LU solve against Eigen's dense solves; its fixed-size
// kernels against the generic loops.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory_resource>
#include <optional>
#include <type_traits>
#include <vector>

#include "solver/linalg/BlockSparseKernels.h"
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

// A list of blocks added at once makes what AddBlock on each in turn makes: the same blocks at the same indexes and
// value offsets, each row by rising column, whatever the matrix held before (reordered too).
TEST(BlockSparseMatrix, AddingAListOfBlocksMatchesAddingThemOneByOne)
{
    using Blocks = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        std::vector<int> sizes;  // of the block rows, and of the columns unless given
        std::vector<int> columns;
        Blocks before;   // added one by one first
        bool reordered;  // before ordered and given its fill-in (SymbolicFactorise(true)) ahead of the list
        Blocks list;
    };
    const std::vector<Case> cases = {
        {"empty list", {6, 6, 6}, {}, {{0, 0}, {1, 1}}, false, {}},
        {"into an empty matrix", {6, 3, 6, 1}, {}, {}, false, {{2, 1}, {0, 3}, {2, 0}, {1, 1}, {2, 3}}},
        {"duplicates", {2, 2, 2}, {}, {}, false, {{1, 2}, {0, 0}, {1, 2}, {1, 0}, {0, 0}, {1, 2}, {2, 2}}},
        {"all present already", {3, 3, 3}, {}, {{0, 1}, {2, 2}, {1, 0}}, false, {{1, 0}, {0, 1}, {2, 2}, {0, 1}}},
        {"between present ones",
         {6, 6, 6, 6, 6},
         {},
         {{0, 0}, {0, 4}, {2, 2}, {4, 0}},
         false,
         {{0, 2}, {0, 4}, {0, 3}, {0, 1}, {4, 4}, {4, 0}, {4, 1}, {0, 0}}},
        {"empty rows among full ones",
         {1, 2, 3, 4, 5, 6},
         {},
         {{5, 5}},
         false,
         {{5, 0}, {0, 5}, {5, 3}, {3, 5}, {0, 0}, {5, 1}, {3, 0}, {3, 5}}},
        {"descending columns", {6, 6, 6, 6}, {}, {}, false, {{0, 3}, {0, 2}, {0, 1}, {0, 0}, {3, 3}, {3, 0}}},
        {"rectangular", {2, 5}, {3, 4}, {{1, 0}}, false, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {"reordered arrow",
         {6, 6, 6, 6, 6},
         {},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, 1}, {1, 0}, {0, 2}, {2, 0}, {0, 3}, {3, 0}, {0, 4}, {4, 0}},
         true,
         {{3, 4}, {4, 3}, {1, 1}, {2, 4}, {3, 4}, {4, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto make = [&](bool atOnce) {
            BlockSparseMatrix m;
            for (const int size : c.sizes)
                m.AddBlockRow(size);
            for (const int size : c.columns.empty() ? c.sizes : c.columns)
                m.AddBlockColumn(size);
            for (const auto& [r, k] : c.before)
                m.AddBlock(r, k);
            if (c.reordered)
                m.SymbolicFactorise(true);
            if (atOnce)
                m.AddBlocks(c.list);
            else
                for (const auto& [r, k] : c.list)
                    m.AddBlock(r, k);
            m.FinishStructure();
            return m;
        };
        const BlockSparseMatrix one = make(false);
        const BlockSparseMatrix all = make(true);
        ASSERT_EQ(all.BlockCount(), one.BlockCount());
        ASSERT_EQ(all.ValueCount(), one.ValueCount());
        for (int r = 0; r < one.BlockRowCount(); ++r)
            for (int k = 0; k < one.BlockColumnCount(); ++k) {
                const int b = one.FindBlock(r, k);
                ASSERT_EQ(all.FindBlock(r, k), b) << r << ", " << k;
                if (b) {
                    EXPECT_EQ(all.BlockValues(b) - all.BlockValues(1), one.BlockValues(b) - one.BlockValues(1));
                }
            }
        for (const auto& [r, k] : c.list)
            EXPECT_NE(all.FindBlock(r, k), 0);
        if (c.reordered)
            continue;
        for (int r = 0; r < one.BlockRowCount(); ++r) {
            std::vector<std::pair<int, int>> a, b;
            one.ForEachBlockInRow(r, [&](int column, int block) { a.emplace_back(column, block); });
            all.ForEachBlockInRow(r, [&](int column, int block) { b.emplace_back(column, block); });
            EXPECT_EQ(b, a) << "row " << r;
            EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
        }
    }
}

// Another matrix's structure added makes what adding its blocks one by one in its order makes, where this matrix
// is its start, holds it whole, or neither.
TEST(BlockSparseMatrix, AddingAStructureMatchesAddingItsBlocksOneByOne)
{
    using Blocks = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        Blocks mine;
        Blocks other;
    };
    const std::vector<Case> cases = {
        {"into an empty matrix", {}, {{2, 2}, {0, 1}, {1, 0}, {0, 0}}},
        {"from an empty matrix", {{1, 1}, {0, 2}}, {}},
        {"mine is its start",
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {3, 0}, {0, 3}, {1, 2}}},
        {"it is my start", {{0, 0}, {1, 1}, {2, 3}, {3, 2}}, {{0, 0}, {1, 1}}},
        {"equal", {{0, 0}, {2, 1}}, {{0, 0}, {2, 1}}},
        {"same blocks, other order", {{1, 1}, {0, 0}}, {{0, 0}, {1, 1}, {3, 1}}},
        {"overlapping", {{0, 0}, {3, 3}, {1, 2}}, {{3, 3}, {2, 1}, {1, 2}, {0, 3}, {3, 0}}},
    };
    const std::vector<int> sizes = {6, 3, 6, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto make = [&](const Blocks& blocks) {
            BlockSparseMatrix m;
            for (const int size : sizes) {
                m.AddBlockRow(size);
                m.AddBlockColumn(size);
            }
            for (const auto& [r, k] : blocks)
                m.AddBlock(r, k);
            return m;
        };
        const BlockSparseMatrix other = make(c.other);
        BlockSparseMatrix all = make(c.mine);
        all.AddStructure(other);
        Blocks both = c.mine;
        both.insert(both.end(), c.other.begin(), c.other.end());
        BlockSparseMatrix one = make(both);
        all.FinishStructure();
        one.FinishStructure();
        ASSERT_EQ(all.BlockCount(), one.BlockCount());
        ASSERT_EQ(all.ValueCount(), one.ValueCount());
        for (int r = 0; r < one.BlockRowCount(); ++r) {
            std::vector<std::pair<int, int>> a, b;
            one.ForEachBlockInRow(r, [&](int column, int block) { a.emplace_back(column, block); });
            all.ForEachBlockInRow(r, [&](int column, int block) { b.emplace_back(column, block); });
            EXPECT_EQ(b, a) << "row " << r;
            for (const auto& [column, block] : a)
                EXPECT_EQ(all.BlockValues(block) - all.BlockValues(1), one.BlockValues(block) - one.BlockValues(1));
        }
    }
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

// A resource that counts its blocks outstanding and, when one is given back, overwrites it with NaN: an array
// still read after its storage went shows as NaN.
class PoisoningStorage final : public std::pmr::memory_resource {
public:
    long outstanding = 0;
    long taken = 0;

private:
    void* do_allocate(std::size_t bytes, std::size_t) override
    {
        ++outstanding;
        ++taken;
        return ::operator new(bytes);
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t) override
    {
        --outstanding;
        std::fill_n(static_cast<double*>(p), bytes / sizeof(double), std::numeric_limits<double>::quiet_NaN());
        ::operator delete(p);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

// A matrix on a storage of its own: built, reordered, factorised and solved with its arrays taken from that storage,
// all given back when it goes, with the same bits as the matrix on the heap; a copy constructed from it, and
// one moved from that copy, keep solving after the storage is gone.
TEST(BlockSparseMatrix, AMatrixOnItsOwnStorageSolvesAsOnTheHeap)
{
    const std::vector<int> sizes = {6, 3, 6, 2, 6, 6};
    const std::vector<std::pair<int, int>> pattern = {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {0, 3}, {3, 0}, {0, 4},
                                                      {4, 0}, {0, 5}, {5, 0}, {2, 4}, {3, 2}, {5, 3}};
    BlockSparseMatrix source = Make(sizes, pattern);
    FillValues(source, sizes);
    DoubleArray rhs(source.TotalRows());
    for (int k = 0; k < rhs.count(); ++k)
        rhs[k] = std::sin(1.0 + k);
    const auto factorise = [&](BlockSparseMatrix& factor) {
        factor.CopyFrom(source);
        factor.SymbolicFactorise(true);
        factor.FinishStructure();
        factor.ZeroValues();
        factor.AddScaled(source, 1.0);
        factor.SetSolveSkipsZeroBlocks(true);
        return factor.Factorise(1e-12);
    };
    BlockSparseMatrix onHeap;
    ASSERT_TRUE(factorise(onHeap));
    DoubleArray expected;
    onHeap.Solve(rhs, expected);

    PoisoningStorage storage;
    DoubleArray x;
    std::optional<BlockSparseMatrix> copy;
    {
        BlockSparseMatrix own(&storage);
        ASSERT_TRUE(factorise(own));
        own.Solve(rhs, x);
        EXPECT_GT(storage.taken, 10);
        // The copy takes nothing from the storage.
        const long before = storage.taken;
        copy.emplace(own);
        EXPECT_EQ(storage.taken, before);
    }
    EXPECT_EQ(storage.outstanding, 0);
    ASSERT_EQ(x.count(), expected.count());
    EXPECT_EQ(std::memcmp(x.data(), expected.data(), sizeof(double) * static_cast<std::size_t>(x.count())), 0);
    BlockSparseMatrix moved(std::move(*copy));
    copy.reset();
    DoubleArray again;
    moved.Solve(rhs, again);
    ASSERT_EQ(again.count(), expected.count());
    EXPECT_EQ(std::memcmp(again.data(), expected.data(), sizeof(double) * static_cast<std::size_t>(again.count())), 0);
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

// A saddle-point system whose force blocks are left zero by its values, solved with a right-hand side that is zero
// in the bodies' rows (the system across the joints): the solve that leaves out the zero blocks (and after a few
// solves reads the others by columns) gives a dense solve's answer and the full solve's bits, and after new values
// (the blocks no longer zero) it takes them again.
TEST(BlockSparseMatrix, ASolveWithoutTheZeroBlocksMatchesTheFullSolve)
{
    const std::vector<int> sizes = {6, 6, 6, 3};
    const std::vector<std::pair<int, int>> pattern = {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {3, 0}, {0, 3}, {3, 2}, {2, 3}};
    BlockSparseMatrix source = Make(sizes, pattern);
    const auto fill = [&](double coupling) {
        FillValues(source, sizes);
        for (const auto& [r, c] : std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {1, 2}, {2, 1}}) {
            double* v = source.BlockValues(source.FindBlock(r, c));
            for (int k = 0; k < 36; ++k)
                v[k] *= coupling;
        }
        double* joint = source.BlockValues(source.FindBlock(3, 3));
        for (int k = 0; k < 9; ++k)
            joint[k] = k % 4 == 0 ? -1e-10 : 0.0;
        for (const int body : {0, 2}) {
            double* rows = source.BlockValues(source.FindBlock(3, body));
            double* columns = source.BlockValues(source.FindBlock(body, 3));
            for (int e = 0; e < 3; ++e)
                for (int k = 0; k < 6; ++k) {
                    rows[6 * e + k] = e == k % 3 ? (k < 3 ? (body == 0 ? 1.0 : -1.0) : 0.2 * (e + 1)) : 0.0;
                    columns[3 * k + e] = rows[6 * e + k];
                }
        }
    };
    BlockSparseMatrix skipping;
    skipping.CopyFrom(source);
    skipping.SymbolicFactorise(true, 3);
    skipping.FinishStructure();
    BlockSparseMatrix full;
    full.CopyFrom(skipping);
    skipping.SetSolveSkipsZeroBlocks(true);
    DoubleArray rhs(source.TotalRows()), x, y;
    for (int k = 0; k < rhs.count(); ++k)
        rhs[k] = k < 18 ? 0.0 : std::cos(1.0 + k);
    for (const double coupling : {0.0, 1.0}) {
        fill(coupling);
        for (BlockSparseMatrix* m : {&skipping, &full}) {
            m->CopyValues(source);
            ASSERT_TRUE(m->Factorise(1e-18));
        }
        // Many solves of one factorisation, each reading the kept blocks by columns.
        for (int solve = 0; solve < 40; ++solve) {
            for (int k = 0; k < rhs.count(); ++k)
                rhs[k] = k < 18 ? 0.0 : std::cos(1.0 + k + 0.1 * solve);
            skipping.Solve(rhs, x);
            full.Solve(rhs, y);
            const Eigen::VectorXd expected =
                Dense(source).fullPivLu().solve(Eigen::Map<const Eigen::VectorXd>(rhs.data(), rhs.count()));
            for (int k = 0; k < x.count(); ++k) {
                EXPECT_NEAR(x[k], expected[k], 1e-9 * (1 + std::fabs(expected[k]))) << coupling << " " << k;
                EXPECT_EQ(x[k], y[k]) << coupling << " " << solve << " " << k;
            }
        }
    }
}

// Leading zero rows of the right-hand side leave the blocks in their columns out of the forward substitution; a −0
// after them keeps those blocks in. Here the first unknown is zero, L(1..2, 0) = (−0.5, 0), and the second unknown
// has nothing from the rows after it: with rhs (0, −0, 1) the full forward substitution takes −0 − (−0.5)·(+0) = +0
// there, which leaving the block out would keep as −0. Every bit, signs of zeros included, as the solve that reads
// every block.
TEST(BlockSparseMatrix, ZeroLeadingRowsKeepEveryBitOfTheSolve)
{
    const std::vector<int> sizes = {1, 2};
    BlockSparseMatrix source = Make(sizes, {{0, 1}, {1, 0}});
    const double rows[3][3] = {{2, 1, 0}, {-1, 3, 0}, {0, 1, 4}};
    const auto put = [&](int r, int c, int r0, int c0, int nc) {
        double* v = source.BlockValues(source.FindBlock(r, c));
        for (int i = 0; i < sizes[static_cast<std::size_t>(r)]; ++i)
            for (int j = 0; j < nc; ++j)
                v[i * nc + j] = rows[r0 + i][c0 + j];
    };
    put(0, 0, 0, 0, 1);
    put(0, 1, 0, 1, 2);
    put(1, 0, 1, 0, 1);
    put(1, 1, 1, 1, 2);
    BlockSparseMatrix skipping;
    skipping.CopyFrom(source);
    skipping.SymbolicFactorise();
    skipping.FinishStructure();
    BlockSparseMatrix full;
    full.CopyFrom(skipping);
    skipping.SetSolveSkipsZeroBlocks(true);
    for (BlockSparseMatrix* m : {&skipping, &full}) {
        m->CopyValues(source);
        ASSERT_TRUE(m->Factorise(1e-18));
    }
    const double cases[][3] = {{0.0, -0.0, 1.0}, {0.0, 0.0, 1.0}, {0.0, 1.0, -0.0}, {-0.0, 1.0, 2.0}, {0.0, 2.0, 1.0}};
    for (const auto& b : cases) {
        DoubleArray rhs(3), x, y;
        for (int k = 0; k < 3; ++k)
            rhs[k] = b[k];
        // Twice: the first solve of a factorisation lists its blocks, the next reuses them.
        for (int repeat = 0; repeat < 2; ++repeat) {
            skipping.Solve(rhs, x);
            full.Solve(rhs, y);
            const Eigen::VectorXd expected =
                Dense(source).fullPivLu().solve(Eigen::Map<const Eigen::VectorXd>(rhs.data(), rhs.count()));
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(x[k], expected[k], 1e-14) << b[1] << " " << k;
                EXPECT_EQ(std::signbit(x[k]), std::signbit(y[k])) << b[1] << " " << b[2] << " " << k;
                EXPECT_EQ(0, std::memcmp(&x[k], &y[k], sizeof(double))) << b[1] << " " << b[2] << " " << k;
            }
        }
    }
    // The case the comment works through: +0 in the second unknown.
    DoubleArray rhs(3), x;
    rhs[0] = 0.0;
    rhs[1] = -0.0;
    rhs[2] = 1.0;
    skipping.Solve(rhs, x);
    EXPECT_EQ(x[1], 0.0);
    EXPECT_FALSE(std::signbit(x[1]));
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
    // Each value is b + x·a rounded as one product and one sum, whatever the block's length (4, 6 or 9 values).
    const Eigen::MatrixXd middle = Dense(b);
    b.AddScaled(a, 0.3);
    const Eigen::MatrixXd after = Dense(b), scaled = Dense(a);
    for (int i = 0; i < after.rows(); ++i)
        for (int j = 0; j < after.cols(); ++j) {
            const double product = 0.3 * scaled(i, j);
            EXPECT_EQ(after(i, j), middle(i, j) + product) << i << ' ' << j;
        }
}

// ---- structures of mixed block sizes against Eigen's dense solves ----

struct StructureCase {
    const char* name;
    std::vector<int> sizes;
    std::vector<std::pair<int, int>> pattern;  // off-diagonal blocks; the transposed block is added too
    bool reorder;
    int lateFrom;
    bool symmetric;  // values symmetric, with constraint rows from lateFrom on of diagonal -1e-8 (LDLᵀ)
};

// A fixed pseudo-random sequence in [-0.5, 0.5).
struct Sequence {
    std::uint64_t state;
    double Next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
    }
};

std::vector<std::pair<int, int>> RandomPattern(int rows, int couples, std::uint64_t seed)
{
    Sequence s{seed};
    std::vector<std::pair<int, int>> pattern;
    for (int k = 0; k < couples; ++k) {
        const int r = static_cast<int>((s.Next() + 0.5) * rows);
        const int c = static_cast<int>((s.Next() + 0.5) * rows);
        if (r != c)
            pattern.emplace_back(r, c);
    }
    return pattern;
}

std::vector<std::pair<int, int>> Chain(int rows)
{
    std::vector<std::pair<int, int>> pattern;
    for (int r = 0; r + 1 < rows; ++r)
        pattern.emplace_back(r, r + 1);
    return pattern;
}

std::vector<StructureCase> StructureCases()
{
    std::vector<StructureCase> cases;
    cases.push_back({"chain of 6", {6, 6, 6, 6, 6, 6}, Chain(6), false, -1, false});
    cases.push_back({"chain of 12", {12, 12, 12, 12}, Chain(4), true, -1, false});
    cases.push_back({"sizes 1..12", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, Chain(12), false, -1, false});
    std::vector<std::pair<int, int>> arrow;
    for (int r = 1; r < 7; ++r)
        arrow.emplace_back(0, r);
    cases.push_back({"arrow", {6, 1, 2, 3, 4, 5, 12}, arrow, false, -1, false});
    cases.push_back({"arrow reordered", {6, 1, 2, 3, 4, 5, 12}, arrow, true, -1, false});
    const std::vector<int> mixed = {3, 6, 1, 12, 2, 5, 6, 4, 7, 6, 1, 9, 2, 6, 3};
    cases.push_back({"random", mixed, RandomPattern(15, 25, 7), false, -1, false});
    cases.push_back({"random reordered", mixed, RandomPattern(15, 25, 11), true, -1, false});
    // Four bodies of 6 in a loop and joints of 5, 3, 1, 2 rows and 6 between them, the joints late.
    cases.push_back({"saddle point",
                     {6, 6, 6, 6, 5, 3, 1, 2, 6},
                     {{4, 0}, {4, 1}, {5, 1}, {5, 2}, {6, 2}, {6, 3}, {7, 3}, {7, 0}, {8, 0}, {0, 1}},
                     true,
                     4,
                     true});
    return cases;
}

BlockSparseMatrix MakeCase(const StructureCase& c)
{
    std::vector<std::pair<int, int>> blocks;
    for (auto [r, col] : c.pattern) {
        blocks.emplace_back(r, col);
        blocks.emplace_back(col, r);
    }
    BlockSparseMatrix m = Make(c.sizes, blocks);
    std::vector<int> offset(c.sizes.size() + 1, 0);
    for (std::size_t r = 0; r < c.sizes.size(); ++r)
        offset[r + 1] = offset[r] + c.sizes[r];
    const int n = offset.back();
    // Dense values first (symmetric where asked), then each stored block takes its part.
    Sequence s{42};
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            a(i, j) = s.Next();
    if (c.symmetric)
        a = (a + a.transpose()).eval();
    for (std::size_t r = 0; r < c.sizes.size(); ++r) {
        const bool constraint = c.symmetric && c.lateFrom >= 0 && static_cast<int>(r) >= c.lateFrom;
        for (int i = offset[r]; i < offset[r + 1]; ++i)
            for (int j = offset[r]; j < offset[r + 1]; ++j)
                a(i, j) = constraint ? (i == j ? -1e-8 : 0.0) : (i == j ? 8.0 + 0.1 * i : a(i, j));
    }
    for (int r = 0; r < m.BlockRowCount(); ++r)
        for (int col = 0; col < m.BlockColumnCount(); ++col)
            if (const int b = m.FindBlock(r, col)) {
                const int nr = c.sizes[static_cast<std::size_t>(r)], nc = c.sizes[static_cast<std::size_t>(col)];
                for (int i = 0; i < nr; ++i)
                    for (int j = 0; j < nc; ++j)
                        m.BlockValues(b)[i * nc + j] = a(offset[r] + i, offset[col] + j);
            }
    return m;
}

TEST(BlockSparseMatrix, StructuresOfMixedBlockSizesSolveLikeDenseSolves)
{
    for (const StructureCase& c : StructureCases()) {
        SCOPED_TRACE(c.name);
        const BlockSparseMatrix source = MakeCase(c);
        const Eigen::MatrixXd a = Dense(source);
        BlockSparseMatrix factor;
        factor.CopyFrom(source);
        factor.SymbolicFactorise(c.reorder, c.lateFrom);
        factor.FinishStructure();
        factor.ZeroValues();
        factor.AddScaled(source, 1.0);
        ASSERT_TRUE(factor.Factorise(1e-14));
        DoubleArray rhs(source.TotalRows()), x;
        for (int k = 0; k < rhs.count(); ++k)
            rhs[k] = std::cos(0.7 * k);
        const Eigen::Map<const Eigen::VectorXd> b(rhs.data(), rhs.count());
        const Eigen::VectorXd expected = c.symmetric ? Eigen::VectorXd(a.ldlt().solve(b)) : a.partialPivLu().solve(b);
        factor.Solve(rhs, x);
        ASSERT_EQ(x.count(), rhs.count());
        for (int k = 0; k < x.count(); ++k)
            EXPECT_NEAR(x[k], expected[k], 1e-11 * (1 + expected.cwiseAbs().maxCoeff())) << k;
        // In place, and once more into the same array: the same bits.
        DoubleArray inPlace = rhs;
        factor.Solve(inPlace, inPlace);
        factor.Solve(rhs, x);
        for (int k = 0; k < x.count(); ++k) {
            EXPECT_EQ(inPlace[k], x[k]) << k;
            EXPECT_NEAR(x[k], expected[k], 1e-11 * (1 + expected.cwiseAbs().maxCoeff())) << k;
        }
        // A copy of the factor solves alike, and factorising again from the source gives the same bits.
        BlockSparseMatrix copy;
        copy.CopyFrom(factor);
        DoubleArray y;
        copy.Solve(rhs, y);
        ASSERT_TRUE(factor.FactoriseRegularised(source, 1e-14, 0, {}));
        factor.Solve(rhs, inPlace);
        for (int k = 0; k < x.count(); ++k) {
            EXPECT_EQ(y[k], x[k]) << k;
            EXPECT_EQ(inPlace[k], x[k]) << k;
        }
    }
}

// Two equal block rows [[B, B], [B, B]] (B symmetric positive definite) and a third coupled to the first: the
// second pivot block vanishes, and the factor is refused until the flagged diagonal elements are enlarged by 1 + a.
// The solve is then that of the matrix regularised with one of the tried a = t, 10t, 100t, ...
TEST(BlockSparseMatrix, DependentRowsSolveRegularised)
{
    const std::vector<int> sizes = {3, 3, 5};
    BlockSparseMatrix source = Make(sizes, {{0, 1}, {1, 0}, {0, 2}, {2, 0}});
    const double b[9] = {4, 1, 0.5, 1, 3, 0.25, 0.5, 0.25, 2};
    for (const auto& [r, c] : std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}})
        std::copy(b, b + 9, source.BlockValues(source.FindBlock(r, c)));
    double* third = source.BlockValues(source.FindBlock(2, 2));
    for (int k = 0; k < 25; ++k)
        third[k] = k % 6 == 0 ? 6.0 : 0.1 * (k % 4);
    double* g = source.BlockValues(source.FindBlock(2, 0));
    double* gt = source.BlockValues(source.FindBlock(0, 2));
    for (int k = 0; k < 15; ++k) {
        g[k] = 0.2 * std::sin(1.0 + k);
        gt[(k % 3) * 5 + k / 3] = g[k];
    }
    BlockSparseMatrix factor;
    factor.CopyFrom(source);
    factor.SymbolicFactorise();
    factor.CopyValues(source);
    EXPECT_FALSE(factor.Factorise(1e-3));
    const std::vector<std::uint8_t> flags(11, 1);
    ASSERT_TRUE(factor.FactoriseRegularised(source, 1e-3, 6, flags));
    DoubleArray rhs(11), x;
    for (int k = 0; k < 11; ++k)
        rhs[k] = std::cos(0.3 * k);
    factor.Solve(rhs, x);
    const Eigen::MatrixXd a = Dense(source);
    double closest = 1e300;
    double tried = 1e-3;
    for (int attempt = 0; attempt < 6; ++attempt, tried *= 10) {
        Eigen::MatrixXd regularised = a;
        regularised.diagonal() *= 1 + tried;
        const Eigen::VectorXd expected =
            regularised.partialPivLu().solve(Eigen::Map<const Eigen::VectorXd>(rhs.data(), 11));
        closest = std::min(closest, (Eigen::Map<const Eigen::VectorXd>(x.data(), 11) - expected).cwiseAbs().maxCoeff() /
                                        (1 + expected.cwiseAbs().maxCoeff()));
    }
    EXPECT_LT(closest, 1e-10);
}

TEST(BlockSparseMatrix, ARowWithoutItsDiagonalBlockIsRefused)
{
    BlockSparseMatrix m;
    for (int s : {2, 3}) {
        m.AddBlockRow(s);
        m.AddBlockColumn(s);
    }
    m.AddBlock(0, 0);
    m.AddBlock(0, 1);
    m.AddBlock(1, 0);
    m.FinishStructure();
    m.ZeroValues();
    for (int k = 0; k < 4; ++k)
        m.BlockValues(m.FindBlock(0, 0))[k] = k % 3 == 0 ? 2.0 : 0.0;
    std::fill(m.BlockValues(m.FindBlock(0, 1)), m.BlockValues(m.FindBlock(0, 1)) + 6, 1.0);
    std::fill(m.BlockValues(m.FindBlock(1, 0)), m.BlockValues(m.FindBlock(1, 0)) + 6, 1.0);
    BlockSparseMatrix f;
    f.CopyFrom(m);
    f.SymbolicFactorise();
    f.CopyValues(m);
    EXPECT_FALSE(f.Factorise(0));
    DoubleArray rhs(5), x;
    rhs.fill(1.0);
    f.Solve(rhs, x);
    ASSERT_EQ(x.count(), 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(std::isnan(x[k])) << k;
}

// ---- the fixed-size kernels against the generic loop, bit for bit ----

template <class F>
void ForEachFixedSize(F&& f)
{
    f(std::integral_constant<int, 1>{});
    f(std::integral_constant<int, 2>{});
    f(std::integral_constant<int, 3>{});
    f(std::integral_constant<int, 4>{});
    f(std::integral_constant<int, 5>{});
    f(std::integral_constant<int, 6>{});
    f(std::integral_constant<int, 12>{});
}

std::vector<double> Values(std::size_t n, std::uint64_t seed, double diagonalEvery = 0)
{
    Sequence s{seed};
    std::vector<double> v(n);
    for (std::size_t k = 0; k < n; ++k)
        v[k] = s.Next() * 1e3;
    // Some exact zeros (skipped terms) and, for square blocks, a large diagonal.
    for (std::size_t k = 3; k < n; k += 7)
        v[k] = 0.0;
    if (diagonalEvery > 0)
        for (std::size_t k = 0; k < n; k += static_cast<std::size_t>(diagonalEvery) + 1)
            v[k] = 5e3 + v[k];
    return v;
}

void ExpectSameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0);
}

TEST(BlockSparseKernels, FixedSizesGiveTheGenericLoopsBits)
{
    ForEachFixedSize([](auto size) {
        constexpr int N = decltype(size)::value;
        SCOPED_TRACE(N);
        const auto un = static_cast<std::size_t>(N);
        for (const int other : {1, 3, 6, 7, 12}) {
            const auto uo = static_cast<std::size_t>(other);
            // Solve: a run of products, then the triangles of an N×N diagonal block.
            const std::vector<double> a = Values(un * uo, 1 + uo), y = Values(uo, 2 + uo);
            const std::vector<double> d = Values(un * un, 3, N);
            std::vector<double> fixed = Values(un, 4), generic = fixed;
            blocksparse::RowVector<N> f(fixed.data(), N);
            blocksparse::RowVector<0> g(generic.data(), N);
            for (int pass = 0; pass < 2; ++pass) {
                f.Subtract(a.data(), y.data(), other);
                g.Subtract(a.data(), y.data(), other);
            }
            f.ForwardUnitLower(d.data());
            g.ForwardUnitLower(d.data());
            f.BackwardUpper(d.data());
            g.BackwardUpper(d.data());
            f.End();
            g.End();
            ExpectSameBits(fixed, generic);

            // Factorise: other×N against an N×N triangle, an N-column product, an N-column left solve.
            const std::vector<double> u = Values(un * un, 5, N);
            fixed = Values(uo * un, 6);
            generic = fixed;
            blocksparse::RightUpperSolve<N>(fixed.data(), u.data(), other, N);
            blocksparse::RightUpperSolve<0>(generic.data(), u.data(), other, N);
            ExpectSameBits(fixed, generic);

            const std::vector<double> l = Values(uo * uo, 7), ukm = Values(uo * un, 8);
            fixed = Values(uo * un, 9);
            generic = fixed;
            blocksparse::SubtractBlockProduct<N>(fixed.data(), l.data(), ukm.data(), other, other, N);
            blocksparse::SubtractBlockProduct<0>(generic.data(), l.data(), ukm.data(), other, other, N);
            ExpectSameBits(fixed, generic);

            const std::vector<double> lower = Values(uo * uo, 10, other);
            fixed = Values(uo * un, 11);
            generic = fixed;
            blocksparse::LeftUnitLowerSolve<N>(fixed.data(), lower.data(), other, N);
            blocksparse::LeftUnitLowerSolve<0>(generic.data(), lower.data(), other, N);
            ExpectSameBits(fixed, generic);
        }
        std::vector<double> fixed = Values(un * un, 12, N), generic = fixed;
        std::vector<double> fixedPivots, genericPivots;
        EXPECT_TRUE(blocksparse::DoolittleBlock<N>(fixed.data(), N, [&](int, double p) {
            fixedPivots.push_back(p);
            return true;
        }));
        EXPECT_TRUE(blocksparse::DoolittleBlock<0>(generic.data(), N, [&](int, double p) {
            genericPivots.push_back(p);
            return true;
        }));
        ExpectSameBits(fixed, generic);
        ExpectSameBits(fixedPivots, genericPivots);
    });
}

// The dispatch takes the fixed instance for the common sizes and the generic loop for the rest.
TEST(BlockSparseKernels, DispatchFallsBackToTheGenericLoop)
{
    for (int n = 0; n <= 13; ++n) {
        int chosen = -1;
        blocksparse::WithBlockSize(n, [&](auto size) { chosen = decltype(size)::value; });
        EXPECT_EQ(chosen, (n >= 1 && n <= 6) || n == 12 ? n : 0) << n;
    }
}

}  // namespace
