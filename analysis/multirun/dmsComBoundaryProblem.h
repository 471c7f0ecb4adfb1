// The boundary problem: finds values of the varied scalars for which output sensors take required
// values after a study command has run, by a quasi-Newton solution of y(x) - y* = 0; optionally
// retried from the best of a number of random start points inside the design variables' ranges.
// Writes every iteration into a result table.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/multirun/dmsVectorCommand.h"
#include "solver/nlsolver/NLSystemSolver.h"

class dmsConstraint;
class dmsBoolObj;

// "boundaryProblem".
class dmsComBoundaryProblem : public dmsVectorCommand {
public:
    static constexpr std::int32_t kKindCode = 314;
    // Slots where the descriptor puts the keyed parameters.
    static constexpr int kRandomStartsSlot = 7, kConstraintsSlot = 8, kLogicalConstraintSlot = 9;

    dmsComBoundaryProblem();

    bool Update() override { return Verify(); }
    bool Verify() override;
    // Returns whether the system was solved.
    bool Execute() override;
    // The result viewer the interface registers (the object commands of the popup menu).
    virtual bool ViewResults();

    Mekvora::NLSolver::ResidualFunction MakeFunction();
    Mekvora::NLSolver::SystemCallbackData MakeCallbackData();
    Mekvora::NLSolver::CallbackStopFunction MakeCallbackStopFunction();
    void Prepare();
    static double MaxDeviation(const std::vector<double>& targets, const std::vector<double>& values);
    // Whether the point lies inside the design variables' ranges (within 1e-8).
    bool WithinRanges(const Eigen::VectorXd& x) const;
    // Whether every simple constraint and the logical one hold where the model was left.
    bool ConstraintsSatisfied();
    // Moves start to the best of the random candidates; unchanged when none could be evaluated.
    void FindRandomStart(std::vector<double>& start);
    void WriteResults();

    // Settings accepted by the check.
    std::uint64_t iterationLimit = 0, randomStartCount = 0;
    bool randomStarts = false;
    double stepTolerance = 0, residualTolerance = 0;
    std::vector<double> targets, tolerances;
    // Run members.
    std::vector<dmsPassport*> outputs;
    std::vector<dmsConstraint*> constraints;
    std::vector<std::string> outputNames, outputUnits;
    std::size_t n = 0, m = 0;
    // Iteration record: sensor values, residual norms and step norms beside the points.
    std::vector<std::vector<double>> outputHistory;
    std::vector<double> residualNorms, stepNorms;

private:
    dmsCommand* StudyCommand() const;
};
