// Two surfaces: (uA, vA, uB, vB) searched together, four parameters.
#pragma once

#include "contact/numerics/GeometryAccess.h"
#include "contact/numerics/PairSearch.h"
#include "contact/numerics/PointProjections.h"
#include "contact/numerics/SphereLinePlane.h"

namespace Mekvora::Contact::Numerics {

// |first surface point at (x0, x1) - second surface point at (x2, x3)|, global points.
template <class First, class Second>
struct SurfaceSurfaceDistance {
    const First& first;
    const Second& second;
    double operator()(const Parameters<4>& x) const
    {
        return length(first.PointAt(x[0], x[1]) - second.PointAt(x[2], x[3]));
    }
};

template <class First, class Second>
void SetUpSurfaceAndSurface(ContactMinimizers<4>& set, const First& first, const Second& second)
{
    const ParameterRange ranges[] = {SearchableRange(SurfaceURange(first), unboundedFallback),
                                     SearchableRange(SurfaceVRange(first), unboundedFallback),
                                     SearchableRange(SurfaceURange(second), unboundedFallback),
                                     SearchableRange(SurfaceVRange(second), unboundedFallback)};
    set.SetUp(ranges);
}

// Replaces only the primary, by the fine one over the same four ranges.
template <class First, class Second>
void SetUpFineSurfaceAndSurface(ContactMinimizers<4>& set, const First& first, const Second& second)
{
    const ParameterRange ranges[] = {SearchableRange(SurfaceURange(first), unboundedFallback),
                                     SearchableRange(SurfaceVRange(first), unboundedFallback),
                                     SearchableRange(SurfaceURange(second), unboundedFallback),
                                     SearchableRange(SurfaceVRange(second), unboundedFallback)};
    set.CreateFinePrimary(ranges);
}

template <class First, class Second>
bool StartSurfaceParameters(ContactMinimizers<4>& set, const First& first, const Second& second, double& uA, double& vA,
                            double& uB, double& vB)
{
    SurfaceSurfaceDistance<First, Second> objective{first, second};
    return SearchStart<4>(set, objective, {uA, vA, uB, vB});
}

template <class First, class Second>
bool ClosestSurfaceParameters(ContactMinimizers<4>& set, const First& first, const Second& second, double& uA,
                              double& vA, double& uB, double& vB)
{
    SurfaceSurfaceDistance<First, Second> objective{first, second};
    return SearchClosest<4>(set, objective, {uA, vA, uB, vB});
}

template <class First, class Second>
bool ClosestSurfaceParametersPrimaryOnly(ContactMinimizers<4>& set, const First& first, const Second& second,
                                         double& uA, double& vA, double& uB, double& vB)
{
    SurfaceSurfaceDistance<First, Second> objective{first, second};
    return SearchClosestPrimaryOnly<4>(set, objective, {uA, vA, uB, vB});
}

// A plane face and a convex surface: the surface's point extreme against the plane normal (the deepest
// beyond the plane when they overlap) and the face point under it. Always true.
template <class Convex>
bool OpposedConvexSurfaceParameters(const PlaneFaceFrame& plane, const Convex& surface, double& u, double& v,
                                    double& surfaceU, double& surfaceV)
{
    surface.ParametersForNormal(-plane.normal, surfaceU, surfaceV);
    return PlaneClosestParameters(plane, surface.PointAt(surfaceU, surfaceV), u, v);
}

// The same for a general surface, whose point with the normal -n is searched from its current parameters
// (surface.ParametersForNormal(direction, u, v) -> bool); false, with the face parameters unchanged, when
// that search fails.
template <class Surface>
bool OpposedSurfaceParameters(const PlaneFaceFrame& plane, const Surface& surface, double& u, double& v,
                              double& surfaceU, double& surfaceV)
{
    if (!surface.ParametersForNormal(-plane.normal, surfaceU, surfaceV))
        return false;
    return PlaneClosestParameters(plane, surface.PointAt(surfaceU, surfaceV), u, v);
}

}  // namespace Mekvora::Contact::Numerics
