/*
 * Runs a stored callable as the reform's action; construction enters the object in its owner and
 * the current store, where these exist.
 */
#include "mechanics/reforms/dmsReformProgramm.h"

#include "model/core/dmsObjectStore.h"

dmsReformProgramm::dmsReformProgramm(dmsPassport* owner) : dmsReform(kMethod, 0)
{
    MarkInternal();
    if (owner)
        owner->AddChild(this, true, true);
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.Append(this);
}

dmsReformProgramm::~dmsReformProgramm() = default;

bool dmsReformProgramm::Perform() { return action_ && action_(); }
