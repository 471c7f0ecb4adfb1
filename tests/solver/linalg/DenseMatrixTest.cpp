// The structured 6x6 matrix: the block-wise product and rotation against the plain forms and Eigen,
// and the block kinds they leave.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <vector>

#include "base/Rotation.h"
#include "solver/linalg/DenseMatrix.h"

namespace {

using K = BlockKind;

Eigen::Matrix<double, 6, 6> ToEigen(const DenseMatrix& m)
{
    return Eigen::Map<const Eigen::Matrix<double, 6, 6, Eigen::RowMajor>>(m.data());
}

// Fills block b with the given kind and values that fit it.
void Fill(DenseMatrix& m, int b, K kind, double seed)
{
    switch (kind) {
    case K::Zero: m.SetBlockZero(b, true); break;
    case K::Identity: m.SetBlockIdentity(b, true); break;
    case K::NegIdentity: m.SetBlockNegIdentity(b, true); break;
    case K::Diagonal: m.SetBlockDiagonal(b, {seed, 2 * seed, -seed}, true); break;
    case K::Skew: m.SetBlockSkew(b, {seed, -0.5 * seed, 0.25}, true); break;
    case K::Symmetric: m.SetBlockSymmetric(b, {seed, 1, 2, 0.1, 0.2, 0.3}); break;
    case K::General: m.SetBlock(b, Matrix3{{seed, 1, 2, 3, 4, 5, 6, 7, -seed}}); break;
    }
}

TEST(DenseMatrix, ShapesAndFlags)
{
    DenseMatrix m;
    m.Resize(6, 6);
    EXPECT_TRUE(m.structured());
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(m.kind(b), K::Zero);
    m.Resize(6, 1);
    EXPECT_FALSE(m.structured());
    EXPECT_FALSE(m.hasKinds());

    DenseMatrix a(6, 6), b(6, 6);
    a.SetBlockIdentity(0, true);
    b.AssignScaled(a, 1.0);
    EXPECT_FALSE(b.structured());
}

TEST(DenseMatrix, BlockwiseProductEqualsThePlainProductForEveryPairOfKinds)
{
    const K kinds[] = {K::Zero, K::Identity, K::NegIdentity, K::Diagonal, K::Skew, K::Symmetric, K::General};
    for (K ka : kinds)
        for (K kb : kinds) {
            DenseMatrix a(6, 6), b(6, 6), c(6, 6);
            for (int blk = 0; blk < 4; ++blk) {
                Fill(a, blk, blk % 2 ? kb : ka, 0.5 + blk);
                Fill(b, blk, blk % 2 ? ka : kb, 1.5 - blk);
            }
            DenseMatrix::Multiply(a, b, c, false);
            const Eigen::Matrix<double, 6, 6> expected = ToEigen(a) * ToEigen(b);
            EXPECT_LT((ToEigen(c) - expected).cwiseAbs().maxCoeff(), 1e-13)
                << static_cast<int>(ka) << " x " << static_cast<int>(kb);
            // The kinds still describe the values: reading by kind gives the same matrix.
            DenseMatrix again(6, 6);
            DenseMatrix identity(6, 6);
            identity.SetBlockIdentity(0, true);
            identity.SetBlockIdentity(3, true);
            DenseMatrix::Multiply(c, identity, again, false);
            EXPECT_LT((ToEigen(again) - expected).cwiseAbs().maxCoeff(), 1e-13);
        }
}

TEST(DenseMatrix, UnitBlocksThatCancelLeaveAZeroBlock)
{
    // Block 0 of the product: A0 B0 + A1 B2 = I·I + I·(−I).
    DenseMatrix a(6, 6), b(6, 6), c(6, 6);
    a.SetBlockIdentity(0, true);
    a.SetBlockIdentity(1, true);
    b.SetBlockIdentity(0, true);
    b.SetBlockNegIdentity(2, true);
    DenseMatrix::Multiply(a, b, c, false);
    EXPECT_EQ(c.kind(0), K::Zero);
    EXPECT_EQ(c(0, 0), 0.0);

    // A diagonal term onto a skew one gives a general block.
    DenseMatrix s(6, 6), t(6, 6), u(6, 6);
    s.SetBlockIdentity(0, true);
    s.SetBlockIdentity(1, true);
    t.SetBlockSkew(0, {1, 2, 3}, true);
    t.SetBlockDiagonal(2, {1, 2, 3}, true);
    DenseMatrix::Multiply(s, t, u, false);
    EXPECT_EQ(u.kind(0), K::General);
}

TEST(DenseMatrix, AnUnstructuredOperandGivesThePlainProduct)
{
    DenseMatrix a(6, 6), b(6, 6), c(6, 6);
    a.SetBlockIdentity(0, true);
    b.AddOuterProduct(std::vector<double>{1, 2, 3, 4, 5, 6}.data(), std::vector<double>{1, 0, 0, 0, 0, 1}.data(), 1);
    ASSERT_FALSE(b.structured());
    DenseMatrix::Multiply(a, b, c, false);
    EXPECT_EQ(c(2, 5), 3.0);
    EXPECT_EQ(c(4, 5), 0.0);
}

TEST(DenseMatrix, CongruenceTransformTurnsEveryBlock)
{
    Matrix3 r;
    rotationVectorToMatrix({0.3, -0.6, 0.2}, r);
    DenseMatrix m(6, 6);
    m.SetBlockIdentity(0, true);
    m.SetBlockSkew(1, {1, 2, 3}, true);
    m.SetBlockDiagonal(3, {1, 2, 3}, true);
    DenseMatrix blockwise(6, 6), dense(6, 6);
    DenseMatrix::CongruenceTransform(r, m, blockwise, false);
    DenseMatrix::CongruenceTransform(r, m, dense, true);
    Eigen::Matrix<double, 6, 6> t = Eigen::Matrix<double, 6, 6>::Zero();
    const Eigen::Matrix3d re = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(r.m);
    t.topLeftCorner<3, 3>() = re;
    t.bottomRightCorner<3, 3>() = re;
    const Eigen::Matrix<double, 6, 6> expected = t * ToEigen(m) * t.transpose();
    EXPECT_LT((ToEigen(blockwise) - expected).cwiseAbs().maxCoeff(), 1e-14);
    EXPECT_LT((ToEigen(dense) - expected).cwiseAbs().maxCoeff(), 1e-14);
    EXPECT_EQ(blockwise.kind(0), K::General);  // R Rᵀ is not simplified to the identity
    EXPECT_EQ(blockwise.kind(2), K::Zero);
}

TEST(DenseMatrix, SetColumnAndTransposeKeepTheKinds)
{
    DenseMatrix m(6, 6);
    m.SetBlockIdentity(0, true);
    m.SetBlockSkew(2, {1, 2, 3}, true);
    const double v[6] = {1, 2, 3, 4, 5, 6};
    m.SetColumn(4, v);
    EXPECT_EQ(m.kind(0), K::Identity);
    EXPECT_EQ(m.kind(2), K::Skew);
    EXPECT_EQ(m.kind(1), K::General);
    EXPECT_EQ(m.kind(3), K::General);
    DenseMatrix t(6, 6);
    t.AssignTransposed(m);
    EXPECT_EQ(t.kind(1), K::Skew);
    EXPECT_EQ(t.kind(2), K::General);
    EXPECT_EQ(t(4, 3), 4.0);
}

// The shifts of a force derivative to a rigid atom by blocks: W·D·J against Eigen's product, for a D
// written entry by entry (its kinds say nothing) and a structured one; other forms are left to the plain
// products.
TEST(DenseMatrix, ShiftedProductEqualsThePlainTripleProduct)
{
    DenseMatrix w(6, 6), j(6, 6);
    w.SetBlockIdentity(0, true);
    w.SetBlockZero(1, true);
    w.SetBlockSkew(2, {0.3, -0.7, 1.1}, true);
    w.SetBlockIdentity(3, true);
    j.SetBlockIdentity(0, true);
    j.SetBlockSkew(1, {-0.4, 0.9, 0.2}, true);
    j.SetBlockZero(2, true);
    j.SetBlockIdentity(3, true);
    DenseMatrix entries(6, 6);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            entries(r, c) = 0.1 * (r + 1) - 0.37 * c + 0.05 * r * c;
    DenseMatrix structured(6, 6);
    Fill(structured, 0, K::Symmetric, 0.5);
    Fill(structured, 1, K::General, 1.5);
    Fill(structured, 2, K::Diagonal, 2.5);
    Fill(structured, 3, K::Skew, 3.5);
    for (const DenseMatrix* d : {&entries, &structured}) {
        DenseMatrix out(6, 6);
        ASSERT_TRUE(DenseMatrix::ShiftedProduct(w, *d, j, out));
        const Eigen::Matrix<double, 6, 6> expected = ToEigen(w) * ToEigen(*d) * ToEigen(j);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c)
                EXPECT_NEAR(out(r, c), expected(r, c), 1e-14) << r << " " << c;
    }
    DenseMatrix out(6, 6);
    EXPECT_FALSE(DenseMatrix::ShiftedProduct(j, entries, w, out));
}

}  // namespace
