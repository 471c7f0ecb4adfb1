#include "solver/nlsolver/GradientFrame.h"

#include <cmath>

namespace Mekvora::NLSolver {

OptimizerResult RunGradientFrame(Optimizer& optimizer, const ScaledObjective& f, const Eigen::VectorXd& y0,
                                 const GradientFrameStep& step, const GradientFrameBookkeeping& bookkeeping)
{
    GradientFrameState s;
    s.x = y0;
    std::tie(s.g, s.value) = optimizer.Gradient(f, s.x, optimizer.scale, &s.slopes);
    s.e = s.g.norm();
    if (optimizer.callbackData)
        optimizer.ReportProgress(y0, s.value, s.e, optimizer.constraintViolation);
    for (;;) {
        // A gradient norm that is not a number would pass every tolerance test below.
        if (std::isnan(s.e))
            return {false, NLSolverMessages::ObjectiveFunctionFailed, s.x, s.e};
        if (!(s.e - kMargin > optimizer.tolerance))
            return {true, NLSolverMessages::OptimumFound, s.x, s.e};
        if (optimizer.LimitsReached())
            return {false, NLSolverMessages::ParameterAccuracyNotReached, s.x, s.e};
        if (auto ended = step(s))
            return *ended;
        std::tie(s.g, s.value) = optimizer.Gradient(f, s.x, optimizer.scale, &s.slopes);
        s.e = s.g.norm();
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
