// The topology base, body placements, bounding shapes, discrete elements, vertices and the placement and
// wrench helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base/CalcSettings.h"
#include "contact/geometry/AABB.h"
#include "contact/geometry/Point.h"
#include "contact/geometry/SphereLine.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/topology/ContactVertex.h"
#include "contact/topology/DiscreteElement.h"

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::Topology;

namespace {

// Checks by worked numbers that topologies, the geometries they own and their bounding shapes
// agree on where a point lies once a body has moved. Most cases use one quarter-turn frame, so
// that a swapped axis or a missed placement changes the expected coordinates. Topologies are made
// in shared pointers first and handed to the geometry makers as owners; geometry reads the
// placement through that link, yet does not keep the owner alive. Exact expectations use tolerance
// 0, while turned or computed ones allow rounding.
void expectNear(const Vector3& a, const Vector3& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Carries a local point (x, y, z) to origin + (-y, x, z), so local (1, 0, 0) with origin (0, 0, 5)
// lands on (0, 1, 5).
CoordinateFrame turnedAboutZ(const Vector3& origin)
{
    CoordinateFrame f;
    f.origin = origin;
    f.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};  // columns (0,1,0), (-1,0,0), (0,0,1)
    return f;
}

// A body stand-in whose vertices the tests attach.
class StandInBody : public ContactTopology {
public:
    StandInBody() : ContactTopology(TopologyKind::Body) {}
    GeometryPtr Geometry() const override { return nullptr; }
    TopologyPtr Body() override { return shared_from_this(); }
    std::vector<TopologyPtr> SubTopologies() override { return {}; }
};

std::shared_ptr<ContactVertex> vertexOf(const std::shared_ptr<ContactTopology>& body, const Vector3& at)
{
    auto v = std::make_shared<ContactVertex>(body);
    // The vertex has to exist before its point, because the point takes it as owner and through it
    // follows the body's placement; `at` is therefore in the body's local coordinates.
    v->geometry = Geometry::MakePoint(v, at);
    return v;
}

}  // namespace

TEST(ContactTopology, FreshTopologyAndPlacement)
{
    auto s = std::make_shared<Topology::Sphere>();
    EXPECT_EQ(s->Kind(), TopologyKind::Sphere);
    EXPECT_EQ(std::make_shared<Topology::SphereLine>()->Kind(), TopologyKind::SphereLine);
    EXPECT_EQ(std::make_shared<Topology::SuperEllipsoid>()->Kind(), TopologyKind::SuperEllipsoid);
    EXPECT_EQ(std::make_shared<Topology::Point>()->Kind(), TopologyKind::Point);
    EXPECT_EQ(s->Placement().axes, Matrix3::identity());
    EXPECT_EQ(s->Placement().origin, Vector3{});
    EXPECT_FALSE(s->boundingNode);

    const CoordinateFrame f = turnedAboutZ({1, 2, 3});
    s->SetPlacement(f);
    // Feeding the topology its own placement back must leave it unchanged.
    s->SetPlacement(s->Placement());
    EXPECT_EQ(s->Placement().origin, f.origin);
    EXPECT_EQ(s->Placement().axes, f.axes);
}

TEST(ContactTopology, BodyPlacementFollowsTheBody)
{
    auto body = std::make_shared<StandInBody>();
    auto vertex = vertexOf(body, {1, 0, 0});
    // Addresses are compared, not values: the vertex hands out the body's own frame object.
    EXPECT_EQ(&vertex->BodyPlacement(), &body->BodyPlacement());
    // Bound before the body moves, so the check below holds only if SetPlacement writes into the
    // existing frame; swapping in a new frame object would leave this reference behind.
    const CoordinateFrame& seen = vertex->BodyPlacement();
    body->SetPlacement(turnedAboutZ({0, 0, 5}));
    EXPECT_EQ(seen.origin, (Vector3{0, 0, 5}));
    expectNear(vertex->geometry->Position(), {0, 1, 5}, 1e-15);
    EXPECT_EQ(vertex->Body(), body);
    EXPECT_TRUE(vertex->SubTopologies().empty());
}

TEST(ContactTopology, TopologyOutsideASharedOwnerThrowsBadWeakPtr)
{
    // A stack object has no shared owner, so shared_from_this inside these calls throws.
    Topology::Sphere loose;
    EXPECT_THROW(loose.BodyPlacement(), std::bad_weak_ptr);
    EXPECT_THROW(loose.SubTopologies(), std::bad_weak_ptr);
}

TEST(ContactTopology, GeometryKeepsItsPlacementAfterTheBodyIsGone)
{
    auto body = std::make_shared<StandInBody>();
    body->SetPlacement(turnedAboutZ({0, 0, 5}));
    auto vertex = vertexOf(body, {1, 0, 0});
    // From here the point is the one object kept. Its topology link is weak, so it empties once
    // the vertex and body are released, while the placement it shares stays alive.
    std::shared_ptr<Geometry::Point> point = vertex->geometry;
    vertex.reset();
    body.reset();
    EXPECT_FALSE(point->Topology());
    expectNear(point->Position(), {0, 1, 5}, 1e-15);  // read through the shared placement, not freed memory
}

TEST(ContactTopology, GeometryWithoutOwnerHasNoTopology)
{
    auto s = Geometry::MakeSphere(nullptr, 1.0);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->Topology());
    auto element = std::make_shared<Topology::Sphere>();
    auto owned = Geometry::MakeSphere(element, 1.0);
    EXPECT_EQ(owned->Topology(), element);
}

TEST(ContactTopology, VertexToleranceGrowsWithTheBody)
{
    const double tol = calcSettings().distance_tolerance;
    struct Case {
        Vector3 size;
        double scale;
    };
    // The scale is the largest absolute component of the body's size, but at least 1: 0.2 gives 1,
    // 50 gives 50 and -60 gives 60. Offsets of 0.9 and 1.1 times the scaled tolerance bracket the
    // limit from both sides.
    for (const Case& c : {Case{{0.2, 0.1, 0.1}, 1.0}, Case{{50, 2, 1}, 50.0}, Case{{-60, 2, 1}, 60.0}}) {
        auto body = std::make_shared<StandInBody>();
        body->boundingSize = c.size;
        auto vertex = vertexOf(body, {1, 2, 3});
        EXPECT_TRUE(vertex->Coincides({1 + 0.9 * c.scale * tol, 2, 3})) << c.scale;
        EXPECT_FALSE(vertex->Coincides({1, 2, 3 - 1.1 * c.scale * tol})) << c.scale;
    }
}

TEST(BoundingShape, DiscreteElementGetsASphereAroundItsBox)
{
    auto element = std::make_shared<Topology::SuperEllipsoid>();
    element->geometry = Geometry::MakeSuperEllipsoid(element, {1, 2, 2}, 1, 1);
    element->boundingSize = {2, 4, 4};
    element->Update();
    ASSERT_TRUE(element->boundingNode);
    EXPECT_EQ(element->boundingNode->kind, BoundingShape::SphereShape);
    auto sphere = std::dynamic_pointer_cast<Geometry::Sphere>(element->boundingNode->geometry);
    ASSERT_TRUE(sphere);
    // Half the diagonal of the 2 x 4 x 4 box is sqrt(36) / 2 = 3, and the sphere is 5 % larger:
    // 3.15.
    EXPECT_NEAR(sphere->semiAxes.x, 3.15, 1e-12);
    // The node points at the element's own centre field, so it sees later changes to that field
    // without being rebuilt.
    EXPECT_EQ(element->boundingNode->centre, &element->boundingCenter);
    EXPECT_EQ(element->boundingNode->topology.lock(), element);

    element->SetPlacement(turnedAboutZ({0, 0, 0}));
    // With semi-axes 1, 2, 2 the local point gives 0.25 + 2.25 / 4 = 0.81, inside, while local x =
    // 1.5 below exceeds the semi-axis 1. Ignoring the turn would flip both answers. Both points
    // lie within the 3.15 sphere, so the bounding shape alone cannot decide this.
    EXPECT_TRUE(element->ContainsPoint({-1.5, 0.5, 0}));  // local (0.5, 1.5, 0)
    EXPECT_FALSE(element->ContainsPoint({0, 1.5, 0}));    // local (1.5, 0, 0)
}

TEST(BoundingShape, SphereLineBoxAndPointShapes)
{
    auto element = std::make_shared<Topology::SphereLine>();
    const Vector3 centre{1, 1, 1};
    auto line = BoundingShape::Create(BoundingShape::SphereLineShape, {1, 1, 10}, {0, 1, 2}, centre, element);
    auto capsule = std::dynamic_pointer_cast<Geometry::SphereLine>(line->geometry);
    ASSERT_TRUE(capsule);
    EXPECT_EQ(capsule->length, 10);
    // The radius is half the diagonal of the 1 x 1 cross-section, so the capsule reaches the box's
    // long edges.
    EXPECT_NEAR(capsule->radius, std::sqrt(2.0) / 2, 1e-15);
    expectNear(capsule->halfAxis, {0, 0, 5}, 0);

    auto box = BoundingShape::Create(BoundingShape::BoxShape, {2, 4, 6}, {0, 1, 2}, centre, element);
    auto aabb = std::dynamic_pointer_cast<Geometry::AABB>(box->geometry);
    ASSERT_TRUE(aabb);
    // Corners are the centre plus and minus half the size: 1 + (1, 2, 3) and 1 - (1, 2, 3).
    expectNear(aabb->maxCorner, {2, 3, 4}, 0);
    expectNear(aabb->minCorner, {0, -1, -2}, 0);
    expectNear(aabb->Extents(), {2, 4, 6}, 0);

    auto point = BoundingShape::Create(BoundingShape::PointShape, {}, {0, 1, 2}, centre, element);
    auto p = std::dynamic_pointer_cast<Geometry::Point>(point->geometry);
    ASSERT_TRUE(p);
    expectNear(p->offset, centre, 0);
    // An unknown kind still yields a shape, but one with null geometry, so callers have to test
    // the geometry.
    EXPECT_FALSE(BoundingShape::Create(7, {}, {0, 1, 2}, centre, element)->geometry);
}

TEST(BoundingShape, SphereAndPointTopologiesUseTheirOwnGeometry)
{
    auto sphere = std::make_shared<Topology::Sphere>();
    sphere->geometry = Geometry::MakeSphere(sphere, 0.5);
    sphere->Update();
    // Pointer equality: the bounding node reuses the sphere's geometry itself, with no enlarged
    // copy.
    EXPECT_EQ(sphere->boundingNode->geometry, sphere->geometry);
    EXPECT_EQ(sphere->SubTopologies(), std::vector<TopologyPtr>{sphere});
    EXPECT_EQ(sphere->Body(), sphere);

    auto point = std::make_shared<Topology::Point>();
    point->geometry = Geometry::MakePoint(point, {1, 2, 3});
    point->Update();
    EXPECT_EQ(point->boundingNode->kind, BoundingShape::PointShape);
    EXPECT_EQ(point->boundingNode->geometry, point->geometry);
}

TEST(SmallGeometries, CapsuleAndBoxTests)
{
    auto capsule = Geometry::MakeSphereLine(nullptr, 1.0, 4.0);  // h = 2
    // Extents include the caps: 2r across and 4 + 2r = 6 along the axis.
    expectNear(capsule->Extents(), {2, 2, 6}, 0);
    EXPECT_FALSE(capsule->ContainsPoint({0, 0, 2 + 1.5}));
    // Past the end of the axis the distance to the cap centre decides: sqrt(0.25 + 0.25) = 0.71 is
    // within radius 1, whereas 1.5 above is not.
    EXPECT_TRUE(capsule->ContainsPoint({0.5, 0, 2 + 0.5}));
    EXPECT_TRUE(capsule->ContainsPoint({0.5, 0, -2 - 0.5}));
    EXPECT_TRUE(capsule->ContainsPoint({0.9, 0, 0}));
    EXPECT_FALSE(capsule->ContainsPoint({1.1, 0, 0}));
    // A capsule of zero radius contains nothing, not even its own centre.
    EXPECT_FALSE(Geometry::MakeSphereLine(nullptr, 0.0, 4.0)->ContainsPoint({0, 0, 0}));

    const double tol = calcSettings().distance_tolerance;
    Geometry::AABB box({0, 0, 0}, nullptr);
    box.SetExtents({2, 2, 2});
    EXPECT_TRUE(box.ContainsPoint({1 + tol, 0, 0}));
    EXPECT_FALSE(box.ContainsPoint({1 + 3 * tol, 0, 0}));
    EXPECT_TRUE(box.ContainsPoint({-1, -1, -1}));
}

TEST(SmallGeometries, GlobalFormsOfCapsuleAndBox)
{
    auto frame = std::make_shared<CoordinateFrame>(turnedAboutZ({0, 0, 5}));
    Geometry::SphereLine capsule(frame);
    capsule.radius = 0.5;
    capsule.SetAxis(4.0, 0);  // along local x
    expectNear(capsule.halfAxis, {2, 0, 0}, 0);
    // A half axis is a direction, so it is turned but the frame's origin is not added; the axis
    // points below do include it.
    expectNear(capsule.GlobalHalfAxis(), {0, 2, 0}, 1e-15);
    expectNear(capsule.AxisPointAt(1.0), {0, 2, 5}, 1e-15);
    // The parameter counts half-lengths from the centre: -0.5 of the half axis (0, 2, 0) gives y =
    // -1.
    expectNear(capsule.AxisPointAt(-0.5), {0, -1, 5}, 1e-15);
    EXPECT_EQ(capsule.axisRange.kind, Geometry::ParameterRange::Bounded);

    Geometry::AABB box({1, 0, 0}, frame);
    box.SetExtents({2, 2, 2});
    // The local corner (2, 1, 1) is turned and then shifted. The result is the image of the local
    // maximum, not a componentwise maximum in global axes: its x of -1 is below the other corner's
    // 1.
    expectNear(box.MaxCorner(), {-1, 2, 6}, 1e-15);
    expectNear(box.MinCorner(), {1, 0, 4}, 1e-15);
}

TEST(SmallGeometries, PointCoincidence)
{
    Geometry::Point p(nullptr);
    p.offset = {1, 2, 3};
    EXPECT_TRUE(p.CoincidesWith({1.05, 2, 3}, 0.1));
    EXPECT_FALSE(p.CoincidesWith({1, 2.2, 3}, 0.1));
    // Comparisons with NaN are false, so coincidence has to be granted on being close, not refused
    // on being far.
    EXPECT_FALSE(p.CoincidesWith({1, 2, std::nan("")}, 0.1));
}

TEST(PlacementHelpers, TransformPoint)
{
    const CoordinateFrame f = turnedAboutZ({1, 2, 3});
    expectNear(TransformPoint(f.origin, f), {0, 0, 0}, 0);
    // Maps global to local, the inverse of the frame: the origin is subtracted first, then the
    // turn undone, taking (0, 1, 0) to (1, 0, 0).
    expectNear(TransformPoint(f.origin + Vector3{0, 1, 0}, f), {1, 0, 0}, 1e-15);
    CoordinateFrame plain;
    plain.origin = {1, 2, 3};
    expectNear(TransformPoint({4, 4, 4}, plain), {3, 2, 1}, 0);
}

TEST(PlacementHelpers, WrenchShiftPoint)
{
    Wrench w{{0, 0, 1}, {0, 0, 0}};
    Wrench r;
    Wrench::ShiftPoint(w, {0, 0, 0}, {1, 0, 0}, r);
    // (A - B) x F = (-1, 0, 0) x (0, 0, 1) = (0, 1, 0); the force itself does not change.
    expectNear(r.moment, {0, 1, 0}, 0);
    expectNear(r.force, {0, 0, 1}, 0);
    // In place, and a shift to the same point leaves the moment.
    Wrench::ShiftPoint(w, {0, 0, 0}, {1, 0, 0}, w);
    // Input and output are the same object here, so the shift must not overwrite a value it still
    // has to read.
    expectNear(w.moment, {0, 1, 0}, 0);
    Wrench::ShiftPoint(w, {2, 2, 2}, {2, 2, 2}, w);
    expectNear(w.moment, {0, 1, 0}, 0);
    // General case against r_B = r_A + (A - B) x F.
    Wrench g{{1, -2, 3}, {0.5, 0.25, -1}};
    Wrench out;
    const Vector3 A{1, 2, 3}, B{-1, 0, 4};
    Wrench::ShiftPoint(g, A, B, out);
    // With A - B = (2, 2, -1) the cross product is (4, -7, -6), so the moment becomes (4.5, -6.75,
    // -7); the non-zero starting moment shows that the shift adds to it.
    expectNear(out.moment, g.moment + cross(A - B, g.force), 1e-15);
}
