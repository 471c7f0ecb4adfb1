// Base of the optimisers: the problem, the shared settings, scaling and bounds, counted evaluations with
// the stop check, finite-difference derivatives, and the two ways to run an algorithm (with the
// constraints folded in by a handler, or on the objective alone).
#pragma once

#include "solver/nlsolver/ConstraintHandler.h"
#include "solver/nlsolver/OptimizerTypes.h"

#include <memory>
#include <utility>
#include <vector>

namespace Mekvora::NLSolver {

class LineSearch;

Eigen::VectorXd ScaleVariables(const Eigen::VectorXd& x, const Eigen::VectorXd& scale);
Eigen::VectorXd UnscaleVariables(const Eigen::VectorXd& y, const Eigen::VectorXd& scale);
// Whether two points have the same size and the very same coordinates.
bool IdenticalPoints(const Eigen::VectorXd& a, const Eigen::VectorXd& b);

class Optimizer {
public:
    Optimizer(int kind, bool withConstraintHandler, const ObjectiveData& objectiveData, std::int64_t variableCount,
              std::int64_t equalityCount, std::int64_t inequalityCount);
    virtual ~Optimizer();
    Optimizer(const Optimizer&) = delete;
    Optimizer& operator=(const Optimizer&) = delete;

    // Solves the constrained problem as a sequence of subproblems of the constraint handler.
    virtual OptimizerResult UnconstrainedMinimize(const Eigen::VectorXd& start);
    // The algorithm: f takes points in the caller's units, start and the returned point are scaled.
    virtual OptimizerResult MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start) = 0;
    // Minimises the objective value alone, ignoring the constraints.
    virtual OptimizerResult Minimize(const Eigen::VectorXd& start);

    // Shared machinery of the algorithms; y is always a scaled point.
    void ApplyBounds(Eigen::VectorXd& x) const;
    void CheckStop() const;
    double Evaluate(const ScaledObjective& f, const Eigen::VectorXd& y, const Eigen::VectorXd& scale);
    std::tuple<double, std::vector<double>, std::vector<double>>
    EvaluateObjectiveData(const ObjectiveData& data, const Eigen::VectorXd& y, const Eigen::VectorXd& scale);
    // The forward-difference gradient without the components that lead out of the box at a clamping bound;
    // slopes, when given, receives every component, those included (the slopes a secant update needs).
    std::pair<Eigen::VectorXd, double> Gradient(const ScaledObjective& f, const Eigen::VectorXd& y,
                                                const Eigen::VectorXd& scale, Eigen::VectorXd* slopes = nullptr);
    // The central-difference gradient (one-sided of second order next to a clamping bound, like the
    // Hessian's differences), without the components that lead out of the box. It is free of the forward
    // difference's error of h f''/2, which a tight tolerance or a corner of the objective never lets pass.
    Eigen::VectorXd CentralGradient(const ScaledObjective& f, const Eigen::VectorXd& y, const Eigen::VectorXd& scale);
    std::tuple<double, Eigen::VectorXd, Eigen::MatrixXd>
    GradientAndHessian(const ScaledObjective& f, const Eigen::VectorXd& y, const Eigen::VectorXd& scale);
    std::tuple<double, Eigen::VectorXd, std::vector<double>, std::vector<Eigen::VectorXd>, std::vector<double>,
               std::vector<Eigen::VectorXd>>
    ObjectiveDataGradients(const ObjectiveData& data, const Eigen::VectorXd& y, const Eigen::VectorXd& scale);
    std::tuple<double, Eigen::VectorXd, Eigen::MatrixXd, std::vector<Eigen::VectorXd>, std::vector<Eigen::MatrixXd>,
               std::vector<Eigen::VectorXd>, std::vector<Eigen::MatrixXd>>
    ObjectiveDataSecondDerivatives(const ObjectiveData& data, const Eigen::VectorXd& y, const Eigen::VectorXd& scale);
    // Sum of the absolute equality residuals plus the positive parts of the inequality values.
    static double ConstraintViolation(const std::vector<double>& h, const std::vector<double>& g);
    std::pair<bool, NLSolverMessages::Message> CheckConvergence(double step, double violation) const;
    std::pair<Eigen::VectorXd, double> SearchAlongDirection(const ScaledObjective& f, const Eigen::VectorXd& y,
                                                            const Eigen::VectorXd& scale,
                                                            const Eigen::VectorXd& direction, double fy,
                                                            const Eigen::VectorXd& gradient);
    void ReportProgress(const Eigen::VectorXd& y, double value, double measure, double violation) const;
    // The clamping (kind 1) bound of variable i, else null.
    const VariableBound* ClampingBound(Eigen::Index i) const;
    // Moves a scaled point onto the box of the clamping bounds.
    void ClampScaled(Eigen::VectorXd& y, const Eigen::VectorXd& scale) const;
    // −1 where a step of `step` along scaled variable i from y leaves the box of its clamping bound while the
    // step back stays inside (the probe would land on the bound, where the objective is flat), else +1.
    double InwardSign(Eigen::Index i, double y, double step, const Eigen::VectorXd& scale) const;
    // Whether a descent along scaled variable i, whose gradient component at y is gi, leads out of the box of
    // its clamping bound: the variable stands on (within the difference step of) that bound and the slope
    // pushes it outwards, where a move changes nothing.
    bool LeadsOutOfBox(Eigen::Index i, double y, double gi, const Eigen::VectorXd& scale) const;
    // The scaled variables that a descent along the slopes g at y does not lead out of the box, in order:
    // those a Newton-type step is solved for (a variable held by its bound takes no part in it).
    std::vector<Eigen::Index> FreeVariables(const Eigen::VectorXd& y, const Eigen::VectorXd& g,
                                            const Eigen::VectorXd& scale) const;
    bool LimitsReached() const;
    // Where a run ends because the objective is not a number: the best finite point that Evaluate has seen
    // since the last ForgetBestPoint, unscaled and bounded, else the caller's start as given.
    Eigen::VectorXd FailurePoint(const Eigen::VectorXd& start) const;
    void ForgetBestPoint();

    std::unique_ptr<LineSearch> lineSearch;
    int kind;
    ObjectiveData objectiveData;
    std::int64_t variableCount;
    std::int64_t equalityCount;
    std::int64_t inequalityCount;
    std::uint64_t maxEvaluations = 1000;
    std::uint64_t maxIterations = 100;
    std::uint64_t maxOuterIterations = kDefaultMaxOuterIterations;
    double tolerance = kDefaultTolerance;
    double stepTolerance = kDefaultStepTolerance;
    double spreadTolerance = 0.001;
    double constraintTolerance = 0.001;
    double differenceStep = kDefaultDifferenceStep;
    std::int32_t lineSearchKind = 1;
    std::int32_t univarMinimizerKind = 2;
    Eigen::VectorXd scale;
    bool constrained;
    double constraintViolation = 0.0;
    std::int32_t constraintHandlerKind = 0;
    std::unique_ptr<ConstraintHandler> constraintHandler;
    std::vector<VariableBound> bounds;
    CallbackData callbackData;
    CallbackStopFunction callbackStop;
    // Lowest finite value passed through Evaluate, and its scaled point.
    double bestValue = std::numeric_limits<double>::infinity();
    Eigen::VectorXd bestPoint;

    // Process-wide: one optimisation runs at a time.
    static inline std::uint64_t evaluationCount = 0;
    static inline std::uint64_t iterationCount = 0;
};

}  // namespace Mekvora::NLSolver
