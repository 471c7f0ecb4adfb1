#include "geometry/construction/PointGeometry.h"

#include <Eigen/Dense>
#include <cmath>

#include "base/Rotation.h"

namespace {

// An angle this close to a right angle makes its line vertical in the crossing of two lines.
constexpr double kVerticalAngle = 1e-8;

bool IsVertical(double angle) { return std::fabs(std::fabs(angle) - kPi / 2) <= kVerticalAngle; }

}  // namespace

Vector3 LocalPointOf(CoordinateForm form, double a, double b, double c)
{
    switch (form) {
    case CoordinateForm::Cylindrical: return {b * std::cos(a), b * std::sin(a), c};
    case CoordinateForm::Spherical:
        return {c * std::sin(b) * std::cos(a), c * std::sin(b) * std::sin(a), c * std::cos(b)};
    case CoordinateForm::Cartesian: break;
    }
    return {a, b, c};
}

PlaneEquation planeFromNormalAndPoint(const Vector3& normal, const Vector3& point)
{
    const double l = length(normal);
    return {normal * (1.0 / l), dot(normal, point) / l};
}

Vector3 MirrorPointInPlane(const Vector3& p, const Vector3& normal, const Vector3& origin)
{
    const PlaneEquation plane = planeFromNormalAndPoint(normal, origin);
    return p - 2.0 * (dot(plane.n, p) - plane.d) * plane.n;
}

bool ProjectPointOnPlane(const Vector3& p, const Vector3& normal, const Vector3& origin, const Vector3* direction,
                         double g, Vector3& out)
{
    const Vector3 n = normal * (1.0 / length(normal));
    const double offset = dot(n, p) - dot(n, origin);
    if (!direction) {
        out = p - offset * n;
        return true;
    }
    const double along = dot(n, *direction);
    if (std::fabs(along) <= g)
        return false;
    out = p - (offset / along) * *direction;
    return true;
}

Vector3 PointOnSegment(const Vector3& a, const Vector3& b, double s, double zero)
{
    const Vector3 d = b - a;
    if (length(d) <= zero)
        return a;
    return a + s * d;
}

Vector3 RotatePointAboutLine(const Vector3& p, const Vector3& base, const Vector3& axis, double angle)
{
    const double l = length(axis);
    if (!(l > 0.0))
        return p;
    const Vector3 k = axis * (1.0 / l);
    const Vector3 r = p - base;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Rodrigues: r cos + (k x r) sin + k (k . r)(1 - cos).
    return base + c * r + s * cross(k, r) + (dot(k, r) * (1.0 - c)) * k;
}

bool CommonPointOfThreePlanes(const Vector3 normals[3], const Vector3 origins[3], double precision, Vector3& out)
{
    const double det = dot(normals[0], cross(normals[1], normals[2]));
    if (!(std::fabs(det) > precision))
        return false;
    Eigen::Matrix3d a;
    Eigen::Vector3d b;
    for (int i = 0; i < 3; ++i) {
        a.row(i) << normals[i].x, normals[i].y, normals[i].z;
        b(i) = dot(normals[i], origins[i]);
    }
    const Eigen::Vector3d x = a.colPivHouseholderQr().solve(b);
    out = {x(0), x(1), x(2)};
    return true;
}

LineCrossing CrossingOfLines(const Vector3& p1, const Vector3& a, const Vector3& p2, const Vector3& b, double g,
                             Vector3& out)
{
    const Vector3 d = p2 - p1;
    const double span = length(d);
    if (span <= g)
        return LineCrossing::SamePoints;
    const Vector3 x = d * (1.0 / span);
    const Vector3 n = cross(x, a);
    if (length(n) <= g) {
        // The first line runs through p2.
        if (length(cross(x, b)) <= g)
            return LineCrossing::Parallel;
        out = p2;
        return LineCrossing::Ok;
    }
    const Vector3 z = n * (1.0 / length(n));
    const Vector3 y = cross(z, x);
    // The second direction taken into the plane of the first line and p2; one normal to that plane
    // leaves no line to cross.
    const Vector3 bInPlane = b - dot(b, z) * z;
    if (length(bInPlane) <= g)
        return LineCrossing::Parallel;
    const double a1 = signedAngle(x, a, z);
    const double a2 = signedAngle(x, bInPlane, z);
    const bool vertical1 = IsVertical(a1);
    const bool vertical2 = IsVertical(a2);
    double u = 0.0;
    double v = 0.0;
    if (vertical1 && vertical2)
        return LineCrossing::Parallel;
    if (vertical1) {
        u = 0.0;
        v = -span * std::tan(a2);
    } else if (vertical2) {
        u = span;
        v = span * std::tan(a1);
    } else {
        const double t1 = std::tan(a1);
        const double t2 = std::tan(a2);
        if (std::fabs(t1 - t2) <= g)
            return LineCrossing::Parallel;
        // y = u t1 and y = (u - span) t2.
        u = span * t2 / (t2 - t1);
        v = u * t1;
    }
    out = p1 + u * x + v * y;
    return LineCrossing::Ok;
}

Vector3 MassWeightedCentre(const std::vector<MassShare>& shares)
{
    double total = 0.0;
    Vector3 centre;
    for (const MassShare& share : shares) {
        const double next = total + share.mass;
        if (next != 0.0)
            centre = (centre * total + share.centre * share.mass) * (1.0 / next);
        total = next;
    }
    return centre;
}
