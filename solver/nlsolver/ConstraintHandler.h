// Constraint handlers: fold the equality and inequality constraints into the objective of a sequence of
// unconstrained subproblems, tightening the penalty after each.
#pragma once

#include "solver/nlsolver/OptimizerTypes.h"

#include <memory>

namespace Mekvora::NLSolver {

using ScaledObjective = std::function<double(const Eigen::VectorXd&)>;

class ConstraintHandler {
public:
    ConstraintHandler(int kind, const ObjectiveData& objectiveData, double penaltyParameter)
        : kind(kind), objectiveData(objectiveData), penaltyParameter(penaltyParameter)
    {
    }
    virtual ~ConstraintHandler() = default;
    virtual void Init(std::int64_t equalityCount, std::int64_t inequalityCount) = 0;
    virtual void Update(const std::vector<double>& h, const std::vector<double>& g) = 0;
    // The returned function reads the handler's state when called; the handler must outlive it.
    virtual ScaledObjective ModifyObjectiveFunction() = 0;

    int kind;
    ObjectiveData objectiveData;
    double initialPenalty = 10.0;
    double penalty = 10.0;
    double penaltyParameter;
};

class ExteriorQuadraticPenaltyMethod : public ConstraintHandler {
public:
    explicit ExteriorQuadraticPenaltyMethod(const ObjectiveData& objectiveData)
        : ConstraintHandler(1, objectiveData, 10.0)
    {
    }
    void Init(std::int64_t equalityCount, std::int64_t inequalityCount) override;
    void Update(const std::vector<double>& h, const std::vector<double>& g) override;
    ScaledObjective ModifyObjectiveFunction() override;
};

class ExtendedPenaltyMethod : public ConstraintHandler {
public:
    explicit ExtendedPenaltyMethod(const ObjectiveData& objectiveData) : ConstraintHandler(2, objectiveData, 0.5) {}
    void Init(std::int64_t equalityCount, std::int64_t inequalityCount) override;
    void Update(const std::vector<double>& h, const std::vector<double>& g) override;
    ScaledObjective ModifyObjectiveFunction() override;

    double transitionCoefficient = 0.2;
    double penaltyFactor = 10.0;
};

class AugmentedLagrangianMethod : public ConstraintHandler {
public:
    explicit AugmentedLagrangianMethod(const ObjectiveData& objectiveData) : ConstraintHandler(3, objectiveData, 10.0)
    {
    }
    void Init(std::int64_t equalityCount, std::int64_t inequalityCount) override;
    void Update(const std::vector<double>& h, const std::vector<double>& g) override;
    ScaledObjective ModifyObjectiveFunction() override;

    Eigen::VectorXd inequalityMultipliers;
    Eigen::VectorXd equalityMultipliers;
};

// 1 exterior quadratic penalty, 2 extended penalty, 3 augmented Lagrangian; empty for any other kind.
std::unique_ptr<ConstraintHandler> CreateConstraintHandler(int kind, const ObjectiveData& objectiveData);

}  // namespace Mekvora::NLSolver
