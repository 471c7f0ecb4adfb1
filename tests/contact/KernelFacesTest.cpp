// Kernel bodies as contact topologies: faces and edges wrapped as surfaces and curves, checked against the
// kernel's own evaluation; classification, parameter boxes, containment and bounding boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <thread>

#include "base/CalcSettings.h"
#include "contact/geometry/AABB.h"
#include "contact/geometry/FaceGeometry.h"
#include "contact/geometry/GeometryExceptions.h"
#include "contact/geometry/KernelAccess.h"
#include "contact/geometry/RGKCurve.h"
#include "contact/geometry/RGKSurface.h"
#include "contact/geometry/SweptFaces.h"
#include "contact/topology/BoundaryResolution.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/ContactEdge.h"
#include "contact/topology/ContactFace.h"
#include "contact/topology/ContactVertex.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/KernelSession.h"
#include "platform/geomkernel/Generators.h"
#include "platform/geomkernel/Utils.h"

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::Topology;
using Geometry::GeometryKind::RGKPlane;

namespace {

constexpr double pi = std::numbers::pi;

void expectNear(const Vector3& a, const Vector3& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Gives each test its own kernel session. The helpers build kernel bodies in that session and wrap
// them as contact topologies, so a test can compare the two descriptions of one shape.
class KernelFaces : public ::testing::Test {
protected:
    KernelFaces()
    {
        session = ru::create_session(storage.get());
        // The session is made current before a test builds anything, since MakeRGKBodyTopology and
        // the geometry calls are given no context, unlike the direct kernel calls.
        currentKernelSession = session;
    }
    ~KernelFaces() override { ru::close_session(session); }

    const RGK::Common::Context& context() const { return session->mainContext; }

    // The corner is the origin of the box, and the sizes run from it along the axes: corner (-1,
    // -1, 0) with sizes (2, 2, 1) spans -1 to 1 in x and y and 0 to 1 in z.
    RGK::Topols::Body box(const RGK::Math::Vector3D& corner, const RGK::Math::Vector3D& sizes)
    {
        RGK::Topols::Body b;
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns a body.
        EXPECT_EQ(ru::make_box(context(), RGK::Math::LCS3D(corner), sizes, b), 0);
        return b;
    }
    // The axis is z and the base lies at z = 0, so a height of 1 pierces a box that stands on z =
    // 0 and is 1 high.
    RGK::Topols::Body cylinder(double r, double h)
    {
        RGK::Topols::Body b;
        EXPECT_EQ(ru::make_cylinder(context(), RGK::Math::LCS3D({0, 0, 0}), r, h, b), 0);
        return b;
    }
    std::shared_ptr<ContactRGKBody> topology(const RGK::Topols::Body& b)
    {
        // The body is placed with the default frame, which lets the tests compare its points with
        // kernel coordinates directly.
        auto t = MakeRGKBodyTopology(b, CoordinateFrame{});
        EXPECT_TRUE(t);
        return t;
    }
    // The face topologies whose surfaces are not planes.
    static std::vector<std::shared_ptr<ContactFace>> curvedFaces(const ContactRGKBody& body)
    {
        // The result is empty for a body with plane faces alone, such as a box. Callers that take
        // front() must pass a body with a curved face.
        std::vector<std::shared_ptr<ContactFace>> out;
        for (const auto& f : body.faces) {
            if (f->geometry->Kind() != RGKPlane) {
                out.push_back(f);
            }
        }
        return out;
    }

    // Raw memory for the session. Members are destroyed after the destructor body has run, so the
    // buffer still exists while close_session works on it.
    std::unique_ptr<unsigned char[]> storage{new unsigned char[sizeof(KernelSession)]};
    KernelSession* session = nullptr;
};

}  // namespace

// The mapping is plain arithmetic on type numbers and bounds, so this test does without the
// fixture and its session.
TEST(KernelRanges, IntervalTypesMapToRangeKinds)
{
    struct Case {
        int type;
        std::int32_t kind;
    };
    for (const Case& c : {Case{RGK::Math::Interval::Periodic, Geometry::ParameterRange::Periodic},
                          Case{RGK::Math::Interval::Infinite, Geometry::ParameterRange::Unbounded},
                          Case{RGK::Math::Interval::Finite, Geometry::ParameterRange::Bounded},
                          Case{RGK::Math::Interval::Undefined, Geometry::ParameterRange::NoRule}, Case{7, 0}}) {
        EXPECT_EQ(Geometry::RangeKindOfIntervalType(c.type), c.kind) << c.type;
    }
    const auto r = Geometry::RangeOfInterval(RGK::Math::Interval(1.0, 2.5, RGK::Math::Interval::Finite));
    EXPECT_EQ(r.kind, Geometry::ParameterRange::Bounded);
    EXPECT_EQ(r.lo, 1.0);
    EXPECT_EQ(r.hi, 2.5);
}

// The counts show that shared parts are wrapped once: 6 faces with 4 edges each give 24 uses, two
// for each of the 12 edges, and 24 corner uses, three for each of the 8 vertices.
TEST_F(KernelFaces, BoxGivesSixPlaneFacesTwelveEdgesEightVertices)
{
    auto body = topology(box({0, 0, 0}, {1, 2, 3}));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->faces.size(), 6u);
    EXPECT_EQ(body->faceMap.size(), 6u);
    EXPECT_EQ(body->edgeMap.size(), 12u);
    EXPECT_EQ(body->vertexMap.size(), 8u);
    // Edges and vertices that belong to faces are reached through the faces and the maps; the
    // body's own lists stay empty.
    EXPECT_TRUE(body->edges.empty());
    EXPECT_TRUE(body->vertices.empty());
    for (const auto& face : body->faces) {
        EXPECT_EQ(face->geometry->Kind(), RGKPlane);
        EXPECT_EQ(face->containmentMode, ContactFace::RangeDecides);
        EXPECT_EQ(face->edges.size(), 4u);
        EXPECT_EQ(face->vertices.size(), 4u);
        EXPECT_EQ(face->Body(), body);
    }
    // The left side of the map goes from the kernel object to its topology, the right side from
    // the topology back to the kernel object.
    for (const auto& [kernelEdge, edge] : body->edgeMap.left) {
        EXPECT_EQ(edge->adjacentFaces.size(), 2u);
        auto line = std::dynamic_pointer_cast<Geometry::RGKLine>(edge->geometry);
        ASSERT_TRUE(line);
        double length = 0;
        ASSERT_EQ(kernelEdge.FindLength(context(), length), 0);
        // A line is parameterised by length from its midpoint, so the edge of length 3 has the
        // range -1.5 to 1.5.
        EXPECT_NEAR(line->range.lo, -length / 2, 1e-12);
        EXPECT_NEAR(line->range.hi, length / 2, 1e-12);
        EXPECT_EQ(line->range.kind, Geometry::ParameterRange::Bounded);
        // The ends of the segment are the kernel edge's vertices.
        expectNear(line->LocalPointAt(line->range.lo),
                   Geometry::ToVector3(kernelEdge.GetVertex1().GetPoint().GetCoords()), 1e-12);
        expectNear(line->LocalPointAt(line->range.hi),
                   Geometry::ToVector3(kernelEdge.GetVertex2().GetPoint().GetCoords()), 1e-12);
        // The line frame is orthonormal.
        const Matrix3 m = line->axes.transposed() * line->axes;
        for (int i = 0; i < 9; ++i) {
            EXPECT_NEAR(m.m[i], Matrix3::identity().m[i], 1e-14);
        }
        // The parts of an edge are its two end vertices, while those of the body are its six
        // faces.
        EXPECT_EQ(edge->SubTopologies().size(), 2u);
    }
    EXPECT_EQ(body->SubTopologies().size(), 6u);
}

// The vertices of a face are listed by rising kernel index, and building the topology again from
// the same kernel body must give the same list. The three runs are compared exactly.
TEST_F(KernelFaces, FaceVerticesFollowTheKernelOrder)
{
    const RGK::Topols::Body kernelBox = box({0, 0, 0}, {1, 1, 1});
    std::vector<std::vector<Vector3>> runs;
    for (int run = 0; run < 3; ++run) {
        auto body = topology(kernelBox);
        ASSERT_TRUE(body);
        std::vector<Vector3> order;
        for (const auto& face : body->faces) {
            std::size_t last = 0;
            for (std::size_t i = 0; i < face->vertices.size(); ++i) {
                const RGK::Topols::Vertex& k = body->vertexMap.right.at(face->vertices[i]);
                const std::size_t index = body->VertexIndex(k);
                // The first vertex has no predecessor, and its index may be 0, so the comparison
                // with last starts at the second one.
                if (i > 0) {
                    EXPECT_GT(index, last);
                }
                last = index;
                order.push_back(face->vertices[i]->geometry->offset);
            }
        }
        runs.push_back(order);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}

TEST_F(KernelFaces, BoundingBoxesOfTheBodyAndItsFaces)
{
    const CalcSettings saved = calcSettings();
    calcSettings().bounding_box_min_size_factor = 0.05;
    auto body = topology(box({0, 0, 0}, {1, 1, 1}));
    ASSERT_TRUE(body);
    body->Update();
    // The settings are restored only after Update, so that the changed factor is in force both
    // while the topology is built and while its bounding boxes are computed.
    calcSettings() = saved;
    for (const auto& face : body->faces) {
        ASSERT_TRUE(face->boundingNode);
        EXPECT_EQ(face->boundingNode->kind, BoundingShape::BoxShape);
        // A node without geometry counts as size zero here, so the size checks below report it
        // instead of a null pointer being followed.
        Vector3 sizes =
            face->boundingNode->geometry
                ? std::static_pointer_cast<Geometry::GeneralizedSurface>(face->boundingNode->geometry)->Extents()
                : Vector3{};
        std::array<double, 3> s{sizes.x, sizes.y, sizes.z};
        // The thin direction differs from face to face, so the sizes are sorted first. A flat face
        // of 1 x 1 x 0 becomes 0.05, 1.05 and 1.05: the factor adds 0.05 to each size.
        std::sort(s.begin(), s.end());
        EXPECT_NEAR(s[0], 0.05, 1e-6);
        EXPECT_NEAR(s[1], 1.05, 1e-6);
        EXPECT_NEAR(s[2], 1.05, 1e-6);
    }
    ASSERT_TRUE(body->boundingNode);
    EXPECT_TRUE(body->ContainsPoint({0.5, 0.5, 0.5}));
    EXPECT_FALSE(body->ContainsPoint({1.5, 0.5, 0.5}));
}

TEST_F(KernelFaces, PlaneFaceInItsOwnParameters)
{
    auto body = topology(box({0, 0, 0}, {2, 4, 6}));
    ASSERT_TRUE(body);
    for (const auto& face : body->faces) {
        auto plane = std::dynamic_pointer_cast<Geometry::RGKPlane>(face->geometry);
        ASSERT_TRUE(plane);
        const RGK::Topols::Face& k = body->faceMap.right.at(face);
        // (0, 0) is the centre of the face; the normal is unit and points out of the box.
        const Vector3 c = plane->LocalPointAt(0, 0);
        expectNear(c, face->boundingCenter, 1e-9);
        const Vector3 n = plane->LocalNormalAt(0, 0);
        EXPECT_NEAR(length(n), 1.0, 1e-14);
        // (1, 2, 3) is the centre of the box. For the face x = 2 the difference is (1, 0, 0), and
        // a normal pointing out has a positive product with it.
        EXPECT_GT(dot(n, c - Vector3{1, 2, 3}), 0);
        // Every own parameter inside the half-size box is on the face; its bounds are not.
        EXPECT_TRUE(plane->ParametersInRange(0.99 * plane->planeURange.hi, 0.99 * plane->planeVRange.lo));
        // The upper bound does not belong to the range, even with the other parameter at the
        // centre of the face.
        EXPECT_FALSE(plane->ParametersInRange(plane->planeURange.hi, 0));
        int on = 0;
        // The kernel is asked about the same point independently, at 0.9 of the way to a corner,
        // to show that the plane's own parameters land on the real face.
        ASSERT_EQ(k.CheckPoint(
                      context(),
                      Geometry::ToKernel(plane->LocalPointAt(0.9 * plane->planeURange.hi, 0.9 * plane->planeVRange.hi)),
                      1e-9, on),
                  0);
        EXPECT_EQ(on, 1);
    }
}

// A flat spline sheet over [-1, 1] x [-0.5, 0.5] in z = 0.2, its parameters over the knots, not lengths: the
// kernel tangents are the derivatives of that map (of lengths 2 and 1 here). The plane built from it still has
// its own parameters in lengths from the centre: the corners of its box are the sheet's corners, and its points
// lie on the sheet. It put them twice as far out along x, off the sheet.
TEST_F(KernelFaces, FlatSplineSheetIsAPlaneInLengths)
{
    std::vector<RGK::Math::Vector3D> grid;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            // The outer loop runs along x and the inner one along y, so the 25 points go column by
            // column from (-1, -0.5) to (1, 0.5).
            grid.push_back({-1 + 0.5 * i, -0.5 + 0.25 * j, 0.2});
        }
    }
    std::vector<double> ku, kv;
    RGK::Geometry::NURBSSurface patch;
    ASSERT_EQ(
        RGK::Utils::NURBSInterpolationBuilder::CreateSurfaceGlobalInt(context(), 5, 5, grid, ku, kv, 1e-9, patch, 3, 3),
        0);
    RGK::Math::UVBox box;
    ASSERT_EQ(patch.GetUVBox(box), 0);
    RGK::Generators::BodyReport sheet;
    ASSERT_EQ(RGK::Generators::SheetBodyCreator::Create(context(), {0, patch, box}, sheet), 0);
    auto body = topology(sheet.GetBody());
    ASSERT_TRUE(body);
    ASSERT_EQ(body->faces.size(), 1u);
    const auto& face = body->faces.front();
    auto plane = std::dynamic_pointer_cast<Geometry::RGKPlane>(face->geometry);
    ASSERT_TRUE(plane);
    // The half sizes of the sheet are expected: 2 / 2 = 1 along x and 1 / 2 = 0.5 along y.
    EXPECT_NEAR(plane->planeURange.hi, 1.0, 1e-9);
    EXPECT_NEAR(plane->planeVRange.hi, 0.5, 1e-9);
    expectNear(plane->LocalPointAt(0, 0), {0, 0, 0.2}, 1e-9);
    // Two opposite corners with mixed signs are tested, so exchanged or mirrored axes would show
    // as well as a wrong scale.
    expectNear(plane->LocalPointAt(plane->planeURange.hi, plane->planeVRange.lo), {1, -0.5, 0.2}, 1e-9);
    expectNear(plane->LocalPointAt(plane->planeURange.lo, plane->planeVRange.hi), {-1, 0.5, 0.2}, 1e-9);
    Vector3 tu, tv;
    plane->LocalTangentsAt(0, 0, tu, tv);
    // Unit tangents mean that one step of the plane's own parameter is one unit of length,
    // whatever the length of the kernel tangents.
    EXPECT_NEAR(length(tu), 1.0, 1e-12);
    EXPECT_NEAR(length(tv), 1.0, 1e-12);
    // A point 0.9 of the way to the corner is on the sheet, as the kernel tells.
    EXPECT_TRUE(face->ContainsParameters(0.9 * plane->planeURange.hi, 0.9 * plane->planeVRange.hi));
}

TEST_F(KernelFaces, CylinderFacesAgainstTheKernel)
{
    auto body = topology(cylinder(0.5, 2.0));
    ASSERT_TRUE(body);
    // The round side and two flat caps.
    ASSERT_EQ(body->faces.size(), 3u);
    const auto curved = curvedFaces(*body);
    ASSERT_EQ(curved.size(), 1u);
    const auto& face = curved.front();
    const RGK::Topols::Face& k = body->faceMap.right.at(face);
    RGK::Math::UVBox box;
    ASSERT_EQ(k.FindUVBox(box), 0);
    const auto cls = Geometry::ClassifySurface(context(), k.GetSurface(), box);
    ASSERT_TRUE(cls.valid);
    // The two kinds differ in which parameter is the angle: u for RGKCylinder0 and v for
    // RGKCylinder1. The other parameter runs along the axis.
    EXPECT_TRUE(cls.kind == Geometry::GeometryKind::RGKCylinder0 || cls.kind == Geometry::GeometryKind::RGKCylinder1)
        << cls.kind;

    // The face becomes a cylinder in its own frame: the angle from the start meridian and the axial
    // coordinate from the middle of the face.
    auto cyl = std::dynamic_pointer_cast<Geometry::RGKCylinder<0>>(face->geometry);
    // At most one of the two casts succeeds, so the expressions below choose between cyl and cyl1
    // by testing cyl.
    auto cyl1 = std::dynamic_pointer_cast<Geometry::RGKCylinder<1>>(face->geometry);
    ASSERT_TRUE(cyl || cyl1);
    auto surface = std::dynamic_pointer_cast<Geometry::ParameterizedSurface>(face->geometry);
    const Geometry::ParameterRange angle = cyl ? cyl->AngleRange() : cyl1->AngleRange();
    const Geometry::ParameterRange axial = cyl ? cyl->AxialRange() : cyl1->AxialRange();
    EXPECT_EQ(angle.kind, Geometry::ParameterRange::Periodic);
    EXPECT_NEAR(angle.hi - angle.lo, 2 * pi, 1e-12);
    // The axial coordinate is a length from the middle of the face: a height of 2 gives -1 to 1,
    // though the body itself stands on z = 0.
    EXPECT_NEAR(axial.lo, -1.0, 1e-9);
    EXPECT_NEAR(axial.hi, 1.0, 1e-9);
    EXPECT_NEAR(cyl ? cyl->Radius() : cyl1->Radius(), 0.5, 1e-12);
    const RGK::Geometry::Surface ks = k.GetSurface();
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> A(angle.lo, angle.hi), Z(axial.lo, axial.hi);
    const double h = 1e-6;
    for (int i = 0; i < 100; ++i) {
        const double a = A(rng), z = Z(rng);
        // Puts the random angle and height into the order that this kind of cylinder expects.
        const double u = cyl ? a : z, v = cyl ? z : a;
        const Vector3 p = surface->LocalPointAt(u, v);
        // The kernel's own point at the kernel parameters of p is p.
        RGK::Math::Vector2D uv;
        // The face has its own parameters, which need not equal the kernel's, so the kernel
        // parameters are found from the point before the kernel evaluates there.
        ASSERT_EQ(ks.FindNearestPoint(context(), {Geometry::ToKernel(p), Geometry::ToKernel(p), 1e-9}, uv), 0);
        RGK::Math::Vector3D kp, kn;
        ASSERT_EQ(ks.EvaluatePoint(context(), uv.x(), uv.y(), kp), 0);
        ASSERT_EQ(ks.EvaluateNormal(context(), uv.x(), uv.y(), kn), 0);
        expectNear(p, Geometry::ToVector3(kp), 1e-9);
        EXPECT_NEAR(std::hypot(p.x, p.y), 0.5, 1e-12);
        const Vector3 normal = surface->LocalNormalAt(u, v);
        EXPECT_NEAR(length(normal), 1.0, 1e-12);
        // The kernel normal is scaled to unit length and turned round when the face is oriented
        // against its surface, which is the direction the contact normal must have.
        const Vector3 expected = Geometry::ToVector3(kn) * ((k.GetOrientation() ? 1.0 : -1.0) / kn.Length());
        expectNear(normal, expected, 1e-9);
        EXPECT_GT(dot(normal, Vector3{p.x, p.y, 0}), 0);  // outward
        Vector3 tu, tv;
        surface->LocalTangentsAt(u, v, tu, tv);
        // Central differences serve as an independent check of the tangents; dividing by 2h is
        // written as multiplying by 0.5 / h.
        expectNear(tu, (surface->LocalPointAt(u + h, v) - surface->LocalPointAt(u - h, v)) * (0.5 / h), 1e-6);
        expectNear(tv, (surface->LocalPointAt(u, v + h) - surface->LocalPointAt(u, v - h)) * (0.5 / h), 1e-6);
    }
}

TEST_F(KernelFaces, RootFinderOnACylinderFaceFindsTheSupportPoint)
{
    auto body = topology(cylinder(0.5, 2.0));
    ASSERT_TRUE(body);
    const auto face = curvedFaces(*body).front();
    auto surface = std::dynamic_pointer_cast<Geometry::ParameterizedSurface>(face->geometry);
    RGK::Math::UVBox box;
    ASSERT_EQ(body->faceMap.right.at(face).FindUVBox(box), 0);
    for (double angle : {0.3, 1.7, -2.4}) {
        const Vector3 d{std::cos(angle), std::sin(angle), 0};
        // The normal of a cylinder does not change along its axis, so the axial parameter has no
        // single answer and simply starts at the centre of the box.
        double u = box.GetU().GetCenter(), v = box.GetV().GetCenter();
        // Start near the answer: a point whose outward normal is close to d.
        Geometry::SurfaceClass cls =
            Geometry::ClassifySurface(context(), body->faceMap.right.at(face).GetSurface(), box);
        // A reference to whichever parameter is the angle, so the assignment below changes u or v
        // itself.
        double& angular = cls.kind == Geometry::GeometryKind::RGKCylinder0 ? u : v;
        // The angle is brought into 0 to 2 pi and then moved off the answer by 0.1: -2.4 becomes
        // about 3.883 and starts at about 3.983.
        angular = std::fmod(angle + 2 * pi, 2 * pi) + 0.1;
        ASSERT_TRUE(surface->SolveParametersForNormal(d, u, v));
        const Vector3 p = surface->LocalPointAt(u, v);
        // The support point of direction d on the cylinder is r d (in either sense) at any height.
        const Vector3 radial{p.x, p.y, 0};
        EXPECT_NEAR(std::abs(dot(radial, d)), 0.5, 1e-8) << angle;
        // A zero cross product makes the radial vector parallel to d, and the product above fixes
        // its length at the radius 0.5. Together they determine the point except for its sign and
        // height.
        EXPECT_NEAR(length(cross(radial, d)), 0.0, 1e-8) << angle;
    }
}

TEST_F(KernelFaces, ReversedFaceReversesTheNormalOnly)
{
    auto body = topology(cylinder(0.5, 2.0));
    ASSERT_TRUE(body);
    const auto face = curvedFaces(*body).front();
    const RGK::Topols::Face& k = body->faceMap.right.at(face);
    RGK::Math::UVBox box;
    ASSERT_EQ(k.FindUVBox(box), 0);
    const auto same = Geometry::RGKSurface::FromFace(nullptr, k.GetSurface(), box, true);
    // The last argument is the orientation of the face. Both geometries share the kernel surface
    // and box, so any difference between them comes from that flag.
    const auto reversed = Geometry::RGKSurface::FromFace(nullptr, k.GetSurface(), box, false);
    const double u = box.GetU().GetCenter(), v = box.GetV().GetCenter();
    // The tolerance of 0 demands an exact change of sign; the tangents below must be exactly
    // equal.
    expectNear(reversed->LocalNormalAt(u, v), -same->LocalNormalAt(u, v), 0);
    Vector3 a, b, c, d;
    same->LocalTangentsAt(u, v, a, b);
    reversed->LocalTangentsAt(u, v, c, d);
    expectNear(a, c, 0);
    expectNear(b, d, 0);
    // Convexity is judged on the side of the normal: a cylinder is convex seen from outside and
    // hollow seen from inside.
    EXPECT_NE(same->IsConvexAt(u, v), reversed->IsConvexAt(u, v));
}

TEST_F(KernelFaces, TrimmedAndHoledFacesLetTheKernelDecide)
{
    // The caps of a cylinder are discs trimmed out of their parameter box.
    auto cyl = topology(cylinder(0.5, 2.0));
    ASSERT_TRUE(cyl);
    for (const auto& face : cyl->faces) {
        auto plane = std::dynamic_pointer_cast<Geometry::RGKPlane>(face->geometry);
        if (!plane) {
            // The side of the cylinder fills its whole parameter box, so the range test is enough
            // and the kernel need not be asked.
            EXPECT_EQ(face->containmentMode, ContactFace::RangeDecides);
            continue;
        }
        EXPECT_EQ(face->containmentMode, ContactFace::KernelDecides);
        // Own parameters are lengths from the centre along the kernel tangents.
        const double lu = length(plane->tangentU), lv = length(plane->tangentV);
        EXPECT_TRUE(face->ContainsParameters(0.3 / lu, 0.0));
        // The point (0.45, 0.45) is within 0.5 in each direction, but about 0.636 from the centre,
        // so a range test alone would wrongly accept it.
        EXPECT_FALSE(face->ContainsParameters(0.45 / lu, 0.45 / lv));  // inside the box, outside the disc
    }
    // A trimmed face whose body topology is gone can no longer ask the kernel: nothing lies on it.
    std::shared_ptr<ContactFace> cap;
    for (const auto& face : cyl->faces) {
        if (face->containmentMode == ContactFace::KernelDecides) {
            cap = face;
        }
    }
    ASSERT_TRUE(cap);
    // Only the face is kept alive by cap. The body topology goes away with this last owner, which
    // shows that a face does not own its body.
    cyl.reset();
    // The centre of the disc was on the face while the body existed; now the answer is false,
    // without an exception.
    EXPECT_FALSE(cap->ContainsParameters(0.0, 0.0));
    // With no body left, the face returns itself as its body.
    EXPECT_EQ(cap->Body(), cap);
    // A box with a hole through it: the pierced faces have an inner loop.
    RGK::Topols::Body holed;
    // The cylinder is as high as the box, so the hole opens in both the top and the bottom face
    // and leaves the four sides whole.
    ASSERT_EQ(ru::make_boolean_copy_inputs(context(), box({-1, -1, 0}, {2, 2, 1}), cylinder(0.3, 1.0),
                                           RGK::Generators::Boolean::Function::Subtract, holed),
              0);
    auto body = topology(holed);
    ASSERT_TRUE(body);
    int pierced = 0;
    for (const auto& face : body->faces) {
        // A whole box face has 4 edges; the rim of the hole adds to that count, which singles out
        // the two pierced faces.
        if (face->geometry->Kind() == RGKPlane && face->edges.size() > 4) {
            ++pierced;
            EXPECT_EQ(face->containmentMode, ContactFace::KernelDecides);
        }
    }
    EXPECT_EQ(pierced, 2);
}

// The rims of the two caps are circles. Straight edges of the cylinder, if the kernel has them,
// are skipped.
TEST_F(KernelFaces, CircularEdgeGetsAPeriodicRange)
{
    auto body = topology(cylinder(0.5, 2.0));
    ASSERT_TRUE(body);
    int circles = 0;
    for (const auto& [kernelEdge, edge] : body->edgeMap.left) {
        if (std::dynamic_pointer_cast<Geometry::RGKLine>(edge->geometry)) {
            continue;
        }
        ++circles;
        EXPECT_EQ(edge->startVertex, edge->endVertex);  // a closed edge: one kernel vertex, one topology
        EXPECT_EQ(edge->geometry->Kind(), Geometry::GeometryKind::RGKCurve);
        EXPECT_EQ(edge->geometry->range.kind, Geometry::ParameterRange::Periodic);
        // A periodic range accepts any parameter, even one many turns away.
        EXPECT_TRUE(edge->geometry->ParameterInRange(100.0));
        const Vector3 p = edge->geometry->LocalPointAt(1.0);
        // Starts away from the expected 1.0, so the check below sees whether the parameter was
        // really found.
        double t = 0;
        EXPECT_TRUE(edge->geometry->ParameterOfPoint(p, t));
        EXPECT_NEAR(t, 1.0, 1e-7);
        EXPECT_NEAR(std::hypot(p.x, p.y), 0.5, 1e-12);
        // The point is moved along the axis, at right angles to the plane of the circle, so its
        // nearest point is still p at a distance of 0.1. The margin allows for rounding.
        EXPECT_GE(edge->geometry->DistanceTo(p + Vector3{0, 0, 0.1}), 0.1 - 1e-12);
    }
    EXPECT_EQ(circles, 2);
}

TEST_F(KernelFaces, EdgeCurveRangesFromTheirIntervals)
{
    // A straight curve on an unbounded interval becomes the segment from its point at 0 to its point at 100.
    RGK::Geometry::Line line;
    ASSERT_EQ(RGK::Geometry::Line::Create(context(), RGK::Math::Axis3D({1, 0, 0}, {0, 1, 0}), line), 0);
    const RGK::Math::Interval infinite(-1e100, 1e100, RGK::Math::Interval::Infinite);
    auto edge = Geometry::MakeCurveGeometry(nullptr, line, infinite);
    auto segment = dynamic_cast<Geometry::RGKLine*>(edge.get());
    ASSERT_TRUE(segment);
    // The 100 long piece gets the same centred lengths as any other segment: -50 to 50 around the
    // midpoint (1, 50, 0).
    EXPECT_NEAR(segment->range.lo, -50, 1e-12);
    EXPECT_NEAR(segment->range.hi, 50, 1e-12);
    expectNear(segment->GlobalMidpoint(), {1, 50, 0}, 1e-12);
    // A circle whose interval ends at 2 pi is periodic even when the interval says finite.
    RGK::Geometry::Circle circle;
    ASSERT_EQ(RGK::Geometry::Circle::CreateByCenterAndRadius(context(), {0, 0, 0}, {0, 0, 1}, 1.0, circle), 0);
    auto closed = Geometry::RGKCurve::FromEdge(nullptr, circle, RGK::Math::Interval(0, 2 * pi));
    EXPECT_EQ(closed->range.kind, Geometry::ParameterRange::Periodic);
    // The same circle cut off at 1.0 is not closed, so its range stays bounded; the end of the
    // interval decides, not the type of curve.
    auto arc = Geometry::RGKCurve::FromEdge(nullptr, circle, RGK::Math::Interval(0, 1.0));
    EXPECT_EQ(arc->range.kind, Geometry::ParameterRange::Bounded);
    // Bounded curve ranges shrink by the kernel's unit precision.
    const double e = context().GetUnitPrecision();
    // The interval starts at 0, so the shrunken range starts at e. That bound is itself excluded,
    // and 2e is inside.
    EXPECT_FALSE(arc->ParameterInRange(e));
    EXPECT_TRUE(arc->ParameterInRange(2 * e));
}

TEST_F(KernelFaces, LineParametersAndDistances)
{
    auto body = topology(box({0, 0, 0}, {2, 1, 1}));
    ASSERT_TRUE(body);
    const double tol = calcSettings().distance_tolerance;
    for (const auto& [kernelEdge, edge] : body->edgeMap.left) {
        auto line = std::dynamic_pointer_cast<Geometry::RGKLine>(edge->geometry);
        ASSERT_TRUE(line);
        const Vector3 d = line->Direction();
        const Matrix3& F = line->axes;
        // The frame is orthonormal and the line runs along another of its axes, so adding a
        // multiple of this column moves a point straight away from the line.
        const Vector3 across = F.column(1);
        // A value unlike any expected result, so a call that left t untouched would be noticed.
        double t = 7;
        EXPECT_TRUE(line->ParameterOfPoint(line->LocalPointAt(0.25), t));
        EXPECT_NEAR(t, 0.25, 1e-12);
        // The point may be off the line by up to the distance tolerance: 1.5 times it is refused,
        // and 0.5 times it past the end is accepted below.
        EXPECT_FALSE(line->ParameterOfPoint(line->LocalPointAt(0.25) + across * (1.5 * tol), t));
        EXPECT_TRUE(line->ParameterOfPoint(line->LocalPointAt(line->range.hi) + d * (0.5 * tol), t));
        // Past the end, the distance is measured to the end point of the segment. An endless line
        // would give 0 here.
        EXPECT_NEAR(line->DistanceTo(line->LocalPointAt(line->range.hi) + d * 2.0), 2.0, 1e-12);
        EXPECT_NEAR(line->DistanceTo(line->LocalPointAt(0.1) + across * 0.3), 0.3, 1e-12);
        // The argument passes in a starting guess and brings back the result.
        t = 0.0;
        line->LocalNearestParameter(line->LocalPointAt(0.2) + across * 0.3, t);
        EXPECT_NEAR(t, 0.2, 1e-9);
        // Endpoint of the edge resolves to its vertex; a point midway to the start vertex.
        EXPECT_EQ(edge->VertexAt(edge->endVertex->geometry->Position()), edge->endVertex);
        // The midpoint is equally far from both vertices, and this tie goes to the start vertex.
        EXPECT_EQ(edge->VertexAt(line->PointAt(0.0)), edge->startVertex);
        EXPECT_FALSE(line->ParameterInRange(line->range.lo));
        EXPECT_TRUE(line->ParameterInRange(0.0));
    }
}

TEST_F(KernelFaces, BoundaryEdgesAtACornerAreBothEdges)
{
    auto body = topology(box({0, 0, 0}, {1, 1, 1}));
    ASSERT_TRUE(body);
    const auto& face = body->faces.front();
    const auto& corner = face->vertices.front();
    // Two edges of the face meet at the corner, and both are returned because the point lies on
    // both.
    const auto edges = face->BoundaryEdgesAt(corner->geometry->Position());
    EXPECT_EQ(edges.size(), 2u);
    // A point off every edge gets the nearest one.
    const Vector3 centre = face->boundingCenter;
    const auto nearest = face->BoundaryEdgesAt(centre);
    // The centre of a unit square is 0.5 from all four edges, yet a single edge is returned even
    // for this tie.
    EXPECT_EQ(nearest.size(), 1u);
    // Resolution: the corner is the shared vertex of the first edge, a point on one edge that edge, the middle of
    // the face its nearest edge.
    EXPECT_EQ(ResolveFaceAt(face, corner->geometry->Position()), corner);
    const auto& edge = face->edges.front();
    const Vector3 mid = edge->geometry->PointAt(0.0);
    // Parameter 0 is the middle of the edge, far from its vertices, so the edge itself is the
    // result and not a vertex.
    EXPECT_EQ(ResolveFaceAt(face, mid), edge);
    EXPECT_EQ(ResolveFaceAt(face, centre), nearest.front());
    EXPECT_EQ(ResolveEdgeAt(edge, edge->endVertex->geometry->Position()), edge->endVertex);
}

// A body made by the program instead of the kernel. For a base of 1 x 1, a height of 4 is bounded
// by a sphere line and one of 2.9 by a single sphere; a body of size zero also gets a sphere line.
TEST_F(KernelFaces, ProgramBodyBoundsItsFaceBySphereOrSphereLine)
{
    struct Case {
        Vector3 sizes;
        std::int32_t shape;
    };
    for (const Case& c :
         {Case{{1, 1, 4}, BoundingShape::SphereLineShape}, Case{{1, 1, 2.9}, BoundingShape::SphereShape},
          Case{{0, 0, 0}, BoundingShape::SphereLineShape}}) {
        auto body = std::make_shared<ContactMekvoraBody>();
        auto face = std::make_shared<ContactFace>(body);
        auto box = std::make_shared<Geometry::AABB>(Vector3{}, nullptr);
        box->SetExtents(c.sizes);
        face->geometry = box;
        body->faces.push_back(face);
        // The bounding node and size are read only after Update, once the face and its geometry
        // are in place.
        body->Update();
        ASSERT_TRUE(body->boundingNode);
        EXPECT_EQ(body->boundingNode->kind, c.shape) << c.sizes.z;
        EXPECT_EQ(body->boundingSize, c.sizes);
        // The test point is well inside the two real boxes, and a box of size zero must contain
        // nothing.
        EXPECT_EQ(body->ContainsPoint({0.1, 0.1, 0.1}), c.sizes.x > 0);
    }
}

TEST_F(KernelFaces, EightThreadsEvaluateOneFaceLikeOne)
{
    // A cylinder face in closed form and a sphere face evaluated by the kernel, root finder included.
    RGK::Topols::Body sphere;
    ASSERT_EQ(ru::make_sphere(context(), {0, 0, 0}, 1.0, sphere), 0);
    // The two bodies cover both ways of evaluating a face, since their surfaces take different
    // paths.
    for (const RGK::Topols::Body& b : {cylinder(0.5, 2.0), sphere}) {
        auto body = topology(b);
        ASSERT_TRUE(body);
        const auto face = curvedFaces(*body).front();
        auto surface = std::dynamic_pointer_cast<Geometry::ParameterizedSurface>(face->geometry);
        RGK::Math::UVBox box;
        ASSERT_EQ(body->faceMap.right.at(face).FindUVBox(box), 0);
        const Geometry::ParameterRange ru = surface->uRange, rv = surface->vRange;
        constexpr int n = 64;
        using Row = std::array<double, 9>;
        auto job = [&](int i) {
            // The samples sit in the middle of 64 equal cells, so none falls on a bound of the u
            // range.
            const double u = ru.lo + (i + 0.5) * (ru.hi - ru.lo) / n;
            // The fraction runs from 0.2 to about 0.79, which keeps v away from the ends of its
            // range. As 5 and 64 share no factor, each of the 64 values occurs once.
            const double v = rv.lo + (0.2 + 0.6 * ((i * 5) % n) / n) * (rv.hi - rv.lo);
            const Vector3 p = surface->LocalPointAt(u, v), nn = surface->LocalNormalAt(u, v);
            // The true foot is (u, v), because the target lies 0.2 out along the normal there.
            // Only u is displaced, to give the finder something to solve.
            double fu = u + 0.05, fv = v;
            const bool ok = surface->SolveFootParameters(p + nn * 0.2, fu, fv);
            return Row{p.x, p.y, p.z, nn.x, nn.y, nn.z, fu, fv, ok ? 1.0 : 0.0};
        };
        // Both vectors have their full size before the threads start, so each thread writes its
        // own rows without moving the others.
        std::vector<Row> serial(n), parallel(n);
        for (int i = 0; i < n; ++i) {
            serial[i] = job(i);
        }
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (int i = t; i < n; i += 8) {
                    parallel[i] = job(i);
                }
            });
        }
        for (auto& th : threads) {
            th.join();
        }
        for (int i = 0; i < n; ++i) {
            // Rows are compared exactly, including the found parameters, so the number of threads
            // may not change even the last digit.
            EXPECT_EQ(serial[i], parallel[i]) << i;
            // Equal rows could also be equal failures; the ninth entry holds the finder's success
            // and rules that out.
            EXPECT_EQ(serial[i][8], 1.0) << i;
        }
    }
}

TEST_F(KernelFaces, KernelFailureRaisesTheEvaluationExceptions)
{
    // A face geometry over an empty kernel surface: every kernel evaluation fails.
    const RGK::Math::UVBox box(RGK::Math::Interval(0, 1), RGK::Math::Interval(0, 1));
    const auto surface = Geometry::RGKSurface::FromFace(nullptr, RGK::Geometry::Surface(), box, true);
    // A try block is used here because the message is checked as well as the type; FAIL reports a
    // call that returns normally.
    try {
        surface->PointAt(0.1, 0.1);
        FAIL() << "no exception";
    } catch (const RGKPositionEvaluationException& e) {
        EXPECT_STREQ(e.what(), "E: Ошибка расчета положения точки в ядре RGK");
    }
    EXPECT_THROW(surface->LocalNormalAt(0.1, 0.1), RGKNormalEvaluationException);
    Vector3 a, b;
    EXPECT_THROW(surface->LocalTangentsAt(0.1, 0.1, a, b), RGKTangentEvaluationException);
    EXPECT_STREQ(RGKNormalEvaluationException().what(), "E: Ошибка расчета нормали на поверхности в ядре RGK");
    EXPECT_STREQ(RGKTangentEvaluationException().what(), "E: Ошибка расчета касательной в ядре RGK");
    // Unlike the evaluations above, the convexity test and the extents do not throw when the
    // kernel fails: they answer false and zero sizes.
    EXPECT_FALSE(surface->IsConvexAt(0.1, 0.1));
    expectNear(surface->Extents(), {}, 0);
    // An edge curve that cannot be sampled gets no geometry.
    EXPECT_FALSE(Geometry::MakeCurveGeometry(nullptr, RGK::Geometry::Curve(), RGK::Math::Interval(0, 1)));
}

TEST_F(KernelFaces, SphereFaceIsAGeneralSurface)
{
    RGK::Topols::Body s;
    ASSERT_EQ(ru::make_sphere(context(), {0, 0, 0}, 1.0, s), 0);
    auto body = topology(s);
    ASSERT_TRUE(body);
    ASSERT_EQ(body->faces.size(), 1u);
    // A sphere gets no closed form of its own here, but the general surface that evaluates through
    // the kernel.
    auto surface = std::dynamic_pointer_cast<Geometry::RGKSurface>(body->faces.front()->geometry);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->Kind(), Geometry::GeometryKind::RGKSurface);
    const auto& box = surface->Box();
    // The point is moved off the centre of the parameter box in both directions, so the search
    // below does not start from a special position.
    const double u = box.GetU().GetCenter() + 0.3, v = box.GetV().GetCenter() + 0.2;
    EXPECT_TRUE(surface->IsConvexAt(u, v));
    expectNear(surface->Extents(), {2, 2, 2}, 1e-6);
    // The kernel's nearest point of an outside target lies along the ray from the centre.
    double pu = u, pv = v;
    // The surface point is the starting hint, and pu and pv are overwritten. From (0, 0, 3) the
    // nearest point of the unit sphere is (0, 0, 1).
    surface->LocalNearestParameters({0, 0, 3}, surface->LocalPointAt(u, v), pu, pv);
    expectNear(surface->LocalPointAt(pu, pv), {0, 0, 1}, 1e-6);
}
