// Deletion of commands with their inline objects and with the objects that use them.
#include "analysis/commands/CommandDeletion.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <set>
#include <unordered_set>

#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/values/dmsImage.h"

namespace {

using Objects = std::vector<dmsPassport*>;

// A list: the element list an object list of model text holds.
bool IsList(const dmsPassport* object) { return object->TypeCode() == typecode::LIST; }

bool Holds(const Objects& list, const dmsPassport* object)
{
    return std::find(list.begin(), list.end(), object) != list.end();
}

bool Holds(const dmsUserList& list, const dmsPassport* object) { return list.Contains(object); }

// A drawable object that is shown stays: the user sees it as an object of its own.
bool IsShownDrawable(dmsPassport* object)
{
    dmsImage* image = object->AsImage();
    return image && image->IsVisible();
}

// Every object that uses the object, directly or through other users, in the order found (breadth
// first, each once); users bound to the object being walked are skipped when asked.
Objects TransitiveUsers(dmsPassport* object, bool skipBound)
{
    Objects found;
    std::unordered_set<const dmsPassport*> seen{object};
    auto visit = [&](const dmsPassport* current) {
        for (dmsPassport* user : current->Users())
            if (user && !(skipBound && user->Partner() == current) && seen.insert(user).second)
                found.push_back(user);
    };
    visit(object);
    for (std::size_t i = 0; i < found.size(); ++i)
        visit(found[i]);
    return found;
}

// Keeps the list sorted by model-list ordinal: an unlisted object goes to the end, an equal ordinal after
// the ones already there.
void InsertByOrdinal(Objects& list, dmsPassport* object)
{
    auto ordinal = [](const dmsPassport* o) { return o->IsListed() ? o->ListOrdinal() : INT_MAX; };
    const int key = ordinal(object);
    auto at =
        std::upper_bound(list.begin(), list.end(), key, [&](int k, const dmsPassport* o) { return k < ordinal(o); });
    list.insert(at, object);
}

// Whether an internal user of a parameter belongs to the object being deleted: it is owned, at some
// depth, by the object or by one of its children. An internal user without an owner is harmless too.
bool BelongsToDeleted(const dmsPassport* user, const dmsPassport* object, const Objects& children)
{
    const dmsPassport* owner = user->GetOwner();
    if (!owner)
        return true;
    for (; owner; owner = owner->GetOwner())
        if (owner == object || Holds(children, owner))
            return true;
    return false;
}

// Objects whose deletion with dependents is under way; a user chain that leads back to one of them is
// not followed again.
std::set<const dmsPassport*>& InProgress()
{
    static std::set<const dmsPassport*> objects;
    return objects;
}

}  // namespace

bool DeleteCommand(dmsPassport* object, bool notifyModified, bool renumberFirst)
{
    if (!object)
        return true;
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return false;
    if (renumberFirst)
        store->objectList.Renumber();
    Objects children;
    dmsPassport::CollectByType(object, children, typecode::ANY, false, false);

    // The inline parameter objects that go with the object.
    Objects taken;
    for (int i = 0; i < object->SlotCount(); ++i) {
        dmsPassport* p = object->GetParamRaw(i);
        if (!p || Holds(taken, p))
            continue;
        const bool inlineObject = p->IsUnnamed() || (p->TypeCode() == typecode::REF_TO_ELEM && p->HasUsers());
        if (!inlineObject || IsShownDrawable(p))
            continue;
        if (IsList(p)) {
            taken.push_back(p);
            continue;
        }
        bool kept = false;
        if (p->Users().size() >= 2)
            for (dmsPassport* user : p->Users()) {
                if (user == object || Holds(children, user))
                    continue;
                if (!user->IsInternal() || !BelongsToDeleted(user, object, children)) {
                    kept = true;
                    break;
                }
            }
        if (!kept && Holds(p->Users(), object))
            taken.push_back(p);
    }

    // The project becomes modified only when the deletion takes place, so a refused deletion leaves
    // the mark as it was.
    Frame().Broadcast(wm::ObjectsDeleted, 0, object);
    if (!store->DeleteObject(object))
        return false;
    if (notifyModified && !store->IsFixed())
        if (ModelManager* manager = CurrentManager())
            manager->SetModified(true);
    // An object of the list may have gone with the object or with an earlier one of the list.
    for (dmsPassport* p : taken)
        if (store->dependencyGraph.IsLive(p))
            DeleteCommand(p, notifyModified, true);
    return true;
}

void CollectDependentObjects(dmsPassport* object, std::vector<dmsPassport*>& out)
{
    out.clear();
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!object || !store)
        return;
    const Objects users = TransitiveUsers(object, false);
    store->objectList.Renumber();
    Objects owned;
    dmsPassport::CollectByType(object, owned, typecode::ANY, false, true);

    Objects sorted;
    auto outside = [&](const dmsPassport* o) { return !Holds(owned, o) && !Holds(sorted, o); };
    for (dmsPassport* e : users) {
        if (Holds(owned, e))
            continue;
        if (IsList(e)) {
            if (e->HasUsers()) {
                for (dmsPassport* u : e->Users())
                    if (!u->IsInternal() && outside(u))
                        InsertByOrdinal(sorted, u);
            } else if (e->IsListed() && !Holds(sorted, e)) {
                InsertByOrdinal(sorted, e);
            }
            continue;
        }
        if (auto* inlined = dynamic_cast<InlineAssembly*>(e); inlined && e->TypeCode() == typecode::INLINE_OPERATOR)
            for (dmsPassport* member : inlined->Members())
                if (!member->IsInternal() && outside(member))
                    InsertByOrdinal(sorted, member);
        if (!Holds(sorted, e))
            InsertByOrdinal(sorted, e);
    }
    // What uses the objects the object owns depends on it as well; the object itself and what it owns
    // do not, and a list stands for its users as above.
    for (dmsPassport* o : owned) {
        if (!o->HasUsers())
            continue;
        for (dmsPassport* e : TransitiveUsers(o, true)) {
            if (e == object || Holds(owned, e))
                continue;
            if (IsList(e)) {
                for (dmsPassport* u : e->Users())
                    if (!u->IsInternal() && outside(u))
                        InsertByOrdinal(sorted, u);
            } else if (outside(e)) {
                InsertByOrdinal(sorted, e);
            }
        }
    }
    // Listed objects that no other candidate owns (a shell stands for itself).
    for (dmsPassport* o : sorted) {
        if (!o->IsListed())
            continue;
        bool ownedByCandidate = false;
        if (o->TypeCode() != typecode::dmsSHELL)
            for (const dmsPassport* owner = o->GetOwner(); owner && !ownedByCandidate; owner = owner->GetOwner())
                ownedByCandidate = Holds(sorted, owner);
        if (!ownedByCandidate)
            out.push_back(o);
    }
}

bool DeleteCommandWithDependents(dmsPassport* object)
{
    if (!object)
        return true;
    if (InProgress().count(object))
        return true;
    InProgress().insert(object);
    struct Done {
        dmsPassport* object;
        ~Done() { InProgress().erase(object); }
    } done{object};

    // A chain of users that leads back to an object on its way out is not followed again.
    auto collect = [object](Objects& list) {
        CollectDependentObjects(object, list);
        list.erase(std::remove_if(list.begin(), list.end(), [](dmsPassport* o) { return InProgress().count(o) != 0; }),
                   list.end());
    };
    Objects dependants;
    collect(dependants);
    const bool inlineObject = dependants.size() == 1 && object->IsUnnamed() && !IsShownDrawable(object);
    while (!dependants.empty()) {
        dmsPassport* last = dependants.back();
        dependants.pop_back();
        if (!DeleteCommandWithDependents(last))
            return false;
        // An object that was a parameter of what went may have gone with it.
        if (!dmsObjectStore::Current() || !dmsObjectStore::Current()->dependencyGraph.IsLive(object))
            return true;
        if (!inlineObject) {
            collect(dependants);
            // A dependant that stays after its deletion succeeded would be asked for again and again.
            if (Holds(dependants, last))
                return false;
        }
    }
    if (inlineObject)
        return true;
    return DeleteCommand(object, true, false);
}
