/*
 * Builds a regular grid over the varied scalars, runs the inner command at each grid point and
 * collects the final outputs, plus their histories when the results cache is on. Verify fills the
 * slot lists, PrepareSweep turns them into labels, axes and the grid, and Execute walks the grid
 * and then restores the scalars and writes the table. While Execute runs, g_running points at the
 * command, which lets the free functions report the current step and folder for naming the step
 * projects. Results count as valid only while the model change counter still equals the stamp
 * taken at the end of the run.
 */
#include "analysis/multirun/dmsComParametricSweep.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "analysis/commands/ResultViewers.h"
#include "analysis/multirun/MultiRunSteps.h"
#include "analysis/multirun/MultiRunSupport.h"
#include "analysis/multirun/dmsComSensitivityHC.h"
#include "analysis/multirun/ScalarSnapshot.h"
#include "analysis/results/ResultFile.h"
#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "base/VisualSettings.h"
#include "model/commands/RunServices.h"
#include "model/core/CalcStamps.h"
#include "model/core/CoreServices.h"
#include "model/core/ParameterVariation.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionSupport.h"
#include "model/sources/ModelSource.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "project/ActiveProjectFile.h"
#include "project/ResultsHistory.h"

namespace fs = std::filesystem;

namespace {

using multirun::AsScalar;
using multirun::EnteredUnitLabel;
using multirun::ListOf;
using multirun::ModelChangeCounter;
using multirun::OutputUnitLabel;

// The sweep that runs now (one at a time: a sweep cannot be nested).
const dmsComParametricSweep* g_running = nullptr;

}  // namespace

// ---- grid arithmetic ----

namespace sweep {

// Rounds to the nearest whole number when the value lies within 1e-8 of it, else takes the floor:
// 4.999999999 gives 5, while 4.7 gives 4. The tolerance absorbs rounding errors in a computed
// count, which a bare floor would turn into a lost point.
std::uint64_t PointCount(double value)
{
    // Without this test a NaN or negative value would reach the cast to an unsigned integer, which
    // is undefined for such values.
    if (!std::isfinite(value) || value < 0)
        return 0;
    // Beyond the range of the count (no grid that large can be built anyway).
    if (value >= 18446744073709551615.0)
        return ~std::uint64_t{0};
    const double nearest = std::round(value);
    if (std::fabs(value - nearest) <= 1e-8)
        return static_cast<std::uint64_t>(nearest);
    return static_cast<std::uint64_t>(std::floor(value));
}

// The increment is the whole span of the axis, not the distance between neighbours: start 10,
// increment 6 and 4 points give a step of 2 and the values 10, 12, 14, 16.
std::vector<double> AxisValues(double start, double increment, std::uint64_t points)
{
    std::vector<double> values;
    // This also keeps the division by points - 1 below away from zero.
    if (points < 2)
        return values;
    const double step = increment / static_cast<double>(points - 1);
    values.reserve(points);
    // Each value is computed from the start rather than from its predecessor, so rounding errors
    // do not add up along the axis.
    for (std::uint64_t j = 0; j < points; ++j)
        values.push_back(start + static_cast<double>(j) * step);
    return values;
}

// Counts through the axes like an odometer: the axes {1, 2} and {10, 20} give (1, 10), (1, 20),
// (2, 10), (2, 20). The result is empty when there are no axes or one of them has no values.
std::vector<std::vector<double>> Grid(const std::vector<std::vector<double>>& axes)
{
    std::vector<std::vector<double>> grid;
    if (axes.empty())
        return grid;
    // The loop below reads element 0 of every axis before it tests a length, so an empty axis has
    // to be caught here.
    for (const auto& axis : axes)
        if (axis.empty())
            return grid;
    std::vector<std::size_t> index(axes.size(), 0);
    while (true) {
        std::vector<double> point;
        point.reserve(axes.size());
        for (std::size_t i = 0; i < axes.size(); ++i)
            point.push_back(axes[i][index[i]]);
        grid.push_back(std::move(point));
        std::size_t i = axes.size();
        while (i > 0) {
            --i;
            // Advances the last axis first. An axis that still has values ends the carry; one that
            // is used up returns to its first value and passes the carry to the axis before it.
            if (++index[i] < axes[i].size())
                break;
            index[i] = 0;
            // A carry out of the first axis means that every combination has been stored.
            if (i == 0)
                return grid;
        }
    }
}

}  // namespace sweep

std::optional<std::string> SweepStepFolder() { return g_running ? g_running->stepFolder : std::nullopt; }

// Turns the zero-based currentStep into a step number from 1. When it returns false the three
// arguments keep their old contents.
bool SweepCurrentStep(std::uint64_t& step, std::vector<std::string>& names, std::vector<double>& values)
{
    if (!g_running || g_running->currentStep >= g_running->grid.size())
        return false;
    step = g_running->currentStep + 1;
    names = g_running->variedNames;
    values = g_running->grid[g_running->currentStep];
    return true;
}

// The project file of the step about to run, while the series writes its steps as projects.
static std::optional<std::string> SweepStepProjectFile()
{
    const std::optional<std::string> folder = SweepStepFolder();
    std::uint64_t step = 0;
    std::vector<std::string> names;
    std::vector<double> values;
    // HasResults turns true once the last point's outputs are stored while the stamp still
    // matches, and from then on no step is about to run.
    if (!folder || !(g_running && !g_running->HasResults() && SweepCurrentStep(step, names, values)))
        return std::nullopt;
    return multirun::StepProjectPath(*folder, step, names, values);
}

// ---- the command ----

dmsComParametricSweep::dmsComParametricSweep() : dmsCommand(methodcode::PARAMETRIC_SWEEP, kKindCode) {}

// A sweep destroyed while registered would leave g_running dangling for the free functions that
// read it.
dmsComParametricSweep::~dmsComParametricSweep()
{
    if (g_running == this)
        g_running = nullptr;
}

// Refills the slot lists on each call, even when the check then fails, so code that holds on to
// one of the lists across a call of Verify has to work on a copy. Each refusal logs its message
// and yields false through the comma operator.
bool dmsComParametricSweep::Verify()
{
    const std::string self = FullDottedName(this);
    variedList_ = ListOf(this, 0);
    startList_ = ListOf(this, 1);
    incrementList_ = ListOf(this, 2);
    countList_ = ListOf(this, 3);
    outputList_ = ListOf(this, 4);
    dmsPassport* inner = SlotCount() > 5 ? GetParam(5) : nullptr;
    inner_ = inner ? dynamic_cast<dmsCommand*>(inner->GetResolvedTarget()) : nullptr;

    if (variedList_.empty())
        return logErrorArg(37, 25, self), false;
    // The three length checks let the loop below use one index for all four lists.
    if (startList_.size() != variedList_.size())
        return logErrorArg(37, 129, self), false;
    if (incrementList_.size() != variedList_.size())
        return logErrorArg(37, 26, self), false;
    if (countList_.size() != variedList_.size())
        return logErrorArg(37, 29, self), false;
    for (std::size_t i = 0; i < variedList_.size(); ++i) {
        // The varied parameter is a scalar given by a number; its first value, increment and point
        // count may be such scalars or numbers written in place (typed into the dialog's cells or
        // into the list in the model text), which depend on nothing either.
        dmsScalar* varied = AsScalar(variedList_[i]);
        if (!varied || !varied->CanBeVaried())
            return logErrorArgs2(37, 40, self, multirun::ShownName(variedList_[i])), false;
        // A scalar varied twice would take only its last value at every point, whatever the table says.
        if (multirun::ListedBefore(variedList_, i))
            return logErrorArgs2(37, 155, self, multirun::ShownName(variedList_[i])), false;
        // Once this loop has passed, the start, increment and count pointers fetched below cannot
        // be null.
        for (dmsPassport* p : {startList_[i], incrementList_[i], countList_[i]})
            if (!multirun::Independent(p) || !AsVariable(p))
                return logErrorArgs2(37, 40, self, multirun::ShownName(p)), false;
        dmsBaseVariable* v = varied;
        dmsBaseVariable* s = AsVariable(startList_[i]);
        dmsBaseVariable* d = AsVariable(incrementList_[i]);
        dmsBaseVariable* n = AsVariable(countList_[i]);
        // Only the dimension has to match, not the unit itself, so a length may be entered in
        // millimetres and its increment in metres.
        if (!d->VariableUnit().sameDimension(v->VariableUnit()))
            return logErrorArgs2(37, 27, self, multirun::ShownName(d)), false;
        if (!s->VariableUnit().sameDimension(v->VariableUnit()))
            return logErrorArgs2(37, 130, self, multirun::ShownName(s)), false;
        if (!n->VariableUnit().isDimensionless())
            return logErrorArg(37, 28, self), false;
        double count = 0;
        if (!n->Value(count))
            return false;
        // The bound sits just under 2 to admit a count that PointCount rounds up to 2. Written as
        // a negation, the test also refuses NaN.
        if (!(count >= 1.99999999))
            return logErrorArg(37, 32, self), false;
    }
    // The grid is built in full before the first run: a mistyped point count must not exhaust the memory.
    std::vector<std::uint64_t> points;
    // The values were read successfully in the loop above, so the result of Value is not tested
    // again.
    for (dmsPassport* p : countList_) {
        double count = 0;
        AsVariable(p)->Value(count);
        points.push_back(sweep::PointCount(count));
    }
    // The limit applies to the product of the counts: axes of 1000 and 1001 points make 1001000
    // grid points and are refused, though each axis alone is small.
    if (!HypercubeGridSize(points, sweep::kGridLimit)) {
        logErrorArg(37, 12, self);
        addMessageArg(std::to_string(sweep::kGridLimit));
        return false;
    }
    if (outputList_.empty())
        return logErrorArg(37, 24, self), false;
    for (dmsPassport* output : outputList_)
        if (!output || !dynamic_cast<dmsBaseVariable*>(output))
            return logErrorArg(37, 24, self), false;
    // The message names the resolved command when there is one, otherwise whatever object stands
    // in the slot.
    if (!inner_ || !inner_->CanBeNested())
        return logErrorArgs2(37, 21, self, FullDottedName(inner_ ? static_cast<dmsPassport*>(inner_) : inner)), false;
    return true;
}

// Reads the start, increment and count values as they are now and rebuilds the labels and the grid
// from them. It must run before the first step, because the steps overwrite the varied scalars.
void dmsComParametricSweep::PrepareSweep()
{
    variedNames.clear();
    variedUnits.clear();
    outputNames.clear();
    outputUnits.clear();
    for (dmsPassport* p : variedList_) {
        variedNames.push_back(FullDottedName(p));
        variedUnits.push_back(EnteredUnitLabel(AsScalar(p)));
    }
    for (dmsPassport* p : outputList_) {
        outputNames.push_back(FullDottedName(p));
        outputUnits.push_back(OutputUnitLabel(p));
    }
    valueLists.clear();
    for (std::size_t i = 0; i < variedList_.size(); ++i) {
        // A value that cannot be read counts as 0. For a point count that gives an empty axis and
        // with it an empty grid, so no step would run.
        auto number = [](dmsPassport* p) {
            double value = 0;
            if (dmsBaseVariable* variable = AsVariable(p))
                variable->Value(value);
            return value;
        };
        valueLists.push_back(sweep::AxisValues(number(startList_[i]), number(incrementList_[i]),
                                               sweep::PointCount(number(countList_[i]))));
    }
    grid = sweep::Grid(valueLists);
}

bool dmsComParametricSweep::Execute()
{
    // Execute runs only after a successful check; without one there is nothing to sweep.
    if (variedList_.empty() || outputList_.empty() || !inner_)
        return false;
    logError(2, 111);
    const bool writeCache = VisualSettings::instance().write_cache;
    if (!writeCache)
        logError(2, 133);
    PrepareSweep();
    // Copies: setting a value checks the scalar's users again, this command among them, which
    // rebuilds its lists while a step still walks them.
    const std::vector<dmsPassport*> varied = variedList_;
    const std::vector<dmsPassport*> outputs = outputList_;
    dmsCommand* const inner = inner_;
    // Taken before the first point is set, since each step writes its grid values into these
    // scalars.
    const ScalarSnapshot snapshot = SaveScalarValues(varied);
    savedValues = snapshot.values;
    finalOutputs.clear();
    trajectories.clear();
    frameTimes.clear();

    stepFolder = multirun::MakeStepFolder(*this);
    // The project source is registered only when there is a step folder, and the guard limits the
    // registration to this call.
    const multirun::StepProjectSourceGuard stepProjects(stepFolder ? &SweepStepProjectFile : nullptr);

    g_running = this;
    RunServices& services = CurrentRunServices();
    bool result = true;
    const std::uint64_t points = grid.size();
    const std::string total = std::to_string(points);
    for (std::uint64_t k = 0; k < points; ++k) {
        logErrorArgs2(2, 112, std::to_string(k + 1), total);
        // Has to be set before the run, because SweepCurrentStep derives the step number and the
        // grid values from it.
        currentStep = k;
        std::vector<double> values;
        const std::vector<double> point = grid[k];
        // The history holds the frames of the earlier points too: the point's trajectory starts after them.
        ResultsHistory* before = writeCache ? ActiveResultsHistory() : nullptr;
        const std::uint64_t firstFrame = before ? before->FrameCount() : 0;
        result = EvaluateVariedPoint(varied, point, outputs, inner, values);
        // The outputs of the interrupted or failed point are dropped, so finalOutputs stays
        // shorter than the grid and HasResults reports false. After a stop the result is still
        // true; after a failed step it is false.
        if (!result || services.SeriesStopRequested(true)) {
            logError(2, 114);
            break;
        }
        finalOutputs.push_back(std::move(values));
        if (writeCache) {
            // Fetched again after the run, because the active history may now be another object
            // than the one seen before it.
            if (ResultsHistory* history = ActiveResultsHistory()) {
                // Each output is read itself at every frame: an output written in place has no name of its
                // own to be found by (every such one is "[*]").
                std::vector<ResultsHistory::FrameValueReader> readers;
                for (dmsPassport* output : outputs)
                    readers.emplace_back(
                        [variable = AsVariable(output)](double& value) { return variable && variable->Value(value); });
                std::vector<std::vector<double>> values;
                std::vector<double> times;
                // If the same history held 30 frames before the run, reading starts at frame 30; a
                // different history holds none of the earlier points and is read from 0.
                history->CollectHistories(readers, values, times, history == before ? firstFrame : 0);
                trajectories.push_back(std::move(values));
                frameTimes.push_back(std::move(times));
            }
        }
    }
    // Equal to the grid size, this makes SweepCurrentStep return false from here on.
    currentStep = points;
    logError(2, 113);
    stepFolder.reset();
    // Unregistered before the scalars are restored, so that nothing triggered by the restore takes
    // a sweep to be running.
    g_running = nullptr;

    // The loop is left by break on failure and on a stop, so the scalars are put back in those
    // cases too.
    RestoreScalarValues(varied, snapshot);
    WriteResultFile();
    // Stamped after the restore, so that a change the restore itself makes to the counter cannot
    // make the fresh results look outdated.
    resultsStamp = ModelChangeCounter();
    return result;
}

// Needs an unchanged model since the run and one set of outputs for each grid point; a sweep cut
// short has rows in its file but no results here.
bool dmsComParametricSweep::HasResults() const
{
    return resultsStamp == ModelChangeCounter() && !finalOutputs.empty() && finalOutputs.size() == grid.size();
}

// Trajectories are stored only for points that had an active history, so one point without it
// makes the sizes differ.
bool dmsComParametricSweep::HasTrajectories() const { return HasResults() && trajectories.size() == grid.size(); }

// Also serves a sweep that was cut short: with 3 of 10 points finished the table gets 3 rows.
void dmsComParametricSweep::WriteResultFile()
{
    ResultTableText table;
    table.Line(fromUtf8("// Параметрический анализ"));
    table.Line(fromUtf8("// Проект:") + ActiveProjectFileText());
    table.Line(fromUtf8("// Количество варьируемых параметров: ") + std::to_string(variedNames.size()));
    // Names and units are extended in the same order (iteration number, varied scalars, outputs),
    // and the cells of each row must follow that order too.
    std::vector<std::string> names{fromUtf8("НомерИтерации")};
    std::vector<std::string> units{"[]"};
    names.insert(names.end(), variedNames.begin(), variedNames.end());
    units.insert(units.end(), variedUnits.begin(), variedUnits.end());
    names.insert(names.end(), outputNames.begin(), outputNames.end());
    units.insert(units.end(), outputUnits.begin(), outputUnits.end());
    table.Columns(names, units);
    table.NamesLine(names);
    for (std::size_t k = 0; k < grid.size() && k < finalOutputs.size(); ++k) {
        std::vector<std::string> cells;
        // A missing unit label falls back to an empty one instead of reading past the end of the
        // list.
        for (std::size_t i = 0; i < grid[k].size(); ++i)
            cells.push_back(FormatValueInUnit(grid[k][i], i < variedUnits.size() ? variedUnits[i] : std::string()));
        for (std::size_t i = 0; i < finalOutputs[k].size(); ++i)
            cells.push_back(
                FormatValueInUnit(finalOutputs[k][i], i < outputUnits.size() ? outputUnits[i] : std::string()));
        table.Row(static_cast<int>(k + 1), cells);
    }
    WriteCommandResultFile(*this, table.Text());
}

bool dmsComParametricSweep::ViewFinalResults()
{
    return command_viewers::RunResultViewer("dmsComParametricSweep::ViewFinalResults", *this);
}

bool dmsComParametricSweep::ViewTrajectories()
{
    return command_viewers::RunResultViewer("dmsComParametricSweep::ViewTrajectories", *this);
}
