#include "solver/nlsolver/LineSearch.h"

#include "solver/nlsolver/Optimizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Mekvora::NLSolver {

std::unique_ptr<LineSearch> CreateLineSearch(int kind, int univarMinimizerKind)
{
    switch (kind) {
    case 0: return std::make_unique<LineSearchExact>(univarMinimizerKind, 1e-4);
    case 1: return std::make_unique<LineSearchApproximate>(univarMinimizerKind);
    default: return nullptr;
    }
}

LineSearchExact::LineSearchExact(int univarMinimizerKind, double tolerance)
    : LineSearch(0, univarMinimizerKind),
      minimizer(CreateUnivarMinimizer(univarMinimizerKind, ScalarFunction(), tolerance)), tolerance(tolerance)
{
}

std::pair<Eigen::VectorXd, double> LineSearchExact::SearchMinimum(Optimizer* optimizer, const ScaledObjective& f,
                                                                  Eigen::VectorXd x, const Eigen::VectorXd& scale,
                                                                  Eigen::VectorXd d, std::uint64_t& evaluations, double,
                                                                  Eigen::VectorXd)
{
    const ScalarFunction phi = [&](double t) {
        ++evaluations;
        return optimizer->Evaluate(f, x + t * d, scale);
    };
    if (!minimizer)
        throw std::bad_function_call();
    minimizer->function = phi;
    const MinimumBracket bracket = BracketMinimum(phi, 0.0, 0.01);
    const UnivarMinimum best = minimizer->FindMinimum(bracket);
    minimizer->function = ScalarFunction();
    return {x + best.x * d, best.value};
}

std::pair<Eigen::VectorXd, double> LineSearchApproximate::SearchMinimum(Optimizer* optimizer, const ScaledObjective& f,
                                                                        Eigen::VectorXd x, const Eigen::VectorXd& scale,
                                                                        Eigen::VectorXd d, std::uint64_t& evaluations,
                                                                        double fx, Eigen::VectorXd gradient)
{
    const double slope = d.size() == 0 ? 0.0 : gradient.dot(d);
    double test = 0.0;
    for (Eigen::Index i = 0; i < x.size(); ++i)
        test = std::max(test, std::abs(d[i]) / std::max(std::abs(x[i]), 1.0));
    const double lambdaMin = std::numeric_limits<double>::epsilon() / test;
    double lambda = 1.0;
    double lambda2 = 0.0;
    double f2 = 0.0;
    for (;;) {
        const Eigen::VectorXd xNew = x + lambda * d;
        const double fNew = optimizer->Evaluate(f, xNew, scale);
        ++evaluations;
        if (lambda < lambdaMin)
            return {x, fNew};
        if (fNew <= fx + 1e-4 * lambda * slope)
            return {xNew, fNew};
        double next = 0.0;
        if (lambda == 1.0) {
            next = -slope / (2.0 * (fNew - fx - slope));
        } else {
            const double rhs1 = fNew - fx - lambda * slope;
            const double rhs2 = f2 - fx - lambda2 * slope;
            const double a = (rhs1 / (lambda * lambda) - rhs2 / (lambda2 * lambda2)) / (lambda - lambda2);
            const double b =
                (lambda * rhs2 / (lambda2 * lambda2) - lambda2 * rhs1 / (lambda * lambda)) / (lambda - lambda2);
            if (a == 0.0) {
                next = -slope / (2.0 * b);
            } else {
                const double disc = b * b - 3.0 * a * slope;
                if (disc < 0.0)
                    next = 0.5 * lambda;
                else if (b <= 0.0)
                    next = (-b + std::sqrt(disc)) / (3.0 * a);
                else
                    next = -slope / (b + std::sqrt(disc));
            }
            next = std::min(next, 0.5 * lambda);
        }
        lambda2 = lambda;
        f2 = fNew;
        // Written so that a trial value that is not a number (which makes next NaN) still shrinks the
        // step; otherwise the search would never end.
        lambda = next > 0.1 * lambda ? next : 0.1 * lambda;
    }
}

}  // namespace Mekvora::NLSolver
