// Grid search over the box of the variable bounds, refined level by level inside the best cell.
#pragma once

#include "solver/nlsolver/Optimizer.h"

namespace Mekvora::NLSolver {

class TreeSearch : public Optimizer {
public:
    TreeSearch(const ObjectiveData& objectiveData, std::int64_t variableCount, std::int64_t equalityCount,
               std::int64_t inequalityCount);
    // The start point is not read: the grid is laid over the bounds, which must all be finite.
    OptimizerResult MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start) override;

    std::uint64_t pointsPerAxis = 5;
    std::uint64_t levelCount = 3;
};

// All combinations of one value from each list, the last list varying fastest (ascending) and every
// earlier list traversed in descending order.
std::vector<std::vector<double>> cartesianProduct(const std::vector<std::vector<double>>& lists);

}  // namespace Mekvora::NLSolver
