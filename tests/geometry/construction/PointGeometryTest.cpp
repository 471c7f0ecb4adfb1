// The position computations of the point constructions against closed forms, GSL and random properties.
#include <gsl/gsl_linalg.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "geometry/construction/PointGeometry.h"

namespace {

// Checks the functions that compute point positions against hand-worked results, a GSL solution
// and properties that must hold for seeded random input. Functions that can fail answer with a
// bool or a LineCrossing value and deliver the position through an out parameter, so the tests
// assert the answer before they read the position. Each test builds its own input; the tests share
// only the constants and the comparison helper and can run in any order.
constexpr double pi = std::numbers::pi;
// An absolute bound, fit for the small coordinates of the fixed cases; the random tests pass wider
// ones because rounding grows with their input.
constexpr double tol = 1e-12;

void ExpectNear(const Vector3& actual, const Vector3& expected, double t = tol)
{
    EXPECT_NEAR(actual.x, expected.x, t);
    EXPECT_NEAR(actual.y, expected.y, t);
    EXPECT_NEAR(actual.z, expected.z, t);
}

// What a, b and c mean depends on form: x, y, z for Cartesian; angle, radius, height for
// cylindrical; angle about z, angle from the z axis, radius for spherical.
struct CoordinateCase {
    CoordinateForm form;
    double a, b, c;
    Vector3 expected;
};

TEST(PointGeometry, LocalPointsOfTheThreeCoordinateForms)
{
    // Both the sine and the cosine of pi/4: the spherical row (pi/4, pi/2, 2) lies in the xy plane
    // at x = y = 2 * s2, about 1.414.
    const double s2 = std::sqrt(0.5);
    const CoordinateCase cases[] = {
        {CoordinateForm::Cartesian, 1, -2, 3, {1, -2, 3}},
        {CoordinateForm::Cylindrical, pi / 2, 2, 1, {0, 2, 1}},
        {CoordinateForm::Cylindrical, pi, 3, -1, {-3, 0, -1}},
        {CoordinateForm::Spherical, 0, 0, 3, {0, 0, 3}},
        {CoordinateForm::Spherical, pi / 2, pi / 2, 5, {0, 5, 0}},
        {CoordinateForm::Spherical, pi / 4, pi / 2, 2, {2 * s2, 2 * s2, 0}},
        {CoordinateForm::Spherical, 0, pi, 1, {0, 0, -1}},
    };
    for (const auto& c : cases)
        ExpectNear(LocalPointOf(c.form, c.a, c.b, c.c), c.expected);
}

TEST(PointGeometry, PlaneEquationTakesAnyNormalLength)
{
    const PlaneEquation plane = planeFromNormalAndPoint({0, 0, 4}, {7, -3, 2});
    // The normal of length 4 comes back with length 1, and d belongs to that unit normal: 1 * 2 =
    // 2, where the raw normal would give 8.
    ExpectNear(plane.n, {0, 0, 1});
    EXPECT_NEAR(plane.d, 2.0, tol);
}

TEST(PointGeometry, MirrorUsesThePlaneOffset)
{
    // The point is 3 above the plane z = 2, so it lands 3 below at -1; a mirror that ignored the
    // offset would give -5.
    ExpectNear(MirrorPointInPlane({1, 2, 5}, {0, 0, 1}, {0, 0, 2}), {1, 2, -1});
    // a point in the plane stays where it is
    ExpectNear(MirrorPointInPlane({3, 1, 2}, {0, 0, 3}, {9, 9, 2}), {3, 1, 2});
    // a slanted plane x + y = 2 through (1, 1, 0): the origin mirrors to (2, 2, 0)
    ExpectNear(MirrorPointInPlane({0, 0, 0}, {1, 1, 0}, {1, 1, 0}), {2, 2, 0});
}

TEST(PointGeometry, ProjectionOrthogonalAlongADirectionAndParallel)
{
    Vector3 out;
    // A null direction means projection along the plane's normal.
    ASSERT_TRUE(ProjectPointOnPlane({1, 2, 3}, {0, 0, 1}, {0, 0, 0}, nullptr, 1e-10, out));
    ExpectNear(out, {1, 2, 0});
    // The direction need not have unit length: from z = 2 it takes two steps of (1, 0, -1) to
    // reach z = 0, at x = 2.
    const Vector3 slant{1, 0, -1};
    ASSERT_TRUE(ProjectPointOnPlane({0, 0, 2}, {0, 0, 1}, {5, 5, 0}, &slant, 1e-10, out));
    ExpectNear(out, {2, 0, 0});
    const Vector3 parallel{1, 1, 0};
    // Marker values: a direction lying in the plane never reaches it, and the refused call must
    // leave out as it was.
    out = {9, 9, 9};
    EXPECT_FALSE(ProjectPointOnPlane({0, 0, 2}, {0, 0, 1}, {0, 0, 0}, &parallel, 1e-10, out));
    ExpectNear(out, {9, 9, 9});
}

TEST(PointGeometry, ProjectedPointsLieOnTheirPlane)
{
    std::mt19937 random(21);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    for (int i = 0; i < 200; ++i) {
        const Vector3 normal{u(random), u(random), u(random)};
        const Vector3 origin{u(random), u(random), u(random)};
        const Vector3 p{u(random), u(random), u(random)};
        const Vector3 direction{u(random), u(random), u(random)};
        // Scaled to unit length so that the dot products below are true distances from the plane;
        // the function itself gets the raw normal.
        const Vector3 n = normal * (1.0 / length(normal));
        Vector3 out;
        ASSERT_TRUE(ProjectPointOnPlane(p, normal, origin, nullptr, 1e-10, out));
        EXPECT_NEAR(dot(n, out - origin), 0.0, 1e-9);
        // the orthogonal projection moves the point along the normal only
        EXPECT_NEAR(length(cross(out - p, n)), 0.0, 1e-9);
        // The step along the direction is a distance divided by this dot product, so a direction
        // almost in the plane would magnify rounding past the bounds below.
        if (std::fabs(dot(n, direction)) < 1e-3)
            continue;
        ASSERT_TRUE(ProjectPointOnPlane(p, normal, origin, &direction, 1e-10, out));
        EXPECT_NEAR(dot(n, out - origin), 0.0, 1e-6);
        // The cross product grows with the distance moved, hence the bound that scales with it.
        EXPECT_NEAR(length(cross(out - p, direction)), 0.0, 1e-6 * (1 + length(out - p)));
    }
}

TEST(PointGeometry, PointOnSegment)
{
    // The factor is a fraction of the segment, not a length, and is not limited to 0..1: -1 goes
    // one full segment back beyond the first point.
    ExpectNear(PointOnSegment({0, 0, 0}, {2, 4, 6}, 0.5, 1e-10), {1, 2, 3});
    ExpectNear(PointOnSegment({0, 0, 0}, {2, 4, 6}, -1.0, 1e-10), {-2, -4, -6});
    ExpectNear(PointOnSegment({1, 1, 1}, {1, 1, 1}, 7.0, 1e-10), {1, 1, 1});
    // a gap within the tolerance counts as coincidence, also at the bound itself
    ExpectNear(PointOnSegment({1, 1, 1}, {1, 1, 1 + 5e-11}, 7.0, 1e-10), {1, 1, 1});
    // A length of 0.25 is exact in binary, so this tests the bound itself: coincidence gives the
    // first point, while the factor 7 would give z = 1.75.
    ExpectNear(PointOnSegment({0, 0, 0}, {0, 0, 0.25}, 7.0, 0.25), {0, 0, 0});
}

TEST(PointGeometry, TurnAboutALine)
{
    ExpectNear(RotatePointAboutLine({1, 0, 0}, {0, 0, 0}, {0, 0, 1}, pi / 2), {0, 1, 0});
    // The axis has length 3 without changing the angle. The offset from the base is (1, 0, 5);
    // half a turn makes it (-1, 0, 5), so the point lands at (0, 1, 5).
    ExpectNear(RotatePointAboutLine({2, 1, 5}, {1, 1, 0}, {0, 0, 3}, pi), {0, 1, 5});
    // a point on the axis stays
    ExpectNear(RotatePointAboutLine({1, 1, 4}, {1, 1, 0}, {0, 0, 1}, 1.234), {1, 1, 4});
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    for (int i = 0; i < 100; ++i) {
        const Vector3 p{u(random), u(random), u(random)}, base{u(random), u(random), u(random)},
            axis{u(random), u(random), u(random)};
        const double theta = u(random);
        const Vector3 there = RotatePointAboutLine(p, base, axis, theta);
        // Turning back by the opposite angle must restore the point, whatever the length of the
        // axis.
        ExpectNear(RotatePointAboutLine(there, base, axis, -theta), p, 1e-10);
        // distance to the base point and the height along the axis are kept
        EXPECT_NEAR(length(there - base), length(p - base), 1e-10);
        EXPECT_NEAR(dot(there - base, axis), dot(p - base, axis), 1e-10);
    }
}

TEST(PointGeometry, ThreeAxisPlanesMeetAtTheirOffsets)
{
    const Vector3 normals[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Vector3 origins[3] = {{2, 0, 0}, {0, -3, 0}, {0, 0, 0.5}};
    Vector3 out;
    ASSERT_TRUE(CommonPointOfThreePlanes(normals, origins, 1e-10, out));
    ExpectNear(out, {2, -3, 0.5});
    // The first and third planes are x = 2 and x = 0, which share no point; out must keep its
    // marker values.
    const Vector3 twoParallel[3] = {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    out = {9, 9, 9};
    EXPECT_FALSE(CommonPointOfThreePlanes(twoParallel, origins, 1e-10, out));
    ExpectNear(out, {9, 9, 9});
}

TEST(PointGeometry, CommonPointOfRandomPlanesMatchesGslLu)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    for (int i = 0; i < 100; ++i) {
        Vector3 normals[3], origins[3];
        for (int k = 0; k < 3; ++k) {
            normals[k] = {u(random), u(random), u(random)};
            origins[k] = {u(random), u(random), u(random)};
        }
        // This triple product is the determinant of the system; near zero the planes are almost
        // dependent and the two solutions could drift apart by more than 1e-8.
        if (std::fabs(dot(normals[0], cross(normals[1], normals[2]))) < 0.5)
            continue;
        // One row per plane, n . x = n . origin, stored row by row as GSL expects.
        double a[9], b[3];
        for (int k = 0; k < 3; ++k) {
            a[3 * k] = normals[k].x;
            a[3 * k + 1] = normals[k].y;
            a[3 * k + 2] = normals[k].z;
            b[k] = dot(normals[k], origins[k]);
        }
        // The views refer to a and b without copying them, so both arrays must outlive the solve.
        gsl_matrix_view m = gsl_matrix_view_array(a, 3, 3);
        gsl_vector_view rhs = gsl_vector_view_array(b, 3);
        gsl_vector* x = gsl_vector_alloc(3);
        gsl_permutation* perm = gsl_permutation_alloc(3);
        int sign = 0;
        // Overwrites a with its factors; the solve needs those factors together with the
        // permutation, so the order is fixed.
        gsl_linalg_LU_decomp(&m.matrix, perm, &sign);
        gsl_linalg_LU_solve(&m.matrix, perm, &rhs.vector, x);
        Vector3 out;
        ASSERT_TRUE(CommonPointOfThreePlanes(normals, origins, 1e-10, out));
        ExpectNear(out, {gsl_vector_get(x, 0), gsl_vector_get(x, 1), gsl_vector_get(x, 2)}, 1e-8);
        gsl_permutation_free(perm);
        gsl_vector_free(x);
    }
}

TEST(PointGeometry, CrossingOfTwoLines)
{
    Vector3 out;
    // the x axis and the line through (1, 1, 0) along y meet at (1, 0, 0)
    ASSERT_EQ(CrossingOfLines({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, 1e-10, out), LineCrossing::Ok);
    ExpectNear(out, {1, 0, 0});
    // two diagonals of the unit square in the plane z = 2
    const double s = std::sqrt(0.5);
    ASSERT_EQ(CrossingOfLines({0, 0, 2}, {s, s, 0}, {1, 0, 2}, {-s, s, 0}, 1e-10, out), LineCrossing::Ok);
    ExpectNear(out, {0.5, 0.5, 2});
    // a vertical first line: along the segment's normal in the plane
    ASSERT_EQ(CrossingOfLines({0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {-s, s, 0}, 1e-10, out), LineCrossing::Ok);
    ExpectNear(out, {0, 2, 0});
    // a skew second line is taken into the plane of the first line and p2: (0, 0, 1) + t(1, 0, 0)
    // against p2 = (3, 1, 1) along (0, 1, 1) -> in-plane direction (0, 1, 0), crossing at (3, 0, 1)
    ASSERT_EQ(CrossingOfLines({0, 0, 1}, {1, 0, 0}, {3, 1, 1}, {0, s, s}, 1e-10, out), LineCrossing::Ok);
    ExpectNear(out, {3, 0, 1});
    // the first line runs through p2
    ASSERT_EQ(CrossingOfLines({0, 0, 0}, {1, 0, 0}, {4, 0, 0}, {0, 1, 0}, 1e-10, out), LineCrossing::Ok);
    ExpectNear(out, {4, 0, 0});
    // Equal start points have their own answer, although the lines do meet there.
    EXPECT_EQ(CrossingOfLines({1, 1, 1}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}, 1e-10, out), LineCrossing::SamePoints);
    EXPECT_EQ(CrossingOfLines({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, 1e-10, out), LineCrossing::Parallel);
    // Opposite directions count as parallel, and so do lines that coincide: p2 lies on the first
    // line here, yet the answer is not Ok as it was for (4, 0, 0) above.
    EXPECT_EQ(CrossingOfLines({0, 0, 0}, {1, 0, 0}, {4, 0, 0}, {-1, 0, 0}, 1e-10, out), LineCrossing::Parallel);
    EXPECT_EQ(CrossingOfLines({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, 1e-10, out), LineCrossing::Parallel);
}

TEST(PointGeometry, MassWeightedCentre)
{
    // With no bodies, or a total mass of zero, the centre is the origin rather than the result of
    // a division by zero.
    ExpectNear(MassWeightedCentre({}), {0, 0, 0});
    ExpectNear(MassWeightedCentre({{0, {1, 2, 3}}, {0, {4, 5, 6}}}), {0, 0, 0});
    // (1 * 0 + 3 * 4) / 4 = 3.
    ExpectNear(MassWeightedCentre({{1, {0, 0, 0}}, {3, {4, 0, 0}}}), {3, 0, 0});
    // a body of zero mass after others leaves the centre unchanged
    ExpectNear(MassWeightedCentre({{2, {1, 1, 1}}, {2, {3, 1, 1}}, {0, {100, 100, 100}}}), {2, 1, 1});
}

}  // namespace
