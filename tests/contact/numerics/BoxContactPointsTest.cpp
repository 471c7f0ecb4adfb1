// The contact points of two boxes (super-ellipsoids sum |x_i / a_i|^4 = 1) that are mirror images of each other
// across a plane with unit normal nu. A box is symmetric about its own mid-planes, so the second box is the first
// reflected, turned by the reflection's rotation part, and the mirror swaps the two bodies. The pair of points with
// opposed normals is unique for strictly convex bodies, so it maps onto itself: the common normal is nu, the point
// on the first box is its point with outward normal nu, x_i = cbrt(a_i^4 nu_i) / (sum |a_i nu_i|^(4/3))^(1/4), and
// the point on the second box is its mirror image, a gap along nu further on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base/Vector3.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/numerics/SuperEllipsoidFoot.h"
#include "tests/contact/numerics/AnalyticShapes.h"

namespace {

namespace geo = Mekvora::Contact::Geometry;
namespace num = Mekvora::Contact::Numerics;

std::shared_ptr<geo::SuperEllipsoid> MakeBox(std::shared_ptr<CoordinateFrame> frame, const Vector3& semiAxes)
{
    auto box = std::make_shared<geo::Box>(geo::GeometryKind::Box, frame);
    box->semiAxes = semiAxes;
    box->exponentU = box->exponentV = 0.5;
    return box;
}

// The point of the box (own axes) whose outward unit normal is nu.
Vector3 PointWithNormal(const Vector3& a, const Vector3& nu)
{
    const double scale = std::pow(std::pow(std::abs(a.x * nu.x), 4.0 / 3) + std::pow(std::abs(a.y * nu.y), 4.0 / 3) +
                                      std::pow(std::abs(a.z * nu.z), 4.0 / 3),
                                  -0.25);
    return Vector3{std::cbrt(std::pow(a.x, 4) * nu.x), std::cbrt(std::pow(a.y, 4) * nu.y),
                   std::cbrt(std::pow(a.z, 4) * nu.z)} *
           scale;
}

Matrix3 Reflection(const Vector3& nu)
{
    return Matrix3{{1 - 2 * nu.x * nu.x, -2 * nu.x * nu.y, -2 * nu.x * nu.z, -2 * nu.y * nu.x, 1 - 2 * nu.y * nu.y,
                    -2 * nu.y * nu.z, -2 * nu.z * nu.x, -2 * nu.z * nu.y, 1 - 2 * nu.z * nu.z}};
}

struct MirrorCase {
    const char* name;
    Vector3 semiAxes;
    Vector3 mirrorNormal;  // in the first box's axes; normalised below
    double gap;            // along the normal; negative: penetration
    double across;         // tolerance of the points across the normal
};

// Each case starts from the middle of the expected points moved a tenth of the size across, and from a normal
// turned 0.005 rad off the expected one; the whole scene is turned and moved in space. Where the mirror normal
// lies in a mid-plane of the box, the points lie on a face's mid-line, across which the slopes grow with the
// cube of the offset: there the points settle within about a (1e-15)^(1/3) of it (the slopes' tolerance), which
// moves the distance by less than a rounding error.
TEST(BoxContactPoints, MirrorImagesMeetOnTheMirrorNormal)
{
    const MirrorCase cases[] = {
        // Two equal boxes, the second tilted 0.2 rad about the x axis (the mirror's normal at half that angle).
        {"equal, tilted", {0.1, 0.1, 0.1}, {0, -std::sin(0.1), std::cos(0.1)}, 1e-3, 2e-6},
        {"equal, tilted, penetrating", {0.1, 0.1, 0.1}, {0, -std::sin(0.1), std::cos(0.1)}, -1e-4, 2e-6},
        // Nearly face on face: the contact lies far from the face centres, where the slopes are small.
        {"equal, nearly flat", {0.1, 0.1, 0.1}, {0, -std::sin(5e-4), std::cos(5e-4)}, 1e-4, 2e-6},
        {"equal, tilted about a skew axis", {0.1, 0.1, 0.1}, {0.05, -0.1, 1.0}, 5e-4, 1e-9},
        {"unequal, oblique", {0.1, 0.15, 0.2}, {0.3, -0.2, 1.0}, 2e-3, 1e-9},
        {"unequal, near an edge", {0.2, 0.1, 0.1}, {0.0, 0.8, 1.0}, -5e-5, 2e-6},
        // Face on face the slopes vanish with the cube of the offset both ways; the normal and the distance are
        // exact all the same.
        {"equal, face on face", {0.1, 0.1, 0.1}, {0, 0, 1}, 3e-5, 2e-6},
    };
    const CoordinateFrame scene = numerics_test::Frame({0.3, -0.2, 1.1}, Vector3{1, 2, 3} * (1 / std::sqrt(14.0)), 0.7);
    for (const MirrorCase& c : cases) {
        const Vector3 nu = c.mirrorNormal * (1 / length(c.mirrorNormal));
        const Vector3 first = PointWithNormal(c.semiAxes, nu);
        // The mirror plane lies half the gap beyond the first box's support plane; the second box's centre is the
        // mirror image of the first's, its axes the reflection's times the first box's mid-plane symmetry.
        const double offset = dot(first, nu) + c.gap / 2;
        auto frameA = std::make_shared<CoordinateFrame>(scene);
        auto frameB = std::make_shared<CoordinateFrame>();
        frameB->axes = scene.axes * Reflection(nu) * Matrix3{{1, 0, 0, 0, 1, 0, 0, 0, -1}};
        frameB->origin = scene.toGlobal(nu * (2 * offset));
        const auto a = MakeBox(frameA, c.semiAxes);
        const auto b = MakeBox(frameB, c.semiAxes);

        const Vector3 p1 = scene.toGlobal(first);
        const Vector3 p2 = scene.toGlobal(first + nu * c.gap);
        const Vector3 normal = scene.axes * nu;
        const double size = std::min({c.semiAxes.x, c.semiAxes.y, c.semiAxes.z});
        const Matrix3 aside = Matrix3::FromAxis(0, normal);
        const Vector3 start = (p1 + p2) * 0.5 + (aside.column(1) * 0.8 + aside.column(2) * 0.6) * (0.1 * size);
        const Vector3 guess = normal + aside.column(1) * 0.005;

        Vector3 q1, q2;
        ASSERT_TRUE(num::SuperEllipsoidContactPoints(*a, *b, start, guess, q1, q2)) << c.name;
        EXPECT_NEAR(dot(q2 - q1, normal), c.gap, 1e-12) << c.name;
        EXPECT_LT(length(cross(q2 - q1, normal)), 1e-12) << c.name;
        EXPECT_LT(length(q1 - p1), c.across) << c.name;
        EXPECT_LT(length(q2 - p2), c.across) << c.name;
        // The normals of the boxes at the points found are opposed and along the mirror normal.
        double f = 0;
        Vector3 g1, g2;
        ASSERT_TRUE(num::SuperEllipsoidImplicit(*a, geo::ToLocalPoint(*frameA, q1), f, g1)) << c.name;
        EXPECT_NEAR(f, 1.0, 1e-12) << c.name;
        ASSERT_TRUE(num::SuperEllipsoidImplicit(*b, geo::ToLocalPoint(*frameB, q2), f, g2)) << c.name;
        EXPECT_NEAR(f, 1.0, 1e-12) << c.name;
        EXPECT_LT(length(frameA->axes * g1 * (1 / length(g1)) - normal), 1e-10) << c.name;
        EXPECT_LT(length(frameB->axes * g2 * (1 / length(g2)) + normal), 1e-10) << c.name;
    }
}

}  // namespace
