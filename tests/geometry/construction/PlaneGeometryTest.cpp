// The frame computations of the plane constructions against closed forms and GSL.
#include "geometry/construction/PlaneGeometry.h"

#include <gsl/gsl_linalg.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "base/Rotation.h"

namespace {

// The threshold handed to the functions that refuse degenerate input.
constexpr double kG = 1e-6;

void ExpectNear(const Vector3& actual, const Vector3& expected, double tol = 1e-12)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// Unit lengths and right angles alone would also accept a mirrored frame. The triple product tells
// them apart: it is +1 for a right-handed frame and -1 for a left-handed one.
void ExpectRightHandedOrthonormal(const Matrix3& r)
{
    const Vector3 x = r.column(0), y = r.column(1), z = r.column(2);
    EXPECT_NEAR(dot(x, x), 1.0, 1e-12);
    EXPECT_NEAR(dot(y, y), 1.0, 1e-12);
    EXPECT_NEAR(dot(z, z), 1.0, 1e-12);
    EXPECT_NEAR(dot(x, y), 0.0, 1e-12);
    EXPECT_NEAR(dot(x, z), 0.0, 1e-12);
    EXPECT_NEAR(dot(y, z), 0.0, 1e-12);
    EXPECT_NEAR(dot(cross(x, y), z), 1.0, 1e-12);
}

Vector3 RandomUnit(std::mt19937& rng)
{
    std::normal_distribution<double> n(0.0, 1.0);
    // Normally distributed components give directions spread evenly over the sphere. The braces
    // fix the order of the three draws, from x to z.
    const Vector3 v{n(rng), n(rng), n(rng)};
    return v * (1.0 / length(v));
}

TEST(PlaneGeometry, AxesFromNormalAndXDirection)
{
    // Normal z with the default X: the identity.
    Matrix3 axes = PlaneAxes({0, 0, 1}, {1, 0, 0});
    EXPECT_EQ(axes, Matrix3::identity());
    // Normal x: the default X is parallel, so Y = n x (0,1,0) = (0,0,1) and X = Y x Z = (0,1,0).
    axes = PlaneAxes({1, 0, 0}, {1, 0, 0});
    ExpectNear(axes.column(0), {0, 1, 0});
    ExpectNear(axes.column(1), {0, 0, 1});
    ExpectNear(axes.column(2), {1, 0, 0});

    // The seed is fixed, so a failing round comes up again on the next run.
    std::mt19937 rng(11);
    for (int i = 0; i < 100; ++i) {
        const Vector3 n = RandomUnit(rng);
        Vector3 x;
        // The random direction is first brought into the plane of n, as a plane's own X direction
        // has to be.
        ASSERT_TRUE(InPlaneDirection(n, RandomUnit(rng), kG, x));
        EXPECT_NEAR(dot(x, n), 0.0, 1e-12);
        const Matrix3 r = PlaneAxes(n, x);
        ExpectRightHandedOrthonormal(r);
        ExpectNear(r.column(2), n);
        // A unit X that already lies in the plane must come through unchanged.
        ExpectNear(r.column(0), x, 1e-12);
    }
}

TEST(PlaneGeometry, AnXDirectionAlongTheNormalIsRefused)
{
    Vector3 out{7, 7, 7};
    // The direction is opposite to the normal, which is refused like a parallel one, and the
    // output keeps the value it had.
    EXPECT_FALSE(InPlaneDirection({0, 0, 1}, {0, 0, -2}, kG, out));
    ExpectNear(out, {7, 7, 7});
    // Neither input needs unit length: taking the part along Z out of (1,0,1) leaves (1,0,0).
    ASSERT_TRUE(InPlaneDirection({0, 0, 2}, {1, 0, 1}, kG, out));
    ExpectNear(out, {1, 0, 0});
}

TEST(PlaneGeometry, NormalOfThreePoints)
{
    Vector3 n;
    // The order of the points sets the sign: (1,0,0) x (0,1,0) is +Z.
    ASSERT_TRUE(NormalOfThreePoints({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, kG, n));
    ExpectNear(n, {0, 0, 1});
    EXPECT_FALSE(NormalOfThreePoints({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, kG, n));  // on one line
    EXPECT_FALSE(NormalOfThreePoints({0, 0, 0}, {0, 0, 0}, {0, 1, 0}, kG, n));  // two coincide
    // Comparisons with NaN are false, so a plain check for being too small would let this one
    // through; it still has to be refused.
    EXPECT_FALSE(NormalOfThreePoints({0, 0, 0}, {NAN, 0, 0}, {0, 1, 0}, kG, n));
}

// Small triangles are judged by their height over the longest side (g = 1e-6 m), not by the area |n|:
// a right triangle of 1 mm legs has |n| = 1e-6 m² but a height of 0.71 mm.
TEST(PlaneGeometry, SmallTrianglesAreJudgedByTheirHeight)
{
    struct Case {
        const char* what;
        Vector3 p2, p3;
        bool plane;
    };
    // The second case has |n| = 1e-2 * 5e-5 = 5e-7, below g, but a height of about 5e-5, so it is
    // a plane. The 2 km case is the reverse: its height is 1e-3 / 2000 = 5e-7, below g, yet |n| =
    // 1e-3 is enough because long sides are judged by the area.
    const Case cases[] = {
        {"legs of 1 mm", {1e-3, 0, 0}, {0, 1e-3, 0}, true},
        {"10 mm long, the third point 0.05 mm off its line", {1e-2, 0, 0}, {0, 5e-5, 0}, true},
        {"legs of 0.05 mm", {5e-5, 0, 0}, {0, 5e-5, 0}, true},
        {"10 mm long, the third point 0.5 um off its line", {1e-2, 0, 0}, {5e-3, 5e-7, 0}, false},
        {"three points within 0.5 um", {5e-7, 0, 0}, {0, 5e-7, 0}, false},
        // Sides of a metre and more: the area as before.
        {"2 km long, the third point 1 um off its line", {1000, 0, 0}, {2000, 1e-6, 0}, true},
        {"1 m long, the third point 0.5 um off its line", {1, 0, 0}, {0.5, 5e-7, 0}, false},
    };
    for (const Case& c : cases) {
        Vector3 n;
        EXPECT_EQ(NormalOfThreePoints({0, 0, 0}, c.p2, c.p3, kG, n), c.plane) << c.what;
        // The normal is compared only for accepted triangles.
        if (c.plane)
            ExpectNear(n, {0, 0, 1});
    }
}

TEST(PlaneGeometry, TurningAFrameAboutALine)
{
    // A quarter turn about the z line through (1,0,0): the origin goes to (1,-1,0), X to Y, Y to -X.
    CoordinateFrame turned;
    ASSERT_TRUE(RotateFrameAboutLine(CoordinateFrame{}, {1, 0, 0}, {0, 0, 1}, kPi / 2, 1e-10, turned));
    // Seen from the line the origin is at (-1,0,0). The turn takes it to (0,-1,0), and adding
    // (1,0,0) back gives (1,-1,0).
    ExpectNear(turned.origin, {1, -1, 0});
    ExpectNear(turned.axes.column(0), {0, 1, 0});
    ExpectNear(turned.axes.column(1), {-1, 0, 0});
    ExpectNear(turned.axes.column(2), {0, 0, 1});

    // About the frame's own normal through its origin the origin stays; θ then −θ returns.
    std::mt19937 rng(3);
    for (int i = 0; i < 50; ++i) {
        CoordinateFrame f;
        f.origin = RandomUnit(rng) * 4.0;
        // The second direction is not brought into the plane first, so PlaneAxes has to make the
        // frame orthonormal by itself.
        f.axes = PlaneAxes(RandomUnit(rng), RandomUnit(rng));
        CoordinateFrame spun, back;
        ASSERT_TRUE(RotateFrameAboutLine(f, f.origin, f.axes.column(2), 0.7, 1e-10, spun));
        ExpectNear(spun.origin, f.origin, 1e-12);
        ExpectRightHandedOrthonormal(spun.axes);
        const Vector3 p = RandomUnit(rng), d = RandomUnit(rng);
        ASSERT_TRUE(RotateFrameAboutLine(f, p, d, 1.1, 1e-10, spun));
        ASSERT_TRUE(RotateFrameAboutLine(spun, p, d, -1.1, 1e-10, back));
        EXPECT_TRUE(CoordinateFrame::NearlyEqual(back, f, 1e-12));
    }
    // A zero vector gives no line to turn about, so the call fails.
    EXPECT_FALSE(RotateFrameAboutLine(CoordinateFrame{}, {}, {0, 0, 0}, 1.0, 1e-10, turned));
}

TEST(PlaneGeometry, CommonPointOfThreeRandomPlanesMatchesGsl)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    for (int i = 0; i < 100; ++i) {
        CoordinateFrame planes[3];
        double a[9], b[3];
        for (int k = 0; k < 3; ++k) {
            planes[k].origin = {u(rng), u(rng), u(rng)};
            planes[k].axes = PlaneAxes(RandomUnit(rng), {1, 0, 0});
            const Vector3 n = planes[k].axes.column(2);
            // Each plane adds one row n and one right-hand side n·origin, so the system states
            // that the point lies in all three planes.
            a[3 * k] = n.x;
            a[3 * k + 1] = n.y;
            a[3 * k + 2] = n.z;
            b[k] = dot(n, planes[k].origin);
        }
        // The views work directly on a and b without copying them, so they need no freeing, and
        // the decomposition overwrites a with its factors.
        gsl_matrix_view m = gsl_matrix_view_array(a, 3, 3);
        gsl_vector_view rhs = gsl_vector_view_array(b, 3);
        gsl_permutation* perm = gsl_permutation_alloc(3);
        gsl_vector* x = gsl_vector_alloc(3);
        int sign = 0;
        gsl_linalg_LU_decomp(&m.matrix, perm, &sign);
        // Taken from the factors, with the sign of the row exchanges. As the normals are unit
        // vectors, the value lies between -1 and 1 and shrinks as the planes approach a common
        // direction.
        const double det = gsl_linalg_LU_det(&m.matrix, sign);
        Vector3 point;
        const bool found = CommonPointOfPlanes(planes[0], planes[1], planes[2], 1e-10, point);
        if (std::fabs(det) > 1e-3) {
            gsl_linalg_LU_solve(&m.matrix, perm, &rhs.vector, x);
            ASSERT_TRUE(found);
            // The error of the solution grows as the determinant shrinks, so the tolerance grows
            // with it: 1e-9 at 1 and 1e-7 at 0.01. Below 1e-3 nothing is compared.
            const double scale = 1e-9 / std::fabs(det);
            ExpectNear(point, {gsl_vector_get(x, 0), gsl_vector_get(x, 1), gsl_vector_get(x, 2)}, scale);
            for (const CoordinateFrame& p : planes)
                EXPECT_NEAR(dot(p.axes.column(2), point - p.origin), 0.0, scale);
        }
        gsl_vector_free(x);
        gsl_permutation_free(perm);
    }
    // Two parallel planes have no common point.
    CoordinateFrame z0, z1, x0;
    z1.origin = {0, 0, 1};
    x0.axes = PlaneAxes({1, 0, 0}, {0, 1, 0});
    Vector3 point;
    // The default frame is the plane z = 0 and z1 is z = 1; the third plane cuts both but cannot
    // make them meet.
    EXPECT_FALSE(CommonPointOfPlanes(z0, z1, x0, 1e-10, point));
}

TEST(PlaneGeometry, VectorHelpersOfThePlanes)
{
    const Vector3 t{1, 2, 3}, s{0, 0, 2};
    EXPECT_EQ(t.Dot(s), 6.0);
    // |s|² t − (s·t) s = 4 (1,2,3) − 6 (0,0,2) = (4, 8, 0).
    EXPECT_EQ(t.ScaledRejection(s), (Vector3{4, 8, 0}));
    ExpectNear(Vector3{3, 0, 4}.Normalized(), {0.6, 0, 0.8});
    Vector3 u{0, 5, 0};
    // Input and output are the same object here, so the length must be taken before a component is
    // overwritten.
    u.NormalizeTo(u);
    EXPECT_EQ(u, (Vector3{0, 1, 0}));
    Vector3 h{2, 4, 6};
    h /= 2.0;
    EXPECT_EQ(h, t);
    const Matrix3 m{{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    // The nine numbers are stored row by row. Column counts from 1, unlike the lower-case column
    // used above, and an index outside 1 to 3 gives the zero vector.
    EXPECT_EQ(m.Column(1), (Vector3{1, 4, 7}));
    EXPECT_EQ(m.Column(3), (Vector3{3, 6, 9}));
    EXPECT_EQ(m.Column(0), Vector3{});
    EXPECT_EQ(m.Column(4), Vector3{});
}

// For a refused value the expected count is 0.
struct CountCase {
    double value;
    GridCountResult result;
    int count;
};

TEST(PlaneGeometry, GridCountsAreRangeCheckedBeforeTheyBecomeIntegers)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Values are rounded up, so 2.2 gives 3 and 1.5 gives 2, while 10000.5 would need 10001 and
    // passes the limit of 10000. Infinity, 1e300 and 3e9 do not fit a 32-bit int, and converting
    // them would be undefined, so the range is checked on the double. NaN counts as below two.
    const CountCase cases[] = {
        {2.2, GridCountResult::Ok, 3},           {1.5, GridCountResult::Ok, 2},
        {2.0, GridCountResult::Ok, 2},           {1.0, GridCountResult::BelowTwo, 0},
        {0.0, GridCountResult::BelowTwo, 0},     {-5.0, GridCountResult::BelowTwo, 0},
        {NAN, GridCountResult::BelowTwo, 0},     {-inf, GridCountResult::BelowTwo, 0},
        {inf, GridCountResult::TooLarge, 0},     {1e300, GridCountResult::TooLarge, 0},
        {3e9, GridCountResult::TooLarge, 0},     {10000.0, GridCountResult::Ok, 10000},
        {10000.5, GridCountResult::TooLarge, 0},
    };
    for (const CountCase& c : cases) {
        int count = 0;
        EXPECT_EQ(GridCountOf(c.value, count), c.result) << c.value;
        EXPECT_EQ(count, c.count) << c.value;
    }
}

TEST(PlaneGeometry, DisplaySizesMustBeFinitePositiveAndBounded)
{
    EXPECT_TRUE(IsDisplaySize(1.0));
    EXPECT_TRUE(IsDisplaySize(1e-9));
    // The limit itself is still accepted.
    EXPECT_TRUE(IsDisplaySize(kMaxPlaneDisplaySize));
    // NaN and infinity are refused along with zero and negative sizes, and 1e10 lies above the
    // limit.
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e10})
        EXPECT_FALSE(IsDisplaySize(bad)) << bad;
}

}  // namespace
