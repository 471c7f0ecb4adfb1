// A sphere-line against a parameterised surface: the surface parameters and the axis parameter searched
// together, (u, v, t). The radius does not enter.
#pragma once

#include "contact/numerics/SphereCurve.h"

namespace Mekvora::Contact::Numerics {

// |surface point at (u, v) - axis point at t|, global points.
template <class Surface, class SphereLine>
struct SurfaceSphereLineDistance {
    const Surface& surface;
    const SphereLine& sphereLine;
    double operator()(const Parameters<3>& x) const
    {
        return length(surface.PointAt(x[0], x[1]) - sphereLine.AxisPointAt(x[2]));
    }
};

template <class Surface, class SphereLine>
void SetUpSurfaceAndSphereLine(ContactMinimizers<3>& set, const Surface& surface, const SphereLine& sphereLine)
{
    const ParameterRange ranges[] = {SearchableRange(SurfaceURange(surface), unboundedFallback),
                                     SearchableRange(SurfaceVRange(surface), unboundedFallback),
                                     SphereLineAxisRange(sphereLine)};
    set.SetUp(ranges);
}

template <class Surface, class SphereLine>
bool StartSphereLineParameters(ContactMinimizers<3>& set, const Surface& surface, const SphereLine& sphereLine,
                               double& u, double& v, double& t)
{
    SurfaceSphereLineDistance<Surface, SphereLine> objective{surface, sphereLine};
    return SearchStart<3>(set, objective, {u, v, t});
}

template <class Surface, class SphereLine>
bool ClosestSphereLineParameters(ContactMinimizers<3>& set, const Surface& surface, const SphereLine& sphereLine,
                                 double& u, double& v, double& t)
{
    SurfaceSphereLineDistance<Surface, SphereLine> objective{surface, sphereLine};
    return SearchClosest<3>(set, objective, {u, v, t});
}

}  // namespace Mekvora::Contact::Numerics
