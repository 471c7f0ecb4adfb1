/*
 * Computes directions for the vector constructions without touching model objects. Nearly all
 * results pass through UnitDirection, which is where a vanishing length is caught and reported.
 * The callers supply the tolerance and turn the result codes into messages.
 */
#include "geometry/construction/VectorGeometry.h"

#include <cmath>

#include "base/Rotation.h"

namespace {

// Both bounds are included, and NaN gives false, so callers must catch NaN separately.
bool WithinTolerance(double x, double g) { return -g <= x && x <= g; }

}  // namespace

Vector3 rotateVectorAboutAxis(const Vector3& v, const Vector3& a, double phi)
{
    Matrix3 frame;
    rotationFromTwoVectors(4, a, v, frame);
    const Vector3 x = frame.column(0);
    const Vector3 y = frame.column(1);
    const Vector3 z = frame.column(2);
    // v has no Y part, because Y is normal to v; two components therefore suffice. With a =
    // (0,0,1), v = (1,0,0) and phi = 90 degrees, e = 1 and h = 0, giving (0,1,0).
    const double e = dot(v, x);
    const double h = dot(v, z);
    return e * std::cos(phi) * x + e * std::sin(phi) * y + h * z;
}

VectorResult UnitDirection(const Vector3& c, double g, Vector3& out)
{
    const double l = length(c);
    // A NaN length is no direction either.
    if (WithinTolerance(l, g) || !std::isfinite(l))
        return VectorResult::ZeroLength;
    out = c * (1.0 / l);
    return VectorResult::Ok;
}

VectorResult CrossDirection(const Vector3& a, const Vector3& b, double g, bool modelFixed, Vector3& out)
{
    // Every failure ends as NoDirection, never ZeroLength. For a = b = (1,0,0) in a fixed model
    // the first fallback is zero too and the second gives (0,0,1).
    if (UnitDirection(cross(a, b), g, out) == VectorResult::Ok)
        return VectorResult::Ok;
    if (!modelFixed)
        return VectorResult::NoDirection;
    // During a run the result must stay defined: any axis normal to a will do.
    if (UnitDirection(cross(a, Vector3{1, 0, 0}), g, out) == VectorResult::Ok)
        return VectorResult::Ok;
    return UnitDirection(cross(a, Vector3{0, 1, 0}), g, out) == VectorResult::Ok ? VectorResult::Ok
                                                                                 : VectorResult::NoDirection;
}

VectorResult RotatedDirection(const Vector3& s, const Vector3& axis, double theta, double g, Vector3& out)
{
    const double alpha = angleBetween(s, axis);
    // Must come before the turn: with parallel inputs a x v vanishes and the frame has no Y axis.
    // s is returned as it is, not normalised.
    if (WithinTolerance(alpha, g) || WithinTolerance(kPi - alpha, g) || WithinTolerance(theta, g)) {
        out = s;
        return VectorResult::Ok;
    }
    return UnitDirection(rotateVectorAboutAxis(s, axis, theta), g, out);
}

VectorResult ProjectedDirection(const Vector3& s, const Vector3& n, double g, Vector3& out)
{
    // A source parallel to n leaves nothing and gives ZeroLength. n need not be a unit vector: s =
    // (1,0,1), n = (0,0,2) gives (4,0,0), then (1,0,0).
    return UnitDirection(s.ScaledRejection(n), g, out);
}

VectorResult MirroredDirection(const Vector3& s, const Vector3& m, double g, Vector3& out)
{
    return UnitDirection(s - 2.0 * dot(m, s) * m, g, out);
}

// With m = (0,0,1) and o = (0,0,3), the point (1,2,5) lies 2 above the plane and goes to (1,2,1).
Vector3 MirroredPoint(const Vector3& p, const Vector3& m, const Vector3& o) { return p - 2.0 * dot(m, p - o) * m; }
