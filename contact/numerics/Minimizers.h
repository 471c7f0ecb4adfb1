// The local minimisers of the contact numerics: a downhill simplex (the primary), a quasi-Newton method
// with a backtracking line search (the secondary), and the set of the two with the start search that
// one geometry pair owns. Fixed-size templates over the parameter count N (1 to 4): an objective call and
// a minimisation allocate nothing.
//
// Why their own templates and not the optimisers of solver/nlsolver: those work on dynamic vectors with
// scaling, constraints and messages for the run's optimisation tasks, while a pair minimises one to four
// parameters at every evaluation of every step, where an allocation per call and any change of the
// evaluation order, tolerances or clamping would change the contact results the pairs rely on.
#pragma once

#include "contact/numerics/ParameterRanges.h"

#include <Eigen/Core>
#include <Eigen/LU>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace Mekvora::Contact::Numerics {

template <int N>
using Parameters = Eigen::Matrix<double, N, 1>;

template <int N>
struct MinimizationResult {
    // A convergence measure, not the objective value: the smaller of the spread of the simplex values and
    // its change, or of the gradient norm and the last step length; +infinity after an exception.
    double value = std::numeric_limits<double>::infinity();
    Parameters<N> parameters = Parameters<N>::Zero();
    // For the quasi-Newton method also true when a line search made no progress (step 0): the run then
    // stops at the unchanged point as converged. Callers rely on this, so it is kept.
    bool converged = false;
};

// Ranges, tolerance and counters shared by the simplex, the quasi-Newton method and the start search.
template <int N>
class MinimizerBase {
public:
    static_assert(N >= 1 && N <= 4, "one to four parameters");

    explicit MinimizerBase(RangeSpan list)
        : ranges(list.begin(), list.end()), tolerance(DistanceTolerance()), parameterCount(list.size())
    {
    }

    // Brings x into the ranges in place (one period at most for a periodic range).
    void ClampParameters(Parameters<N>& x) const
    {
        const std::size_t count = std::min<std::size_t>(ranges.size(), N);
        for (std::size_t i = 0; i < count; ++i)
            ClampToRange(ranges[i], x[static_cast<Eigen::Index>(i)]);
    }

    // Counts one evaluation; the objective sees a clamped copy of x.
    template <class Objective>
    double Evaluate(Objective& objective, const Parameters<N>& x)
    {
        ++evaluationCount;
        Parameters<N> clamped = x;
        ClampParameters(clamped);
        return objective(clamped);
    }

    // Forward differences with step 1e-6: n + 1 counted evaluations. Within one step of the upper end of a
    // bounded range the forward step reads the clamped value, a slope of zero, which keeps the search on the
    // bound however much lower the values are just inside it; there the slope is taken backwards. On or beyond
    // the bound it is kept only where it leads inside (positive). Short of the bound a slope leading out is
    // kept too: zeroed, it would stop the search up to one step short of a minimum on the bound, a distance off
    // by the slope times that gap.
    template <class Objective>
    double ValueAndGradient(Objective& objective, const Parameters<N>& x, Parameters<N>& gradient)
    {
        const double f0 = Evaluate(objective, x);
        for (int i = 0; i < N; ++i) {
            Parameters<N> shifted = x;
            const bool atUpperEnd = static_cast<std::size_t>(i) < ranges.size() &&
                                    ranges[static_cast<std::size_t>(i)].kind == ParameterRange::Bounded &&
                                    x[i] + 1e-6 > ranges[static_cast<std::size_t>(i)].hi;
            const double h = atUpperEnd ? -1e-6 : 1e-6;
            shifted[i] += h;
            gradient[i] = (Evaluate(objective, shifted) - f0) / h;
            if (atUpperEnd && gradient[i] < 0.0 && x[i] >= ranges[static_cast<std::size_t>(i)].hi)
                gradient[i] = 0.0;
        }
        return f0;
    }

    RangeList ranges;
    double tolerance;
    std::uint64_t parameterCount;
    std::uint64_t evaluationCount = 0;
    std::uint64_t evaluationLimit = 0;
};

// Population standard deviation of the simplex values.
template <int N>
double ValueSpread(const Eigen::Matrix<double, N + 1, 1>& f)
{
    const double mean = f.sum() / (N + 1);
    return std::sqrt((f.array() - mean).square().sum() / (N + 1));
}

template <int N>
class SimplexMinimizer : public MinimizerBase<N> {
public:
    using MinimizerBase<N>::MinimizerBase;

    template <class Objective>
    MinimizationResult<N> Minimize(Objective& objective, const Parameters<N>& start);

    double initialStep = 0.1;
    double reflection = 1.0;
    double expansion = 2.0;
    double contraction = 0.5;

private:
    template <class Objective>
    MinimizationResult<N> Run(Objective& objective, const Parameters<N>& start);
};

template <int N>
class QuasiNewtonMinimizer;

// Backtracking along a descent direction with quadratic, then cubic interpolation; counts on the
// minimiser it is given and catches nothing.
struct BacktrackingLineSearch {
    template <int N, class Objective>
    Parameters<N> Search(Objective& objective, MinimizerBase<N>& minimizer, const Parameters<N>& x0,
                         const Parameters<N>& p, const Parameters<N>& g, double f0) const;
};

template <int N>
class QuasiNewtonMinimizer : public MinimizerBase<N> {
public:
    using MinimizerBase<N>::MinimizerBase;

    template <class Objective>
    MinimizationResult<N> Minimize(Objective& objective, const Parameters<N>& start);

    BacktrackingLineSearch lineSearch;

private:
    template <class Objective>
    MinimizationResult<N> Run(Objective& objective, const Parameters<N>& start);
};

// ---------------------------------------------------------------------------------------------------------

template <int N>
template <class Objective>
MinimizationResult<N> SimplexMinimizer<N>::Minimize(Objective& objective, const Parameters<N>& start)
{
    try {
        return Run(objective, start);
    } catch (...) {
        // Kernel evaluation failures and objective failures alike end the run, with the start kept.
        return {std::numeric_limits<double>::infinity(), start, false};
    }
}

template <int N>
template <class Objective>
MinimizationResult<N> SimplexMinimizer<N>::Run(Objective& objective, const Parameters<N>& x0)
{
    constexpr double slack = 1e-8;
    this->evaluationCount = 0;
    const double h = initialStep;

    // Build towards lower values where the start lies within one step of a bounded upper end.
    Parameters<N> sign = Parameters<N>::Ones();
    for (int j = 0; j < N && j < static_cast<int>(this->ranges.size()); ++j) {
        const ParameterRange& r = this->ranges[static_cast<std::size_t>(j)];
        const double offset = x0[j] - r.hi;
        if (r.kind != 2 && r.kind != 3 && -h <= offset && offset <= h)
            sign[j] = -1.0;
    }

    // A regular simplex with edge h.
    const double root = std::sqrt(static_cast<double>(N + 1));
    const double P = (root + N - 1) * h / (N * std::sqrt(2.0));
    const double Q = (root - 1) * h / (N * std::sqrt(2.0));
    std::array<Parameters<N>, N + 1> v;
    Eigen::Matrix<double, N + 1, 1> f;
    v[0] = x0;
    for (int i = 0; i < N; ++i) {
        v[i + 1] = x0;
        for (int j = 0; j < N; ++j)
            v[i + 1][j] += (j == i ? P : Q) * sign[j];
    }
    for (int k = 0; k <= N; ++k)
        f[k] = this->Evaluate(objective, v[k]);
    double spread = ValueSpread<N>(f);
    double change = std::numeric_limits<double>::infinity();
    int best = 0;

    for (;;) {
        if (this->tolerance >= spread - slack || this->tolerance >= change - slack)
            break;

        // Insertion sort that moves an entry only past strictly greater values.
        for (int i = 1; i <= N; ++i) {
            const double fi = f[i];
            const Parameters<N> vi = v[i];
            int j = i - 1;
            while (j >= 0 && f[j] > fi) {
                f[j + 1] = f[j];
                v[j + 1] = v[j];
                --j;
            }
            f[j + 1] = fi;
            v[j + 1] = vi;
        }

        Parameters<N> c = Parameters<N>::Zero();
        for (int k = 0; k < N; ++k)
            c += v[k];
        c /= N;

        const Parameters<N> xr = c + reflection * (c - v[N]);
        const double fr = this->Evaluate(objective, xr);
        if (fr < f[0] - slack) {
            const Parameters<N> xe = c + expansion * (xr - c);
            const double fe = this->Evaluate(objective, xe);
            if (fe < fr - slack) {
                v[N] = xe;
                f[N] = fe;
            } else {
                v[N] = xr;
                f[N] = fr;
            }
        } else if (fr <= f[N - 1] + slack) {
            v[N] = xr;
            f[N] = fr;
        } else {
            if (fr <= f[N] + slack) {
                v[N] = xr;
                f[N] = fr;
            }
            const Parameters<N> xc = c + contraction * (v[N] - c);
            const double fc = this->Evaluate(objective, xc);
            if (fc <= f[N] + slack) {
                v[N] = xc;
                f[N] = fc;
            } else {
                for (int k = 1; k <= N; ++k) {
                    v[k] = (v[0] + v[k]) * 0.5;
                    f[k] = this->Evaluate(objective, v[k]);
                }
            }
        }

        const double newSpread = ValueSpread<N>(f);
        change = std::abs(newSpread - spread);
        spread = newSpread;

        best = 0;
        for (int k = 1; k <= N; ++k) {
            if (f[k] < f[best])
                best = k;
        }
        if (this->evaluationCount > this->evaluationLimit)
            return {std::min(spread, change), v[best], false};
    }
    Parameters<N> result = v[best];
    this->ClampParameters(result);
    return {std::min(spread, change), result, true};
}

template <int N, class Objective>
Parameters<N> BacktrackingLineSearch::Search(Objective& objective, MinimizerBase<N>& minimizer, const Parameters<N>& x0,
                                             const Parameters<N>& p, const Parameters<N>& g, double f0) const
{
    const double slope = p.dot(g);
    double test = 0.0;
    for (int i = 0; i < N; ++i)
        test = std::max(test, std::abs(p[i]) / std::max(std::abs(x0[i]), 1.0));
    const double lambdaMin = std::ldexp(1.0, -52) / test;

    double lambda = 1.0;
    Parameters<N> x = x0 + p;
    double f = minimizer.Evaluate(objective, x);
    if (lambdaMin > 1.0)
        return x0;
    double lambda2 = 0.0;
    double f2 = 0.0;
    for (;;) {
        if (f <= f0 + 1e-4 * lambda * slope)
            return x;
        double t;
        if (lambda == 1.0) {
            t = -slope / (2.0 * (f - f0 - slope));
        } else {
            const double r1 = f - f0 - lambda * slope;
            const double r2 = f2 - f0 - lambda2 * slope;
            const double a = (r1 / (lambda * lambda) - r2 / (lambda2 * lambda2)) / (lambda - lambda2);
            const double b =
                (-lambda2 * r1 / (lambda * lambda) + lambda * r2 / (lambda2 * lambda2)) / (lambda - lambda2);
            if (a == 0.0) {
                t = -slope / (2.0 * b);
            } else {
                const double disc = b * b - 3.0 * a * slope;
                if (disc < 0.0)
                    t = 0.5 * lambda;
                else if (b <= 0.0)
                    t = (-b + std::sqrt(disc)) / (3.0 * a);
                else
                    t = -slope / (b + std::sqrt(disc));
            }
            t = std::min(t, 0.5 * lambda);
        }
        lambda2 = lambda;
        f2 = f;
        lambda = std::max(t, 0.1 * lambda);
        x = x0 + lambda * p;
        f = minimizer.Evaluate(objective, x);
        if (lambda < lambdaMin)
            return x0;
    }
}

template <int N>
template <class Objective>
MinimizationResult<N> QuasiNewtonMinimizer<N>::Minimize(Objective& objective, const Parameters<N>& start)
{
    try {
        return Run(objective, start);
    } catch (...) {
        return {std::numeric_limits<double>::infinity(), start, false};
    }
}

template <int N>
template <class Objective>
MinimizationResult<N> QuasiNewtonMinimizer<N>::Run(Objective& objective, const Parameters<N>& x0)
{
    constexpr double slack = 1e-8;
    using Matrix = Eigen::Matrix<double, N, N>;
    this->evaluationCount = 0;
    Parameters<N> x = x0;
    Parameters<N> g;
    double f = this->ValueAndGradient(objective, x, g);
    double step = std::numeric_limits<double>::infinity();
    Matrix B = Matrix::Identity();  // approximates the Hessian, not its inverse
    for (;;) {
        const double gradientNorm = g.norm();
        if (this->tolerance >= gradientNorm - slack || this->tolerance >= step - slack) {
            Parameters<N> result = x;
            this->ClampParameters(result);
            return {std::min(gradientNorm, step), result, true};
        }
        // Closed-form determinant and inverse for fixed sizes up to four.
        if (B.determinant() - slack <= 0.0)
            return {step, x, false};
        const Parameters<N> p = -(B.inverse() * g);
        const Parameters<N> xNew = lineSearch.Search(objective, *this, x, p, g, f);
        Parameters<N> gNew;
        f = this->ValueAndGradient(objective, xNew, gNew);
        const Parameters<N> s = xNew - x;
        const Parameters<N> y = gNew - g;
        step = s.norm();
        const Parameters<N> Bs = B * s;
        B = B - (Bs * Bs.transpose()) / s.dot(Bs) + (y * y.transpose()) / y.dot(s);
        x = xNew;
        g = gNew;
        if (this->evaluationCount > this->evaluationLimit)
            return {std::min(g.norm(), step), x, false};
    }
}

}  // namespace Mekvora::Contact::Numerics
