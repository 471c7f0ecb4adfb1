// The implicit corrector factorises and solves the Newton matrix of independent pieces (atoms coupled only among
// themselves) piece by piece, each piece's atoms in their order and eliminated in the minimum-degree order of its
// own pattern. That gives the whole matrix's solution to the bit only while the whole matrix's order takes each
// piece's atoms in the order the piece alone takes them: the lowest index among equal degrees, the degrees of a
// piece changed only by its own eliminations. A scene of interleaved pieces checks it, and that the solution
// meets the system.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/DoubleArray.h"
#include "solver/linalg/BlockSparseMatrix.h"

namespace {

constexpr int kSize = 6;

// A value of block (row, column), entry e, of the whole matrix's indexes: the diagonal blocks dominant.
double Entry(int row, int column, int e)
{
    const double wave = std::sin(0.37 * row + 1.91 * column + 0.113 * e + 0.5);
    if (row == column && e / kSize == e % kSize)
        return 40 + 3 * wave;
    return wave;
}

struct Scene {
    int atoms = 0;
    std::vector<int> pieceOf;
    std::vector<std::vector<int>> pieces;  // the atoms of each piece, rising
    std::vector<std::pair<int, int>> couples;
};

// Twenty atoms in five pieces of 1, 2, 3, 5 and 9 atoms, their atoms interleaved; within a piece a chain, a
// star on its first atom for the larger ones, and both orders of each couple.
Scene MakeScene()
{
    Scene s;
    const std::vector<int> sizes = {1, 2, 3, 5, 9};
    std::vector<int> left = sizes;
    s.pieces.resize(sizes.size());
    for (int placed = 0; placed < 20;) {
        for (std::size_t p = 0; p < sizes.size(); ++p) {
            const std::size_t piece = (p * 3 + static_cast<std::size_t>(placed)) % sizes.size();
            if (left[piece] == 0)
                continue;
            --left[piece];
            s.pieces[piece].push_back(placed);
            s.pieceOf.push_back(static_cast<int>(piece));
            ++placed;
        }
    }
    s.atoms = 20;
    for (const std::vector<int>& atoms : s.pieces) {
        for (std::size_t k = 0; k + 1 < atoms.size(); ++k)
            s.couples.emplace_back(atoms[k], atoms[k + 1]);
        for (std::size_t k = 2; k < atoms.size() && atoms.size() >= 5; k += 2)
            s.couples.emplace_back(atoms[0], atoms[k]);
    }
    return s;
}

bool Coupled(const std::vector<std::pair<int, int>>& couples, int a, int b)
{
    bool coupled = a == b;
    for (const auto& [p, q] : couples)
        coupled = coupled || (p == a && q == b) || (p == b && q == a);
    return coupled;
}

// The matrix over `atoms` (local index = place in the list), reordered, factorised, and solved for rhs.
bool Solve(const std::vector<int>& atoms, const std::vector<std::pair<int, int>>& couples, const DoubleArray& rhs,
           DoubleArray& out)
{
    std::vector<int> local(64, -1);
    for (std::size_t k = 0; k < atoms.size(); ++k)
        local[static_cast<std::size_t>(atoms[k])] = static_cast<int>(k);
    BlockSparseMatrix m;
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        m.AddBlockRow(kSize);
        m.AddBlockColumn(kSize);
        m.AddBlock(static_cast<int>(k), static_cast<int>(k));
    }
    for (const auto& [a, b] : couples) {
        const int la = local[static_cast<std::size_t>(a)];
        const int lb = local[static_cast<std::size_t>(b)];
        if (la < 0 || lb < 0)
            continue;
        m.AddBlock(la, lb);
        m.AddBlock(lb, la);
    }
    m.FinishStructure();
    m.SymbolicFactorise(true);
    m.FinishStructure();
    // The fill-in blocks stay zero.
    m.ZeroValues();
    for (std::size_t i = 0; i < atoms.size(); ++i)
        for (std::size_t j = 0; j < atoms.size(); ++j)
            if (Coupled(couples, atoms[i], atoms[j])) {
                double* v = m.BlockValues(m.FindBlock(static_cast<int>(i), static_cast<int>(j)));
                for (int e = 0; e < kSize * kSize; ++e)
                    v[e] = Entry(atoms[i], atoms[j], e);
            }
    if (!m.Factorise(1e-18))
        return false;
    m.Solve(rhs, out);
    return true;
}

TEST(NewtonPieces, InterleavedPiecesSolvedApartGiveTheWholeMatrixsSolutionToTheBit)
{
    const Scene s = MakeScene();
    std::vector<int> all;
    for (int a = 0; a < s.atoms; ++a)
        all.push_back(a);
    DoubleArray rhs(kSize * s.atoms);
    for (std::int64_t k = 0; k < rhs.count(); ++k)
        rhs[k] = std::cos(0.71 * static_cast<double>(k)) + 0.25;
    DoubleArray whole;
    ASSERT_TRUE(Solve(all, s.couples, rhs, whole));
    for (const std::vector<int>& atoms : s.pieces) {
        DoubleArray pieceRhs(kSize * static_cast<std::int64_t>(atoms.size()));
        for (std::size_t k = 0; k < atoms.size(); ++k)
            for (int r = 0; r < kSize; ++r)
                pieceRhs[static_cast<std::int64_t>(kSize * k) + r] = rhs[kSize * atoms[k] + r];
        DoubleArray piece;
        ASSERT_TRUE(Solve(atoms, s.couples, pieceRhs, piece));
        for (std::size_t k = 0; k < atoms.size(); ++k)
            for (int r = 0; r < kSize; ++r) {
                ASSERT_EQ(piece[static_cast<std::int64_t>(kSize * k) + r], whole[kSize * atoms[k] + r])
                    << "atom " << atoms[k] << ", row " << r;
            }
    }
    // The solution meets the system: each row of A·x against the right-hand side.
    for (int a = 0; a < s.atoms; ++a)
        for (int r = 0; r < kSize; ++r) {
            double sum = 0;
            for (int b = 0; b < s.atoms; ++b) {
                if (!Coupled(s.couples, a, b))
                    continue;
                for (int c = 0; c < kSize; ++c)
                    sum += Entry(a, b, r * kSize + c) * whole[kSize * b + c];
            }
            EXPECT_NEAR(sum, rhs[kSize * a + r], 1e-12) << "atom " << a << ", row " << r;
        }
}

}  // namespace
