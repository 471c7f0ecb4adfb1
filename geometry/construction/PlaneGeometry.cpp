/*
 * Computes plane frames and checks display ranges without any stored state: results go to the
 * return value or to out, and a false return means the input defines no result. Column 2 of a
 * frame's axes is taken as the plane's normal. Turning a frame is left to the kernel's affine map,
 * the other steps are plain vector arithmetic.
 */
#include "geometry/construction/PlaneGeometry.h"

#include <algorithm>
#include <cmath>

#include "base/Rotation.h"
#include "geometry/construction/PointGeometry.h"
#include "geometry/ru/Conversions.h"

namespace {

constexpr double kParallelTolerance = 1e-8;

bool WithinTolerance(double x, double g) { return -g <= x && x <= g; }

}  // namespace

Matrix3 PlaneAxes(const Vector3& unitNormal, const Vector3& xDirection)
{
    // rotationFromTwoVectors takes the same fallback axes below the same 1e-8.
    Matrix3 axes;
    rotationFromTwoVectors(4, unitNormal, xDirection, axes);
    return axes;
}

bool InPlaneDirection(const Vector3& n, const Vector3& v, double g, Vector3& out)
{
    // The length of n x v grows with v, so a very short v is refused as well as a parallel one.
    // For n = (0,0,1) and v = (3,0,4) the length is 3, the rejection is (3,0,0) and out becomes
    // (1,0,0).
    if (WithinTolerance(length(cross(n, v)), g))
        return false;
    const Vector3 p = v.ScaledRejection(n);
    const double l = length(p);
    if (!(l > 0.0) || !std::isfinite(l))
        return false;
    out = p * (1.0 / l);
    return true;
}

bool NormalOfThreePoints(const Vector3& p1, const Vector3& p2, const Vector3& p3, double g, Vector3& out)
{
    const Vector3 n = cross(p2 - p1, p3 - p1);
    const double l = length(n);
    // The tests take the height of the triangle over its longest side where that side is shorter than a
    // metre: |n| alone is an area, and three points a millimetre apart would lie on one line by it.
    const double side = std::min(std::max({length(p2 - p1), length(p3 - p1), length(p3 - p2)}), 1.0);
    // Points (0,0,0), (0.001,0,0), (0,0.001,0) give l = 1e-6 and side about 0.00141, so measure is
    // about 0.0007. Coincident points have side 0 and get measure 0 instead of a division by zero.
    double measure = side > 0.0 ? l / side : 0.0;
    if (!(measure > kParallelTolerance))
        measure = 0.0;  // also a NaN length
    if (WithinTolerance(measure, g) || !std::isfinite(l))
        return false;
    out = n * (1.0 / l);
    return true;
}

bool RotateFrameAboutLine(const CoordinateFrame& frame, const Vector3& point, const Vector3& direction, double theta,
                          double precision, CoordinateFrame& out)
{
    RGK::Math::AffineMap3D map = ru::make_affine_map(frame, precision);
    if (map.Rotate(ru::to_rgk(point), ru::to_rgk(direction), theta, precision) != RGK::Common::Success)
        return false;
    CoordinateFrame turned;
    // The translation is the image of the frame's origin, and column c of the linear part the
    // image of axis c.
    turned.origin = ru::from_rgk(map.Translation());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            turned.axes.element(r, c) = map.Linear(r, c);
    out = turned;
    return true;
}

CoordinateFrame ReflectFrameInPlane(const CoordinateFrame& frame, const Vector3& planeOrigin, const Vector3& n)
{
    // Holds for a unit n only. The origin is reflected as an offset from the plane, the axes as
    // bare directions: with planeOrigin (0,0,1) and n = (0,0,1), the origin (0,0,3) goes to
    // (0,0,-1).
    auto reflect = [&](const Vector3& v) { return v - 2.0 * dot(n, v) * n; };
    CoordinateFrame out;
    out.origin = reflect(frame.origin - planeOrigin) + planeOrigin;
    for (int c = 0; c < 3; ++c)
        out.axes.setColumn(c, reflect(frame.axes.column(c)));
    return out;
}

bool MoveFrameAlong(const CoordinateFrame& frame, const Vector3& direction, double distance, CoordinateFrame& out)
{
    const double n = length(direction);
    if (n <= 0.0)
        return false;
    out = frame;
    // Dividing by n makes the shift independent of the vector's length: direction (0,0,2) and
    // distance 3 shift by (0,0,3). A negative distance moves backwards.
    out.origin = frame.origin + (distance / n) * direction;
    return true;
}

bool CommonPointOfPlanes(const CoordinateFrame& a, const CoordinateFrame& b, const CoordinateFrame& c, double precision,
                         Vector3& out)
{
    const Vector3 normals[3] = {a.axes.column(2), b.axes.column(2), c.axes.column(2)};
    const Vector3 origins[3] = {a.origin, b.origin, c.origin};
    return CommonPointOfThreePlanes(normals, origins, precision, out);
}

GridCountResult GridCountOf(double v, int& out)
{
    if (std::isnan(v))
        return GridCountResult::BelowTwo;
    // 2.1 counts as 3 and 1.2 as 2, while 1.0 is below two. Both range tests precede the cast,
    // because converting a double outside the range of int is undefined; infinity ends as
    // TooLarge.
    const double count = std::ceil(v);
    if (count < 2.0)
        return GridCountResult::BelowTwo;
    if (count > kMaxPlaneGridCount)
        return GridCountResult::TooLarge;
    out = static_cast<int>(count);
    return GridCountResult::Ok;
}

bool IsDisplaySize(double v) { return std::isfinite(v) && v > 0.0 && v <= kMaxPlaneDisplaySize; }
