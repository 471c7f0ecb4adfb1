// Creation of an optimiser by its method number (the number the analysis commands store).
#pragma once

#include "solver/nlsolver/Optimizer.h"

#include <memory>

namespace Mekvora::NLSolver {

// 0 coordinate search, 1 gradient descent, 2 conjugate gradients, 3 momentum, 4 modified Newton,
// 5 damped Newton, 6 quasi-Newton, 7 Levenberg-Marquardt, 8 CMA-ES, 9 Hooke-Jeeves, 10 Nelder-Mead,
// 11 tree search, 12 interior point; empty for any other kind.
std::unique_ptr<Optimizer> CreateOptimizer(int kind, const ObjectiveData& objectiveData, std::int64_t variableCount,
                                           std::int64_t equalityCount, std::int64_t inequalityCount);

}  // namespace Mekvora::NLSolver
