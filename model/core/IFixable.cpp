#include "model/core/IFixable.h"

#include <string>
#include <vector>

#include "model/core/CoreServices.h"
#include "model/core/dmsModelLists.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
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

void MoveFixingsMadeThrough(const dmsPassport* standIn, dmsPassport* from, dmsPassport* to)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    const BodyServices& bodies = Bodies();
    if (!store || !standIn || !from || !to || from == to || !bodies.AddFixable || !bodies.RemoveFixable)
        return;
    const assembly* model = standIn->GetAssembly(true);
    bool shared = false;  // another body of the model stands for `from` too
    std::vector<IFixable*> moved;
    for (dmsPassport* o : store->objectList.ToVector()) {
        if (o != standIn && o->TypeCode() == typecode::BODY && o->GetTarget() == from && o != from &&
            o->GetAssembly(true) == model)
            shared = true;
        IFixable* fixable = o->GetFixable();
        if (fixable && fixable->body == from && !fixable->parent && fixable->fixedIn == model)
            moved.push_back(fixable);
    }
    // Only what the statements of `standIn` fixed; when that is not known and another body stands for `from`
    // too, nothing.
    std::erase_if(moved, [&](const IFixable* f) { return f->fixedThrough ? f->fixedThrough != standIn : shared; });
    for (IFixable* fixable : moved) {
        const dmsPassport* in = fixable->fixedIn;
        const dmsPassport* through = fixable->fixedThrough;
        const std::string file = fixable->fixedInFile;
        bodies.RemoveFixable(from, fixable);
        // Refused on the new body, it keeps its place on the old one.
        if (!bodies.AddFixable(to, fixable) && !bodies.AddFixable(from, fixable))
            continue;
        fixable->fixedIn = in;
        fixable->fixedThrough = through;
        fixable->fixedInFile = file;
    }
}
