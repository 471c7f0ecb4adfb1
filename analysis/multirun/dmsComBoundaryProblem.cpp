/*
 * Solves a boundary problem: it looks for values of the design variables at which the chosen
 * sensors reach their targets. Verify reads targets, tolerances and limits into members, Prepare
 * collects variables, outputs and constraints, and Execute hands the solver a residual function
 * that runs the nested calculation command once per point. If the first solution fails, leaves the
 * ranges or breaks a constraint, random points may supply a second start. The solver's callback
 * fills parallel histories that WriteResults turns into the table. Execute relies on what Verify
 * stored, so Verify has to succeed first.
 */
#include "analysis/multirun/dmsComBoundaryProblem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "analysis/commands/ResultViewers.h"
#include "analysis/multirun/OptimisationElements.h"
#include "analysis/multirun/MultiRunSupport.h"
#include "analysis/results/ResultFile.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsBoolObj.h"
#include "model/variables/dmsBaseVariable.h"
#include "solver/nlsolver/RandomSource.h"

namespace NL = Mekvora::NLSolver;

namespace {

// Position of the nested calculation command. The positions before it hold the design variables
// (0), sensors (1), targets (2), tolerances (3), step tolerance (4) and iteration limit (5).
constexpr int kStudySlot = 6;

// Returns false in every case, so a check can log and leave in one statement. A null object gives
// the message that names only the command.
bool Refuse(int code, const dmsPassport* command, const dmsPassport* object = nullptr)
{
    if (object)
        logErrorArgs2(37, code, FullDottedName(command), multirun::ShownName(object));
    else
        logErrorArg(37, code, FullDottedName(command));
    return false;
}

// A whole count parameter: (37,38) or (37,110) with the scalar named.
bool ReadWholeCount(const dmsPassport* command, dmsPassport* scalar, std::uint64_t& count)
{
    double value = 0;
    if (!vectorrun::ValueOf(scalar, value))
        return Refuse(38, command, scalar);
    // A code of 0 means the value was accepted as a count; any other code is itself the message to
    // log.
    const int code = vectorrun::WholeCount(value, count);
    return code == 0 || Refuse(code, command, scalar);
}

}  // namespace

dmsComBoundaryProblem::dmsComBoundaryProblem() : dmsVectorCommand(methodcode::BOUNDARY_PROBLEM, kKindCode)
{
    // Slots count from 0, so the list must hold kLogicalConstraintSlot + 1 entries for that slot
    // to exist.
    GrowParameters(kLogicalConstraintSlot + 1 - SlotCount());
}

dmsCommand* dmsComBoundaryProblem::StudyCommand() const
{
    return dynamic_cast<dmsCommand*>(multirun::Positional(*this, kStudySlot));
}

bool dmsComBoundaryProblem::Verify()
{
    // Parameters 4 and 5 are dimensionless.
    dmsPassport* relative = multirun::Positional(*this, 4);
    dmsPassport* iterations = multirun::Positional(*this, 5);
    if (!relative || !iterations)
        return false;
    if (!vectorrun::CheckParameterUnit(*this, relative, "") || !vectorrun::CheckParameterUnit(*this, iterations, ""))
        return false;
    if (!DistinctDesignScalars(0))
        return false;

    const std::vector<dmsPassport*> sensors = multirun::ListOf(this, 1);
    const std::vector<dmsPassport*> targetScalars = multirun::ListOf(this, 2);
    const std::vector<dmsPassport*> toleranceScalars = multirun::ListOf(this, 3);
    std::vector<dmsPassport*> variedScalars;
    for (dmsPassport* item : multirun::ListOf(this, 0)) {
        auto* dv = item ? dynamic_cast<dmsDesignVariable*>(item) : nullptr;
        if (!dv)
            return false;
        // A design variable whose x is not yet set still takes part through its first parameter.
        variedScalars.push_back(dv->x ? static_cast<dmsPassport*>(dv->x) : multirun::Positional(*dv, 0));
    }

    // Emptied on each call, so repeated checks do not append to the old targets. After a failed
    // check the list may be only partly filled.
    targets.clear();
    const std::size_t count = sensors.size();
    if (count == 0)
        return Refuse(46, this);
    // One target per sensor: a shorter list would be read past its end.
    if (targetScalars.size() != count)
        return Refuse(44, this);
    for (std::size_t i = 0; i < count; ++i) {
        dmsBaseVariable* sensor = AsVariable(sensors[i]);
        dmsBaseVariable* target = AsVariable(targetScalars[i]);
        if (!sensor || !target || !sensor->HasDimension(target->VariableUnit()))
            return Refuse(45, this);
        // A target tied to a varied scalar is refused, because it is read here once as a number
        // and would not follow the solver's changes.
        for (dmsPassport* x : variedScalars)
            if (multirun::ReferencesScalar(x, targetScalars[i]))
                return Refuse(40, this, targetScalars[i]);
        double value = 0;
        if (!vectorrun::ValueOf(targetScalars[i], value))
            return false;
        targets.push_back(value);
    }

    tolerances.clear();
    if (toleranceScalars.size() != count)
        return Refuse(112, this);
    for (std::size_t i = 0; i < count; ++i) {
        dmsPassport* tolerance = toleranceScalars[i];
        if (!vectorrun::Independent(tolerance))
            return Refuse(40, this, tolerance);
        // The sensor is used without a null test because the loop over the targets has already
        // refused any sensor that is not a variable.
        if (!AsVariable(tolerance)->VariableUnit().sameDimension(AsVariable(sensors[i])->VariableUnit()))
            return Refuse(113, this, tolerance);
        double value = 0;
        // The negated comparison also refuses NaN. Zero is refused too, since a numerical solution
        // could hardly ever meet it exactly.
        if (!vectorrun::ValueOf(tolerance, value) || !(value > 1e-8))
            return Refuse(111, this);
        tolerances.push_back(value);
    }

    if (!vectorrun::Independent(relative))
        return Refuse(40, this, relative);
    double step = 0;
    if (!vectorrun::ValueOf(relative, step))
        return Refuse(115, this, relative);
    if (!(step > 1e-8))
        return vectorrun::RefuseSmallTolerance(*this, relative, step);
    stepTolerance = step;

    if (!ReadWholeCount(this, iterations, iterationLimit))
        return false;

    dmsCommand* study = StudyCommand();
    if (!study || !study->CanBeNested())
        return Refuse(21, this, study ? static_cast<dmsPassport*>(study) : multirun::Positional(*this, kStudySlot));

    dmsPassport* randomCount = multirun::Positional(*this, kRandomStartsSlot);
    // The mere presence of this parameter switches the random starts on; without it the ranges may
    // stay open on either side.
    randomStarts = randomCount != nullptr;
    if (!randomStarts)
        return true;
    if (!ReadWholeCount(this, randomCount, randomStartCount))
        return false;
    // Random candidates are drawn inside the ranges: every design variable needs both of its bounds.
    for (dmsPassport* item : multirun::ListOf(this, 0)) {
        // The cast needs no test here: the first loop over this list has already returned false
        // for anything but a design variable.
        auto* dv = dynamic_cast<dmsDesignVariable*>(item);
        if (!std::isfinite(dv->lower) || !std::isfinite(dv->upper)) {
            logError(37, 122);
            return false;
        }
    }
    return true;
}

void dmsComBoundaryProblem::Prepare()
{
    CollectDesignVariables(0);
    n = varied.size();
    outputs.clear();
    outputNames.clear();
    outputUnits.clear();
    for (dmsBaseVariable* sensor : vectorrun::Variables(*this, 1)) {
        outputs.push_back(sensor);
        outputNames.push_back(FullDottedName(sensor));
        outputUnits.push_back(vectorrun::UnitText(sensor));
    }
    m = outputs.size();
    double sum = 0;
    for (double t : tolerances)
        sum += t * t;
    // The tolerances are joined into one limit as the root of the sum of their squares: 0.3 and
    // 0.4 give sqrt(0.09 + 0.16) = 0.5. Execute compares the residual norm with it.
    residualTolerance = std::sqrt(sum);
    constraints.clear();
    for (dmsPassport* item : multirun::ListOf(this, kConstraintsSlot))
        if (auto* constraint = item ? dynamic_cast<dmsConstraint*>(item) : nullptr)
            constraints.push_back(constraint);
}

// The returned function captures this, so it must not outlive the command; Execute keeps it in a
// local solver. Each call is a full run of the nested command at the point x, and a failed run
// reaches the solver as an exception, not as a residual.
NL::ResidualFunction dmsComBoundaryProblem::MakeFunction()
{
    return [this](const Eigen::VectorXd& x, Eigen::VectorXd& F) {
        const std::vector<double> point(x.data(), x.data() + x.size());
        std::vector<double> y;
        {
            // The trial services last only for this block, so they are gone before the residuals
            // are formed and also when the exception is thrown.
            const multirun::TrialRunServices trial(CurrentRunServices());
            if (!EvaluateVariedPoint(varied, point, outputs, StudyCommand(), y))
                throw NL::ResidualFunctionException();
        }
        F.resize(static_cast<Eigen::Index>(y.size()));
        // The residual is the output minus its target: an output of 12 with a target of 10 gives
        // 2.
        for (std::size_t i = 0; i < y.size(); ++i)
            F[static_cast<Eigen::Index>(i)] = y[i] - (i < targets.size() ? targets[i] : 0.0);
    };
}

NL::SystemCallbackData dmsComBoundaryProblem::MakeCallbackData()
{
    // The four histories grow together, one entry per call, so index k describes the same
    // iteration in each.
    return [this](std::vector<double> x, std::vector<double> F, double residualNorm, double stepNorm) {
        points.push_back(std::move(x));
        for (std::size_t i = 0; i < F.size() && i < targets.size(); ++i)
            F[i] += targets[i];
        outputHistory.push_back(std::move(F));
        residualNorms.push_back(residualNorm);
        stepNorms.push_back(stepNorm);
    };
}

NL::CallbackStopFunction dmsComBoundaryProblem::MakeCallbackStopFunction()
{
    return [] { return vectorrun::StopRequested(); };
}

bool dmsComBoundaryProblem::WithinRanges(const Eigen::VectorXd& x) const
{
    for (std::size_t i = 0; i < bounds.size() && i < static_cast<std::size_t>(x.size()); ++i) {
        const double value = x[static_cast<Eigen::Index>(i)];
        // An endless bound stays infinite after the 1e-8 margin and so never refuses a finite
        // value. NaN fails the test and counts as outside.
        if (!(value >= bounds[i].lower - 1e-8 && value <= bounds[i].upper + 1e-8))
            return false;
    }
    return true;
}

// The largest absolute difference over the positions both lists have: targets 10 and 5 with values
// 10.2 and 4.5 give 0.5. The parameter hides the member of the same name.
double dmsComBoundaryProblem::MaxDeviation(const std::vector<double>& targets, const std::vector<double>& values)
{
    double d = 0;
    for (std::size_t i = 0; i < targets.size() && i < values.size(); ++i)
        d = std::max(d, std::fabs(targets[i] - values[i]));
    return d;
}

bool dmsComBoundaryProblem::ConstraintsSatisfied()
{
    // The loop does not stop at the first broken constraint, so each one gets its own message,
    // numbered from 1.
    bool result = true;
    for (std::size_t i = 0; i < constraints.size(); ++i) {
        if (!constraints[i]->IsSatisfied()) {
            logErrorArg(2, 64, std::to_string(i + 1));
            result = false;
        }
    }
    auto* logical = dynamic_cast<dmsBoolObj*>(multirun::Positional(*this, kLogicalConstraintSlot));
    bool holds = true;
    // Value must run before holds is read. A missing logical constraint, or one without a value,
    // does not count as broken.
    if (logical && logical->Value(holds) && !holds) {
        logErrorArg(2, 63, std::to_string(constraints.size()));
        result = false;
    }
    return result;
}

// Tries randomStartCount points spread evenly over the ranges and puts the one nearest to the
// targets into start. If no point can be evaluated, start keeps the value it came with.
void dmsComBoundaryProblem::FindRandomStart(std::vector<double>& start)
{
    std::random_device device;
    const std::uint64_t d0 = device(), d1 = device(), d2 = device(), d3 = device();
    // Two 32-bit draws make each 64-bit argument, one of them shifted into the upper half, so
    // every run tries different points.
    NL::Pcg32 generator(d0 + (d1 << 32), d2 + (d3 << 32));
    std::vector<std::pair<double, double>> ranges;
    for (const NL::VariableBound& b : bounds)
        ranges.emplace_back(b.lower, b.upper);
    for (const auto& [lower, upper] : ranges)
        if (!std::isfinite(lower) || !std::isfinite(upper))
            return;  // no finite candidate can be drawn
    // Each candidate is written into the model, so the user's values and texts are kept here and
    // put back after the loop, also when a stop ends it early.
    const ScalarSnapshot current = SaveScalarValues(varied);
    double best = std::numeric_limits<double>::infinity();
    for (std::uint64_t k = 0; k < randomStartCount; ++k) {
        std::vector<double> candidate;
        for (const auto& [lower, upper] : ranges) {
            const std::uint64_t a = generator();
            const std::uint64_t b = generator();
            // The 32 bits of b and the upper 21 bits of a form a 53-bit whole number, as many bits
            // as a double holds exactly. Scaled by 2^-53 it lies in [0, 1): b = 2^31 and a = 0
            // give 0.5, the middle of the range.
            const double u = static_cast<double>((b << 21) + (a >> 11)) * 0x1.0p-53;
            candidate.push_back(lower + u * (upper - lower));
        }
        std::vector<double> values;
        bool ok = false;
        {
            const multirun::TrialRunServices trial(CurrentRunServices());
            ok = EvaluateVariedPoint(varied, candidate, outputs, StudyCommand(), values);
        }
        // Tested before the outcome is used, so a run cut short by the stop cannot become the best
        // candidate; the best one found earlier stays.
        if (vectorrun::StopRequested()) {
            logError(2, 114);
            break;
        }
        if (!ok)
            continue;
        const double d = MaxDeviation(targets, values);
        // Starting from infinity, the first finite deviation is accepted. Later ones must be
        // better by more than 1e-8, so near ties keep the earlier point.
        if (d < best - 1e-8) {
            best = d;
            start = candidate;
        }
    }
    RestoreScalarValues(varied, current);
}

bool dmsComBoundaryProblem::Execute()
{
    success = applied = executed = false;
    logError(2, 118);
    // Must come before the solver is created, which needs n, m and the residual tolerance computed
    // here.
    Prepare();
    BeginRun();
    outputHistory.clear();
    residualNorms.clear();
    stepNorms.clear();

    auto solver = NL::CreateNLSystemSolver(1, 5, MakeFunction(), static_cast<int>(n), static_cast<int>(m));
    // These values stand if no solver could be created; the run then still ends in the usual way,
    // as a failure.
    bool ok = false;
    int code = NL::NLSolverMessages::SystemAccuracyNotReached;
    if (solver) {
        solver->tolerance = residualTolerance;
        solver->stepTolerance = stepTolerance;
        // Without unknowns there is no step to take: the system holds at the start or not at all (a
        // step would solve a linear system with no columns).
        // The solver counts in signed 64 bits: a larger limit is no limit for it either.
        const auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        // Without the cap, a limit above the signed maximum could turn negative in the conversion.
        solver->maxIterations = n == 0 ? 0 : static_cast<std::int64_t>(std::min(iterationLimit, largest));
        solver->callbackData = MakeCallbackData();
        solver->callbackStop = MakeCallbackStopFunction();
        // The solver also counts a step below the step tolerance as success, whatever the residual: on a
        // system without a root it settles at the least-squares point by ever shorter steps. Only a
        // residual within the outputs' tolerances solves the problem the user set.
        const auto solve = [&](const std::vector<double>& start) {
            auto run = vectorrun::SolveFrom(*solver, start);
            ok = std::get<0>(run);
            code = std::get<1>(run);
            // The negated form also turns a NaN residual into a failure. With a limit of 0.5, a
            // run that stopped at 0.6 is not accepted even if the solver reported success.
            if (ok && !(std::get<3>(run) - 1e-8 <= residualTolerance)) {
                ok = false;
                code = NL::NLSolverMessages::SystemAccuracyNotReached;
            }
            return run;
        };
        auto result = solve(startPoint);
        // The solver does not keep to the design variables' ranges: a root it finds outside them
        // solves no problem the user set, like one that breaks a constraint.
        if ((!ok || !WithinRanges(std::get<2>(result)) || !ConstraintsSatisfied()) && randomStarts) {
            std::vector<double> start = startPoint;
            FindRandomStart(start);
            // Overwrites ok and code from the first attempt. The histories are not cleared in
            // between, so the points of the second attempt follow those of the first.
            result = solve(start);
        }
        if (ok && !WithinRanges(std::get<2>(result))) {
            ok = false;
            code = NL::NLSolverMessages::OutOfBounds;
        }
    }
    EndRun(ok, code, StudyCommand());
    WriteResults();
    // Taken last, so that changes the run itself made to the model are already counted in the
    // stamp.
    resultsStamp = multirun::ModelChangeCounter();
    return success;
}

void dmsComBoundaryProblem::WriteResults()
{
    ResultTableText table;
    std::vector<std::string> names, units;
    BeginIterationTable(table, "Решение краевых задач", names, units);
    names.insert(names.end(), outputNames.begin(), outputNames.end());
    units.insert(units.end(), outputUnits.begin(), outputUnits.end());
    names.push_back(fromUtf8("МаксимальнаяПогрешность"));
    names.push_back(fromUtf8("Невязка"));
    // Pads the units with empty texts for the two columns just added, so that names and units have
    // equal length.
    units.resize(names.size());
    table.Columns(names, units);
    table.NamesLine(names, false);
    // Taking the shortest history keeps each index valid in all four lists.
    const std::size_t rows = std::min({points.size(), outputHistory.size(), residualNorms.size(), stepNorms.size()});
    for (std::size_t k = 0; k < rows; ++k) {
        std::vector<std::string> cells = PointCells(k);
        AppendInUnits(cells, outputHistory[k], outputUnits);
        cells.push_back(FormatValueInUnit(stepNorms[k], ""));
        cells.push_back(FormatValueInUnit(residualNorms[k], ""));
        table.Line(Row(k + 1, cells, true));
    }
    WriteCommandResultFile(*this, table.Text());
}

bool dmsComBoundaryProblem::ViewResults()
{
    return command_viewers::RunResultViewer("dmsComBoundaryProblem::ViewResults", *this);
}
