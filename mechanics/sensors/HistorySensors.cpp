#include "mechanics/sensors/HistorySensors.h"

#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"
#include "base/WholeCount.h"
#include "mechanics/sensors/SensorKinds.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ReferenceObjects.h"

namespace {

// Spans and delays must be longer than this.
constexpr double kShortestSpan = 1e-8;

Unit TimeUnit()
{
    Unit time;
    time.exponents[kTime] = 1;
    time.quantityCode = kQuantityTime;
    return time;
}

dmsSensor* SensorParameter(dmsPassport* owner, int index)
{
    dmsPassport* p = owner->GetParam(index);
    return p ? dynamic_cast<dmsSensor*>(p->GetResolvedTarget()) : nullptr;
}

std::string ParameterName(dmsPassport* owner, int index)
{
    dmsPassport* p = owner->GetParam(index);
    return p ? FullDottedName(p) : std::string();
}

// Reads a span parameter: (spanCode) when it is not above 1e-8, (dimensionCode) without the time
// dimension; false after the message.
bool ReadSpan(dmsPassport* owner, int index, int spanCode, int dimensionCode, double& span)
{
    dmsBaseVariable* variable = AsVariable(owner->GetParam(index));
    double value = 0.0;
    if (!variable || !variable->CurrentValue(value) || !(value - kShortestSpan > 0.0)) {
        logErrorArg(20, spanCode, FullDottedName(owner));
        return false;
    }
    if (!variable->HasDimension(TimeUnit())) {
        logErrorArg(20, dimensionCode, FullDottedName(owner));
        return false;
    }
    span = value;
    return true;
}

void DependOnParameter(dmsPassport* owner, int index)
{
    std::vector<dmsPassport*> objects;
    if (dmsPassport* p = owner->GetParam(index))
        objects.push_back(p);
    if (auto* store = dmsObjectStore::Current())
        store->dependencyGraph.SetDependencies(owner, objects);
}

}  // namespace

void NotifyInternalVariables(const std::vector<dmsPassport*>& objects, bool beforeOutput)
{
    for (dmsPassport* object : objects) {
        auto* variable = dynamic_cast<Mekvora::InternalVariable::InternalVariableObject*>(object);
        if (variable && variable->enabled)
            variable->StepNotification(beforeOutput);
    }
}

void NotifyInternalVariables(const std::vector<Mekvora::InternalVariable::InternalVariableObject*>& variables,
                             bool beforeOutput)
{
    for (auto* variable : variables)
        if (variable && variable->enabled)
            variable->StepNotification(beforeOutput);
}

namespace Mekvora::BaseVariable {

void AverageVariableTime::Reset()
{
    window_.Reset();
    std::fill(values.begin(), values.end(), 0.0);
}

}  // namespace Mekvora::BaseVariable

// ---- integral ----

dmsIntegral::dmsIntegral() : dmsSensor(methodcode::INTEGRAL, 1)
{
    SetChannel(1);
    SetRefreshEachStep(true);
    SetValid(true);
    integrated = true;
}

bool dmsIntegral::Bind()
{
    input_ = SensorParameter(this, 0);
    named_ = ReferencedSensor(GetParam(0));
    Unit unit = input_ ? input_->VariableUnit() : Unit{};
    unit *= TimeUnit();
    SetVariableUnit(unit);
    return true;
}

bool dmsIntegral::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    std::fill(values.begin(), values.end(), 0.0);
    return true;
}

bool dmsIntegral::ComputeDerivative(double* derivatives)
{
    double rate = 0.0;
    // An input that is not a finite number has no value to integrate: taken in, it would spoil the integral
    // for the rest of the run.
    if (!input_ || !input_->CurrentValue(rate) || !std::isfinite(rate)) {
        logErrorArgs2(20, 120, FullDottedName(this), input_ ? FullDottedName(input_) : ParameterName(this, 0));
        return false;
    }
    derivatives[stateOffset] = rate;
    return true;
}

void dmsIntegral::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    const std::size_t before = offset;
    dmsSensor::RestoreState(buffer, offset);
    if (offset != before && !values.empty())
        values[0] = CachedValue();
}

DependencySets dmsIntegral::CollectDependencies()
{
    DependencySets sets;
    sets.first.insert(this);
    return sets;
}

int dmsIntegral::DerivativeCount() const { return named_ && named_->DerivativeCount() != 0 ? 2 : 1; }

bool dmsIntegral::FirstDerivative(double& out) { return input_ && input_->CurrentValue(out); }

bool dmsIntegral::SecondDerivative(double& out) { return named_ && named_->FirstDerivative(out); }

// ---- mean over a trailing span ----

dmsSensorMean::dmsSensorMean() : dmsSensor(methodcode::SENSOR_MEAN, 2) { SetRefreshEachStep(true); }

bool dmsSensorMean::Verify()
{
    input_ = SensorParameter(this, 0);
    if (!input_) {
        logErrorArgs2(20, 19, FullDottedName(this), ParameterName(this, 0));
        return false;
    }
    if (!ReadSpan(this, 1, 26, 27, span_))
        return false;
    SetVariableUnit(input_->VariableUnit());
    window_.ResetWithSpan(span_);
    RecomputeUpdateLevel();
    return true;
}

void dmsSensorMean::ReleaseFixation()
{
    Reset();
    dmsSensor::ReleaseFixation();
}

void dmsSensorMean::RecomputeUpdateLevel()
{
    if (input_)
        SetChannel(static_cast<std::uint64_t>(std::max(0, input_->UpdateLevel())));
}

bool dmsSensorMean::ComputeDerivative(double* derivatives)
{
    double rate = 0.0;
    if (!input_ || !input_->Value(rate) || !std::isfinite(rate))
        return false;
    derivatives[stateOffset] = rate;
    return true;
}

void dmsSensorMean::StepNotification(bool beforeOutput)
{
    // The new sample changes the mean: a value computed at this state before it (read by an event or a
    // force during the step) is not shown in the frame.
    if (beforeOutput) {
        window_.Push(currentModelTime, values[0]);
        Invalidate();
    }
}

void dmsSensorMean::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    const std::size_t before = offset;
    dmsSensor::RestoreState(buffer, offset);
    if (offset == before)
        return;
    Reset();
    // The integral a span before the frame's time and 0 at that time: their mean is the frame's, also for a
    // read before the run from the frame (whose first sample, at the frame's time, is then the second one).
    if (IsValid() && span_ > 0.0) {
        window_.Push(currentModelTime - span_, -CachedValue() * span_);
        window_.Push(currentModelTime, 0.0);
    }
}

void dmsSensorMean::Compute()
{
    double mean = 0.0;
    if (window_.MeanOverSpan(mean)) {
        SetComputed(mean, true);
        return;
    }
    // Too short a history: the input itself.
    double value = 0.0;
    const bool valid = input_ && input_->Value(value);
    SetComputed(value, valid);
}

// ---- previous value ----

dmsPrevValue::dmsPrevValue() : dmsSensor(methodcode::SENSOR_PREV_VALUE, 1)
{
    SetChannel(1);
    SetValid(true);
}

bool dmsPrevValue::Bind()
{
    input_ = SensorParameter(this, 0);
    SetVariableUnit(input_ ? input_->VariableUnit() : Unit{});
    return true;
}

bool dmsPrevValue::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    pending_ = 0.0;
    pendingValid_ = input_ && input_->Value(pending_);
    if (!pendingValid_)
        pending_ = 0.0;
    SetComputed(pending_, pendingValid_);
    return true;
}

void dmsPrevValue::StepNotification(bool beforeOutput)
{
    if (beforeOutput) {
        pending_ = 0.0;
        pendingValid_ = input_ && input_->Value(pending_);
        if (!pendingValid_)
            pending_ = 0.0;
        return;
    }
    SetComputed(pending_, pendingValid_);
    MarkCurrent();
}

// ---- numerical derivative ----

dmsNumDerivative::dmsNumDerivative() : dmsSensor(methodcode::NUM_DIFFERENTIAL, 2) { SetRefreshEachStep(true); }

bool dmsNumDerivative::UpdateDependencies()
{
    DependOnParameter(this, 1);
    return true;
}

bool dmsNumDerivative::Verify()
{
    input_ = SensorParameter(this, 0);
    Unit unit = input_ ? input_->VariableUnit() : Unit{};
    unit /= TimeUnit();
    SetVariableUnit(unit);
    RecomputeUpdateLevel();
    steps_ = 1;
    if (dmsPassport* p = GetParam(1)) {
        dmsBaseVariable* variable = AsVariable(p);
        double v = 0.0;
        if (!variable || !variable->CurrentValue(v) || !(v >= 0.99999999)) {
            logErrorArg(20, 76, FullDottedName(this));
            return false;
        }
        // A count beyond the integers a double holds exactly is beyond any memory too: it stands for 2^53, whose
        // history the run's start then fails to allocate, instead of a count wrapped or beyond a vector's size.
        steps_ = static_cast<std::uint64_t>(std::min(std::floor(v + 1e-8), Mekvora::kLargestExactCount));
    }
    return true;
}

void dmsNumDerivative::RecomputeUpdateLevel()
{
    if (input_)
        SetChannel(static_cast<std::uint64_t>(std::max(0, input_->UpdateLevel())));
}

bool dmsNumDerivative::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    historyValues_.assign(steps_ + 1, 0.0);
    historyTimes_.assign(steps_ + 1, 0.0);
    historyValid_.assign(steps_ + 1, 0.0);
    restoredTime_ = std::numeric_limits<double>::quiet_NaN();
    return true;
}

void dmsNumDerivative::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    const std::size_t before = offset;
    dmsSensor::RestoreState(buffer, offset);
    if (offset == before)
        return;
    std::fill(historyValues_.begin(), historyValues_.end(), 0.0);
    std::fill(historyTimes_.begin(), historyTimes_.end(), 0.0);
    std::fill(historyValid_.begin(), historyValid_.end(), 0.0);
    restoredTime_ = currentModelTime;
    restoredValue_ = CachedValue();
    restoredValid_ = IsValid();
}

void dmsNumDerivative::Compute()
{
    if (historyValues_.size() != steps_ + 1) {
        SetComputed(0.0, false);
        return;
    }
    double value = 0.0;
    const bool valid = input_ && input_->Value(value);
    historyValues_[0] = valid ? value : 0.0;
    historyTimes_[0] = currentModelTime;
    historyValid_[0] = valid ? 1.0 : 0.0;
    for (double v : historyValid_)
        if (v == 0.0) {
            // The history since a frame put back is not long enough yet: at the frame's time its quotient.
            if (currentModelTime == restoredTime_)
                SetComputed(restoredValue_, restoredValid_);
            else
                SetComputed(0.0, false);
            return;
        }
    const double dt = historyTimes_[0] - historyTimes_[steps_];
    // Two samples at one time have no quotient.
    if (dt == 0.0) {
        SetComputed(0.0, false);
        return;
    }
    SetComputed((historyValues_[0] - historyValues_[steps_]) / dt, true);
}

void dmsNumDerivative::StepNotification(bool beforeOutput)
{
    if (beforeOutput || historyValues_.size() < 2)
        return;
    // The same instant told again (the committed state after an event found on it, as a sampled filter's sample at
    // the start is) is no new step: shifting it once more would take the quotient over fewer steps than asked.
    if (historyValid_[1] != 0.0 && historyTimes_[1] == historyTimes_[0])
        return;
    for (std::size_t k = historyValues_.size() - 1; k > 0; --k) {
        historyValues_[k] = historyValues_[k - 1];
        historyTimes_[k] = historyTimes_[k - 1];
        historyValid_[k] = historyValid_[k - 1];
    }
}

// ---- delay ----

dmsSensorDelay::dmsSensorDelay() : dmsSensor(methodcode::DELAY_SENSOR, 2)
{
    SetChannel(1);
    SetRefreshEachStep(true);
}

bool dmsSensorDelay::UpdateDependencies()
{
    DependOnParameter(this, 1);
    return true;
}

bool dmsSensorDelay::Verify()
{
    input_ = SensorParameter(this, 0);
    if (!input_) {
        logErrorArgs2(20, 19, FullDottedName(this), ParameterName(this, 0));
        return false;
    }
    SetVariableUnit(input_->VariableUnit());
    return ReadSpan(this, 1, 24, 25, tau_);
}

bool dmsSensorDelay::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    window_.ResetWithSpan(tau_);
    return true;
}

void dmsSensorDelay::StepNotification(bool beforeOutput)
{
    double value = 0.0;
    if (beforeOutput && input_ && input_->Value(value)) {
        window_.Push(currentModelTime, value);
        Invalidate();
    }
}

void dmsSensorDelay::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    const std::size_t before = offset;
    dmsSensor::RestoreState(buffer, offset);
    if (offset == before)
        return;
    window_.Reset();
    if (IsValid() && tau_ > 0.0)
        window_.Push(currentModelTime - tau_, CachedValue());
}

void dmsSensorDelay::Compute()
{
    double value = 0.0;
    const bool valid = window_.ValueAtSpanStart(value);
    SetComputed(value, valid);
}

void InstallHistorySensorKinds()
{
    RegisterSensorKind(methodcode::INTEGRAL, [](int) -> dmsPassport* { return new dmsIntegral(); });
    RegisterSensorKind(methodcode::SENSOR_MEAN, [](int) -> dmsPassport* { return new dmsSensorMean(); });
    RegisterSensorKind(methodcode::SENSOR_PREV_VALUE, [](int) -> dmsPassport* { return new dmsPrevValue(); });
    RegisterSensorKind(methodcode::NUM_DIFFERENTIAL, [](int) -> dmsPassport* { return new dmsNumDerivative(); });
    RegisterSensorKind(methodcode::DELAY_SENSOR, [](int) -> dmsPassport* { return new dmsSensorDelay(); });
}
