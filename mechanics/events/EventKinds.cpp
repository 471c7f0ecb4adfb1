// Verify, Fixation and firing of the five event classes.
#include "mechanics/events/EventKinds.h"

#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "mechanics/reforms/ReformVocabulary.h"
#include "mechanics/reforms/dmsReform.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionSupport.h"
#include "model/variables/dmsBaseVariable.h"

namespace {

// Switch kinds of the integrator used by events.
enum : std::int32_t {
    kLandOnTarget = 0,
    kCrossTarget = 1,
    kUpward = 4,
    kDownward = 5,
    kLocalMaximum = 7,
    kLocalMinimum = 8,
    kEitherExtremum = 9,
};

bool SlotValue(const dmsPassport& owner, int slot, double& out)
{
    dmsBaseVariable* variable = slot < owner.SlotCount() ? AsVariable(owner.GetParam(slot)) : nullptr;
    return variable && variable->CurrentValue(out);
}

dmsReform* SlotReform(const dmsPassport& owner, int slot)
{
    dmsPassport* object = slot < owner.SlotCount() ? owner.GetParam(slot) : nullptr;
    return object ? dynamic_cast<dmsReform*>(object->GetTarget()) : nullptr;
}

bool PerformQuietly(dmsReform* reform) { return !reform || dmsReform::PerformForEvent(*reform); }

template <class T>
dmsPassport* Make()
{
    return new T();
}

}  // namespace

// ---- reformsBySensor ----

dmsEventReformsBySensor::dmsEventReformsBySensor() : dmsEvent(dmsMethod::REFORMS_BY_SENSOR, 1) {}

bool dmsEventReformsBySensor::Verify()
{
    std::vector<dmsReform*> reforms;
    if (!CollectReforms(0, reforms) || !TakeSensor(1) || !SameDimension(2))
        return false;
    firesOnce_ = FiresOnce();
    InitActiveState();
    return true;
}

bool dmsEventReformsBySensor::Fixation()
{
    // The sensor is taken again: one deleted since the check left its parameter empty.
    if (!TakeSensor(1))
        return false;
    CollectReforms(0, reforms_);
    ChannelMode(0) = WatchesTime() ? kLandOnTarget : kCrossTarget;
    double trigger = 0;
    if (!SlotValue(*this, 2, trigger))
        return false;
    ChannelValue(0) = trigger;
    return true;
}

bool dmsEventReformsBySensor::HandleFired()
{
    const double firedAt = currentModelTime;
    if (!ConditionsHold())
        return true;
    if (!StoreGaugeValues() || !PerformAll(reforms_))
        return false;
    RestartTimer();
    if (firesOnce_)
        SetActive(false);
    ReportFired(firedAt);
    return true;
}

// ---- pointSwitchM ----

dmsEventPointSwitch::dmsEventPointSwitch() : dmsEvent(dmsMethod::EVENT_POINTSWITCH, 2) {}

bool dmsEventPointSwitch::Verify()
{
    if (!TakeSensor(2) || !SameDimension(3))
        return false;
    InitActiveState();
    return true;
}

bool dmsEventPointSwitch::Fixation()
{
    if (!TakeSensor(2))
        return false;
    ChannelMode(0) = kUpward;
    ChannelMode(1) = kDownward;
    double value = 0;
    if (!SlotValue(*this, 3, value))
        return false;
    ChannelValue(0) = ChannelValue(1) = value;
    return true;
}

bool dmsEventPointSwitch::HandleFired()
{
    const double firedAt = currentModelTime;
    if (!StoreGaugeValues())
        return false;
    if (Crossed(0) && !PerformQuietly(SlotReform(*this, 0)))
        return false;
    if (Crossed(1) && !PerformQuietly(SlotReform(*this, 1)))
        return false;
    RestartTimer();
    ReportFired(firedAt);
    return true;
}

// ---- intervalSwitchM ----

dmsEventIntervalSwitch::dmsEventIntervalSwitch() : dmsEvent(dmsMethod::EVENT_INTERVALSWITCH, 4) {}

bool dmsEventIntervalSwitch::Verify()
{
    if (!TakeSensor(2) || !SameDimension(3) || !SameDimension(4))
        return false;
    double left = 0;
    double right = 0;
    if (!SlotValue(*this, 3, left) || !SlotValue(*this, 4, right))
        return false;
    if (!(left <= right) || std::fabs(left - right) <= zeroTolerance()) {
        logErrorArg(23, 2, FullName());
        return false;
    }
    InitActiveState();
    return true;
}

bool dmsEventIntervalSwitch::Fixation()
{
    if (!TakeSensor(2))
        return false;
    double left = 0;
    double right = 0;
    if (!SlotValue(*this, 3, left) || !SlotValue(*this, 4, right))
        return false;
    const std::int32_t kinds[4] = {kUpward, kDownward, kUpward, kDownward};
    const double targets[4] = {left, left, right, right};
    for (std::int32_t i = 0; i < 4; ++i) {
        ChannelMode(i) = kinds[i];
        ChannelValue(i) = targets[i];
    }
    return true;
}

bool dmsEventIntervalSwitch::HandleFired()
{
    const double firedAt = currentModelTime;
    if (!StoreGaugeValues())
        return false;
    // Entering through either boundary performs the second reform, leaving the first.
    static constexpr int kReformOfSwitch[4] = {1, 0, 0, 1};
    for (std::int32_t i = 0; i < 4; ++i)
        if (Crossed(i)) {
            if (!PerformQuietly(SlotReform(*this, kReformOfSwitch[i])))
                return false;
            break;
        }
    RestartTimer();
    ReportFired(firedAt);
    return true;
}

// ---- extremum ----

dmsEventLocalExtremum::dmsEventLocalExtremum() : dmsEvent(dmsMethod::EVENT_EXTREMUM, 1) {}

bool dmsEventLocalExtremum::Verify()
{
    std::vector<dmsReform*> reforms;
    if (!CollectReforms(0, reforms) || !TakeSensor(1))
        return false;
    switch (functionsupport::SlotFlag(this, 2)) {
    case dmsFlag::flagLocMin: extremumType_ = 0; break;
    case dmsFlag::flagLocMax: extremumType_ = 1; break;
    case dmsFlag::flagLocExtremum: extremumType_ = 2; break;
    default: break;
    }
    firesOnce_ = FiresOnce();
    InitActiveState();
    return true;
}

bool dmsEventLocalExtremum::Fixation()
{
    if (!TakeSensor(1))
        return false;
    CollectReforms(0, reforms_);
    static constexpr std::int32_t kKindOfType[3] = {kLocalMinimum, kLocalMaximum, kEitherExtremum};
    ChannelMode(0) = kKindOfType[extremumType_];
    return true;
}

bool dmsEventLocalExtremum::HandleFired()
{
    const double firedAt = currentModelTime;
    if (!ConditionsHold())
        return true;
    if (!StoreGaugeValues() || !PerformAll(reforms_))
        return false;
    RestartTimer();
    if (firesOnce_)
        SetActive(false);
    ReportFired(firedAt);
    return true;
}

// ---- regularEvent ----

dmsEventRegular::dmsEventRegular() : dmsEvent(dmsMethod::EVENT_REGULAR, 1) {}

namespace {

// The interval must move the target: with a zero interval the event would stay on one value.
bool IntervalMoves(double interval) { return std::fabs(interval) > zeroTolerance(); }

void ReportStandingInterval(const std::string& name)
{
    logUtf8Message("E: В событии < @1 > интервал между срабатываниями должен быть отличен от нуля");
    addMessageArg(name);
}

}  // namespace

bool dmsEventRegular::Verify()
{
    std::vector<dmsReform*> reforms;
    if (!CollectReforms(0, reforms) || !TakeSensor(1) || !SameDimension(2) || !SameDimension(3))
        return false;
    double interval = 0;
    if (SlotValue(*this, 3, interval) && !IntervalMoves(interval)) {
        ReportStandingInterval(FullName());
        return false;
    }
    InitActiveState();
    return true;
}

bool dmsEventRegular::Fixation()
{
    if (!TakeSensor(1))
        return false;
    CollectReforms(0, reforms_);
    ChannelMode(0) = WatchesTime() ? kLandOnTarget : kCrossTarget;
    double first = 0;
    if (!SlotValue(*this, 2, first) || !SlotValue(*this, 3, interval_))
        return false;
    if (!IntervalMoves(interval_)) {
        ReportStandingInterval(FullName());
        return false;
    }
    ChannelValue(0) = first;
    return true;
}

bool dmsEventRegular::HandleFired()
{
    const double firedAt = currentModelTime;
    if (!ConditionsHold())
        return true;
    if (!PerformAll(reforms_))
        return false;
    ReportFired(firedAt);
    ChannelValue(0) += interval_;
    return true;
}

void InstallEventClasses()
{
    SetEventConstructor(dmsMethod::REFORMS_BY_SENSOR, &Make<dmsEventReformsBySensor>);
    SetEventConstructor(dmsMethod::EVENT_POINTSWITCH, &Make<dmsEventPointSwitch>);
    SetEventConstructor(dmsMethod::EVENT_INTERVALSWITCH, &Make<dmsEventIntervalSwitch>);
    SetEventConstructor(dmsMethod::EVENT_EXTREMUM, &Make<dmsEventLocalExtremum>);
    SetEventConstructor(dmsMethod::EVENT_REGULAR, &Make<dmsEventRegular>);
}
