// Point projections on kernel faces and edges against the kernel's own exact distances: for random points
// around each body, the distance to the face or edge point that the start search and the local search
// find must match the kernel's global minimum distance to that face or edge.
#include "contact/numerics/PointProjections.h"
#include "contact/numerics/SphereLinePlane.h"
#include "contact/numerics/SweptFaces.h"

#include "geometry/ru/Builders.h"
#include "platform/geomkernel/Generators.h"
#include "platform/geomkernel/Topols.h"
#include "platform/geomkernel/Utils.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace {

using namespace Mekvora::Contact::Numerics;
using namespace RGK;

Common::Context MakeContext()
{
    Common::Instance::Start();
    Common::Session session;
    Common::Instance::CreateSessionData data;
    data.SetMaxThreads(1);
    Common::Instance::CreateSession(data, session);
    Common::Context context;
    session.CreateMainContext(context);
    return context;
}

Vector3 FromKernel(const Math::Vector3D& p) { return {p.x(), p.y(), p.z()}; }

ParameterRange RangeOf(const Math::Interval& i)
{
    const int kind = i.GetType() == Math::Interval::Periodic ? 2 : i.GetType() == Math::Interval::Infinite ? 3 : 1;
    return {kind, i.GetStart(), i.GetEnd()};
}

// A kernel face seen as a parameterised surface in body coordinates (the body is not moved).
struct KernelFace {
    const Common::Context* context;
    Topols::Face face;
    Geometry::Surface surface;
    CoordinateFrame placement;
    CoordinateFrame frame;  // for the cylinder's closed form: the cylinder's own frame
    ParameterRange uRange, vRange;

    KernelFace(const Common::Context& c, const Topols::Face& f) : context(&c), face(f), surface(f.GetSurface())
    {
        Math::UVBox box;
        f.FindUVBox(box);
        uRange = RangeOf(box.GetU());
        vRange = RangeOf(box.GetV());
    }
    Vector3 LocalPointAt(double u, double v) const
    {
        Math::Vector3D p;
        if (surface.EvaluatePoint(*context, u, v, p) != Common::Success)
            throw std::runtime_error("point");
        return FromKernel(p);
    }
    Vector3 PointAt(double u, double v) const { return LocalPointAt(u, v); }
    Vector3 LocalNormalAt(double u, double v) const
    {
        Math::Vector3D n;
        if (surface.EvaluateNormal(*context, u, v, n) != Common::Success)
            throw std::runtime_error("normal");
        return FromKernel(n);
    }
    const CoordinateFrame& Placement() const { return placement; }
    void LocalNearestParameters(const Vector3& point, const Vector3& guess, double& u, double& v) const
    {
        Math::Vector2D uv;
        const Geometry::Surface::FindNearestPointData data({point.x, point.y, point.z}, {guess.x, guess.y, guess.z},
                                                           1e-6);
        if (surface.FindNearestPoint(*context, data, uv) == Common::Success) {
            u = uv.x();
            v = uv.y();
        }
    }
};

struct KernelEdgeCurve {
    const Common::Context* context;
    Geometry::Curve curve;
    CoordinateFrame placement;
    ParameterRange range;
    const CoordinateFrame& Placement() const { return placement; }

    KernelEdgeCurve(const Common::Context& c, const Topols::Edge& e)
        : context(&c), curve(e.GetCurve()), range(RangeOf(e.GetInterval()))
    {
    }
    Vector3 LocalPointAt(double t) const
    {
        Math::Vector3D p;
        if (curve.EvaluatePoint(*context, t, p) != Common::Success)
            throw std::runtime_error("point");
        return FromKernel(p);
    }
};

double KernelDistance(const Common::Context& c, const Topols::Topol& topol, const Vector3& p)
{
    using Calculator = Utils::DistanceCalculator;
    Calculator::Report report;
    EXPECT_EQ(Calculator::FindGlobal(
                  c, {Calculator::Entity(topol), Calculator::Entity(Math::Vector3D(p.x, p.y, p.z)), 1e-9}, report),
              Common::Success);
    return report.GetDistance();
}

// A spline through five points in the plane z = -1, extruded along z by 2: a face whose profile has three
// basins for a point beside it.
ru::Body ExtrudedSpline(const Common::Context& c)
{
    std::vector<Math::Vector3D> through{{-2, 0, -1}, {-1, 0.8, -1}, {0, 0.2, -1}, {1, -0.6, -1}, {2, 0.1, -1}};
    Geometry::NURBSCurve spline;
    std::vector<double> knots;
    EXPECT_EQ(Geometry::NURBSCurve::CreateCurveGlobalInt(c, through, {}, knots, spline, 3, false, 0, false, 1),
              Common::Success);
    Math::Interval range;
    spline.GetInterval(range);
    ru::Body wire, extrusion;
    EXPECT_EQ(ru::make_wire_body_from_curves(c, {spline}, {range}, wire), Common::Success);
    EXPECT_EQ(ru::make_extrude_surface_from_wire(c, wire, {0, 0, 1}, 2.0, extrusion), Common::Success);
    return extrusion;
}

std::vector<Vector3> RandomPoints(unsigned seed, int count, double lo, double hi)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coordinate(lo, hi);
    std::vector<Vector3> points;
    for (int i = 0; i < count; ++i)
        points.push_back({coordinate(random), coordinate(random), coordinate(random)});
    return points;
}

void ExpectFaceProjectionsMatch(const Common::Context& c, const Topols::Face& face, const std::vector<Vector3>& points,
                                const char* name)
{
    const KernelFace surface(c, face);
    ContactMinimizers<2> set;
    SetUpSurface(set, surface);
    int mismatches = 0;
    for (const Vector3& p : points) {
        double u = 0, v = 0;
        StartParameters(set, surface, p, u, v);
        ClosestParameters(set, surface, p, u, v);
        const double ours = length(surface.LocalPointAt(u, v) - p);
        const double reference = KernelDistance(c, face, p);
        if (std::abs(ours - reference) > 1e-6)
            ++mismatches;
        EXPECT_NEAR(ours, reference, 1e-6) << name << " at (" << p.x << ", " << p.y << ", " << p.z << ")";
        if (mismatches > 5)
            return;
    }
}

// The general search runs over the face's whole parameter box; its surface refinement may leave the box,
// so it is compared where the foot of the perpendicular lies on the face. Plane and cylinder faces are
// compared everywhere through their closed forms, which clamp to the face.
TEST(KernelReference, PointsOntoFacesOfABoxACylinderAndASphere)
{
    const Common::Context c = MakeContext();
    const std::vector<Vector3> points = RandomPoints(2026, 200, -3.0, 3.0);

    Generators::BodyReport boxReport;
    ASSERT_EQ(Generators::PrimitiveGenerator::CreateBox(
                  c, {0, Math::LCS3D(Math::Vector3D(-1, -1, -1)), Math::Vector3D(2, 2, 2)}, boxReport),
              Common::Success);
    const Topols::Face boxFace = boxReport.GetBody().GetFaces().front();
    const KernelFace planar(c, boxFace);
    {
        // The plane face as its closed form sees it: centre, unit tangents and half sizes from the kernel.
        const double uMid = 0.5 * (planar.uRange.lo + planar.uRange.hi),
                     vMid = 0.5 * (planar.vRange.lo + planar.vRange.hi);
        const Vector3 centre = planar.LocalPointAt(uMid, vMid);
        const Vector3 du = planar.LocalPointAt(planar.uRange.hi, vMid) - planar.LocalPointAt(planar.uRange.lo, vMid);
        const Vector3 dv = planar.LocalPointAt(uMid, planar.vRange.hi) - planar.LocalPointAt(uMid, planar.vRange.lo);
        const PlaneFaceFrame plane{centre,
                                   du * (1 / length(du)),
                                   dv * (1 / length(dv)),
                                   planar.LocalNormalAt(uMid, vMid),
                                   -0.5 * length(du),
                                   0.5 * length(du),
                                   -0.5 * length(dv),
                                   0.5 * length(dv)};
        for (const Vector3& p : points) {
            double u = 0, v = 0;
            PlaneClosestParameters(plane, p, u, v);
            EXPECT_NEAR(length(plane.PointAt(u, v) - p), KernelDistance(c, boxFace, p), 1e-6);
        }
    }

    Geometry::Cylinder cylinder;
    ASSERT_EQ(Geometry::Cylinder::Create(c, Math::LCS3D(Math::Vector3D(0, 0, -1)), 1.0, cylinder), Common::Success);
    Generators::BodyReport cylinderReport;
    ASSERT_EQ(Generators::PrimitiveGenerator::CreateCylinder(c, {0, cylinder, 0.0, 2.0}, cylinderReport),
              Common::Success);
    int sides = 0;
    for (const Topols::Face& face : cylinderReport.GetBody().GetFaces()) {
        if (face.GetSurface().GetType() != cylinder.GetType())
            continue;
        ++sides;
        KernelFace side(c, face);
        side.frame.origin = {0, 0, -1};
        for (const Vector3& p : points) {
            double u = 0, v = 0;
            CylinderClosestParameters<0>(side, p, u, v);  // u the angle, v the height along the axis
            EXPECT_NEAR(length(side.LocalPointAt(u, v) - p), KernelDistance(c, face, p), 1e-6);
        }
        std::vector<Vector3> beside;
        for (const Vector3& p : points) {
            if (std::abs(p.z) < 1.0)
                beside.push_back(p);
        }
        EXPECT_GT(beside.size(), 50u);
        ExpectFaceProjectionsMatch(c, face, beside, "cylinder face");
    }
    EXPECT_EQ(sides, 1);

    Geometry::Sphere sphere;
    ASSERT_EQ(Geometry::Sphere::Create(c, Math::LCS3D(Math::Vector3D(0.2, 0, 0)), 1.2, sphere), Common::Success);
    Generators::BodyReport sphereReport;
    ASSERT_EQ(Generators::PrimitiveGenerator::CreateSphere(c, {0, sphere}, sphereReport), Common::Success);
    ExpectFaceProjectionsMatch(c, sphereReport.GetBody().GetFaces().front(), points, "sphere face");
}

TEST(KernelReference, PointsOntoANurbsPatch)
{
    // A gentle bump z = 0.3 sin x cos y through a 6 x 6 grid over [-1, 1]^2, as a sheet face.
    const Common::Context c = MakeContext();
    std::vector<Math::Vector3D> grid;
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            const double x = -1 + 0.4 * i, y = -1 + 0.4 * j;
            grid.push_back({x, y, 0.3 * std::sin(x) * std::cos(y)});
        }
    }
    std::vector<double> ku, kv;
    Geometry::NURBSSurface patch;
    ASSERT_EQ(Utils::NURBSInterpolationBuilder::CreateSurfaceGlobalInt(c, 6, 6, grid, ku, kv, 1e-7, patch, 3, 3),
              Common::Success);
    Math::UVBox box;
    ASSERT_EQ(patch.GetUVBox(box), Common::Success);
    Generators::BodyReport sheet;
    ASSERT_EQ(Generators::SheetBodyCreator::Create(c, {0, patch, box}, sheet), Common::Success);
    const Topols::Face face = sheet.GetBody().GetFaces().front();
    // Points over the middle of the patch, whose feet lie well inside it.
    std::vector<Vector3> points;
    for (const Vector3& p : RandomPoints(77, 600, -1.5, 1.5)) {
        if (std::abs(p.x) < 0.6 && std::abs(p.y) < 0.6)
            points.push_back(p);
    }
    ASSERT_GT(points.size(), 50u);
    ExpectFaceProjectionsMatch(c, face, points, "NURBS patch");
}

// The points whose nearest face point (by the kernel) lies clear of the face's boundary edges, where the
// search over the parameter box and the distance to the bounded face agree.
std::vector<Vector3> PointsWithFeetInside(const Common::Context& c, const Topols::Face& face,
                                          const std::vector<Vector3>& points)
{
    using Calculator = Utils::DistanceCalculator;
    std::vector<Topols::Edge> edges;
    face.FindOuterEdges(edges);
    std::vector<Vector3> inside;
    for (const Vector3& p : points) {
        Calculator::Report foot;
        Calculator::FindGlobal(c, {Calculator::Entity(face), Calculator::Entity(Math::Vector3D(p.x, p.y, p.z)), 1e-9},
                               foot);
        bool clear = true;
        for (const Topols::Edge& e : edges)
            clear = clear && KernelDistance(c, e, FromKernel(foot.GetPoint1())) > 1e-2;
        if (clear)
            inside.push_back(p);
    }
    return inside;
}

TEST(KernelReference, PointsOntoATorusAConeAndAnExtrudedSpline)
{
    const Common::Context c = MakeContext();
    const std::vector<Vector3> points = RandomPoints(4242, 200, -3.0, 3.0);
    auto check = [&](const ru::Body& body, const char* name) {
        ASSERT_FALSE(body.GetFaces().empty()) << name;
        for (const Topols::Face& face : body.GetFaces()) {
            const std::vector<Vector3> inside = PointsWithFeetInside(c, face, points);
            EXPECT_GT(inside.size(), 20u) << name;
            ExpectFaceProjectionsMatch(c, face, inside, name);
        }
    };
    auto segment = [&](const Math::Vector3D& a, const Math::Vector3D& b) {
        Geometry::Line line;
        Geometry::Line::CreateByTwoPoints(c, a, b, line);
        return line;
    };
    ru::RotationWireframeData wireframe;

    // A torus: the circle of radius 0.5 about (2, 0, 0) in the xz plane turned about z.
    Geometry::Circle profile;
    ASSERT_EQ(Geometry::Circle::CreateByCenterAndRadius(c, {2, 0, 0}, {0, 1, 0}, 0.5, profile), Common::Success);
    Math::Interval full;
    profile.GetInterval(full);
    ru::Body torus;
    ASSERT_EQ(ru::make_rotation_surface_with_wireframe_data(c, {profile}, {full}, {0, 0, 0}, {0, 0, 1}, {}, 2 * M_PI,
                                                            torus, wireframe),
              Common::Success);
    check(torus, "torus");

    // A cone: the segment from (1.5, 0, -1) to (0.5, 0, 1) turned about z.
    ru::Body cone;
    ASSERT_EQ(ru::make_rotation_surface_with_wireframe_data(c, {segment({1.5, 0, -1}, {0.5, 0, 1})},
                                                            {Math::Interval(0, std::sqrt(5.0))}, {0, 0, 0}, {0, 0, 1},
                                                            {}, 2 * M_PI, cone, wireframe),
              Common::Success);
    check(cone, "cone");

    const ru::Body extrusion = ExtrudedSpline(c);
    check(extrusion, "extruded spline");
}

// Points whose foot on an extruded spline lies in another basin of the profile than the start samples'
// best: the search ended up to 0.04 too far.
TEST(KernelReference, PointsOntoAnExtrudedSplineFromEveryBasin)
{
    const Common::Context c = MakeContext();
    const ru::Body extrusion = ExtrudedSpline(c);
    ASSERT_EQ(extrusion.GetFaces().size(), 1u);
    const std::vector<Vector3> points{{1.1138071235, 0.5235466775, 0.1581238278},
                                      {-1.0217582024, -0.3318780648, 0.6316681689},
                                      {-1.0109391259, -0.3843107498, -0.0419839977}};
    ExpectFaceProjectionsMatch(c, extrusion.GetFaces().front(), points, "extruded spline");
}

TEST(KernelReference, PointsOntoLinesAndCircles)
{
    const Common::Context c = MakeContext();
    const std::vector<Vector3> points = RandomPoints(1216, 200, -3.0, 3.0);
    Geometry::Cylinder cylinder;
    ASSERT_EQ(Geometry::Cylinder::Create(c, Math::LCS3D(Math::Vector3D(0, 0, -1)), 1.0, cylinder), Common::Success);
    Generators::BodyReport cylinderReport;
    ASSERT_EQ(Generators::PrimitiveGenerator::CreateCylinder(c, {0, cylinder, 0.0, 2.0}, cylinderReport),
              Common::Success);
    Generators::BodyReport boxReport;
    ASSERT_EQ(Generators::PrimitiveGenerator::CreateBox(
                  c, {0, Math::LCS3D(Math::Vector3D(-1, -1, -1)), Math::Vector3D(2, 2, 2)}, boxReport),
              Common::Success);
    const Topols::Edge edges[] = {cylinderReport.GetBody().GetEdges().front(), boxReport.GetBody().GetEdges().front()};
    EXPECT_EQ(KernelEdgeCurve(c, edges[0]).range.kind, 2);  // the cylinder's rim circle
    EXPECT_EQ(KernelEdgeCurve(c, edges[1]).range.kind, 1);  // a straight box edge
    for (const Topols::Edge& edge : edges) {
        const KernelEdgeCurve curve(c, edge);
        ContactMinimizers<1> set;
        SetUpCurve(set, curve);
        for (const Vector3& p : points) {
            double t = 0;
            StartParameter(set, curve, p, t);
            ClosestParameter(set, curve, p, t);
            EXPECT_NEAR(length(curve.LocalPointAt(t) - p), KernelDistance(c, edge, p), 1e-6);
        }
    }
}

}  // namespace
