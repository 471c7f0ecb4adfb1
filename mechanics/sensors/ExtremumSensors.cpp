#include "mechanics/sensors/ExtremumSensors.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/MessageLog.h"
#include "mechanics/sensors/SensorKinds.h"
#include "model/core/CoreServices.h"
#include "model/functions/FunctionSupport.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();
}  // namespace

template <int Method>
dmsSensorExtremum<Method>::dmsSensorExtremum() : dmsSensor(Method, 1)
{
    enabled = true;
    SetRefreshEachStep(true);
    kept_ = Method == methodcode::MIN_VALUE ? kInfinity : -kInfinity;
    SetComputed(kept_, false);
}

template <int Method>
bool dmsSensorExtremum<Method>::Bind()
{
    dmsPassport* p = GetParam(0);
    source_ = p ? dynamic_cast<dmsSensor*>(p->GetResolvedTarget()) : nullptr;
    if (!source_) {
        logErrorArgs2(20, 19, FullDottedName(this), p ? FullDottedName(p) : std::string());
        return false;
    }
    SetVariableUnit(source_->VariableUnit());
    RecomputeUpdateLevel();
    return true;
}

template <int Method>
void dmsSensorExtremum<Method>::RecomputeUpdateLevel()
{
    if (source_)
        SetChannel(static_cast<std::uint64_t>(std::max(0, source_->UpdateLevel())));
}

template <int Method>
bool dmsSensorExtremum<Method>::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    KeepShown();
    return true;
}

template <int Method>
void dmsSensorExtremum<Method>::ReleaseFixation()
{
    dmsSensor::ReleaseFixation();
    KeepShown();
}

template <int Method>
void dmsSensorExtremum<Method>::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    dmsSensor::RestoreState(buffer, offset);
    KeepShown();
}

template <int Method>
void dmsSensorExtremum<Method>::KeepShown()
{
    kept_ = CachedValue();
    keptValid_ = IsValid();
}

template <int Method>
void dmsSensorExtremum<Method>::TakeSource(bool keep)
{
    double x = 0.0;
    if (source_ && source_->CurrentValue(x)) {
        if constexpr (Method == methodcode::MAX_ABS_VALUE)
            x = std::fabs(x);
        const bool beyond = Method == methodcode::MIN_VALUE ? x < kept_ : x > kept_;
        if (beyond) {
            if (!keep) {
                SetComputed(x, true);
                return;
            }
            kept_ = x;
            keptValid_ = true;
        }
    }
    SetComputed(kept_, keptValid_);
}

template <int Method>
dmsCurrentExtremum<Method>::dmsCurrentExtremum() : dmsSensor(Method, 1)
{
    SetComputed(Method == methodcode::CURRENT_MIN ? kInfinity : -kInfinity, false);
}

template <int Method>
bool dmsCurrentExtremum<Method>::Verify()
{
    if (!functionsupport::CheckElementTypes(this, 0, typecode::SENSOR))
        return false;
    std::vector<dmsPassport*> items;
    functionsupport::SlotListElements(this, 0, items);
    std::vector<dmsSensor*> sensors;
    for (dmsPassport* item : items) {
        auto* sensor = item ? dynamic_cast<dmsSensor*>(item->GetResolvedTarget()) : nullptr;
        if (!sensor) {
            const dmsDictionary* dictionary = dmsDictionary::Instance();
            logError(16, 13);
            addMessageArg(FullDottedName(this));
            addMessageArg(dictionary ? dictionary->GetTypeKeyword(typecode::SENSOR) : std::string("sensor"));
            return false;
        }
        sensors.push_back(sensor);
    }
    for (std::size_t i = 0; i + 1 < sensors.size(); ++i) {
        if (sensors[i]->VariableUnit().exponents != sensors[i + 1]->VariableUnit().exponents) {
            logErrorArg(20, 47, FullDottedName(this));
            return false;
        }
    }
    sensors_ = std::move(sensors);
    if (!sensors_.empty()) {
        SetVariableUnit(sensors_.front()->VariableUnit());
        Compute();
    }
    RecomputeUpdateLevel();
    return true;
}

template <int Method>
void dmsCurrentExtremum<Method>::RecomputeUpdateLevel()
{
    std::uint64_t level = ComputeUpdateLevel();
    for (dmsSensor* sensor : sensors_)
        level = std::max<std::uint64_t>(level, static_cast<std::uint64_t>(std::max(0, sensor->UpdateLevel())));
    SetChannel(level);
}

template <int Method>
void dmsCurrentExtremum<Method>::Compute()
{
    constexpr bool kMin = Method == methodcode::CURRENT_MIN;
    double value = kMin ? kInfinity : -kInfinity;
    bool valid = false;
    for (dmsSensor* sensor : sensors_) {
        double x = 0.0;
        if (!sensor->CurrentValue(x))
            continue;
        if (kMin ? x < value - 1e-8 : value < x - 1e-8) {
            value = x;
            valid = true;
        }
    }
    SetComputed(value, valid);
}

template class dmsSensorExtremum<methodcode::MAX_VALUE>;
template class dmsSensorExtremum<methodcode::MAX_ABS_VALUE>;
template class dmsSensorExtremum<methodcode::MIN_VALUE>;
template class dmsCurrentExtremum<methodcode::CURRENT_MIN>;
template class dmsCurrentExtremum<methodcode::CURRENT_MAX>;

void InstallExtremumSensorKinds()
{
    RegisterSensorKind(methodcode::MAX_VALUE, [](int) -> dmsPassport* { return new dmsSensorMax(); });
    RegisterSensorKind(methodcode::MAX_ABS_VALUE, [](int) -> dmsPassport* { return new dmsSensorMaxAbs(); });
    RegisterSensorKind(methodcode::MIN_VALUE, [](int) -> dmsPassport* { return new dmsSensorMin(); });
    RegisterSensorKind(methodcode::CURRENT_MIN, [](int) -> dmsPassport* { return new dmsCurrentMin(); });
    RegisterSensorKind(methodcode::CURRENT_MAX, [](int) -> dmsPassport* { return new dmsCurrentMax(); });
}
