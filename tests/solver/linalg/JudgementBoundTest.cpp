// The bound by which GMGSolver_Eigen leaves out its geometric judgement of dependent rows: in one order
// of elimination, no row dropped, the relative pivots of J·Jᵀ are at least those of G = J·M⁻¹·Jᵀ times
// λmin/λmax of M⁻¹, and at most those of G over λmin/λmax. Checked on random rows and block-diagonal positive definite
// M⁻¹ by Eigen's dense Cholesky alone (without pivoting: the rows are eliminated in their own order); and the smallest
// relative pivot that the sparse factorisation reports, against the same Cholesky in its order.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <vector>

#include "solver/linalg/GMGSolvers.h"

namespace {

// Per row the pivot of the Cholesky factorisation over its diagonal entry.
Eigen::VectorXd RelativePivotsOf(const Eigen::MatrixXd& a)
{
    const Eigen::LLT<Eigen::MatrixXd> llt(a);
    EXPECT_EQ(llt.info(), Eigen::Success);
    const Eigen::MatrixXd l = llt.matrixL();
    return (l.diagonal().array().square() / a.diagonal().array()).matrix();
}

TEST(JudgementBound, RelativePivotsOfTheRowsProductsBoundThoseOfG)
{
    std::mt19937 random(20261230);
    std::uniform_real_distribution<double> uniform(-1, 1);
    double closest = INFINITY;
    int small = 0;
    for (int trial = 0; trial < 500; ++trial) {
        const int atoms = 1 + trial % 4;
        const int columns = 6 * atoms;
        // At most as many rows as columns, so that they are independent.
        const int n = 1 + (trial * 7) % columns;
        // M⁻¹: per atom a turned diagonal of eigenvalues over four decades.
        Eigen::MatrixXd w = Eigen::MatrixXd::Zero(columns, columns);
        for (int a = 0; a < atoms; ++a) {
            const Eigen::MatrixXd turn = Eigen::MatrixXd::NullaryExpr(6, 6, [&] { return uniform(random); });
            const Eigen::MatrixXd q = Eigen::HouseholderQR<Eigen::MatrixXd>(turn).householderQ();
            Eigen::VectorXd values(6);
            for (int k = 0; k < 6; ++k)
                values[k] = std::pow(10.0, 2 * uniform(random));
            w.block(6 * a, 6 * a, 6, 6) = q * values.asDiagonal() * q.transpose();
        }
        // The rows: each on one or two atoms (a joint's), some of them close to a combination of the rows
        // before (a mechanism near a singular position): J = T·B, B random, T lower triangular with a
        // small diagonal entry in such a row and its combination of the other rows before it.
        Eigen::MatrixXd b(n, columns);
        do {
            b.setZero();
            for (int r = 0; r < n; ++r) {
                const int first = static_cast<int>(random() % atoms);
                const int second = static_cast<int>(random() % atoms);
                for (int c = 0; c < 6; ++c) {
                    b(r, 6 * first + c) = uniform(random);
                    b(r, 6 * second + c) += uniform(random);
                }
            }
        } while (Eigen::FullPivLU<Eigen::MatrixXd>(b).rank() < n);
        Eigen::MatrixXd t = Eigen::MatrixXd::Identity(n, n);
        for (int r = 1; r < n; ++r)
            if (random() % 3 == 0) {
                t(r, r) = std::pow(10.0, -3 + 3 * (uniform(random) + 1) / 2);
                for (int e = 0; e < r; ++e)
                    if (t(e, e) == 1)
                        t(r, e) = uniform(random);
            }
        const Eigen::MatrixXd j = t * b;
        const Eigen::VectorXd eigenvalues = Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(w).eigenvalues();
        const double spread = eigenvalues.minCoeff() / eigenvalues.maxCoeff();
        const Eigen::VectorXd geometric = RelativePivotsOf(j * j.transpose());
        const Eigen::VectorXd inertial = RelativePivotsOf(j * w * j.transpose());
        for (int k = 0; k < n; ++k) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << " row " << k);
            EXPECT_GE(geometric[k], inertial[k] * spread * (1 - 1e-9));
            // And from above, by which a row that G drops is one that J·Jᵀ drops.
            EXPECT_LE(geometric[k], inertial[k] / spread * (1 + 1e-9));
            closest = std::min(closest, geometric[k] / (inertial[k] * spread));
            small += geometric[k] < 1e-4;
        }
    }
    // Rows near dependence were met, and the bound is not idle.
    EXPECT_GT(small, 20);
    EXPECT_LT(closest, 1e3);
}

// The bound is reached: rows (1, 0) and (1, ε) with M⁻¹ = diag(λmin, λmax). The second row lies along the
// light direction, its distance from the first along the heavy one: its relative pivot is ε²/(1 + ε²) in
// J·Jᵀ and λmax·ε²/(λmin + λmax·ε²) in G, their ratio λmin/λmax as ε falls.
TEST(JudgementBound, TheSpreadOfTheInverseMassCannotBeSpared)
{
    for (const double spread : {1e-2, 1e-5}) {
        const double eps = 1e-4;
        Eigen::Matrix2d j;
        j << 1, 0, 1, eps;
        const Eigen::Matrix2d w = Eigen::Vector2d(spread, 1).asDiagonal();
        const double geometric = RelativePivotsOf(j * j.transpose())[1];
        const double inertial = RelativePivotsOf(j * w * j.transpose())[1];
        const double e2 = eps * eps;
        EXPECT_NEAR(geometric, e2 / (1 + e2), 1e-6 * e2);
        EXPECT_NEAR(inertial, e2 / (spread + e2), 1e-6 * e2 / spread);
        EXPECT_NEAR(geometric / (inertial * spread), (spread + e2) / (spread * (1 + e2)), 1e-6);
        EXPECT_LT(geometric / (inertial * spread), 1.01);
    }
}

// A chain (each row coupled to the next: the envelope) and a binary tree (row i coupled to row (i − 1)/2:
// rows of L with gaps), of values that make some pivots small beside their diagonal: the smallest relative
// pivot that the factorisation dropping dependent rows reports is Cholesky's in the order of the elimination.
TEST(JudgementBound, TheSparseFactorisationReportsItsSmallestRelativePivot)
{
    for (const bool tree : {false, true}) {
        SCOPED_TRACE(tree ? "tree" : "chain");
        const int n = 40;
        Eigen::MatrixXd g = Eigen::MatrixXd::Zero(n, n);
        for (int i = 0; i < n; ++i)
            g(i, i) = 1;
        for (int i = 1; i < n; ++i) {
            const int parent = tree ? (i - 1) / 2 : i - 1;
            // Couplings near the largest that keep G positive definite: pivots well below their diagonals.
            g(i, parent) = g(parent, i) = (tree ? 0.34 : 0.49) * (0.9 + 0.1 * std::sin(i));
        }
        std::vector<Eigen::Triplet<double>> entries;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (g(i, j) != 0)
                    entries.emplace_back(i, j, g(i, j));
        Eigen::SparseMatrix<double> a(n, n);
        a.setFromTriplets(entries.begin(), entries.end());
        a.makeCompressed();
        ReusableLDLT ldlt;
        ldlt.analyzePattern(a);
        ldlt.PrepareReuse(a);
        EXPECT_EQ(ldlt.Envelope(), !tree);
        ASSERT_TRUE(ldlt.FactorizeDroppingDependent(a, 1e-14));
        ASSERT_EQ(ldlt.DependentRows(), 0);
        // The matrix in the order of the elimination: row P(i) is row i.
        Eigen::MatrixXd ordered(n, n);
        const auto& p = ldlt.permutationP().indices();
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                ordered(p[i], p[j]) = g(i, j);
        const double expected = RelativePivotsOf(ordered).minCoeff();
        EXPECT_LT(expected, 0.8);
        EXPECT_NEAR(ldlt.SmallestPivotShare(), expected, 1e-12);
    }
}

}  // namespace
