// A sphere-line's axis against a plane face: the chosen end and its face point, by hand-worked poses.
#include "contact/numerics/SphereLinePlane.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Mekvora::Contact::Numerics;

// The face z = 0, |x| <= 5, |y| <= 5, normal +z.
PlaneFaceFrame Floor() { return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, -5, 5, -5, 5}; }

struct PoseCase {
    const char* name;
    Segment axis;
    double t;
    double u;
    double v;
    double signedGap;  // (axis point - face point) . n at the result
};

TEST(PlaneClosestSphereLineParameters, TableOfPoses)
{
    const PoseCase cases[] = {
        // Piercing the face, 1 above and 3 below: the deeper end.
        {"piercing", {{0, 0, -1}, {0, 0, 2}, -1, 1}, -1, 0, 0, -3},
        {"above, lower end nearer", {{1, 2, 2}, {0, 0, 1}, -1, 1}, -1, 1, 2, 1},
        {"entirely behind", {{0, 0, -2}, {0.5, 0, 1}, -1, 1}, -1, -0.5, 0, -3},
        // Parallel to the face: the centre, however far its ends reach.
        {"parallel", {{1, -1, 2}, {10, 0, 0}, -1, 1}, 0, 1, -1, 2},
        // An end projected beyond the border: the clamped face point, the overshoot counted.
        {"beyond the border", {{5, 0, 1.75}, {5, 0, -1.25}, -1, 1}, -1, 0, 0, 3},
    };
    const PlaneFaceFrame plane = Floor();
    for (const PoseCase& c : cases) {
        double u = 99, v = 99, t = 99;
        EXPECT_TRUE(PlaneClosestSphereLineParameters(plane, c.axis, u, v, t)) << c.name;
        EXPECT_DOUBLE_EQ(t, c.t) << c.name;
        EXPECT_NEAR(u, c.u, 1e-12) << c.name;
        EXPECT_NEAR(v, c.v, 1e-12) << c.name;
        EXPECT_NEAR(dot(c.axis.PointAt(t) - plane.PointAt(u, v), plane.normal), c.signedGap, 1e-12) << c.name;
    }
}

TEST(PlaneClosestSphereLineParameters, EqualEndsGiveTheUpperEnd)
{
    // Ends at (3, 0, 1) and (0, 0, sqrt 5): both sqrt 5 from their face points on the face |x|, |y| <= 1.
    PlaneFaceFrame plane = Floor();
    plane.uLo = plane.vLo = -1;
    plane.uHi = plane.vHi = 1;
    const Vector3 a{3, 0, 1}, b{0, 0, std::sqrt(5.0)};
    const Segment axis{(a + b) * 0.5, (b - a) * 0.5, -1, 1};
    double u = 0, v = 0, t = 0;
    PlaneClosestSphereLineParameters(plane, axis, u, v, t);
    EXPECT_DOUBLE_EQ(t, 1.0);
}

}  // namespace
