#include "geometry/solids/SolidPyramid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/Vector.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/lines/Line.h"
#include "geometry/ru/Conversions.h"
#include "model/vocabulary/dmsCodes.h"
#include "platform/geomkernel/Common.h"
#include "platform/geomkernel/Generators.h"

namespace {

using RGK::Common::Context;
using RGK::Common::Result;
using RGK::Common::Success;
using RGK::Geometry::Line;
using RGK::Geometry::Plane;
using RGK::Math::Interval;
using RGK::Math::Vector3D;

constexpr int kSecondBasePoint = 3;
constexpr int kBaseNormal = 4;

// The first crossing of the line (unbounded) with the plane.
Result CrossPlane(const Context& context, const Plane& plane, const Line& line, Vector3D& point)
{
    RGK::Geometry::Surface::IntersectCurveData data(plane, line, Interval(-1e300, 1e300, Interval::Infinite), 1e-5);
    RGK::Geometry::Surface::IntersectCurveReport report;
    const Result r = RGK::Geometry::Surface::IntersectCurve(context, data, report);
    if (r != Success)
        return r;
    if (report.GetIntersectionCount() == 0)
        return RGK::Common::DegenerateGeometry;
    point = report.GetIntersectionPoint(0);
    return Success;
}

}  // namespace

// One side line from the apex: its kernel line and the parameters of the base and top vertices.
struct dmsPyramid::SideLine {
    Line line;
    Vector3D base;
    Vector3D top;
    double start = 0.0;
    double end = 0.0;
};

dmsPyramid::dmsPyramid() : dmsSolid(dmsMethod::SOLID_PYRAMID, 9)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::SolidEdges));
}

bool dmsPyramid::BindSolidParameters()
{
    baseLine = AsLine(GetParam(0));
    apex = SlotPoint(*this, 1);
    basePoint = SlotPoint(*this, 2);
    return baseLine && apex && basePoint ? true : MissingParameter();
}

// The positions of the apex, the base point and (for a frustum) the second base point, and the base normal when one
// is given; false (with the message) when one is missing or cannot be brought up to date.
bool dmsPyramid::ReadInputs(Vector3& apexGlobal, Vector3& baseGlobal, bool& truncated, Vector3& secondGlobal,
                            dmsVector*& normalVector)
{
    if (!baseLine || !apex || !basePoint)
        return MissingParameter();
    if (!baseLine->BringUpToDate() || !PointPosition(apex, apexGlobal) || !PointPosition(basePoint, baseGlobal))
        return false;
    dmsPassport* secondObject = GetParam(kSecondBasePoint);
    truncated = !IsUnsetParameter(secondObject);
    if (truncated) {
        BaseGeom* second = SlotPoint(*this, kSecondBasePoint);
        if (!second)
            return MissingParameter();
        if (!PointPosition(second, secondGlobal))
            return false;
    }
    dmsPassport* normalObject = GetParam(kBaseNormal);
    normalVector = nullptr;
    if (!IsUnsetParameter(normalObject)) {
        normalVector = AsVector(normalObject);
        if (!normalVector)
            return MissingParameter();
        if (!normalVector->BringUpToDate())
            return false;
    }
    return true;
}

// The base line's contour sampled, each vertex once: the first point of every curve is its predecessor's last. A
// contour that is not closed is closed by a line.
bool dmsPyramid::SampleBaseContour(const Context& context, std::vector<Vector3D>& contour) const
{
    const double precision = context.GetLinearPrecision();
    const ru::RgkCurves& curves = baseLine->m_curves_in_LSK;
    const ru::RgkIntervals& intervals = baseLine->get_rgk_intervals();
    const size_t pairs = std::min(curves.size(), intervals.size());
    if (pairs == 0) {
        logErrorArg(15, 11, MessageName(this));
        return false;
    }

    const RGK::Geometry::Curve::OutputPointsOptions options(0.1, 0.2, 1000.0, true);
    auto sample = [&](const RGK::Geometry::Curve& curve, const Interval& interval) {
        RGK::Common::ArrayList<Vector3D> points;
        RGK::Common::ArrayList<double> parameters;
        const Result r = curve.OutputPoints(context, interval, options, points, parameters);
        if (r != Success)
            return KernelFailure(r, "curve.OutputPoints(context, interval, options, points, param_array)");
        contour.insert(contour.end(), points.begin() + (points.empty() ? 0 : 1), points.end());
        return true;
    };
    for (size_t k = 0; k < pairs; ++k)
        if (!sample(curves[k], intervals[k]))
            return false;
    if (!(pairs == 1 && intervals.front().IsPeriodic())) {
        Vector3D start, end;
        Result r = curves.front().EvaluatePoint(context, intervals.front().GetStart(), start);
        if (r != Success)
            return KernelFailure(r, "base_line_curves.front().EvaluatePoint(context, "
                                    "base_line_intervals.front().GetStart(), start_point)");
        r = curves[pairs - 1].EvaluatePoint(context, intervals[pairs - 1].GetEnd(), end);
        if (r != Success)
            return KernelFailure(r, "base_line_curves.back().EvaluatePoint(context, "
                                    "base_line_intervals.back().GetEnd(), end_point)");
        if (!start.IsEqual(end, precision)) {
            Line closing;
            r = Line::CreateByTwoPoints(context, end, start, closing);
            if (r != Success)
                return KernelFailure(r, "RGK::Geometry::Line::CreateByTwoPoints(context, end_point, start_point, "
                                        "line)");
            if (!sample(closing, Interval(0.0, start.DistanceTo(end))))
                return false;
        }
    }
    // A base needs three corners that are not all on one line.
    if (contour.size() < 3) {
        logErrorArg(15, 11, MessageName(this));
        return false;
    }
    return true;
}

// The side lines from the apex through the contour's vertices, with their crossings of the base plane and, for a
// frustum, of the top plane.
bool dmsPyramid::MakeSideLines(const Context& context, const Vector3D& apexPoint, const std::vector<Vector3D>& contour,
                               const Plane& basePlane, const Plane* topPlane, std::vector<SideLine>& sides)
{
    const bool truncated = topPlane != nullptr;
    Result r = Success;
    for (size_t k = 0; k < contour.size(); ++k) {
        SideLine& side = sides[k];
        r = Line::CreateByTwoPoints(context, apexPoint, contour[k], side.line);
        if (r != Success)
            return KernelFailure(r, "RGK::Geometry::Line::CreateByTwoPoints(context, apex_point, point, side_line)");
        r = CrossPlane(context, basePlane, side.line, side.base);
        if (r != Success)
            return KernelFailure(r, "RGK::Geometry::Surface::IntersectCurve(context, data, report)");
        side.end = side.base.DistanceTo(apexPoint);
        if (truncated) {
            r = CrossPlane(context, *topPlane, side.line, side.top);
            if (r != Success)
                return KernelFailure(r, "RGK::Geometry::Surface::IntersectCurve(context, data, report)");
            side.start = side.top.DistanceTo(apexPoint);
        }
    }
    return true;
}

// The planar side faces between neighbouring side lines, cut by the base plane and, for a frustum, the top plane.
bool dmsPyramid::AddSideFaces(const Context& context, const std::vector<SideLine>& sides, const Vector3D& apexPoint,
                              bool truncated, bool outward, std::vector<RGK::Topols::Body>& faces)
{
    const bool inward = !outward;
    Result r = Success;
    auto addFace = [&](const RGK::Generators::SheetBodyCreator::SurfaceData& data) {
        RGK::Generators::SheetBodyCreator::Report report;
        const Result fr = RGK::Generators::SheetBodyCreator::Create(context, data, report);
        if (fr != Success)
            return KernelFailure(fr, "RGK::Generators::SheetBodyCreator::Create(context, data, report)");
        faces.push_back(report.GetBody());
        return true;
    };
    for (size_t k = 0; k < sides.size(); ++k) {
        const SideLine& left = sides[k];
        const SideLine& right = sides[(k + 1) % sides.size()];
        Line top;
        if (truncated) {
            r = Line::CreateByTwoPoints(context, left.top, right.top, top);
            if (r != Success)
                return KernelFailure(r, "RGK::Geometry::Line::CreateByTwoPoints(context, left_line_start_point, "
                                        "right_line_start_point, top_line)");
        }
        Line bottom;
        r = Line::CreateByTwoPoints(context, left.base, right.base, bottom);
        if (r != Success)
            return KernelFailure(r, "RGK::Geometry::Line::CreateByTwoPoints(context, left_line_end_point, "
                                    "right_line_end_point, bottom_line)");
        Plane sidePlane;
        r = Plane::CreateByThreePoints(context, apexPoint, left.base, right.base, sidePlane);
        if (r != Success)
            return KernelFailure(r, "RGK::Geometry::Plane::CreateByThreePoints(context, apex_point, "
                                    "left_line_end_point, right_line_end_point, side_plane)");
        RGK::Generators::SheetBodyCreator::SurfaceData data(0, sidePlane, outward);
        data.AddCurveData(left.line, Interval(left.start, left.end), outward);
        data.AddCurveData(bottom, Interval(0.0, left.base.DistanceTo(right.base)), outward);
        data.AddCurveData(right.line, Interval(right.start, right.end), inward);
        if (truncated)
            data.AddCurveData(top, Interval(0.0, left.top.DistanceTo(right.top)), inward);
        if (!addFace(data))
            return false;
    }

    return true;
}

// A cap through the vertices; a chain the kernel finds turning the other way is made again with the plane's sense
// reversed.
bool dmsPyramid::AddCap(const Context& context, const std::vector<Vector3D>& vertices, const Plane& plane,
                        bool orientation, std::vector<RGK::Topols::Body>& faces)
{
    std::vector<Line> lines(vertices.size());
    std::vector<double> lengths(vertices.size());
    for (size_t k = 0; k < vertices.size(); ++k) {
        const Vector3D& a = vertices[k];
        const Vector3D& b = vertices[(k + 1) % vertices.size()];
        const Result lr = Line::CreateByTwoPoints(context, a, b, lines[k]);
        if (lr != Success)
            return KernelFailure(lr, "RGK::Geometry::Line::CreateByTwoPoints(context, first_point, "
                                     "second_point, line)");
        lengths[k] = a.DistanceTo(b);
    }
    auto attempt = [&](bool sameSense) {
        RGK::Generators::SheetBodyCreator::SurfaceData data(0, plane, sameSense);
        for (size_t k = 0; k < lines.size(); ++k)
            data.AddCurveData(lines[k], Interval(0.0, lengths[k]), orientation);
        RGK::Generators::SheetBodyCreator::Report report;
        const Result cr = RGK::Generators::SheetBodyCreator::Create(context, data, report);
        if (cr == Success)
            faces.push_back(report.GetBody());
        return cr;
    };
    const Result first = attempt(false);
    if (first == Success)
        return true;
    if (first != RGK::Common::OrientationMismatch)
        return false;
    const Result second = attempt(true);
    return second == Success ? true : KernelFailure(second, "try_create_base_surface(true, orientation)");
}

bool dmsPyramid::BuildBody()
{
    Vector3 apexGlobal, baseGlobal, secondGlobal;
    bool truncated = false;
    dmsVector* normalVector = nullptr;
    if (!ReadInputs(apexGlobal, baseGlobal, truncated, secondGlobal, normalVector))
        return false;
    const Context* context = SolidKernelContext();
    if (!context)
        return KernelFailure(RGK::Common::NoSession, "curve.OutputPoints(context, interval, options, points, "
                                                     "param_array)");
    const double precision = context->GetLinearPrecision();
    const CoordinateFrame frame = baseLine->m_LSK_in_SKP;
    const Matrix3 rt = frame.axes.transposed();

    std::vector<Vector3D> contour;
    if (!SampleBaseContour(*context, contour))
        return false;

    const Vector3D apexPoint = ru::to_rgk(rt * (apexGlobal - frame.origin));
    const Vector3D basePlanePoint = ru::to_rgk(rt * (baseGlobal - frame.origin));
    Vector3D normal;
    if (normalVector) {
        normal = ru::to_rgk(rt * normalVector->direction);
        if (normal.Dot(apexPoint - basePlanePoint) < 0)
            normal = -normal;
    } else {
        normal = apexPoint - basePlanePoint;
    }
    const double normalLength = normal.Length();
    // An apex on the base plane (or a zero normal) leaves no height.
    if (!(normalLength > 0) ||
        !(std::fabs(normal.Dot(apexPoint - basePlanePoint)) / normalLength > geomZeroTolerance())) {
        logErrorArg(15, 11, MessageName(this));
        return false;
    }
    normal = normal / normalLength;
    Plane basePlane;
    Result r = Plane::CreateByNormalAndPoint(*context, normal, basePlanePoint, basePlane);
    if (r != Success)
        return KernelFailure(r, "RGK::Geometry::Plane::CreateByNormalAndPoint(context, base_normal, base_point, "
                                "base_plane)");
    Plane topPlane;
    if (truncated) {
        r = Plane::CreateByNormalAndPoint(*context, normal, ru::to_rgk(rt * (secondGlobal - frame.origin)), topPlane);
        if (r != Success)
            return KernelFailure(r, "RGK::Geometry::Plane::CreateByNormalAndPoint(context, base_normal, "
                                    "second_base_point, second_base_plane)");
    }

    std::vector<SideLine> sides(contour.size());
    if (!MakeSideLines(*context, apexPoint, contour, basePlane, truncated ? &topPlane : nullptr, sides))
        return false;
    Vector3D turning;
    for (size_t k = 0; k < sides.size(); ++k)
        turning += sides[k].base.VectorMultiply(sides[(k + 1) % sides.size()].base);
    const bool outward = normal.Dot(turning) > 0;
    const bool inward = !outward;

    std::vector<RGK::Topols::Body> faces;
    if (!AddSideFaces(*context, sides, apexPoint, truncated, outward, faces))
        return false;

    std::vector<Vector3D> baseVertices, topVertices;
    for (const SideLine& side : sides) {
        baseVertices.push_back(side.base);
        topVertices.push_back(side.top);
    }
    if (truncated && !AddCap(*context, topVertices, topPlane, outward, faces))
        return false;
    if (!AddCap(*context, baseVertices, basePlane, inward, faces))
        return false;

    RGK::Generators::Sewing::Data sewing(0, faces, precision, true, true, true);
    RGK::Generators::Sewing::Report sewn;
    r = RGK::Generators::Sewing::Run(*context, sewing, sewn);
    if (r != Success || sewn.GetBodyCount() == 0)
        return KernelFailure(r != Success ? r : RGK::Common::EmptyObject,
                             "RGK::Generators::Sewing::Run(context, sewing_data, sewing_report)");
    const RGK::Topols::Body previous = m_rgk_body_in_LSK;
    m_rgk_body_in_LSK = sewn.GetBody(0);
    if (!MassFromBody()) {
        m_rgk_body_in_LSK = previous;
        return false;
    }
    m_LSK_in_SKP = frame;
    return true;
}

void dmsPyramid::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(baseLine);
    sets.AddGeomDependenciesOf(apex);
    sets.AddGeomDependenciesOf(basePoint);
}
