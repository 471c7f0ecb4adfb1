#include "solver/nlsolver/GradientFrame.h"

#include <algorithm>
#include <cmath>

namespace Mekvora::NLSolver {
namespace {

// A step that left the point where it was: the forward-difference gradient shows no way down. At a minimum
// that need not mean the tolerance is met, for that gradient is off by h f''/2 even where the slope is zero,
// and at a corner of the objective (a sum of distances at an exact fit) it is the slope of one side; a run
// standing there went on to its limit and reported the parameters unsettled. The gradient is taken again by
// central differences: within the tolerance, the point is the optimum; otherwise the steepest descent along
// it is tried, and where that cannot move the point either, no difference finds a way down and the variables
// have settled. A move, however short (towards a corner, along a flat valley the forward difference could not
// see), goes on from the new point.
std::optional<OptimizerResult> CheckStandStill(Optimizer& optimizer, const ScaledObjective& f, GradientFrameState& s)
{
    const Eigen::VectorXd gc = optimizer.CentralGradient(f, s.x, optimizer.scale);
    const double ec = gc.norm();
    if (std::isnan(ec))
        return std::nullopt;
    if (!(ec - kMargin > optimizer.tolerance))
        return OptimizerResult{true, NLSolverMessages::OptimumFound, s.x, ec};
    auto [point, value] = optimizer.SearchAlongDirection(f, s.x, optimizer.scale, -gc, s.value, gc);
    if (point.size() != s.x.size() || !(value < s.value) || IdenticalPoints(point, s.x))
        return OptimizerResult{true, NLSolverMessages::OptimumFound, s.x, ec};
    s.x = point;
    return std::nullopt;
}

}  // namespace

OptimizerResult RunGradientFrame(Optimizer& optimizer, const ScaledObjective& f, const Eigen::VectorXd& y0,
                                 const GradientFrameStep& step, const GradientFrameBookkeeping& bookkeeping)
{
    GradientFrameState s;
    s.x = y0;
    std::tie(s.g, s.value) = optimizer.Gradient(f, s.x, optimizer.scale, &s.slopes);
    s.e = s.g.norm();
    if (optimizer.callbackData)
        optimizer.ReportProgress(y0, s.value, s.e, optimizer.constraintViolation);
    int creepingSteps = 0;
    bool stepped = false;
    for (;;) {
        // A gradient norm that is not a number would pass every tolerance test below.
        if (std::isnan(s.e))
            return {false, NLSolverMessages::ObjectiveFunctionFailed, s.x, s.e};
        bool standing = false;
        const Eigen::VectorXd before = s.x;
        const double valueBefore = s.value;
        if (!(s.e - kMargin > optimizer.tolerance)) {
            if (!stepped || optimizer.LimitsReached())
                return {true, NLSolverMessages::OptimumFound, s.x, s.e};
            // The forward difference's error of h f''/2 can cancel a slope as well: along a flat valley with
            // steep walls (100 (x - y)^2 + 1e-4 (x + y - 2)^2 at x + y = 1.5) it is as large as the slope, and
            // a run ended there as an optimum, 0.35 from it. Where the test passes after a step, the central
            // difference confirms it; where it does not, the search goes on along it.
            const double e = s.e;
            if (auto settled = CheckStandStill(optimizer, f, s))
                return {true, NLSolverMessages::OptimumFound, std::get<2>(*settled), e};
            // A central difference without a number confirms nothing and leaves the point: the forward test
            // stands.
            if (IdenticalPoints(s.x, before))
                return {true, NLSolverMessages::OptimumFound, s.x, e};
        } else {
            if (optimizer.LimitsReached())
                return {false, NLSolverMessages::ParameterAccuracyNotReached, s.x, s.e};
            if (auto ended = step(s))
                return *ended;
            stepped = true;
            standing = IdenticalPoints(s.x, before);
        }
        if (!standing) {
            std::tie(s.g, s.value) = optimizer.Gradient(f, s.x, optimizer.scale, &s.slopes);
            s.e = s.g.norm();
            // Two steps in a row too short to tell from none, each lowering the value by no more than
            // rounding, stand as well: the forward difference has lost its way there and the iterate only
            // creeps. (A single one is often followed by a good step, as conjugate directions restart.)
            const double settle = std::min(optimizer.tolerance, optimizer.stepTolerance);
            const bool creeping = !((s.x - before).norm() - kMargin > settle) &&
                                  !(s.value < valueBefore - kMargin * std::min(1.0, std::abs(valueBefore)));
            creepingSteps = creeping ? creepingSteps + 1 : 0;
            standing = creepingSteps >= 2;
        }
        if (standing) {
            creepingSteps = 0;
            if (auto settled = CheckStandStill(optimizer, f, s))
                return *settled;
            std::tie(s.g, s.value) = optimizer.Gradient(f, s.x, optimizer.scale, &s.slopes);
            s.e = s.g.norm();
        }
        if (bookkeeping)
            bookkeeping(s);
        ++Optimizer::iterationCount;
        if (optimizer.callbackData)
            optimizer.ReportProgress(s.x, s.value, s.e, optimizer.constraintViolation);
    }
}

bool HessianUsable(const Eigen::MatrixXd& M)
{
    const double det = M.size() == 0 ? 1.0 : M.partialPivLu().determinant();
    return det - kMargin > 0.0;
}

}  // namespace Mekvora::NLSolver
