// The common part of the commands that treat the model as a function of a vector of scalars (the
// boundary problem and the optimisations): the design vectors taken from design-variable objects, the
// run state of the last execution, keeping the best point or restoring the initial values, the report
// of a solver's result code and the two menu services (is the result current, apply it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/multirun/MultiRunSupport.h"
#include "analysis/multirun/ScalarSnapshot.h"
#include "model/commands/dmsCommand.h"
#include "solver/nlsolver/OptimizerTypes.h"

class ResultTableText;
class dmsBaseVariable;
class dmsDesignVariable;
class dmsScalar;

namespace Mekvora::NLSolver {
class Optimizer;
class NLSystemSolver;
}  // namespace Mekvora::NLSolver

namespace vectorrun {

// The items of the object list in a slot cast to variables (or scalars); null where an item is not
// one, so the length is kept.
std::vector<dmsBaseVariable*> Variables(const dmsPassport& owner, int slot);
std::vector<dmsScalar*> Scalars(const dmsPassport& owner, int slot);

using multirun::Independent;
using multirun::ValueOf;
// The unit text of a variable in the current unit system, without leading blanks.
std::string UnitText(dmsPassport* variable);
// The unit check of a command's parameter: an empty text means dimensionless; a text that does not
// parse passes; otherwise the dimensions must agree, else (5,103) and false.
bool CheckParameterUnit(const dmsPassport& command, dmsPassport* scalar, std::string_view unitText);

// The whole count a value stands for: 0 when it is usable, 38 when it is below 0.99999999, 110 when it
// is more than 1e-8 away from its floor (count then holds the floor).
int WholeCount(double value, std::uint64_t& count);

// Refuses a tolerance or a precision that does not exceed 1e-8: one above zero is told it is below the
// smallest accepted value, one at or below zero that it must be positive (37,115). Answers false.
bool RefuseSmallTolerance(const dmsPassport& command, const dmsPassport* scalar, double value);

// Whether the user asked the running series to stop; the request is cleared.
bool StopRequested();

// The text of a solver's result code (Windows-1251), or an empty text for a code outside the table.
std::string ResultCodeText(int code);
// Logs the report of a result code: (37, 162 + code) with the command's name where the message takes
// it; any other code logs the result text unchanged.
void ReportResultCode(const dmsPassport& command, int code, const std::string& resultText);

// Runs from a start point; any solver exception becomes the result (false, its code, the start).
Mekvora::NLSolver::OptimizerResult SolveFrom(Mekvora::NLSolver::NLSystemSolver& solver,
                                             const std::vector<double>& start);
// The constrained entry when the optimiser was made with constraints, the objective alone otherwise.
Mekvora::NLSolver::OptimizerResult MinimizeFrom(Mekvora::NLSolver::Optimizer& optimizer,
                                                const std::vector<double>& start);

}  // namespace vectorrun

class dmsVectorCommand : public dmsCommand {
public:
    using dmsCommand::dmsCommand;

    bool CanBeNested() const override { return false; }

    // The last run succeeded and the model has not changed since.
    bool HasCurrentResult() const;
    // Applies the last recorded point once (with notification) and sets the applied flag to the
    // outcome; without a recorded point the model stays as it is. Answers the applied flag.
    bool ApplyResult();
    bool ResultApplied() const { return applied; }

    // Run vectors of the design variables, in list order.
    std::vector<dmsDesignVariable*> designVariables;
    std::vector<dmsPassport*> varied;
    std::vector<double> startPoint, scales;
    std::vector<Mekvora::NLSolver::VariableBound> bounds;
    std::vector<std::string> inputNames, inputUnits;
    // One point per recorded iteration.
    std::vector<std::vector<double>> points;
    ScalarSnapshot saved;
    std::string resultText;
    bool success = false, applied = false, executed = false;

protected:
    // False (quietly) when an item of the list is not a design variable.
    bool CollectDesignVariables(int slot);
    // False, with (37,155), when two design variables of the list in the slot vary the same scalar: the runs
    // would take its last value only while the table showed each coordinate.
    bool DistinctDesignScalars(int slot) const;
    // Saves the varied scalars' values and texts and clears the record and the flags.
    void BeginRun();
    // Stores the result, reports it, logs the restoring and keeps the best point or restores the
    // initial values and texts.
    // The end of a run: the result code reported, then the kept or restored point. After a successful search the
    // study command, when given, runs once more at the kept point: its trial runs recorded no frames, and the
    // results history keeps this run.
    void EndRun(bool ok, int code, dmsPassport* study = nullptr);
    // Rows of a result table: the iteration number, a tab, then the cells each followed by a tab except
    // the last when lastTab is false.
    static std::string Row(std::size_t number, const std::vector<std::string>& cells, bool lastTab);
    // Starts an iteration table: its head with the title, the result line, and the names and units of the
    // first columns (the iteration number, then the varied scalars).
    void BeginIterationTable(ResultTableText& table, const char* title, std::vector<std::string>& names,
                             std::vector<std::string>& units) const;
    // The cells of recorded point k, each value in its scalar's unit.
    std::vector<std::string> PointCells(std::size_t k) const;
    // Appends each value formatted in the unit at its index (no unit past the end of the units).
    static void AppendInUnits(std::vector<std::string>& cells, const std::vector<double>& values,
                              const std::vector<std::string>& units);
};
