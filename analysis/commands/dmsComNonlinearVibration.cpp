#include "analysis/commands/dmsComNonlinearVibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "analysis/commands/NonlinearVibrationSpectra.h"
#include "analysis/commands/ResultViewers.h"
#include "analysis/commands/dmsComDynamics.h"
#include "analysis/frequency/OmegaSpectrum.h"
#include "analysis/multirun/MultiRunSupport.h"
#include "base/MessageLog.h"
#include "base/Unit.h"
#include "base/VisualSettings.h"
#include "geometry/construction/NodeInputs.h"
#include "model/commands/RunServices.h"
#include "model/core/CoreServices.h"
#include "model/core/OwnedParts.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/FunctionSupport.h"
#include "model/functions/dmsCompositeFunctions.h"
#include "model/functions/dmsFunctionProgramm.h"
#include "model/values/ModelValues.h"
#include "model/variables/ValueSource.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"
#include "project/ActiveProjectFile.h"
#include "project/ResultsHistory.h"

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kEpsilon = 1e-8;
// The adaptive methods of the dynamics commands: Runge-Kutta-Fehlberg and Park with automatic step.
constexpr std::int32_t kAdaptiveRkf = 1;
constexpr std::int32_t kAdaptivePark = 6;

std::string Name(const dmsPassport* object) { return FullDottedName(object); }

std::string Fixed(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

Unit TimeUnit()
{
    Unit u;
    u.exponents[kTime] = 1;
    return u;
}

Unit AngleUnit()
{
    Unit u;
    u.exponents[kAngle] = 1;
    return u;
}

// A sensor, or any variable that stands where a sensor is asked for (an expression sensor among them).
dmsBaseVariable* SensorIn(dmsPassport* object) { return object ? AsVariable(object->GetResolvedTarget()) : nullptr; }

// A value that measures a frequency: 1/s, or a plain number.
bool IsFrequencyUnit(const dmsPassport* object)
{
    ModelUnit unit;
    if (!object || !object->CarriedUnit(unit))
        return true;
    Unit hz;
    hz.exponents[kTime] = -1;
    return unit.exponents == hz.exponents || unit.isDimensionless();
}

// The manager's calculation (the store's own without a manager).
bool PrepareCalculation()
{
    if (ModelManager* manager = CurrentManager())
        return manager->PrepareCalculation();
    return ModelManager{}.PrepareCalculation();
}

void EndCalculation()
{
    if (ModelManager* manager = CurrentManager())
        manager->EndCalculation();
    else
        ModelManager{}.EndCalculation();
}

}  // namespace

dmsComNonlinearVibration::dmsComNonlinearVibration() : dmsCommand(kMethodCode, kKindCode) {}

dmsComNonlinearVibration::~dmsComNonlinearVibration()
{
    // The provider lives with the abstract function and keeps computing sin(x2) once the command is gone.
    *frequency_ = 0;
}

bool dmsComNonlinearVibration::Verify()
{
    // 2. The excitation must be an abstract function.
    dmsPassport* functionSlot = GetParam(0);
    excitation_ = functionSlot ? dynamic_cast<dmsAbstractFunction*>(functionSlot->GetResolvedTarget()) : nullptr;
    if (!excitation_) {
        logErrorArg(26, 135, Name(this));
        return false;
    }
    // 3. Dimensionless, of a time and an angle.
    ValueSource source(this, Unit{}, Unit{}, {TimeUnit(), AngleUnit()});
    source.Assign(excitation_);
    if (!source.Verify())
        return false;
    // 4. One way of computing only.
    if (excitation_->Implementation() && excitation_->Implementation() != provider_) {
        logErrorArg(26, 136, Name(excitation_));
        return false;
    }
    // 5. The provider: sin(ω x1 + x2) and its derivatives for the current frequency.
    if (!provider_) {
        // A child of the function it computes for, so that it never outlives it; the frequency is shared.
        provider_ = new dmsFunctionProgramm(excitation_, Unit{}, {TimeUnit(), AngleUnit()});
        auto omega = [frequency = frequency_] { return kTwoPi * *frequency; };
        provider_->value = [omega](double& out, double x1, double x2, double, double, double) {
            out = std::sin(omega() * x1 + x2);
            return true;
        };
        provider_->firstDerivative = [omega](double& out, unsigned, double x1, double x2, double, double, double) {
            out = omega() * std::cos(omega() * x1 + x2);
            return true;
        };
        provider_->secondDerivative = [omega](double& out, unsigned, double x1, double x2, double, double, double) {
            out = -omega() * omega() * std::sin(omega() * x1 + x2);
            return true;
        };
    }
    excitation_->SetImplementation(provider_);

    input_ = SensorIn(GetParam(1));
    // 6. The outputs.
    outputs_.clear();
    std::vector<dmsPassport*> elements;
    functionsupport::SlotListElements(this, 2, elements);
    for (dmsPassport* element : elements)
        if (dmsBaseVariable* sensor = SensorIn(element))
            outputs_.push_back(sensor);

    // 7, 8. The frequencies.
    std::vector<dmsPassport*> scalars;
    functionsupport::SlotListElements(this, 3, scalars);
    if (scalars.size() < 2) {
        logErrorArg(37, 136, Name(this));
        return false;
    }
    frequencies_.clear();
    for (dmsPassport* scalar : scalars) {
        dmsPassport* target = scalar ? scalar->GetTarget() : nullptr;
        if (!IsFrequencyUnit(target)) {
            logError(26, 132, {multirun::ShownName(target), Name(this), unitToString(HertzUnit())});
            return false;
        }
        double v = 0;
        if (!nodeinputs::ReadValue(target, v))
            return false;
        if (!(v - kEpsilon > 0)) {
            logErrorArgs2(26, 133, multirun::ShownName(target), Name(this));
            return false;
        }
        frequencies_.push_back(v);
    }
    std::sort(frequencies_.begin(), frequencies_.end());

    // 9. The number of full oscillations: more than one, as the message asks.
    double u = 0;
    if (!nodeinputs::ReadValue(GetParam(4), u))
        return false;
    if (!(u - kEpsilon > 1)) {
        logErrorArg(37, 132, Name(this));
        return false;
    }
    // A count beyond any count stands for the largest.
    totalCycles_ = multirun::WholePart(u);

    // 10. The leading oscillations left out.
    startCycles_ = 0;
    if (dmsPassport* key = GetParam(6)) {
        double s = 0;
        if (!nodeinputs::ReadValue(key, s))
            return false;
        if (!(s - kEpsilon > 0)) {
            logErrorArgs2(26, 133, multirun::ShownName(key->GetTarget()), Name(this));
            return false;
        }
        startCycles_ = multirun::WholePart(s);
    }
    // 11.
    if (totalCycles_ < startCycles_) {
        logErrorArg(37, 133, Name(this));
        return false;
    }
    // 12. A dynamics command with a constant step.
    dmsPassport* commandSlot = GetParam(5);
    settings_ = commandSlot ? dynamic_cast<dmsComDynamics*>(commandSlot->GetResolvedTarget()) : nullptr;
    if (!settings_) {
        logErrorArg(37, 134, Name(this));
        return false;
    }
    if (settings_->params.methodIndex == kAdaptiveRkf || settings_->params.methodIndex == kAdaptivePark) {
        logErrorArg(37, 157, Name(this));
        return false;
    }
    return true;
}

// The results belong to the model as the command left it: any change since (a release, a new state) withdraws them.
bool dmsComNonlinearVibration::HasResults() const
{
    return analysed_ && resultsStamp == multirun::ModelChangeCounter() && !runFrequencies_.empty();
}

bool dmsComNonlinearVibration::ShowAmplitudeResponse()
{
    return command_viewers::RunResultViewer("dmsComNonlinearVibration::ShowAmplitudeResponse", *this);
}

bool dmsComNonlinearVibration::ShowPhaseResponse()
{
    return command_viewers::RunResultViewer("dmsComNonlinearVibration::ShowPhaseResponse", *this);
}

bool dmsComNonlinearVibration::ShowAmplitudePhaseResponse()
{
    return command_viewers::RunResultViewer("dmsComNonlinearVibration::ShowAmplitudePhaseResponse", *this);
}

bool dmsComNonlinearVibration::ShowSensorGraphs()
{
    return command_viewers::RunResultViewer("dmsComNonlinearVibration::ShowSensorGraphs", *this);
}

void dmsComNonlinearVibration::PrepareRun()
{
    inputName_ = input_ ? Name(input_) : std::string();
    inputUnit_ = input_ ? unitToString(input_->VariableUnit()) : std::string();
    outputNames_.clear();
    outputUnits_.clear();
    for (const dmsBaseVariable* output : outputs_) {
        outputNames_.push_back(Name(output));
        outputUnits_.push_back(unitToString(output->VariableUnit()));
    }
    dynamics_ = MakeOwnedPart<dmsComDynamicsProgramm>();
    if (settings_)
        dynamics_->params = settings_->params;
}

void dmsComNonlinearVibration::ClearResults()
{
    analysed_ = false;
    resultsStamp = 0;
    inputHistories_.clear();
    outputHistories_.clear();
    frameTimes_.clear();
    spectrumAxes_.clear();
    outputAmplitudes_.clear();
    outputPhases_.clear();
    amplitudeUnits_.clear();
    runFrequencies_ = frequencies_;
    amplitudeRatios_.assign(outputs_.size(), {});
    phaseDifferences_.assign(outputs_.size(), {});
}

bool dmsComNonlinearVibration::RestartCalculation()
{
    if (dmsObjectStore* store = dmsObjectStore::Current(); store && store->IsFixed())
        EndCalculation();
    return PrepareCalculation();
}

bool dmsComNonlinearVibration::CollectRecords(std::vector<double>& times, std::vector<double>& input,
                                              std::vector<std::vector<double>>& outputs)
{
    ResultsHistory* history = ActiveResultsHistory();
    if (!history)
        return false;
    // Each sensor is read itself at every frame: sensors written in place have no name of their own to be found
    // by (every such one is "[*]").
    std::vector<ResultsHistory::FrameValueReader> readers;
    for (dmsBaseVariable* sensor : outputs_)
        readers.emplace_back([sensor](double& value) { return sensor && sensor->Value(value); });
    readers.emplace_back([sensor = input_](double& value) { return sensor && sensor->Value(value); });
    // The history also holds the frames of earlier runs: only those of the run just made count, and only they are
    // read, so that a frequency costs its own run and not all those before it. A history that no longer reaches
    // the mark (it was emptied) is read whole.
    const std::uint64_t frames = history->FrameCount();
    const bool marked = recordMark_ <= frames;
    history->CollectHistories(readers, outputs, times, marked ? recordMark_ : 0);
    input = outputs.empty() ? std::vector<double>() : std::move(outputs.back());
    if (!outputs.empty())
        outputs.pop_back();

    std::size_t first = 0;
    if (!marked || times.size() != frames - recordMark_) {
        // Some frames could not be shown, or the mark is lost: the run just made begins where the time last went
        // back.
        for (std::size_t i = 1; i < times.size(); ++i)
            if (times[i] < times[i - 1])
                first = i;
    }
    // A run's first frame may still carry the time at which the previous run ended: it is not one of
    // this run's instants.
    while (first + 1 < times.size() && times[first] > times[first + 1])
        ++first;
    auto drop = [first](std::vector<double>& v) {
        v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(first, v.size())));
    };
    drop(times);
    drop(input);
    for (auto& output : outputs)
        drop(output);
    return true;
}

bool dmsComNonlinearVibration::AnalyseRecords(double f, const std::vector<double>& times,
                                              const std::vector<double>& input,
                                              const std::vector<std::vector<double>>& outputs)
{
    inputHistories_.push_back(input);
    outputHistories_.push_back(outputs);
    frameTimes_.push_back(times);

    // 6. The window: from the first frame at or after the start cycles to the last frame.
    const double windowStart = startCycles_ > 0 ? static_cast<double>(startCycles_) / f : 0.0;
    std::size_t first = 0;
    while (first < times.size() && times[first] < windowStart)
        ++first;
    const std::size_t n = times.size() > first ? times.size() - first : 0;
    auto cut = [first](const std::vector<double>& v) {
        return first < v.size() ? std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>(first), v.end())
                                : std::vector<double>();
    };

    // 7, 8. The spectra and the excitation line; a window of fewer than two frames has none.
    std::optional<std::size_t> line;
    AmplitudePhase inputSpectrum;
    std::vector<AmplitudePhase> outputSpectra;
    if (n >= 2 && input.size() >= times.size()) {
        const std::vector<double> axis = SpectrumAxis(n, times[first], times.back());
        inputSpectrum = AmplitudePhaseSpectrum(cut(input));
        std::vector<std::vector<double>> amplitudes, phases;
        for (const auto& output : outputs) {
            const std::vector<double> window = cut(output);
            outputSpectra.push_back(window.size() >= 2 ? AmplitudePhaseSpectrum(window) : AmplitudePhase{});
            amplitudes.push_back(outputSpectra.back().amplitude);
            phases.push_back(outputSpectra.back().phase);
        }
        spectrumAxes_.push_back(axis);
        outputAmplitudes_.push_back(std::move(amplitudes));
        outputPhases_.push_back(std::move(phases));
        line = ExcitationLine(axis, f);
    }
    if (!line) {
        logErrorArgs2(37, 137, Name(this), Fixed(f));
        return false;
    }
    // 9. The response of every output at the line; an input without amplitude there gives no ratio.
    std::vector<LineResponse> responses;
    for (const AmplitudePhase& output : outputSpectra) {
        const std::optional<LineResponse> response = ResponseAtLine(inputSpectrum, output, *line);
        if (!response) {
            logUtf8Message("E: В команде < @1 > амплитуда входного датчика < @2 > на частоте @3 [Hz] равна нулю: "
                           "отношение амплитуд вычислить невозможно");
            addMessageArg(Name(this));
            addMessageArg(inputName_);
            addMessageArg(Fixed(f));
            return false;
        }
        responses.push_back(*response);
    }
    if (amplitudeRatios_.size() < responses.size()) {
        amplitudeRatios_.resize(responses.size());
        phaseDifferences_.resize(responses.size());
    }
    for (std::size_t i = 0; i < responses.size(); ++i) {
        amplitudeRatios_[i].push_back(responses[i].ratio);
        phaseDifferences_[i].push_back(responses[i].phase);
    }
    return true;
}

bool dmsComNonlinearVibration::Execute()
{
    // 1. The runs are read back from the results buffer.
    if (!VisualSettings::instance().write_cache) {
        logError(2, 132);
        return false;
    }
    logError(2, 130);
    PrepareRun();
    ClearResults();

    const double referenceStep = dynamics_->params.constantStep;
    const std::int32_t outputStep = dynamics_->params.outputStep;
    const double interval = dynamics_->params.interval;
    const int count = static_cast<int>(frequencies_.size());
    auto fail = [this] {
        *frequency_ = 0;
        return false;
    };

    for (int step = 0; step < count; ++step) {
        const double f = frequencies_[static_cast<std::size_t>(step)];
        *frequency_ = f;
        logError(2, 131);
        addMessageIntArg(step + 1);
        addMessageIntArg(count);
        addMessageArg(Fixed(f));

        const VibrationStepRule rule = StepRuleFor(f, referenceStep);
        dynamics_->params.step = rule.step;
        dynamics_->params.maxStep = rule.step;
        dynamics_->params.constantStep = rule.step;
        dynamics_->params.outputStep = rule.outputStep;
        dynamics_->params.interval = static_cast<double>(totalCycles_) / f;

        if (!RestartCalculation())
            return fail();
        ResultsHistory* history = ActiveResultsHistory();
        recordMark_ = history ? history->FrameCount() : 0;
        if (!dynamics_->Execute() || CurrentRunServices().StopRequested(true)) {
            logError(2, 114);
            return fail();
        }
        std::vector<double> times, input;
        std::vector<std::vector<double>> outputs;
        if (!CollectRecords(times, input, outputs)) {
            // Without recorded frames no frequency can be found in them.
            times.clear();
        }
        if (!AnalyseRecords(f, times, input, outputs))
            return fail();
    }

    // 6. The unit of each amplitude ratio: the output's unit over the input's.
    Unit inputUnit;
    parseUnit(inputUnit, inputUnit_);
    for (const std::string& text : outputUnits_) {
        Unit unit;
        parseUnit(unit, text);
        unit /= inputUnit;
        amplitudeUnits_.push_back(unitToString(unit));
    }

    *frequency_ = 0;
    logError(2, 113);
    dynamics_->params.step = referenceStep;
    dynamics_->params.maxStep = referenceStep;
    dynamics_->params.constantStep = referenceStep;
    dynamics_->params.outputStep = outputStep;
    dynamics_->params.interval = interval;
    RestartCalculation();
    analysed_ = true;
    resultsStamp = multirun::ModelChangeCounter();
    return true;
}
