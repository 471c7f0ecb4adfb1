#include "geometry/lines/LineCircles.h"

#include <algorithm>
#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/PlaneGeometry.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Conversions.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

// The centre of the axis-aligned box of the points, per coordinate the midpoint of its extremes
// (halved first, so large coordinates do not overflow).
Vector3 BoxCentre(std::initializer_list<Vector3> points)
{
    Vector3 lo = *points.begin(), hi = lo;
    for (const Vector3& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return {0.5 * lo.x + 0.5 * hi.x, 0.5 * lo.y + 0.5 * hi.y, 0.5 * lo.z + 0.5 * hi.z};
}

}  // namespace

// ---- "circle" ----

dmsCircle::dmsCircle() : LineCommon(dmsMethod::CIRCLE, 6) {}

bool dmsCircle::BindParameters()
{
    centre = SlotPoint(*this, 0);
    normal = SlotGeom(*this, 1, dmsType::BASE_VECTOR);
    radius = SlotValue(*this, 2);
    if (!centre || !normal || !radius)
        return MissingParameter();
    return CheckValueDimension(radius, *this, "m");
}

bool dmsCircle::Compute()
{
    const RGK::Common::Context* context = LineKernelContext();
    Vector3 c, n, start;
    double r = 0.0;
    if (!context || !centre || !PointPosition(centre, c) || !ReadVectorGeometry(normal, n, start) ||
        !ReadValue(radius, r))
        return false;
    m_LSK_in_SKP = CoordinateFrame{c, Matrix3::identity()};
    RGK::Geometry::Circle circle;
    if (!KernelOk(RGK::Geometry::Circle::CreateByCenterAndRadius(*context, {}, ru::to_rgk(n), r, circle),
                  "RGK::Geometry::Circle::CreateByCenterAndRadius(context, {}, ru::to_rgk(normal), R, circle)"))
        return false;
    RGK::Math::Interval interval;
    if (!KernelOk(circle.GetInterval(interval), "circle.GetInterval(interval)"))
        return false;
    SetSingleCurve(circle, interval);
    return true;
}

// ---- "circlePPP" ----

dmsCircle3Point::dmsCircle3Point() : LineCommon(dmsMethod::CIRCLE_3_POINT, 7) {}

bool dmsCircle3Point::BindParameters()
{
    first = SlotPoint(*this, 0);
    last = SlotPoint(*this, 1);
    middle = SlotPoint(*this, 2);
    if (!first || !last || !middle)
        return MissingParameter();
    arc = FlagCode(GetParamCount() > 3 ? GetParam(3) : nullptr) != dmsFlag::flagARC_NO;
    return true;
}

bool dmsCircle3Point::Compute()
{
    const RGK::Common::Context* context = LineKernelContext();
    Vector3 a, m, e;
    if (!context || !first || !PointPosition(first, a) || !PointPosition(middle, m) || !PointPosition(last, e))
        return false;
    // Points closer than the geometric tolerance coincide, and three points lie on one line by the test
    // that a plane through them takes: a middle point a hair off the chord would give the kernel a circle
    // of no size or of an endless radius, which it refuses as degenerate geometry.
    const double g = geomZeroTolerance();
    if (IsWithinTolerance(length(m - a), g) || IsWithinTolerance(length(e - m), g)) {
        logErrorArg(13, 28, MessageName(this));
        return false;
    }
    if (Vector3 normal; !NormalOfThreePoints(a, m, e, g, normal)) {
        logErrorArg(13, 8, MessageName(this));
        return false;
    }
    const Vector3 origin = BoxCentre({a, m, e});
    m_LSK_in_SKP = CoordinateFrame{origin, Matrix3::identity()};
    const RGK::Math::Vector3D la = ru::to_rgk(a - origin), lm = ru::to_rgk(m - origin), le = ru::to_rgk(e - origin);
    RGK::Geometry::Circle circle;
    if (!KernelOk(RGK::Geometry::Circle::CreateByThreePoints(*context, la, lm, le, circle),
                  "RGK::Geometry::Circle::CreateByThreePoints(context, rgk_begin_point, rgk_middle_point, "
                  "rgk_end_point, circle)"))
        return false;
    return SetArcOrCircle(*context, circle, arc, la, le);
}

// ---- "circlePPV" ----

int CentreFromStartTangent(const Vector3& a, const Vector3& b, const Vector3& v, double zero, double geomZero,
                           Vector3& centre, Vector3& normal)
{
    const Vector3 c = b - a;
    const double m = length(c);
    // End points within the geometric tolerance coincide: the circle between them would have no size.
    if (!(m > geomZero))
        return 34;
    const Vector3 chord = (1.0 / m) * c;
    const double vLength = length(v);
    if (!(vLength > 0.0))
        return 36;
    const Vector3 tangent = (1.0 / vLength) * v;
    const Vector3 side = cross(chord, tangent);
    double sideLength = length(side);
    if (sideLength <= 1e-8)
        sideLength = 0.0;
    if (sideLength <= zero)
        return 36;
    const Vector3 n = (1.0 / sideLength) * side;
    // The centre lies on the chord's bisector in the plane of the circle and on the plane through a
    // normal to the tangent.
    const Vector3 s = cross(chord, n);
    const Vector3 middle = a + (0.5 * m) * chord;
    const double j = dot(s, tangent);
    centre = std::abs(j) > geomZero ? middle + (-(dot(tangent, middle) - dot(tangent, a)) / j) * s : Vector3{};
    normal = -n;
    return 0;
}

dmsCirclePPV::dmsCirclePPV() : LineCommon(dmsMethod::CIRCLE_PPV, 7) {}

bool dmsCirclePPV::BindParameters()
{
    begin = SlotPoint(*this, 0);
    end = SlotPoint(*this, 1);
    tangent = SlotGeom(*this, 2, dmsType::BASE_VECTOR);
    if (!begin || !end || !tangent)
        return MissingParameter();
    arc = FlagCode(GetParamCount() > 3 ? GetParam(3) : nullptr) != dmsFlag::flagARC_NO;
    return true;
}

bool dmsCirclePPV::Compute()
{
    const RGK::Common::Context* context = LineKernelContext();
    Vector3 pa, pb, v, start;
    if (!context || !begin || !PointPosition(begin, pa) || !PointPosition(end, pb) ||
        !ReadVectorGeometry(tangent, v, start))
        return false;
    const Vector3 origin = 0.5 * (pa + pb);
    const Vector3 a = pa - origin, b = pb - origin;
    Vector3 centre, normal;
    if (const int code = CentreFromStartTangent(a, b, v, zeroTolerance(), geomZeroTolerance(), centre, normal)) {
        logErrorArg(13, code, MessageName(this));
        return false;
    }
    m_LSK_in_SKP = CoordinateFrame{origin, Matrix3::identity()};
    const RGK::Math::Vector3D la = ru::to_rgk(a), lb = ru::to_rgk(b);
    RGK::Geometry::Circle circle;
    if (!KernelOk(
            RGK::Geometry::Circle::CreateByCenterAndPoint(*context, ru::to_rgk(centre), la, ru::to_rgk(normal), circle),
            "RGK::Geometry::Circle::CreateByCenterAndPoint(context, ru::to_rgk(center), rgk_begin_point, "
            "rgk_normal, circle)"))
        return false;
    return SetArcOrCircle(*context, circle, arc, la, lb);
}
