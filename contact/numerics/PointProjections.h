// The parameters of the point of a contact geometry nearest to a given point: closed forms where they
// exist, and the objectives that the searches minimise elsewhere.
#pragma once

#include "contact/numerics/ContactMinimizers.h"
#include "contact/numerics/GeometryAccess.h"
#include "contact/numerics/PairSearch.h"
#include "contact/numerics/SegmentClosestPoints.h"
#include "contact/numerics/SuperEllipsoidFoot.h"

#include "base/Rotation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <type_traits>

namespace Mekvora::Contact::Numerics {

// An angle from atan2 brought into an angle range: angles not above 0 first gain 2 pi; an angle within
// the range (slack 1e-8) stays; otherwise the nearer bound, measured around the circle, with the lower
// bound on a tie (within 1e-8). The range's kind is not read.
double WrapAngleIntoRange(double angle, const ParameterRange& range);

// A range a start search can sample: the range itself when both bounds are finite, else the fallback's
// bounds with the range's own kind (so an unbounded parameter is still never clamped). A start search
// never gets an unbounded range: its centre would not be a number and its cells infinite.
ParameterRange SearchableRange(const ParameterRange& range, const ParameterRange& fallback);

}  // namespace Mekvora::Contact::Numerics

namespace Mekvora::Contact::Numerics {

// The bounds a start search takes for a parameter without finite bounds, as a line on an unbounded
// kernel interval takes them.
inline constexpr ParameterRange unboundedFallback{1, 0.0, 100.0};

// |P - curve point at t|, P in the curve's local frame.
template <class Curve>
struct CurvePointDistance {
    const Curve& curve;
    const Vector3& point;
    double operator()(const Parameters<1>& t) const { return length(point - curve.LocalPointAt(t[0])); }
};

// |P - surface point at (u, v)|, P in the surface's local frame.
template <class Surface>
struct SurfacePointDistance {
    const Surface& surface;
    const Vector3& point;
    double operator()(const Parameters<2>& x) const { return length(point - surface.LocalPointAt(x[0], x[1])); }
};

// Set-ups: start search, primary and secondary over the geometry's ranges, in this order.
template <class Curve>
void SetUpCurve(ContactMinimizers<1>& set, const Curve& curve)
{
    const ParameterRange ranges[] = {SearchableRange(CurveRange(curve), unboundedFallback)};
    set.SetUp(ranges);
}

template <class Surface>
void SetUpSurface(ContactMinimizers<2>& set, const Surface& surface)
{
    const ParameterRange ranges[] = {SearchableRange(SurfaceURange(surface), unboundedFallback),
                                     SearchableRange(SurfaceVRange(surface), unboundedFallback)};
    set.SetUp(ranges);
}

template <class Surface>
void SetUpFaceU(ContactMinimizers<1>& set, const Surface& face)
{
    const ParameterRange ranges[] = {SearchableRange(FaceURange(face), unboundedFallback)};
    set.SetUp(ranges);
}

template <class Surface>
void SetUpFaceV(ContactMinimizers<1>& set, const Surface& face)
{
    const ParameterRange ranges[] = {SearchableRange(FaceVRange(face), unboundedFallback)};
    set.SetUp(ranges);
}

// Curves: the start search over t, or the local search from t, for the global point. The local search
// writes t whatever its outcome and returns whether it converged.
template <class Curve>
bool StartParameter(ContactMinimizers<1>& set, const Curve& curve, const Vector3& point, double& t)
{
    const Vector3 local = ToLocal(curve, point);
    CurvePointDistance<Curve> objective{curve, local};
    t = set.tree->Search(objective)[0];
    return true;
}

// True when the distance at t is larger than at both its neighbours a thousandth of the range away: t is the
// farthest point of its stretch of the curve, not a nearest one. Not asked for an unbounded range.
template <class Objective>
bool IsDistanceMaximum(const Objective& objective, const ParameterRange& range, double t)
{
    const double width = range.hi - range.lo;
    if (!std::isfinite(width) || !(width > 0.0))
        return false;
    double below = t - 1e-3 * width, above = t + 1e-3 * width;
    Geometry::ClampParameter(range, below);
    Geometry::ClampParameter(range, above);
    const double here = objective(Parameters<1>(t));
    return objective(Parameters<1>(below)) < here && objective(Parameters<1>(above)) < here;
}

template <class Curve>
bool ClosestParameter(ContactMinimizers<1>& set, const Curve& curve, const Vector3& point, double& t)
{
    const Vector3 local = ToLocal(curve, point);
    CurvePointDistance<Curve> objective{curve, local};
    Parameters<1> x;
    const bool converged = set.Minimize(objective, Parameters<1>(t), x);
    t = x[0];
    // Round a circle seen from near its axis (a ball over a round hole) the distance hardly changes, and the
    // farthest point is as stationary as the nearest: a point moving off the axis away from the last answer
    // leaves the search there, at the farthest point, while the curve's near side comes closer unseen. From
    // there the search starts again at the start search's best sample and the nearer answer is kept.
    if (converged && IsDistanceMaximum(objective, CurveRange(curve), t)) {
        Parameters<1> y;
        if (set.Minimize(objective, set.tree->Search(objective), y) && objective(y) < objective(x))
            t = y[0];
    }
    return converged;
}

// A straight line: the projection onto its segment (midpoint, unit tangent at 0, its range read as
// bounded). Always true.
template <class Line>
bool LineClosestParameter(const Line& line, const Vector3& point, double& t)
{
    const Vector3 d = line.UnitTangentAt(0.0);
    const Vector3 o = line.GlobalMidpoint();
    t = (dot(d, point) - dot(d, o)) / dot(d, d);
    const ParameterRange& r = CurveRange(line);
    if (t > r.hi)
        t = r.hi;
    else if (t < r.lo)
        t = r.lo;
    return true;
}

// Surfaces: the start search over (u, v), then local searches from its result and from a 4 x 4 grid over the
// parameter box, borders included; the nearest end is kept. A curved face (an extruded spline) has several
// basins for one point, and the samples' best may lie in the wrong one.
template <class Surface>
bool StartParameters(ContactMinimizers<2>& set, const Surface& surface, const Vector3& point, double& u, double& v)
{
    const Vector3 local = ToLocal(surface, point);
    SurfacePointDistance<Surface> objective{surface, local};
    const ParameterRange& ru = set.tree->record.ranges[0];
    const ParameterRange& rv = set.tree->record.ranges[1];
    std::array<Parameters<2>, 16> starts;
    std::size_t k = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            starts[k++] = Parameters<2>(ru.lo + (ru.hi - ru.lo) * i / (ru.kind == 2 ? 4.0 : 3.0),
                                        rv.lo + (rv.hi - rv.lo) * j / (rv.kind == 2 ? 4.0 : 3.0));
    return SearchStartAmong<2>(set, objective, {u, v}, starts);
}

// Any super-ellipsoid, its kind read before the cast (the closest-point queries of every parameterised surface ask);
// null for any other surface.
template <class Surface>
const Geometry::SuperEllipsoid* AnySuperEllipsoid(const Surface& surface)
{
    if constexpr (std::is_base_of_v<Geometry::ParameterizedSurface, Surface>) {
        const std::int32_t kind = surface.Kind();
        if (kind < Geometry::GeometryKind::SuperEllipsoid || kind > Geometry::GeometryKind::Sphere)
            return nullptr;
        return dynamic_cast<const Geometry::SuperEllipsoid*>(&surface);
    } else {
        return nullptr;
    }
}

// A super-ellipsoid with an exponent below 1/2: its angles bunch up at its face centres so much (x grows as a
// power above 2 of the angle from the face centre) that the searches over them stall short of the foot there
// (exponents of 0.1: a point 0.4 below a face measured 0.4005 from it, a line along the face held on a rounded edge
// 0.51 from it). Null for any other surface; ellipsoids and the rounded boxes and cylinders of the default exponent
// are searched over their angles as they were.
template <class Surface>
const Geometry::SuperEllipsoid* BoxLikeSuperEllipsoid(const Surface& surface)
{
    const Geometry::SuperEllipsoid* shape = AnySuperEllipsoid(surface);
    return shape && std::min(shape->exponentU, shape->exponentV) < 0.5 ? shape : nullptr;
}

// On a box-like super-ellipsoid, the foot on its implicit form from the surface point at (u, v). False, with (u, v)
// unchanged, for any other surface or where the foot is not found.
template <class Surface>
bool SuperEllipsoidFootFromCurrent(const Surface& surface, const Vector3& point, double& u, double& v)
{
    const Geometry::SuperEllipsoid* shape = BoxLikeSuperEllipsoid(surface);
    return shape && SuperEllipsoidFootParameters(*shape, point, true, u, v);
}

// The local point and normal of a surface at the (u, v) a search ended at, where the search has them already; the
// normal test after it then evaluates only what is missing.
struct SurfacePointNormal {
    Vector3 point, normal;
    bool hasPoint = false, hasNormal = false;
};

// Any super-ellipsoid's angles crowd at its poles and seams (a box's x grows as the square root of its angle from a
// face centre), and the search over them stopped there with the point beside the foot: on a floor box of 20 x 4 x 1 m
// (exponents 1/2) the points nearest to points 0.1 mm over its top lay up to 70 µm aside, and from the top's pole,
// where a box face's pair hands its floor parameters to its edges and corners, one stayed at the pole 0.2 m away. A
// box's edge resting there, its line to the floor far off the normal, never met the entry rule. Where the line
// from the surface point at (u, v) to the local point leaves its normal by more than 1e-3 rad, the foot on the
// implicit form from there is taken when it is no farther. `at` gets the point and normal at the final (u, v) (the
// normal only where (u, v) stayed).
template <class Surface>
void PolishSuperEllipsoidFoot(const Geometry::SuperEllipsoid& shape, const Surface& surface, const Vector3& local,
                              double& u, double& v, SurfacePointNormal& at)
{
    at.point = surface.LocalPointAt(u, v);
    at.normal = surface.LocalNormalAt(u, v);
    at.hasPoint = at.hasNormal = true;
    const Vector3 d = local - at.point;
    const double l = length(d);
    if (!(l > 0.0) || !(length(cross(d, at.normal)) > 1e-3 * l * length(at.normal)))
        return;
    double fu = u, fv = v;
    if (!SuperEllipsoidFootParameters(shape, Geometry::ToGlobalPoint(surface.Placement(), local), true, fu, fv))
        return;
    const Vector3 foot = surface.LocalPointAt(fu, fv);
    if (length(local - foot) <= l) {
        u = fu;
        v = fv;
        at.point = foot;
        at.hasNormal = false;
    }
}

// ConvexSurfaceClosestParameters for the point's local form `local`, the point and normal it evaluated at the final
// (u, v) written into `at`.
template <class Surface>
bool ConvexSurfaceClosestParametersAt(ContactMinimizers<2>& set, const Surface& surface, const Vector3& point,
                                      const Vector3& local, double& u, double& v, SurfacePointNormal& at)
{
    if (SuperEllipsoidFootFromCurrent(surface, point, u, v))
        return true;
    SurfacePointDistance<Surface> objective{surface, local};
    MinimizationResult<2> r = set.primary->Minimize(objective, Parameters<2>(u, v));
    if (r.converged && set.refine)
        set.RefineParameters(objective, r);
    u = r.parameters[0];
    v = r.parameters[1];
    if (const Geometry::SuperEllipsoid* shape = AnySuperEllipsoid(surface))
        PolishSuperEllipsoidFoot(*shape, surface, local, u, v, at);
    return r.converged;
}

// The primary from (u, v), refined while the set allows it, its point then taken to the foot on a super-ellipsoid's
// implicit form where it lies beside it (PolishSuperEllipsoidFoot); writes (u, v), returns the final flag. On a
// box-like super-ellipsoid the foot on its implicit form is taken first.
template <class Surface>
bool ConvexSurfaceClosestParameters(ContactMinimizers<2>& set, const Surface& surface, const Vector3& point, double& u,
                                    double& v)
{
    SurfacePointNormal at;
    return ConvexSurfaceClosestParametersAt(set, surface, point, ToLocal(surface, point), u, v, at);
}

// As ConvexSurfaceClosestParameters, then the normal test: when the line from the surface point to P
// leaves the surface at pi/8 or more from its normal, the surface's own nearest-point search from that
// point gives (u, v) (for a kernel face the kernel's, which is not held to the face's box). The flag is the
// minimisation's.
template <class Surface>
bool ClosestParameters(ContactMinimizers<2>& set, const Surface& surface, const Vector3& point, double& u, double& v)
{
    const Vector3 local = ToLocal(surface, point);
    SurfacePointNormal at;
    const bool converged = ConvexSurfaceClosestParametersAt(set, surface, point, local, u, v, at);
    const Vector3 s = at.hasPoint ? at.point : surface.LocalPointAt(u, v);
    const Vector3 n = at.hasNormal ? at.normal : surface.LocalNormalAt(u, v);
    Vector3 e = UnitOrFallback(s, local, Vector3{});
    if (!(dot(e, n) > 0.0))
        e = -e;
    if (!(angleBetween(e, n) < std::numbers::pi / 8))
        surface.LocalNearestParameters(local, s, u, v);
    return converged;
}

// The sphere parameters whose outward normal points from the centre towards the point (the zero
// direction when they coincide). Always true.
template <class Sphere>
bool ParametersFacingPoint(const Sphere& sphere, const Vector3& point, double& u, double& v, Vector3& direction)
{
    direction = UnitOrFallback(PlacementOrigin(sphere), point, Vector3{});
    sphere.ParametersForNormal(direction, u, v);
    return true;
}

// Two point geometries: both global positions. Always true.
template <class Point>
bool PairPositions(const Point& a, const Point& b, Vector3& positionA, Vector3& positionB)
{
    positionA = a.Position();
    positionB = b.Position();
    return true;
}

}  // namespace Mekvora::Contact::Numerics
