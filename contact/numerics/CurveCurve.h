// Two curves: their closest parameters (s, t) by a two-parameter search over both curves' ranges.
#pragma once

#include "contact/numerics/GeometryAccess.h"
#include "contact/numerics/PairSearch.h"
#include "contact/numerics/PointProjections.h"

#include <cmath>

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

// Newton's method on the two closest-point conditions (p1 - p2) . C1'(s) = 0 and (p1 - p2) . C2'(t) = 0 from
// the minimisers' (s, t), with first and second derivatives by central differences of the points. The minimisers stop
// on a spread or a step of "distance_tolerance" in the parameters, which leaves the distance off by up to
// about that much; Newton's method meets the conditions to rounding. A parameter on a bound whose slope leads
// out stays there. Each step is taken only where it lowers the distance, so the result is never worse.
template <class First, class Second>
void PolishCurveCurveParameters(const First& first, const Second& second, double& s, double& t)
{
    const ParameterRange* ranges[] = {&CurveRange(first), &CurveRange(second)};
    auto distanceAt = [&](double a, double b) { return length(first.PointAt(a) - second.PointAt(b)); };
    auto onBound = [](const ParameterRange& r, double x, double slope) {
        if (r.kind != ParameterRange::Bounded)
            return false;
        return (x <= r.lo && slope > 0.0) || (x >= r.hi && slope < 0.0);
    };
    constexpr double h1 = 1e-5;  // first derivatives: truncation and rounding both near 1e-11
    constexpr double h2 = 1e-4;  // second derivatives: both near 1e-8, ample for the Newton matrix
    auto derivatives = [](const auto& curve, double u, Vector3& d1, Vector3& d2) {
        const Vector3 p = curve.PointAt(u);
        d1 = (curve.PointAt(u + h1) - curve.PointAt(u - h1)) * (0.5 / h1);
        d2 = (curve.PointAt(u + h2) - p * 2.0 + curve.PointAt(u - h2)) * (1.0 / (h2 * h2));
    };
    double x[2] = {s, t};
    double best = distanceAt(s, t);
    for (int iteration = 0; iteration < 20 && std::isfinite(best) && best > 0.0; ++iteration) {
        const Vector3 r = first.PointAt(x[0]) - second.PointAt(x[1]);
        Vector3 a, aa, b, bb;
        derivatives(first, x[0], a, aa);
        derivatives(second, x[1], b, bb);
        // Gradient and Hessian of |r|^2 / 2.
        double g[2] = {dot(r, a), -dot(r, b)};
        double H[2][2] = {{dot(a, a) + dot(r, aa), -dot(a, b)}, {-dot(a, b), dot(b, b) - dot(r, bb)}};
        bool fixed[2] = {onBound(*ranges[0], x[0], g[0]), onBound(*ranges[1], x[1], g[1])};
        double step[2] = {0.0, 0.0};
        if (!fixed[0] && !fixed[1]) {
            const double det = H[0][0] * H[1][1] - H[0][1] * H[1][0];
            if (!(H[0][0] > 0.0) || !(det > 0.0))
                return;
            step[0] = -(H[1][1] * g[0] - H[0][1] * g[1]) / det;
            step[1] = -(H[0][0] * g[1] - H[1][0] * g[0]) / det;
        } else {
            for (int i = 0; i < 2; ++i) {
                if (fixed[i])
                    continue;
                if (!(H[i][i] > 0.0))
                    return;
                step[i] = -g[i] / H[i][i];
            }
        }
        bool improved = false;
        for (int halving = 0; halving < 10 && !improved; ++halving) {
            double y[2] = {x[0] + step[0], x[1] + step[1]};
            ClampToRange(*ranges[0], y[0]);
            ClampToRange(*ranges[1], y[1]);
            const double d = distanceAt(y[0], y[1]);
            if (d < best) {
                best = d;
                x[0] = y[0];
                x[1] = y[1];
                improved = true;
            }
            step[0] *= 0.5;
            step[1] *= 0.5;
        }
        if (!improved)
            break;
    }
    s = x[0];
    t = x[1];
}

template <class First, class Second>
bool ClosestParametersWithCurve(ContactMinimizers<2>& set, const First& first, const Second& second, double& s,
                                double& t)
{
    CurveCurveDistance<First, Second> objective{first, second};
    const bool converged = SearchClosest<2>(set, objective, {s, t});
    try {
        PolishCurveCurveParameters(first, second, s, t);
    } catch (...) {
        // A curve that can not be evaluated a little beyond its ends keeps the minimisers' result.
    }
    return converged;
}

}  // namespace Mekvora::Contact::Numerics
