#include "geometry/ru/Builders.h"

#include <algorithm>
#include <cmath>

#include "geometry/ru/Conversions.h"
#include "geometry/ru/Queries.h"
#include "platform/geomkernel/Utils.h"

namespace ru {

namespace Gen = RGK::Generators;
namespace Geo = RGK::Geometry;
using RGK::Common::Success;
using RGK::Math::Interval;

namespace {
constexpr Result kDegenerate = RGK::Common::DegenerateGeometry;

bool positive(double v) { return std::isfinite(v) && v > 0.0; }

Result assign(Result r, const Gen::BodyReport& report, Body& body)
{
    if (r == Success)
        body = report.GetBody();
    return r;
}

Result sheetWithCurve(const Context& context, const Geo::Surface& surface, const Geo::Curve& curve,
                      const Interval& interval, Body& body)
{
    Gen::SheetBodyCreator::SurfaceData data(0, surface, true);
    data.AddCurveData(curve, interval, true);
    Gen::SheetBodyCreator::SurfaceReport report;
    return assign(Gen::SheetBodyCreator::Create(context, data, report), report, body);
}

Result unite(const Context& context, const Body& a, const Body& b, Body& out)
{
    Gen::Boolean::Data data(0, a, b, Gen::Boolean::Function::Unite);
    data.precision = context.GetLinearPrecision();
    Gen::Boolean::Report report;
    return assign(Gen::Boolean::Run(context, data, report), report, out);
}

Result rotationCommon(const Context& context, const RgkCurves& curves, const RgkIntervals& intervals,
                      const Vector3D& fixationPoint, const Vector3D& axis, const std::optional<Vector3D>& spin,
                      double Fi, Body& body, RotationWireframeData& wf, bool solid)
{
    if (std::min(curves.size(), intervals.size()) == 0)
        return RGK::Common::InvalidArgument;
    if (!(axis.Length() > context.GetLinearPrecision()) || !std::isfinite(Fi) || Fi == 0.0)
        return kDegenerate;
    wf.fixation_point = fixationPoint;
    wf.axis = axis;
    wf.angle = Fi;
    const RGK::Math::Axis3D axis3(fixationPoint, axis);
    Geo::Line axisLine;
    if (Result r = Geo::Line::Create(axis3, axisLine); r != Success)
        return r;
    RGK::Math::BoundingBox box;
    if (Result r = get_curves_bbox(context, curves, intervals, box); r != Success)
        return r;
    Geo::Plane profilePlane;
    if (Result r = Geo::Plane::CreateByLineAndPoint(context, axisLine, box.GetCenter(), profilePlane); r != Success)
        return r;
    if (solid) {
        Body section;
        if (Result r = make_section_on_surface(context, profilePlane, curves, intervals, section); r != Success)
            return r;
        wf.profile_body = section;
    } else {
        std::vector<Geo::ParametricCurve> projected;
        if (Result r = project_curves_on_surface(context, profilePlane, curves, intervals, projected); r != Success)
            return r;
        auto wire = [&](bool forward, Gen::WireBodyCreator::Report& report) {
            Gen::WireBodyCreator::CurveData data(0);
            for (std::size_t i = 0; i < std::min(projected.size(), intervals.size()); ++i)
                data.AddCurve(projected[i], intervals[i], forward);
            return Gen::WireBodyCreator::Create(context, data, report);
        };
        Gen::WireBodyCreator::Report report;
        Result r = wire(true, report);
        if (r == RGK::Common::OrientationMismatch)
            r = wire(false, report);
        if (r != Success)
            return r;
        wf.profile_body = report.GetBody();
    }
    double first = Fi, second = 0.0;
    if (spin) {
        const Vector3D d = axis;
        const Vector3D c = box.GetCenter() - fixationPoint;
        const Vector3D u = c - d * c.Dot(d);
        const Vector3D w = *spin - d * spin->Dot(d);
        const Vector3D n = d.GetNorm(context.GetLinearPrecision());
        const double phi0 = std::atan2(u.VectorMultiply(w).Dot(n), u.Dot(w));
        wf.start_angle = phi0;
        first = Fi + phi0;
        second = phi0;
    }
    Gen::Rotation::Data data(0, wf.profile_body, axis3, first, second);
    Gen::Rotation::Report report;
    return assign(Gen::Rotation::Run(context, data, report), report, body);
}

Result extrudeSection(const Context& context, const RgkCurves& curves, const RgkIntervals& intervals,
                      const Vector3D& first, const Vector3D& second, Body& body, ExtrudeWireframeData& wf)
{
    const Vector3D d = second - first;
    if (!(d.Length() > context.GetLinearPrecision()))
        return kDegenerate;
    wf.direction = d;
    wf.length = d.Length();
    wf.direction = d.GetNorm(0.0);
    Geo::Plane plane;
    if (Result r = Geo::Plane::CreateByNormalAndPoint(context, wf.direction, first, plane); r != Success)
        return r;
    Body section;
    if (Result r = make_section_on_surface(context, plane, curves, intervals, section); r != Success)
        return r;
    wf.profile_body = section;
    Gen::Extrusion::Data data(0, wf.profile_body, wf.direction, wf.length);
    data.precision = context.GetLinearPrecision();
    Gen::Extrusion::Report report;
    return assign(Gen::Extrusion::Run(context, data, report), report, body);
}
}  // namespace

Result make_box(const Context& context, const RGK::Math::LCS3D& frame, const Vector3D& sizes, Body& body)
{
    if (!positive(sizes.x()) || !positive(sizes.y()) || !positive(sizes.z()))
        return kDegenerate;
    Gen::PrimitiveGenerator::BoxData data(0, frame, sizes, false);
    Gen::PrimitiveGenerator::Report report;
    return assign(Gen::PrimitiveGenerator::CreateBox(context, data, report), report, body);
}

Result make_cylinder(const Context& context, const RGK::Math::LCS3D& frame, double radius, double height, Body& body)
{
    if (!positive(radius) || !positive(height))
        return kDegenerate;
    Geo::Cylinder cylinder;
    if (Result r = Geo::Cylinder::Create(context, frame, radius, cylinder); r != Success)
        return r;
    Gen::PrimitiveGenerator::CylinderData data(0, cylinder, 0.0, height, false);
    Gen::PrimitiveGenerator::Report report;
    return assign(Gen::PrimitiveGenerator::CreateCylinder(context, data, report), report, body);
}

Result make_sphere(const Context& context, const Vector3D& centre, double radius, Body& body)
{
    if (!positive(radius))
        return kDegenerate;
    Geo::Sphere sphere;
    if (Result r = Geo::Sphere::Create(context, RGK::Math::LCS3D(centre), radius, sphere); r != Success)
        return r;
    Gen::PrimitiveGenerator::SphereData data(0, sphere, false);
    Gen::PrimitiveGenerator::Report report;
    return assign(Gen::PrimitiveGenerator::CreateSphere(context, data, report), report, body);
}

Result make_point_body(const Context& context, const Vector3D& point, Body& body)
{
    Gen::AcornBodyCreator::PointData data(0, point);
    Gen::AcornBodyCreator::Report report;
    return assign(Gen::AcornBodyCreator::Create(context, data, report), report, body);
}

Result make_plane_sheet_body(const Context& context, double sizeU, double sizeV, Body& body)
{
    if (!positive(sizeU) || !positive(sizeV))
        return kDegenerate;
    Geo::Plane plane;
    if (Result r = Geo::Plane::CreateByNormalAndPoint(context, {0, 0, 1}, {0, 0, 0}, plane); r != Success)
        return r;
    const RGK::Math::UVBox box(Interval(-sizeU / 2, sizeU / 2), Interval(-sizeV / 2, sizeV / 2));
    Gen::SheetBodyCreator::SurfaceUVBoxData data(0, plane, box);
    data.precision = context.GetLinearPrecision();
    Gen::SheetBodyCreator::Report report;
    return assign(Gen::SheetBodyCreator::Create(context, data, report), report, body);
}

Result make_copy(const Context& context, const Body& source, Body& body)
{
    Gen::BodyManager::CopyData data(0, source, false, false);
    Gen::BodyManager::Report report;
    return assign(Gen::BodyManager::Copy(context, data, report), report, body);
}

Result make_boolean_copy_inputs(const Context& context, const Body& target, const Body& tool,
                                Gen::Boolean::Function function, Body& body)
{
    Body targetCopy, toolCopy;
    if (Result r = make_copy(context, target, targetCopy); r != Success)
        return r;
    if (Result r = make_copy(context, tool, toolCopy); r != Success)
        return r;
    Gen::Boolean::Data data(0, targetCopy, toolCopy, function);
    data.precision = context.GetLinearPrecision();
    Gen::Boolean::Report report;
    const Result r = Gen::Boolean::Run(context, data, report);
    if (r == Success)
        body = report.GetBody(0);
    return r;
}

Result make_wire_body_from_curves(const Context& context, const RgkCurves& curves, const RgkIntervals& intervals,
                                  Body& body)
{
    Gen::WireBodyCreator::CurveData data(0);
    data.precision = context.GetLinearPrecision();
    for (std::size_t i = 0; i < std::min(curves.size(), intervals.size()); ++i)
        data.AddCurve(curves[i], intervals[i], true);
    Gen::WireBodyCreator::Report report;
    return assign(Gen::WireBodyCreator::Create(context, data, report), report, body);
}

Result make_wire_body_from_edge(const Context& context, const RGK::Topols::Edge& edge, Body& body)
{
    Gen::WireBodyCreator::EdgeData data(0, {edge}, false);
    Gen::WireBodyCreator::Report report;
    return assign(Gen::WireBodyCreator::Create(context, data, report), report, body);
}

Result make_sheet_body_from_face(const Context& context, const RGK::Topols::Face& face, Body& body)
{
    Gen::SheetBodyCreator::FaceData data(0, face, false, true);
    Gen::SheetBodyCreator::FaceReport report;
    return assign(Gen::SheetBodyCreator::Create(context, data, report), report, body);
}

Result make_sheet_body_from_nurbs_surface_from_points(const Context& context, unsigned pointsPerColumn,
                                                      unsigned pointsPerRow, const std::vector<Vector3D>& points,
                                                      int orderU, int orderV, Body& body)
{
    if (pointsPerColumn < 2 || pointsPerRow < 2 || orderU < 1 || orderV < 1 ||
        points.size() < std::size_t(pointsPerColumn) * pointsPerRow)
        return RGK::Common::InvalidArgument;
    std::vector<double> knotsU, knotsV;
    Geo::NURBSSurface surface;
    if (Result r = RGK::Utils::NURBSInterpolationBuilder::CreateSurfaceGlobalInt(
            context, pointsPerColumn, pointsPerRow, points, knotsU, knotsV, context.GetLinearPrecision(), surface,
            orderU, orderV);
        r != Success)
        return r;
    RGK::Math::UVBox box;
    if (Result r = surface.GetUVBox(box); r != Success)
        return r;
    Gen::SheetBodyCreator::SurfaceUVBoxData data(0, surface, box);
    data.precision = context.GetLinearPrecision();
    Gen::SheetBodyCreator::Report report;
    return assign(Gen::SheetBodyCreator::Create(context, data, report), report, body);
}

Result make_extrude_surface_from_wire(const Context& context, Body wire, const Vector3D& direction, double distance,
                                      Body& body)
{
    if (!(direction.Length() > 0.0) || !std::isfinite(distance) || distance == 0.0)
        return kDegenerate;
    Gen::Extrusion::Data data(0, wire, direction, distance);
    data.precision = context.GetLinearPrecision();
    Gen::Extrusion::Report report;
    return assign(Gen::Extrusion::Run(context, data, report), report, body);
}

Result make_section_from_curves(const Context& context, const RgkCurves& curves, const RgkIntervals& intervals,
                                const Vector3D& firstPoint, const Vector3D& secondPoint, Body& body)
{
    const Vector3D d = secondPoint - firstPoint;
    if (!(d.Length() > context.GetLinearPrecision()))
        return kDegenerate;
    Geo::Plane plane;
    if (Result r = Geo::Plane::CreateByNormalAndPoint(context, d.GetNorm(0.0), firstPoint, plane); r != Success)
        return r;
    return make_section_on_surface(context, plane, curves, intervals, body);
}

Result make_sheet_body_from_non_planar_curves(const Context& context, RgkCurves curves, RgkIntervals intervals,
                                              Body& body)
{
    RGK::Math::BoundingBox box;
    if (Result r = get_curves_bbox(context, curves, intervals, box); r != Success)
        return r;
    if (box.IsEmpty())
        return RGK::Common::InvalidArgument;
    const double X = box.GetSizeX(), Y = box.GetSizeY(), Z = box.GetSizeZ();
    const Vector3D m = box.GetMin(), M = box.GetMax();
    Vector3D p2, p3;
    if (Y >= Z && X >= Z) {
        p2 = {M.x(), m.y(), m.z()};
        p3 = {m.x(), M.y(), m.z()};
    } else if (X >= Y && Z >= Y) {
        p2 = {M.x(), m.y(), m.z()};
        p3 = {m.x(), m.y(), M.z()};
    } else {
        p2 = {m.x(), M.y(), m.z()};
        p3 = {m.x(), m.y(), M.z()};
    }
    Geo::Plane plane;
    if (Result r = Geo::Plane::CreateByThreePoints(context, m, p2, p3, plane); r != Success)
        return r;
    return make_section_on_surface(context, plane, curves, intervals, body);
}

Result make_extrude_with_wireframe_data(const Context& context, const RgkCurves& curves, const RgkIntervals& intervals,
                                        const Vector3D& firstPoint, const Vector3D& secondPoint, Body& body,
                                        ExtrudeWireframeData& wireframe)
{
    return extrudeSection(context, curves, intervals, firstPoint, secondPoint, body, wireframe);
}

Result make_extrude(const Context& context, const RgkCurves& curves, const RgkIntervals& intervals,
                    const Vector3D& firstPoint, const Vector3D& secondPoint, Body& body)
{
    ExtrudeWireframeData local;
    return extrudeSection(context, curves, intervals, firstPoint, secondPoint, body, local);
}

Result make_extrude_with_projection_plane_and_wireframe_data(const Context& context, const RgkCurves& curves,
                                                             const RgkIntervals& intervals,
                                                             RGK::Geometry::Plane projectionPlane,
                                                             const Vector3D& normal, double thickness, Body& body,
                                                             ExtrudeWireframeData& wireframe)
{
    if (!positive(thickness) || !(normal.Length() > context.GetLinearPrecision()))
        return kDegenerate;
    wireframe.direction = normal;
    wireframe.length = thickness;
    Body section;
    if (Result r = make_section_on_surface(context, projectionPlane, curves, intervals, section); r != Success)
        return r;
    wireframe.profile_body = section;
    Gen::Extrusion::Data data(0, wireframe.profile_body, normal, thickness);
    data.precision = context.GetLinearPrecision();
    Gen::Extrusion::Report report;
    return assign(Gen::Extrusion::Run(context, data, report), report, body);
}

Result make_rotate_with_wireframe_data(const Context& context, const RgkCurves& curves, const RgkIntervals& intervals,
                                       const Vector3D& fixationPoint, const Vector3D& axis,
                                       const std::optional<Vector3D>& spinBaseVector, double Fi, Body& body,
                                       RotationWireframeData& wireframe)
{
    return rotationCommon(context, curves, intervals, fixationPoint, axis, spinBaseVector, Fi, body, wireframe, true);
}

Result make_rotation_surface_with_wireframe_data(const Context& context, const RgkCurves& curves,
                                                 const RgkIntervals& intervals, const Vector3D& fixationPoint,
                                                 const Vector3D& axis, const std::optional<Vector3D>& spinBaseVector,
                                                 double Fi, Body& body, RotationWireframeData& wireframe)
{
    return rotationCommon(context, curves, intervals, fixationPoint, axis, spinBaseVector, Fi, body, wireframe, false);
}

Result make_sphere_directional(const Context& context, const Geo::Curve& curve, const Interval& interval, double radius,
                               Body& body)
{
    if (!positive(radius))
        return kDegenerate;
    Vector3D S, E, T;
    if (Result r = curve.EvaluatePoint(context, interval.GetStart(), S); r != Success)
        return r;
    if (Result r = curve.EvaluatePoint(context, interval.GetEnd(), E); r != Success)
        return r;
    if (Result r = curve.EvaluateTangent(context, interval.GetStart(), T); r != Success)
        return r;
    Geo::Circle circle;
    if (Result r = Geo::Circle::CreateByCenterAndRadius(context, S, T, radius, circle); r != Success)
        return r;
    Geo::Plane plane;
    if (Result r = Geo::Plane::CreateByNormalAndPoint(context, T, S, plane); r != Success)
        return r;
    Interval circleInterval;
    if (Result r = circle.GetInterval(circleInterval); r != Success)
        return r;
    Body disc;
    if (Result r = sheetWithCurve(context, plane, circle, circleInterval, disc); r != Success)
        return r;
    Gen::WireBodyCreator::CurveData pathData(0);
    pathData.AddCurve(curve, interval, true);
    Gen::WireBodyCreator::Report pathReport;
    if (Result r = Gen::WireBodyCreator::Create(context, pathData, pathReport); r != Success)
        return r;
    const Body path = pathReport.GetBody();
    if (interval.GetType() == Interval::Periodic) {
        Gen::Sweep::Data data(0, disc, path, path.GetVertex(0));
        Gen::Sweep::Report report;
        return assign(Gen::Sweep::Run(context, data, report), report, body);
    }
    Gen::Sweep::Data data(0, disc, path);
    Gen::Sweep::Report report;
    if (Result r = Gen::Sweep::Run(context, data, report); r != Success)
        return r;
    const Body tube = report.GetBody();
    Body atStart, atEnd;
    if (Result r = make_sphere(context, S, radius, atStart); r != Success)
        return r;
    if (Result r = make_sphere(context, E, radius, atEnd); r != Success)
        return r;
    Body first;
    if (Result r = unite(context, tube, atStart, first); r != Success)
        return r;
    return unite(context, first, atEnd, body);
}

Result make_sphere_line(const Context& context, double radius, double length, Body& body)
{
    if (!positive(radius) || !positive(length))
        return kDegenerate;
    const double c = length / 2, r = radius;
    const double prec = context.GetLinearPrecision();
    RgkCurves curves;
    RgkIntervals intervals;
    auto segment = [&](const Vector3D& a, const Vector3D& b) {
        Geo::Line line;
        if (Result res = Geo::Line::CreateByTwoPoints(context, a, b, line); res != Success)
            return res;
        Interval i;
        if (Result res = line.FindInterval(context, a, b, prec, i); res != Success)
            return res;
        curves.push_back(line);
        intervals.push_back(i);
        return Success;
    };
    auto arc = [&](const Vector3D& centre, const Vector3D& a, const Vector3D& b) {
        Geo::Circle circle;
        if (Result res = Geo::Circle::CreateByCenterAndRadius(context, centre, {0, 0, 1}, r, circle); res != Success)
            return res;
        Interval i;
        if (Result res = circle.FindInterval(context, a, b, prec, i); res != Success)
            return res;
        curves.push_back(circle);
        intervals.push_back(i);
        return Success;
    };
    Result res = segment({c, 0, 0}, {c + r, 0, 0});
    if (res == Success)
        res = arc({c, 0, 0}, {c + r, 0, 0}, {c, r, 0});
    if (res == Success)
        res = segment({c, r, 0}, {-c, r, 0});
    if (res == Success)
        res = arc({-c, 0, 0}, {-c, r, 0}, {-c - r, 0, 0});
    if (res == Success)
        res = segment({-c - r, 0, 0}, {-c, 0, 0});
    if (res == Success)
        res = segment({-c, 0, 0}, {c, 0, 0});
    if (res != Success)
        return res;
    RotationWireframeData scratch;
    return make_rotate_with_wireframe_data(context, curves, intervals, {0, 0, 0}, {1, 0, 0}, Vector3D(0, 1, 0),
                                           2 * M_PI, body, scratch);
}

Result make_superellipsoid(const Context& context, const std::vector<std::vector<Vector3D>>& rows, Body& body)
{
    if (rows.size() < 2 || rows.front().empty() || rows.back().empty())
        return RGK::Common::InvalidArgument;
    std::vector<Gen::Loft::Data::Section> sections;
    auto pole = [&](const Vector3D& p) {
        Body acorn;
        if (Result r = make_point_body(context, p, acorn); r != Success)
            return r;
        sections.emplace_back(acorn, acorn.GetVertex(0), false);
        return Success;
    };
    if (Result r = pole(rows.front().front()); r != Success)
        return r;
    // The fit takes section points closer than its tolerance for one: a body under a metre across has the
    // tolerance shrink with it, so that the points of its rings, millimetres apart, stay points of their own.
    double size = 0;
    for (const auto& row : rows)
        for (const Vector3D& p : row)
            size = std::max(size, p.Length());
    const double tolerance = 0.01 * std::min(1.0, size);
    for (std::size_t i = 1; i + 1 < rows.size(); ++i) {
        Geo::NURBSCurve curve;
        std::vector<double> knots;
        if (Result r = Geo::NURBSCurve::CreateCurveGlobalInt(context, rows[i], {}, knots, curve, 3, true, tolerance,
                                                             false, Geo::NURBSCurve::KnotGenerateMethod::ChordLength);
            r != Success)
            return r;
        Interval interval;
        if (Result r = curve.GetInterval(interval); r != Success)
            return r;
        Geo::Plane plane;
        if (Result r = Geo::Plane::CreateByNormalAndPoint(context, {0, 0, 1}, {0, 0, rows[i].front().z()}, plane);
            r != Success)
            return r;
        Body sheet;
        Result r = sheetWithCurve(context, plane, curve, interval, sheet);
        if (r == RGK::Common::OrientationMismatch) {
            // Rows running clockwise seen from +Z bound the same section the other way round.
            Gen::SheetBodyCreator::SurfaceData data(0, plane, true);
            data.AddCurveData(curve, interval, false);
            Gen::SheetBodyCreator::SurfaceReport report;
            r = assign(Gen::SheetBodyCreator::Create(context, data, report), report, sheet);
        }
        if (r != Success)
            return r;
        sections.emplace_back(sheet, sheet.GetVertex(0), false);
    }
    if (Result r = pole(rows.back().front()); r != Success)
        return r;
    Gen::Loft::Data data(1, sections, false, true, 0, true, false, false, true, false);
    Gen::Loft::Report report;
    return assign(Gen::Loft::Run(context, data, report), report, body);
}

Result transform_body(const Context& context, const Body& source, const CoordinateFrame& SK1,
                      const CoordinateFrame& SK2, Body& body)
{
    const double prec = context.GetLinearPrecision();
    const Matrix3 R2t = SK2.axes.transposed();
    CoordinateFrame map;
    if (CoordinateFrame::IsNearIdentity(SK1, prec)) {
        map.axes = R2t;
        map.origin = -(R2t * SK2.origin);
    } else {
        Matrix3::Multiply(R2t, SK1.axes, map.axes);
        map.origin = R2t * (SK1.origin - SK2.origin);
    }
    Gen::BodyTransformer::Data data(0, source, make_affine_map(map, prec));
    Gen::BodyTransformer::Report report;
    return assign(Gen::BodyTransformer::Transform(context, data, report), report, body);
}

Result transform_body_from_SK1_to_SK2_copy_inputs(const Context& context, const Body& source,
                                                  const CoordinateFrame& SK1, const CoordinateFrame& SK2, Body& body)
{
    Body copy;
    if (Result r = make_copy(context, source, copy); r != Success)
        return r;
    return transform_body(context, copy, SK1, SK2, body);
}

Result transform_body_from_LSK_to_SKP_copy_inputs(const Context& context, const Body& source,
                                                  const CoordinateFrame& LSK, Body& body)
{
    Body copy;
    if (Result r = make_copy(context, source, copy); r != Success)
        return r;
    if (CoordinateFrame::IsNearIdentity(LSK, context.GetLinearPrecision())) {
        body = copy;
        return Success;
    }
    Gen::BodyTransformer::Data data(0, copy, make_affine_map(LSK, context.GetLinearPrecision()));
    Gen::BodyTransformer::Report report;
    return assign(Gen::BodyTransformer::Transform(context, data, report), report, body);
}

}  // namespace ru
