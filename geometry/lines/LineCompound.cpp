#include "geometry/lines/LineCompound.h"

#include "base/MessageLog.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Conversions.h"
#include "geometry/ru/Queries.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

dmsObjList* ListOf(dmsPassport* object) { return object ? dynamic_cast<dmsObjList*>(object->GetTarget()) : nullptr; }

}  // namespace

RGK::Math::Interval ReversedInterval(const RGK::Math::Interval& interval)
{
    return {-interval.GetEnd(), -interval.GetStart(), interval.GetType()};
}

dmsCompoundLine::dmsCompoundLine() : LineCommon(dmsMethod::MULTILINE, 4) {}

bool dmsCompoundLine::BindParameters()
{
    list = GetParamCount() > 0 ? GetParam(0) : nullptr;
    if (!ListOf(list))
        return MissingParameter();
    return true;
}

bool dmsCompoundLine::Compute()
{
    const RGK::Common::Context* context = LineKernelContext();
    dmsObjList* elements = ListOf(list);
    if (!context || !elements)
        return false;
    const int count = elements->ElementCount();
    if (count < 1) {
        logErrorArg(13, 19, MessageName(this));
        return false;
    }
    std::vector<dmsLine*> lines;
    RGK::Math::BoundingBox box;
    for (int n = 1; n <= count; ++n) {
        dmsLine* line = AsLine(elements->TargetElement(n));
        if (!line || line == this || !line->BringUpToDate() || line->m_curves_in_LSK.empty())
            return false;
        RGK::Math::BoundingBox lineBox;
        if (!KernelOk(ru::get_curves_bbox_in_SKP(*context, line->m_curves_in_LSK, line->get_rgk_intervals(),
                                                 line->m_LSK_in_SKP, lineBox),
                      "ru::get_curves_bbox_in_SKP(context, curves_in_LSK, intervals, LSK_in_SKP, bbox_in_SKP)"))
            return false;
        box.Unite(lineBox);
        lines.push_back(line);
    }
    const Vector3 origin = ru::from_rgk(box.GetCenter());
    const CoordinateFrame frame{origin, Matrix3::identity()};
    const double precision = context->GetLinearPrecision();
    const char* transformCall = "RGK::Geometry::Curve::Transform(context, affine_map, precision, curve)";

    RgkCurves curves;
    RgkIntervals intervals;
    auto pointAt = [&](const RGK::Geometry::Curve& curve, double t, RGK::Math::Vector3D& p) {
        return KernelOk(curve.EvaluatePoint(*context, t, p), "curve.EvaluatePoint(context, t, point)");
    };
    for (dmsLine* line : lines) {
        // The element's curves in the compound's frame.
        const CoordinateFrame toCompound =
            CoordinateFrame::Compose(CoordinateFrame::Inverse(frame), line->m_LSK_in_SKP);
        const RGK::Math::AffineMap3D map = ru::make_affine_map(toCompound, precision);
        RgkCurves own;
        for (const RGK::Geometry::Curve& curve : line->m_curves_in_LSK) {
            RGK::Geometry::Curve moved = curve;
            if (!KernelOk(curve.Transform(*context, map, precision, moved), transformCall))
                return false;
            own.push_back(moved);
        }
        const RgkIntervals& ownIntervals = line->get_rgk_intervals();
        if (curves.empty()) {
            curves = own;
            intervals = ownIntervals;
            continue;
        }
        RGK::Math::Vector3D end, start, last;
        if (!pointAt(curves.back(), intervals.back().GetEnd(), end) ||
            !pointAt(own.front(), ownIntervals.front().GetStart(), start) ||
            !pointAt(own.back(), ownIntervals.back().GetEnd(), last))
            return false;
        if (start.IsEqual(end, precision)) {
            curves.insert(curves.end(), own.begin(), own.end());
            intervals.insert(intervals.end(), ownIntervals.begin(), ownIntervals.end());
        } else if (last.IsEqual(end, precision)) {
            for (std::size_t i = own.size(); i-- > 0;) {
                RGK::Geometry::Curve reversed = own[i];
                if (!KernelOk(own[i].MakeReversed(reversed), "curve.MakeReversed(reversed)"))
                    return false;
                curves.push_back(reversed);
                intervals.push_back(ReversedInterval(ownIntervals[i]));
            }
        } else {
            RGK::Geometry::Line bridge;
            if (!KernelOk(RGK::Geometry::Line::CreateByTwoPoints(*context, end, start, bridge),
                          "RGK::Geometry::Line::CreateByTwoPoints(context, first_point, second_point, line)"))
                return false;
            curves.push_back(bridge);
            intervals.emplace_back(0.0, end.DistanceTo(start));
            curves.insert(curves.end(), own.begin(), own.end());
            intervals.insert(intervals.end(), ownIntervals.begin(), ownIntervals.end());
        }
    }
    m_LSK_in_SKP = frame;
    m_curves_in_LSK = std::move(curves);
    m_intervals = std::move(intervals);
    return true;
}
