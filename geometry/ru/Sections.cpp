/*
 * Projects space curves onto a surface and has the kernel build the sheet body they bound.
 * make_section_on_surface drives the work: it projects the curves, compares the two ends of the
 * chain, adds a closing segment if they are apart and passes the result to
 * make_sheet_body_on_surface. A kernel error ends the work at once and is returned as it came,
 * with the caller's body untouched.
 */
#include "geometry/ru/Sections.h"

#include <algorithm>

#include "platform/geomkernel/Generators.h"

namespace ru {

using RGK::Common::Result;
namespace Gen = RGK::Generators;

// The list is appended to, not cleared, so a caller wanting just these curves passes an empty one.
Result project_curves_on_surface(const RGK::Common::Context& context, const RGK::Geometry::Surface& surface,
                                 const RgkCurves& curves, const RgkIntervals& intervals,
                                 std::vector<RGK::Geometry::ParametricCurve>& projected)
{
    const std::size_t n = std::min(curves.size(), intervals.size());
    for (std::size_t i = 0; i < n; ++i) {
        RGK::Common::ArrayList<RGK::Geometry::ParametricCurve> part;
        const Result r = RGK::Geometry::ParametricCurve::ProjectCurveOnSurface(
            context, surface, curves[i], intervals[i], context.GetLinearPrecision(), part, false);
        if (r != RGK::Common::Success)
            return r;
        projected.insert(projected.end(), part.begin(), part.end());
    }
    return RGK::Common::Success;
}

Result make_sheet_body_on_surface(const RGK::Common::Context& context, const RGK::Geometry::Surface& surface,
                                  const std::vector<RGK::Geometry::ParametricCurve>& curves,
                                  const RgkIntervals& intervals, RGK::Topols::Body& body)
{
    // The direction is given as each curve is added, so each attempt fills new surface data
    // instead of turning round what the first one used.
    auto attempt = [&](bool forward, Gen::SheetBodyCreator::SurfaceReport& report) {
        Gen::SheetBodyCreator::SurfaceData data(0, surface, true);
        data.precision = context.GetLinearPrecision();
        const std::size_t n = std::min(curves.size(), intervals.size());
        for (std::size_t i = 0; i < n; ++i)
            data.AddCurveData(curves[i], RGK::Math::Interval(intervals[i]), forward);
        return Gen::SheetBodyCreator::Create(context, data, report);
    };
    Gen::SheetBodyCreator::SurfaceReport report;
    Result r = attempt(true, report);
    // Any other error is final. The answer of the reversed attempt is returned whatever it is, so
    // there are at most two kernel calls.
    if (r == RGK::Common::OrientationMismatch) {
        Gen::SheetBodyCreator::SurfaceReport second;
        r = attempt(false, second);
        if (r == RGK::Common::Success)
            body = second.GetBody();
        return r;
    }
    if (r == RGK::Common::Success)
        body = report.GetBody();
    return r;
}

Result make_section_on_surface(const RGK::Common::Context& context, const RGK::Geometry::Surface& surface,
                               const RgkCurves& curves, const RgkIntervals& intervals, RGK::Topols::Body& body)
{
    std::vector<RGK::Geometry::ParametricCurve> projected;
    if (Result r = project_curves_on_surface(context, surface, curves, intervals, projected); r != RGK::Common::Success)
        return r;
    // A single periodic interval closes on itself, so there are no ends to compare.
    if (intervals.size() == 1 && intervals.front().IsPeriodic())
        return make_sheet_body_on_surface(context, surface, projected, intervals, body);
    // Guards front() and the subtraction below: with an empty list, 0 - 1 in an unsigned type
    // would wrap to a huge index.
    if (projected.empty() || intervals.empty())
        return RGK::Common::InvalidArgument;
    // The last pair actually used (the lists may differ in length).
    const std::size_t last = std::min(projected.size(), intervals.size()) - 1;
    RGK::Math::Vector3D start, end;
    if (Result r = projected.front().EvaluatePoint(context, intervals.front().GetStart(), start);
        r != RGK::Common::Success)
        return r;
    if (Result r = projected[last].EvaluatePoint(context, intervals[last].GetEnd(), end); r != RGK::Common::Success)
        return r;
    // Ends within the linear precision count as closed, which also keeps the line below from being
    // asked for through two coinciding points.
    if (end.IsEqual(start, context.GetLinearPrecision()))
        return make_sheet_body_on_surface(context, surface, projected, intervals, body);
    RGK::Geometry::Line closing;
    if (Result r = RGK::Geometry::Line::CreateByTwoPoints(context, end, start, closing); r != RGK::Common::Success)
        return r;
    // The segment runs from the chain's end, parameter 0, to its start, parameter equal to their
    // distance: an end at (3,4,0) and a start at (0,0,0) give 0 to 5.
    const RGK::Math::Interval closingInterval(0.0, start.DistanceTo(end));
    RGK::Common::ArrayList<RGK::Geometry::ParametricCurve> part;
    if (Result r = RGK::Geometry::ParametricCurve::ProjectCurveOnSurface(context, surface, closing, closingInterval,
                                                                         context.GetLinearPrecision(), part, false);
        r != RGK::Common::Success)
        return r;
    // Both lists are cut to the pairs in use before the closing one is added, so that curve and
    // interval meet at the same index. With 3 curves and 2 intervals, last is 1, two pairs stay
    // and the closing pair takes index 2.
    std::vector<RGK::Geometry::ParametricCurve> all(projected.begin(), projected.begin() + last + 1);
    all.insert(all.end(), part.begin(), part.end());
    RgkIntervals allIntervals(intervals.begin(), intervals.begin() + last + 1);
    allIntervals.push_back(closingInterval);
    return make_sheet_body_on_surface(context, surface, all, allIntervals, body);
}

}  // namespace ru
