#include "analysis/multirun/dmsComMonteCarlo.h"

#include <algorithm>
#include <cmath>

#include "analysis/multirun/MultiRunSteps.h"
#include "analysis/multirun/MultiRunSupport.h"
#include "analysis/multirun/ScalarSnapshot.h"
#include "analysis/results/ResultFile.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/commands/RunServices.h"
#include "model/core/CoreServices.h"
#include "model/core/ParameterVariation.h"
#include "model/core/TypeCodes.h"
#include "model/tables/ResultHeadWriters.h"
#include "model/values/ModelValues.h"
#include "model/values/Pcg32.h"
#include "model/values/dmsRandomValue.h"
#include "model/variables/dmsBaseVariable.h"

namespace {

// The series that runs now (one at a time: the command cannot be nested).
const dmsComMonteCarlo* g_running = nullptr;

// The stream of fixed seeding and its start: state (10011999 + k + increment)·M + increment.
constexpr std::uint64_t kFixedIncrement = 0x14057b7ef767814fULL;
constexpr std::uint64_t kBaseSeed = 10011999ULL;

// The tolerance of the whole-number checks of run counts and run numbers.
constexpr double kWholeTolerance = 1e-8;
constexpr double kAtLeastOne = 0.99999999;

dmsPassport* Resolved(dmsPassport* p) { return p ? p->GetResolvedTarget() : nullptr; }

// The random value's varied scalar: its parameter 0.
dmsPassport* VariedScalarOf(dmsRandomValue* value) { return value ? Resolved(value->GetParam(0)) : nullptr; }

bool IsFlag(dmsPassport* key, int flag)
{
    if (!key)
        return false;
    auto* holder = dynamic_cast<dmsFlagHolder*>(key->GetTarget());
    if (!holder)
        holder = dynamic_cast<dmsFlagHolder*>(key);
    return holder && holder->FlagValue() == flag;
}

bool ReadValue(dmsPassport* p, double& value)
{
    auto* variable = p ? dynamic_cast<VariableValue*>(p) : nullptr;
    return variable && variable->CurrentValue(value);
}

}  // namespace

Pcg32 MonteCarloFixedSeed(std::uint64_t k)
{
    Pcg32 generator;
    generator.increment = kFixedIncrement;
    generator.state = (kBaseSeed + k + kFixedIncrement) * Pcg32::kMultiplier + kFixedIncrement;
    return generator;
}

std::optional<std::string> MonteCarloStepFolder() { return g_running ? g_running->stepFolder : std::nullopt; }

bool MonteCarloCurrentStep(std::uint64_t& step, std::vector<std::string>& names, std::vector<double>& values)
{
    // The run in progress is the last recorded row; with chosen runs its number runs ahead of the row
    // count, and a chosen run keeps its project all the same.
    if (!g_running || g_running->currentRun >= g_running->runCount || g_running->inputRows.empty())
        return false;
    step = g_running->currentRun + 1;
    names = g_running->inputNames;
    values = g_running->inputRows.back();
    return true;
}

// The project file of the step about to run, while the series writes its steps as projects.
static std::optional<std::string> MonteCarloStepProjectFile()
{
    const std::optional<std::string> folder = MonteCarloStepFolder();
    std::uint64_t step = 0;
    std::vector<std::string> names;
    std::vector<double> values;
    if (!folder || !(MonteCarloCurrentStep(step, names, values)))
        return std::nullopt;
    return multirun::StepProjectPath(*folder, step, names, values);
}

dmsComMonteCarlo::dmsComMonteCarlo() : dmsCommand(methodcode::MONTE_CARLO, kKindCode) {}

dmsComMonteCarlo::~dmsComMonteCarlo()
{
    if (g_running == this)
        g_running = nullptr;
}

bool dmsComMonteCarlo::Verify()
{
    const std::string self = FullDottedName(this);
    countScalar_ = SlotCount() > 0 ? Resolved(GetParam(0)) : nullptr;
    inputList_ = multirun::ListOf(this, 1);
    outputList_ = multirun::ListOf(this, 2);
    fileParam_ = SlotCount() > 3 ? Resolved(GetParam(3)) : nullptr;
    dmsPassport* inner = SlotCount() > 4 ? GetParam(4) : nullptr;
    inner_ = inner ? dynamic_cast<dmsCommand*>(inner->GetResolvedTarget()) : nullptr;
    dmsPassport* calcs = SlotCount() > 5 ? GetParam(5) : nullptr;
    calcList_ = multirun::ListOf(this, 5);
    seedKey_ = SlotCount() > 6 ? GetParam(6) : nullptr;

    double count = 0;
    if (!ReadValue(countScalar_, count))
        return false;
    const std::string countName = multirun::ShownName(countScalar_);
    if (!(count >= kAtLeastOne))
        return logErrorArgs2(37, 38, self, countName), false;
    runCount = multirun::WholePart(count);
    if (count - std::floor(count) > kWholeTolerance)
        return logErrorArgs2(37, 110, self, countName), false;

    if (inputList_.empty())
        return logErrorArg(37, 37, self), false;
    std::vector<dmsPassport*> met;
    for (dmsPassport* item : inputList_) {
        auto* value = item ? dynamic_cast<dmsRandomValue*>(item) : nullptr;
        dmsPassport* scalar = VariedScalarOf(value);
        auto* varied = scalar ? dynamic_cast<VariedScalar*>(scalar) : nullptr;
        if (!varied || !varied->CanBeVaried())
            return logErrorArgs2(37, 40, self, multirun::ShownName(scalar ? scalar : item)), false;
        // A law whose parameters were changed since it was checked (bounds the wrong way round, a deviation
        // below zero) is checked again, and refuses the series with its own message: its draws would
        // otherwise follow the law it had before.
        if (!value->Verify())
            return false;
        for (dmsPassport* earlier : met)
            if (earlier == scalar)
                return logErrorArgs2(37, 155, self, multirun::ShownName(scalar)), false;
        met.push_back(scalar);
    }
    if (outputList_.empty())
        return logErrorArg(37, 5, self), false;

    if (calcs) {
        if (calcList_.empty())
            return logErrorArg(37, 158, self), false;
        for (dmsPassport* element : calcList_) {
            auto* variable = element ? dynamic_cast<dmsBaseVariable*>(element) : nullptr;
            const std::string name = multirun::ShownName(element);
            if (!variable || !variable->VariableUnit().isDimensionless())
                return logErrorArgs2(37, 109, self, name), false;
            double n = 0;
            if (!variable->Value(n))
                return false;
            if (!(n >= kAtLeastOne))
                return logErrorArgs2(37, 38, self, name), false;
            if (std::fabs(n - std::floor(n)) > kWholeTolerance)
                return logErrorArgs2(37, 110, self, name), false;
            if (std::floor(n) > static_cast<double>(runCount))
                return logErrorArg(37, 159, self), false;
        }
    }

    randomSeed = IsFlag(seedKey_, dmsFlag::flagRandSeed);
    fileName.reset();
    if (auto* text = fileParam_ ? dynamic_cast<dmsString*>(fileParam_) : nullptr)
        if (!text->Text().empty())
            fileName = text->Text();

    if (!inner_ || !inner_->CanBeNested())
        return logErrorArgs2(37, 21, self, FullDottedName(inner_ ? static_cast<dmsPassport*>(inner_) : inner)), false;
    return true;
}

void dmsComMonteCarlo::PrepareRun()
{
    randomValues.clear();
    variedScalars.clear();
    outputs.clear();
    inputNames.clear();
    inputUnits.clear();
    outputNames.clear();
    outputUnits.clear();
    for (dmsPassport* item : inputList_) {
        auto* value = item ? dynamic_cast<dmsRandomValue*>(item) : nullptr;
        randomValues.push_back(value);
        dmsPassport* scalar = VariedScalarOf(value);
        variedScalars.push_back(scalar);
        inputNames.push_back(FullDottedName(scalar));
        // The unit as entered with the number; a scalar defined otherwise gives its unit's text.
        const bool literal = scalar && dynamic_cast<const dmsValue*>(scalar->GetParam(0));
        inputUnits.push_back(literal ? multirun::EnteredUnitLabel(multirun::AsScalar(scalar))
                                     : multirun::OutputUnitLabel(scalar));
    }
    for (dmsPassport* item : outputList_) {
        outputs.push_back(item && dynamic_cast<dmsBaseVariable*>(item) ? item : nullptr);
        outputNames.push_back(FullDottedName(item));
        outputUnits.push_back(multirun::OutputUnitLabel(item));
    }
    for (std::size_t k = 0; k < randomValues.size(); ++k) {
        if (!randomValues[k])
            continue;
        Pcg32 start;
        if (randomSeed)
            start.SeedFromSystem();
        else
            start = MonteCarloFixedSeed(k);
        randomValues[k]->Restart(start);
    }
    selectedRuns.clear();
    for (dmsPassport* element : calcList_) {
        double n = 0;
        if (ReadValue(element, n) && n >= 0)
            selectedRuns.insert(multirun::WholePart(n));
    }
}

bool dmsComMonteCarlo::Execute()
{
    // Execute runs only after a successful check; without one there is nothing to run.
    if (inputList_.empty() || outputList_.empty() || !inner_ || runCount == 0)
        return false;
    logError(2, 116);
    PrepareRun();
    // Copies: setting a value checks the scalars' users again, this command among them, which
    // rebuilds its lists while a run still walks them.
    const std::vector<dmsPassport*> varied = variedScalars;
    const std::vector<dmsPassport*> read = outputs;
    const std::vector<dmsRandomValue*> values = randomValues;
    dmsCommand* const inner = inner_;
    const std::uint64_t count = runCount;
    const std::set<std::uint64_t> selected = selectedRuns;
    const ScalarSnapshot snapshot = SaveScalarValues(varied);

    inputRows.clear();
    success.clear();
    outputRows.clear();
    stepFolder = multirun::MakeStepFolder(*this);
    const multirun::StepProjectSourceGuard stepProjects(stepFolder ? &MonteCarloStepProjectFile : nullptr);

    g_running = this;
    RunServices& services = CurrentRunServices();
    const std::string total = std::to_string(count);
    // With chosen runs nothing is recorded after the last of them: the draws of the runs beyond it are
    // not made (a long series of which only a few runs are chosen would otherwise draw for ever).
    const std::uint64_t end = selected.empty() ? count : std::min(count, *selected.rbegin());
    for (std::uint64_t k = 0; k < end; ++k) {
        const std::uint64_t n = k + 1;
        std::vector<double> inputs;
        for (dmsRandomValue* value : values) {
            inputs.push_back(value ? value->Draw() : 0.0);
            // A run checks its random values again, which drops a normal value drawn ahead; a skipped run
            // drops it too, so that a chosen run draws what it draws in a full series.
            if (value) {
                const Pcg32 next = value->Generator();
                value->Restart(next);
            }
        }
        // A skipped run uses up its draws, so a chosen run gets the values it has in a full series.
        if (!selected.empty() && selected.count(n) == 0)
            continue;
        logErrorArgs2(2, 117, std::to_string(n), total);
        currentRun = k;
        inputRows.push_back(inputs);
        std::vector<double> results;
        const bool ok = EvaluateVariedPoint(varied, inputs, read, inner, results);
        if (services.SeriesStopRequested(true)) {
            logError(2, 114);
            break;
        }
        success.push_back(ok);
        // A failed run keeps no outputs: whatever was read before the failure belongs to no run.
        outputRows.push_back(ok ? std::move(results) : std::vector<double>());
    }
    logError(2, 113);
    currentRun = count;
    stepFolder.reset();
    g_running = nullptr;

    RestoreScalarValues(varied, snapshot);
    WriteResults();
    resultsStamp = multirun::ModelChangeCounter();
    return true;
}

void dmsComMonteCarlo::WriteResults()
{
    std::string text = fromUtf8("№;завершение;");
    for (std::size_t i = 0; i < inputNames.size() && i < inputUnits.size(); ++i)
        text += inputNames[i] + TextOrEmptyList(inputUnits[i]) + "(i);";
    for (std::size_t i = 0; i < outputNames.size() && i < outputUnits.size(); ++i)
        text += outputNames[i] + TextOrEmptyList(outputUnits[i]) + "(o);";
    text += "\r\n";
    for (std::size_t line = 0; line < success.size() && line < inputRows.size() && line < outputRows.size(); ++line) {
        text += std::to_string(line + 1) + ";" + (success[line] ? "okay" : "error") + ";";
        for (std::size_t i = 0; i < inputRows[line].size(); ++i)
            text += FormatValueInUnit(inputRows[line][i], i < inputUnits.size() ? inputUnits[i] : std::string()) + ";";
        // A failed run's output cells stay empty, one per output, so the columns keep their places.
        const std::size_t cells = success[line] ? outputRows[line].size() : outputNames.size();
        for (std::size_t i = 0; i < cells; ++i) {
            if (success[line])
                text += FormatValueInUnit(outputRows[line][i], i < outputUnits.size() ? outputUnits[i] : std::string());
            text += ";";
        }
        text += "\r\n";
    }
    WriteCommandResultFile(*this, text, ".mcr", fileName.value_or(std::string()));
}
