/*
 * Follows an input sensor after a process is started and decides when its response has settled.
 * The array keeps every sample since the start, while a helper sensor integrates the same input
 * and supplies the mean over the trailing interval. Verify must run first, since it gives the
 * helper its source and span; Fixation then clears the run's data, and Start activates both
 * objects. From then on each accepted step adds a sample, renews the mean and deviation and, once
 * only, fixes the steady-state results.
 */
#include "mechanics/sensors/arrays/TransientArrays.h"

#include "mechanics/reforms/ReformSensors.h"

#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/InternalChildren.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

// Values may fall this far below zero and still count as zero; comparisons of samples use the same slack.
constexpr double kSlack = 1e-8;

Unit Seconds()
{
    Unit time = UnitFromExponents(0, 0, 1);
    time.quantityCode = kQuantityTime;
    return time;
}

// The row order must match the dmsTransientParamsSensors enumeration, because outputs are written
// by its values and Verify picks rows by number.
const std::vector<OutputDescriptor>& TransientTable()
{
    static const std::vector<OutputDescriptor> table = [] {
        const Unit one;
        const Unit s = Seconds();
        return std::vector<OutputDescriptor>{
            {one, 1, "definedSS", "Индикатор существования установившегося значения"},
            {one, 1, "steadyState", "Установившееся значение"},
            {s, 1, "timeP", "Момент времени окончания переходного процесса"},
            {one, 1, "peak", "Величина заброса"},
            {s, 1, "timeN", "Момент времени первого входа датчика в доверительный интервал"},
            {one, 1, "mean", "Текущее среднеинтегральное значение"},
            {one, 1, "deviation",
             "Текущее максимальное абсолютное отклонение датчика от текущего среднеинтегрального значения"},
        };
    }();
    return table;
}

std::string ParameterName(dmsPassport* owner, int index)
{
    dmsPassport* p = owner->GetParam(index);
    return p ? FullDottedName(p) : std::string();
}

}  // namespace

// ---- running mean ----

dmsSensorMeanProgramm::dmsSensorMeanProgramm() : dmsSensor(dmsMethod::PROGRAMM, 0)
{
    SetRefreshEachStep(true);
    // The window starts with 10 slots, all empty.
    window_.ResetWithSpan(0.0);
}

void dmsSensorMeanProgramm::SetSource(dmsSensor* source)
{
    source_ = source;
    // A negative level is raised to 0 before the cast, since -1 converted to an unsigned 64-bit
    // number would become a huge channel value.
    SetChannel(source ? static_cast<std::uint64_t>(std::max(0, source->UpdateLevel())) : 0);
}

void dmsSensorMeanProgramm::Start()
{
    // The mark must be set before Refresh, or Compute would store an invalid 0. With the window
    // just emptied, that first refresh gives the source's own value.
    active_ = true;
    window_.ResetWithSpan(span_);
    Invalidate();
    Refresh();
}

void dmsSensorMeanProgramm::ReleaseFixation()
{
    Reset();
    active_ = false;
    dmsSensor::ReleaseFixation();
}

void dmsSensorMeanProgramm::Compute()
{
    if (!active_) {
        SetComputed(0.0, false);
        return;
    }
    double mean = 0.0;
    // Until the window can give a mean, the source's current value stands in for it, together with
    // its validity.
    if (window_.MeanOverSpan(mean)) {
        SetComputed(mean, true);
        return;
    }
    double value = 0.0;
    const bool valid = source_ && source_->CurrentValue(value);
    SetComputed(value, valid);
}

// The state's derivative is the source's value, so the state is the running integral of the
// source. A mean is the integral's growth divided by the elapsed time: from 4 at t = 2 to 10 at t
// = 5 it is 2. While the sensor is inactive the derivative is 0 and the integral stands still.
bool dmsSensorMeanProgramm::ComputeDerivative(double* derivatives)
{
    if (!active_ || !source_) {
        derivatives[stateOffset] = 0.0;
        return true;
    }
    double value = 0.0;
    const bool valid = source_->Value(value);
    derivatives[stateOffset] = value;
    return valid;
}

void dmsSensorMeanProgramm::StepNotification(bool beforeOutput)
{
    if (beforeOutput && active_) {
        // The window receives the integral, not the source's value; the cached mean is then
        // renewed to include this step.
        window_.Push(currentModelTime, values[0]);
        Invalidate();
        Refresh();
    }
}

// ---- transient process ----

dmsTransientParams::dmsTransientParams() : dmsSensorArray(kMethodCode, 5, TransientTable())
{
    // The run steps the array only once a process has been started.
    enabled = false;
}

dmsTransientParams::~dmsTransientParams() = default;

bool dmsTransientParams::Update()
{
    if (!OutputsCreated()) {
        // The outputs come from the base on its first update; the running mean goes just before the array.
        meanSensor_ = new dmsSensorMeanProgramm();
        AdoptInternalChild(*this, meanSensor_, true);
    }
    return dmsSensorArray::Update();
}

bool dmsTransientParams::Verify()
{
    dmsPassport* first = GetParam(0);
    input_ = first ? dynamic_cast<dmsSensor*>(first->GetResolvedTarget()) : nullptr;
    if (!input_) {
        logErrorArgs2(20, 19, FullDottedName(this), ParameterName(this, 0));
        return false;
    }
    const Unit inputUnit = input_->VariableUnit();
    const std::vector<dmsArrayOutputSensor*>& outputs = OutputSensors();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (!outputs[i])
            continue;
        // These are the settled value, the overshoot, the mean and the deviation, which share the
        // input's unit. The others keep the units of the table: a plain flag and two times.
        if (i == 1 || i == 3 || i == 5 || i == 6)
            outputs[i]->SetVariableUnit(inputUnit);
        outputs[i]->SetRefreshEachStep(true);
    }

    dmsBaseVariable* span = AsVariable(GetParam(1));
    double value = 0.0;
    // A tiny negative interval passes as rounding noise: -1e-9 is accepted, -1e-7 is refused.
    if (!span || !span->HasDimension(Seconds()) || !span->CurrentValue(value) || value < -kSlack) {
        logErrorArg(20, 85, FullDottedName(this));
        return false;
    }
    interval_ = value;

    // The keys of the model text: "relTol" (slot 2) the relative accuracy, "absN" (slot 3) and "relN"
    // (slot 4) the absolute and relative components of the band; the absolute accuracy has no key and
    // stays 0.
    struct Tolerance {
        int slot;
        double* target;
        bool ofInput;  // the input's dimension, else dimensionless
        int code;
    };
    // Each row ties a parameter slot to the field it fills, the dimension it must have and the
    // message code for a wrong dimension.
    const Tolerance tolerances[3] = {
        {2, &relAccuracy_, false, 87}, {3, &absBand_, true, 88}, {4, &relBand_, false, 89}};
    for (const Tolerance& t : tolerances) {
        dmsPassport* p = GetParam(t.slot);
        // Absent, or a default value the program made itself: the tolerance keeps its value.
        if (!p || (p->IsInternal() && p->IsUnnamed()))
            continue;
        dmsBaseVariable* variable = AsVariable(p);
        if (!variable || !variable->HasDimension(t.ofInput ? inputUnit : Unit{})) {
            logErrorArg(20, t.code, FullDottedName(this));
            return false;
        }
        double given = 0.0;
        // A value that cannot be read is refused with the same message as a negative one.
        if (!variable->CurrentValue(given) || given < -kSlack) {
            logErrorArgs2(20, 90, FullDottedName(this), FullDottedName(p));
            return false;
        }
        *t.target = given;
    }

    if (meanSensor_) {
        meanSensor_->SetSource(input_);
        meanSensor_->SetSpan(interval_);
    }
    return true;
}

bool dmsTransientParams::Fixation()
{
    samples_.clear();
    // The mark must fall before ResetOutputs, because WriteOutputs uses it to decide which outputs
    // are valid.
    started_ = false;
    startTime_ = 0.0;
    ResetOutputs();
    return true;
}

void dmsTransientParams::ResetOutputs()
{
    mean_ = deviation_ = steadyState_ = peak_ = timeP_ = timeN_ = definedSS_ = 0.0;
    WriteOutputs();
}

void dmsTransientParams::WriteOutputs()
{
    using E = Mekvora::dmsTransientParamsSensors;
    SetOutput(static_cast<int>(E::definedSS), definedSS_);
    SetOutput(static_cast<int>(E::steadyState), steadyState_);
    SetOutput(static_cast<int>(E::timeP), timeP_);
    SetOutput(static_cast<int>(E::peak), peak_);
    SetOutput(static_cast<int>(E::timeN), timeN_);
    SetOutput(static_cast<int>(E::mean), mean_);
    SetOutput(static_cast<int>(E::deviation), deviation_);
    // The outputs' caches take the new values at once, so a frame written next shows them.
    const std::vector<dmsArrayOutputSensor*>& sensors = OutputSensors();
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        if (!sensors[i])
            continue;
        // The settled flag is valid even before the start, so it can be read as 0 at that time;
        // the other six are stored as invalid until the process begins.
        const bool valid = i == 0 || started_;
        sensors[i]->Store(valid ? OutputValue(static_cast<int>(i)) : 0.0, valid);
    }
}

// Nothing is calculated on request. The values come from StepNotification, and this only repeats
// the validity rule of WriteOutputs.
bool dmsTransientParams::ComputeOutput(int index) { return index == 0 || started_; }

void dmsTransientParams::Start()
{
    started_ = true;
    enabled = true;
    startTime_ = currentModelTime;
    if (meanSensor_)
        meanSensor_->Start();
    // Written after started_ is set, so all the outputs become valid from the moment of the start.
    WriteOutputs();
}

void dmsTransientParams::StepNotification(bool beforeOutput)
{
    if (!beforeOutput || !started_ || !input_)
        return;
    const double t = currentModelTime;
    // A repeated notification at the same model time adds no second sample.
    if (samples_.empty() || samples_.back().time != t) {
        double value = 0.0;
        input_->CurrentValue(value);
        samples_.push_back({value, t});
    }
    // The slack keeps a sample lying on the window's left edge inside it despite rounding. With t
    // = 5 and an interval of 2 the edge is 2.99999999, so a sample at 3 counts, but a process
    // started at 3 must wait for a later step.
    const double from = t - interval_ - kSlack;
    if (!(startTime_ < from))
        return;
    // Samples are stored in time order, so everything from the first match to the end belongs to
    // the window.
    const auto firstInWindow =
        std::find_if(samples_.begin(), samples_.end(), [from](const Sample& s) { return !(s.time < from); });
    if (std::distance(firstInWindow, samples_.end()) < 2)
        return;

    double mean = 0.0;
    if (meanSensor_) {
        meanSensor_->Invalidate();
        meanSensor_->CurrentValue(mean);
    }
    mean_ = mean;
    double deviation = 0.0;
    for (auto it = firstInWindow; it != samples_.end(); ++it)
        if (std::abs(it->value - mean) > deviation)
            deviation = std::abs(it->value - mean);
    deviation_ = deviation;

    // The flag latches: after the first detection the settled value, both times and the overshoot
    // stay fixed until the next Fixation, while the mean and deviation go on changing.
    if (definedSS_ == 0.0) {
        // With a mean of 10 and a relative accuracy of 0.02 the tolerance is 0.2, so a deviation
        // of 0.15 counts as settled. Near a zero mean the relative part vanishes and only the
        // absolute one is left.
        const double tol = std::abs(mean) * relAccuracy_ + absAccuracy_;
        if (!(deviation - kSlack > tol)) {
            definedSS_ = 1.0;
            // The whole window already lies within tolerance, so the transient ended at its
            // beginning: detection at t = 12 with an interval of 2 gives 10.
            timeP_ = t - interval_;
            const double S = mean;
            steadyState_ = S;

            // Where the response first enters the confidence band, and where the overshoot range begins.
            const std::size_t windowStart = static_cast<std::size_t>(firstInWindow - samples_.begin());
            const double y0 = samples_.front().value;
            std::size_t rangeStart = 0;
            timeN_ = samples_.front().time;
            // The entry is searched for only if the response began outside the absolute band and
            // that band is wider than the settling tolerance. Otherwise the first sample's time
            // stands as the entry, and the overshoot is taken from the first sample on.
            if (std::abs(y0 - S) - kSlack > absBand_ && absBand_ - kSlack > tol) {
                const double w = std::abs(S) * relBand_ + absBand_;
                const bool rising = S - kSlack > y0;
                // L is the edge of the band that the response meets first. For S = 10, an absolute
                // part of 0.5 and a relative part of 0.05, w is 1; a start at 0 gives L = 9 and a
                // start at 20 gives L = 11.
                const double L = rising ? S - w : S + w;
                // If no sample reaches the edge, the window's first sample serves as the entry.
                std::size_t entry = windowStart;
                for (std::size_t k = 0; k < samples_.size(); ++k) {
                    const double v = samples_[k].value;
                    if (rising ? v >= L - kSlack : v - kSlack <= L) {
                        entry = k;
                        break;
                    }
                }
                // A first sample already inside the band (possible with a relative band component)
                // counts as entering at the first sample.
                if (entry > 0) {
                    const Sample& p = samples_[entry - 1];
                    const Sample& c = samples_[entry];
                    // The crossing time is interpolated linearly between the samples on either
                    // side of the edge. For 8 at t = 1, 10 at t = 2 and L = 9 it is (1·1 + 1·2) /
                    // 2 = 1.5. Two nearly equal samples would make the divisor vanish, so the
                    // earlier time is taken instead.
                    timeN_ = std::abs(c.value - p.value) > kSlack
                                 ? (p.time * (c.value - L) + (L - p.value) * c.time) / (c.value - p.value)
                                 : p.time;
                    rangeStart = entry - 1;
                }
            }
            double peak = 0.0;
            // The scan includes the window's first sample and measures distance on both sides of
            // S, so a dip below the settled value counts as much as a rise above it.
            for (std::size_t k = rangeStart; k <= windowStart && k < samples_.size(); ++k)
                if (std::abs(samples_[k].value - S) > peak)
                    peak = std::abs(samples_[k].value - S);
            peak_ = peak;
        }
    }
    WriteOutputs();
}

// ---- maker ----

namespace {

dmsPassport* MakeTransientArray(int /*type*/, int method)
{
    return method == dmsTransientParams::kMethodCode ? new dmsTransientParams() : nullptr;
}

}  // namespace

void InstallTransientArrays()
{
    RegisterObjectCreator(dmsType::SENSOR_ARRAY, &MakeTransientArray);
    // "startProcess" starts a transient process; "finishProcess" does not take the array.
    ProcessArrayActions actions;
    // The action receives a general object, so the cast picks out this type and any other is left
    // alone.
    actions.start = [](dmsPassport& array) {
        if (auto* transient = dynamic_cast<dmsTransientParams*>(&array))
            transient->Start();
    };
    RegisterProcessArray(dmsTransientParams::kMethodCode, actions);
}
