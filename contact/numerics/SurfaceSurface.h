// Two surfaces: (uA, vA, uB, vB) searched together, four parameters.
#pragma once

#include "contact/numerics/GeometryAccess.h"
#include "contact/numerics/PairSearch.h"
#include "contact/numerics/PointProjections.h"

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

}  // namespace Mekvora::Contact::Numerics
