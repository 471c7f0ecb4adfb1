// The objectives the curve and surface pairs minimise while they track a contact: the signed normal distance
// of a curve (or a second surface) from the first surface, and the distance of the two points whose normals
// are opposed along a direction given by two angles in the pair's tracking frame. Also the record set-ups of
// the trackers and the parameter tracking with its normal-angle check.
#pragma once

#include <cmath>
#include <exception>
#include <numbers>

#include "base/Rotation.h"
#include "contact/geometry/ContactGeometry.h"
#include "contact/numerics/ContactMinimizers.h"
#include "contact/numerics/PointProjections.h"
#include "contact/numerics/SegmentClosestPoints.h"

// An objective that cannot be evaluated (a point with the wanted normal was not found). The minimisers
// catch it and report a failed minimisation.
class ObjectiveFunctionException : public std::exception {
public:
    const char* what() const noexcept override { return "E: Ошибка расчета целевой функции при расчете расстояния"; }
};

namespace Mekvora::Contact::GeometryPair {

using Numerics::ContactMinimizers;
using Numerics::Parameters;

// R (cos lat cos lon, cos lat sin lon, sin lat): (0, 0) is the frame's first axis.
inline Vector3 DirectionFromAngles(const Matrix3& frame, double longitude, double latitude)
{
    const double c = std::cos(latitude);
    return frame * Vector3{c * std::cos(longitude), c * std::sin(longitude), std::sin(latitude)};
}

// Primary and secondary over the longitude on [-pi, pi] and the latitude on [-pi/2, pi/2], both periodic;
// no start search.
inline void SetUpDirections(ContactMinimizers<2>& set)
{
    constexpr double pi = std::numbers::pi;
    const Numerics::ParameterRange ranges[] = {{Numerics::ParameterRange::Periodic, -pi, pi},
                                               {Numerics::ParameterRange::Periodic, -pi / 2, pi / 2}};
    set.CreatePrimary(ranges);
    set.CreateSecondary(ranges);
}

// Primary and secondary over a curve's parameter; no start search.
inline void SetUpCurveTracker(ContactMinimizers<1>& set, const Geometry::ParameterizedCurve& curve)
{
    const Numerics::ParameterRange ranges[] = {Numerics::SearchableRange(curve.range, Numerics::unboundedFallback)};
    set.CreatePrimary(ranges);
    set.CreateSecondary(ranges);
}

// (C(t) - S(u, v)) . N(u, v) with (u, v) the surface's closest parameters of C(t), written into the pair at
// every evaluation; negative where the curve lies below the surface. `closest(point, u, v)` finds them.
template <class Closest>
struct CurveNormalDistance {
    const Geometry::ParameterizedSurface& surface;
    const Geometry::ParameterizedCurve& curve;
    Closest closest;
    double& u;
    double& v;
    double operator()(const Parameters<1>& x)
    {
        const Vector3 c = curve.PointAt(x[0]);
        closest(c, u, v);
        return dot(c - surface.PointAt(u, v), surface.NormalAt(u, v));
    }
};

template <class Closest>
CurveNormalDistance<Closest> MakeCurveNormalDistance(const Geometry::ParameterizedSurface& surface,
                                                     const Geometry::ParameterizedCurve& curve, Closest closest,
                                                     double& u, double& v)
{
    return {surface, curve, closest, u, v};
}

// |first point - second point| where the first geometry's normal is d = DirectionFromAngles(frame, x) and
// the second's is -d. `first(d, point)` and `second(-d, point)` find the points, writing the pair's
// parameters; either failing throws ObjectiveFunctionException.
template <class First, class Second>
struct DirectionDistance {
    const Matrix3& frame;
    First first;
    Second second;
    double operator()(const Parameters<2>& x)
    {
        const Vector3 d = DirectionFromAngles(frame, x[0], x[1]);
        Vector3 p1, p2;
        if (!first(d, p1) || !second(-d, p2))
            throw ObjectiveFunctionException();
        return length(p2 - p1);
    }
};

template <class First, class Second>
DirectionDistance<First, Second> MakeDirectionDistance(const Matrix3& frame, First first, Second second)
{
    return {frame, first, second};
}

// The normal-angle check: with the surface's local point S and normal N at (u, v), when the line from S to
// the local target leaves the surface at pi/8 or more from N (either side), the surface's own nearest-point
// search from S gives (u, v). Coincident points count as aligned.
inline void CheckNormalAngle(const Geometry::ParameterizedSurface& surface, const Vector3& globalTarget, double& u,
                             double& v)
{
    const Vector3 target = Geometry::ToLocalPoint(surface.Placement(), globalTarget);
    const Vector3 s = surface.LocalPointAt(u, v);
    const Vector3 n = surface.LocalNormalAt(u, v);
    Vector3 d = Numerics::UnitOrFallback(s, target, Vector3{});
    if (!(dot(d, n) > 0.0))
        d = -d;
    if (!(angleBetween(d, n) < std::numbers::pi / 8))
        surface.LocalNearestParameters(target, s, u, v);
}

}  // namespace Mekvora::Contact::GeometryPair
