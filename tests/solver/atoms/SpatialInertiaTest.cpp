// The rigid-body inertia record against the 6x6 matrix built and inverted independently with Eigen.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include "solver/atoms/SpatialInertia.h"

namespace {

// Kept separate from the code under test so that the reference matrix does not depend on it.
Eigen::Matrix3d Skew(const Vector3& c)
{
    Eigen::Matrix3d s;
    s << 0, -c.z, c.y, c.z, 0, -c.x, -c.y, c.x, 0;
    return s;
}

// [m E, −m c̃; m c̃, J − m c̃ c̃] for a body of mass m, centre c and central inertia J.
Eigen::Matrix<double, 6, 6> Reference(double m, const Vector3& c, const Eigen::Matrix3d& j)
{
    Eigen::Matrix<double, 6, 6> out;
    const Eigen::Matrix3d s = Skew(c);
    out << m * Eigen::Matrix3d::Identity(), -m * s, m * s, j - m * s * s;
    return out;
}

// Takes the inertia about the body's own centre; FromMassInertia does the shift to the origin.
SpatialInertia General(double m, const Vector3& c, const SymMatrix3& j)
{
    MassInertia mi;
    mi.mass = m;
    mi.cx = c.x;
    mi.cy = c.y;
    mi.cz = c.z;
    mi.Ixx = j.xx;
    mi.Iyy = j.yy;
    mi.Izz = j.zz;
    mi.Ixy = j.xy;
    mi.Ixz = j.xz;
    mi.Iyz = j.yz;
    SpatialInertia s;
    s.FromMassInertia(mi);
    return s;
}

Eigen::Matrix<double, 6, 6> Block(const SpatialInertia& s)
{
    double v[36];
    s.WriteBlock(v);
    // The map only views the local buffer, and the return by value copies it out before the buffer
    // goes away.
    return Eigen::Map<Eigen::Matrix<double, 6, 6, Eigen::RowMajor>>(v);
}

TEST(SpatialInertia, FromMassInertiaShiftsThePointMassToTheOrigin)
{
    // A point mass has no inertia of its own, so the result is purely the shift: yy = zz = m·x² =
    // 2·1² = 2, and xx = 0 because the mass lies on the x axis.
    const SpatialInertia s = General(2, {1, 0, 0}, {});
    const SymMatrix3& i = s.inertiaAboutOrigin();
    EXPECT_EQ(i.xx, 0.0);
    EXPECT_EQ(i.yy, 2.0);
    EXPECT_EQ(i.zz, 2.0);
    EXPECT_EQ(i.xy, 0.0);
    EXPECT_EQ(i.xz, 0.0);
    EXPECT_EQ(i.yz, 0.0);
}

TEST(SpatialInertia, BlockAndInverseMatchTheFullMatrix)
{
    const Vector3 c{0.3, -0.5, 0.8};
    // Order is xx, yy, zz, xy, xz, yz; the lines below expand it to the full symmetric matrix.
    const SymMatrix3 j{2.0, 3.0, 4.0, 0.1, -0.2, 0.3};
    Eigen::Matrix3d je;
    je << j.xx, j.xy, j.xz, j.xy, j.yy, j.yz, j.xz, j.yz, j.zz;
    SpatialInertia s = General(1.7, c, j);
    const Eigen::Matrix<double, 6, 6> ref = Reference(1.7, c, je);
    EXPECT_LT((Block(s) - ref).cwiseAbs().maxCoeff(), 1e-14);

    // Solve relies on the stored inverse, so ComputeInverse comes first and its success is checked
    // before use. The expected answer comes from Eigen's pivoted LU of the reference.
    s.ComputeInverse();
    ASSERT_TRUE(s.inverseValid());
    const Eigen::Matrix<double, 6, 1> w = (Eigen::Matrix<double, 6, 1>() << 1, -2, 0.5, 0.3, 0.7, -1.1).finished();
    const Eigen::Matrix<double, 6, 1> expected = ref.fullPivLu().solve(w);
    Vector3 a, alpha;
    s.Solve({w[0], w[1], w[2]}, {w[3], w[4], w[5]}, a, alpha);
    const double got[6] = {a.x, a.y, a.z, alpha.x, alpha.y, alpha.z};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(got[k], expected[k], 1e-12) << k;

    Vector3 f, m;
    // Feeding the accelerations back must return the original wrench, so f.y is close to -2 and
    // m.z to -1.1.
    s.Multiply(a, alpha, f, m);
    const Eigen::Matrix<double, 6, 1> back = ref * expected;
    EXPECT_NEAR(f.y, back[1], 1e-12);
    EXPECT_NEAR(m.z, back[5], 1e-12);
}

TEST(SpatialInertia, SolveUndoesMultiply)
{
    // The unit central inertia is needed: a bare point mass gives a singular matrix, since any
    // rotation about the point itself carries no momentum. Here f = 2·(a + α × c) = (0.2, 1.6,
    // -0.4).
    SpatialInertia s = General(2, {1, 0, 0}, {1, 1, 1, 0, 0, 0});
    s.ComputeInverse();
    Vector3 f, m, a, alpha;
    s.Multiply({0.1, 0.2, 0.3}, {-0.4, 0.5, 0.6}, f, m);
    s.Solve(f, m, a, alpha);
    EXPECT_NEAR(a.x, 0.1, 1e-14);
    EXPECT_NEAR(a.z, 0.3, 1e-14);
    EXPECT_NEAR(alpha.x, -0.4, 1e-14);
    EXPECT_NEAR(alpha.z, 0.6, 1e-14);
}

TEST(SpatialInertia, AddingKeepsTheCommonCentre)
{
    SpatialInertia a = General(1, {0, 0, 0}, {});
    // The centre is the mass-weighted mean: (1·0 + 1·2) / 2 = 1.
    a.Add(General(1, {2, 0, 0}, {}));
    EXPECT_EQ(a.mass(), 2.0);
    EXPECT_EQ(a.Centre(), (Vector3{1, 0, 0}));

    // A total mass of zero leaves the weighted sum undivided.
    SpatialInertia b = General(1, {1, 0, 0}, {});
    // The sum is 1·1 + (-1)·3 = -2, and skipping the division avoids dividing by zero.
    b.Add(General(-1, {3, 0, 0}, {}));
    EXPECT_EQ(b.Centre(), (Vector3{-2, 0, 0}));

    // Diagonal plus general becomes general, with the diagonal moments added.
    SpatialInertia d;
    d.SetDiagonal(1, 0.1, 0.2, 0.3);
    d.Add(General(1, {2, 0, 0}, {}));
    EXPECT_EQ(d.kind(), SpatialInertia::General);
    EXPECT_EQ(d.Centre(), (Vector3{1, 0, 0}));
    // yy is 0.2 from the diagonal body plus 1·2² = 4 from the point mass.
    EXPECT_DOUBLE_EQ(d.inertiaAboutOrigin().yy, 4.2);
}

TEST(SpatialInertia, ExpressingInAFrameMovesTheCentreAndTurnsTheInertia)
{
    SpatialInertia s;
    s.SetDiagonal(2, 1, 2, 3);
    // A quarter turn about z: the body's x axis lies along the parent's y axis.
    const CoordinateFrame frame{{0, 0, 1}, Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}}};
    // The turn swaps the x and y moments, (1, 2, 3) becoming (2, 1, 3), and the frame's origin
    // becomes the new centre. About the parent origin, xx then gains m·z² = 2·1² and reaches 4.
    const SpatialInertia p = s.ExpressInFrame(frame);
    EXPECT_EQ(p.Centre(), (Vector3{0, 0, 1}));
    const SymMatrix3 j = p.InertiaAboutCentre();
    EXPECT_NEAR(j.xx, 2, 1e-15);
    EXPECT_NEAR(j.yy, 1, 1e-15);
    EXPECT_NEAR(j.zz, 3, 1e-15);
    EXPECT_NEAR(p.inertiaAboutOrigin().xx, 2 + 2 * 1, 1e-15);
}

TEST(SpatialInertia, GyroscopicMomentOfTheDiagonalForm)
{
    SpatialInertia s;
    s.SetDiagonal(1, 1, 2, 3);
    Vector3 f, m;
    // The moment is the negative of ω × Jω. With Jω = (1, 0, 3) the cross product is (0, -2, 0),
    // so the result is (0, 2, 0).
    s.GyroscopicWrench({1, 0, 1}, f, m);
    EXPECT_EQ(f, (Vector3{}));
    EXPECT_EQ(m, (Vector3{0, 2, 0}));
    // Spin about a principal axis gives no moment. As m still holds (0, 2, 0), this also shows
    // that the outputs are overwritten, not added to.
    s.GyroscopicWrench({0, 5, 0}, f, m);
    EXPECT_EQ(m, (Vector3{}));

    // General form: a point mass on a spinning arm is pulled toward the axis by m ω² r.
    const SpatialInertia g = General(2, {0.5, 0, 0}, {});
    g.GyroscopicWrench({0, 0, 3}, f, m);
    EXPECT_DOUBLE_EQ(f.x, 2 * 9 * 0.5);
}

TEST(SpatialInertia, MinimumChecksAndRelativeChange)
{
    SpatialInertia s;
    // The codes are 1 for too little mass, 2 for too small a moment and 0 when both pass. An empty
    // record reports its mass first.
    EXPECT_EQ(s.CheckMinimum(1e-9), 1);
    s.SetDiagonal(1, 1, 0, 1);
    EXPECT_EQ(s.CheckMinimum(1e-9), 2);
    s.SetDiagonal(1, 1, 1, 1);
    EXPECT_EQ(s.CheckMinimum(1e-9), 0);
    EXPECT_EQ(SpatialInertia::RelativeChange(s, s), 0.0);
    SpatialInertia empty;
    // Two empty records must compare as unchanged instead of producing 0/0.
    EXPECT_EQ(SpatialInertia::RelativeChange(empty, empty), 0.0);
    SpatialInertia heavier;
    heavier.SetDiagonal(3, 1, 1, 1);
    // The mass grows by 2 with equal moments, yet the result is 1.0, not the 2.0 that dividing by
    // the first mass would give.
    EXPECT_DOUBLE_EQ(SpatialInertia::RelativeChange(s, heavier), 1.0);
}

// A stored inverse belongs to the values it was computed from. SetDiagonal and Clear must both
// drop it, or a later Solve could use the inverse of the previous body; ComputeInverse has to be
// called again after either.
TEST(SpatialInertia, EverySetterClearsTheInverse)
{
    SpatialInertia s;
    s.SetDiagonal(2, 1, 1, 1);
    s.ComputeInverse();
    EXPECT_TRUE(s.inverseValid());
    s.SetDiagonal(3, 1, 1, 1);
    EXPECT_FALSE(s.inverseValid());
    s.ComputeInverse();
    s.Clear();
    EXPECT_FALSE(s.inverseValid());
}

}  // namespace
