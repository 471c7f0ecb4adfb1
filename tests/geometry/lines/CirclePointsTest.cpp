// The points on circles against closed forms: common points of two circles, touching points of tangents
// from a point and of tangents common to two circles, with the side chosen by the plane normal and the
// refusals that must never give a NaN point.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/lines/CirclePoints.h"

namespace {

// The sine of 60 degrees, about 0.866, not the root of 3 itself: unit circles with centres 1 apart
// meet at (0.5, s3) and (0.5, -s3).
const double s3 = std::sqrt(3.0) / 2.0;
const Vector3 up{0, 0, 1}, down{0, 0, -1};
// Both values are a hundred times wider than the 1e-12 that Check allows, so an answer merely
// within these tolerances of the expected point still fails.
const CircleTolerances tol{1e-10, 1e-10};

struct Case {
    std::string name;
    CirclePoint expected;
    // Left at {} in the rows that expect a refusal, since Check returns before reading it.
    Vector3 point;  // when Ok
};

void Check(const Case& c, CirclePoint answer, const Vector3& out)
{
    SCOPED_TRACE(c.name);
    // A failed ASSERT leaves only this function, so the caller's loop still runs its remaining
    // rows. The status comes first because the coordinates mean something only after Ok.
    ASSERT_EQ(answer, c.expected);
    if (answer != CirclePoint::Ok)
        return;
    EXPECT_NEAR(out.x, c.point.x, 1e-12);
    EXPECT_NEAR(out.y, c.point.y, 1e-12);
    EXPECT_NEAR(out.z, c.point.z, 1e-12);
}

// The point expected is on the side of n × (c2 - c1): up × x is +y and down × x is -y. Its
// distance along the centres is (d² + r1² - r2²) / 2d, which for 3-4-5 gives (25 + 9 - 16) / 10 =
// 1.8.
TEST(CirclePoints, CommonPointOfTwoCircles)
{
    struct Row {
        Case c;
        Vector3 c1;
        double r1;
        Vector3 c2;
        double r2;
        Vector3 n;
    };
    const std::vector<Row> rows = {
        {{"unit circles, normal up: positive y", CirclePoint::Ok, {0.5, s3, 0}}, {0, 0, 0}, 1, {1, 0, 0}, 1, up},
        {{"normal down: the other point", CirclePoint::Ok, {0.5, -s3, 0}}, {0, 0, 0}, 1, {1, 0, 0}, 1, down},
        {{"3 apart: apart", CirclePoint::NoPoint, {}}, {0, 0, 0}, 1, {3, 0, 0}, 1, up},
        {{"touching", CirclePoint::Ok, {1, 0, 0}}, {0, 0, 0}, 1, {2, 0, 0}, 1, up},
        {{"zero first radius on the second circle", CirclePoint::Ok, {0, 0, 0}}, {0, 0, 0}, 0, {0, 2, 0}, 2, up},
        {{"zero first radius off it", CirclePoint::NoPoint, {}}, {0, 0, 0}, 0, {0, 2, 0}, 1, up},
        {{"negative first radius", CirclePoint::NegativeRadius, {}}, {0, 0, 0}, -1, {1, 0, 0}, 1, up},
        {{"negative second radius enters squared", CirclePoint::Ok, {0.5, s3, 0}}, {0, 0, 0}, 1, {1, 0, 0}, -1, up},
        {{"same centres", CirclePoint::SameCentres, {}}, {1, 1, 1}, 1, {1, 1, 1}, 2, up},
        {{"normal along the centres: no plane", CirclePoint::NoPoint, {}}, {0, 0, 0}, 1, {0, 0, 1}, 1, up},
        // radii 3 and 4 with centres 5 apart: the right triangle 3-4-5, the point (9/5, 12/5) in the frame
        {{"3-4-5 in a shifted plane", CirclePoint::Ok, {1 + 1.8, 2 - 2.4, 7}}, {1, 2, 7}, 3, {6, 2, 7}, 4, down},
    };
    for (const Row& r : rows) {
        // No row expects (9, 9, 9), so an Ok that leaves the output unwritten fails the
        // comparison.
        Vector3 out{9, 9, 9};
        // Check takes out by reference and reads it in its body, after the call has filled it, so
        // the order in which the arguments are evaluated does not matter.
        Check(r.c, CommonPointOfCircles(r.c1, r.r1, r.c2, r.r2, r.n, tol, out), out);
    }
}

// The touching point is r²/d from the centre towards p: with r = 1 and d = 2 that is 0.5, and the
// height is sqrt(1 - 0.25) = s3.
TEST(CirclePoints, TangentFromAPoint)
{
    struct Row {
        Case c;
        Vector3 centre;
        double r;
        Vector3 p;
        Vector3 n;
    };
    // A point at the centre is also inside the circle, yet it has its own answer, so the centre
    // has to be recognised before the general NoPoint refusal.
    const std::vector<Row> rows = {
        {{"from (2,0,0) to the unit circle", CirclePoint::Ok, {0.5, s3, 0}}, {0, 0, 0}, 1, {2, 0, 0}, up},
        {{"normal down", CirclePoint::Ok, {0.5, -s3, 0}}, {0, 0, 0}, 1, {2, 0, 0}, down},
        {{"point on the circle touches there", CirclePoint::Ok, {0, 1, 0}}, {0, 0, 0}, 1, {0, 1, 0}, up},
        {{"point inside the circle", CirclePoint::NoPoint, {}}, {0, 0, 0}, 1, {0.5, 0, 0}, up},
        {{"point at the centre", CirclePoint::PointAtCentre, {}}, {0, 0, 0}, 1, {0, 0, 0}, up},
        {{"negative radius", CirclePoint::NegativeRadius, {}}, {0, 0, 0}, -0.5, {2, 0, 0}, up},
    };
    for (const Row& r : rows) {
        Vector3 out{9, 9, 9};
        Check(r.c, TangentPointFromPoint(r.centre, r.r, r.p, r.n, tol, out), out);
    }
}

TEST(CirclePoints, TangentFromAPointLiesAtTheTangentLength)
{
    // |P - T| = sqrt(d^2 - r^2) and (T - C) is perpendicular to (P - T).
    const Vector3 c{1, -2, 3}, p{4, 2, 3};
    // d is worked out by hand from p - c = (3, 4, 0) and must follow any change to c or p. The
    // tangent length is then sqrt(21).
    const double r = 2.0, d = 5.0;
    Vector3 t;
    ASSERT_EQ(TangentPointFromPoint(c, r, p, up, tol, t), CirclePoint::Ok);
    // These three conditions hold for both tangent points, so they check the tangency but not the
    // side.
    EXPECT_NEAR(length(p - t), std::sqrt(d * d - r * r), 1e-12);
    EXPECT_NEAR(length(t - c), r, 1e-12);
    EXPECT_NEAR(dot(t - c, p - t), 0.0, 1e-12);
}

TEST(CirclePoints, TangentCommonToTwoCircles)
{
    struct Row {
        Case c;
        Vector3 c1;
        double r1;
        Vector3 c2;
        // A negative value is refused here, unlike in the common point of two circles, where only
        // its square counts.
        double r2;
        // True for the tangent that passes between the circles. It turns n_x into (r1 + r2) / d:
        // radii 1 and 1 at 4 apart give 1/2, while at 1.5 apart the ratio exceeds 1 and no tangent
        // exists.
        bool internal;
    };
    const std::vector<Row> rows = {
        {{"external, equal circles: C1 + r1 Y", CirclePoint::Ok, {0, 1, 0}}, {0, 0, 0}, 1, {3, 0, 0}, 1, false},
        {{"internal, radii 1 and 1, 4 apart", CirclePoint::Ok, {0.5, s3, 0}}, {0, 0, 0}, 1, {4, 0, 0}, 1, true},
        // r1 = 2, r2 = 1, d = 2: the normal n has n_x = (r1 - r2) / d = 1/2
        {{"external, radii 2 and 1", CirclePoint::Ok, {1, 2 * s3, 0}}, {0, 0, 0}, 2, {2, 0, 0}, 1, false},
        {{"external, one inside the other", CirclePoint::NoPoint, {}}, {0, 0, 0}, 3, {1, 0, 0}, 1, false},
        {{"internal, overlapping", CirclePoint::NoPoint, {}}, {0, 0, 0}, 1, {1.5, 0, 0}, 1, true},
        {{"internal, zero first radius", CirclePoint::Ok, {0, 0, 0}}, {0, 0, 0}, 0, {1, 0, 0}, 1, true},
        {{"negative radius", CirclePoint::NegativeRadius, {}}, {0, 0, 0}, 1, {3, 0, 0}, -1, false},
        {{"same centres", CirclePoint::SameCentres, {}}, {0, 0, 0}, 1, {0, 0, 0}, 2, false},
    };
    for (const Row& r : rows) {
        Vector3 out{9, 9, 9};
        Check(r.c, TangentPointOfTwoCircles(r.c1, r.r1, r.c2, r.r2, up, r.internal, tol, out), out);
    }
}

}  // namespace
