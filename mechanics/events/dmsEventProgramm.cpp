/*
 * Fires a reform list at evenly spaced sensor thresholds: Fixation loads the start threshold into
 * channel 0, Fire consults the guard, and HandleFired performs the reforms and moves the threshold
 * on.
 */
#include "mechanics/events/dmsEventProgramm.h"

#include "base/MessageLog.h"
#include "model/core/RealTimePacing.h"
#include "model/core/dmsObjectStore.h"

dmsEventProgramm::dmsEventProgramm(dmsPassport* owner) : dmsEvent(kMethod, 1)
{
    MarkInternal();
    if (owner)
        owner->AddChild(this, true, true);
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.Append(this);
    SetActive(true);
    ForceInitialState(true);
}

dmsEventProgramm::~dmsEventProgramm() = default;

bool dmsEventProgramm::Fixation()
{
    // Written as a negation, the test refuses a NaN step as well.
    if (!sensor_ || !(step_ > 0)) {
        logUtf8Message("E: В событии < @1 > не задан датчик или шаг порога не положителен");
        addMessageArg(FullName());
        return false;
    }
    ChannelMode(0) = WatchesTime() ? 0 : 1;
    ChannelValue(0) = start_;
    return true;
}

bool dmsEventProgramm::Fire(std::int32_t runIndex, std::int32_t lastChannel, const std::uint8_t* crossed)
{
    if (guard_ && !guard_(runIndex, lastChannel, crossed))
        return true;
    return HandleFired();
}

bool dmsEventProgramm::HandleFired()
{
    const double firedAt = currentModelTime;
    if (!PerformAll(reforms_))
        return false;
    ReportFired(firedAt);
    // Reached only after success; start 2 and step 0.5 give 2, 2.5, 3.
    ChannelValue(0) += step_;
    return true;
}
