/*
 * Turns contour, path and law parameters into a kernel sweep, the common work behind the swept
 * solid and surface. Binding fills the parameter record and checks the laws; the computation then
 * carries the path into the contour's frame, makes the contour and path bodies, samples the laws
 * and runs the kernel. Binding has to come first, because the law sources read during sampling are
 * assigned there. Results gather in a local record that replaces the caller's only after the
 * self-intersection check.
 */
#include "geometry/solids/SweepBuilder.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/lines/Line.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/Conversions.h"
#include "geometry/ru/Queries.h"
#include "model/core/CoreServices.h"
#include "model/core/DependencySets.h"
#include "model/core/dmsPassport.h"
#include "model/variables/ValueSource.h"
#include "model/vocabulary/dmsCodes.h"
#include "platform/geomkernel/Common.h"
#include "platform/geomkernel/Generators.h"

namespace {

using RGK::Common::Context;
using RGK::Common::Result;
using RGK::Common::Success;
using RGK::Math::Interval;
using RGK::Math::Vector3D;

// The message codes that differ between the solid and the surface.
struct SweepCodes {
    int group;
    int selfIntersection;
    int negativeScale;
    int scalePointMissing;
    int lawAndMode;
    int twistBridge;
    int scaleBridge;
};
constexpr SweepCodes kSolidCodes{15, 26, 30, 31, 32, 33, 34};
constexpr SweepCodes kSurfaceCodes{14, 17, 18, 19, 20, 21, 22};

// Above this many samples per law the path is sampled no finer (a path of that many metres).
constexpr double kMaxLawSamples = 100000.0;
// The margin lets rounding noise through: a scale of -1e-9 passes, -1e-7 is rejected.
constexpr double kNegativeScale = -1e-8;

bool KernelFailure(Result result, const std::string& call)
{
    logErrorArg(47, 0, "Error: " + RGK::Common::ResultToString(result) + " in " + call);
    return false;
}

const Context* KernelContext() { return LineKernelContext(); }

// The frame that carries coordinates of `from` into coordinates of `to`.
CoordinateFrame Relative(const CoordinateFrame& from, const CoordinateFrame& to)
{
    // A point p of from lies at from.axes * p + from.origin in the common space; taking off
    // to.origin and applying the transposed axes gives its place in to. The transpose stands in
    // for the inverse, which holds only for orthonormal axes. With identity axes and origins
    // (5,0,0) and (2,0,0) the offset is (3,0,0).
    const Matrix3 rt = to.axes.transposed();
    return CoordinateFrame{rt * (from.origin - to.origin), rt * from.axes};
}

// The law sampled at t = k/N, k = 0..N: the kernel function through the samples. A sample below
// the limit is reported by the caller through `negative`.
bool SampleLaw(const Context& context, const ValueSource& source, unsigned count, bool checkNegative, bool& negative,
               RGK::Math::ScalarFunctionByCurve& law, const char* call)
{
    std::vector<RGK::Math::Vector2D> points;
    points.reserve(count + 1);
    // Both ends are included, so a count of 10 gives 11 points at 0, 0.1 and so on up to 1. A
    // count of zero would divide by zero; ComputeSweep passes at least 10.
    for (unsigned k = 0; k <= count; ++k) {
        const double t = static_cast<double>(k) / count;
        double value = 0.0;
        if (!source.Value(value, t))
            return false;
        // Only this exit sets negative, which lets the caller tell a forbidden scale from a law
        // that can't be evaluated or a kernel error. Values between the limit and zero go to the
        // kernel unclamped.
        if (checkNegative && value < kNegativeScale) {
            negative = true;
            return false;
        }
        points.emplace_back(t, value);
    }
    const Result r = RGK::Math::ScalarFunctionByCurve::Create(context, points, law);
    return r == Success ? true : KernelFailure(r, call);
}

// The closed planar (or, failing that, spanned) sheet of the solid's contour.
bool ContourSheet(const Context& context, const dmsPassport& owner, const ru::RgkCurves& curves,
                  const ru::RgkIntervals& intervals, RGK::Topols::Body& sheet)
{
    const size_t pairs = std::min(curves.size(), intervals.size());
    if (pairs == 0)
        return KernelFailure(RGK::Common::EmptyObject, "final_contour_curves.front()");
    // One straight segment can't enclose an area, so it gets its own message ahead of the closure
    // test. The group is fixed at 15 because ComputeSweep calls this for the solid only.
    if (curves.size() == 1 && curves.front().GetType() == RGK::Geometry::TypeLine) {
        logErrorArg(15, 28, MessageName(&owner));
        return false;
    }
    Vector3D start, end;
    Result r = curves.front().EvaluatePoint(context, intervals.front().GetStart(), start);
    if (r != Success)
        return KernelFailure(r, "final_contour_curves.front().EvaluatePoint(context, "
                                "contour_intervals.front().GetStart(), start_point)");
    r = curves[pairs - 1].EvaluatePoint(context, intervals[pairs - 1].GetEnd(), end);
    if (r != Success)
        return KernelFailure(r, "final_contour_curves.back().EvaluatePoint(context, "
                                "contour_intervals.back().GetEnd(), end_point)");
    // Only the start of the first curve and the end of the last are compared, within the kernel's
    // linear precision; gaps between inner neighbours aren't looked for here.
    if (!start.IsEqual(end, context.GetLinearPrecision())) {
        logErrorArg(15, 29, MessageName(&owner));
        return false;
    }
    std::vector<Vector3D> points;
    auto sample = [&](const RGK::Geometry::Curve& curve, double t, const char* call) {
        Vector3D p;
        const Result pr = curve.EvaluatePoint(context, t, p);
        if (pr != Success)
            return KernelFailure(pr, call);
        points.push_back(p);
        return true;
    };
    if (pairs == 1) {
        const RGK::Geometry::Curve& curve = curves.front();
        const int type = curve.GetType();
        // A full circle or ellipse starts and ends at the same point, so start, centre and end
        // would give two distinct points, too few to fix a plane. The parameters at 60, 120 and
        // 180 degrees give three that aren't on one line.
        if (type == RGK::Geometry::TypeCircle || type == RGK::Geometry::TypeEllipse) {
            if (!sample(curve, M_PI / 3, "final_contour_curves.front().EvaluatePoint(context, vdPI_3, point)") ||
                !sample(curve, 2 * M_PI / 3, "final_contour_curves.front().EvaluatePoint(context, vd2PI_3, point)") ||
                !sample(curve, M_PI, "final_contour_curves.front().EvaluatePoint(context, vdPI, point)"))
                return false;
        } else {
            const Interval& i = intervals.front();
            if (!sample(curve, i.GetStart(),
                        "final_contour_curves.front().EvaluatePoint(context, contour_intervals.front().GetStart(), "
                        "point)") ||
                !sample(curve, i.GetCenter(),
                        "final_contour_curves.front().EvaluatePoint(context, contour_intervals.front().GetCenter(), "
                        "point)") ||
                !sample(curve, i.GetEnd(),
                        "final_contour_curves.front().EvaluatePoint(context, contour_intervals.front().GetEnd(), "
                        "point)"))
                return false;
        }
    } else {
        // Each curve's end is left out because the next curve is expected to start there, and the
        // last one ends at the first start. A triangle thus gives six points: three corners and
        // three edge midpoints.
        for (size_t k = 0; k < pairs; ++k)
            if (!sample(curves[k], intervals[k].GetStart(),
                        "curve.EvaluatePoint(context, interval.GetStart(), point)") ||
                !sample(curves[k], intervals[k].GetCenter(),
                        "curve.EvaluatePoint(context, interval.GetCenter(), point)"))
                return false;
    }
    RGK::Geometry::Plane plane;
    // A contour that fits no single plane isn't an error: a sheet is spanned over its curves
    // instead, and only a failure of that is reported.
    if (RGK::Geometry::Plane::CreateIfPointsOnPlane(context, points, plane) != Success) {
        RGK::Topols::Body made;
        r = ru::make_sheet_body_from_non_planar_curves(context, curves, intervals, made);
        if (r != Success)
            return KernelFailure(r, "ru::make_sheet_body_from_non_planar_curves(context, final_contour_curves, "
                                    "contour_intervals, contour_body)");
        sheet = made;
        return true;
    }
    auto create = [&](bool forward) {
        RGK::Generators::SheetBodyCreator::SurfaceData data(0, plane, true);
        for (size_t k = 0; k < pairs; ++k)
            data.AddCurveData(curves[k], intervals[k], forward);
        RGK::Generators::SheetBodyCreator::SurfaceReport report;
        const Result cr = RGK::Generators::SheetBodyCreator::Create(context, data, report);
        if (cr == Success)
            sheet = report.GetBody();
        return cr;
    };
    // The first try fails silently, since the same curves may be accepted with the opposite flag;
    // the error reported is that of the second try.
    if (create(true) == Success)
        return true;
    r = create(false);
    return r == Success ? true : KernelFailure(r, "create_sheet_body(false)");
}

}  // namespace

ValueSource MakeTwistSource(dmsPassport* owner)
{
    const Unit radian = parseUnitExpression("rad").unit;
    return ValueSource(owner, radian, radian, std::vector<Unit>{Unit{}});
}

ValueSource MakeScaleSource(dmsPassport* owner)
{
    return ValueSource(owner, Unit{}, Unit{}, std::vector<Unit>{Unit{}});
}

bool BindSweepParameters(const dmsPassport& owner, SweepParameters& params, ValueSource& twist, ValueSource& scale)
{
    // The slot order is fixed: contour, path, alignment, twist, scale law, scale mode, scale
    // point. params is overwritten before the checks, so it holds the new objects even when false
    // is returned.
    params.contour = AsLine(owner.GetParam(0));
    params.path = AsLine(owner.GetParam(1));
    params.alignment = owner.GetParam(2);
    params.twist = owner.GetParam(3);
    params.scaleLaw = owner.GetParam(4);
    params.scaleMode = owner.GetParam(5);
    params.scalePoint = owner.GetParam(6);
    if (!params.contour || !params.path) {
        logErrorArg(5, 1, MessageName(&owner));
        return false;
    }
    // An unset law is skipped and its source keeps whatever it held, so the caller has to pass a
    // fresh one, as BindSweep does.
    if (!IsUnsetParameter(params.twist)) {
        twist.Assign(params.twist);
        if (!twist.Verify())
            return false;
    }
    if (!IsUnsetParameter(params.scaleLaw)) {
        scale.Assign(params.scaleLaw);
        if (!scale.Verify())
            return false;
    }
    return true;
}

bool ComputeSweep(const dmsPassport& owner, bool solid, const SweepParameters& params, const ValueSource& twist,
                  const ValueSource& scale, SweepResult& out)
{
    const SweepCodes& codes = solid ? kSolidCodes : kSurfaceCodes;
    if (!params.contour || !params.path) {
        logErrorArg(5, 1, MessageName(&owner));
        return false;
    }
    // Must precede the reads of the lines below: their frames, curves and intervals are used as
    // they stand and could otherwise be stale.
    if (!params.contour->BringUpToDate() || !params.path->BringUpToDate())
        return false;
    const Context* context = KernelContext();
    if (!context)
        return KernelFailure(RGK::Common::NoSession, "RGK::Generators::Sweep::Run(context, data, report)");
    const double precision = context->GetLinearPrecision();
    SweepResult result;
    result.frame = params.contour->m_LSK_in_SKP;

    // The contour's curves are in its frame already; the path's are carried from its frame into it.
    const ru::RgkCurves& contourCurves = params.contour->m_curves_in_LSK;
    const ru::RgkIntervals& contourIntervals = params.contour->get_rgk_intervals();
    const RGK::Math::AffineMap3D pathMap =
        ru::make_affine_map(Relative(params.path->m_LSK_in_SKP, result.frame), precision);
    ru::RgkCurves pathCurves;
    for (const RGK::Geometry::Curve& curve : params.path->m_curves_in_LSK) {
        RGK::Geometry::Curve moved;
        const Result r = curve.Transform(*context, pathMap, precision, moved);
        if (r != Success || moved.IsEmpty())
            return KernelFailure(r != Success ? r : RGK::Common::EmptyObject,
                                 "RGK::Geometry::Geometry::Transform(context, map, precision, curve, flag)");
        pathCurves.push_back(moved);
    }
    // Taken over unchanged for the moved curves, which relies on the transform keeping each
    // curve's parametrisation.
    const ru::RgkIntervals& pathIntervals = params.path->get_rgk_intervals();

    Result r = Success;
    if (!solid) {
        r = ru::make_wire_body_from_curves(*context, contourCurves, contourIntervals, result.record.contour_body);
        if (r != Success)
            return KernelFailure(r, "ru::make_wire_body_from_curves(context, final_contour_curves, "
                                    "params.ContourLine->get_rgk_intervals(), contour_body)");
    }
    r = ru::make_wire_body_from_curves(*context, pathCurves, pathIntervals, result.record.path_body);
    if (r != Success)
        return KernelFailure(r, solid ? "ru::make_wire_body_from_curves(context, final_path_curves, path_intervals, "
                                        "path_body)"
                                      : "ru::make_wire_body_from_curves(context, final_path_curves, "
                                        "params.PathLine->get_rgk_intervals(), path_body)");
    if (solid && !ContourSheet(*context, owner, contourCurves, contourIntervals, result.record.contour_body))
        return false;

    // A chain that returns to its start has as many edges as vertices: a square has 4 and 4, an
    // open path of 4 edges has 5 vertices. A closed path has no natural end, so its vertex 0 is
    // named as the start.
    const bool closedPath = result.record.path_body.GetEdges().size() == result.record.path_body.GetVertexCount();
    RGK::Generators::Sweep::Data data =
        closedPath ? RGK::Generators::Sweep::Data(0, result.record.contour_body, result.record.path_body,
                                                  result.record.path_body.GetVertex(0))
                   : RGK::Generators::Sweep::Data(0, result.record.contour_body, result.record.path_body);
    data.SetLockType(1);
    const bool alignmentGiven = !IsUnsetParameter(params.alignment);
    // Only the parallel flag changes the alignment; an unset parameter or another flag keeps the
    // kernel's default and a 0 in the record. The two have to be set together, or a repeated sweep
    // would differ from this one.
    if (alignmentGiven && FlagCode(params.alignment) == dmsFlag::flagAlignmentParallel) {
        data.SetAlignment(1);
        result.record.alignment = 1;
    }

    double pathLength = 0.0;
    // An edge whose length can't be found or isn't finite adds nothing and isn't an error: the
    // length only sets how finely the laws are sampled.
    for (const RGK::Topols::Edge& edge : result.record.path_body.GetEdges()) {
        double length = 0.0;
        if (edge.FindLength(*context, length) == Success && std::isfinite(length))
            pathLength += length;
    }
    // About one sample per metre, within limits: a path of 3.2 gives 10, 37.4 gives 38 and 250000
    // gives 100000. The lower limit also keeps the divisor in SampleLaw above zero.
    const unsigned samples = static_cast<unsigned>(std::max(10.0, std::min(std::ceil(pathLength), kMaxLawSamples)));

    if (!IsUnsetParameter(params.twist)) {
        RGK::Math::ScalarFunctionByCurve law;
        bool negative = false;
        if (!SampleLaw(*context, twist, samples, false, negative, law,
                       "RGK::Math::ScalarFunctionByCurve::Create(context, "
                       "RGK::Math::Vector2DArrayView(twist_points), twist_law)"))
            return false;
        data.SetTwistLaw(law);
        bool periodic = true;
        r = ru::check_is_twist_law_periodic(*context, law, periodic);
        if (r != Success)
            return KernelFailure(r, "ru::check_is_twist_law_periodic(context, twist_law, is_twist_law_periodic)");
        // Reported but not fatal: the sweep goes on with a law that doesn't join up where the
        // closed path meets itself. On an open path there is nothing to join.
        if (!periodic && closedPath) {
            logErrorArg(codes.group, codes.twistBridge, MessageName(&owner));
            flushMessages();
        }
        result.record.twist_law = law;
    }

    const bool lawGiven = !IsUnsetParameter(params.scaleLaw);
    const bool modeGiven = !IsUnsetParameter(params.scaleMode);
    const int mode = modeGiven ? FlagCode(params.scaleMode) : dmsFlag::flagScaleNone;
    // Law and mode have to agree. A law without a mode fails, and so does a mode other than none
    // without a law. Neither given passes; a law with the mode none passes too, but is left unused
    // and unrecorded.
    if ((lawGiven && !modeGiven) || (!lawGiven && mode != dmsFlag::flagScaleNone)) {
        logErrorArg(codes.group, codes.lawAndMode, MessageName(&owner));
        return false;
    }
    if (lawGiven && modeGiven && mode != dmsFlag::flagScaleNone) {
        RGK::Math::ScalarFunctionByCurve law;
        bool negative = false;
        if (!SampleLaw(*context, scale, samples, true, negative, law,
                       "RGK::Math::ScalarFunctionByCurve::Create(context, "
                       "RGK::Math::Vector2DArrayView(scale_points), scale_law)")) {
            if (negative)
                logErrorArgs2(codes.group, codes.negativeScale, MessageName(&owner), MessageName(scale.Object()));
            return false;
        }
        data.SetScaleLaw(law);
        bool periodic = true;
        r = ru::check_is_scale_law_periodic(*context, law, periodic);
        if (r != Success)
            return KernelFailure(r, "ru::check_is_scale_law_periodic(context, scale_law, is_scale_law_periodic)");
        if (!periodic && closedPath) {
            logErrorArg(codes.group, codes.scaleBridge, MessageName(&owner));
            flushMessages();
        }
        // Size gives 0, position gives 1 and any other flag gives 2, the one type that goes
        // without a scale point.
        const int type = mode == dmsFlag::flagScaleSize ? 0 : mode == dmsFlag::flagScalePos ? 1 : 2;
        data.SetScaleType(type);
        if (type != 2) {
            if (IsUnsetParameter(params.scalePoint)) {
                logErrorArg(codes.group, codes.scalePointMissing, MessageName(&owner));
                return false;
            }
            // Read from the owner's slot rather than from params, so the index has to stay the one
            // BindSweepParameters uses for scalePoint.
            BaseGeom* point = SlotPoint(owner, 6);
            Vector3 global;
            if (!point || !PointPosition(point, global)) {
                if (!point)
                    logErrorArg(5, 1, MessageName(&owner));
                return false;
            }
            // Scaled about the point's place in space: carried into the contour's frame like the curves.
            const Vector3 local = result.frame.axes.transposed() * (global - result.frame.origin);
            result.record.scale_point = ru::to_rgk(local);
            data.SetScalePoint(*result.record.scale_point);
        }
        result.record.scale_type = type;
        result.record.scale_law = law;
    }

    RGK::Generators::Sweep::Report report;
    if (RGK::Generators::Sweep::Run(*context, data, report) != Success || report.GetBodyCount() == 0) {
        // An unset alignment counts as normal. The advice to try parallel is given only for
        // normal, because it would be useless when parallel is already chosen.
        const bool normal = !alignmentGiven || FlagCode(params.alignment) == dmsFlag::flagAlignmentNormal;
        logErrorArg(47, 0,
                    fromUtf8(normal ? "Попробуйте использовать тип ориентации контура \"parallel\" или изменить "
                                      "траекторию"
                                    : "Внутренняя ошибка RGK"));
        return false;
    }
    result.body = report.GetBody();
    bool intersects = false;
    // A run can succeed and still give a body that passes through itself, for instance when a wide
    // contour follows a tight bend; such a body is dropped here.
    r = ru::check_self_intersections(*context, result.body, intersects);
    if (r != Success)
        return KernelFailure(r, "ru::check_self_intersections(context, m_rgk_body_in_LSK, is_self_intersection)");
    if (intersects) {
        logErrorArg(codes.group, codes.selfIntersection, MessageName(&owner));
        return false;
    }
    out = std::move(result);
    return true;
}

SweepPart::SweepPart(dmsPassport* owner)
    : m_twist_source(MakeTwistSource(owner)), m_scale_source(MakeScaleSource(owner))
{
}

bool SweepPart::BindSweep(dmsPassport* owner)
{
    // Replaced rather than reused: BindSweepParameters assigns only the laws that are set, so
    // after a law is removed from its slot the old source would still hold it.
    m_twist_source = MakeTwistSource(owner);
    m_scale_source = MakeScaleSource(owner);
    return BindSweepParameters(*owner, params, m_twist_source, m_scale_source);
}

// Takes the inputs only; the body and the frame are left for the caller to store. Calling it
// before the build is known to be good would leave a record that doesn't match the kept body.
void SweepPart::KeepSweep(const SweepResult& result) { m_last_sweep = result.record; }

void SweepPart::CollectSweepDependencies(DependencySets& sets) const
{
    // The lines come from params, so the sets follow the latest bind.
    sets.AddGeomDependenciesOf(params.contour);
    sets.AddGeomDependenciesOf(params.path);
}
