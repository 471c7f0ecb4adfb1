#include "solver/nlsolver/NewtonMethods.h"

#include "solver/nlsolver/GradientFrame.h"

#include <vector>

namespace Mekvora::NLSolver {
namespace {

OptimizerResult NewtonFrame(Optimizer& opt, const ScaledObjective& f, const Eigen::VectorXd& y0, bool fullStep)
{
    return RunGradientFrame(
        opt, f, y0,
        [&](GradientFrameState& s) -> std::optional<OptimizerResult> {
            const Eigen::VectorXd previous = s.x;
            auto [unused, g, H] = opt.GradientAndHessian(f, previous, opt.scale);
            // A variable on its clamping bound whose slope pushes it outwards cannot move: it takes no part in
            // the step, and the Newton system is solved for the others alone (their curvature across the
            // bound would otherwise send them to the minimum beyond it, not to the one on the bound).
            const std::vector<Eigen::Index> free = opt.FreeVariables(previous, g, opt.scale);
            Eigen::VectorXd N;
            if (free.size() == static_cast<std::size_t>(g.size())) {
                if (!HessianUsable(H))
                    return OptimizerResult{false, NLSolverMessages::ZeroHessianDeterminant, y0, s.e};
                N = -(H.inverse() * g);
            } else {
                const Eigen::MatrixXd HF = H(free, free);
                const Eigen::VectorXd gF = g(free);
                if (!HessianUsable(HF))
                    return OptimizerResult{false, NLSolverMessages::ZeroHessianDeterminant, y0, s.e};
                N = Eigen::VectorXd::Zero(g.size());
                N(free) = -(HF.inverse() * gF);
                g.setZero();
                g(free) = gF;
            }
            if (g.dot(N) < -kMargin) {
                if (fullStep) {
                    // The full step may overshoot a bound; beyond it the objective is flat in that variable
                    // and the next Hessian singular, so the step ends on the bound.
                    s.x = previous + N;
                    opt.ClampScaled(s.x, opt.scale);
                } else {
                    s.x = opt.SearchAlongDirection(f, previous, opt.scale, N, s.value, g).first;
                }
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
    Eigen::VectorXd previous, previousGradient, previousSlopes;
    return RunGradientFrame(
        *this, f, start,
        [&](GradientFrameState& s) -> std::optional<OptimizerResult> {
            previous = s.x;
            previousGradient = s.g;
            previousSlopes = s.slopes;
            // A variable held by its bound takes no part in the step: the quasi-Newton system is solved for the
            // others alone, or their coupling with it in B would pull it off the bound, uphill.
            const std::vector<Eigen::Index> free = FreeVariables(s.x, s.slopes, scale);
            Eigen::VectorXd d;
            if (free.size() == static_cast<std::size_t>(s.x.size())) {
                if (!HessianUsable(B))
                    return OptimizerResult{false, NLSolverMessages::ZeroHessianDeterminant, start, s.e};
                d = -(B.inverse() * previousGradient);
            } else {
                const Eigen::MatrixXd BF = B(free, free);
                if (!HessianUsable(BF))
                    return OptimizerResult{false, NLSolverMessages::ZeroHessianDeterminant, start, s.e};
                d = Eigen::VectorXd::Zero(s.x.size());
                if (!free.empty())
                    d(free) = -(BF.inverse() * Eigen::VectorXd(previousGradient(free)));
            }
            s.x = SearchAlongDirection(f, previous, scale, d, s.value, previousGradient).first;
            return std::nullopt;
        },
        [&](GradientFrameState& s) {
            const Eigen::VectorXd sv = s.x - previous;
            // The secant pair takes every slope, those the bounds leave out of the gradient included: they
            // carry the curvature across the bound.
            const Eigen::VectorXd y = s.slopes - previousSlopes;
            const Eigen::VectorXd Bs = B * sv;
            // Without positive curvature (y.s > 0) the update makes B indefinite and the next determinant
            // test ends the whole run at its start point; such a pair is skipped instead.
            if (y.dot(sv) > 0.0 && sv.dot(Bs) > 0.0) {
                B = B - Bs * Bs.transpose() / sv.dot(Bs) + y * y.transpose() / y.dot(sv);
            }
        });
}

}  // namespace Mekvora::NLSolver
