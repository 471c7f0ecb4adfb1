#include "geometry/lines/LinePolyline.h"

#include <algorithm>

#include "base/MessageLog.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Conversions.h"
#include "model/core/dmsPassport.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

dmsObjList* ListOf(dmsPassport* object) { return object ? dynamic_cast<dmsObjList*>(object->GetTarget()) : nullptr; }

}  // namespace

Vector3 PolylineLocalPoints(const std::vector<Vector3>& global, double precision, std::vector<Vector3>& local)
{
    std::vector<Vector3> kept;
    for (const Vector3& p : global)
        if (kept.empty() || length(p - kept.back()) > precision)
            kept.push_back(p);
    local.clear();
    if (kept.empty())
        return {};
    Vector3 lo = kept.front(), hi = lo;
    for (const Vector3& p : kept) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const Vector3 origin{0.5 * lo.x + 0.5 * hi.x, 0.5 * lo.y + 0.5 * hi.y, 0.5 * lo.z + 0.5 * hi.z};
    for (const Vector3& p : kept)
        local.push_back(p - origin);
    return origin;
}

dmsPolyline::dmsPolyline() : LineCommon(dmsMethod::POLY_LINE, 5) {}

bool dmsPolyline::BindParameters()
{
    list = GetParamCount() > 0 ? GetParam(0) : nullptr;
    dmsObjList* points = ListOf(list);
    if (!points)
        return MissingParameter();
    if (points->ElementCount() < 2) {
        logErrorArg(13, 3, MessageName(this));
        return false;
    }
    interpolate =
        FlagCode(KeyParameter(dmsKey::keyLINEINTERPOL)) == dmsFlag::flagLINEINTERPOL_C2 && points->ElementCount() >= 3;
    return true;
}

bool dmsPolyline::Compute()
{
    const RGK::Common::Context* context = LineKernelContext();
    dmsObjList* points = ListOf(list);
    if (!context || !points)
        return false;
    std::vector<Vector3> global;
    const int count = points->ElementCount();
    for (int n = 1; n <= count; ++n) {
        dmsPassport* element = points->TargetElement(n);
        BaseGeom* point =
            element && element->TypeCode() == dmsType::BASE_POINT ? element->AsResolvedBaseGeom() : nullptr;
        if (!point) {
            const dmsDictionary* dictionary = dmsDictionary::Instance();
            logError(16, 13);
            addMessageArg(MessageName(this));
            addMessageArg(dictionary ? dictionary->GetTypeKeyword(dmsType::BASE_POINT) : std::string("point"));
            return false;
        }
        Vector3 p;
        if (!PointPosition(point, p))
            return false;
        global.push_back(p);
    }
    std::vector<Vector3> local;
    const Vector3 origin = PolylineLocalPoints(global, context->GetLinearPrecision(), local);
    if (local.size() < 2) {
        logErrorArg(13, 3, MessageName(this));
        return false;
    }
    RgkCurves curves;
    RgkIntervals intervals;
    if (interpolate && local.size() >= 3) {
        bool closed = false;
        if (ru::to_rgk(local.front()) == ru::to_rgk(local.back())) {
            local.pop_back();
            closed = true;
        }
        std::vector<RGK::Math::Vector3D> rgk;
        for (const Vector3& p : local)
            rgk.push_back(ru::to_rgk(p));
        RGK::Geometry::NURBSCurve curve;
        std::vector<double> knots;
        if (!KernelOk(RGK::Geometry::NURBSCurve::CreateCurveGlobalInt(
                          *context, rgk, {}, knots, curve, rgk.size() > 3 ? 3 : 2, closed, 0.0, false,
                          RGK::Geometry::NURBSCurve::KnotGenerateMethod::ChordLength),
                      "RGK::Geometry::NURBSCurve::CreateCurveGlobalInt( context, iSamplePoints, iDirevativeOrders, "
                      "iParameters, interpolated_nurbs_curve, point_array.size() > 3 ? 3 : 2, is_closed, 0.0, false, "
                      "RGK::Geometry::NURBSCurve::KnotGenerateMethod::ChordLength )"))
            return false;
        RGK::Math::Interval interval;
        if (!KernelOk(curve.GetInterval(interval), "interpolated_nurbs_curve.GetInterval(interval)"))
            return false;
        curves.push_back(curve);
        intervals.push_back(interval);
    } else if (!AppendSegments(*context, local, curves, intervals)) {
        return false;
    }
    m_LSK_in_SKP = CoordinateFrame{origin, Matrix3::identity()};
    m_curves_in_LSK = std::move(curves);
    m_intervals = std::move(intervals);
    return true;
}
