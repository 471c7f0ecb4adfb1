#include "solver/nlsolver/NewtonMethods.h"

#include "solver/nlsolver/GradientFrame.h"

namespace Mekvora::NLSolver {
namespace {

OptimizerResult NewtonFrame(Optimizer& opt, const ScaledObjective& f, const Eigen::VectorXd& y0, bool fullStep)
{
    return RunGradientFrame(
        opt, f, y0,
        [&](GradientFrameState& s) -> std::optional<OptimizerResult> {
            const Eigen::VectorXd previous = s.x;
            const auto [unused, g, H] = opt.GradientAndHessian(f, previous, opt.scale);
            if (!HessianUsable(H))
                return OptimizerResult{false, NLSolverMessages::ZeroHessianDeterminant, y0, s.e};
            const Eigen::VectorXd N = -(H.inverse() * g);
            if (g.dot(N) < -kMargin) {
                if (fullStep)
                    s.x = previous + N;
                else
                    s.x = opt.SearchAlongDirection(f, previous, opt.scale, N, s.value, g).first;
            } else {
                s.x = opt.SearchAlongDirection(f, previous, opt.scale, -g, s.value, g).first;
            }
            return std::nullopt;
        },
        nullptr);
}

}  // namespace

OptimizerResult OptModifiedNewton::MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start)
{
    return NewtonFrame(*this, f, start, true);
}

OptimizerResult OptDampedNewton::MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start)
{
    return NewtonFrame(*this, f, start, false);
}

OptimizerResult OptQuasiNewton::MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start)
{
    Eigen::MatrixXd B = Eigen::MatrixXd::Identity(start.size(), start.size());
    Eigen::VectorXd previous, previousGradient;
    return RunGradientFrame(
        *this, f, start,
        [&](GradientFrameState& s) -> std::optional<OptimizerResult> {
            previous = s.x;
            previousGradient = s.g;
            if (!HessianUsable(B))
                return OptimizerResult{false, NLSolverMessages::ZeroHessianDeterminant, start, s.e};
            const Eigen::VectorXd d = -(B.inverse() * previousGradient);
            s.x = SearchAlongDirection(f, previous, scale, d, s.value, previousGradient).first;
            return std::nullopt;
        },
        [&](GradientFrameState& s) {
            const Eigen::VectorXd sv = s.x - previous;
            const Eigen::VectorXd y = s.g - previousGradient;
            const Eigen::VectorXd Bs = B * sv;
            // Without positive curvature (y.s > 0) the update makes B indefinite and the next determinant
            // test ends the whole run at its start point; such a pair is skipped instead.
            if (y.dot(sv) > 0.0 && sv.dot(Bs) > 0.0) {
                B = B - Bs * Bs.transpose() / sv.dot(Bs) + y * y.transpose() / y.dot(sv);
            }
        });
}

}  // namespace Mekvora::NLSolver
