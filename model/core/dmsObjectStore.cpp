/*
 * Owns a model's objects from listing to deletion and switches the model between its editable and
 * its fixed state. One store per thread slot is current, and making it current also publishes its
 * kernel context, calculation stamps and active settings to globals that other code reads.
 * FixModel checks the model, fixes classic bodies before all other objects and sets up the run
 * driver; ReleaseModel undoes this and also serves as the way back when fixing fails halfway.
 * Deletion runs under the clearing and mass deletion flags, and since one deletion may take other
 * objects along, the bulk loops ask the dependency graph whether an object is still live before
 * touching it.
 */
#include "model/core/dmsObjectStore.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/DetachedDeletion.h"
#include "model/core/ModelUnits.h"
#include "model/core/StoreDisposal.h"
#include "model/core/IFixable.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsPassport.h"
#include "base/CalcSettings.h"
#include "base/Unit.h"
#include "solver/core/RunDriver.h"

namespace {
dmsObjectStore* g_shared_current = nullptr;
// A store deleted by the disposal worker is current on that thread alone.
thread_local dmsObjectStore* t_disposed_current = nullptr;
// Returned by reference, so the same expression reads and sets the slot that belongs to the
// calling thread.
dmsObjectStore*& currentSlot() { return OnStoreDisposalThread() ? t_disposed_current : g_shared_current; }
ActiveSettings g_active;
bool g_askBeforeForceConnections = false;

bool IsClassicBody(const dmsPassport* o)
{
    const auto& bodies = Bodies();
    return bodies.IsClassicBody && bodies.IsClassicBody(o);
}
}  // namespace

const ActiveSettings& PublishedActiveSettings() { return g_active; }
bool AskBeforeForceConnections() { return g_askBeforeForceConnections; }

dmsObjectStore* dmsObjectStore::Current() { return currentSlot(); }

dmsObjectStore::dmsObjectStore(ModelManager* manager) : manager_(manager)
{
    kernelSession_ = CreateKernelSession();
    calcStamps_ = std::make_unique<CalcStamps>();
    currentSlot() = this;
    // Read once here: a later change of the calculation setting does not reach this flag until
    // another store is made.
    g_askBeforeForceConnections = !calcSettings().autoDoLinksKinematic;
    g_active = {};
    PublishActiveSettings();
    PublishKernelContext();
    PublishCalcStamps();
}

dmsObjectStore::~dmsObjectStore()
{
    // Remembered because a store that is not the current one may be destroyed; the other store is
    // then current again afterwards. When this store was the current one, the slot ends up null
    // instead of pointing to a destroyed store.
    auto* previous = currentSlot();
    currentSlot() = this;  // the objects being destroyed leave this store's graph
    // Lists set aside by an unfinished read come back first, so that every object is deleted.
    while (!savedObjectLists.empty())
        PopObjectList();
    // An exception must not leave a destructor, so one thrown while releasing or deleting ends
    // that work and the rest of the teardown still runs.
    try {
        if (fixed_)
            ReleaseModel();
        DeleteAllObjects(true);
    } catch (...) {
    }
    currentSlot() = previous == this ? nullptr : previous;
    // The published pointers are taken back only if they are still this store's; those of another
    // store stay. This happens before the stamps and the kernel session go, so that no global is
    // left pointing to them.
    if (CurrentCalcStamps() == calcStamps_.get())
        PublishCalcStampsPointer(nullptr);
    calcStamps_.reset();
    if (kernelSession_) {
        if (CurrentKernelContext() == kernelSession_->MainContext())
            PublishKernelContextPointer(nullptr);
        kernelSession_->Close();
        kernelSession_.reset();
    }
    objectList.UnlinkAll();
}

void dmsObjectStore::MakeCurrent()
{
    currentSlot() = this;
    PublishKernelContext();
    PublishCalcStamps();
    PublishActiveSettings();
}

void dmsObjectStore::PublishKernelContext()
{
    if (kernelSession_)
        kernelSession_->Publish();
    PublishKernelContextPointer(kernelSession_ ? kernelSession_->MainContext() : nullptr);
}

void dmsObjectStore::PublishCalcStamps() { PublishCalcStampsPointer(calcStamps_.get()); }

dmsPassport* dmsObjectStore::PublishActiveSettings()
{
    // Rebuilt from nothing, so a setting removed from the list disappears here as well. Whatever
    // is neither a condition change nor a position trace lands in dynamics, where the last one in
    // the list wins.
    g_active = {};
    dmsPassport* last = nullptr;
    for (auto* o : activeSettings) {
        if (o->MethodCode() == methodcode::CONDITION_CHANGE)
            g_active.conditionChange = o;
        else if (o->MethodCode() == methodcode::TRACE_POS)
            g_active.positionTrace = o;
        else
            g_active.dynamics = o;
        last = o;
    }
    return last;
}

// The store takes the root over: DeleteAllObjects(true) deletes it.
void dmsObjectStore::SetRoot(assembly* root) { root_ = root; }

void dmsObjectStore::MarkLevelChanged(int level)
{
    // Goes to the stamps published at the moment; with none published nothing is marked.
    if (auto* stamps = CurrentCalcStamps())
        stamps->MarkLevelChanged(level);
}

// ---- deleting ----

namespace {
// Per thread: the disposal worker deletes an old store while the interface thread works on the current one.
thread_local bool g_deletingAssembly = false;
}  // namespace

bool dmsObjectStore::IsDeletingAssembly() { return g_deletingAssembly; }

// Deletes one object with its children. False means that the body it was fixed to, or something
// depending on that body, no longer verifies without it; the object is then back among its owner's
// children and still alive. During clearing the call does nothing and returns true, since the bulk
// deletion takes care of the objects.
bool dmsObjectStore::DeleteObject(dmsPassport* object)
{
    if (clearing || !object)
        return true;
    if (object->IsAssemblyParameter())
        if (auto* model = object->GetAssembly(true))
            model->RemoveParameter(object);
    // Both the store's list and the model keep a plain pointer to the ground; they are set to null
    // before the object goes.
    if (modelLists.ground == object) {
        modelLists.ground = nullptr;
        if (auto* model = object->GetAssembly(true); model && model->ground == object)
            model->ground = nullptr;
    }
    dmsPassport* owner = object->GetOwner();
    // Set once the object has left its owner's children (other than a model, which re-enters them).
    bool detached = false;
    if (!IsMassDeletion() && owner) {
        // Looked for from the end, where the objects a reader refuses were just added: the children
        // of a model may be very many.
        const auto& siblings = owner->GetChildren();
        if (std::find(siblings.rbegin(), siblings.rend(), object) != siblings.rend()) {
            // Named while it still has its owner, for the message below.
            const std::string fullName = FullDottedName(object);
            object->Detach();
            const auto& bodies = Bodies();
            IFixable* fixable = object->GetFixable();
            dmsPassport* body = fixable ? fixable->body : nullptr;
            // The body is tried out without the object's fixable while the object is detached. If
            // the check fails, the fixable and the owner's child entry are put back, and the body
            // is verified once more to get its former state again.
            if (body && IsClassicBody(body) && bodies.RemoveFixable) {
                bodies.RemoveFixable(body, fixable);
                if (!body->Verify() || !dmsPassport::VerifyDependents(body)) {
                    logErrorArg(5, 19, fullName);
                    if (bodies.AddFixable)
                        bodies.AddFixable(body, fixable);
                    owner->AddChild(object, false, false);
                    body->Verify();
                    return false;
                }
            }
            // The owner link comes back so that the destructor takes the name out of the owner's
            // table; a model also re-enters the children it leaves there.
            if (object->TypeCode() == typecode::ASSEMBLY)
                owner->GetChildrenForEdit().push_back(object);
            else
                detached = true;
            object->SetOwner(owner);
        }
    }
    // Only the outermost model sets the flag and clears it again. A model nested in it finds the
    // flag set and leaves it alone, so it stays true until the outer deletion is done.
    const bool assemblyGoes = object->TypeCode() == typecode::ASSEMBLY && !g_deletingAssembly;
    if (assemblyGoes)
        g_deletingAssembly = true;
    object->DeleteChildren();
    // The destructor tells the manager (ObjectRemoved) before the object goes.
    {
        // Filled just for an object that has left its owner's children, and ended with this block,
        // so it covers the delete and nothing after it.
        std::optional<DetachedDeletion> skipSearch;
        if (detached)
            skipSearch.emplace(object);
        delete object;
    }
    if (assemblyGoes)
        g_deletingAssembly = false;
    return true;
}

// With destroy the root goes too; without it the root stays and keeps its parameter objects in
// their slots. The clearing flag is up throughout, so DeleteObject calls made by destructors
// return at once.
void dmsObjectStore::DeleteAllObjects(bool destroy)
{
    clearing = true;
    activeSettings.clear();
    auto* previous = currentSlot();
    currentSlot() = this;
    if (root_) {
        std::vector<dmsPassport*> parameterObjects;
        for (int i = 0; i < root_->SlotCount(); ++i) {
            // Parameter objects leave the list first, so that the walk over the list in
            // ClearAssembly does not meet them. With destroy their slots are emptied as well, and
            // they are deleted after the root.
            if (auto* p = root_->GetParamRaw(i)) {
                parameterObjects.push_back(p);
                objectList.Remove(p);
                if (destroy)
                    root_->SetParam(i, nullptr);
            }
        }
        ClearAssembly(root_, destroy, true);
        if (destroy) {
            SetMassDeletion(true);
            assembly* root = root_;
            // Already null while the root's destructor runs, so code called from there finds no
            // root in the store.
            root_ = nullptr;
            objectList.Remove(root);
            delete root;
            // Deleting the root or an earlier parameter may have taken this one along; the graph
            // tells without reading the object.
            for (auto* p : parameterObjects)
                if (dependencyGraph.IsLive(p))
                    delete p;
            SetMassDeletion(false);
        }
    } else {
        SetMassDeletion(true);
        // Without a root there is no ownership tree to follow: the objects are copied out, the
        // list is emptied, and each one still live is deleted in list order.
        auto objects = objectList.ToVector();
        objectList.UnlinkAll();
        for (auto* o : objects)
            if (dependencyGraph.IsLive(o))
                delete o;
        SetMassDeletion(false);
    }
    // No object keeps a place in a list that no longer holds it.
    objectList.UnlinkAll();
    modelLists.Clear();
    lostInputs_.clear();
    clearing = false;
    currentSlot() = previous ? previous : this;
}

namespace {

// The objects owned in a model (at any depth) that are not in the store's list: objects a program made
// and adopted without listing them. They are the model's as much as the listed ones, which the list
// deletes. Objects the open desktop holds in place of the list are the desktop's.
std::vector<dmsPassport*> UnlistedDescendants(dmsPassport* model)
{
    std::vector<dmsPassport*> found;
    ModelFrame& frame = Frame();
    const bool desktopOpen = frame.IsDesktopOpen();
    // An explicit stack instead of recursion, so the depth of the model does not load the call
    // stack.
    std::vector<dmsPassport*> stack{model};
    while (!stack.empty()) {
        dmsPassport* owner = stack.back();
        stack.pop_back();
        for (dmsPassport* child : owner->GetChildren()) {
            // A list of children may name an object owned elsewhere; only a child that names this
            // owner in turn is followed.
            if (!child || child == model || child->GetOwner() != owner)
                continue;
            stack.push_back(child);
            if (!child->IsListed() && !(desktopOpen && frame.DesktopContains(child)))
                found.push_back(child);
        }
    }
    return found;
}

}  // namespace

// Empties a model but does not delete it. The wholesale way strips the store's list from its end
// back to the model. The other way collects the objects under the model and deletes just those,
// and with deferParents an object that still has children waits until the rest are gone.
void ClearAssembly(assembly* model, bool wholesale, bool deferParents)
{
    auto* store = dmsObjectStore::Current();
    if (!model || !store)
        return;
    auto& frame = Frame();
    if (wholesale) {
        SetMassDeletion(true);
        frame.SetOperation(wm::ObjectsDeleted);
        // The caller may have raised the flag already, as DeleteAllObjects does, so the old value
        // is put back and not simply false.
        const bool oldClearing = store->clearing;
        store->clearing = true;
        // Found before the listed objects go (their lists of children go with them); deleted after them,
        // those that are still there (an owner may have deleted its own).
        const std::vector<dmsPassport*> unlisted = UnlistedDescendants(model);
        // With a list p, M, a, b and model M this deletes b and a, takes M off the list without
        // deleting it and stops, so p stays. A model that is not in the list has the whole list
        // deleted.
        while (!store->objectList.Empty()) {
            dmsPassport* last = store->objectList.Back();
            store->objectList.Remove(last);
            if (last == model)
                break;
            delete last;
        }
        // The root owns every object of the store; those of its own listed before it (its internal children)
        // go too. Its parameter objects stay in their slots.
        if (model == store->Root()) {
            const std::vector<dmsPassport*> before = store->objectList.ToVector();
            for (auto it = before.rbegin(); it != before.rend(); ++it) {
                dmsPassport* o = *it;
                // The live check comes first because the others read the object or look it up, and
                // an earlier delete in this loop may have taken it along.
                if (!store->dependencyGraph.IsLive(o) || !store->objectList.Contains(o) || o->GetOwner() != model)
                    continue;
                bool parameter = false;
                for (int i = 0; i < model->SlotCount() && !parameter; ++i)
                    parameter = model->GetParamRaw(i) == o;
                if (parameter)
                    continue;
                store->objectList.Remove(o);
                delete o;
            }
        }
        // Owners were found before their children, so the reverse order deletes the children
        // first.
        for (auto it = unlisted.rbegin(); it != unlisted.rend(); ++it)
            if (store->dependencyGraph.IsLive(*it) && !(*it)->IsListed())
                delete *it;
        model->GetChildrenForEdit().clear();
        store->clearing = oldClearing;
        SetMassDeletion(false);
    } else {
        store->clearing = true;
        std::vector<dmsPassport*> collected;
        if (!model->GetChildren().empty())
            dmsPassport::CollectByType(model, collected, 1, false, true);
        frame.SetOperation(wm::ObjectsDeleted);
        if (!collected.empty()) {
            if (deferParents)
                SetMassDeletion(true);
            // The set answers quickly whether an object is to go, while the store's list gives the
            // order of deletion.
            std::unordered_set<dmsPassport*> wanted(collected.begin(), collected.end());
            std::vector<dmsPassport*> deferred;
            auto objects = store->objectList.ToVector();
            auto unlinkAndDelete = [&](dmsPassport* v) {
                if (auto* owner = v->GetOwner()) {
                    // Looked for from the end: the objects go from the end of the list backwards.
                    auto& siblings = owner->GetChildrenForEdit();
                    // For children a, b, c with the search stopped at b, it.base() is the forward
                    // iterator to c and std::next(it).base() the one to b, which is the element to
                    // erase.
                    if (auto it = std::find(siblings.rbegin(), siblings.rend(), v); it != siblings.rend())
                        siblings.erase(std::next(it).base());
                }
                // Owner and list are left before the delete, so the destructor finds the object
                // already on its own.
                v->SetOwner(nullptr);
                store->objectList.Remove(v);
                delete v;
            };
            for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
                dmsPassport* v = *it;
                if (!wanted.count(v) || !store->dependencyGraph.IsLive(v))
                    continue;
                if (!deferParents) {
                    frame.Broadcast(wm::ObjectsDeleted, 0, v);
                    ObjectRemoved(v);
                    unlinkAndDelete(v);
                    continue;
                }
                ObjectRemoved(v);
                // In list order P, c the child c goes first and leaves P's children, so P is
                // childless when its turn comes and goes at once. In the order c, P the parent is
                // met first and has to wait.
                if (!v->GetChildren().empty()) {
                    deferred.push_back(v);
                    continue;
                }
                unlinkAndDelete(v);
            }
            if (deferParents) {
                for (auto* v : deferred)
                    if (store->dependencyGraph.IsLive(v))
                        unlinkAndDelete(v);
                model->GetChildrenForEdit().clear();
                SetMassDeletion(false);
            }
        }
        store->clearing = false;
    }
    // The names go with the objects: the model is left without a name table.
    model->InstallNameTable(nullptr);
    frame.ClearOperation();
    if (model != store->Root())
        frame.BroadcastPost(wm::ModelChanged, 0, nullptr);
}

// ---- queries ----

dmsPassport* dmsObjectStore::FindByName(std::string_view name) const
{
    // Asks the root alone, so without a root every name is unknown.
    if (name.empty() || !root_)
        return nullptr;
    return root_->FindChild(name);
}

std::string dmsObjectStore::MakeUniqueName(const dmsNameTable* table, int typeCode) const
{
    const std::string keyword = Vocabulary().GetTypeKeyword(typeCode);
    // Takes the lowest free number: with the names 1 and 3 of a keyword in use the result ends in
    // 2. A null table holds no names, so the first try is returned.
    for (int n = 1;; ++n) {
        std::string name = keyword + std::to_string(n);
        if (!dmsNameTable::Find(table, name))
            return name;
    }
}

bool dmsObjectStore::HoldsGround(const dmsPassport* object) const
{
    if (!object)
        return false;
    // Both the pointer collected in the lists and the one GetGround finds are compared, since the
    // collected one is null until the lists are filled.
    if (object == modelLists.ground || (modelLists.GetGround() && object == modelLists.GetGround()))
        return true;
    for (auto* c : object->GetChildren())
        if (HoldsGround(c))
            return true;
    return false;
}

// Tells whether an object and all under it can be taken as a unit, with nothing outside relying on
// its insides. It looks in turn at the users of the object, at the models around it, at the users
// of the objects below it, and at the bodies those are fixed to. An object without an owner passes
// at once.
bool dmsObjectStore::IsSelfContained(dmsPassport* object, bool allowInsideSubModel) const
{
    if (!object || !object->GetOwner())
        return true;
    if ((object->TypeCode() == typecode::INLINE_OPERATOR && object->MethodCode() == methodcode::DEFINE) ||
        HoldsGround(object))
        return false;
    dmsObjectSet users;
    dmsPassport::CollectUsers(object, users, 1, 1, false);
    for (auto* u : users) {
        // Two kinds of users do not count: the object's own internal children, and a list that
        // shares the object's owner when that owner is an object list.
        if (u->IsInternal() && u->GetOwner() == object)
            continue;
        if (u->TypeCode() == typecode::LIST && object->GetOwner() &&
            object->GetOwner()->TypeCode() == typecode::OBJ_LIST && u->GetOwner() == object->GetOwner())
            continue;
        return false;
    }
    if (!allowInsideSubModel) {
        // Climbs to the root, which itself does not count; a sub-model or a definition on the way
        // refuses.
        for (auto* o = object->GetOwner(); o && o != static_cast<dmsPassport*>(root_); o = o->GetOwner()) {
            if (o->TypeCode() == typecode::ASSEMBLY ||
                (o->TypeCode() == typecode::INLINE_OPERATOR && o->MethodCode() == methodcode::DEFINE))
                return false;
        }
    }
    std::vector<dmsPassport*> under;
    dmsPassport::CollectByType(object, under, 1, false, true);
    std::unordered_set<dmsPassport*> inside(under.begin(), under.end());
    for (auto* u : under) {
        dmsObjectSet fs;
        dmsPassport::CollectUsers(u, fs, 1, 1, false);
        for (auto* f : fs) {
            // A user with no owner, no place in the list and no users of its own belongs to
            // nothing in the model and is passed over.
            if (!f->GetOwner() && !f->IsListed() && !f->HasUsers())
                continue;
            if (inside.count(f))
                continue;
            if (!f->IsInternal())
                return false;
            if (f->GetOwner()) {
                bool ok = false;
                for (auto* o = f->GetOwner(); o; o = o->GetOwner()) {
                    if (o == object || !inside.count(o)) {
                        ok = true;
                        break;
                    }
                }
                if (!ok)
                    return false;
            }
        }
    }
    for (auto* u : under) {
        // Being fixed to a body is looked at separately from the users: a body outside the object
        // ties it to the rest of the model.
        if (auto* fixable = u->GetFixable(); fixable && fixable->body)
            if (fixable->body != object && !inside.count(fixable->body))
                return false;
    }
    return true;
}

bool dmsObjectStore::TakeListPlace(dmsPassport* anchor, dmsPassport* object)
{
    // Checked before anything moves, so a refused move never drops the object from the list.
    if (!anchor || !anchor->IsListed() || !object || anchor == object)
        return false;
    objectList.Remove(object);
    objectList.InsertBefore(anchor, object);
    return true;
}

// Checks a changed object and what depends on it. With verify false the object's own check is
// skipped and only its dependents are looked at, if it has users or is of a type that is handled
// like one with users.
bool dmsObjectStore::VerifyChangedObject(dmsPassport* object, bool verify)
{
    if (!object)
        return false;
    auto& frame = Frame();
    frame.BeginWaitCursor();
    // Ends the wait cursor on each of the returns below and also when a check throws.
    struct CursorGuard {
        ModelFrame& frame;
        ~CursorGuard() { frame.EndWaitCursor(); }
    } guard{frame};

    bool desktopInvolved = false;
    if (frame.IsDesktopOpen() && !frame.DesktopContains(object) && frame.DesktopLastObject() != object)
        desktopInvolved = frame.DesktopMayTake(object);

    if (object->HasUsers()) {
        if (frame.IsDesktopOpen() && !frame.DesktopStateFlag() &&
            object->GetOwner() != static_cast<dmsPassport*>(root_) && object->IsAssemblyParameter())
            return true;
        // The desktop's values are in force only while the check runs, and they are taken back
        // whether it succeeds or not. A failed check of the object itself leaves the dependents
        // unchecked.
        if (desktopInvolved)
            frame.ApplyDesktopValues();
        bool result = (!verify || object->Verify()) && dmsPassport::VerifyDependents(object);
        if (!result)
            flushMessages();
        if (desktopInvolved)
            frame.RestoreDesktopValues();
        return result;
    }
    const int type = object->TypeCode();
    if (type == typecode::ASSEMBLY || type == typecode::IMPORTED_JOINT || type == typecode::OBJ_LIST) {
        const bool result = (!verify || object->Verify()) && dmsPassport::VerifyDependents(object);
        if (!result)
            flushMessages();
        return result;
    }
    return verify ? object->Verify() : true;
}

// ---- fixed state ----

RunModelServices& RunModels()
{
    static RunModelServices services;
    return services;
}

// Brings the model into the state a calculation needs; false leaves it unfixed when a body or
// object refuses. The tests that need no undoing come first, and from the first Fixation on a
// refusal goes through ReleaseModel.
bool dmsObjectStore::FixModel()
{
    if (!root_)
        return false;
    // A model that has a source path must have been loaded. One without a path passes as well,
    // unless a model is being read just now.
    if (!(root_->isLoaded || (!modelBeingRead && root_->sourcePath.empty())))
        return false;
    if (!modelLists.FindGravity())
        return false;
    // Objects whose input was deleted since their check are checked first: what they took then may be
    // gone, and fixing them would reach it.
    RecheckLostInputs();
    modelLists.Collect();
    if (!modelLists.bodies.empty() && !modelLists.ground) {
        logError(2, 40);
        return false;
    }
    for (auto* sensor : modelLists.sensors) {
        std::string cycle;
        if (dependencyGraph.FindCycle(sensor, cycle)) {
            logErrorArgs2(5, 108, FullDottedName(sensor), cycle);
            return false;
        }
    }
    std::size_t classic = 0;
    for (auto* body : modelLists.bodies) {
        if (!IsClassicBody(body))
            continue;
        ++classic;
        // If the third of five classic bodies refuses, ReleaseModel calls ReleaseFixation on all
        // five, so a body has to accept that call without having been fixed.
        if (!body->Fixation()) {
            ReleaseModel();
            return false;
        }
    }
    fixedObjects.clear();
    // Ten listed objects with three classic bodies reserve seven places. The comparison keeps the
    // unsigned difference from wrapping when there are as many classic bodies as listed objects or
    // more.
    fixedObjects.reserve(objectList.Size() > classic ? objectList.Size() - classic : 0);
    for (auto* o : objectList.ToVector()) {
        if (IsClassicBody(o))
            continue;
        if (!o->Fixation()) {
            ReleaseModel();
            return false;
        }
        // Entered only after it was fixed, so that ReleaseModel releases just the objects that got
        // this far.
        fixedObjects.push_back(o);
    }
    objectList.Renumber();
    groundAttachment.Attach();
    fixed_ = true;
    // An existing run driver survives another FixModel; ReleaseModel is what drops it.
    if (!runDriver) {
        runDriver = std::make_unique<RunDriver>();
        if (RunModels().MakeRunModel)
            runDriver->model = RunModels().MakeRunModel(*this);
        reformApplied = false;
    }
    MarkLevelChanged(1);
    return true;
}

void dmsObjectStore::NoteLostInput(dmsPassport* user)
{
    // An object noted twice keeps its first number, though the counter moves on: from 5, A gets 5,
    // B gets 6, A again keeps 5 and uses up 7, and C gets 8. The numbers still rise in the order
    // of first noting.
    if (user && dependencyGraph.IsLive(user))
        lostInputs_.try_emplace(user, lostInputsNoted_++);
}

void dmsObjectStore::ForgetLostInput(const dmsPassport* object)
{
    // The pointer serves as a key only and is not followed.
    if (!lostInputs_.empty())
        lostInputs_.erase(object);
}

void dmsObjectStore::RecheckLostInputs()
{
    if (lostInputs_.empty())
        return;
    // The ordinals compared below have to match the present order of the list.
    objectList.Renumber();
    std::vector<std::pair<const dmsPassport*, std::uint64_t>> order(lostInputs_.begin(), lostInputs_.end());
    auto place = [](const std::pair<const dmsPassport*, std::uint64_t>& entry) {
        // Listed objects come in list order and unlisted ones after them, by the number they were
        // noted under: places 4 and 2 and an unlisted object are checked as 2, 4, unlisted.
        const int ordinal = entry.first->IsListed() ? entry.first->ListOrdinal() : std::numeric_limits<int>::max();
        return std::make_pair(ordinal, entry.second);
    };
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) { return place(a) < place(b); });
    for (const auto& [object, noted] : order) {
        // A check before may have deleted it (a list lets the helpers of its old elements go).
        auto it = lostInputs_.find(object);
        // A different number means that the entry is not the one copied above, for instance a new
        // object at the address of a deleted one.
        if (it == lostInputs_.end() || it->second != noted)
            continue;
        // Erased before the check, so that an input lost during the check is noted afresh and
        // waits for the next round.
        lostInputs_.erase(it);
        auto* user = const_cast<dmsPassport*>(object);
        // A check that fails is no refusal here: what the object does without its input (leaves itself
        // out, refuses its fixation, has no value) is its own, and its fixation says it.
        if (user->Verify())
            dmsPassport::VerifyDependents(user);
    }
}

// Undoes FixModel from any point it reached: classic bodies first, then the other objects that
// were fixed, then the ground attachment and the run driver. The lists are emptied last because
// the bodies are read from them.
bool dmsObjectStore::ReleaseModel()
{
    MarkLevelChanged(1);
    for (auto* body : modelLists.bodies)
        if (IsClassicBody(body))
            body->ReleaseFixation();
    for (auto* o : fixedObjects)
        o->ReleaseFixation();
    fixedObjects.clear();
    groundAttachment.Release();
    if (runDriver) {
        runDriver->Clear();
        runDriver.reset();
        reformApplied = false;
    }
    fixed_ = false;
    modelLists.Clear();
    modelLists.gravity = nullptr;
    kinematicJoints = true;
    return true;
}

// ---- lists set aside while a model reads its file ----

void dmsObjectStore::PushObjectList(dmsPassport* modelBeingRead)
{
    // Each push adds a level, so that reads may nest. The model being read is taken out before the
    // move and appended after it, which leaves it as the only object in the working list.
    auto saved = std::make_unique<ModelObjectList>(this);
    if (modelBeingRead)
        objectList.Remove(modelBeingRead);
    objectList.MoveAllTo(*saved, false);
    savedObjectLists.push_back(std::move(saved));
    if (modelBeingRead)
        objectList.Append(modelBeingRead);
}

void dmsObjectStore::PopObjectList()
{
    if (savedObjectLists.empty())
        return;
    // The list set aside last comes back first; with nothing set aside the call does nothing.
    auto saved = std::move(savedObjectLists.back());
    savedObjectLists.pop_back();
    saved->MoveAllTo(objectList, true);
}

// ---- active settings ----

void dmsObjectStore::SetActiveSetting(dmsPassport* object)
{
    // An object already active keeps its place. A new one pushes out any other of the same method,
    // so there is at most one for each. The published settings follow only at the next
    // PublishActiveSettings.
    if (!object || std::find(activeSettings.begin(), activeSettings.end(), object) != activeSettings.end())
        return;
    const int method = object->MethodCode();
    activeSettings.erase(std::remove_if(activeSettings.begin(), activeSettings.end(),
                                        [method](dmsPassport* o) { return o->MethodCode() == method; }),
                         activeSettings.end());
    activeSettings.push_back(object);
}

void dmsObjectStore::RemoveActiveSetting(dmsPassport* object)
{
    if (auto it = std::find(activeSettings.begin(), activeSettings.end(), object); it != activeSettings.end())
        activeSettings.erase(it);
}

// ---- user units ----

bool dmsObjectStore::SetUserUnit(int quantityCode, std::string_view unitText)
{
    // Refuses without a current unit system, for a code outside 1 to kQuantityCount and for text
    // that does not parse.
    UnitSystem* current = currentUnitSystem();
    if (!current || quantityCode < 1 || quantityCode > kQuantityCount)
        return false;
    const ParsedUnit wanted = parseUnitExpression(unitText);
    if (!wanted.ok)
        return false;
    const ParsedUnit present = parseUnitExpression(current->unitName(quantityCode));
    // The new unit must measure the same quantity as the present one; if the present text does not
    // parse there is nothing to compare with and the new unit is taken.
    if (present.ok && !wanted.unit.sameDimension(present.unit))
        return false;
    const auto first = unitText.find_first_not_of(" \n\t\r\v\f");
    const auto last = unitText.find_last_not_of(" \n\t\r\v\f");
    // For two blanks, mm and one blank, first is 2 and last is 3, so two characters from position
    // 2 are kept: mm. The length is formed only when a character other than a blank was found.
    const std::string trimmed =
        first == std::string_view::npos ? std::string() : std::string(unitText.substr(first, last - first + 1));
    // Setting the same text again counts as success but leaves the unit system as it is, without
    // naming it a user system.
    if (trimmed == current->unitName(quantityCode))
        return true;
    current->text(quantityCode) = trimmed;
    NameCurrentUnitSystemUser();
    // The current model keeps the units it is shown in.
    if (auto* store = Current(); store && store->Root())
        KeepCurrentUnitSystem(*store->Root());
    return true;
}

// ---- model text snapshot ----

namespace {
ModelTextWriter g_writer = nullptr;
}

void SetModelTextWriter(ModelTextWriter writer) { g_writer = writer; }

void dmsObjectStore::TakeModelTextSnapshot()
{
    if (!root_)
        return;
    std::string text;
    // Without a writer, or when it fails, the earlier snapshot is dropped, so that an old text is
    // not taken for the present model. Without a root it is left as it was.
    if (g_writer && g_writer(*root_, text))
        modelTextSnapshot = std::move(text);
    else
        modelTextSnapshot.reset();
}
