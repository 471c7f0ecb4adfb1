#include "model/core/IFixable.h"

#include "model/core/CoreServices.h"
#include "model/core/dmsModelLists.h"
#include "model/core/dmsObjectStore.h"

namespace {

bool WholeModelBeingDeleted()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    return IsMassDeletion() || (store && store->clearing);
}

// Forced removal from the body's list; without the bodies layer the fields are cleared here.
void RemoveFromBody(IFixable* fixable)
{
    if (auto remove = Bodies().RemoveFixable) {
        remove(fixable->body, fixable);
        return;
    }
    fixable->body = nullptr;
    fixable->parent = nullptr;
}

}  // namespace

void IFixable::DetachFromBody()
{
    if (WholeModelBeingDeleted() || !body)
        return;
    if (!parent) {
        RemoveFromBody(this);
        return;
    }
    IFixable* root = parent;
    while (root->parent)
        root = root->parent;
    if (root->DropRunAttachment())
        return;
    if (!root->body) {
        // A member of a list fixed element by element sits on a body of its own: it leaves that body
        // alone, so that the body never keeps a part that is gone.
        parent = nullptr;
        RemoveFromBody(this);
        return;
    }
    RemoveFromBody(root);
}
