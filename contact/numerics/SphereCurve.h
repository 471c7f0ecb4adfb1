// Spheres and sphere-lines against curves: a sphere by the curve point nearest its centre, a sphere-line
// by a search over its axis parameter and the curve parameter together. Radii do not enter.
#pragma once

#include "contact/numerics/PairSearch.h"
#include "contact/numerics/PointProjections.h"

#include <array>

namespace Mekvora::Contact::Numerics {

template <class SphereLine>
const ParameterRange& SphereLineAxisRange(const SphereLine& sphereLine)
{
    return sphereLine.axisRange;
}

// The sphere parameters whose outward normal points from the centre at the curve point (the zero
// direction when they coincide).
template <class Sphere>
void SphereParametersFacing(const Sphere& sphere, const Vector3& curvePoint, double& u, double& v)
{
    Vector3 direction;
    ParametersFacingPoint(sphere, curvePoint, u, v, direction);
}

template <class Sphere, class Curve>
bool SphereStartCurveParameters(ContactMinimizers<1>& set, const Sphere& sphere, const Curve& curve, double& u,
                                double& v, double& t)
{
    StartParameter(set, curve, PlacementOrigin(sphere), t);
    SphereParametersFacing(sphere, curve.PointAt(t), u, v);
    return true;
}

// False, with t as the search left it and (u, v) unchanged, when the search did not converge.
template <class Sphere, class Curve>
bool SphereClosestCurveParameters(ContactMinimizers<1>& set, const Sphere& sphere, const Curve& curve, double& u,
                                  double& v, double& t)
{
    if (!ClosestParameter(set, curve, PlacementOrigin(sphere), t))
        return false;
    SphereParametersFacing(sphere, curve.PointAt(t), u, v);
    return true;
}

template <class Sphere, class Line>
bool SphereClosestLineParameters(const Sphere& sphere, const Line& line, double& u, double& v, double& t)
{
    LineClosestParameter(line, PlacementOrigin(sphere), t);
    SphereParametersFacing(sphere, line.PointAt(t), u, v);
    return true;
}

// |curve point at t - axis point at s|, global points; x = (s, t).
template <class SphereLine, class Curve>
struct SphereLineCurveDistance {
    const SphereLine& sphereLine;
    const Curve& curve;
    double operator()(const Parameters<2>& x) const
    {
        return length(curve.PointAt(x[1]) - sphereLine.AxisPointAt(x[0]));
    }
};

template <class SphereLine, class Curve>
void SetUpSphereLineAndCurve(ContactMinimizers<2>& set, const SphereLine& sphereLine, const Curve& curve)
{
    const ParameterRange ranges[] = {SphereLineAxisRange(sphereLine),
                                     SearchableRange(CurveRange(curve), unboundedFallback)};
    set.SetUp(ranges);
}

// The start samples, then local searches from them and from both ends and the middle of the axis against
// four points along the curve: a segment and a curve often have a second basin, or a minimum at an end of
// the axis, that the samples miss.
template <class SphereLine, class Curve>
bool SphereLineStartCurveParameters(ContactMinimizers<2>& set, const SphereLine& sphereLine, const Curve& curve,
                                    double& s, double& t)
{
    SphereLineCurveDistance<SphereLine, Curve> objective{sphereLine, curve};
    const ParameterRange& axis = set.tree->record.ranges[0];
    const ParameterRange& along = set.tree->record.ranges[1];
    std::array<Parameters<2>, 12> starts;
    std::size_t k = 0;
    for (const double a : {axis.lo, 0.5 * (axis.lo + axis.hi), axis.hi})
        for (int i = 0; i < 4; ++i)
            starts[k++] = Parameters<2>(a, along.lo + (along.hi - along.lo) * i / (along.kind == 2 ? 4.0 : 3.0));
    return SearchStartAmong<2>(set, objective, {s, t}, starts);
}

template <class SphereLine, class Curve>
bool SphereLineClosestCurveParameters(ContactMinimizers<2>& set, const SphereLine& sphereLine, const Curve& curve,
                                      double& s, double& t)
{
    SphereLineCurveDistance<SphereLine, Curve> objective{sphereLine, curve};
    return SearchClosest<2>(set, objective, {s, t});
}

}  // namespace Mekvora::Contact::Numerics
