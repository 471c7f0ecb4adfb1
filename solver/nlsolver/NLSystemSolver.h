// Solvers of nonlinear systems F(x) = 0 (n variables, m residuals): Newton and Broyden quasi-Newton
// iterations with a forward-difference Jacobian and a selectable dense linear solver.
#pragma once

#include "solver/nlsolver/LinearSystemSolver.h"
#include "solver/nlsolver/OptimizerTypes.h"

#include <memory>

namespace Mekvora::NLSolver {

// Writes the m residuals at x into F, sizing F itself.
using ResidualFunction = std::function<void(const Eigen::VectorXd& x, Eigen::VectorXd& F)>;
using SystemCallbackData =
    std::function<void(std::vector<double> x, std::vector<double> F, double residualNorm, double stepNorm)>;

class NLSystemSolver;

class NLJacobian {
public:
    NLJacobian(NLSystemSolver* solver, int kind);
    virtual ~NLJacobian() = default;
    // Recomputes matrix at x; the bounds are applied to x in place.
    virtual void Compute(Eigen::VectorXd& x) = 0;

    int kind;
    NLSystemSolver* solver;
    Eigen::MatrixXd matrix;
};

class NumericalJacobian : public NLJacobian {
public:
    explicit NumericalJacobian(NLSystemSolver* solver) : NLJacobian(solver, 0) {}
    void Compute(Eigen::VectorXd& x) override;

    double step = kDefaultDifferenceStep;  // absolute, not relative to |x_i|
};

class NLSystemSolver {
public:
    NLSystemSolver(int kind, int linearSolverKind, const ResidualFunction& residual, std::int64_t variableCount,
                   std::int64_t equationCount);
    virtual ~NLSystemSolver() = default;
    // Without a linear solver (a kind outside 0 to 5) nothing is evaluated and the result is message 6.
    virtual OptimizerResult Solve(const Eigen::VectorXd& x0) = 0;

    void ApplyBounds(Eigen::VectorXd& x) const;
    void EvaluateResidual(Eigen::VectorXd& x, Eigen::VectorXd& F);
    void ReportProgress(const Eigen::VectorXd& x, const Eigen::VectorXd& F, double residualNorm, double stepNorm) const;
    std::pair<bool, NLSolverMessages::Message> CheckConvergence(double residualNorm, double stepNorm) const;

    int kind;
    ResidualFunction residualFunction;
    std::unique_ptr<LinearSystemSolver> linearSolver;
    std::unique_ptr<NLJacobian> jacobian;
    std::vector<VariableBound> bounds;
    std::int64_t variableCount;
    std::int64_t equationCount;
    std::int64_t maxIterations = static_cast<std::int64_t>(kDefaultMaxOuterIterations);
    double tolerance = kDefaultTolerance;
    double stepTolerance = kDefaultStepTolerance;
    SystemCallbackData callbackData;
    CallbackStopFunction callbackStop;

protected:
    // A residual norm that is not a number must not pass for a solved system.
    static OptimizerResult Finish(bool success, NLSolverMessages::Message message, const Eigen::VectorXd& x, double r);
};

class NLSNewton : public NLSystemSolver {
public:
    using NLSystemSolver::NLSystemSolver;
    OptimizerResult Solve(const Eigen::VectorXd& x0) override;
};

class NLSQuasiNewton : public NLSystemSolver {
public:
    using NLSystemSolver::NLSystemSolver;
    OptimizerResult Solve(const Eigen::VectorXd& x0) override;
};

// 0 Newton, 1 quasi-Newton; empty for any other kind, and for a linear solver kind outside 0 to 5
// (such a solver could not take a single step).
std::unique_ptr<NLSystemSolver> CreateNLSystemSolver(int kind, int linearSolverKind, const ResidualFunction& residual,
                                                     int variableCount, int equationCount);

}  // namespace Mekvora::NLSolver
