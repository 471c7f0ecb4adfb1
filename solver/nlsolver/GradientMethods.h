// First-order optimisers: steepest descent, Polak-Ribiere conjugate gradients and gradient descent with
// momentum, each a line search per iteration.
#pragma once

#include "solver/nlsolver/Optimizer.h"

namespace Mekvora::NLSolver {

class GradientDescent : public Optimizer {
public:
    using Optimizer::Optimizer;
    OptimizerResult MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start) override;
};

class ConjugateGradient : public Optimizer {
public:
    using Optimizer::Optimizer;
    OptimizerResult MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start) override;
};

class Momentum : public Optimizer {
public:
    using Optimizer::Optimizer;
    OptimizerResult MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start) override;
};

}  // namespace Mekvora::NLSolver
