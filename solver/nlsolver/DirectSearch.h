// Derivative-free searches along the coordinates: cyclic coordinate search with an exact line search
// per axis, and the Hooke-Jeeves pattern search.
#pragma once

#include "solver/nlsolver/Optimizer.h"

namespace Mekvora::NLSolver {

class CoordinateSearch : public Optimizer {
public:
    using Optimizer::Optimizer;
    OptimizerResult MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start) override;
};

class HookeJeeves : public Optimizer {
public:
    HookeJeeves(const ObjectiveData& objectiveData, std::int64_t variableCount, std::int64_t equalityCount,
                std::int64_t inequalityCount)
        : Optimizer(9, true, objectiveData, variableCount, equalityCount, inequalityCount)
    {
    }
    OptimizerResult MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start) override;

    std::uint64_t maxSearchIterations = 1000;
};

}  // namespace Mekvora::NLSolver
