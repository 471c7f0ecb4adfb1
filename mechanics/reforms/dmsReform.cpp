/*
 * Holds what reforms share: requests to the run, invalidation of cached values, window messages
 * and two walks over reforms that perform other reforms. The rebuild request and the event count
 * live in the current object store and are skipped without one, while the stop request is a single
 * atomic flag for the whole process. Both walks read PerformedReforms and keep a stack and a list
 * of visited objects, so they end even on a loop.
 */
#include "mechanics/reforms/dmsReform.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "base/MessageLog.h"
#include "model/core/CalcStamps.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"

namespace {

std::atomic<bool>& stopFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}

}  // namespace

dmsReform::dmsReform(int method, int count) : dmsPassport(dmsType::REFORM, method, count, std::nullopt, nullptr) {}

dmsReform::~dmsReform() = default;

void dmsReform::RequestRebuild()
{
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->reformApplied = true;
}

bool dmsReform::PerformForEvent(dmsReform& reform)
{
    // Counted before the action runs, so a reform whose Perform returns false is counted too.
    if (dmsObjectStore* store = dmsObjectStore::Current(); store && reform.ChangesMotion())
        ++store->eventReformsPerformed;
    return reform.Perform();
}

bool dmsReform::ChangesMotion() const
{
    // Over this reform and those it performs in turn, each looked at once (a loop is refused at Verify, but
    // must not hang here either).
    std::vector<const dmsReform*> pending{this};
    std::vector<const dmsReform*> seen;
    std::vector<dmsPassport*> next;
    while (!pending.empty()) {
        const dmsReform* reform = pending.back();
        pending.pop_back();
        if (std::find(seen.begin(), seen.end(), reform) != seen.end())
            continue;
        seen.push_back(reform);
        if (reform->ActsOnMotion())
            return true;
        reform->PerformedReforms(next);
        for (dmsPassport* object : next) {
            const auto* member = object ? dynamic_cast<const dmsReform*>(object) : nullptr;
            // An object that is no reform itself is followed through its GetTarget; null entries
            // and targets that are no reforms are skipped.
            if (!member && object)
                member = dynamic_cast<const dmsReform*>(object->GetTarget());
            if (member)
                pending.push_back(member);
        }
    }
    return false;
}

void dmsReform::ValuesChanged()
{
    CalcStamps* stamps = CurrentCalcStamps();
    if (!stamps)
        return;
    // Saved because marking levels 0 to 5 can alter it; putting it back leaves the state's levels
    // available while their cached values are out of date.
    const std::uint32_t available = stamps->available;
    for (int level = 0; level <= 5; ++level)
        stamps->MarkLevelChanged(level);
    stamps->available = available;
}

void dmsReform::BroadcastApplied(const dmsPassport* object) { Frame().Broadcast(wmReform::ReformApplied, 0, object); }

void dmsReform::BroadcastChanged(const dmsPassport* object) { Frame().Broadcast(wm::ObjectChanged, 0, object); }

std::string dmsReform::FullName() const { return FullDottedName(this); }

bool dmsReform::PerformsItself() const
{
    // Depth-first over the reforms performed in turn; a reform met again on the current path is a loop
    // only when it is this one (loops further down are refused by their own members).
    std::vector<const dmsPassport*> pending;
    std::vector<const dmsPassport*> seen;
    std::vector<dmsPassport*> next;
    PerformedReforms(next);
    pending.assign(next.begin(), next.end());
    while (!pending.empty()) {
        const dmsPassport* object = pending.back();
        pending.pop_back();
        // Tested before the visited list. If this performs C and C performs this, C is popped
        // first, then this, giving true; a loop between C and D alone ends at the visited test and
        // gives false.
        if (object == this)
            return true;
        if (!object || std::find(seen.begin(), seen.end(), object) != seen.end())
            continue;
        seen.push_back(object);
        if (const auto* reform = dynamic_cast<const dmsReform*>(object)) {
            reform->PerformedReforms(next);
            pending.insert(pending.end(), next.begin(), next.end());
        }
    }
    return false;
}

void RequestStop() { stopFlag() = true; }

// Reading and clearing are one atomic step, so a request made by another thread at that moment is
// not lost.
bool TakeStopRequest() { return stopFlag().exchange(false); }

bool StopRequestPending() { return stopFlag().load(); }

void logErrorTime(int group, int code, const std::string& name, double time)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", time);
    logError(group, code);
    // The arguments follow the logError call they belong to, name first; a time of 1.5 is passed
    // as "1.500000".
    addMessageArg(name);
    addMessageArg(text);
}
