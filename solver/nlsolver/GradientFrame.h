// The iteration frame shared by the gradient and Newton-type optimisers: forward-difference gradient at
// every iterate, its norm as the convergence measure, limit tests and progress reports.
#pragma once

#include "solver/nlsolver/Optimizer.h"

#include <optional>

namespace Mekvora::NLSolver {

struct GradientFrameState {
    Eigen::VectorXd x;
    Eigen::VectorXd g;
    // g with the components the bounds leave out of it (Optimizer::Gradient).
    Eigen::VectorXd slopes;
    double value = 0.0;
    double e = 0.0;
};

// step moves state.x (or ends the run with a result); bookkeeping runs after the new gradient.
using GradientFrameStep = std::function<std::optional<OptimizerResult>(GradientFrameState& state)>;
using GradientFrameBookkeeping = std::function<void(GradientFrameState& state)>;

OptimizerResult RunGradientFrame(Optimizer& optimizer, const ScaledObjective& f, const Eigen::VectorXd& y0,
                                 const GradientFrameStep& step, const GradientFrameBookkeeping& bookkeeping);

// The determinant test of the Newton-type steps: a determinant that is not above the margin (negative
// ones and NaN included) counts as singular.
bool HessianUsable(const Eigen::MatrixXd& M);

}  // namespace Mekvora::NLSolver
