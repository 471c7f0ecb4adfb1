// Second-order optimisers: Newton with a full step or a damped (line-searched) step from a
// central-difference Hessian, and BFGS quasi-Newton.
#pragma once

#include "solver/nlsolver/Optimizer.h"

namespace Mekvora::NLSolver {

class OptModifiedNewton : public Optimizer {
public:
    using Optimizer::Optimizer;
    OptimizerResult MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start) override;
};

class OptDampedNewton : public Optimizer {
public:
    using Optimizer::Optimizer;
    OptimizerResult MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start) override;
};

class OptQuasiNewton : public Optimizer {
public:
    using Optimizer::Optimizer;
    OptimizerResult MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start) override;
};

}  // namespace Mekvora::NLSolver
