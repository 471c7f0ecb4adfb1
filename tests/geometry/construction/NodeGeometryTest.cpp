// The frame computations of the node constructions against closed forms and GSL.
#include "geometry/construction/NodeGeometry.h"

#include <gsl/gsl_linalg.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/Rotation.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

constexpr double kTol = 1e-12;
constexpr double kGeomZero = 1e-6;
const double kSqrtHalf = std::sqrt(0.5);

void ExpectNear(const Vector3& actual, const Vector3& expected, double tol = kTol)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

void ExpectAxes(const Matrix3& m, const Vector3& x, const Vector3& y, const Vector3& z, double tol = kTol)
{
    ExpectNear(m.column(0), x, tol);
    ExpectNear(m.column(1), y, tol);
    ExpectNear(m.column(2), z, tol);
}

Vector3 RandomUnit(std::mt19937& rng)
{
    std::normal_distribution<double> n(0.0, 1.0);
    const Vector3 v{n(rng), n(rng), n(rng)};
    return v * (1.0 / length(v));
}

// Rodrigues' formula on a vector: the independent closed form of a right-handed turn.
Vector3 Rodrigues(const Vector3& v, const Vector3& k, double t)
{
    return v * std::cos(t) + cross(k, v) * std::sin(t) + k * (dot(k, v) * (1 - std::cos(t)));
}

// Orthonormal columns and determinant +1; the determinant comes from GSL's LU decomposition.
void ExpectProperRotation(const Matrix3& m, double tol = 1e-12)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(dot(m.column(i), m.column(j)), i == j ? 1.0 : 0.0, tol);
    double data[9];
    for (int i = 0; i < 9; ++i)
        data[i] = m.m[i];
    gsl_matrix_view a = gsl_matrix_view_array(data, 3, 3);
    gsl_permutation* p = gsl_permutation_alloc(3);
    int sign = 0;
    gsl_linalg_LU_decomp(&a.matrix, p, &sign);
    EXPECT_NEAR(gsl_linalg_LU_det(&a.matrix, sign), 1.0, tol);
    gsl_permutation_free(p);
}

CoordinateFrame Placed(const Vector3& axis, double angle, const Vector3& origin)
{
    CoordinateFrame f;
    rotationVectorToMatrix(axis * angle, f.axes);
    f.origin = origin;
    return f;
}

struct TwoVectorCase {
    const char* name;
    int method;
    Vector3 u, w;
    Vector3 x, y, z;
};

TEST(NodeGeometryTest, TwoVectorNodesGiveTheNamedAxes)
{
    const TwoVectorCase cases[] = {
        {"nodeXY", 901, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"nodeYX", 904, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"nodeXZ", 902, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"nodeXY turned", 901, {0, 1, 0}, {-1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {"nodeYX turned", 904, {0, 1, 0}, {-1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {"nodeYZ", 903, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"nodeZX", 905, {0, 0, 1}, {2, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"nodeZY", 906, {0, 0, 1}, {0, 3, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"nodePXY is nodeXY", 914, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"nodePYX is nodeYX", 917, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"nodePZY is nodeZY", 919, {0, 0, 1}, {0, 3, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix3 m;
        ASSERT_EQ(TwoVectorNodeAxes(TwoVectorNodeOrder(c.method), c.u, c.w, kGeomZero, m), NodeFrameResult::Ok);
        ExpectAxes(m, c.x, c.y, c.z);
    }
    EXPECT_EQ(TwoVectorNodeOrder(900), -1);
    EXPECT_EQ(TwoVectorNodeOrder(907), -1);
    EXPECT_EQ(TwoVectorNodeOrder(913), -1);
    EXPECT_EQ(TwoVectorNodeOrder(920), -1);
}

TEST(NodeGeometryTest, ParallelVectorsLeaveTheFrameUnchanged)
{
    const Matrix3 before{{0, 0, 1, 1, 0, 0, 0, 1, 0}};
    for (const Vector3& w : {Vector3{2, 0, 0}, Vector3{-1, 0, 0}, Vector3{1, 1e-7, 0}}) {
        Matrix3 m = before;
        EXPECT_EQ(TwoVectorNodeAxes(0, {1, 0, 0}, w, kGeomZero, m), NodeFrameResult::ParallelVectors);
        EXPECT_EQ(m, before);
    }
    Matrix3 m = before;
    const double nan = std::nan("");
    EXPECT_EQ(TwoVectorNodeAxes(0, {1, 0, 0}, {nan, 1, 0}, kGeomZero, m), NodeFrameResult::ParallelVectors);
    EXPECT_EQ(m, before);
}

TEST(NodeGeometryTest, SecondAxisTakesOnlyThePerpendicularPart)
{
    // nodeXZ: Z is the unit part of w perpendicular to X, on w's side.
    Matrix3 m;
    ASSERT_EQ(TwoVectorNodeAxes(1, {1, 0, 0}, {5, 0, 2}, kGeomZero, m), NodeFrameResult::Ok);
    ExpectAxes(m, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
}

TEST(NodeGeometryTest, RandomTwoVectorFramesAreProperRotationsKeepingTheFirstAxis)
{
    std::mt19937 rng(21);
    for (int i = 0; i < 200; ++i) {
        const Vector3 u = RandomUnit(rng);
        const Vector3 w = RandomUnit(rng) * 3.0;
        const int order = i % 6;
        Matrix3 m;
        ASSERT_EQ(TwoVectorNodeAxes(order, u, w, kGeomZero, m), NodeFrameResult::Ok);
        ExpectProperRotation(m);
        // The first named axis is u; the second lies on w's side in the plane of u and w.
        static const int first[] = {0, 0, 1, 1, 2, 2};
        static const int second[] = {1, 2, 2, 0, 0, 1};
        ExpectNear(m.column(first[order]), u);
        EXPECT_GT(dot(m.column(second[order]), w), 0.0);
        EXPECT_NEAR(dot(cross(u, w), m.column(second[order])), 0.0, 1e-12);
    }
}

TEST(NodeGeometryTest, EulerNodeTakesOneRotationVector)
{
    const Vector3 centre{1, 2, 3};
    // (0, 0, pi/2) turns X into Y.
    CoordinateFrame f = EulerNodeFrame(nullptr, centre, {0, 0, kPi / 2});
    ExpectAxes(f.axes, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    ExpectNear(f.origin, centre);
    // Zero angles: exactly the assembly's axes; the origin stays the centre point.
    std::mt19937 rng(3);
    const CoordinateFrame a = Placed(RandomUnit(rng), 0.7, {5, 6, 7});
    f = EulerNodeFrame(&a, centre, {0, 0, 0});
    EXPECT_EQ(f.axes, a.axes);
    EXPECT_EQ(f.origin, centre);
    // (pi/2, pi/2, 0) is one turn by pi/sqrt(2) about (1, 1, 0)/sqrt(2), not two successive turns.
    f = EulerNodeFrame(nullptr, centre, {kPi / 2, kPi / 2, 0});
    const Vector3 n{kSqrtHalf, kSqrtHalf, 0};
    const double t = kPi * kSqrtHalf;
    ExpectAxes(f.axes, Rodrigues({1, 0, 0}, n, t), Rodrigues({0, 1, 0}, n, t), Rodrigues({0, 0, 1}, n, t));
    // The small-angle branch (theta^2 < 1e-24).
    f = EulerNodeFrame(nullptr, centre, {1e-13, 0, 0});
    ExpectAxes(f.axes, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1e-12);
    EXPECT_NEAR(f.axes.element(2, 1), 1e-13, 1e-20);
    EXPECT_NEAR(f.axes.element(1, 2), -1e-13, 1e-20);
    // In an assembly the rotation vector is taken in the assembly's axes.
    f = EulerNodeFrame(&a, centre, {0, 0, kPi / 2});
    ExpectAxes(f.axes, a.axes.column(1), -a.axes.column(0), a.axes.column(2));
}

TEST(NodeGeometryTest, EulerInNodeIsTheBaseAxesTimesTheTurn)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 100; ++i) {
        const CoordinateFrame base = Placed(RandomUnit(rng), 3.0 * i / 100.0, {});
        const Vector3 n = RandomUnit(rng);
        const double t = -3.0 + 6.0 * i / 100.0;
        const CoordinateFrame f = EulerInNodeFrame(base.axes, {1, 1, 1}, n * t);
        ExpectProperRotation(f.axes);
        for (int k = 0; k < 3; ++k) {
            Vector3 e;
            e.element(static_cast<std::uint8_t>(k)) = 1.0;
            // Column k is the base node's axes applied to e_k turned about n in the base's axes.
            ExpectNear(f.axes.column(k), base.axes * Rodrigues(e, n, t), 1e-12);
        }
        // A turn by t then by -t returns to the base.
        const CoordinateFrame back = EulerInNodeFrame(f.axes, {}, n * -t);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(back.axes.m[k], base.axes.m[k], 1e-12);
    }
    const Matrix3 base = Placed({0, 1, 0}, 0.3, {}).axes;
    EXPECT_EQ(EulerInNodeFrame(base, {}, {0, 0, 0}).axes, base);
    ExpectAxes(EulerInNodeFrame(Matrix3::identity(), {}, {0, 0, kPi / 2}).axes, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
}

TEST(NodeGeometryTest, FramesPlacedInAnAssemblyAndOnABody)
{
    const CoordinateFrame a = Placed({0, 0, 1}, kPi / 2, {1, 2, 3});
    CoordinateFrame local;
    local.origin = {1, 0, 0};
    const CoordinateFrame g = FrameInAssembly(&a, local);
    ExpectNear(g.origin, {1, 3, 3});
    ExpectAxes(g.axes, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    EXPECT_EQ(FrameInAssembly(nullptr, local).origin, local.origin);

    // Fixing on a body and following it: the relative frame placed back on the body returns the
    // global frame; moved bodies carry it rigidly.
    std::mt19937 rng(5);
    for (int i = 0; i < 50; ++i) {
        const CoordinateFrame body = Placed(RandomUnit(rng), 0.1 * i, {0.5 * i, -1, 2});
        const CoordinateFrame node = Placed(RandomUnit(rng), 2.0 - 0.05 * i, {3, 1, -2});
        const CoordinateFrame rel = FrameRelativeToBody(body, node);
        const CoordinateFrame again = FrameOnBody(body, rel);
        EXPECT_TRUE(CoordinateFrame::NearlyEqual(again, node, 1e-12));
        const CoordinateFrame moved = Placed(RandomUnit(rng), 1.0, {1, 2, 3});
        const CoordinateFrame carried = FrameOnBody(moved, rel);
        ExpectProperRotation(carried.axes);
        ExpectNear(carried.origin, moved.axes * rel.origin + moved.origin);
    }
}

TEST(NodeGeometryTest, AxisOrdersFollowMainAndSecondAxis)
{
    struct Case {
        int main, second, order;
    };
    const Case cases[] = {{0, 2, 1}, {0, 1, 0}, {0, 0, 0}, {1, 2, 2},  {1, 0, 3},  {1, 1, 3},
                          {2, 1, 5}, {2, 0, 4}, {2, 2, 4}, {3, 0, -1}, {-1, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(FrameOrderFromAxes(c.main, c.second), c.order) << c.main << " " << c.second;
    EXPECT_EQ(AxisIndexOfFlag(dmsFlag::flagAxisX), 0);
    EXPECT_EQ(AxisIndexOfFlag(dmsFlag::flagAxisZ), 2);
    EXPECT_FALSE(AxisIndexOfFlag(858).has_value());
}

TEST(NodeGeometryTest, AxisNodeCases)
{
    struct Case {
        const char* name;
        AxisNodeInput in;
        NodeFrameResult result;
        bool warned;
        Vector3 x, y, z;
    };
    const Case cases[] = {
        {"Z from (0,0,1), default X",
         {dmsFlag::flagAxisZ, {}, {0, 0, 1}, {}},
         NodeFrameResult::Ok,
         false,
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, 1}},
        {"X along the default falls back to Y",
         {dmsFlag::flagAxisX, {}, {1, 0, 0}, {}},
         NodeFrameResult::Ok,
         false,
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, 1}},
        {"Y with additional Z",
         {dmsFlag::flagAxisY, dmsFlag::flagAxisZ, {0, 1, 0}, Vector3{0, 1, 1} * kSqrtHalf},
         NodeFrameResult::Ok,
         false,
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, 1}},
        {"axisAdd without vectorAdd warns and is ignored",
         {dmsFlag::flagAxisZ, dmsFlag::flagAxisY, {0, 0, 1}, {}},
         NodeFrameResult::Ok,
         true,
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, 1}},
        {"vectorAdd alone names X",
         {dmsFlag::flagAxisY, {}, {0, 1, 0}, Vector3{1, 0, 0}},
         NodeFrameResult::Ok,
         false,
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, 1}},
        {"vectorAdd alone with main X",
         {dmsFlag::flagAxisX, {}, {1, 0, 0}, Vector3{0, 1, 0}},
         NodeFrameResult::SameAxes,
         false,
         {},
         {},
         {}},
        {"same axes",
         {dmsFlag::flagAxisZ, dmsFlag::flagAxisZ, {0, 0, 1}, Vector3{1, 0, 0}},
         NodeFrameResult::SameAxes,
         false,
         {},
         {},
         {}},
        {"parallel",
         {dmsFlag::flagAxisZ, dmsFlag::flagAxisX, {0, 0, 1}, Vector3{0, 0, -1}},
         NodeFrameResult::ParallelVectors,
         false,
         {},
         {},
         {}},
        {"bad main flag", {858, {}, {0, 0, 1}, {}}, NodeFrameResult::BadAxisFlag, false, {}, {}, {}},
        {"bad additional flag",
         {dmsFlag::flagAxisZ, 4, {0, 0, 1}, Vector3{1, 0, 0}},
         NodeFrameResult::BadAxisFlag,
         false,
         {},
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AxisNodeOutcome out = AxisNodeAxes(c.in);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.additionalAxisIgnored, c.warned);
        if (c.result == NodeFrameResult::Ok)
            ExpectAxes(out.axes, c.x, c.y, c.z);
    }
}

TEST(NodeGeometryTest, AxisNodeInAnAssemblyUsesTheAssemblyXAsDefault)
{
    const CoordinateFrame a = Placed({0, 0, 1}, kPi / 2, {4, 0, 0});  // X_a = (0,1,0), Y_a = (-1,0,0)
    AxisNodeInput in{dmsFlag::flagAxisZ, {}, {0, 0, 1}, {}};
    in.assembly = &a;
    AxisNodeOutcome out = AxisNodeAxes(in);
    ASSERT_EQ(out.result, NodeFrameResult::Ok);
    ExpectAxes(out.axes, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    // A given second direction stays global.
    in.addFlag = dmsFlag::flagAxisX;
    in.w = Vector3{1, 0, 0};
    out = AxisNodeAxes(in);
    ASSERT_EQ(out.result, NodeFrameResult::Ok);
    ExpectAxes(out.axes, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});

    std::mt19937 rng(11);
    for (int i = 0; i < 100; ++i) {
        const CoordinateFrame b = Placed(RandomUnit(rng), 0.03 * i, {});
        AxisNodeInput r{dmsFlag::flagAxisX + i % 3, {}, RandomUnit(rng), {}};
        r.assembly = &b;
        if (i % 2) {
            r.addFlag = dmsFlag::flagAxisX + (i + 1) % 3;
            r.w = RandomUnit(rng);
        }
        const AxisNodeOutcome o = AxisNodeAxes(r);
        ASSERT_EQ(o.result, NodeFrameResult::Ok);
        ExpectProperRotation(o.axes);
        ExpectNear(o.axes.column(i % 3), r.v);
    }
}

}  // namespace
