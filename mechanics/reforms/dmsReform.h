// dmsReform: the base of the model objects that change the model while it is calculated (type
// REFORM). Each kind has one action, Perform; events perform reforms when they fire, conditions before
// or after they are solved, the complex reform a list of them. A reform that changes which equations
// take part in the solve asks for a rebuild of the solver model; the stop reform asks the run to end
// after the current event.
#pragma once

#include <string>
#include <vector>

#include "model/core/dmsPassport.h"

class dmsReform : public dmsPassport {
public:
    // A reform of the method with count parameter slots.
    explicit dmsReform(int method, int count = 1);
    ~dmsReform() override;

    bool Update() override { return Verify(); }
    // The action; false makes the caller fail (an event reports (23,0)).
    virtual bool Perform() = 0;
    // Perform as an event's action: the current store counts it (eventReformsPerformed) when it can change
    // the motion (ChangesMotion).
    static bool PerformForEvent(dmsReform& reform);
    // Whether performing the reform can change the motion the run integrates: the state, the forces, the
    // joints, the masses. One whose effect is on the display only, or on which events are on, cannot: the
    // past points of a multistep method stay good across it. A reform that performs others can when one of
    // them can.
    bool ChangesMotion() const;

    // The current store's solver rebuild flag := true (the run prepares its solver model again after
    // the event).
    static void RequestRebuild();
    // Every value cached in the current calculation state counts as out of date (what was computed from a
    // variable the reform set included), while the state keeps the levels it has: the next read of any
    // sensor computes it again.
    static void ValuesChanged();
    // The window message "reform applied" (6064) with the object.
    static void BroadcastApplied(const dmsPassport* object);
    // The window message "object changed" (6038) with the object.
    static void BroadcastChanged(const dmsPassport* object);

    // The full dotted name used in messages.
    std::string FullName() const;

    // The reforms this one performs in turn (the members of a complex reform, the target of a
    // reference); none for the others.
    virtual void PerformedReforms(std::vector<dmsPassport*>& out) const { out.clear(); }
    // Whether performing this reform would come back to it through the reforms it performs (a complex
    // reform listing itself, a loop of references); such a reform would never end.
    bool PerformsItself() const;

protected:
    // Whether the reform's own action, beside the reforms it performs in turn, can change the motion; true
    // unless the kind knows better.
    virtual bool ActsOnMotion() const { return true; }
};

// The run's stop request made by a reform: the run ends after the current event. Taking the request
// clears it.
void RequestStop();
bool TakeStopRequest();
bool StopRequestPending();

// (group, code) with the name and the time formatted by "%f".
void logErrorTime(int group, int code, const std::string& name, double time);

namespace wmReform {
inline constexpr int ReformApplied = 6064;
}
