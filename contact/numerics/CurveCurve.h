// Two curves: their closest parameters (s, t) by a two-parameter search over both curves' ranges.
#pragma once

#include "contact/numerics/GeometryAccess.h"
#include "contact/numerics/PairSearch.h"
#include "contact/numerics/PointProjections.h"

namespace Mekvora::Contact::Numerics {

// |first curve point at s - second curve point at t|, global points.
template <class First, class Second>
struct CurveCurveDistance {
    const First& first;
    const Second& second;
    double operator()(const Parameters<2>& x) const { return length(first.PointAt(x[0]) - second.PointAt(x[1])); }
};

template <class First, class Second>
void SetUpCurveAndCurve(ContactMinimizers<2>& set, const First& first, const Second& second)
{
    const ParameterRange ranges[] = {SearchableRange(CurveRange(first), unboundedFallback),
                                     SearchableRange(CurveRange(second), unboundedFallback)};
    set.SetUp(ranges);
}

template <class First, class Second>
bool StartParametersWithCurve(ContactMinimizers<2>& set, const First& first, const Second& second, double& s, double& t)
{
    CurveCurveDistance<First, Second> objective{first, second};
    return SearchStart<2>(set, objective, {s, t});
}

template <class First, class Second>
bool ClosestParametersWithCurve(ContactMinimizers<2>& set, const First& first, const Second& second, double& s,
                                double& t)
{
    CurveCurveDistance<First, Second> objective{first, second};
    return SearchClosest<2>(set, objective, {s, t});
}

}  // namespace Mekvora::Contact::Numerics
