// Two oriented boxes against the separating-axis closed form: the projections of a box of half sizes h on the
// unit axis L reach sum_k h_k |L . axis_k| from its centre, and two boxes are more than g apart along L when
// |(c_B - c_A) . L| exceeds both reaches plus g. Each case is laid out so that the separating axis (or the
// absence of one) and the distance between the boxes follow from the construction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "contact/geometry/OrientedBoxes.h"

namespace {

using Mekvora::Contact::Geometry::BoxesApart;
using Mekvora::Contact::Geometry::OrientedBox;
using Mekvora::Contact::Geometry::SeparatingAxis;

const double kRoot2 = std::sqrt(2.0);

Matrix3 About(int axis, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    switch (axis) {
    case 0: return Matrix3{{1, 0, 0, 0, c, -s, 0, s, c}};
    case 1: return Matrix3{{c, 0, s, 0, 1, 0, -s, 0, c}};
    default: return Matrix3{{c, -s, 0, s, c, 0, 0, 0, 1}};
    }
}

OrientedBox Cube(const Vector3& centre, const Matrix3& axes = Matrix3::identity())
{
    return OrientedBox{centre, axes, {1, 1, 1}};
}

struct Case {
    std::string name;
    OrientedBox a;
    OrientedBox b;
    double gap;
    int axis;  // the first separating axis in the function's order, -1 for none
};

// The edge-edge couple: the first cube turned 45 degrees about x has its top edge along x at z = sqrt(2); the
// second turned 45 degrees about y has its bottom edge along y at z = c - sqrt(2). The edges cross above the
// origin, g apart along z, the cross product of the first's x axis and the second's y axis. Along a face
// normal of either the centres lie 2 + g / sqrt(2) apart against reaches 1 + (1/2 + 1/sqrt(2) + 1/2), so no
// face separates them while g < 1.
Case EdgeEdge(const std::string& name, double g, double gap, int axis)
{
    return {name, Cube({0, 0, 0}, About(0, M_PI / 4)), Cube({0, 0, 2 * kRoot2 + g}, About(1, M_PI / 4)), gap, axis};
}

// A thin plate (half sizes 2, 0.1, 1) turned 45 degrees about z, its centre d along its own y axis from a cube of
// half size 0.5. Along the plate's y the cube reaches 0.5 (1/sqrt(2) + 1/sqrt(2)) = 1/sqrt(2) and the plate 0.1,
// so its face separates them for d > 0.807; along the cube's x and y the plate reaches 2/sqrt(2) + 0.1/sqrt(2)
// against d/sqrt(2), which needs d > 2.81.
Case Plate(const std::string& name, double d, int axis)
{
    const double s = 1 / kRoot2;
    return {name, OrientedBox{{0, 0, 0}, Matrix3::identity(), {0.5, 0.5, 0.5}},
            OrientedBox{{-d * s, d * s, 0}, About(2, M_PI / 4), {2, 0.1, 1}}, 0.0, axis};
}

TEST(OrientedBoxes, SeparatingAxisMatchesTheClosedForm)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"apart along the first box's x face normal", Cube({0, 0, 0}), Cube({2.5, 0, 0}), 0.0, 0},
        {"apart along z, the second box moved", Cube({0, 0, 0}), Cube({0.3, -0.4, -2.01}), 0.0, 2},
        {"0.5 apart seen with a gap of 0.4", Cube({0, 0, 0}), Cube({2.5, 0, 0}), 0.4, 0},
        {"0.5 apart seen with a gap of 0.6", Cube({0, 0, 0}), Cube({2.5, 0, 0}), 0.6, -1},
        {"touching face on face", Cube({0, 0, 0}), Cube({2, 0, 0}), 0.0, -1},
        {"touching along an edge", Cube({0, 0, 0}), Cube({2, 2, 0}), 0.0, -1},
        {"overlapping", Cube({0, 0, 0}), Cube({1.5, 0.3, 0.2}), 0.0, -1},
        {"one inside the other", Cube({0, 0, 0}), OrientedBox{{0.1, 0, 0}, About(1, 0.3), {0.2, 0.2, 0.2}}, 0.0, -1},
        // The second cube turned 45 degrees about z reaches sqrt(2) along x: its vertex is 0.1 off the face.
        {"rotated 45 degrees, its vertex 0.1 off the face", Cube({0, 0, 0}),
         Cube({1 + kRoot2 + 0.1, 0, 0}, About(2, M_PI / 4)), 0.0, 0},
        {"rotated 45 degrees, its vertex 0.1 into the face", Cube({0, 0, 0}),
         Cube({1 + kRoot2 - 0.1, 0, 0}, About(2, M_PI / 4)), 0.0, -1},
        Plate("apart only along the plate's face normal", 1.0, 4),
        Plate("a cube corner inside the plate", 0.7, -1),
        EdgeEdge("apart only along an edge-edge cross axis", 0.5, 0.0, 7),
        EdgeEdge("edge-edge 0.5 apart seen with a gap of 0.4", 0.5, 0.4, 7),
        EdgeEdge("edge-edge 0.5 apart seen with a gap of 0.6", 0.5, 0.6, -1),
        EdgeEdge("edges touching", 0.0, 0.0, -1),
        EdgeEdge("edges crossing into each other", -0.1, 0.0, -1),
        {"a size that is not a number", Cube({0, 0, 0}), OrientedBox{{5, 0, 0}, Matrix3::identity(), {1, nan, 1}}, 0.0,
         -1},
        {"a centre that is not a number", Cube({0, 0, 0}), Cube({nan, 0, 0}), 0.0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeparatingAxis(c.a, c.b, c.gap), c.axis) << c.name;
        EXPECT_EQ(BoxesApart(c.a, c.b, c.gap), c.axis >= 0) << c.name;
        // The verdict does not depend on which box comes first; only the axis numbering does.
        EXPECT_EQ(BoxesApart(c.b, c.a, c.gap), c.axis >= 0) << c.name << " (swapped)";
    }
}

// Two boxes of the same, arbitrary orientation (every cross product of parallel edges lost in rounding) in face
// contact, far from the origin: no axis may separate them, while a gap of a micrometre along the face is seen.
TEST(OrientedBoxes, ParallelEdgesFarFromTheOriginDoNotSeparateTouchingBoxes)
{
    const Matrix3 axes = About(2, 0.7) * About(0, -1.1) * About(1, 0.4);
    const Vector3 origin{1000.0, -2000.0, 500.0};
    const OrientedBox a{origin, axes, {0.3, 0.01, 2.0}};
    for (const double gap : {0.0, -1e-9, 1e-6}) {
        // The second box rests on the first's +y face, shifted along the face.
        const Vector3 local{0.1, 0.01 + 0.02 + gap, -0.5};
        const OrientedBox b{origin + axes * local, axes, {0.3, 0.02, 2.0}};
        EXPECT_EQ(BoxesApart(a, b), gap > 0.0) << "gap " << gap;
        EXPECT_EQ(SeparatingAxis(a, b) == 1 || SeparatingAxis(a, b) == 4, gap > 0.0) << "gap " << gap;
    }
}

}  // namespace
