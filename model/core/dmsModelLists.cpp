/*
 * Gathers a model's objects by type into lists, counts and reports them, and hangs loose geometry
 * on the ground body for a calculation. Collect refills the lists from the store's object list,
 * starting at the root model, and ReportCounts runs it first; ReportAtoms reads the store's run
 * driver instead. GroundAttachment takes the ground body from the same store's lists, records in
 * its entries what Attach moves and hides, and Release undoes it from those entries. Functions of
 * the body layer are reached through Bodies(), and each is tested for presence before it is
 * called.
 */
#include "model/core/dmsModelLists.h"

#include <algorithm>
#include <unordered_set>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/DrawServices.h"
#include "model/core/EditingServices.h"
#include "model/core/IFixable.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/RunDriver.h"

// The static is built on the first call, so code that installs services during start-up finds it
// ready whatever the initialisation order.
BodyServices& Bodies()
{
    static BodyServices services;
    return services;
}

// Prefers the object the reference was given as over the partner, but only while both resolve to
// the same target. If the given object has since been bound elsewhere, the partner is returned.
dmsPassport* NamedPartner(const dmsPassport* object)
{
    dmsPassport* partner = object ? object->Partner() : nullptr;
    const BodyServices& bodies = Bodies();
    const dmsPassport* given = partner && bodies.GivenAs ? bodies.GivenAs(object) : nullptr;
    const dmsObjectStore* store = dmsObjectStore::Current();
    // The given pointer may outlive its object, so it is only compared until the dependency graph
    // confirms it is live; GetResolvedTarget below dereferences it.
    if (!given || given == partner || !store || !store->dependencyGraph.IsLive(given))
        return partner;
    auto* named = const_cast<dmsPassport*>(given);
    return named->GetResolvedTarget() == partner->GetResolvedTarget() ? named : partner;
}

void dmsModelLists::Clear()
{
    for (auto* list : {&bodies, &flexBodies, &joints, &forces, &forceLoads, &sensors, &conditions, &motions, &events,
                       &mics, &mipControls, &soils, &loads, &commands, &cosimulations, &rigidJoints, &jointConstraints})
        list->clear();
}

void dmsModelLists::Collect()
{
    // A fixed store keeps the lists of the last collection, so callers may then see older
    // contents.
    if (!store || store->IsFixed())
        return;
    // The rigid joint and joint constraint lists are only appended to further down; without this a
    // second collection would list them twice.
    Clear();
    const dmsPassport* root = store->Root();
    std::unordered_set<const dmsPassport*> listed;
    auto collect = [&](int type, std::vector<dmsPassport*>& list) {
        std::vector<dmsPassport*> found;
        store->objectList.CollectByType(type, root, true, found);
        list.clear();
        // A body of a sub-model bound to one outside stands for its target, which is listed once.
        listed.clear();
        // The first occurrence sets the place in the list: if A, B and C are found and C resolves
        // to A, the list becomes A, B.
        for (auto* o : found)
            if (dmsPassport* t = o->GetResolvedTarget(); listed.insert(t).second)
                list.push_back(t);
    };
    const std::pair<int, std::vector<dmsPassport*>*> table[] = {
        {typecode::BODY, &bodies},
        {typecode::FLEX_BODY, &flexBodies},
        {typecode::JOINT, &joints},
        {typecode::FORCE, &forces},
        {typecode::FORCE_LOAD, &forceLoads},
        {typecode::SENSOR, &sensors},
        {typecode::CONDITION, &conditions},
        {typecode::MOTION, &motions},
        {typecode::EVENT, &events},
        {typecode::dmsMIC, &mics},
        {typecode::MIP_CONTROL, &mipControls},
        {typecode::COMMAND, &commands},
        {typecode::COSIMULATION, &cosimulations},
        {typecode::SOIL, &soils},
    };
    for (const auto& [type, list] : table)
        collect(type, *list);
    std::vector<dmsPassport*> found;
    store->objectList.CollectByType(typecode::LOAD, root, true, found);
    // The method is tested on the load as found, before it is replaced by its resolved target.
    KeepObjectsOfMethods(found, {methodcode::TYPE1});
    loads.clear();
    for (auto* o : found)
        loads.push_back(o->GetResolvedTarget());
    const auto& services = Bodies();
    // Needs the joints collected above. A joint enters at most one of the two lists, the rigid
    // test going first, and stays in the joints list as well.
    for (auto* j : joints) {
        if (services.IsRigidJoint && services.IsRigidJoint(j))
            rigidJoints.push_back(j);
        else if (services.IsJointConstraint && services.IsJointConstraint(j))
            jointConstraints.push_back(j);
    }
    userObjectCount = 0;
    // Counts over the whole store, not just over the types listed above.
    for (auto* o : store->objectList.Objects())
        if (IsNamedUserObject(o))
            ++userObjectCount;
}

// Gives null not only without a ground but also when its target is not a classic body or no such
// test is installed.
dmsPassport* dmsModelLists::GetGround() const
{
    if (!ground)
        return nullptr;
    auto* target = ground->GetResolvedTarget();
    const auto& services = Bodies();
    return services.IsClassicBody && services.IsClassicBody(target) ? target : nullptr;
}

// The result tells whether the search went well, not whether gravity exists: true with a null
// gravity means there is none. After a failed search gravity is null too.
bool dmsModelLists::FindGravity()
{
    gravity = nullptr;
    if (!store)
        return true;
    auto [found, ok] = store->objectList.FindRootGravity();
    if (!ok)
        return false;
    gravity = found;
    return true;
}

void dmsModelLists::ReportCounts()
{
    Collect();
    long long system = 0, user = 0;
    // Internal sensors count as system ones: of five sensors with two internal, three are reported
    // as user and two as system.
    for (auto* s : sensors)
        (s->IsInternal() ? system : user) += 1;
    logError(3, 82);
    addMessageIntArg(userObjectCount);
    addMessageIntArg(static_cast<std::int32_t>(bodies.size()));
    addMessageIntArg(static_cast<std::int32_t>(bodies.size()));
    addMessageIntArg(static_cast<std::int32_t>(joints.size()));
    addMessageIntArg(static_cast<std::int32_t>(forces.size()));
    addMessageIntArg(static_cast<std::int32_t>(user));
    addMessageIntArg(static_cast<std::int32_t>(system));
}

bool dmsModelLists::ReportAtoms()
{
    // Without a run driver (the model is not fixed) there are no atoms to describe.
    if (!store || !store->runDriver)
        return false;
    const RunDriver& driver = *store->runDriver;
    // The ground atom (the inertial one) is kept apart from the run's list; it is reported first.
    std::vector<const Atom*> atoms;
    if (driver.groundAtom)
        atoms.push_back(driver.groundAtom.get());
    atoms.insert(atoms.end(), driver.atoms.begin(), driver.atoms.end());
    logError(3, 100);
    logError(3, 86);
    addMessageIntArg(static_cast<std::int32_t>(atoms.size()));
    std::string name;
    // Numbers start at 1, so the ground atom, when there is one, is number 1 and is included in
    // the total above.
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        logError(3, atoms[i]->ground ? 88 : 87);
        addMessageIntArg(static_cast<std::int32_t>(i + 1));
        for (const Part* part : atoms[i]->parts) {
            logError(3, 89);
            // One buffer serves all parts, so it is emptied before the next name is built.
            name.clear();
            part->FullName(name);
            addMessageArg(name);
        }
    }
    return true;
}

// ---- ground attachment ----

void GroundAttachment::SetEnabled(bool value)
{
    // Only the flag changes here, even when the message appears; objects are moved by the next
    // Attach.
    enabled_ = value;
    if (value && IsModelFixedOrRunning()) {
        auto& frame = Frame();
        frame.ShowMessageBox(frame.LoadMessage(335), 1, 44);
    }
}

bool GroundAttachment::IsEntryObject(const dmsPassport* object) const
{
    for (const auto& e : entries_)
        if (e.fixable && e.fixable->Owner() == object)
            return true;
    return false;
}

// Decides whether an object is loose enough to go on the ground. With users, the answer depends on
// them and on the entries gathered so far, so it can change while Attach is collecting.
bool GroundAttachment::CanAttach(dmsPassport* object) const
{
    if (object->UpdateLevel() != 0)
        return false;
    if (object->IsInternal() && object->TypeCode() != typecode::LIST)
        return false;
    IFixable* own = object->GetResolvedFixable();
    if (!object->HasUsers())
        return !own || !own->body;
    bool result = true;
    const auto& vocabulary = Vocabulary();
    for (auto* u : object->Users()) {
        if (u->TypeCode() == typecode::dmsGROUP) {
            if (object->Users().size() == 1)
                result = own && own->body;
            continue;
        }
        // A list is judged through its own users, by recursion; any other user must be of a type a
        // body accepts.
        if (u->TypeCode() == typecode::LIST)
            result = CanAttach(u);
        else if (!vocabulary.AcceptsMembers(typecode::BODY, u->TypeCode(), u))
            return false;
        IFixable* theirs = u->GetResolvedFixable();
        // A user that has no body, or whose list was refused, is tolerated only if it is already
        // an entry itself.
        if ((u->TypeCode() != typecode::LIST && (object->IsInternal() || !theirs || !theirs->body)) || !result) {
            if (!IsEntryObject(u))
                return false;
            result = true;
        }
    }
    return result;
}

void GroundAttachment::Attach()
{
    if (!enabled_ || !store_)
        return;
    const auto& services = Bodies();
    dmsPassport* groundBody = store_->modelLists.GetGround();
    // Without a ground body there is nothing to attach loose objects to.
    if (!groundBody || !services.AddFixable)
        return;
    const auto& vocabulary = Vocabulary();
    // This pass only records; no fixable is handed to the ground body until the entries are
    // complete.
    for (auto* o : store_->objectList.ToVector()) {
        if (o->TypeCode() == typecode::dmsGROUP)
            continue;
        if (!vocabulary.AcceptsMembers(typecode::BODY, o->TypeCode(), o))
            continue;
        IFixable* fixable = o->GetResolvedFixable();
        if (!fixable || fixable->body || !CanAttach(o))
            continue;
        auto* drawable = dynamic_cast<DrawableHolder*>(o->GetResolvedTarget());
        // The fixable was just found to have no body, so null is the previous body for Release to
        // restore.
        entries_.push_back({fixable, nullptr, groundBody, drawable && drawable->cachedVisible});
    }
    for (auto& e : entries_) {
        services.AddFixable(e.groundBody, e.fixable);
        // Loose geometry is hidden while it rides on the ground for the calculation.
        if (auto* drawable = e.wasVisible ? dynamic_cast<DrawableHolder*>(e.fixable->Owner()) : nullptr;
            drawable && drawable->cachedVisible) {
            drawable->cachedVisible = false;
            drawable->OnVisibilityChanged();
            if (auto* drawing = drawable->DrawObject())
                drawing->attach();
        }
    }
}

// Entries hold plain pointers, so this must run while the attached objects still exist.
void GroundAttachment::Release()
{
    const auto& services = Bodies();
    for (auto& e : entries_) {
        if (services.RemoveFixable && e.groundBody)
            services.RemoveFixable(e.groundBody, e.fixable);
        // Set after the removal, so the fixable ends up detached even when no removal function is
        // installed.
        e.fixable->body = e.previousBody;
        e.fixable->parent = nullptr;
        // Only what was visible before Attach is shown again; geometry that was already hidden
        // stays hidden.
        if (auto* drawable = e.wasVisible ? dynamic_cast<DrawableHolder*>(e.fixable->Owner()) : nullptr;
            drawable && !drawable->cachedVisible) {
            drawable->cachedVisible = true;
            drawable->OnVisibilityChanged();
            if (auto* drawing = drawable->DrawObject())
                drawing->attach();
        }
    }
    // With no entries left, a second Release does nothing.
    entries_.clear();
}
