// Switching reforms: one table row per keyword pair, one action per element.
#include "mechanics/reforms/ReformSwitches.h"

#include <algorithm>

#include "base/MessageLog.h"
#include "mechanics/bodies/ControlMIC.h"
#include "mechanics/events/dmsEvent.h"
#include "mechanics/forces/dmsForceElement.h"
#include "mechanics/joints/dmsJoint.h"
#include "mechanics/motions/dmsMotion.h"
#include "mechanics/reforms/ReformVocabulary.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/FunctionSupport.h"
#include "solver/equations/VDCFlags.h"

bool dmsListReform::Verify()
{
    if (!functionsupport::CheckElementTypes(this, 0, elementType_))
        return false;
    std::vector<dmsPassport*> listed;
    functionsupport::SlotListElements(this, 0, listed);
    std::vector<dmsPassport*> elements;
    for (dmsPassport* element : listed) {
        if (!element)
            continue;
        dmsPassport* target = element->GetTarget();
        if (!Accept(target))
            return false;
        elements.push_back(target);
    }
    elements_ = std::move(elements);
    return true;
}

const std::vector<dmsPassport*>& dmsListReform::LiveElements()
{
    // The list itself may still name a deleted object: the store's table of live objects decides, by
    // address only, so that an element that went is not touched.
    if (const dmsObjectStore* store = dmsObjectStore::Current())
        std::erase_if(elements_,
                      [store](const dmsPassport* element) { return !store->dependencyGraph.IsLive(element); });
    return elements_;
}

namespace {

// The action on one element: whether it changed which equations take part in the solve.
template <class T>
using SwitchAction = bool (*)(T& element, bool on);

// A switching reform: the elements must be T (else (22,5)); every element gets the action with the
// reform's direction, the rebuild flag is set for each that asks for it, and 6064 closes it.
template <class T, int Method, int ElementType, bool On, SwitchAction<T> Action, bool Broadcast = true>
class SwitchReform : public dmsListReform {
public:
    SwitchReform() : dmsListReform(Method, ElementType) {}
    bool Perform() override
    {
        for (dmsPassport* element : LiveElements())
            if (Action(*static_cast<T*>(dynamic_cast<T*>(element)), On))
                RequestRebuild();
        if (Broadcast)
            BroadcastApplied(ListObject());
        return true;
    }

protected:
    bool Accept(dmsPassport* element) override
    {
        if (dynamic_cast<T*>(element))
            return true;
        logErrorArg(22, 5, FullName());
        return false;
    }
    // Nothing is switched by an empty list; events switched on or off change which switches are watched,
    // not the motion.
    bool ActsOnMotion() const override { return ElementType != dmsType::EVENT && !elements_.empty(); }
};

bool SwitchMotion(dmsMotion& motion, bool on)
{
    motion.SetEnabled(on);
    return true;
}

// Only an element in the constraint form changes the equations; a penalty element is a force.
bool SwitchForce(dmsForceElement& force, bool on)
{
    force.SetActive(on);
    return VDCFlags::Test(force.flags, vdcobject::kConstraintForm);
}

bool SwitchJoint(dmsJoint& joint, bool on)
{
    joint.SetActive(on);
    return true;
}

bool FreezeJoint(dmsJointConstraint& joint, bool on)
{
    joint.SetFrozen(on);
    return true;
}

bool SwitchEvent(dmsEvent& event, bool on)
{
    event.SetActive(on);
    return true;
}

bool SwitchControl(ControlMIC& control, bool on)
{
    control.SetSwitchedOn(on);
    return true;
}

// Point traces are switched by the interface's trace views; the reform itself changes nothing.
class dmsTraceReform : public dmsListReform {
public:
    explicit dmsTraceReform(int method) : dmsListReform(method, dmsType::dmsTRACE) {}
    bool Perform() override { return true; }

protected:
    bool ActsOnMotion() const override { return false; }
};

template <class T>
dmsPassport* Make()
{
    return new T();
}

template <int Method>
dmsPassport* MakeTrace()
{
    return new dmsTraceReform(Method);
}

}  // namespace

using dmsMotionsOn = SwitchReform<dmsMotion, dmsMethod::MOTIONs_ON, dmsType::MOTION, true, &SwitchMotion>;
using dmsMotionsOff = SwitchReform<dmsMotion, dmsMethod::MOTIONs_OFF, dmsType::MOTION, false, &SwitchMotion>;
using dmsForcesOn = SwitchReform<dmsForceElement, dmsMethod::FORCEs_ON, dmsType::FORCE, true, &SwitchForce>;
using dmsForcesOff = SwitchReform<dmsForceElement, dmsMethod::FORCEs_OFF, dmsType::FORCE, false, &SwitchForce>;
using dmsJointsOn = SwitchReform<dmsJoint, dmsMethod::JOINTs_ON, dmsType::JOINT, true, &SwitchJoint>;
using dmsJointsOff = SwitchReform<dmsJoint, dmsMethod::JOINTs_OFF, dmsType::JOINT, false, &SwitchJoint>;
using dmsJointsFreeze = SwitchReform<dmsJointConstraint, dmsMethod::JOINTs_Freeze, dmsType::JOINT, true, &FreezeJoint>;
using dmsJointsUnFreeze =
    SwitchReform<dmsJointConstraint, dmsMethod::JOINTs_UnFreeze, dmsType::JOINT, false, &FreezeJoint>;
using dmsEventsOn = SwitchReform<dmsEvent, dmsMethod::EVENTs_ON, dmsType::EVENT, true, &SwitchEvent>;
using dmsEventsOff = SwitchReform<dmsEvent, dmsMethod::EVENTs_OFF, dmsType::EVENT, false, &SwitchEvent>;
using dmsMIPcontrolsOn =
    SwitchReform<ControlMIC, dmsMethod::MIP_CONTROLs_ON, dmsType::MIP_CONTROL, true, &SwitchControl>;
using dmsMIPcontrolsOff =
    SwitchReform<ControlMIC, dmsMethod::MIP_CONTROLs_OFF, dmsType::MIP_CONTROL, false, &SwitchControl>;

void InstallSwitchingReforms()
{
    SetReformConstructor(dmsMethod::MOTIONs_ON, &Make<dmsMotionsOn>);
    SetReformConstructor(dmsMethod::MOTIONs_OFF, &Make<dmsMotionsOff>);
    SetReformConstructor(dmsMethod::FORCEs_ON, &Make<dmsForcesOn>);
    SetReformConstructor(dmsMethod::FORCEs_OFF, &Make<dmsForcesOff>);
    SetReformConstructor(dmsMethod::JOINTs_ON, &Make<dmsJointsOn>);
    SetReformConstructor(dmsMethod::JOINTs_OFF, &Make<dmsJointsOff>);
    SetReformConstructor(dmsMethod::JOINTs_Freeze, &Make<dmsJointsFreeze>);
    SetReformConstructor(dmsMethod::JOINTs_UnFreeze, &Make<dmsJointsUnFreeze>);
    SetReformConstructor(dmsMethod::EVENTs_ON, &Make<dmsEventsOn>);
    SetReformConstructor(dmsMethod::EVENTs_OFF, &Make<dmsEventsOff>);
    SetReformConstructor(dmsMethod::MIP_CONTROLs_ON, &Make<dmsMIPcontrolsOn>);
    SetReformConstructor(dmsMethod::MIP_CONTROLs_OFF, &Make<dmsMIPcontrolsOff>);
    SetReformConstructor(dmsMethod::TRACEs_ON, &MakeTrace<dmsMethod::TRACEs_ON>);
    SetReformConstructor(dmsMethod::TRACEs_OFF, &MakeTrace<dmsMethod::TRACEs_OFF>);
}
