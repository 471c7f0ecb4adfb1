// The small root finder of parameterised surfaces and curves: Broyden's quasi-Newton method on a
// finite-difference Jacobian, for one or two parameters kept in their ranges.
//
// The finder itself is constant after it is built (ranges, tolerance, evaluation limit); every solve keeps its
// own evaluation counter, so one geometry can be solved from several threads at once.
#pragma once

#include <Eigen/Dense>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

#include "geometry/StartPointSearch.h"

namespace Mekvora::Contact::Geometry {

// The outcome of one solve: the norm of the last residual, the parameters reached, whether the residual ended
// within tolerance, and how many residual evaluations the solve took.
template <int N>
struct RootFinderResult {
    double value = 0;
    std::array<double, N> parameters{};
    bool converged = false;
    std::int64_t evaluations = 0;
};

class BroydenRootFinder {
public:
    static constexpr double Step = 1e-6;   // finite-difference step per parameter
    static constexpr double Slack = 1e-8;  // added to the tolerance in every test

    // Reads the calculation settings: tolerance `zero`, evaluation limit `distance_max_iter`.
    explicit BroydenRootFinder(std::span<const ParameterRange> ranges);

    // A new finder over the ranges replaces the one in the holder.
    static void Create(std::unique_ptr<BroydenRootFinder>& holder, std::span<const ParameterRange> ranges)
    {
        holder = std::make_unique<BroydenRootFinder>(ranges);
    }

    // Seeks x with F(x) = 0 from x0. F(const double* x, double* f) is called with parameters already brought
    // into the ranges. Converged only when the last residual's norm is within tolerance + Slack; a solve ended by
    // the evaluation limit or by a vanishing step away from a root reports false.
    template <int N, class Residual>
    RootFinderResult<N> Solve(Residual&& residual, const std::array<double, N>& x0) const;

    const ParameterRange* Ranges() const { return ranges.data(); }
    std::int64_t ParameterCount() const { return parameterCount; }
    std::int64_t IterationLimit() const { return iterationLimit; }
    double Tolerance() const { return tolerance; }

private:
    template <int N>
    void Clamp(std::array<double, N>& x) const
    {
        if constexpr (N == 1) {
            ClampCurveParameter(ranges.data(), ranges.size(), x[0]);
        } else {
            ClampSurfaceParameters(ranges.data(), ranges.size(), x[0], x[1]);
        }
    }

    StartPointSearch::Ranges ranges;
    std::int64_t parameterCount = 0;
    std::int64_t iterationLimit = 0;
    double tolerance = 0;
};

template <int N, class Residual>
RootFinderResult<N> BroydenRootFinder::Solve(Residual&& residual, const std::array<double, N>& x0) const
{
    using Vec = Eigen::Matrix<double, N, 1>;
    using Mat = Eigen::Matrix<double, N, N>;
    RootFinderResult<N> result;
    std::int64_t count = 0;
    auto evaluate = [&](std::array<double, N>& x, Vec& f) {
        ++count;
        Clamp<N>(x);
        residual(static_cast<const double*>(x.data()), f.data());
    };

    std::array<double, N> x = x0;
    Vec f;
    evaluate(x, f);
    if (f.norm() - Slack <= tolerance) {
        result.value = f.norm();
        result.parameters = x0;
        result.converged = true;
        result.evaluations = count;
        return result;
    }

    // Jacobian by finite differences at the clamped start; a coordinate that lands on the upper bound of its
    // range takes its column from the step below instead.
    Vec f0;
    evaluate(x, f0);
    Mat J;
    for (int i = 0; i < N; ++i) {
        std::array<double, N> xi = x;
        xi[i] += Step;
        Vec fi;
        evaluate(xi, fi);
        if (i < static_cast<int>(ranges.size()) && xi[i] == ranges[i].hi) {
            xi = x;
            xi[i] -= Step;
            evaluate(xi, fi);
            J.col(i) = (f0 - fi) / Step;
        } else {
            J.col(i) = (fi - f0) / Step;
        }
    }

    f = f0;
    double stepLength = std::numeric_limits<double>::infinity();
    while (stepLength > tolerance + Slack && count < iterationLimit) {
        const Vec s = J.fullPivLu().solve(f);
        std::array<double, N> xNew = x;
        for (int i = 0; i < N; ++i) {
            xNew[i] -= std::isfinite(s[i]) ? s[i] : 0.0;
        }
        Vec fNew;
        evaluate(xNew, fNew);
        Vec dx;
        for (int i = 0; i < N; ++i) {
            dx[i] = xNew[i] - x[i];
        }
        const double dd = dx.squaredNorm();
        if (dd > 0) {
            J += (fNew - f - J * dx) * dx.transpose() / dd;
        }
        x = xNew;
        f = fNew;
        stepLength = std::sqrt(dd);
        if (f.norm() - Slack <= tolerance) {
            break;
        }
    }
    result.value = f.norm();
    result.parameters = x;
    result.converged = result.value - Slack <= tolerance;
    result.evaluations = count;
    return result;
}

}  // namespace Mekvora::Contact::Geometry
