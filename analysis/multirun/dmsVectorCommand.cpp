/*
 * Shared groundwork for commands that search for values of several design variables: input checks,
 * calls into the solver or optimizer, the bookkeeping around a run and the text of the iteration
 * table. CollectDesignVariables fills parallel lists that the later steps index together. BeginRun
 * saves the scalars and clears the previous outcome, and EndRun records the new one and either
 * applies the last point or restores the saved values. The last entry of points is taken as the
 * result throughout, so the order in which points are appended matters.
 */
#include "analysis/multirun/dmsVectorCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/multirun/MultiRunSupport.h"
#include "analysis/multirun/OptimisationElements.h"
#include "analysis/results/ResultFile.h"
#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/commands/RunServices.h"
#include "model/core/CoreServices.h"
#include "model/core/ParameterVariation.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "solver/nlsolver/NLSystemSolver.h"
#include "solver/nlsolver/Optimizer.h"

namespace NL = Mekvora::NLSolver;

namespace vectorrun {

// An item that is not a variable becomes a null entry instead of being dropped, so positions still
// match the parameter list; callers must test each entry.
std::vector<dmsBaseVariable*> Variables(const dmsPassport& owner, int slot)
{
    std::vector<dmsBaseVariable*> out;
    for (dmsPassport* item : multirun::ListOf(&owner, slot))
        out.push_back(item ? dynamic_cast<dmsBaseVariable*>(item) : nullptr);
    return out;
}

std::vector<dmsScalar*> Scalars(const dmsPassport& owner, int slot)
{
    std::vector<dmsScalar*> out;
    for (dmsPassport* item : multirun::ListOf(&owner, slot))
        out.push_back(item ? dynamic_cast<dmsScalar*>(item) : nullptr);
    return out;
}

// Falls back to the variable's system unit without its leading spaces; a non-variable or a blank
// unit gives an empty string.
std::string UnitText(dmsPassport* variable)
{
    // A number entered with a unit is shown in it: "[kN/m]" rather than the system's "[kg/s2]".
    if (std::string entered = EnteredUnitOfSameDimension(variable); !entered.empty())
        return entered;
    dmsBaseVariable* v = AsVariable(variable);
    const std::string text = v ? unitToString(v->VariableUnit()) : std::string();
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Compares dimensions, not scale, so kN and N agree. An empty text is compared as a default Unit,
// and a text that cannot be parsed lets the scalar pass without comparison. A non-variable is
// refused without a message.
bool CheckParameterUnit(const dmsPassport& command, dmsPassport* scalar, std::string_view unitText)
{
    dmsBaseVariable* variable = AsVariable(scalar);
    if (!variable)
        return false;
    Unit expected;
    if (!unitText.empty() && !parseUnit(expected, unitText))
        return true;
    if (variable->VariableUnit().sameDimension(expected))
        return true;
    logErrorArgs4(5, 103, multirun::ShownName(scalar), FullDottedName(&command), unitToString(expected),
                  unitToString(variable->VariableUnit()));
    return false;
}

// Returns 0 for a usable count and a nonzero code otherwise. On 38 the count is left untouched; on
// 110 it has already been set, so the caller must look at the code first. A value of 3.2 gives
// 110, while 3.000000005 gives 0 because its fraction is within 1e-8.
int WholeCount(double value, std::uint64_t& count)
{
    if (!std::isfinite(value) || value < 0.99999999)
        return 38;
    count = multirun::WholePart(value);
    return value - std::floor(value) > 1e-8 ? 110 : 0;
}

// Only words the refusal and always returns false; the caller has already decided that the value
// is unacceptable. 5e-9 is reported as below the smallest value, 1e-8 as having to be greater, and
// zero or a negative value takes the separate message at the end.
bool RefuseSmallTolerance(const dmsPassport& command, const dmsPassport* scalar, double value)
{
    if (value > 0) {
        // A number written in place is shown as written; a named scalar is followed by its value.
        const bool inPlace = scalar && dynamic_cast<const dmsValue*>(scalar) && !multirun::NamedByTheUser(scalar);
        char number[32];
        std::snprintf(number, sizeof number, "%.10g", value);
        // The bound itself is refused too: it is not below the smallest accepted value, it only does not exceed it.
        if (value < 1e-8)
            logUtf8Message(inPlace ? "E: В команде < @1 > значение < @2 > меньше наименьшего допустимого значения 1e-08"
                                   : "E: В команде < @1 > значение скаляра < @2 > = @3 меньше наименьшего допустимого "
                                     "значения 1e-08");
        else
            logUtf8Message(inPlace ? "E: В команде < @1 > значение < @2 > должно быть больше 1e-08"
                                   : "E: В команде < @1 > значение скаляра < @2 > = @3 должно быть больше 1e-08");
        addMessageArg(FullDottedName(&command));
        addMessageArg(multirun::ShownName(scalar));
        // The third argument belongs to the @3 placeholder, which only the texts for a named
        // scalar contain.
        if (!inPlace)
            addMessageArg(number);
    } else {
        logErrorArgs2(37, 115, FullDottedName(&command), multirun::ShownName(scalar));
    }
    return false;
}

bool StopRequested() { return CurrentRunServices().SeriesStopRequested(true); }

std::string ResultCodeText(int code)
{
    // The code indexes the message table directly, so a value outside it gives an empty text
    // instead of a read past the end.
    if (code < 0 || code >= static_cast<int>(NL::NLSolverMessageText.size()))
        return {};
    return std::string(NL::NLSolverMessageText[static_cast<std::size_t>(code)]);
}

// Message numbers follow the codes at a fixed offset: code 6 becomes message 168. A code outside
// the known range has no such message, and the given text is logged as it is.
void ReportResultCode(const dmsPassport& command, int code, const std::string& resultText)
{
    // Codes 6 and 8 name no command.
    if (code == NL::NLSolverMessages::SystemAccuracyNotReached || code == NL::NLSolverMessages::OutOfBounds)
        logError(37, 162 + code);
    else if (code >= 0 && code <= NL::NLSolverMessages::ConstraintsRequired)
        logErrorArg(37, 162 + code, FullDottedName(&command));
    else
        logMessage(resultText);
}

// Turns a solver exception into an ordinary failed result that carries its code and the start
// point, so callers handle one kind of outcome. Exceptions of other types still pass through.
NL::OptimizerResult SolveFrom(NL::NLSystemSolver& solver, const std::vector<double>& start)
{
    const Eigen::VectorXd x0 = Eigen::Map<const Eigen::VectorXd>(start.data(), static_cast<Eigen::Index>(start.size()));
    try {
        return solver.Solve(x0);
    } catch (const NL::NLException& e) {
        return {false, e.Code(), x0, 0.0};
    }
}

// Unlike in SolveFrom, nothing is caught here: an exception from the optimizer reaches the caller.
NL::OptimizerResult MinimizeFrom(NL::Optimizer& optimizer, const std::vector<double>& start)
{
    const Eigen::VectorXd x0 = Eigen::Map<const Eigen::VectorXd>(start.data(), static_cast<Eigen::Index>(start.size()));
    return optimizer.constrained ? optimizer.UnconstrainedMinimize(x0) : optimizer.Minimize(x0);
}

}  // namespace vectorrun

// ---- the command part ----

bool dmsVectorCommand::HasCurrentResult() const
{
    // BeginRun clears the first two flags, so a run that was started but not ended never counts as
    // current.
    return executed && success && resultsStamp == multirun::ModelChangeCounter();
}

// Repeated calls are harmless: once applied, it returns true without writing again. With no points
// it returns false, and after a failed attempt the flag stays false, so a later call tries again.
bool dmsVectorCommand::ApplyResult()
{
    if (applied || points.empty())
        return applied;
    applied = ApplyVariedValuesInEnteredUnits(varied, points.back());
    return applied;
}

// Entry i of every list describes the same design variable. On a wrong item it returns false with
// the lists filled up to that item, so they must not be used after a failure.
bool dmsVectorCommand::CollectDesignVariables(int slot)
{
    designVariables.clear();
    varied.clear();
    startPoint.clear();
    scales.clear();
    bounds.clear();
    inputNames.clear();
    inputUnits.clear();
    for (dmsPassport* item : multirun::ListOf(this, slot)) {
        auto* dv = item ? dynamic_cast<dmsDesignVariable*>(item) : nullptr;
        if (!dv)
            return false;
        // The linked scalar is preferred; without a link the first positional parameter stands in.
        // DistinctDesignScalars uses the same choice, and the two must stay alike or duplicates
        // could slip past.
        dmsPassport* x = dv->x ? static_cast<dmsPassport*>(dv->x) : multirun::Positional(*dv, 0);
        designVariables.push_back(dv);
        varied.push_back(x);
        startPoint.push_back(dv->x0);
        scales.push_back(dv->k);
        bounds.push_back({1, dv->lower, dv->upper});
        inputNames.push_back(FullDottedName(x));
        inputUnits.push_back(vectorrun::UnitText(x));
    }
    return true;
}

// Reads the parameter slot itself, so it does not depend on CollectDesignVariables. Scalars are
// compared by pointer: for x, y, x the third item is reported. Items without a scalar are passed
// over.
bool dmsVectorCommand::DistinctDesignScalars(int slot) const
{
    std::vector<dmsPassport*> met;
    for (dmsPassport* item : multirun::ListOf(this, slot)) {
        auto* dv = item ? dynamic_cast<dmsDesignVariable*>(item) : nullptr;
        dmsPassport* x = !dv ? nullptr : dv->x ? static_cast<dmsPassport*>(dv->x) : multirun::Positional(*dv, 0);
        if (!x)
            continue;
        if (std::find(met.begin(), met.end(), x) != met.end()) {
            logErrorArgs2(37, 155, FullDottedName(this), multirun::ShownName(x));
            return false;
        }
        met.push_back(x);
    }
    return true;
}

void dmsVectorCommand::BeginRun()
{
    // Needs the varied list already collected; the saved values are what EndRun falls back to.
    saved = SaveScalarValues(varied);
    points.clear();
    resultText.clear();
    success = applied = executed = false;
}

void dmsVectorCommand::EndRun(bool ok, int code, dmsPassport* study)
{
    resultText = vectorrun::ResultCodeText(code);
    success = ok;
    executed = true;
    // The last trial of a search need not be the final point, so the study is run once more there.
    // This comes before the scalars are settled below, because the evaluation sets them itself; no
    // outputs are requested.
    if (study && success && !points.empty()) {
        std::vector<double> ignored;
        EvaluateVariedPoint(varied, points.back(), {}, study, ignored);
    }
    vectorrun::ReportResultCode(*this, code, resultText);
    logError(2, 113);
    // The found values stay in the model only when the setting asks for it and the run succeeded;
    // a failed run always goes back to the saved values.
    if (calcSettings().setOptimalValues && success && !points.empty())
        applied = ApplyVariedValuesInEnteredUnits(varied, points.back(), &saved.texts);
    else
        RestoreScalarValues(varied, saved);
}

// Number 3 with cells a and b gives 3, a and b separated by tabs, plus a closing tab if lastTab is
// set. Without cells the tab after the number remains either way.
std::string dmsVectorCommand::Row(std::size_t number, const std::vector<std::string>& cells, bool lastTab)
{
    std::string line = std::to_string(number) + '\t';
    for (std::size_t i = 0; i < cells.size(); ++i) {
        line += cells[i];
        if (lastTab || i + 1 < cells.size())
            line += '\t';
    }
    return line;
}

// Belongs after EndRun, which sets the result text; BeginRun has emptied it. Names and units are
// filled in step, the iteration number with an empty unit, so columns added by the caller must
// extend both.
void dmsVectorCommand::BeginIterationTable(ResultTableText& table, const char* title, std::vector<std::string>& names,
                                           std::vector<std::string>& units) const
{
    table.Head(fromUtf8(title), FullDottedName(this));
    table.Line(fromUtf8("// Результат: ") + resultText);
    names.assign({fromUtf8("НомерИтерации")});
    units.assign({""});
    names.insert(names.end(), inputNames.begin(), inputNames.end());
    units.insert(units.end(), inputUnits.begin(), inputUnits.end());
}

// The index must be below the number of points. The iteration number is not among the cells; Row
// puts it in front.
std::vector<std::string> dmsVectorCommand::PointCells(std::size_t k) const
{
    std::vector<std::string> cells;
    AppendInUnits(cells, points[k], inputUnits);
    return cells;
}

void dmsVectorCommand::AppendInUnits(std::vector<std::string>& cells, const std::vector<double>& values,
                                     const std::vector<std::string>& units)
{
    // A value beyond the end of the unit list is formatted with an empty unit, so a short list
    // never drops cells.
    for (std::size_t i = 0; i < values.size(); ++i)
        cells.push_back(FormatValueInUnit(values[i], i < units.size() ? units[i] : std::string()));
}
