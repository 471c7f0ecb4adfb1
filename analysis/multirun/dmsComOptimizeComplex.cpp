/*
 * Checks the settings of a constrained optimisation, hands the search to an optimiser and writes
 * one table row per recorded iteration. Verify turns the parameter slots into members that Execute
 * uses unchecked, so a successful check has to come first. During the search the optimiser calls
 * back into this object: one lambda runs the study command for a point, one records an iteration
 * and one answers stop requests. The first two share valueCache, which lets the recorder find a
 * point's sensor values without running the study again.
 */
#include "analysis/multirun/dmsComOptimizeComplex.h"

#include <algorithm>

#include <boost/container_hash/hash.hpp>

#include "analysis/commands/ResultViewers.h"
#include "analysis/multirun/OptimisationElements.h"
#include "analysis/multirun/MultiRunSupport.h"
#include "analysis/results/ResultFile.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"
#include "solver/nlsolver/OptimizerFactory.h"

namespace NL = Mekvora::NLSolver;

namespace {

// Optimiser kinds of the Nelder-Mead simplex and of the covariance matrix adaptation.
constexpr int kSimplexKind = 10, kCovarianceAdaptationKind = 8;

// Slot 1, the design variables, is passed as a literal by Verify and CollectInputs; slots 8 and 9
// are named in the class.
constexpr int kMethodSlot = 0, kSensorsSlot = 2, kWeightsSlot = 3, kKindsSlot = 4, kToleranceSlot = 5,
              kIterationsSlot = 6, kStudySlot = 7;

// The result is false in both branches, so a check can log its message and fail in one return
// statement.
bool Refuse(int code, const dmsPassport* command, const dmsPassport* object = nullptr)
{
    if (object)
        logErrorArgs2(37, code, FullDottedName(command), multirun::ShownName(object));
    else
        logErrorArg(37, code, FullDottedName(command));
    return false;
}

// A null object or one that holds no flag gives 0, so callers need no null check of their own.
int FlagOf(dmsPassport* object)
{
    auto* flag = object ? dynamic_cast<dmsFlagHolder*>(object) : nullptr;
    return flag ? flag->FlagValue() : 0;
}

// The optimiser kind a method flag selects; -1 for a flag outside the table.
int OptimizerKindOf(int flag)
{
    struct Method {
        int flag, kind;
    };
    static constexpr Method kMethods[] = {{dmsFlag::flagNelderMead, kSimplexKind},
                                          {dmsFlag::flagCMAES, kCovarianceAdaptationKind},
                                          {dmsFlag::flagCG, 2},
                                          {dmsFlag::flagLM, 7},
                                          {dmsFlag::flagIPOPT, 12}};
    for (const Method& m : kMethods)
        if (m.flag == flag)
            return m.kind;
    return -1;
}

bool ReadWholeCount(const dmsPassport* command, dmsPassport* scalar, std::uint64_t& count)
{
    double value = 0;
    if (!vectorrun::ValueOf(scalar, value))
        return Refuse(38, command, scalar);
    // The code is both verdict and message number: 0 accepts the count, any other value is logged
    // as the reason.
    const int code = vectorrun::WholeCount(value, count);
    return code == 0 || Refuse(code, command, scalar);
}

}  // namespace

// Lookups match exact doubles: a coordinate that differs only by rounding counts as another point.
std::size_t PointHash::operator()(const std::vector<double>& point) const
{
    return boost::hash_range(point.begin(), point.end());
}

dmsComOptimizeComplex::dmsComOptimizeComplex() : dmsVectorCommand(methodcode::OPT_COMPLEX, kKindCode)
{
    // The argument is the shortfall, not the total: slots 0 to 9 make ten, so with 8 already
    // present it is 2.
    GrowParameters(kConstraintsSlot + 1 - SlotCount());
}

dmsCommand* dmsComOptimizeComplex::StudyCommand() const
{
    // Looked up again on every call; null when the slot is empty or holds something other than a
    // command.
    return dynamic_cast<dmsCommand*>(multirun::Positional(*this, kStudySlot));
}

double dmsComOptimizeComplex::WeightedSum(const std::vector<double>& sensorValues, const std::vector<double>& weights,
                                          const std::vector<int>& extremumKinds)
{
    const std::size_t count = std::min({sensorValues.size(), weights.size(), extremumKinds.size()});
    double f = 0;
    // The factor is +1 for kind 0 and -1 for kind 1. Sensors 3 and 5 with weights 2 and 1 and
    // kinds 0 and 1 give 6 - 5 = 1, so raising the maximised sensor lowers the sum.
    for (std::size_t i = 0; i < count; ++i)
        f += (1 - 2 * extremumKinds[i]) * (weights[i] * sensorValues[i]);
    return f;
}

// Settings are stored as each check passes, so after a refusal the members can mix new values with
// those of an earlier check.
bool dmsComOptimizeComplex::Verify()
{
    dmsPassport* relative = multirun::Positional(*this, kToleranceSlot);
    dmsPassport* iterations = multirun::Positional(*this, kIterationsSlot);
    if (!relative || !iterations)
        return false;
    if (!vectorrun::CheckParameterUnit(*this, relative, "") || !vectorrun::CheckParameterUnit(*this, iterations, ""))
        return false;
    if (!DistinctDesignScalars(1))
        return false;
    // A flag outside the table leaves optimizerKind as it was: the default, or the kind accepted
    // by an earlier check.
    if (const int kind = OptimizerKindOf(FlagOf(multirun::Positional(*this, kMethodSlot))); kind >= 0)
        optimizerKind = kind;

    const std::vector<dmsPassport*> sensors = multirun::ListOf(this, kSensorsSlot);
    const std::vector<dmsPassport*> weightScalars = multirun::ListOf(this, kWeightsSlot);
    const std::vector<dmsPassport*> kinds = multirun::ListOf(this, kKindsSlot);
    // Sensor, weight and kind are paired by index. WeightedSum stops at the shortest list, so
    // unequal lengths would drop sensors from the objective without a message.
    if (weightScalars.size() != sensors.size() || weightScalars.size() != kinds.size())
        return Refuse(127, this);
    weights.clear();
    for (dmsPassport* w : weightScalars) {
        if (!vectorrun::Independent(w))
            return Refuse(40, this, w);
        if (!AsVariable(w)->VariableUnit().isDimensionless())
            return Refuse(128, this);
        double value = 0;
        // The negated comparison also refuses NaN. Weights must exceed 1e-8, which leaves the
        // direction of each sensor to its extremum kind alone.
        if (!vectorrun::ValueOf(w, value) || !(value - 1e-8 > 0))
            return Refuse(38, this, w);
        weights.push_back(value);
    }
    extremumKinds.clear();
    // Only flagLocMin means minimum; every other item, one without a flag included, counts as
    // maximised.
    for (dmsPassport* k : kinds)
        extremumKinds.push_back(FlagOf(k) == dmsFlag::flagLocMin ? 0 : 1);

    if (!vectorrun::Independent(relative))
        return Refuse(40, this, relative);
    double value = 0;
    if (!vectorrun::ValueOf(relative, value))
        return Refuse(115, this, relative);
    if (!(value - 1e-8 > 0))
        return vectorrun::RefuseSmallTolerance(*this, relative, value);
    tolerance = value;
    if (!ReadWholeCount(this, iterations, iterationLimit))
        return false;
    dmsCommand* study = StudyCommand();
    // When the slot holds something that is not a command, the message names that object instead.
    if (!study || !study->CanBeNested())
        return Refuse(21, this, study ? static_cast<dmsPassport*>(study) : multirun::Positional(*this, kStudySlot));
    dmsPassport* limit = multirun::Positional(*this, kEvaluationLimitSlot);
    // The limit is optional. Its default is written back here, otherwise a limit read by an
    // earlier check would stay in force.
    if (!limit) {
        evaluationLimit = 2147483647;
        return true;
    }
    return ReadWholeCount(this, limit, evaluationLimit);
}

void dmsComOptimizeComplex::CollectInputs()
{
    CollectDesignVariables(1);
    outputs.clear();
    outputNames.clear();
    outputUnits.clear();
    for (dmsBaseVariable* sensor : vectorrun::Variables(*this, kSensorsSlot)) {
        outputs.push_back(sensor);
        outputNames.push_back(FullDottedName(sensor));
        outputUnits.push_back(vectorrun::UnitText(sensor));
    }
    constraints.clear();
    // Items that are null or not constraints are passed over.
    for (dmsPassport* item : multirun::ListOf(this, kConstraintsSlot))
        if (auto* constraint = item ? dynamic_cast<dmsConstraint*>(item) : nullptr)
            constraints.push_back(constraint);
    inequalityCount = equalityCount = 0;
    constraintEntries.clear();
    for (dmsConstraint* constraint : constraints)
        constraintEntries.insert(constraintEntries.end(), constraint->expressions.begin(),
                                 constraint->expressions.end());
    // Every entry that is not an equality counts as an inequality, the same split the objective
    // lambda makes. The optimiser is created with these counts, so they must agree with the
    // lengths of the vectors it gets back: three entries with one equality give 1 and 2.
    for (const auto& entry : constraintEntries)
        ++(entry->kind == ConstraintExpression::Equality ? equalityCount : inequalityCount);
}

NL::ObjectiveData dmsComOptimizeComplex::MakeObjectiveData()
{
    // The lambda captures this, so the command must outlive the optimiser that holds it.
    return [this](const Eigen::VectorXd& x) {
        const std::vector<double> point(x.data(), x.data() + x.size());
        std::vector<double> y;
        {
            // The inner block limits the trial services to the study run; they end before the
            // constraints are read, and also when the evaluation throws.
            const multirun::TrialRunServices trial(CurrentRunServices());
            if (!EvaluateVariedPoint(varied, point, outputs, StudyCommand(), y))
                throw NL::ObjectiveFunctionException();
        }
        // Keyed by the exact point for the iteration recorder; a point evaluated twice keeps its
        // latest values. A failed study run stores nothing.
        valueCache[point] = y;
        const double f = WeightedSum(y, weights, extremumKinds);
        std::vector<double> equalities, inequalities;
        // Constraint values are read after the study has run for this point. A runtime error among
        // them is reported to the optimiser in the same way as a failed study.
        try {
            for (const auto& entry : constraintEntries)
                (entry->kind == ConstraintExpression::Equality ? equalities : inequalities).push_back(entry->Value());
        } catch (const std::runtime_error&) {
            throw NL::ObjectiveFunctionException();
        }
        return std::tuple<double, std::vector<double>, std::vector<double>>{f, equalities, inequalities};
    };
}

NL::CallbackData dmsComOptimizeComplex::MakeCallbackData()
{
    return [this](std::vector<double> x, double f, double criterion, double c) {
        const auto cached = valueCache.find(x);
        // A point missing from the cache gets one zero per output, so the row keeps its width and
        // the histories stay equally long.
        sensorHistory.push_back(cached != valueCache.end() ? cached->second
                                                           : std::vector<double>(outputNames.size(), 0.0));
        // The move has to follow the lookup, which still needs x. Each call adds one element to
        // all five records, so an index means the same iteration in each.
        points.push_back(std::move(x));
        objectiveHistory.push_back(f);
        criterionHistory.push_back(criterion);
        constraintHistory.push_back(c);
    };
}

NL::CallbackStopFunction dmsComOptimizeComplex::MakeCallbackStopFunction()
{
    return [] { return vectorrun::StopRequested(); };
}

bool dmsComOptimizeComplex::Execute()
{
    logError(2, 128);
    CollectInputs();
    BeginRun();
    // The callbacks only append, so rows of an earlier execution would otherwise remain; cached
    // sensor values could also belong to a changed model.
    sensorHistory.clear();
    objectiveHistory.clear();
    criterionHistory.clear();
    constraintHistory.clear();
    valueCache.clear();

    // A search over no design variable has its start as its only point. The covariance adaptation
    // cannot size a population for no coordinates; the simplex, like the other methods, evaluates
    // that point and ends there.
    const int kind = varied.empty() && optimizerKind == kCovarianceAdaptationKind ? kSimplexKind : optimizerKind;
    auto optimizer =
        NL::CreateOptimizer(kind, MakeObjectiveData(), static_cast<std::int64_t>(varied.size()),
                            static_cast<std::int64_t>(equalityCount), static_cast<std::int64_t>(inequalityCount));
    // These starting values are the outcome when no optimiser could be created; EndRun and
    // WriteResults still follow in that case.
    bool ok = false;
    int code = NL::NLSolverMessages::ObjectiveFunctionFailed;
    if (optimizer) {
        // One accepted tolerance serves as all three stopping thresholds.
        optimizer->tolerance = optimizer->stepTolerance = optimizer->spreadTolerance = tolerance;
        optimizer->maxEvaluations = evaluationLimit;
        optimizer->maxIterations = iterationLimit;
        optimizer->scale = Eigen::Map<const Eigen::VectorXd>(scales.data(), static_cast<Eigen::Index>(scales.size()));
        optimizer->bounds = bounds;
        optimizer->callbackData = MakeCallbackData();
        optimizer->callbackStop = MakeCallbackStopFunction();
        const auto result = vectorrun::MinimizeFrom(*optimizer, startPoint);
        ok = std::get<0>(result);
        code = std::get<1>(result);
    }
    EndRun(ok, code, StudyCommand());
    WriteResults();
    resultsStamp = multirun::ModelChangeCounter();
    return success;
}

void dmsComOptimizeComplex::WriteResults()
{
    ResultTableText table;
    std::vector<std::string> names, units;
    BeginIterationTable(table, "Комплексная оптимизация с ограничениями", names, units);
    names.insert(names.end(), outputNames.begin(), outputNames.end());
    units.insert(units.end(), outputUnits.begin(), outputUnits.end());
    for (const char* name : {"ЦелеваяФункция", "КритерийОптимальности", "ВыполнениеОграничений"})
        names.push_back(fromUtf8(name));
    // The three added columns have no unit. Padding with empty strings gives every name a unit
    // entry: five names with units become eight entries.
    units.resize(names.size());
    table.Columns(names, units);
    table.NamesLine(names, true);
    // The shortest record sets the row count, which keeps every index below in range.
    const std::size_t rows = std::min({points.size(), sensorHistory.size(), objectiveHistory.size(),
                                       criterionHistory.size(), constraintHistory.size()});
    for (std::size_t k = 0; k < rows; ++k) {
        // Cells follow the order of the headings: the point, the sensors, then objective,
        // criterion and constraint value.
        std::vector<std::string> cells = PointCells(k);
        AppendInUnits(cells, sensorHistory[k], outputUnits);
        cells.push_back(FormatValueInUnit(objectiveHistory[k], ""));
        cells.push_back(FormatValueInUnit(criterionHistory[k], ""));
        cells.push_back(FormatValueInUnit(constraintHistory[k], ""));
        table.Line(Row(k + 1, cells, false));
    }
    WriteCommandResultFile(*this, table.Text());
}

bool dmsComOptimizeComplex::ViewResults()
{
    return command_viewers::RunResultViewer("dmsComOptimizeComplex::ViewResults", *this);
}
