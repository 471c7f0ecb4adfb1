#include "model/core/InternalChildren.h"

#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"

void AdoptInternalChild(dmsPassport& owner, dmsPassport* made, bool append)
{
    made->MarkInternal();
    owner.AddChild(made, append, true);
    if (dmsObjectStore* store = dmsObjectStore::Current()) {
        if (store->objectList.Contains(&owner))
            store->objectList.InsertBefore(&owner, made);
        else
            store->objectList.Append(made);
    }
}
