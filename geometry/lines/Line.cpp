/*
 * Keeps a line's curves in its local frame and serves them to the rest of the model as global
 * curves or as wire bodies. Recompute either lets the frame follow the body or runs the class's
 * Compute, which can fill the curves through SetArcOrCircle, FitSplines or SetCurvesThroughPoints.
 * The curve list and the interval list run in parallel: entry i of one belongs to entry i of the
 * other, so they have to be changed together. Placement lives in the frames alone and is applied
 * when global curves or a body in another frame are asked for.
 */
#include "geometry/lines/Line.h"

#include "base/MessageLog.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/Conversions.h"
#include "model/core/KernelSession.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

constexpr int kLineType = dmsType::BASE_LINE;

// Compares without a tolerance: a frame that is off by rounding alone still goes through the
// transform, so no small displacement is dropped.
bool IsExactIdentity(const CoordinateFrame& frame)
{
    return frame.origin == Vector3{} && frame.axes == Matrix3::identity();
}

}  // namespace

// The session hands its context over as an untyped pointer, which is cast back here. The result is
// never null, since the fallback stands in when the session has none.
const RGK::Common::Context* LineKernelContext()
{
    if (const void* context = CurrentKernelContext())
        return static_cast<const RGK::Common::Context*>(context);
    // A store without a kernel session of its own (a reader used alone) computes in the kernel's
    // default context.
    static const RGK::Common::Context fallback;
    // The fallback is static, so its address stays valid for callers after the return.
    return &fallback;
}

// The type code is tested on the object as passed, before any resolving. The cast then gives null
// when the resolved object is of a class not derived from dmsLine.
dmsLine* AsLine(dmsPassport* object)
{
    if (!object || object->TypeCode() != kLineType)
        return nullptr;
    return dynamic_cast<dmsLine*>(object->AsResolvedBaseGeom());
}

dmsLine::dmsLine(int methodCode, int paramCount) : BaseGeom(kLineType, methodCode, paramCount)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::Line));
}

dmsLine::~dmsLine() = default;

bool dmsLine::Fixation()
{
    // Only frames are handed over; the curves are local to the line and stay valid whatever the
    // body does.
    FixOwnFrame(m_LSK_in_SKP, m_design_LSK_in_SKP, m_LSK_in_parent);
    return true;
}

void dmsLine::ReleaseFixation()
{
    // The frame has to come back first, because PlaceChildPoints places the points by the current
    // frame.
    ReleaseOwnFrame(m_LSK_in_SKP, m_design_LSK_in_SKP);
    // The model is still fixed here, so the bringing up to date below keeps what the last state of the
    // run computed: the child points, placed with the frame while it followed the body, would stay where
    // the run left them, and a child point answers for itself without its line in the design state.
    if (body)
        PlaceChildPoints();
    BringUpToDate();
}

bool dmsLine::Recompute()
{
    // While the line follows its body Compute is not run, so the curves of the last construction
    // are kept and only their placement changes.
    if (FollowBodyWithOwnFrame(m_LSK_in_SKP, m_LSK_in_parent))
        return true;
    return Compute();
}

bool dmsLine::FamilyStep()
{
    // The style cannot fail the step: a flag that is not recognised simply draws solid.
    UpdateLineStyle(KeyParameter(dmsKey::keyLINESTYLE));
    return true;
}

void dmsLine::UpdateLineStyle(dmsPassport* style)
{
    // Reset first, so that a line whose style flag was taken away or is unknown goes back to solid
    // instead of keeping its earlier style.
    m_line_style = 0;
    if (IsUnsetParameter(style))
        return;
    switch (FlagCode(style)) {
    case dmsFlag::flagDASH: m_line_style = 1; break;
    case dmsFlag::flagDOTDOT: m_line_style = 2; break;
    case dmsFlag::flagDASHDOT: m_line_style = 3; break;
    case dmsFlag::flagDASHDOTDOT: m_line_style = 4; break;
    default: break;
    }
}

// The call text goes into the message as given, so each caller passes the call it made in readable
// form.
bool dmsLine::KernelOk(RGK::Common::Result result, const char* call)
{
    if (result == RGK::Common::Success)
        return true;
    logErrorArg(47, 0, "Error: " + RGK::Common::ResultToString(result) + " in " + call);
    return false;
}

void dmsLine::SetSingleCurve(const RGK::Geometry::Curve& curve, const RGK::Math::Interval& interval)
{
    // Assigning one element to both lists replaces whatever several curves were there and keeps
    // the lists equally long.
    m_curves_in_LSK.assign(1, curve);
    m_intervals.assign(1, interval);
}

bool dmsLine::get_rgk_curves_in_SKP(RgkCurves& out) const
{
    // With an identity frame local and global coordinates agree, so the kernel transform and its
    // possible failure are avoided.
    if (IsExactIdentity(m_LSK_in_SKP)) {
        out = m_curves_in_LSK;
        return true;
    }
    const RGK::Common::Context* context = LineKernelContext();
    if (!context)
        return false;
    const double precision = context->GetLinearPrecision();
    const RGK::Math::AffineMap3D map = ru::make_affine_map(m_LSK_in_SKP, precision);
    // The results are gathered here first, so out keeps its old content when one curve fails.
    RgkCurves moved;
    moved.reserve(m_curves_in_LSK.size());
    for (const RGK::Geometry::Curve& curve : m_curves_in_LSK) {
        RGK::Geometry::Curve result = curve;
        if (!KernelOk(curve.Transform(*context, map, precision, result),
                      "RGK::Geometry::Curve::Transform(context, affine_map, precision, curve)"))
            return false;
        if (result.IsEmpty()) {
            // The kernel can report success and still hand back an empty curve; passing Failure
            // logs this like a refused call.
            KernelOk(RGK::Common::Failure, "RGK::Geometry::Curve::Transform(context, affine_map, precision, curve)");
            return false;
        }
        moved.push_back(result);
    }
    out = std::move(moved);
    return true;
}

std::optional<RGK::Topols::Body> dmsLine::get_rgk_wire_body() const
{
    const RGK::Common::Context* context = LineKernelContext();
    RGK::Topols::Body body;
    // A line without curves is caught before the kernel is called, and ends in the same message as
    // a kernel refusal.
    if (!context || m_curves_in_LSK.empty() ||
        ru::make_wire_body_from_curves(*context, m_curves_in_LSK, m_intervals, body) != RGK::Common::Success) {
        logErrorArg(13, 47, MessageName(this));
        return std::nullopt;
    }
    return body;
}

std::optional<BaseGeom::DistanceEntity> dmsLine::copy_rgk_body_in_LSK() const
{
    auto wire = get_rgk_wire_body();
    if (!wire)
        return std::nullopt;
    // The wire is built from the local curves, so it is already in the line's frame and needs no
    // transform.
    return DistanceEntity(*wire);
}

std::optional<BaseGeom::DistanceEntity> dmsLine::copy_rgk_body_in_SK(const CoordinateFrame& target) const
{
    auto wire = get_rgk_wire_body();
    const RGK::Common::Context* context = LineKernelContext();
    if (!wire || !context)
        return std::nullopt;
    RGK::Topols::Body moved;
    // The wire is in local coordinates, so the line's own frame is given as the source and target
    // as the destination.
    if (ru::transform_body(*context, *wire, m_LSK_in_SKP, target, moved) != RGK::Common::Success)
        return std::nullopt;
    return DistanceEntity(moved);
}

bool dmsLine::SetArcOrCircle(const RGK::Common::Context& context, const RGK::Geometry::Circle& circle, bool arc,
                             const RGK::Math::Vector3D& begin, const RGK::Math::Vector3D& end)
{
    RGK::Math::Interval interval;
    // An arc is the full circle with a shorter interval: the begin and end points decide only the
    // parameter range, and the stored curve is the same in both cases.
    if (arc) {
        if (!KernelOk(circle.FindInterval(context, begin, end, context.GetLinearPrecision(), interval),
                      "circle.FindInterval(context, rgk_begin_point, rgk_end_point, context.GetLinearPrecision(), "
                      "interval)"))
            return false;
    } else if (!KernelOk(circle.GetInterval(interval), "circle.GetInterval(interval)")) {
        return false;
    }
    SetSingleCurve(circle, interval);
    return true;
}

bool dmsLine::FitSplines(const RGK::Math::VectorFunction& function, double t0, double t1)
{
    const RGK::Common::Context* context = LineKernelContext();
    if (!context)
        return false;
    RGK::Utils::CubicSplineInterpolation::Data data(function, RGK::Math::Interval(t0, t1));
    data.tolerance = context->GetLinearPrecision();
    RGK::Utils::CubicSplineInterpolation::Report report;
    if (!KernelOk(RGK::Utils::CubicSplineInterpolation::Run(*context, data, report),
                  "RGK::Utils::CubicSplineInterpolation::Run(context, data, report)"))
        return false;
    // One function may come back as several splines, so both lists are rebuilt, each spline with
    // its own interval at the same index.
    m_curves_in_LSK.clear();
    m_intervals.clear();
    for (const RGK::Geometry::Curve& curve : report.GetSplines()) {
        RGK::Math::Interval interval;
        if (!KernelOk(curve.GetInterval(interval), "curve.GetInterval(interval)"))
            return false;
        m_curves_in_LSK.push_back(curve);
        m_intervals.push_back(interval);
    }
    return true;
}

bool dmsLine::AppendSegments(const RGK::Common::Context& context, const std::vector<Vector3>& points, RgkCurves& curves,
                             RgkIntervals& intervals)
{
    // Writing i + 1 on the left keeps an empty list from wrapping the unsigned size. Fewer than
    // two points append nothing and still give true.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        RGK::Geometry::Line segment;
        if (!KernelOk(RGK::Geometry::Line::CreateByTwoPoints(context, ru::to_rgk(points[i]), ru::to_rgk(points[i + 1]),
                                                             segment),
                      "RGK::Geometry::Line::CreateByTwoPoints(context, first_point, second_point, line)"))
            return false;
        curves.push_back(segment);
        // The interval cuts the line at its second point, its parameter being taken as the
        // distance from the first: (0, 0, 0) to (3, 4, 0) gives [0, 5].
        intervals.emplace_back(0.0, length(points[i + 1] - points[i]));
    }
    return true;
}

bool dmsLine::SetCurvesThroughPoints(const std::vector<Vector3>& points, bool interpolate, double tolerance,
                                     double closeTolerance, bool degreeBeforeClosing)
{
    const RGK::Common::Context* context = LineKernelContext();
    if (!context || points.size() < 2)
        return false;
    RgkCurves curves;
    RgkIntervals intervals;
    // Two points fix no curve beyond a straight line, so they become a segment even when
    // interpolation is asked for.
    if (interpolate && points.size() >= 3) {
        std::vector<RGK::Math::Vector3D> samples;
        for (const Vector3& p : points)
            samples.push_back(ru::to_rgk(p));
        const bool closed = length(points.front() - points.back()) <= closeTolerance;
        // The closed flag makes the kernel join the ends itself, so the repeated point must not be
        // passed as a sample too.
        if (closed)
            samples.pop_back();
        // The count matters for four points whose last repeats the first: counted before closing
        // they give degree 3, counted after it the three samples left give degree 2.
        const int degree = (degreeBeforeClosing ? points.size() : samples.size()) > 3 ? 3 : 2;
        RGK::Geometry::NURBSCurve curve;
        std::vector<double> knots;
        if (!KernelOk(RGK::Geometry::NURBSCurve::CreateCurveGlobalInt(
                          *context, samples, {}, knots, curve, degree, closed, tolerance, false,
                          RGK::Geometry::NURBSCurve::KnotGenerateMethod::ChordLength),
                      "RGK::Geometry::NURBSCurve::CreateCurveGlobalInt( context, iSamplePoints, iDirevativeOrders, "
                      "iParameters, interpolated_nurbs_curve, point_array.size() > 3 ? 3 : 2, is_closed, "
                      "m_approximation_tolerance, false, RGK::Geometry::NURBSCurve::KnotGenerateMethod::ChordLength )"))
            return false;
        RGK::Math::Interval interval;
        if (!KernelOk(curve.GetInterval(interval), "interpolated_nurbs_curve.GetInterval(interval)"))
            return false;
        curves.push_back(curve);
        intervals.push_back(interval);
    } else if (!AppendSegments(*context, points, curves, intervals)) {
        return false;
    }
    // Both lists are replaced together and only here, after the last call that can fail, so a
    // refusal leaves the line with a matching earlier pair.
    m_curves_in_LSK = std::move(curves);
    m_intervals = std::move(intervals);
    return true;
}
