/*
 * Minimises or maximises one sensor by letting a Hooke-Jeeves search choose values for the varied
 * scalars and running the study command at each trial point. Verify reads the command's slots into
 * the search settings, and Execute relies on them, so a successful check has to come first. The
 * optimiser only minimises; a maximum is found by flipping the sign of the sensor value on the way
 * in and flipping it back in the iteration record. The callbacks capture this command, so it must
 * outlive the search.
 */
#include "analysis/multirun/dmsComOptimizeHookeJeeves.h"

#include <algorithm>

#include "analysis/commands/ResultViewers.h"
#include "analysis/multirun/MultiRunSupport.h"
#include "analysis/results/ResultFile.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/vocabulary/dmsCodes.h"
#include "solver/nlsolver/DirectSearch.h"

namespace NL = Mekvora::NLSolver;

namespace {

constexpr int kSensorSlot = 1, kExtremumSlot = 2, kToleranceSlot = 3, kIterationsSlot = 4, kStudySlot = 5;

// Returns false in every case, so a check can report its message and fail in one return statement.
bool Refuse(int code, const dmsPassport* command, const dmsPassport* object)
{
    logErrorArgs2(37, code, FullDottedName(command), multirun::ShownName(object));
    return false;
}

// A null object or one that is no flag holder counts as 0, so an unset extremum slot is no error.
int FlagOf(dmsPassport* object)
{
    auto* flag = object ? dynamic_cast<dmsFlagHolder*>(object) : nullptr;
    return flag ? flag->FlagValue() : 0;
}

}  // namespace

dmsComOptimizeHookeJeeves::dmsComOptimizeHookeJeeves() : dmsVectorCommand(methodcode::OPT_HOOKEJEEVES, kKindCode)
{
    // Slots are numbered up to kStudySlot, so the command needs six of them; only the shortfall
    // against the present count is added.
    GrowParameters(kStudySlot + 1 - SlotCount());
}

dmsCommand* dmsComOptimizeHookeJeeves::StudyCommand() const
{
    return dynamic_cast<dmsCommand*>(multirun::Positional(*this, kStudySlot));
}

bool dmsComOptimizeHookeJeeves::Verify()
{
    dmsPassport* relative = multirun::Positional(*this, kToleranceSlot);
    dmsPassport* iterations = multirun::Positional(*this, kIterationsSlot);
    if (!relative || !iterations || !multirun::Positional(*this, kSensorSlot))
        return false;
    if (!vectorrun::CheckParameterUnit(*this, relative, "") || !vectorrun::CheckParameterUnit(*this, iterations, ""))
        return false;
    if (!DistinctDesignScalars(0))
        return false;
    // Kept as 0 or 1 because the sign factor is computed from it: 1 - 2 * 0 = 1 for a minimum, 1 -
    // 2 * 1 = -1 for a maximum.
    maximise = FlagOf(multirun::Positional(*this, kExtremumSlot)) == dmsFlag::flagLocMax ? 1 : 0;
    if (!vectorrun::Independent(relative))
        return Refuse(40, this, relative);
    double value = 0;
    if (!vectorrun::ValueOf(relative, value))
        return Refuse(115, this, relative);
    // The negated comparison refuses NaN as well as values of 1e-8 and below.
    if (!(value > 1e-8))
        return vectorrun::RefuseSmallTolerance(*this, relative, value);
    tolerance = value;
    if (!vectorrun::ValueOf(iterations, value))
        return Refuse(38, this, iterations);
    // A non-zero result is the message code of the refusal; on zero, iterationLimit holds the
    // count.
    if (const int code = vectorrun::WholeCount(value, iterationLimit))
        return Refuse(code, this, iterations);
    dmsCommand* study = StudyCommand();
    if (!study || !study->CanBeNested())
        return Refuse(21, this, study ? static_cast<dmsPassport*>(study) : multirun::Positional(*this, kStudySlot));
    return true;
}

void dmsComOptimizeHookeJeeves::Prepare()
{
    CollectDesignVariables(0);
    dmsPassport* sensor = multirun::Positional(*this, kSensorSlot);
    objective = {sensor};
    sensorName = FullDottedName(sensor);
    sensorUnit = vectorrun::UnitText(sensor);
}

// One call of the returned function is one full run of the study command. A failed run, or one
// that yields no sensor value, leaves by exception, so the optimiser gets no number for that
// point.
NL::ObjectiveData dmsComOptimizeHookeJeeves::MakeObjectiveData()
{
    return [this](const Eigen::VectorXd& x) {
        const std::vector<double> point(x.data(), x.data() + x.size());
        std::vector<double> y;
        const multirun::TrialRunServices trial(CurrentRunServices());
        if (!EvaluateVariedPoint(varied, point, objective, StudyCommand(), y) || y.empty())
            throw NL::ObjectiveFunctionException();
        // When maximising, a sensor value of 5 is handed over as -5, so a larger sensor value
        // ranks as better.
        return std::tuple<double, std::vector<double>, std::vector<double>>{(1 - 2 * maximise) * y[0], {}, {}};
    };
}

NL::CallbackData dmsComOptimizeHookeJeeves::MakeCallbackData()
{
    return [this](std::vector<double> x, double f, double step, double c) {
        points.push_back(std::move(x));
        values.push_back(f);
        // Applying the same factor again restores the sign: an objective of -5 is recorded as the
        // sensor value 5.
        sensorValues.push_back((1 - 2 * maximise) * f);
        stepMeasures.push_back(step);
        constraintMeasures.push_back(c);
    };
}

NL::CallbackStopFunction dmsComOptimizeHookeJeeves::MakeCallbackStopFunction()
{
    return [] { return vectorrun::StopRequested(); };
}

bool dmsComOptimizeHookeJeeves::Execute()
{
    logError(2, 121);
    Prepare();
    BeginRun();
    // The record vectors run parallel to the points, one entry per callback, so leftovers of an
    // earlier run would shift the table rows.
    values.clear();
    sensorValues.clear();
    stepMeasures.clear();
    constraintMeasures.clear();

    NL::HookeJeeves optimizer(MakeObjectiveData(), static_cast<std::int64_t>(varied.size()), 0, 0);
    optimizer.maxSearchIterations = iterationLimit;
    optimizer.stepTolerance = tolerance;
    optimizer.scale = Eigen::Map<const Eigen::VectorXd>(scales.data(), static_cast<Eigen::Index>(scales.size()));
    optimizer.bounds = bounds;
    optimizer.callbackData = MakeCallbackData();
    optimizer.callbackStop = MakeCallbackStopFunction();
    const auto result = vectorrun::MinimizeFrom(optimizer, startPoint);

    EndRun(std::get<0>(result), std::get<1>(result), StudyCommand());
    WriteResults();
    resultsStamp = multirun::ModelChangeCounter();
    return true;
}

void dmsComOptimizeHookeJeeves::WriteResults()
{
    ResultTableText table;
    std::vector<std::string> names, units;
    BeginIterationTable(table, "Оптимизация методом Хука-Дживса", names, units);
    names.push_back(sensorName);
    units.push_back(sensorUnit);
    names.push_back(fromUtf8("ЦелеваяФункция"));
    names.push_back(fromUtf8("Критерий оптимальности"));
    // The two columns added last have no unit; the resize pads the units with empty strings so
    // both lists keep equal length.
    units.resize(names.size());
    table.Columns(names, units);
    // The names line takes this heading as one word, while the column list above has already used
    // the spaced form.
    names.back() = fromUtf8("КритерийОптимальности");
    table.NamesLine(names, false);
    // The shortest record sets the row count, so no index runs past the end of a vector.
    const std::size_t rows = std::min({points.size(), values.size(), sensorValues.size(), stepMeasures.size()});
    for (std::size_t k = 0; k < rows; ++k) {
        std::vector<std::string> cells = PointCells(k);
        cells.push_back(FormatValueInUnit(sensorValues[k], sensorUnit));
        cells.push_back(FormatValueInUnit(values[k], ""));
        cells.push_back(FormatValueInUnit(stepMeasures[k], ""));
        table.Line(Row(k + 1, cells, false));
    }
    WriteCommandResultFile(*this, table.Text());
}

bool dmsComOptimizeHookeJeeves::ViewResults()
{
    return command_viewers::RunResultViewer("dmsComOptimizeHookeJeeves::ViewResults", *this);
}
