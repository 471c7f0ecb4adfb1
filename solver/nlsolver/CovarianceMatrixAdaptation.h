// Evolution-strategy optimiser: samples a population from a normal distribution and adapts its mean,
// step size and covariance (weighted recombination, cumulative step-size control, rank-one and rank-mu
// updates).
#pragma once

#include "solver/nlsolver/Optimizer.h"

namespace Mekvora::NLSolver {

class CovarianceMatrixAdaptation : public Optimizer {
public:
    CovarianceMatrixAdaptation(const ObjectiveData& objectiveData, std::int64_t variableCount,
                               std::int64_t equalityCount, std::int64_t inequalityCount);
    // The measure of the result is the final step size.
    OptimizerResult MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start) override;

    double initialStepSize = 0.5;
};

}  // namespace Mekvora::NLSolver
