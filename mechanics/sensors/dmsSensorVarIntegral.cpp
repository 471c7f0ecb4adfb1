#include "mechanics/sensors/dmsSensorVarIntegral.h"

#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"

dmsSensorVarIntegral::dmsSensorVarIntegral() : dmsSensor(kMethodCode)
{
    // Integrals change with the time of the run and are refreshed after each output step.
    SetChannel(1);
    SetRefreshEachStep(true);
    SetValid(true);
    integrated = true;
}

void dmsSensorVarIntegral::SetSource(dmsSensor* source, double initialValue)
{
    source_ = source;
    initialValue_ = initialValue;
    Unit unit = source ? source->VariableUnit() : Unit{};
    Unit time;
    time.exponents[kTime] = 1;
    time.quantityCode = kQuantityTime;
    unit *= time;
    SetVariableUnit(unit);
    const int count = source ? std::max(1, source->ComponentCount()) : 1;
    values.assign(static_cast<std::size_t>(count), initialValue);
}

void dmsSensorVarIntegral::SetInitialValue(double value)
{
    initialValue_ = value;
    values[0] = value;
}

bool dmsSensorVarIntegral::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    std::fill(values.begin(), values.end(), initialValue_);
    SetComputed(initialValue_, true);
    return true;
}

void dmsSensorVarIntegral::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    const std::size_t before = offset;
    dmsSensor::RestoreState(buffer, offset);
    if (offset != before && !values.empty())
        values[0] = CachedValue();
}

bool dmsSensorVarIntegral::ComputeDerivative(double* derivatives)
{
    double rate = 0.0;
    // A rate that is not a finite number is no value either: integrated, it would spoil the value for the
    // rest of the run.
    if (!source_ || !source_->CurrentValue(rate) || !std::isfinite(rate)) {
        logErrorArgs2(20, 120, FullDottedName(this), source_ ? FullDottedName(source_) : std::string());
        return false;
    }
    derivatives[stateOffset] = rate;
    std::fill(derivatives + stateOffset + 1, derivatives + stateOffset + values.size(), 0.0);
    return true;
}

DependencySets dmsSensorVarIntegral::CollectDependencies()
{
    DependencySets sets;
    sets.first.insert(this);
    return sets;
}

int dmsSensorVarIntegral::DerivativeCount() const { return source_ && source_->DerivativeCount() != 0 ? 2 : 1; }

bool dmsSensorVarIntegral::FirstDerivative(double& out) { return source_ && source_->CurrentValue(out); }

bool dmsSensorVarIntegral::SecondDerivative(double& out) { return source_ && source_->FirstDerivative(out); }
