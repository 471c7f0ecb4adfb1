// The refactorising LDLᵀ of the Eigen kind against Eigen's own factorisation, on an arrow pattern that
// the minimum degree ordering reorders, over several sets of values of the one pattern; and its
// factorisation that drops dependent rows, on the envelope of a chain's or a loop's rows and on the
// general sparse pattern, against Eigen's dense solve of the independent rows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <tuple>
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

namespace {

// G = J·M⁻¹·Jᵀ of joints between bodies of six freedoms, each joint `rows` generic rows on its two
// bodies: joint k holds body k on body parent[k] (−1: the ground, whose columns are left out), and each
// closing joint two bodies of the tree. Extra rows copy a row, or a combination of two rows of one joint
// with a small change, onto the same bodies.
struct JointSystem {
    int bodies = 0;
    std::vector<std::pair<int, int>> rowBodies;  // per row its two bodies (−1: the ground)
    Eigen::MatrixXd jacobian;                    // rows × 6·bodies

    JointSystem(const std::vector<int>& parents, const std::vector<std::pair<int, int>>& closing, int rows)
    {
        bodies = static_cast<int>(parents.size());
        for (std::size_t k = 0; k < parents.size(); ++k)
            for (int r = 0; r < rows; ++r)
                rowBodies.emplace_back(parents[k], static_cast<int>(k));
        for (const auto& ends : closing)
            for (int r = 0; r < rows; ++r)
                rowBodies.push_back(ends);
        jacobian = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(rowBodies.size()), 6 * bodies);
        for (Eigen::Index r = 0; r < jacobian.rows(); ++r)
            for (int side = 0; side < 2; ++side) {
                const int body = side == 0 ? rowBodies[static_cast<std::size_t>(r)].first
                                           : rowBodies[static_cast<std::size_t>(r)].second;
                if (body < 0)
                    continue;
                for (int c = 0; c < 6; ++c)
                    jacobian(r, 6 * body + c) = std::sin(1.7 * static_cast<double>(r) + 0.9 * c + 0.4 * side) +
                                                (side == 0 ? -0.3 : 0.5) * (c == r % 6);
            }
    }

    // A chain of `joints` on the ground, closed back to the ground by one more joint if `closed`.
    static JointSystem Chain(int joints, int rows, bool closed)
    {
        std::vector<int> parents;
        for (int k = 0; k < joints; ++k)
            parents.push_back(k - 1);
        return JointSystem(
            parents, closed ? std::vector<std::pair<int, int>>{{joints - 1, -1}} : std::vector<std::pair<int, int>>{},
            rows);
    }

    // A row that is `from` plus `weight` times `other` (of the same bodies), plus `change` times a
    // generic row.
    void AddRow(int from, int other, double weight, double change)
    {
        const Eigen::Index n = jacobian.rows();
        jacobian.conservativeResize(n + 1, Eigen::NoChange);
        jacobian.row(n) = jacobian.row(from) + weight * jacobian.row(other);
        for (Eigen::Index c = 0; c < jacobian.cols(); ++c)
            if (jacobian(from, c) != 0)
                jacobian(n, c) += change * std::cos(2.3 * static_cast<double>(c));
        rowBodies.push_back(rowBodies[static_cast<std::size_t>(from)]);
    }

    Eigen::VectorXd InverseMass() const
    {
        Eigen::VectorXd inverseMass(6 * bodies);
        for (int c = 0; c < 6 * bodies; ++c)
            inverseMass[c] = c % 6 < 3 ? 1.0 / (1.0 + 0.1 * (c / 6)) : 1.0 / (0.05 + 0.01 * (c % 6));
        return inverseMass;
    }

    Eigen::MatrixXd G() const { return jacobian * InverseMass().asDiagonal() * jacobian.transpose(); }

    // The pattern of G: rows whose joints share a moving body, both triangles.
    Eigen::SparseMatrix<double> Pattern(const Eigen::MatrixXd& g) const
    {
        std::vector<Eigen::Triplet<double>> entries;
        const auto n = static_cast<int>(rowBodies.size());
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const auto [a, b] = rowBodies[static_cast<std::size_t>(i)];
                const auto [c, d] = rowBodies[static_cast<std::size_t>(j)];
                const bool shared = (a >= 0 && (a == c || a == d)) || (b >= 0 && (b == c || b == d));
                if (i == j || shared)
                    entries.emplace_back(i, j, g(i, j));
            }
        Eigen::SparseMatrix<double> s(n, n);
        s.setFromTriplets(entries.begin(), entries.end());
        s.makeCompressed();
        return s;
    }
};

// D·G·D for D = diag(scale), its values put into the pattern of a.
Eigen::MatrixXd PutScaled(const Eigen::MatrixXd& g, const Eigen::VectorXd& scale, Eigen::SparseMatrix<double>& a)
{
    const Eigen::MatrixXd gr = scale.asDiagonal() * g * scale.asDiagonal();
    for (int col = 0; col < a.outerSize(); ++col)
        for (Eigen::SparseMatrix<double>::InnerIterator it(a, col); it; ++it)
            it.valueRef() = gr(it.row(), col);
    return gr;
}

struct DroppingCase {
    const char* name;
    JointSystem system;
    // Extra rows: (from, other, weight, change).
    std::vector<std::tuple<int, int, double, double>> extra;
    bool envelope;  // the factorisation runs on the envelope
    int dependent;  // rows dropped
};

}  // namespace

// Each system (chains, closed loops, trees with and without loops; repeated rows, combinations of rows,
// rows within 1e-9 of others that must be dropped and one 1e-3 from another that must be kept) is
// factorised with its dependent rows dropped (pivot below 1e-10 of its diagonal) and solved for a
// right-hand side that G reaches. The rows dropped are those whose row of J, in the order of elimination,
// lies in the span of the rows before it; their multipliers are zero, and the others are Eigen's dense
// solution of the system on the independent rows alone. A factorisation that kept a dependent row would
// give it a multiplier of the size of 1 over the rounding of its pivot. Off the envelope the systems are
// factorised by rows of L and again with the up-looking factorisation that larger ones fall back to.
TEST(ReusableLDLT, DropsTheDependentRowsAndSolvesTheOthersAsTheDenseSolve)
{
    // A comb: a spine of bodies on the ground, each with a tooth of two bodies hanging from it.
    std::vector<int> comb;
    for (int k = 0; k < 5; ++k) {
        comb.push_back(k == 0 ? -1 : 3 * (k - 1));
        comb.push_back(3 * k);
        comb.push_back(3 * k + 1);
    }
    const std::vector<DroppingCase> cases = {
        {"chain of 8 joints of 5 rows", JointSystem::Chain(8, 5, false), {}, true, 0},
        {"chain of 16 joints of 3 rows", JointSystem::Chain(16, 3, false), {}, true, 0},
        {"closed loop of 6 joints of 5 rows", JointSystem::Chain(5, 5, true), {}, true, 0},
        {"closed loop of 7 joints of 6 rows", JointSystem::Chain(6, 6, true), {}, true, 6},
        {"chain with a repeated row", JointSystem::Chain(10, 5, false), {{22, 22, 0.0, 0.0}}, true, 1},
        {"chain with a combination of two rows", JointSystem::Chain(10, 5, false), {{31, 33, -0.7, 0.0}}, true, 1},
        {"chain with two rows within 1e-9 of others",
         JointSystem::Chain(10, 5, false),
         {{3, 3, 0.0, 1e-9}, {41, 43, 0.5, 1e-9}},
         true,
         2},
        {"chain with a row 1e-3 from another", JointSystem::Chain(10, 5, false), {{12, 12, 0.0, 1e-3}}, true, 0},
        {"closed loop of 12 joints with a repeated row",
         JointSystem::Chain(11, 4, true),
         {{17, 18, 1.0, 0.0}},
         true,
         1},
        {"comb with a repeated row", JointSystem(comb, {}, 3), {{20, 20, 0.0, 0.0}}, false, 1},
        {"comb with loops from tooth to tooth", JointSystem(comb, {{4, 10}, {1, 13}}, 3), {}, false, 0},
    };
    for (const DroppingCase& c : cases)
        for (const bool upLooking : {false, true}) {
            if (upLooking && c.envelope)
                continue;
            SCOPED_TRACE(std::string(c.name) + (upLooking ? ", up-looking" : ""));
            JointSystem system = c.system;
            for (const auto& [from, other, weight, change] : c.extra)
                system.AddRow(from, other, weight, change);
            const Eigen::MatrixXd g = system.G();
            const auto n = static_cast<int>(g.rows());
            Eigen::SparseMatrix<double> a = system.Pattern(g);
            ReusableLDLT ldlt;
            if (upLooking)
                ldlt.LimitRowTerms(0);
            ldlt.analyzePattern(a);
            ldlt.PrepareReuse(a);
            EXPECT_EQ(ldlt.Envelope(), c.envelope);
            EXPECT_EQ(ldlt.ByRows(), !c.envelope && !upLooking);
            // The expected dependent rows, in the order of elimination: those whose row of J·M^(−1/2) (whose
            // products are G) lies within 1e-6 of its length in the span of the rows before it.
            std::vector<int> original(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i)
                original[static_cast<std::size_t>(ldlt.permutationP().indices()[i])] = i;
            const Eigen::MatrixXd w = system.jacobian * system.InverseMass().cwiseSqrt().asDiagonal();
            std::vector<Eigen::VectorXd> basis;
            std::set<int> dependent;
            for (int k = 0; k < n; ++k) {
                const int i = original[static_cast<std::size_t>(k)];
                Eigen::VectorXd v = w.row(i).transpose();
                for (int pass = 0; pass < 2; ++pass)
                    for (const Eigen::VectorXd& q : basis)
                        v -= q.dot(v) * q;
                if (v.norm() <= 1e-6 * w.row(i).norm())
                    dependent.insert(i);
                else
                    basis.push_back(v / v.norm());
            }
            ASSERT_EQ(static_cast<int>(dependent.size()), c.dependent);
            Eigen::VectorXd z(n);
            for (int i = 0; i < n; ++i)
                z[i] = std::cos(0.7 * i) + 0.2;
            for (int round = 0; round < 2; ++round) {
                // The second round refactorises the pattern with its rows and columns scaled: the same rows
                // depend on the others.
                Eigen::VectorXd scale = Eigen::VectorXd::Ones(n);
                for (int i = 0; round > 0 && i < n; ++i)
                    scale[i] = 0.5 + 0.1 * (i % 7);
                const Eigen::MatrixXd gr = PutScaled(g, scale, a);
                const Eigen::VectorXd b = gr * z;
                ASSERT_TRUE(ldlt.FactorizeDroppingDependent(a, 1e-10));
                EXPECT_EQ(ldlt.DependentRows(), c.dependent);
                Eigen::VectorXd x(n);
                ldlt.SolveInto(b.data(), x.data());
                std::vector<int> kept;
                for (int i = 0; i < n; ++i)
                    if (dependent.count(i))
                        EXPECT_EQ(x[i], 0.0) << "dropped row " << i;
                    else
                        kept.push_back(i);
                const auto m = static_cast<Eigen::Index>(kept.size());
                Eigen::MatrixXd reduced(m, m);
                Eigen::VectorXd rhs(m);
                for (Eigen::Index r = 0; r < m; ++r) {
                    rhs[r] = b[kept[static_cast<std::size_t>(r)]];
                    for (Eigen::Index s = 0; s < m; ++s)
                        reduced(r, s) = gr(kept[static_cast<std::size_t>(r)], kept[static_cast<std::size_t>(s)]);
                }
                const Eigen::VectorXd expected = reduced.ldlt().solve(rhs);
                // Two solutions differ by the rounding times the condition of the independent rows.
                const Eigen::VectorXd lambda = Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(reduced).eigenvalues();
                const double bound = 100 * 1e-16 * lambda[m - 1] / lambda[0] * expected.lpNorm<Eigen::Infinity>();
                for (Eigen::Index r = 0; r < m; ++r)
                    EXPECT_NEAR(x[kept[static_cast<std::size_t>(r)]], expected[r], bound)
                        << "row " << kept[static_cast<std::size_t>(r)];
                const Eigen::VectorXd residual = gr * x - b;
                EXPECT_LT(residual.lpNorm<Eigen::Infinity>(), 1e-9 * (1 + b.lpNorm<Eigen::Infinity>()));
            }
        }
}

// A pivot that is not a finite number fails the envelope's factorisation wherever it falls: G of a chain of 45 or 40
// rows (an odd count and an even one) with a NaN or an infinite value on the diagonal of the first, a middle or the
// last row, or a NaN beside the diagonal, is refused as a numerical issue, and the same pattern with G's own values
// factorises again after it.
TEST(ReusableLDLT, EnvelopeRefusesPivotsThatAreNotFiniteNumbers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const int joints : {9, 8}) {
        const JointSystem system = JointSystem::Chain(joints, 5, false);
        const Eigen::MatrixXd g = system.G();
        const auto n = static_cast<int>(g.rows());
        const Eigen::VectorXd ones = Eigen::VectorXd::Ones(n);
        Eigen::SparseMatrix<double> a = system.Pattern(g);
        ReusableLDLT ldlt;
        ldlt.analyzePattern(a);
        ldlt.PrepareReuse(a);
        ASSERT_TRUE(ldlt.Envelope());
        struct Bad {
            int row, column;
            double value;
        };
        const Bad cases[] = {{0, 0, nan},         {n / 2, n / 2, inf},     {n - 1, n - 1, nan},
                             {n - 1, n - 1, inf}, {n / 2 + 1, n / 2, nan}, {0, 0, -inf}};
        for (const Bad& bad : cases) {
            SCOPED_TRACE(std::to_string(n) + " rows, (" + std::to_string(bad.row) + ", " + std::to_string(bad.column) +
                         ") = " + std::to_string(bad.value));
            Eigen::MatrixXd broken = g;
            broken(bad.row, bad.column) = broken(bad.column, bad.row) = bad.value;
            PutScaled(broken, ones, a);
            EXPECT_FALSE(ldlt.FactorizeDroppingDependent(a, 1e-10));
            EXPECT_EQ(ldlt.info(), Eigen::NumericalIssue);
            PutScaled(g, ones, a);
            EXPECT_TRUE(ldlt.FactorizeDroppingDependent(a, 1e-10));
            EXPECT_EQ(ldlt.info(), Eigen::Success);
        }
    }
}

// Long chains and a chain closed to the ground, of a few hundred rows: their joints couple each only with
// the joints before and after it, an order of elimination along the chain fills nothing, and the ordering
// leaves L exactly the entries of A below the diagonal; a loop closed from body to body fills at most the
// rows (joint after joint) of the cycle it closes. A comb of as many rows is factorised as well. Refactorised over
// three sets of values, the solve matches Eigen's dense solve: a factorisation that kept a filled-in value of the
// previous round, or read a value it had overwritten, would not.
TEST(ReusableLDLT, LongChainsAndTreesRefactoriseWithoutFillAsTheDenseSolve)
{
    std::vector<int> comb;
    for (int k = 0; k < 25; ++k) {
        comb.push_back(k == 0 ? -1 : 3 * (k - 1));
        comb.push_back(3 * k);
        comb.push_back(3 * k + 1);
    }
    std::vector<int> line;
    for (int k = 0; k < 40; ++k)
        line.push_back(k - 1);
    struct Case {
        const char* name;
        JointSystem system;
        int envelope;       // 1: the factorisation runs on the envelope, 0: not, −1: either
        std::int64_t fill;  // at most, beyond A's entries below the diagonal; −1: not checked
    };
    const std::vector<Case> cases = {
        {"chain of 60 joints of 5 rows", JointSystem::Chain(60, 5, false), 1, 0},
        {"chain of 100 joints of 3 rows", JointSystem::Chain(100, 3, false), 1, 0},
        // Blocks of other sizes along a chain (each joint's rows start at the rows of the joint before it).
        {"chain of 30 joints of 1 row", JointSystem::Chain(30, 1, false), 1, 0},
        {"chain of 30 joints of 2 rows", JointSystem::Chain(30, 2, false), 1, 0},
        {"chain of 30 joints of 4 rows", JointSystem::Chain(30, 4, false), 1, 0},
        {"chain of 40 joints of 5 rows closed to the ground", JointSystem::Chain(40, 5, true), 1, 0},
        // A tree has an order without fill too (leaves first), which the approximate minimum degree
        // ordering does not find; its factor is checked against the dense solve only.
        {"comb of 75 bodies, joints of 3 rows", JointSystem(comb, {}, 3), -1, -1},
        // The closing joint couples with the joints on bodies 0 and 39: a cycle of 41 joints, which an
        // elimination along it fills with one block per joint but the last three.
        {"chain of 40 joints of 5 rows closed from body 39 to body 0", JointSystem(line, {{39, 0}}, 5), 1,
         (41 - 3) * 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Eigen::MatrixXd g = c.system.G();
        const auto n = static_cast<int>(g.rows());
        Eigen::SparseMatrix<double> a = c.system.Pattern(g);
        ReusableLDLT ldlt;
        ldlt.analyzePattern(a);
        ldlt.PrepareReuse(a);
        if (c.envelope >= 0) {
            EXPECT_EQ(ldlt.Envelope(), c.envelope == 1);
        }
        const std::int64_t below = (a.nonZeros() - n) / 2;
        EXPECT_GE(ldlt.FactorNonZeros(), below);
        if (c.fill >= 0) {
            EXPECT_LE(ldlt.FactorNonZeros(), below + c.fill);
        }
        Eigen::VectorXd z(n);
        for (int i = 0; i < n; ++i)
            z[i] = std::sin(0.3 * i) - 0.1;
        for (int round = 0; round < 3; ++round) {
            Eigen::VectorXd scale(n);
            for (int i = 0; i < n; ++i)
                scale[i] = round == 0 ? 1.0 : 0.4 + 0.15 * ((i * (round + 2)) % 9);
            const Eigen::MatrixXd gr = PutScaled(g, scale, a);
            const Eigen::VectorXd b = gr * z;
            ASSERT_TRUE(ldlt.FactorizeDroppingDependent(a, 1e-10));
            EXPECT_EQ(ldlt.DependentRows(), 0);
            Eigen::VectorXd x(n);
            ldlt.SolveInto(b.data(), x.data());
            const Eigen::VectorXd expected = gr.ldlt().solve(b);
            // The systems' condition numbers stay below 2e6: the two solutions differ by less than 1e-9.
            EXPECT_LT((x - expected).lpNorm<Eigen::Infinity>(), 1e-9 * expected.lpNorm<Eigen::Infinity>())
                << "round " << round;
        }
    }
}

// Off the envelope the factorisation that drops dependent rows goes by rows of L, each entry a sum over only
// the columns its row shares with the row of the entry's column, and so does the solve forward. Without a
// dependent row it does the operations of Eigen's own up-looking factorisation in its order, and the solve
// those of the solve by columns: L, D and the solution are the same to the last bit, whether the rows of L
// reach their columns in increasing order or not. Combs of joints (a spine with teeth of two bodies), some
// with rows near others on the same bodies or loops from tooth to tooth, are refactorised over rounds of
// values; the dense solve bounds the solution. The rows of a joint that share their columns and terms are
// factorised together (a vehicle's body on four legs of two bodies, their feet held on the ground).
TEST(ReusableLDLT, FactorisationByRowsIsEigensToTheLastBit)
{
    const auto comb = [](int teeth) {
        std::vector<int> parents;
        for (int k = 0; k < teeth; ++k) {
            parents.push_back(k == 0 ? -1 : 3 * (k - 1));
            parents.push_back(3 * k);
            parents.push_back(3 * k + 1);
        }
        return parents;
    };
    struct Case {
        const char* name;
        JointSystem system;
        std::vector<std::tuple<int, int, double, double>> extra;
    };
    // Under the minimum degree ordering the first five reach their columns in increasing order, the two with
    // loops not.
    const std::vector<Case> cases = {
        {"comb of 15 bodies with a row 1e-3 from another", JointSystem(comb(5), {}, 3), {{20, 20, 0.0, 1e-3}}},
        {"comb of 15 bodies with a row 1e-3 from another near the spine",
         JointSystem(comb(5), {}, 3),
         {{10, 10, 0.0, 1e-3}}},
        {"comb of 15 bodies with two rows near others",
         JointSystem(comb(5), {}, 3),
         {{20, 20, 0.0, 1e-3}, {40, 40, 0.0, 1e-2}}},
        {"comb of 18 bodies with a row 1e-3 from another", JointSystem(comb(6), {}, 3), {{20, 20, 0.0, 1e-3}}},
        {"comb of 21 bodies with a row 1e-3 from another", JointSystem(comb(7), {}, 3), {{20, 20, 0.0, 1e-3}}},
        {"comb of 24 bodies with loops from tooth to tooth", JointSystem(comb(8), {{4, 10}, {1, 13}}, 3), {}},
        {"comb of 24 bodies, joints of 5 rows, a loop", JointSystem(comb(8), {{7, 20}}, 5), {}},
        {"body with four legs of two bodies, their feet held on the ground, joints of 4 rows",
         JointSystem({-1, 0, 1, 0, 3, 0, 5, 0, 7}, {{2, -1}, {4, -1}, {6, -1}, {8, -1}}, 4),
         {}},
        {"body with four wheels on four knuckles held on the ground, joints of 4 rows",
         JointSystem({-1, 0, 0, 0, 0, 1, 2, 3, 4}, {{5, -1}, {6, -1}, {7, -1}, {8, -1}}, 4),
         {}},
    };
    int byRows = 0, blocks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JointSystem system = c.system;
        for (const auto& [from, other, weight, change] : c.extra)
            system.AddRow(from, other, weight, change);
        const Eigen::MatrixXd g = system.G();
        const auto n = static_cast<int>(g.rows());
        Eigen::SparseMatrix<double> a = system.Pattern(g);
        ReusableLDLT rows, columns;
        for (ReusableLDLT* ldlt : {&rows, &columns}) {
            ldlt->analyzePattern(a);
            ldlt->PrepareReuse(a);
        }
        if (!rows.ByRows())
            continue;
        ++byRows;
        blocks += rows.LargestRowBlock() > 1 ? 1 : 0;
        Eigen::VectorXd z(n);
        for (int i = 0; i < n; ++i)
            z[i] = std::cos(0.45 * i) + 0.3;
        for (int round = 0; round < 3; ++round) {
            Eigen::VectorXd scale(n);
            for (int i = 0; i < n; ++i)
                scale[i] = 0.5 + 0.125 * ((i * (round + 3)) % 7);
            const Eigen::MatrixXd gr = PutScaled(g, scale, a);
            const Eigen::VectorXd b = gr * z;
            ASSERT_TRUE(rows.FactorizeDroppingDependent(a, 1e-10));
            ASSERT_EQ(rows.DependentRows(), 0);
            columns.FactorizeReusing(a);
            ASSERT_EQ(columns.info(), Eigen::Success);
            const Eigen::SparseMatrix<double> lr = rows.matrixL();
            const Eigen::SparseMatrix<double> lc = columns.matrixL();
            ASSERT_EQ(lr.nonZeros(), lc.nonZeros());
            for (int col = 0; col < n; ++col) {
                EXPECT_EQ(rows.vectorD()[col], columns.vectorD()[col]) << "D " << col << " round " << round;
                Eigen::SparseMatrix<double>::InnerIterator ir(lr, col), ic(lc, col);
                for (; ir && ic; ++ir, ++ic) {
                    ASSERT_EQ(ir.row(), ic.row());
                    EXPECT_EQ(ir.value(), ic.value()) << "L " << ir.row() << ", " << col << " round " << round;
                }
            }
            Eigen::VectorXd xr(n), xc(n);
            rows.SolveInto(b.data(), xr.data());
            columns.SolveInto(b.data(), xc.data());
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(xr[i], xc[i]) << "x " << i << " round " << round;
            // In place (the solver's output may be its right-hand side): b is read whole before x is written.
            Eigen::VectorXd xi = b;
            rows.SolveInto(xi.data(), xi.data());
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(xi[i], xr[i]) << "x in place " << i << " round " << round;
            const Eigen::VectorXd expected = gr.ldlt().solve(b);
            const Eigen::VectorXd lambda = Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(gr).eigenvalues();
            const double bound = 100 * 1e-16 * lambda[n - 1] / lambda[0] * expected.lpNorm<Eigen::Infinity>();
            EXPECT_LT((xr - expected).lpNorm<Eigen::Infinity>(), bound) << "round " << round;
        }
    }
    EXPECT_EQ(byRows, static_cast<int>(cases.size()));
    EXPECT_GE(blocks, 2);
}

// A matrix of the pattern put in the spare values while another is factorised takes the place of that one
// (on the envelope, by rows of L and up-looking): factorised after it, it solves its own system to rounding,
// with the rows it drops, bit for bit as when put in alone.
TEST(ReusableLDLT, TheSpareValuesTakeThePlaceOfTheFactorisedOnes)
{
    std::vector<int> comb;
    for (int k = 0; k < 5; ++k) {
        comb.push_back(k == 0 ? -1 : 3 * (k - 1));
        comb.push_back(3 * k);
        comb.push_back(3 * k + 1);
    }
    struct Case {
        const char* name;
        JointSystem system;
        bool envelope, upLooking;
    };
    const std::vector<Case> cases = {
        {"chain", JointSystem::Chain(8, 5, false), true, false},
        {"closed loop", JointSystem::Chain(6, 6, true), true, false},
        {"comb by rows", JointSystem(comb, {{4, 10}}, 3), false, false},
        {"comb up-looking", JointSystem(comb, {{4, 10}}, 3), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Eigen::MatrixXd g = c.system.G();
        const auto n = static_cast<int>(g.rows());
        Eigen::SparseMatrix<double> a = c.system.Pattern(g), other = a;
        ReusableLDLT ldlt, alone;
        for (ReusableLDLT* l : {&ldlt, &alone}) {
            if (c.upLooking)
                l->LimitRowTerms(0);
            l->analyzePattern(a);
            l->PrepareReuse(a);
        }
        ASSERT_EQ(ldlt.Envelope(), c.envelope);
        ASSERT_EQ(ldlt.ByRows(), !c.envelope && !c.upLooking);
        Eigen::VectorXd scale(n);
        for (int i = 0; i < n; ++i)
            scale[i] = 0.5 + 0.1 * (i % 7);
        const Eigen::MatrixXd gr = PutScaled(g, scale, other);
        const std::vector<int> slots = ldlt.OrderedSlots(a);
        for (int round = 0; round < 2; ++round) {
            // The first matrix G, the spare D·G·D; in the second round the other way round.
            const Eigen::SparseMatrix<double>& first = round == 0 ? a : other;
            const Eigen::SparseMatrix<double>& spare = round == 0 ? other : a;
            const Eigen::MatrixXd& dense = round == 0 ? gr : g;
            for (std::size_t k = 0; k < slots.size(); ++k)
                if (slots[k] >= 0) {
                    ldlt.OrderedValues()[slots[k]] = first.valuePtr()[k];
                    ldlt.SpareValues()[slots[k]] = spare.valuePtr()[k];
                }
            ASSERT_TRUE(ldlt.FactorizeOrderedDroppingDependent(1e-10));
            ldlt.TakeSpareValues();
            ASSERT_TRUE(ldlt.FactorizeOrderedDroppingDependent(1e-10));
            ASSERT_TRUE(alone.FactorizeDroppingDependent(spare, 1e-10));
            EXPECT_EQ(ldlt.DependentRows(), alone.DependentRows());
            Eigen::VectorXd z(n);
            for (int i = 0; i < n; ++i)
                z[i] = std::cos(0.7 * i) + 0.2;
            const Eigen::VectorXd b = dense * z;
            Eigen::VectorXd x(n), y(n);
            ldlt.SolveInto(b.data(), x.data());
            alone.SolveInto(b.data(), y.data());
            EXPECT_LT((dense * x - b).lpNorm<Eigen::Infinity>(), 1e-10 * b.lpNorm<Eigen::Infinity>());
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(x[i], y[i]) << "row " << i;
        }
    }
}
