/*
 * Three descent methods that differ in the direction or starting point of the line search. Each
 * hands RunGradientFrame a step that moves s.x; the frame then takes the gradient there and tests
 * convergence. Conjugate gradients and momentum add bookkeeping, which prepares the next step from
 * that new gradient or point through captured locals, so their history starts afresh with each
 * call.
 */
#include "solver/nlsolver/GradientMethods.h"

#include "solver/nlsolver/GradientFrame.h"

#include <cmath>

namespace Mekvora::NLSolver {

OptimizerResult GradientDescent::MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start)
{
    return RunGradientFrame(
        *this, f, start,
        [&](GradientFrameState& s) -> std::optional<OptimizerResult> {
            const Eigen::VectorXd previous = s.x;
            // s.e is the norm of s.g, so the search gets a unit vector: (3, 4) gives (-0.6, -0.8).
            const Eigen::VectorXd direction = -s.g / s.e;
            s.x = SearchAlongDirection(f, previous, scale, direction, s.value, s.g).first;
            return std::nullopt;
        },
        nullptr);
}

OptimizerResult ConjugateGradient::MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start)
{
    Eigen::VectorXd d, previousDirection, previousGradient;
    bool first = true;
    return RunGradientFrame(
        *this, f, start,
        [&](GradientFrameState& s) -> std::optional<OptimizerResult> {
            if (first) {
                d = -s.g;
                first = false;
            }
            const Eigen::VectorXd previous = s.x;
            previousDirection = d;
            previousGradient = s.g;
            s.x = SearchAlongDirection(f, previous, scale, previousDirection, s.value, previousGradient).first;
            return std::nullopt;
        },
        [&](GradientFrameState& s) {
            // Bookkeeping runs only once a step has filled previousGradient. With that at (2, 0)
            // and s.g at (0, 1), beta is 1/4.
            double beta = s.g.dot(s.g - previousGradient) / previousGradient.dot(previousGradient);
            // The negated test also catches NaN; zero restarts along steepest descent.
            if (!(beta > 0.0))
                beta = 0.0;
            d = beta * previousDirection - s.g;
        });
}

OptimizerResult Momentum::MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start)
{
    // Displacement over the last iteration, including a move the frame itself makes at a
    // standstill.
    Eigen::VectorXd v = Eigen::VectorXd::Zero(start.size());
    Eigen::VectorXd previous;
    return RunGradientFrame(
        *this, f, start,
        [&](GradientFrameState& s) -> std::optional<OptimizerResult> {
            previous = s.x;
            // After a move from 1 to 3, v is 2 and the search starts at 4.6.
            const Eigen::VectorXd shifted = previous + 0.8 * v;
            auto [point, value] = SearchAlongDirection(f, shifted, scale, -s.g, s.value, s.g);
            // Where the search from the shifted point finds nothing better than the previous iterate it
            // hands back the shifted point; taking it would let the iterates swing ever wider. The
            // iteration then restarts from the previous point without momentum.
            if (v.size() > 0 && !v.isZero() && point.size() > 0 && !(value < s.value))
                point = SearchAlongDirection(f, previous, scale, -s.g, s.value, s.g).first;
            s.x = point;
            return std::nullopt;
        },
        [&](GradientFrameState& s) { v = s.x - previous; });
}

}  // namespace Mekvora::NLSolver
