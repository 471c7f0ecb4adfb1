// A curve against a general or convex surface: (u, v, t) searched together.
#pragma once

#include "contact/numerics/GeometryAccess.h"
#include "contact/numerics/PairSearch.h"
#include "contact/numerics/PointProjections.h"

namespace Mekvora::Contact::Numerics {

// |curve point at t - surface point at (u, v)|, global points.
template <class Surface, class Curve>
struct SurfaceCurveDistance {
    // Held by reference, so the surface and the curve must outlive the functor; the searches below
    // build it as a local for one call.
    const Surface& surface;
    const Curve& curve;
    double operator()(const Parameters<3>& x) const
    {
        // A length has no sign: a curve point 2 above the surface point and one 2 below it both
        // give 2, so the value alone does not tell which side the curve is on.
        return length(curve.PointAt(x[2]) - surface.PointAt(x[0], x[1]));
    }
};

template <class Surface, class Curve>
void SetUpSurfaceAndCurve(ContactMinimizers<3>& set, const Surface& surface, const Curve& curve)
{
    // The order u, v, t must match the indices the distance reads: x[0] and x[1] on the surface,
    // x[2] on the curve.
    const ParameterRange ranges[] = {SearchableRange(SurfaceURange(surface), unboundedFallback),
                                     SearchableRange(SurfaceVRange(surface), unboundedFallback),
                                     SearchableRange(CurveRange(curve), unboundedFallback)};
    set.SetUp(ranges);
}

template <class Surface, class Curve>
bool StartCurveParameters(ContactMinimizers<3>& set, const Surface& surface, const Curve& curve, double& u, double& v,
                          double& t)
{
    SurfaceCurveDistance<Surface, Curve> objective{surface, curve};
    return SearchStart<3>(set, objective, {u, v, t});
}

template <class Surface, class Curve>
bool ClosestCurveParameters(ContactMinimizers<3>& set, const Surface& surface, const Curve& curve, double& u, double& v,
                            double& t)
{
    SurfaceCurveDistance<Surface, Curve> objective{surface, curve};
    // The braces keep the order of the ranges, with the curve's t last.
    return SearchClosest<3>(set, objective, {u, v, t});
}

}  // namespace Mekvora::Contact::Numerics
