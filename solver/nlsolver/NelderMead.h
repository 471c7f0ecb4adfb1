// Derivative-free simplex optimiser (reflection, expansion, contraction, shrink).
#pragma once

#include "solver/nlsolver/Optimizer.h"

namespace Mekvora::NLSolver {

class NelderMead : public Optimizer {
public:
    NelderMead(const ObjectiveData& objectiveData, std::int64_t variableCount, std::int64_t equalityCount,
               std::int64_t inequalityCount);
    OptimizerResult MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start) override;

    double simplexSize = 0.1;  // also how near an upper bound the simplex is turned downwards
    double reflectionCoefficient = 1.0;
    double expansionCoefficient = 2.0;
    double contractionCoefficient = 0.5;
};

}  // namespace Mekvora::NLSolver
