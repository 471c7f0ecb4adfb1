// Two boxes (super-ellipsoids |x/a|^4 + |y/b|^4 + |z/c|^4 = 1) tracked face on face. The reference is the
// separation along a direction d, sigma(d) = c_B . d - h_B(-d) - c_A . d - h_A(d), with h the closed-form
// support value of each box (the dual norm of (a_i d_i), exponent 4/3): the signed distance of two convex
// bodies is the largest sigma over all directions (their distance apart, less their least penetration in
// contact), taken along the contact normal.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "contact/geometry/SuperEllipsoid.h"
#include "contact/pairs/BoxPairs.h"
#include "contact/pairs/PairDispatch.h"

namespace {

namespace geo = Mekvora::Contact::Geometry;
namespace gp = Mekvora::Contact::GeometryPair;

constexpr double kExponent = 0.5;  // p = 2 / e = 4

std::shared_ptr<geo::SuperEllipsoid> MakeShape(std::shared_ptr<CoordinateFrame> frame, const Vector3& semiAxes,
                                               std::int32_t kind = geo::GeometryKind::Box)
{
    std::shared_ptr<geo::SuperEllipsoid> s;
    if (kind == geo::GeometryKind::Box)
        s = std::make_shared<geo::Box>(kind, frame);
    else
        s = std::make_shared<geo::SuperEllipsoid>(kind, frame);
    s->semiAxes = semiAxes;
    s->exponentU = s->exponentV = kExponent;
    s->RebuildSolver();
    return s;
}

// max x . n over the shape, n in its own axes.
double Support(const Vector3& a, const Vector3& n)
{
    const double p = 2.0 / kExponent, q = p / (p - 1.0);
    return std::pow(std::pow(std::abs(a.x * n.x), q) + std::pow(std::abs(a.y * n.y), q) +
                        std::pow(std::abs(a.z * n.z), q),
                    1.0 / q);
}

double SeparationAlong(const geo::SuperEllipsoid& a, const geo::SuperEllipsoid& b, const Vector3& d)
{
    const CoordinateFrame& fa = a.Placement();
    const CoordinateFrame& fb = b.Placement();
    return dot(fb.origin - fa.origin, d) - Support(a.semiAxes, fa.axes.transposed() * d) -
           Support(b.semiAxes, fb.axes.transposed() * (-d));
}

Matrix3 AboutZ(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return Matrix3{{c, -s, 0, s, c, 0, 0, 0, 1}};
}

Matrix3 AboutX(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return Matrix3{{1, 0, 0, 0, c, -s, 0, s, c}};
}

// The pair's distance is sigma along its normal, and no direction a little off the normal separates more.
void ExpectLargestSeparation(const gp::ContactPair& pair, const geo::SuperEllipsoid& a, const geo::SuperEllipsoid& b,
                             const std::string& where)
{
    const Vector3 n = pair.normal;
    ASSERT_NEAR(length(n), 1.0, 1e-12) << where;
    const double along = SeparationAlong(a, b, n);
    EXPECT_NEAR(pair.distance, along, 1e-10) << where;
    EXPECT_NEAR(dot(pair.secondPoint - pair.firstPoint, n), pair.distance, 1e-10) << where;
    EXPECT_LT(length(cross(pair.secondPoint - pair.firstPoint, n)), 1e-8) << where;
    const Matrix3 frame = Matrix3::FromAxis(0, n);
    for (const double angle : {1e-3, -1e-3}) {
        for (int axis = 1; axis <= 2; ++axis) {
            Vector3 d = n + frame.column(axis) * angle;
            d = d * (1.0 / length(d));
            EXPECT_LE(SeparationAlong(a, b, d), along + 1e-12) << where << " axis " << axis << " angle " << angle;
        }
    }
}

struct FaceCase {
    const char* name;
    double turn;      // of the upper box about the vertical
    double tilt;      // of the upper box about its x axis
    Vector3 offset;   // of the upper box's centre across the faces
    double depth;     // wanted penetration (negative: gap) of the centred, untilted pose
    double expected;  // the closed-form distance, or NaN where there is none
};

// A flat box (1 m x 1 m x 0.2 m) and a 0.2 m cube lowered onto it in twenty steps from 3 mm above, the whole
// scene turned in space. The first evaluation searches over the normal's angles; the others follow the contact
// from the last one. Centred and untilted, the common normal runs through both face centres: the distance is
// minus the depth exactly.
TEST(BoxPair, TwoBoxesFollowedFaceOnFace)
{
    const double nan = std::nan("");
    const FaceCase cases[] = {
        {"centred", 0.0, 0.0, {0, 0, 0}, 3e-5, -3e-5},
        {"turned", 0.3, 0.0, {0, 0, 0}, 1e-3, -1e-3},
        {"turned and offset", std::atan(1.0), 0.0, {0.02, -0.01, 0}, 5e-4, nan},
        {"offset and apart", 0.0, 0.0, {0.03, 0, 0}, -2e-3, nan},
        {"tilted", 0.0, 0.01, {0, 0, 0}, 2e-4, nan},
    };
    const Matrix3 scene = Matrix3::FromAxis(2, Vector3{1, 2, 3} * (1.0 / std::sqrt(14.0)));
    const Vector3 sceneOrigin{0.3, -0.2, 1.1};
    for (const FaceCase& c : cases) {
        auto frameA = std::make_shared<CoordinateFrame>();
        auto frameB = std::make_shared<CoordinateFrame>();
        frameA->axes = scene;
        frameA->origin = sceneOrigin;
        frameB->axes = scene * AboutZ(c.turn) * AboutX(c.tilt);
        const auto a = MakeShape(frameA, {0.5, 0.5, 0.1});
        const auto b = MakeShape(frameB, {0.1, 0.1, 0.1});
        auto pair = gp::Create(gp::GeometryPtr(a), gp::GeometryPtr(b));
        auto* boxes = dynamic_cast<gp::BoxBox*>(pair.get());
        ASSERT_NE(boxes, nullptr) << c.name;
        ASSERT_EQ(pair->FirstGeometry(), a) << c.name;
        constexpr int kSteps = 20;
        for (int step = 0; step <= kSteps; ++step) {
            const double height = 0.2 - c.depth + 3e-3 * (kSteps - step) / kSteps;
            frameB->origin = sceneOrigin + scene * Vector3{c.offset.x, c.offset.y, height};
            ASSERT_TRUE(pair->EvaluateTracked()) << c.name << " step " << step;
            ExpectLargestSeparation(*pair, *a, *b, std::string(c.name) + " step " + std::to_string(step));
        }
        if (!std::isnan(c.expected)) {
            EXPECT_NEAR(pair->distance, c.expected, 1e-10) << c.name;
            EXPECT_LT(length(pair->normal - scene * Vector3{0, 0, 1}), 1e-9) << c.name;
        }
        // Each evaluation searched once; all but a rare few (where the placement does not settle) followed the
        // contact.
        EXPECT_EQ(boxes->angleSearches + boxes->placements, static_cast<std::uint64_t>(kSteps + 1)) << c.name;
        EXPECT_GE(boxes->placements, static_cast<std::uint64_t>(kSteps - 2)) << c.name;
    }
}

// A box of 0.4 x 0.4 x 0.1 m lowered from 0.1 mm above to 0.1 mm into a floor box ten times as long as it is wide
// (20 m x 4 m x 1 m), centred over it: the distance is the height of the box's bottom over the floor's top, the
// normal upright. The search over the four parameters left its points off a corner of the upper box, and the
// direction between them ended on the floor's long side: the pair measured an overlap of 1.1 m with the box apart,
// and a box set on such a floor fell through it.
TEST(BoxPair, ABoxOverALongFloorMeasuresItsHeight)
{
    for (const Vector3& floor : {Vector3{10, 2, 0.5}, Vector3{2, 10, 0.5}, Vector3{6, 2, 0.1}}) {
        auto frameA = std::make_shared<CoordinateFrame>();
        auto frameB = std::make_shared<CoordinateFrame>();
        frameA->origin = Vector3{0, 0, -floor.z};
        const auto a = MakeShape(frameA, floor);
        const auto b = MakeShape(frameB, {0.2, 0.2, 0.05});
        auto pair = gp::Create(gp::GeometryPtr(a), gp::GeometryPtr(b));
        for (int step = 0; step <= 10; ++step) {
            const double height = 1e-4 - 2e-5 * step;
            frameB->origin = Vector3{0, 0, 0.05 + height};
            const std::string where =
                "floor " + std::to_string(floor.x) + " x " + std::to_string(floor.y) + " step " + std::to_string(step);
            ASSERT_TRUE(pair->EvaluateTracked()) << where;
            EXPECT_NEAR(pair->distance, height, 1e-10) << where;
            EXPECT_NEAR(pair->normal.z, 1.0, 1e-9) << where;
            ExpectLargestSeparation(*pair, *a, *b, where);
        }
    }
}

// Only two boxes get the pair that follows the contact point; a box and another convex shape keep the general
// pair of the family.
TEST(BoxPair, OnlyTwoBoxesGetThePair)
{
    auto frame = std::make_shared<CoordinateFrame>();
    const auto box = MakeShape(frame, {0.1, 0.2, 0.3});
    const auto other = MakeShape(frame, {0.1, 0.2, 0.3}, geo::GeometryKind::SuperEllipsoid);
    EXPECT_NE(dynamic_cast<gp::BoxBox*>(gp::Create(gp::GeometryPtr(box), gp::GeometryPtr(box)).get()), nullptr);
    const auto mixed = gp::Create(gp::GeometryPtr(box), gp::GeometryPtr(other));
    EXPECT_EQ(dynamic_cast<gp::BoxBox*>(mixed.get()), nullptr);
    EXPECT_NE(dynamic_cast<gp::ConvexSurfaceConvexSurface*>(mixed.get()), nullptr);
}

}  // namespace
