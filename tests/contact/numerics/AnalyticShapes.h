// Small analytic curves and surfaces with the operations the contact numerics ask of a geometry, for
// tests whose expected values follow in closed form.
#pragma once

#include "contact/numerics/ParameterRanges.h"

#include "base/Vector3.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace numerics_test {

using Mekvora::Contact::Numerics::ParameterRange;

constexpr double pi = std::numbers::pi;

// A frame turned by angle about the unit axis, at origin.
inline CoordinateFrame Frame(const Vector3& origin, const Vector3& axis = {0, 0, 1}, double angle = 0.0)
{
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    CoordinateFrame f;
    f.origin = origin;
    f.axes = Matrix3{{t * x * x + c, t * x * y - s * z, t * x * z + s * y, t * x * y + s * z, t * y * y + c,
                      t * y * z - s * x, t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    return f;
}

// Shared by all shapes: global = axes local + origin.
struct Placed {
    CoordinateFrame placement;
    const CoordinateFrame& Placement() const { return placement; }
    Vector3 Global(const Vector3& local) const { return placement.toGlobal(local); }
    Vector3 Turn(const Vector3& local) const { return placement.axes * local; }
};

// Straight segment origin + t e (local), t in [lo, hi].
struct LineCurve : Placed {
    Vector3 base;
    Vector3 direction;  // unit
    ParameterRange range{1, -1, 1};
    Vector3 LocalPointAt(double t) const { return base + t * direction; }
    Vector3 PointAt(double t) const { return Global(LocalPointAt(t)); }
    Vector3 UnitTangentAt(double) const { return Turn(direction); }
    Vector3 GlobalMidpoint() const { return Global(base); }
};

// Circle of radius r about the local z axis.
struct CircleCurve : Placed {
    double radius = 1.0;
    ParameterRange range{2, 0, 2 * pi};
    Vector3 LocalPointAt(double t) const { return {radius * std::cos(t), radius * std::sin(t), 0}; }
    Vector3 PointAt(double t) const { return Global(LocalPointAt(t)); }
};

// Plane z = 0 (local), u along x, v along y.
struct PlaneSurface : Placed {
    ParameterRange uRange{1, -5, 5};
    ParameterRange vRange{1, -5, 5};
    Vector3 LocalPointAt(double u, double v) const { return {u, v, 0}; }
    Vector3 PointAt(double u, double v) const { return Global(LocalPointAt(u, v)); }
    Vector3 LocalNormalAt(double, double) const { return {0, 0, 1}; }
    Vector3 NormalAt(double u, double v) const { return Turn(LocalNormalAt(u, v)); }
    void LocalNearestParameters(const Vector3&, const Vector3&, double&, double&) const {}
};

// Cylinder of radius r about the local x axis, u the angle, v the axial position.
struct CylinderSurface : Placed {
    double radius = 1.0;
    ParameterRange uRange{2, 0, 2 * pi};
    ParameterRange vRange{1, -3, 3};
    Vector3 LocalPointAt(double u, double v) const { return {v, radius * std::cos(u), radius * std::sin(u)}; }
    Vector3 PointAt(double u, double v) const { return Global(LocalPointAt(u, v)); }
    Vector3 LocalNormalAt(double u, double) const { return {0, std::cos(u), std::sin(u)}; }
    Vector3 NormalAt(double u, double v) const { return Turn(LocalNormalAt(u, v)); }
    void LocalNearestParameters(const Vector3&, const Vector3&, double&, double&) const {}
};

// Ellipsoid with semi-axes a, b, c: u the longitude, v the polar angle from +z.
struct EllipsoidSurface : Placed {
    double a = 1, b = 1, c = 1;
    ParameterRange uRange{2, -pi, pi};
    ParameterRange vRange{1, 0, pi};
    Vector3 LocalPointAt(double u, double v) const
    {
        return {a * std::cos(u) * std::sin(v), b * std::sin(u) * std::sin(v), c * std::cos(v)};
    }
    Vector3 PointAt(double u, double v) const { return Global(LocalPointAt(u, v)); }
    Vector3 LocalNormalAt(double u, double v) const
    {
        const Vector3 p = LocalPointAt(u, v);
        return {p.x / (a * a), p.y / (b * b), p.z / (c * c)};
    }
    Vector3 NormalAt(double u, double v) const { return Turn(LocalNormalAt(u, v)); }
    void LocalNearestParameters(const Vector3&, const Vector3&, double&, double&) const {}
    // The parameters of the point whose outward normal has the global direction d (a sphere when a = b = c).
    void ParametersForNormal(const Vector3& d, double& u, double& v) const
    {
        const Vector3 l = placement.axes.transposed() * d;
        const Vector3 p{a * a * l.x, b * b * l.y, c * c * l.z};  // along the point, up to scale
        const Vector3 q{p.x / a, p.y / b, p.z / c};
        const double n = length(q);
        u = n == 0 ? 0.0 : std::atan2(q.y, q.x);
        v = n == 0 ? 0.0 : std::acos(std::clamp(q.z / n, -1.0, 1.0));
    }
};

}  // namespace numerics_test
