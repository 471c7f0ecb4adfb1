// Primal-dual interior-point optimiser for constrained problems: Newton steps on the perturbed
// optimality conditions with slacks for the inequalities and a shrinking barrier parameter.
#pragma once

#include "solver/nlsolver/Optimizer.h"

namespace Mekvora::NLSolver {

class InteriorPoint : public Optimizer {
public:
    InteriorPoint(const ObjectiveData& objectiveData, std::int64_t variableCount, std::int64_t equalityCount,
                  std::int64_t inequalityCount);
    // Runs its own iteration on the constraints; needs no constraint handler.
    OptimizerResult UnconstrainedMinimize(const Eigen::VectorXd& start) override;
    // Refuses: the method is only for problems with constraints.
    OptimizerResult MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start) override;

    double initialBarrierParameter = 10.0;
    double barrierParameter = 10.0;
    double maxBarrierParameter = 10000.0;
    double barrierFactor = 5.0;
    std::int64_t innerIterations = 1;
    bool useExactHessian = false;

private:
    // At scaled point y with inequality multipliers z and equality multipliers: false where a variable sits on
    // a clamping bound while the Lagrangian still falls going into the box.
    bool ProperlyActive(const Eigen::VectorXd& y, const Eigen::VectorXd& z, const Eigen::VectorXd& multipliers);
};

}  // namespace Mekvora::NLSolver
