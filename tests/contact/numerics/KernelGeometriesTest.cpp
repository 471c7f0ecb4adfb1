// The numerics on the contact geometries of kernel bodies as the face and edge factories build them (plane,
// cylinder and revolution faces, general faces, lines and circles), on a moved body, against the kernel's
// exact distances in the body's own coordinates.
#include "contact/numerics/DiscreteElementContact.h"
#include "contact/numerics/PlaneCurve.h"
#include "contact/numerics/PointProjections.h"
#include "contact/numerics/SphereCurve.h"
#include "contact/numerics/SphereLinePlane.h"
#include "contact/numerics/SweptFaces.h"

#include "contact/geometry/RGKCurve.h"
#include "contact/geometry/RGKSurface.h"
#include "contact/geometry/SweptFaces.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/ContactEdge.h"
#include "contact/topology/ContactFace.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/KernelSession.h"
#include "platform/geomkernel/Utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::Numerics;
namespace Kind = Geometry::GeometryKind;

class KernelGeometries : public ::testing::Test {
protected:
    KernelGeometries()
    {
        session = ru::create_session(storage.get());
        currentKernelSession = session;
        // Turned about (1, 2, 2) / 3 by 0.7 and moved: the numerics must carry points through the placement.
        const double c = std::cos(0.7), s = std::sin(0.7), t = 1 - c;
        const double x = 1.0 / 3, y = 2.0 / 3, z = 2.0 / 3;
        placement.axes = Matrix3{{t * x * x + c, t * x * y - s * z, t * x * z + s * y, t * x * y + s * z, t * y * y + c,
                                  t * y * z - s * x, t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
        placement.origin = {0.4, -0.3, 1.1};
    }
    ~KernelGeometries() override { ru::close_session(session); }

    const RGK::Common::Context& context() const { return session->mainContext; }
    // A wire of one straight edge from a to b.
    RGK::Topols::Body SegmentWire(const Vector3& a, const Vector3& b) const
    {
        RGK::Geometry::Line line;
        EXPECT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {a.x, a.y, a.z}, {b.x, b.y, b.z}, line), 0);
        RGK::Topols::Body wire;
        EXPECT_EQ(ru::make_wire_body_from_curves(context(), {line}, {RGK::Math::Interval(0, length(b - a))}, wire), 0);
        return wire;
    }

    // The kernel's distance from a global point to a face or edge of the body, measured in body coordinates.
    double KernelDistance(const RGK::Topols::Topol& topol, const Vector3& global) const
    {
        using Calculator = RGK::Utils::DistanceCalculator;
        const Vector3 local = placement.axes.transposed() * (global - placement.origin);
        Calculator::Report report;
        EXPECT_EQ(Calculator::FindGlobal(context(),
                                         {Calculator::Entity(topol),
                                          Calculator::Entity(RGK::Math::Vector3D(local.x, local.y, local.z)), 1e-9},
                                         report),
                  0);
        return report.GetDistance();
    }

    std::vector<Vector3> Points(unsigned seed, int count) const
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
        std::vector<Vector3> out;
        for (int i = 0; i < count; ++i)
            out.push_back(placement.toGlobal({coordinate(random), coordinate(random), coordinate(random)}));
        return out;
    }

    std::unique_ptr<unsigned char[]> storage{new unsigned char[sizeof(KernelSession)]};
    KernelSession* session = nullptr;
    CoordinateFrame placement;

    // The distance from each point to each face whose geometry has a closed form, and to each edge by the
    // curve searches.
    void ExpectBodyMatches(const RGK::Topols::Body& body, bool withPlanes, int expectedFaces, int expectedEdges)
    {
        const auto topology = Topology::MakeRGKBodyTopology(body, placement);
        ASSERT_TRUE(topology);
        const std::vector<Vector3> points = Points(11, 200);
        int faces = 0;
        for (const auto& face : topology->faces) {
            const auto* geometry = face->geometry.get();
            ASSERT_TRUE(geometry);
            const RGK::Topols::Face kernelFace = topology->faceMap.right.at(face);
            const auto* plane = withPlanes ? dynamic_cast<const Geometry::RGKPlane*>(geometry) : nullptr;
            const auto* side1 = dynamic_cast<const Geometry::RGKCylinder<1>*>(geometry);
            const auto* side0 = dynamic_cast<const Geometry::RGKCylinder<0>*>(geometry);
            if (!plane && !side0 && !side1)
                continue;
            ++faces;
            for (const Vector3& p : points) {
                double u = 0, v = 0;
                Vector3 foot;
                if (plane) {
                    const PlaneFaceFrame frame = MakePlaneFaceFrame(*plane);
                    PlaneClosestParameters(frame, p, u, v);
                    foot = frame.PointAt(u, v);
                } else if (side1) {
                    CylinderClosestParameters<1>(*side1, p, u, v);
                    foot = side1->PointAt(u, v);
                } else {
                    CylinderClosestParameters<0>(*side0, p, u, v);
                    foot = side0->PointAt(u, v);
                }
                EXPECT_NEAR(length(foot - p), KernelDistance(kernelFace, p), 1e-6) << "face kind " << geometry->Kind();
            }
        }
        EXPECT_EQ(faces, expectedFaces);

        int edges = 0;
        for (const auto& [kernelEdge, edge] : topology->edgeMap.left) {
            if (!edge->geometry)
                continue;
            ++edges;
            ContactMinimizers<1> set;
            SetUpCurve(set, *edge->geometry);
            const auto* line = dynamic_cast<const Geometry::RGKLine*>(edge->geometry.get());
            for (const Vector3& p : points) {
                double t = 0;
                if (line) {
                    LineClosestParameter(*line, p, t);
                    EXPECT_NEAR(length(line->PointAt(t) - p), KernelDistance(kernelEdge, p), 1e-6);
                }
                StartParameter(set, *edge->geometry, p, t);
                ClosestParameter(set, *edge->geometry, p, t);
                EXPECT_NEAR(length(edge->geometry->PointAt(t) - p), KernelDistance(kernelEdge, p), 1e-6)
                    << "edge kind " << edge->geometry->Kind();
            }
        }
        EXPECT_EQ(edges, expectedEdges);
    }
};

// A box: six plane faces in closed form and twelve straight edges.
TEST_F(KernelGeometries, BoxFacesAndEdges)
{
    RGK::Topols::Body body;
    ASSERT_EQ(ru::make_box(context(), RGK::Math::LCS3D({-1, -0.5, -0.8}), {2, 1, 1.6}, body), 0);
    ExpectBodyMatches(body, true, 6, 12);
}

// The box's plane faces against its own edges by the line rule: the four edges of a face lie in it; every
// other edge lies behind it (the face's normal points out of the box), so the line rule must report it
// behind, by its deeper end for the four edges that meet the face.
TEST_F(KernelGeometries, BoxEdgesOnItsPlaneFaces)
{
    RGK::Topols::Body body;
    ASSERT_EQ(ru::make_box(context(), RGK::Math::LCS3D({-1, -0.5, -0.8}), {2, 1, 1.6}, body), 0);
    const auto topology = Topology::MakeRGKBodyTopology(body, placement);
    ASSERT_TRUE(topology);
    for (const auto& face : topology->faces) {
        const auto* plane = dynamic_cast<const Geometry::RGKPlane*>(face->geometry.get());
        ASSERT_TRUE(plane);
        const PlaneFaceFrame frame = MakePlaneFaceFrame(*plane);
        int inFace = 0, behind = 0;
        for (const auto& [kernelEdge, edge] : topology->edgeMap.left) {
            const auto* line = dynamic_cast<const Geometry::RGKLine*>(edge->geometry.get());
            ASSERT_TRUE(line);
            double u = 0, v = 0, t = 0;
            PlaneClosestLineParameters(*plane, *line, u, v, t);
            const double gap = dot(line->PointAt(t) - frame.PointAt(u, v), frame.normal) / length(frame.normal);
            inFace += std::abs(gap) < 1e-9;
            behind += gap < -0.99;  // the box's extents are 1, 1.6 and 2
        }
        EXPECT_EQ(inFace, 4);
        EXPECT_EQ(behind, 8);
    }
}

// A cylinder: its side face in closed form (its discs are planes whose own box is the disc's square, so
// the closed form is not the distance to the disc) and its rim circles.
TEST_F(KernelGeometries, CylinderSideAndRims)
{
    RGK::Topols::Body body;
    ASSERT_EQ(ru::make_cylinder(context(), RGK::Math::LCS3D({0, 0, -1}), 1.0, 2.0, body), 0);
    const auto topology = Topology::MakeRGKBodyTopology(body, placement);
    ASSERT_TRUE(topology);
    int sides = 0;
    for (const auto& face : topology->faces)
        sides += face->geometry->Kind() == Kind::RGKCylinder0 || face->geometry->Kind() == Kind::RGKCylinder1;
    ASSERT_EQ(sides, 1);
    ExpectBodyMatches(body, false, 1, static_cast<int>(topology->edgeMap.size()));
}

// A cone made by turning a slanted segment about z: its revolution face, the angle in closed form and the
// profile searched, from the start search and the local search; points beyond its rims meet the rims.
TEST_F(KernelGeometries, ConeAsARevolutionFace)
{
    RGK::Geometry::Line profile;
    ASSERT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {1.5, 0, -1}, {0.5, 0, 1}, profile), 0);
    ru::RotationWireframeData wireframe;
    RGK::Topols::Body cone;
    ASSERT_EQ(ru::make_rotation_surface_with_wireframe_data(context(), {profile},
                                                            {RGK::Math::Interval(0, std::sqrt(5.0))}, {0, 0, 0},
                                                            {0, 0, 1}, {}, 2 * std::numbers::pi, cone, wireframe),
              0);
    const auto topology = Topology::MakeRGKBodyTopology(cone, placement);
    ASSERT_TRUE(topology);
    int revolutions = 0;
    for (const auto& face : topology->faces) {
        const RGK::Topols::Face kernelFace = topology->faceMap.right.at(face);
        auto check = [&](auto& set, auto start, auto closest, const Geometry::ParameterizedSurface& surface) {
            for (const Vector3& p : Points(5, 200)) {
                double u = 0, v = 0;
                start(set, p, u, v);
                closest(set, p, u, v);
                EXPECT_NEAR(length(surface.PointAt(u, v) - p), KernelDistance(kernelFace, p), 1e-6);
            }
        };
        if (const auto* r1 = dynamic_cast<const Geometry::RGKRevolution<1>*>(face->geometry.get())) {
            ContactMinimizers<1> set;
            SetUpFaceU(set, *r1);
            check(
                set,
                [r1](auto& s, const Vector3& p, double& u, double& v) {
                    return SweptStartParameters<SweptKind::Revolution, 1>(s, *r1, p, u, v);
                },
                [r1](auto& s, const Vector3& p, double& u, double& v) {
                    return SweptClosestParameters<SweptKind::Revolution, 1>(s, *r1, p, u, v);
                },
                *r1);
            ++revolutions;
        } else if (const auto* r0 = dynamic_cast<const Geometry::RGKRevolution<0>*>(face->geometry.get())) {
            ContactMinimizers<1> set;
            SetUpFaceV(set, *r0);
            check(
                set,
                [r0](auto& s, const Vector3& p, double& u, double& v) {
                    return SweptStartParameters<SweptKind::Revolution, 0>(s, *r0, p, u, v);
                },
                [r0](auto& s, const Vector3& p, double& u, double& v) {
                    return SweptClosestParameters<SweptKind::Revolution, 0>(s, *r0, p, u, v);
                },
                *r0);
            ++revolutions;
        }
    }
    EXPECT_EQ(revolutions, 1);
}

// Capsules on separated poses around a cylinder body: against its side face (the axis parameter searched,
// the face parameters in closed form), against its rim circles (axis and curve parameters searched) and,
// around a box, against its straight edges in closed form. The kernel's reference is the distance from the
// face or edge to the axis segment, less the radius.
// Capsule axes whose nearest point to a rim of the cylinder lies in a basin, or at an end of the axis, that
// the start samples missed: the search ended up to 0.03 too far.
TEST_F(KernelGeometries, CapsuleAxesAgainstTheRimsFromEveryStart)
{
    RGK::Topols::Body cylinderBody;
    ASSERT_EQ(ru::make_cylinder(context(), RGK::Math::LCS3D({0, 0, -1}), 1.0, 2.0, cylinderBody), 0);
    const auto cylinder = Topology::MakeRGKBodyTopology(cylinderBody, placement);
    ASSERT_TRUE(cylinder);
    struct Pose {
        Vector3 centre, half;
    };
    for (const Pose& pose :
         {Pose{{0.387239442938, -0.169827385362, -2.41426220173}, {0.373166510132, -0.452899167954, -0.125016396455}},
          Pose{{0.408393934319, -0.254867992638, 2.54276164001}, {-0.389512232784, 0.431781818919, -0.147799463334}},
          Pose{{1.13157738841, 0.623403144166, -2.49558034966}, {-0.442585976534, 0.354059767835, 0.196873904254}}}) {
        auto frame = std::make_shared<CoordinateFrame>();
        frame->origin = placement.toGlobal(pose.centre);
        frame->axes = placement.axes;
        Geometry::SphereLine capsule(frame);
        capsule.SetAxis(2.0 * length(pose.half), 0);
        capsule.halfAxis = pose.half;
        capsule.radius = 0.2;
        const RGK::Topols::Body axisWire = SegmentWire(pose.centre - pose.half, pose.centre + pose.half);
        const RGK::Topols::Edge axisEdge = axisWire.GetEdges().front();
        for (const auto& [kernelEdge, edge] : cylinder->edgeMap.left) {
            using Calculator = RGK::Utils::DistanceCalculator;
            Calculator::Report report;
            ASSERT_EQ(Calculator::FindGlobal(
                          context(), {Calculator::Entity(kernelEdge), Calculator::Entity(axisEdge), 1e-9}, report),
                      0);
            ContactMinimizers<2> set;
            SetUpSphereLineAndCurve(set, capsule, *edge->geometry);
            double s = 0, t = 0;
            SphereLineStartCurveParameters(set, capsule, *edge->geometry, s, t);
            SphereLineClosestCurveParameters(set, capsule, *edge->geometry, s, t);
            // As in the random poses: a minimum on an end of a range is good to the coarse primary's tolerance.
            EXPECT_NEAR(length(edge->geometry->PointAt(t) - capsule.AxisPointAt(s)), report.GetDistance(), 5e-5)
                << pose.centre.z;
        }
    }
}

TEST_F(KernelGeometries, CapsulesAgainstFacesAndEdges)
{
    RGK::Topols::Body cylinderBody, boxBody;
    ASSERT_EQ(ru::make_cylinder(context(), RGK::Math::LCS3D({0, 0, -1}), 1.0, 2.0, cylinderBody), 0);
    ASSERT_EQ(ru::make_box(context(), RGK::Math::LCS3D({-1, -0.5, -0.8}), {2, 1, 1.6}, boxBody), 0);
    const auto cylinder = Topology::MakeRGKBodyTopology(cylinderBody, placement);
    const auto box = Topology::MakeRGKBodyTopology(boxBody, placement);
    ASSERT_TRUE(cylinder && box);

    std::mt19937 random(99);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    auto direction = [&] {
        Vector3 d{unit(random), unit(random), unit(random)};
        return d * (1.0 / length(d));
    };
    const double radius = 0.2;
    int compared = 0;
    for (int k = 0; k < 40; ++k) {
        // Centre 2.2 to 3 from the body's origin, half-axis 0.6 in a random direction, in body coordinates.
        const Vector3 centreLocal = direction() * (2.2 + 0.8 * (unit(random) + 1) / 2);
        const Vector3 halfLocal = direction() * 0.6;
        auto frame = std::make_shared<CoordinateFrame>();
        frame->origin = placement.toGlobal(centreLocal);
        frame->axes = placement.axes;  // the capsule's axis is its local x: turn halfLocal onto it below
        Geometry::SphereLine capsule(frame);
        capsule.SetAxis(1.2, 0);
        capsule.halfAxis = halfLocal;  // in the capsule's axes, which are the body's
        capsule.radius = radius;

        const RGK::Topols::Body axisWire = SegmentWire(centreLocal - halfLocal, centreLocal + halfLocal);
        const RGK::Topols::Edge axisEdge = axisWire.GetEdges().front();
        auto reference = [&](const RGK::Topols::Topol& topol) {
            using Calculator = RGK::Utils::DistanceCalculator;
            Calculator::Report report;
            EXPECT_EQ(Calculator::FindGlobal(context(), {Calculator::Entity(topol), Calculator::Entity(axisEdge), 1e-9},
                                             report),
                      0);
            return report.GetDistance() - radius;
        };

        for (const auto& face : cylinder->faces) {
            const auto* side = dynamic_cast<const Geometry::RGKCylinder<1>*>(face->geometry.get());
            if (!side)
                continue;
            auto axisPoint = [&capsule](const double* s) { return capsule.AxisPointAt(s[0]); };
            const auto objective = MakeSweptFaceDistance<SweptKind::Cylinder, 1, 1>(*side, axisPoint);
            ContactMinimizers<1> set;
            set.SetUp(SweptSearchRanges<SweptKind::Cylinder, 1>(*side, std::span(&capsule.axisRange, 1)));
            double u = 0, v = 0, s = 0;
            SweptFaceStart(set, objective, u, v, {s});
            SweptFaceClosest(set, objective, u, v, {s});
            const double expected = reference(cylinder->faceMap.right.at(face));
            if (expected > 0) {
                EXPECT_NEAR(length(side->PointAt(u, v) - capsule.AxisPointAt(s)) - radius, expected, 1e-6);
                ++compared;
            }
        }
        for (const auto& [kernelEdge, edge] : cylinder->edgeMap.left) {
            ContactMinimizers<2> set;
            SetUpSphereLineAndCurve(set, capsule, *edge->geometry);
            double s = 0, t = 0;
            SphereLineStartCurveParameters(set, capsule, *edge->geometry, s, t);
            SphereLineClosestCurveParameters(set, capsule, *edge->geometry, s, t);
            const double expected = reference(kernelEdge);
            if (expected > 0) {
                // Against the body's seam line the minimum often lies on an end of its range, where the
                // quasi-Newton refinement cannot move the clamped parameter: the result is then the coarse
                // primary's, good to its tolerance of 50 x distance_tolerance.
                EXPECT_NEAR(length(edge->geometry->PointAt(t) - capsule.AxisPointAt(s)) - radius, expected, 5e-5);
                ++compared;
            }
        }
        for (const auto& [kernelEdge, edge] : box->edgeMap.left) {
            const auto* line = dynamic_cast<const Geometry::RGKLine*>(edge->geometry.get());
            ASSERT_TRUE(line);
            Vector3 n, q, l;
            double d = 0;
            SphereLineClosestLinePoints(capsule, *line, n, q, l, d);
            const double expected = reference(kernelEdge);
            if (expected > 0) {
                EXPECT_NEAR(d, expected, 1e-6);
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 400);
}

}  // namespace
