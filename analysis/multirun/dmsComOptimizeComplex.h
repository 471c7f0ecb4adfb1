// Complex optimisation: one of five optimisers (Nelder-Mead, CMA-ES, conjugate gradients,
// Levenberg-Marquardt, interior point) minimises a weighted sum of output sensors, maximised sensors
// entering with a negative sign, over the varied scalars, within their bounds and subject to sensor
// constraints; every evaluation runs a study command. Writes its iterations into a result table.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/multirun/dmsVectorCommand.h"

class dmsConstraint;
class ConstraintExpression;

// Hash of a point, its coordinates compared one by one.
struct PointHash {
    std::size_t operator()(const std::vector<double>& point) const;
};

// "optimizeComplex".
class dmsComOptimizeComplex : public dmsVectorCommand {
public:
    static constexpr std::int32_t kKindCode = 317;
    static constexpr int kEvaluationLimitSlot = 8, kConstraintsSlot = 9;

    dmsComOptimizeComplex();

    bool Update() override { return Verify(); }
    bool Verify() override;
    // Returns whether the optimiser reported success.
    bool Execute() override;
    // The result viewer the interface registers (the object commands of the popup menu).
    virtual bool ViewResults();

    Mekvora::NLSolver::ObjectiveData MakeObjectiveData();
    Mekvora::NLSolver::CallbackData MakeCallbackData();
    Mekvora::NLSolver::CallbackStopFunction MakeCallbackStopFunction();
    void CollectInputs();
    void WriteResults();
    // The weighted sum: each sensor value times its weight, maximised ones with a negative sign.
    static double WeightedSum(const std::vector<double>& sensorValues, const std::vector<double>& weights,
                              const std::vector<int>& extremumKinds);

    // Settings accepted by the check.
    int optimizerKind = 10;
    std::vector<int> extremumKinds;  // 0 minimum, 1 maximum
    std::uint64_t evaluationLimit = 2147483647, iterationLimit = 0;
    double tolerance = 0;
    std::vector<double> weights;
    // Run members.
    std::vector<dmsPassport*> outputs;
    std::vector<std::string> outputNames, outputUnits;
    std::vector<dmsConstraint*> constraints;
    std::vector<std::shared_ptr<ConstraintExpression>> constraintEntries;
    std::uint64_t inequalityCount = 0, equalityCount = 0;
    // Iteration record beside the points.
    std::vector<std::vector<double>> sensorHistory;
    std::vector<double> objectiveHistory, criterionHistory, constraintHistory;
    std::unordered_map<std::vector<double>, std::vector<double>, PointHash> valueCache;

private:
    dmsCommand* StudyCommand() const;
};
