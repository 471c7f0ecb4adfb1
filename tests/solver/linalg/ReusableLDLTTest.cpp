// The refactorising LDLᵀ of the Eigen kind against Eigen's own factorisation, on an arrow pattern that
// the minimum degree ordering reorders, over several sets of values of the one pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <Eigen/Dense>

#include "solver/linalg/GMGSolvers.h"

TEST(ReusableLDLT, RefactorisedValuesSolveLikeAFreshFactorisation)
{
    const int n = 9;
    std::vector<Eigen::Triplet<double>> entries;
    // Row and column 0 couple with every other row: ordered last by minimum degree.
    for (int i = 0; i < n; ++i) {
        entries.emplace_back(i, i, 0.0);
        if (i > 0) {
            entries.emplace_back(0, i, 0.0);
            entries.emplace_back(i, 0, 0.0);
        }
        if (i > 1) {
            entries.emplace_back(i - 1, i, 0.0);
            entries.emplace_back(i, i - 1, 0.0);
        }
    }
    Eigen::SparseMatrix<double> a(n, n);
    a.setFromTriplets(entries.begin(), entries.end());
    a.makeCompressed();
    ReusableLDLT reused;
    reused.analyzePattern(a);
    reused.PrepareReuse(a);
    Eigen::VectorXd b(n);
    for (int i = 0; i < n; ++i)
        b[i] = std::sin(1.0 + i);
    for (int round = 0; round < 3; ++round) {
        for (int c = 0; c < n; ++c)
            for (Eigen::SparseMatrix<double>::InnerIterator it(a, c); it; ++it)
                it.valueRef() = it.row() == it.col() ? 20.0 + round + it.row() : 0.3 * std::cos(it.row() + c + round);
        reused.FactorizeReusing(a);
        ASSERT_EQ(reused.info(), Eigen::Success);
        const Eigen::VectorXd x = reused.solve(b);
        const Eigen::VectorXd expected = Eigen::MatrixXd(a).ldlt().solve(b);
        EXPECT_LT((x - expected).norm(), 1e-13) << round;
        EXPECT_TRUE(reused.permutationP().size() > 0);
    }
}
