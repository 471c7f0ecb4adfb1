// Closest points of two segments against hand-derived closed forms, one table of configurations.
#include "contact/numerics/SegmentClosestPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace Mekvora::Contact::Numerics;

void ExpectNear(const Vector3& actual, const Vector3& expected, double tol, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tol) << what;
    EXPECT_NEAR(actual.y, expected.y, tol) << what;
    EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

struct SegmentCase {
    const char* name;
    Segment first;
    Segment second;
    Vector3 point1;
    Vector3 point2;
};

TEST(SegmentClosestPoints, TableOfConfigurations)
{
    const SegmentCase cases[] = {
        {"skew, feet inside both", {{0, 0, 0}, {1, 0, 0}, -1, 1}, {{0, 0, 1}, {0, 1, 0}, -1, 1}, {0, 0, 0}, {0, 0, 1}},
        {"skew, unscaled directions",
         {{0, 0, 0}, {2, 0, 0}, 0, 1},
         {{0.5, -1, 2}, {0, 0.5, 0}, 0, 4},
         {0.5, 0, 0},
         {0.5, 0, 2}},
        // The infinite lines meet their perpendicular at s1 = 3: the end of the first segment decides.
        {"skew, beyond an end", {{0, 0, 0}, {1, 0, 0}, -1, 1}, {{3, 0, 1}, {0, 1, 0}, -1, 1}, {1, 0, 0}, {3, 0, 1}},
        // Equal gaps: the start of the second segment and its foot come first.
        {"parallel, side by side",
         {{0, 0, 0}, {1, 0, 0}, -1, 1},
         {{0.5, 1, 0}, {1, 0, 0}, -1, 1},
         {-0.5, 0, 0},
         {-0.5, 1, 0}},
        {"collinear, apart", {{0, 0, 0}, {1, 0, 0}, -1, 1}, {{5, 0, 0}, {1, 0, 0}, -1, 1}, {1, 0, 0}, {4, 0, 0}},
        // Crossing in one plane: the crossing itself, not an end and its foot.
        {"crossing in one plane",
         {{0, 0, 0}, {1, 0, 0}, -1, 1},
         {{0.2, -0.5, 0}, {0, 1, 0}, -1, 1},
         {0.2, 0, 0},
         {0.2, 0, 0}},
        // Short direction vectors with wide ranges are not parallel: the test is relative to |d1| |d2|.
        {"short directions, wide ranges",
         {{0, 0, 0}, {1e-5, 0, 0}, -1e5, 1e5},
         {{0.3, 0, 0.5}, {0, 1e-5, 0}, -1e5, 1e5},
         {0.3, 0, 0},
         {0.3, 0, 0.5}},
        {"zero-length first", {{0, 0, 2}, {0, 0, 0}, -1, 1}, {{0, 0, 0}, {1, 0, 0}, -1, 1}, {0, 0, 2}, {0, 0, 0}},
        // The roles exchanged: the second segment's only point and its foot on the first.
        {"zero-length second", {{0, 0, 0}, {1, 0, 0}, -1, 1}, {{3, 2, 0}, {0, 0, 0}, -1, 1}, {1, 0, 0}, {3, 2, 0}},
        {"both of zero length", {{0, 0, 0}, {0, 0, 0}, -1, 1}, {{1, 2, 3}, {0, 0, 0}, 0, 1}, {0, 0, 0}, {1, 2, 3}},
    };
    for (const SegmentCase& c : cases) {
        Vector3 p1{9, 9, 9}, p2{9, 9, 9};
        EXPECT_TRUE(SegmentClosestPoints(c.first, c.second, p1, p2)) << c.name;
        ExpectNear(p1, c.point1, 1e-9, std::string(c.name) + ": first point");
        ExpectNear(p2, c.point2, 1e-9, std::string(c.name) + ": second point");
    }
}

TEST(SegmentClosestPoints, AgreesWithDenseSamplingOnRandomPairs)
{
    // The closed form must never report a gap larger than some pair of sampled points has.
    unsigned state = 12345u;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 8) & 0xffff) / 65535.0 * 2.0 - 1.0;
    };
    for (int k = 0; k < 200; ++k) {
        const Segment a{{next(), next(), next()}, {next(), next(), next()}, -1, 1};
        const Segment b{{next(), next(), next()}, {next(), next(), next()}, -0.5, 1.5};
        Vector3 p1, p2;
        SegmentClosestPoints(a, b, p1, p2);
        const double gap = length(p2 - p1);
        double sampled = 1e300;
        for (int i = 0; i <= 200; ++i) {
            for (int j = 0; j <= 200; ++j) {
                const Vector3 x = a.PointAt(-1 + 2.0 * i / 200), y = b.PointAt(-0.5 + 2.0 * j / 200);
                sampled = std::min(sampled, length(y - x));
            }
        }
        EXPECT_LE(gap, sampled + 1e-12) << k;
        EXPECT_GE(gap, sampled - 0.03) << k;  // the samples lie 0.01 of a parameter apart
    }
}

TEST(ProjectPointOnSegment, ClampsAndReportsExactZeroOnTheSegment)
{
    const Segment s{{1, 0, 0}, {2, 0, 0}, -1, 1};
    double t = 0, d = 0;
    ProjectPointOnSegment(s, {10, 1, 0}, t, d);
    EXPECT_DOUBLE_EQ(t, 1.0);
    EXPECT_NEAR(d, std::sqrt(49.0 + 1.0), 1e-12);
    ProjectPointOnSegment(s, {0.5, 5e-9, 0}, t, d);
    EXPECT_DOUBLE_EQ(t, -0.25);
    EXPECT_EQ(d, 0.0);
}

}  // namespace
