/*
 * Keeps the part of one single-curve line that lies on one side of its crossing with another.
 * BindParameters collects the two lines and the two guide points and creates the end points.
 * Compute then intersects the curves in SKP, turns the points into parameters with ParameterOf and
 * lets KeptInterval choose the range. The result is the source's local curve with a narrower
 * interval, so parameters found in SKP are used unchanged in LSK. The end points are stored in LSK
 * and have to be placed again whenever the frame changes.
 */
#include "geometry/lines/LineCut.h"

#include <algorithm>
#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Conversions.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

// This tolerance is for curve parameters. Whether two points coincide in space is decided with
// geomZeroTolerance() instead.
constexpr double kSameParameter = 1e-8;

// The point's current position, as the point holds it (the cut takes its inputs as they are).
bool CurrentPosition(BaseGeom* point, Vector3& out)
{
    // Only an object that is not a BasePoint goes through PointPosition, so only that path can
    // report failure.
    auto* p = dynamic_cast<BasePoint*>(point);
    if (!p)
        return PointPosition(point, out);
    p->GetPosition(out);
    return true;
}

}  // namespace

// The crossings must be in ascending order, because the searches run from either end and take the
// first match. With [0, 10] and crossings 3 and 6, keep 1 and cut 8 give [0, 6], while keep 8 and
// cut 1 give [3, 10]. The outputs are written only when 0 is returned.
int KeptInterval(double start, double end, const std::vector<double>& crossings, double keep, double cut,
                 double& keptStart, double& keptEnd)
{
    // This test must come first: Compute leaves keep and cut both at 0 in this case, and the
    // equality test below would answer 52.
    if (crossings.size() == 1 &&
        (std::abs(crossings[0] - start) <= kSameParameter || std::abs(crossings[0] - end) <= kSameParameter)) {
        keptStart = start;
        keptEnd = end;
        return 0;
    }
    if (std::abs(keep - cut) <= kSameParameter)
        return 52;
    // Searching backwards finds the crossing nearest to the cut point, not the first one on the
    // line.
    if (keep < cut - kSameParameter) {
        // From the start to the last crossing before the cut point.
        const auto below = std::find_if(crossings.rbegin(), crossings.rend(), [&](double t) { return t < cut; });
        if (below == crossings.rend())
            return 53;
        keptStart = start;
        keptEnd = *below;
    } else {
        const auto above = std::find_if(crossings.begin(), crossings.end(), [&](double t) { return t >= cut; });
        if (above == crossings.end())
            return 53;
        keptStart = *above;
        keptEnd = end;
    }
    return 0;
}

// Seven parameters: the two lines, the two points, then the style, colour and visibility that end
// each line descriptor.
dmsLineCut::dmsLineCut() : LineCommon(dmsMethod::LINE_CUT, 7) {}

bool dmsLineCut::BindParameters()
{
    source = AsLine(GetParamCount() > 0 ? GetParam(0) : nullptr);
    cutter = AsLine(GetParamCount() > 1 ? GetParam(1) : nullptr);
    keepPoint = SlotPoint(*this, 2);
    cutPoint = SlotPoint(*this, 3);
    if (!source || !cutter || !keepPoint || !cutPoint)
        return MissingParameter();
    // Compute works with the front curve and interval alone, so a line of several pieces is
    // refused here.
    if (source->get_rgk_intervals().size() != 1) {
        logErrorArgs2(13, 48, MessageName(this), MessageName(source));
        return false;
    }
    if (cutter->get_rgk_intervals().size() != 1) {
        logErrorArgs2(13, 49, MessageName(this), MessageName(cutter));
        return false;
    }
    ends.Create(*this, true, 2);
    return true;
}

bool dmsLineCut::Recompute()
{
    // The base step goes first so that the children are placed through the frame it leaves behind.
    if (!dmsLine::Recompute())
        return false;
    ends.Place(m_LSK_in_SKP);
    return true;
}

bool dmsLineCut::ParameterOf(const RGK::Geometry::Curve& curve, const RGK::Math::Interval& interval,
                             const Vector3& point, BaseGeom* pointObject, double& t) const
{
    const RGK::Common::Context* context = LineKernelContext();
    const RGK::Math::Vector3D p = ru::to_rgk(point);
    // The ends are tried before the projection, so a point lying on an end gets exactly that end's
    // parameter, with no projection error.
    for (double end : {interval.GetStart(), interval.GetEnd()}) {
        RGK::Math::Vector3D q;
        if (curve.EvaluatePoint(*context, end, q) == RGK::Common::Success && q.IsEqual(p, geomZeroTolerance())) {
            t = end;
            return true;
        }
    }
    if (curve.Parameterise(*context, p, t, 0.0, false) == RGK::Common::Success)
        return true;
    logError(13, 51);
    addMessageArg(MessageName(this));
    addMessageArg(MessageName(pointObject));
    addMessageArg(MessageName(source));
    return false;
}

bool dmsLineCut::Compute()
{
    const RGK::Common::Context* context = LineKernelContext();
    if (!context || !source || source->m_curves_in_LSK.size() != 1 || cutter->m_curves_in_LSK.size() != 1)
        return false;
    RgkCurves sourceCurves, cutterCurves;
    // Both curves are taken in SKP because the two lines may have different local frames.
    if (!source->get_rgk_curves_in_SKP(sourceCurves) || !cutter->get_rgk_curves_in_SKP(cutterCurves))
        return false;
    const RGK::Math::Interval interval = source->m_intervals.front();
    // The source goes in first, which is why GetFirstParameter below yields parameters on the
    // source and not on the cutter.
    RGK::Geometry::Curve::IntersectData data(sourceCurves.front(), interval, cutterCurves.front(),
                                             cutter->m_intervals.front(), context->GetLinearPrecision());
    RGK::Geometry::Curve::IntersectReport report;
    if (!KernelOk(RGK::Geometry::Curve::IntersectCurve(*context, data, report),
                  "curve_inSKP.IntersectCurve(context, intersect_data, report)"))
        return false;
    // Lines that lie on each other along a stretch cross in no single point to cut at.
    if (report.GetOverlapCount() > 0)
        return false;
    if (report.GetIntersectionCount() == 0) {
        logErrorArg(13, 50, MessageName(this));
        return false;
    }
    std::vector<double> crossings;
    for (unsigned i = 0; i < report.GetIntersectionCount(); ++i)
        crossings.push_back(report.GetFirstParameter(i));
    // KeptInterval relies on this order.
    std::sort(crossings.begin(), crossings.end());
    double keep = 0.0, cut = 0.0;
    // Repeats the first test of KeptInterval and must stay identical to it. The guide points are
    // not needed then, so they are not projected and cannot make the cut fail.
    const bool wholeLine = crossings.size() == 1 && (std::abs(crossings[0] - interval.GetStart()) <= kSameParameter ||
                                                     std::abs(crossings[0] - interval.GetEnd()) <= kSameParameter);
    if (!wholeLine) {
        Vector3 pk, pc;
        if (!CurrentPosition(keepPoint, pk) || !CurrentPosition(cutPoint, pc) ||
            !ParameterOf(sourceCurves.front(), interval, pk, keepPoint, keep) ||
            !ParameterOf(sourceCurves.front(), interval, pc, cutPoint, cut))
            return false;
    }
    double from = 0.0, to = 0.0;
    // A nonzero code is itself the message number within group 13.
    if (const int code = KeptInterval(interval.GetStart(), interval.GetEnd(), crossings, keep, cut, from, to)) {
        logErrorArg(13, code, MessageName(this));
        return false;
    }
    const RGK::Math::Interval kept(from, to, RGK::Math::Interval::Finite);
    const RGK::Geometry::Curve& local = source->m_curves_in_LSK.front();
    RGK::Math::Vector3D begin, end;
    // The ends are evaluated on the LSK curve, not the SKP one, because Place applies the frame to
    // them later.
    if (!KernelOk(local.EvaluatePoint(*context, kept.GetStart(), begin),
                  "m_curves_in_LSK.front().EvaluatePoint(context, new_interval.GetStart(), start_point)") ||
        !KernelOk(local.EvaluatePoint(*context, kept.GetEnd(), end),
                  "m_curves_in_LSK.front().EvaluatePoint(context, new_interval.GetEnd(), end_point)"))
        return false;
    // Everything is written together: a failure above leaves the line as it was.
    m_LSK_in_SKP = source->m_LSK_in_SKP;
    SetSingleCurve(local, kept);
    ends.beginInLSK = ru::from_rgk(begin);
    ends.endInLSK = ru::from_rgk(end);
    ends.Place(m_LSK_in_SKP);
    return true;
}
