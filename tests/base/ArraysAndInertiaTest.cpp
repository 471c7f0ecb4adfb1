#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <Eigen/Dense>

#include "base/CalcSettings.h"
#include "base/DoubleArray.h"
#include "base/MassInertia.h"
#include "base/Rotation.h"
#include "base/SymMatrix3.h"

namespace {

DoubleArray arrayOf(std::vector<double> values)
{
    DoubleArray a(static_cast<std::int64_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        a[static_cast<std::int64_t>(i)] = values[i];
    return a;
}

std::vector<double> valuesOf(const DoubleArray& a) { return std::vector<double>(a.data(), a.data() + a.count()); }

}  // namespace

TEST(DoubleArray, GrowsByHalfItsCapacity)
{
    DoubleArray a;
    std::vector<std::uint64_t> capacities;
    for (int i = 0; i < 12; ++i) {
        a.pushBack(i);
        if (capacities.empty() || capacities.back() != a.capacity())
            capacities.push_back(a.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<std::uint64_t>{1, 2, 4, 7, 11, 17}));
    EXPECT_EQ(valuesOf(a), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    DoubleArray sized(2, 5);
    EXPECT_EQ(sized.count(), 2);
    EXPECT_EQ(sized.capacity(), 5u);
    EXPECT_EQ(sized.data()[4], 0.0);
}

TEST(DoubleArray, CopiesMovesAndSwaps)
{
    DoubleArray a = arrayOf({1, 2, 3});
    DoubleArray b(a);
    b[0] = 9;
    EXPECT_EQ(a[0], 1);
    DoubleArray c(std::move(b));
    EXPECT_EQ(b.count(), 0);
    EXPECT_EQ(b.capacity(), 0u);
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(valuesOf(c), (std::vector<double>{9, 2, 3}));
    c = c;  // self-assignment keeps the contents
    EXPECT_EQ(valuesOf(c), (std::vector<double>{9, 2, 3}));
    a = c;
    EXPECT_EQ(valuesOf(a), (std::vector<double>{9, 2, 3}));
    DoubleArray d = arrayOf({7});
    a.swap(d);
    EXPECT_EQ(valuesOf(a), (std::vector<double>{7}));
    EXPECT_EQ(valuesOf(d), (std::vector<double>{9, 2, 3}));
}

TEST(DoubleArray, ElementWiseOperations)
{
    DoubleArray a = arrayOf({0, 2});
    const DoubleArray n = a.negated();
    EXPECT_TRUE(std::signbit(n[0]));
    EXPECT_EQ(n[1], -2);
    EXPECT_EQ(arrayOf({-3, 2}).maxAbs(), 3);
    EXPECT_EQ(DoubleArray().dot(DoubleArray()), 0);
    EXPECT_EQ(DoubleArray().maxAbs(), 0);
    EXPECT_EQ(arrayOf({1, 2, 3}).dot(arrayOf({4, 5, 6})), 32);

    DoubleArray b = arrayOf({1, -2, 4});
    b *= 2;
    b += 1.0;
    EXPECT_EQ(valuesOf(b), (std::vector<double>{3, -3, 9}));
    b += arrayOf({1, 1, 1});
    b -= arrayOf({0, 2, 0});
    EXPECT_EQ(valuesOf(b), (std::vector<double>{4, -4, 10}));

    DoubleArray out(1);
    b.absInto(out);
    EXPECT_EQ(valuesOf(out), (std::vector<double>{4, 4, 10}));
    b.divideInto(arrayOf({2, 4, 5}), out);
    EXPECT_EQ(valuesOf(out), (std::vector<double>{2, -1, 2}));
    b.multiplyInto(arrayOf({0.5, 1, 2}), out);
    EXPECT_EQ(valuesOf(out), (std::vector<double>{2, -4, 20}));

    DoubleArray r;
    r.assign(3, 1.5);
    EXPECT_EQ(valuesOf(r), (std::vector<double>{1.5, 1.5, 1.5}));
    r.resizeUninit(2);
    EXPECT_EQ(r.count(), 2);
    EXPECT_EQ(r.capacity(), 3u);
    r.fill(-1);
    EXPECT_EQ(valuesOf(r), (std::vector<double>{-1, -1}));
}

TEST(DoubleArray, AddScaledTreatsAMissingTailAsZero)
{
    struct Case {
        std::vector<double> self, other;
        double x;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {{1, 1}, {1, 2, 3}, 10, {11, 21, 30}},
        {{1, 1, 1}, {1, 2}, 10, {11, 21, 1}},
        {{}, {1, 2}, -1, {-1, -2}},
        {{5}, {}, 3, {5}},
    };
    for (const auto& c : cases) {
        DoubleArray a = arrayOf(c.self);
        a.addScaled(arrayOf(c.other), c.x);
        EXPECT_EQ(valuesOf(a), c.expected);
    }
}

TEST(MassInertia, JoiningBodies)
{
    MassInertia a{1, 1, 0, 0};
    a += MassInertia{1, -1, 0, 0};
    EXPECT_EQ(a.mass, 2);
    EXPECT_EQ(a.cx, 0);
    EXPECT_EQ(a.Ixx, 0);
    EXPECT_EQ(a.Iyy, 2);
    EXPECT_EQ(a.Izz, 2);
    EXPECT_EQ(a.Ixy, 0);

    MassInertia b{1, 1, 2, 3};
    b += MassInertia{-1 + 5e-9, 7, 7, 7};
    EXPECT_EQ(b.cx, 1);
    EXPECT_EQ(b.cy, 2);
    EXPECT_EQ(b.cz, 3);

    // Products of inertia: a point mass m at (dx, dy, dz) from the centre adds -m dx dy to Ixy.
    MassInertia c{2, 0, 0, 0};
    c += MassInertia{2, 2, 4, 6, 1, 1, 1, 0.5, 0.25, 0.125};
    EXPECT_EQ(c.cx, 1);
    EXPECT_EQ(c.cy, 2);
    EXPECT_EQ(c.cz, 3);
    EXPECT_DOUBLE_EQ(c.Ixx, 1 + 2 * (4 + 9) * 2);
    EXPECT_DOUBLE_EQ(c.Ixy, 0.5 - 2 * 1 * 2 * 2);
    EXPECT_DOUBLE_EQ(c.Ixz, 0.25 - 2 * 1 * 3 * 2);
    EXPECT_DOUBLE_EQ(c.Iyz, 0.125 - 2 * 2 * 3 * 2);
}

TEST(SymMatrix3, InverseAndTwoByTwo)
{
    SymMatrix3 out;
    ASSERT_TRUE((SymMatrix3{2, 4, 5, 0, 0, 0}.inverse(out)));
    EXPECT_EQ(out.xx, 0.5);
    EXPECT_EQ(out.yy, 0.25);
    EXPECT_EQ(out.zz, 0.2);

    const SymMatrix3 s{4, 5, 6, 1, 2, 3};
    ASSERT_TRUE(s.inverse(out));
    const Eigen::Matrix3d full = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(s.toMatrix().m);
    const Eigen::Matrix3d inv = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(out.toMatrix().m);
    EXPECT_TRUE((full * inv).isIdentity(1e-14));

    SymMatrix3 untouched{9, 9, 9, 9, 9, 9};
    EXPECT_FALSE((SymMatrix3{1e-10, 1e-10, 1e-10, 0, 0, 0}.inverse(untouched)));
    EXPECT_EQ(untouched.xx, 9);

    Matrix2 m2;
    ASSERT_TRUE((Matrix2{1, 2, 3, 4}.invert(m2)));
    EXPECT_DOUBLE_EQ(m2.a00, -2);
    EXPECT_DOUBLE_EQ(m2.a01, 1);
    EXPECT_DOUBLE_EQ(m2.a10, 1.5);
    EXPECT_DOUBLE_EQ(m2.a11, -0.5);
    Matrix2 kept{7, 7, 7, 7};
    EXPECT_FALSE((Matrix2{1, 2, 2, 4}.invert(kept)));
    EXPECT_EQ(kept.a00, 7);
}

TEST(SymMatrix3, RotationOfATensor)
{
    const SymMatrix3 s{4, 5, 6, 1, 2, 3};
    Matrix3 m;
    rotationVectorToMatrix(Vector3{0.3, -0.2, 0.9}, m);
    SymMatrix3 out = s;
    RotateSymmetricTensor(out, m, out);  // in place
    const Matrix3 expected = m * s.toMatrix() * m.transposed();
    const Matrix3 got = out.toMatrix();
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(got.m[i], expected.m[i], 1e-14);
}

TEST(SymMatrix3, PrincipalAxes)
{
    struct Case {
        SymMatrix3 s;
    };
    const Case cases[] = {
        {{5, 1, 1, 0.5, 0, 0}}, {{4, 1, 1, 1e-14, 0, 0}},
        {{3, 2, 1, 0, 0, 0}},   {{4, 5, 6, 1, 2, 3}},
        {{0, 0, 0, 1, 1, 1}},   {{1, 1, 1, 0, 0, 0}},
        {{2, 2, 3, 1, 0, 0}},   {{1e-3, 2e-3, 5e-4, 1e-4, -2e-4, 3e-4}},
        {{0, 0, 0, 0, 0, 0}},   {{-1, 2, -3, 0.7, 0.1, -0.2}},
    };
    for (const auto& c : cases) {
        Vector3 values;
        Matrix3 r;
        EXPECT_TRUE(c.s.principalAxes(values, r));
        // A proper rotation whose columns carry the values: Rᵀ S R is diagonal.
        const Matrix3 d = r.transposed() * c.s.toMatrix() * r;
        const double scale = std::max({1.0, std::fabs(c.s.xx), std::fabs(c.s.yy), std::fabs(c.s.zz)});
        EXPECT_NEAR(d.m[1], 0, 1e-12 * scale);
        EXPECT_NEAR(d.m[2], 0, 1e-12 * scale);
        EXPECT_NEAR(d.m[5], 0, 1e-12 * scale);
        EXPECT_NEAR(d.m[0], values.x, 1e-12 * scale);
        EXPECT_NEAR(d.m[4], values.y, 1e-12 * scale);
        EXPECT_NEAR(d.m[8], values.z, 1e-12 * scale);
        const Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>> rot(r.m);
        EXPECT_NEAR(rot.determinant(), 1, 1e-14);
        // The same eigenvalues as an independent solver.
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(
            Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(c.s.toMatrix().m));
        std::vector<double> ours{values.x, values.y, values.z};
        std::sort(ours.begin(), ours.end());
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(ours[i], solver.eigenvalues()[i], 1e-12 * scale);
    }

    Vector3 values;
    Matrix3 r;
    SymMatrix3{4, 1, 1, 1e-14, 0, 0}.principalAxes(values, r);
    EXPECT_EQ(values.x, 4);  // no rotation for a measure below the tolerance
    EXPECT_EQ(r, Matrix3::identity());
    SymMatrix3{5, 1, 1, 0.5, 0, 0}.principalAxes(values, r);
    EXPECT_NEAR(values.x, 3 + std::sqrt(4.25), 1e-14);
    EXPECT_NEAR(values.y, 3 - std::sqrt(4.25), 1e-14);
    EXPECT_EQ(values.z, 1);
    EXPECT_EQ(r.element(2, 2), 1);  // one rotation about z

    // Nothing finite to work with: reported, not looped on.
    EXPECT_FALSE((SymMatrix3{NAN, 1, 1, 0.5, 0, 0}.principalAxes(values, r)));
}
