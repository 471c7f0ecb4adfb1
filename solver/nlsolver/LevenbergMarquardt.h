// Damped quasi-Newton optimiser: BFGS model of the Hessian, steps from (B + lambda I) d = -g with the
// damping raised until a step lowers the value.
#pragma once

#include "solver/nlsolver/Optimizer.h"

namespace Mekvora::NLSolver {

class LevenbergMarquardt : public Optimizer {
public:
    LevenbergMarquardt(const ObjectiveData& objectiveData, std::int64_t variableCount, std::int64_t equalityCount,
                       std::int64_t inequalityCount);
    OptimizerResult MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start) override;

    double initialDamping = 10000.0;
    double dampingDecrease = 0.25;
    double dampingIncrease = 2.0;
};

}  // namespace Mekvora::NLSolver
