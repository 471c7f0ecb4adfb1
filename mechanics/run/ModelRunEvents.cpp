// The model side of the integrator's switch functions: every Transformer of the model object list, in
// list order, contributes its channels as switches.
#include "base/DoubleArray.h"
#include "model/variables/Transformer.h"
#include "mechanics/reforms/dmsReform.h"
#include "mechanics/run/ModelRun.h"
#include "model/core/RealTimePacing.h"
#include "model/core/dmsObjectStore.h"

// The order collected here fixes the switch numbering that SwitchTargets, SwitchValues and
// FireSwitches repeat with their running k. With objects of 2 and 3 channels, the second object's
// channel 0 is switch 2, so a channel count must not change between these calls.
void ModelRun::SwitchKinds(std::vector<std::int32_t>& kinds)
{
    kinds.clear();
    watched_.clear();
    TakeStopRequest();
    for (dmsPassport* object : store_.objectList.ToVector()) {
        auto* watched = dynamic_cast<Transformer*>(object);
        if (!watched)
            continue;
        watched->ResetFlags();
        watched_.push_back(watched);
        for (std::int32_t i = 0; i < watched->ChannelCount(); ++i)
            kinds.push_back(watched->ChannelMode(i));
    }
}

bool ModelRun::SwitchTargets(std::vector<std::uint8_t>& enabled, DoubleArray& targets)
{
    std::int32_t k = 0;
    for (Transformer* watched : watched_) {
        const bool on = watched->IsActive();
        for (std::int32_t i = 0; i < watched->ChannelCount() && k < targets.count(); ++i, ++k) {
            // Only the target count bounds k, so the flags must already be at least as long as the
            // targets.
            enabled[static_cast<std::size_t>(k)] = on ? 1 : 0;
            targets[k] = watched->ChannelValue(i);
        }
    }
    return true;
}

bool ModelRun::SwitchValues(std::vector<std::uint8_t>& valid, DoubleArray& values)
{
    std::int32_t k = 0;
    for (Transformer* watched : watched_) {
        const bool on = watched->IsActive();
        for (std::int32_t i = 0; i < watched->ChannelCount() && k < values.count(); ++i, ++k) {
            double value = 0;
            // A switched-off object is not asked: its sensor may have no value now.
            const bool ok = on && watched->Value(i, value);
            valid[static_cast<std::size_t>(k)] = ok ? 1 : 0;
            // The 0.0 is a filler; only the valid flag tells it from a measured zero.
            values[k] = ok ? value : 0.0;
        }
    }
    return true;
}

bool ModelRun::FireSwitches(const std::vector<std::uint8_t>& fired)
{
    // A fired object may change the model lists (a reform): they are resolved again.
    ForgetResolvedLists();
    // Time and reform count are noted before the first Fire, because TimeAfterEvents and
    // EventsPerformedReforms compare against them afterwards.
    timeBeforeEvents_ = currentModelTime;
    reformsBeforeEvents_ = store_.eventReformsPerformed;
    std::int32_t k = 0;
    for (Transformer* watched : watched_) {
        bool any = false;
        for (std::int32_t i = 0; i < watched->ChannelCount(); ++i, ++k) {
            // Channels beyond the end of a shorter fired list count as not crossed.
            const bool crossed = static_cast<std::size_t>(k) < fired.size() && fired[static_cast<std::size_t>(k)];
            watched->Crossed(i) = crossed ? 1 : 0;
            any = any || crossed;
        }
        if (!any)
            continue;
        // By now k has passed this object's channels: for the second of objects with 2 and 3
        // channels it is 5, so Fire gets switch 4 and channel 2.
        const bool ok = watched->Fire(k - 1, watched->ChannelCount() - 1, watched->CrossedFlags());
        // Cleared before the result is tested, so a failed object keeps no crossed flags either.
        watched->ResetFlags();
        if (!ok)
            return false;
    }
    return true;
}

bool ModelRun::TakeReformStop() { return TakeStopRequest(); }

void ModelRun::RebuildServed()
{
    store_.reformApplied = false;
    ForgetResolvedLists();
}

bool ModelRun::EventsPerformedReforms() { return store_.eventReformsPerformed != reformsBeforeEvents_; }

double ModelRun::TimeAfterEvents(double integratorTime)
{
    // Exact comparison suffices, since the noted time is a plain copy: 2.0 moved to 5.0 returns
    // 5.0, an untouched 2.0 returns the integrator's time.
    return currentModelTime != timeBeforeEvents_ ? currentModelTime : integratorTime;
}
