// The reform conditions.
#include "mechanics/conditions/ReformConditions.h"

#include "mechanics/reforms/dmsReform.h"
#include "model/core/dmsObjectStore.h"
#include "model/vocabulary/dmsCodes.h"

bool dmsConditionReform::Verify()
{
    dmsPassport* slot = SlotCount() > 0 ? GetParam(0) : nullptr;
    reform_ = slot ? dynamic_cast<dmsReform*>(slot->GetResolvedTarget()) : nullptr;
    if (!reform_)
        return Fail(25, 9);
    InitActiveState();
    return true;
}

bool dmsConditionReform::PerformReform()
{
    // The reform is taken again: one deleted since the check has left the parameter empty, and the
    // condition fails (25,9) instead of reaching it.
    dmsPassport* slot = SlotCount() > 0 ? GetParam(0) : nullptr;
    reform_ = slot ? dynamic_cast<dmsReform*>(slot->GetResolvedTarget()) : nullptr;
    if (!reform_)
        return Fail(25, 9);
    return reform_->Perform();
}

dmsConditionBeforeUser::dmsConditionBeforeUser() : dmsConditionReform(dmsMethod::COND_BEFORE, Before) {}

dmsConditionAfterUser::dmsConditionAfterUser() : dmsConditionReform(dmsMethod::COND_AFTER, After) {}

dmsConditionBeforeProgramm::dmsConditionBeforeProgramm(dmsPassport* owner)
    : dmsCondition(dmsMethod::COND_BEFORE_PROGRAMM, 0)
{
    MarkInternal();
    if (owner)
        owner->AddChild(this, true, true);
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.Append(this);
    initialActive_ = 1;
    SetActive(true);
}

bool dmsConditionBeforeProgramm::PerformReform() { return reform_ && reform_->Perform(); }
