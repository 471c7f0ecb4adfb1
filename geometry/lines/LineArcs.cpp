#include "geometry/lines/LineArcs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Conversions.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

constexpr double kHalfPi = std::numbers::pi / 2;

Vector3 UnitVector(const Vector3& v) { return (1.0 / length(v)) * v; }

bool IsZero(double value, double geomZero) { return std::abs(value) <= geomZero; }

// The point of the circle of radius r about the origin between begin and end: begin turned about k by
// asin of half the chord over r (the ratio clamped to 1).
Vector3 MiddleOfArc(double r, const Vector3& begin, const Vector3& end, const Vector3& k)
{
    const double x = std::min(length(begin - end) / (2.0 * r), 1.0);
    return r * RotateAbout(UnitVector(begin), k, std::asin(x));
}

}  // namespace

Vector3 RotateAbout(const Vector3& v, const Vector3& k, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return c * v + s * cross(k, v) + ((1.0 - c) * dot(k, v)) * k;
}

int CentreFromChordAndRadius(const Vector3& a, const Vector3& b, double r, const Vector3& v, bool small,
                             double geomZero, Vector3& centre, Vector3& normal)
{
    const Vector3 c = b - a;
    const double m = length(c);
    const Vector3 chord = (1.0 / m) * c;
    const Vector3 w = cross(v, chord);
    if (IsZero(length(w), geomZero))
        return 36;
    normal = -1.0 * cross(chord, UnitVector(w));
    const double half = 0.5 * m;
    const double square = r * r - half * half;
    if (square < 0.0 && !IsZero(std::abs(r) - half, geomZero))
        return 36;
    const double d = std::sqrt(std::max(square, 0.0));
    // The circle turns about the normal from a; with its centre on the side of normal x chord it reaches
    // b the short way.
    const Vector3 side = cross(normal, chord);
    const Vector3 middle = a + half * chord;
    centre = small ? middle + d * side : middle - d * side;
    return 0;
}

int ArcTouchingDirections(double r, const Vector3& t1, const Vector3& t2, double geomZero, Vector3& begin,
                          Vector3& middle, Vector3& end)
{
    const Vector3 n = cross(t1, t2);
    if (IsZero(length(n), geomZero))
        return 42;
    const Vector3 k = UnitVector(n);
    begin = r * UnitVector(RotateAbout(t1, k, -kHalfPi));
    end = r * UnitVector(RotateAbout(t2, k, kHalfPi));
    middle = MiddleOfArc(r, begin, end, -1.0 * k);
    return 0;
}

int EyeletArc(double r, const Vector3& a, const Vector3& b, bool thisSide, double geomZero, Vector3& begin,
              Vector3& middle, Vector3& end)
{
    const double la = length(a), lb = length(b);
    if (IsZero(la, geomZero) || IsZero(lb, geomZero))
        return 40;
    if (IsZero(length(b - a), geomZero))
        return 41;
    if (IsZero(la - r, geomZero) || IsZero(lb - r, geomZero) || r > la || r > lb)
        return 39;
    const Vector3 u1 = (-1.0 / la) * a, u2 = (-1.0 / lb) * b, u12 = UnitVector(b - a);
    const Vector3 across = cross(u12, u2);
    if (IsZero(length(across), geomZero))
        return 38;
    const Vector3 n = UnitVector(across);
    const double phi = signedAngle(u12, u1, n);
    if (IsZero(phi, geomZero))
        return 38;
    // The line through the two points must cross the circle: the side flag picks one of the two arcs it
    // cuts off. A line that passes the circle by, or touches it, cuts off none.
    if (r <= la * std::sin(phi))
        return 38;
    const double t1 = std::asin(r / la), t2 = std::asin(r / lb);
    const double s = thisSide ? 1.0 : -1.0;
    begin = a + (la * std::cos(s * t1)) * UnitVector(RotateAbout(u1, n, s * t1));
    end = b + (lb * std::cos(s * t2)) * UnitVector(RotateAbout(u2, n, -s * t2));
    const Vector3 k = (-s) * n;
    middle = MiddleOfArc(r, begin, end, k);
    return 0;
}

// ---- "circlePPN" ----

dmsCirclePPR::dmsCirclePPR() : LineCommon(dmsMethod::CIRCLE_PPR, 9) {}

bool dmsCirclePPR::BindParameters()
{
    begin = SlotPoint(*this, 0);
    end = SlotPoint(*this, 1);
    radius = SlotValue(*this, 2);
    vector = SlotGeom(*this, 3, dmsType::BASE_VECTOR);
    if (!begin || !end || !radius || !vector)
        return MissingParameter();
    if (!CheckValueDimension(radius, *this, "m"))
        return false;
    arc = FlagCode(KeyParameter(dmsKey::keyCIRCLE_ARC)) != dmsFlag::flagARC_NO;
    smallArc = FlagCode(KeyParameter(dmsKey::keyArcSize)) != dmsFlag::flagArcBig;
    return true;
}

bool dmsCirclePPR::Compute()
{
    const RGK::Common::Context* context = LineKernelContext();
    Vector3 pa, pb, v, start;
    double r = 0.0;
    if (!context || !begin || !PointPosition(begin, pa) || !PointPosition(end, pb) ||
        !ReadVectorGeometry(vector, v, start) || !ReadValue(radius, r))
        return false;
    const double geomZero = geomZeroTolerance();
    if (IsZero(r, geomZero)) {
        logErrorArg(13, 35, MessageName(this));
        return false;
    }
    const Vector3 origin = 0.5 * (pa + pb);
    m_LSK_in_SKP = CoordinateFrame{origin, Matrix3::identity()};
    const Vector3 a = pa - origin, b = pb - origin;
    if (IsZero(length(b - a), geomZero)) {
        logErrorArg(9, 5, MessageName(this));
        return false;
    }
    Vector3 centre, normal;
    if (const int code = CentreFromChordAndRadius(a, b, r, v, smallArc, geomZero, centre, normal)) {
        logErrorArg(13, code, MessageName(this));
        return false;
    }
    // The kernel has the last word on the radius (a negative one is its to refuse).
    RGK::Geometry::Circle probe;
    if (!KernelOk(RGK::Geometry::Circle::CreateByCenterAndRadius(*context, ru::to_rgk(a), ru::to_rgk(normal), r, probe),
                  "RGK::Geometry::Circle::CreateByCenterAndRadius(context, rgk_begin_point, new_normal, R, circle_1)"))
        return false;
    const RGK::Math::Vector3D la = ru::to_rgk(a), lb = ru::to_rgk(b);
    RGK::Geometry::Circle circle;
    if (!KernelOk(
            RGK::Geometry::Circle::CreateByCenterAndPoint(*context, ru::to_rgk(centre), la, ru::to_rgk(normal), circle),
            "RGK::Geometry::Circle::CreateByCenterAndPoint(context, centre, rgk_begin_point, new_normal, circle)"))
        return false;
    return SetArcOrCircle(*context, circle, arc, la, lb);
}

// ---- arcs about a centre ----

bool dmsCentredArc::BindCentredArc(int inputType)
{
    centre = SlotPoint(*this, 0);
    radius = SlotValue(*this, 1);
    first = inputType == dmsType::BASE_POINT ? SlotPoint(*this, 2) : SlotGeom(*this, 2, inputType);
    second = inputType == dmsType::BASE_POINT ? SlotPoint(*this, 3) : SlotGeom(*this, 3, inputType);
    if (!centre || !radius || !first || !second)
        return MissingParameter();
    return CheckValueDimension(radius, *this, "m");
}

bool dmsCentredArc::Recompute()
{
    if (!dmsLine::Recompute())
        return false;
    ends.Place(m_LSK_in_SKP);
    return true;
}

bool dmsCentredArc::SetArc(const Vector3& begin, const Vector3& middle, const Vector3& end)
{
    const RGK::Common::Context* context = LineKernelContext();
    const RGK::Math::Vector3D lb = ru::to_rgk(begin), lm = ru::to_rgk(middle), le = ru::to_rgk(end);
    RGK::Geometry::Circle circle;
    if (!KernelOk(RGK::Geometry::Circle::CreateByThreePoints(*context, lb, lm, le, circle),
                  "RGK::Geometry::Circle::CreateByThreePoints(context, ru::to_rgk(arc_begin_point), "
                  "ru::to_rgk(arc_middle_point), ru::to_rgk(arc_end_point), circle)"))
        return false;
    RGK::Math::Interval interval;
    if (!KernelOk(circle.FindInterval(*context, lb, le, context->GetLinearPrecision(), interval),
                  "circle.FindInterval(context, ru::to_rgk(arc_begin_point), ru::to_rgk(arc_end_point), "
                  "context.GetLinearPrecision(), interval)"))
        return false;
    SetSingleCurve(circle, interval);
    ends.beginInLSK = begin;
    ends.endInLSK = end;
    ends.Place(m_LSK_in_SKP);
    return true;
}

dmsCircleCCV::dmsCircleCCV() : dmsCentredArc(dmsMethod::CIRCLE_CCV, 7) {}

bool dmsCircleCCV::BindParameters()
{
    if (!BindCentredArc(dmsType::BASE_VECTOR))
        return false;
    ends.Create(*this, false, 1);
    return true;
}

bool dmsCircleCCV::Compute()
{
    Vector3 c, t1, t2, s1, s2;
    double r = 0.0;
    if (!LineKernelContext() || !centre || !PointPosition(centre, c) || !ReadValue(radius, r) ||
        !ReadVectorGeometry(first, t1, s1) || !ReadVectorGeometry(second, t2, s2))
        return false;
    if (r <= 0.0 || IsZero(r, geomZeroTolerance())) {
        logErrorArg(13, 29, MessageName(this));
        return false;
    }
    m_LSK_in_SKP = CoordinateFrame{c, Matrix3::identity()};
    Vector3 begin, middle, end;
    if (const int code = ArcTouchingDirections(r, t1, t2, geomZeroTolerance(), begin, middle, end)) {
        logErrorArg(13, code, MessageName(this));
        return false;
    }
    return SetArc(begin, middle, end);
}

dmsEyelet::dmsEyelet() : dmsCentredArc(dmsMethod::EYELET, 8) {}

bool dmsEyelet::BindParameters()
{
    if (!BindCentredArc(dmsType::BASE_POINT))
        return false;
    thisSide = FlagCode(KeyParameter(dmsKey::keyEyeletArcSide)) != dmsFlag::flagEyeletThatSide;
    ends.Create(*this, false, 1);
    return true;
}

bool dmsEyelet::Compute()
{
    Vector3 c, p1, p2;
    double r = 0.0;
    if (!LineKernelContext() || !centre || !PointPosition(centre, c) || !ReadValue(radius, r) ||
        !PointPosition(first, p1) || !PointPosition(second, p2))
        return false;
    if (r <= 0.0 || IsZero(r, geomZeroTolerance())) {
        logErrorArg(13, 29, MessageName(this));
        return false;
    }
    m_LSK_in_SKP = CoordinateFrame{c, Matrix3::identity()};
    Vector3 begin, middle, end;
    if (const int code = EyeletArc(r, p1 - c, p2 - c, thisSide, geomZeroTolerance(), begin, middle, end)) {
        logErrorArg(13, code, MessageName(this));
        return false;
    }
    return SetArc(begin, middle, end);
}
