// A curve against a plane face: the face point nearest any curve point is a closed form, so the curve is
// searched in t alone and the face parameters follow from the curve point. A straight line takes one of
// its ends, or its centre when it lies parallel to the face.
#pragma once

#include "contact/numerics/PairSearch.h"
#include "contact/numerics/PointProjections.h"
#include "contact/numerics/SphereLinePlane.h"

#include "contact/geometry/RGKCurve.h"

namespace Mekvora::Contact::Numerics {

// |C - P| with C the curve point at t and P the face point nearest to it. Writes that point's face
// parameters into the pair's (u, v) at every evaluation, so after a search they belong to the last point
// evaluated; the local search that always follows a start search rewrites them.
template <class Curve>
struct PlaneCurveDistance {
    const PlaneFaceFrame& plane;
    const Curve& curve;
    double& u;
    double& v;
    double operator()(const Parameters<1>& t) const
    {
        const Vector3 c = curve.PointAt(t[0]);
        PlaneClosestParameters(plane, c, u, v);
        return length(c - plane.PointAt(u, v));
    }
};

template <class Curve>
bool PlaneStartCurveParameters(ContactMinimizers<1>& set, const PlaneFaceFrame& plane, const Curve& curve, double& u,
                               double& v, double& t)
{
    PlaneCurveDistance<Curve> objective{plane, curve, u, v};
    return SearchStart<1>(set, objective, {t});
}

template <class Curve>
bool PlaneClosestCurveParameters(ContactMinimizers<1>& set, const PlaneFaceFrame& plane, const Curve& curve, double& u,
                                 double& v, double& t)
{
    PlaneCurveDistance<Curve> objective{plane, curve, u, v};
    return SearchClosest<1>(set, objective, {t});
}

// The curve point where the tangent is perpendicular to the face normal, by the curve's own search from t
// (curve.ParameterForNormal(direction, t) -> bool, writing t either way); then the face parameters of
// that point. False when the curve's search fails.
template <class Curve>
bool PlaneExtremeCurveParameters(const PlaneFaceFrame& plane, const Curve& curve, double& u, double& v, double& t)
{
    if (!curve.ParameterForNormal(-plane.normal, t))
        return false;
    return PlaneClosestParameters(plane, curve.PointAt(t), u, v);
}

// A straight line (its range read as bounded) against the face: as the sphere-line's closed form, the
// centre when it lies parallel to the face (|T . n| <= 1e-8 with T its unit tangent), else the end with the
// smaller signed distance to its face point, so a line piercing the face keeps its depth. Always true.
template <class Line>
bool PlaneClosestLineParameters(const PlaneFaceFrame& plane, const Line& line, double& u, double& v, double& t)
{
    // The line as the segment O + s T: its parameter is the signed distance from its point at 0.
    const ParameterRange& range = CurveRange(line);
    return PlaneClosestSphereLineParameters(plane, {line.PointAt(0.0), line.UnitTangentAt(0.0), range.lo, range.hi}, u,
                                            v, t);
}

// The same routines on a kernel plane face.
template <class Curve>
bool PlaneStartCurveParameters(ContactMinimizers<1>& set, const Geometry::RGKPlane& plane, const Curve& curve,
                               double& u, double& v, double& t)
{
    return PlaneStartCurveParameters(set, MakePlaneFaceFrame(plane), curve, u, v, t);
}

template <class Curve>
bool PlaneClosestCurveParameters(ContactMinimizers<1>& set, const Geometry::RGKPlane& plane, const Curve& curve,
                                 double& u, double& v, double& t)
{
    return PlaneClosestCurveParameters(set, MakePlaneFaceFrame(plane), curve, u, v, t);
}

template <class Curve>
bool PlaneExtremeCurveParameters(const Geometry::RGKPlane& plane, const Curve& curve, double& u, double& v, double& t)
{
    return PlaneExtremeCurveParameters(MakePlaneFaceFrame(plane), curve, u, v, t);
}

inline bool PlaneClosestLineParameters(const Geometry::RGKPlane& plane, const Geometry::RGKLine& line, double& u,
                                       double& v, double& t)
{
    return PlaneClosestLineParameters(MakePlaneFaceFrame(plane), line, u, v, t);
}

}  // namespace Mekvora::Contact::Numerics
