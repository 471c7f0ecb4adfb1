/*
 * Changes a mass, welds bodies and releases welds, as reforms that are checked first and performed
 * later. Verify looks up the parameters and keeps what it finds, but objects can be deleted before
 * Perform, so the later steps look up the mass, the listed bodies or the fixing reform anew. A
 * weld is a rigid joint created with its reform and merely switched on or off; the unfixing reform
 * switches that same joint through Weld(). A weld already in the wanted state asks for no rebuild.
 */
#include "mechanics/reforms/ReformBodies.h"

#include "base/MessageLog.h"
#include "geometry/mass/dmsMIP.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/forces/ForceParameters.h"
#include "mechanics/joints/dmsJoint.h"
#include "mechanics/reforms/ReformVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/IFixable.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/FunctionSupport.h"
#include "model/variables/dmsBaseVariable.h"

namespace {

template <class T>
dmsPassport* Make()
{
    return new T();
}

dmsMIP* MassOf(dmsPassport* object) { return object ? dynamic_cast<dmsMIP*>(object->GetTarget()) : nullptr; }

}  // namespace

// ---- changeMass ----

dmsChangeMass::dmsChangeMass() : dmsReform(dmsMethod::CHANGE_MASS, 3) {}

bool dmsChangeMass::Verify()
{
    // Slots 1 and 2 must exist before they are read, so a shorter parameter list is widened first.
    if (SlotCount() < 3)
        GrowParameters(3 - SlotCount());
    dmsMIP* mip = MassOf(GetParam(0));
    if (!mip || !mip->AcceptsMassControl()) {
        logErrorArg(22, 2, FullName());
        return false;
    }
    // One user whose target is a MIP_CONTROL is enough to refuse the change; the message names
    // this reform, the mass and that control.
    dmsObjectSet users;
    CollectUsers(mip, users, typecode::ANY, methodcode::ANY, false);
    for (dmsPassport* user : users)
        if (user && user->GetTarget() && user->GetTarget()->TypeCode() == dmsType::MIP_CONTROL) {
            logError(22, 15);
            addMessageArg(FullName());
            addMessageArg(FullDottedName(mip));
            addMessageArg(FullDottedName(user->GetTarget()));
            return false;
        }
    dmsBaseVariable* value = AsVariable(GetParam(2));
    if (!value || !value->MatchUnit(forceparams::UnitOf("[kg]"))) {
        logErrorArg(22, 3, FullName());
        return false;
    }
    IFixable* fixable = mip->GetFixable();
    if (!fixable || !fixable->body) {
        logErrorArg(22, 13, FullName());
        return false;
    }
    body_ = fixable->body;
    return true;
}

bool dmsChangeMass::Perform()
{
    dmsMIP* mip = MassOf(GetParam(0));
    dmsBaseVariable* value = AsVariable(GetParam(2));
    double v = 0;
    if (!mip || !value || !value->CurrentValue(v)) {
        logErrorArg(22, 4, FullName());
        return false;
    }
    // The body the mass is fixed on now: the one the check found may have been deleted since, or the mass
    // fixed on another body. A mass on no body is left as it is.
    IFixable* fixable = mip->GetFixable();
    body_ = fixable ? fixable->body : nullptr;
    if (!body_) {
        logErrorArg(22, 13, FullName());
        return false;
    }
    // AddMass takes a difference, so setting passes the value less the present mass. With 5 kg and
    // a value of 2, adding passes 2 and setting passes 2 - 5 = -3. A slot 1 without the addMass
    // flag counts as setting.
    mip->AddMass(functionsupport::SlotFlag(this, 1) == dmsFlag::flag_AddMass ? v : v - mip->Mass());
    if (auto* body = dynamic_cast<dmsBody*>(body_))
        if (!body->UpdateMassInertia())
            return false;
    RequestRebuild();
    return true;
}

// ---- fixingBodies, fixingGround ----

dmsFixingBodies::dmsFixingBodies() : dmsFixingBodies(dmsMethod::FIXING_BODIES, 2, 17) {}

dmsFixingBodies::dmsFixingBodies(int method, std::size_t fewest, int fewestCode)
    : dmsListReform(method, dmsType::BODY), fewest_(fewest), fewestCode_(fewestCode)
{
    weld_ = new dmsRigidJointProgramm(false);
    weld_->MarkInternal();
    AddChild(weld_, true, true);
}

// Verify can run again and again, yet the weld is inserted once: a weld already listed, a reform
// not yet listed or no current store leaves the list alone.
void dmsFixingBodies::PlaceWeld()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || weld_->IsListed() || !IsListed())
        return;
    store->objectList.InsertBefore(this, weld_);
}

bool dmsFixingBodies::Verify()
{
    if (!dmsListReform::Verify())
        return false;
    if (elements_.size() < fewest_) {
        logErrorArg(22, fewestCode_, FullName());
        return false;
    }
    weld_->bodies.clear();
    for (dmsPassport* element : elements_)
        if (auto* body = dynamic_cast<dmsBody*>(element))
            weld_->bodies.push_back(body);
    PlaceWeld();
    return true;
}

// Refills the weld from the elements still alive, since the pointers that Verify put there may
// belong to bodies deleted since.
bool dmsFixingBodies::Fixation()
{
    weld_->bodies.clear();
    for (dmsPassport* element : LiveElements())
        if (auto* body = dynamic_cast<dmsBody*>(element))
            weld_->bodies.push_back(body);
    return true;
}

bool dmsFixingBodies::Perform()
{
    if (weld_->IsActive())
        return true;
    weld_->SetActive(true);
    RequestRebuild();
    return true;
}

dmsFixingGround::dmsFixingGround() : dmsFixingBodies(dmsMethod::FIXING_GROUND, 1, 16) {}

// The ground is added last and only here; the inherited Verify puts just the listed bodies into
// the weld. One listed body therefore gives a weld of two, so a minimum of 1 is enough.
bool dmsFixingGround::Fixation()
{
    weld_->bodies.clear();
    for (dmsPassport* element : LiveElements())
        if (auto* body = dynamic_cast<dmsBody*>(element))
            weld_->bodies.push_back(body);
    if (dmsObjectStore* store = dmsObjectStore::Current())
        if (auto* ground = dynamic_cast<dmsBody*>(store->modelLists.GetGround()))
            weld_->bodies.push_back(ground);
    return true;
}

// ---- unFixingBodies ----

dmsUnFixingBodies::dmsUnFixingBodies() : dmsReform(dmsMethod::UNFIXING_BODIES, 1) {}

bool dmsUnFixingBodies::Verify()
{
    dmsPassport* object = GetParam(0);
    auto* fixing = object ? dynamic_cast<dmsFixingBodies*>(object->GetTarget()) : nullptr;
    // dmsFixingGround derives from dmsFixingBodies, so the first cast lets it through and the
    // second has to exclude it.
    if (!fixing || dynamic_cast<dmsFixingGround*>(fixing)) {
        logErrorArg(22, 18, FullName());
        return false;
    }
    fixing_ = fixing;
    return true;
}

bool dmsUnFixingBodies::Perform()
{
    // The fixing reform is taken again: one deleted since the check has left the parameter empty.
    dmsPassport* object = GetParam(0);
    // Only addresses are compared, so a stale fixing_ is not followed. An emptied or replaced
    // parameter clears it, and the reform then succeeds without doing anything.
    if (!object || fixing_ != dynamic_cast<dmsFixingBodies*>(object->GetTarget()))
        fixing_ = nullptr;
    if (!fixing_ || !fixing_->Weld()->IsActive())
        return true;
    fixing_->Weld()->SetActive(false);
    RequestRebuild();
    return true;
}

void InstallBodyReforms()
{
    SetReformConstructor(dmsMethod::CHANGE_MASS, &Make<dmsChangeMass>);
    SetReformConstructor(dmsMethod::FIXING_BODIES, &Make<dmsFixingBodies>);
    SetReformConstructor(dmsMethod::FIXING_GROUND, &Make<dmsFixingGround>);
    SetReformConstructor(dmsMethod::UNFIXING_BODIES, &Make<dmsUnFixingBodies>);
}
