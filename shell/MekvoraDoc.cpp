#include "shell/MekvoraDoc.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "model/core/CoreServices.h"
#include "model/core/ModelObjectList.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "shell/ProjectLife.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

std::int32_t g_nextDocument = 0;
int g_livingDocuments = 0;

// The document acts on its own project even while another one is current (a save command of a
// window of another project must not write the wrong project); the current one is given back.
class OwnProjectCurrent {
public:
    explicit OwnProjectCurrent(vdManager_5s* own) : previous_(vdManager_5s::Current())
    {
        if (own)
            own->SetCurrent();
    }
    ~OwnProjectCurrent()
    {
        if (previous_)
            previous_->SetCurrent();
    }
    OwnProjectCurrent(const OwnProjectCurrent&) = delete;
    OwnProjectCurrent& operator=(const OwnProjectCurrent&) = delete;

private:
    vdManager_5s* previous_;
};

std::string ChooseTarget(int kind, const char* title)
{
    const vdShell_0E* frame = vdShell_0E::Instance();
    return frame ? frame->ChooseFile({}, {}, kind, title) : std::string();
}

struct WaitCursor {
    WaitCursor()
    {
        if (vdShell_0E* frame = vdShell_0E::Instance())
            frame->BeginWaitCursor();
    }
    ~WaitCursor()
    {
        if (vdShell_0E* frame = vdShell_0E::Instance())
            frame->EndWaitCursor();
    }
};

}  // namespace

MekvoraDoc::MekvoraDoc(vdManager_5s* manager) : manager_(manager), number_(30000 + g_nextDocument++)
{
    ++g_livingDocuments;
}

MekvoraDoc::~MekvoraDoc() { --g_livingDocuments; }

int MekvoraDoc::LivingCount() { return g_livingDocuments; }

bool MekvoraDoc::Save(bool silent)
{
    if (!manager_)
        return false;
    OwnProjectCurrent current(manager_);
    if (!manager_->ProjectPath().empty())
        return manager_->SaveProject(silent);
    std::string name;
    SaveAs(name, silent);
    return !name.empty();
}

void MekvoraDoc::SaveAs(std::string& fileName, bool silent)
{
    if (!manager_) {
        fileName.clear();
        return;
    }
    OwnProjectCurrent current(manager_);
    if (!manager_->ProjectPath().empty()) {
        if (!manager_->SaveProjectAsWithDialog(fileName, 1, silent))
            fileName.clear();
        return;
    }
    const std::string chosen = ChooseTarget(3, "Сохранить проект");
    if (chosen.empty() || manager_->IsFileNameInUse(chosen)) {
        fileName.clear();
        return;
    }
    fileName = chosen;
    // The project keeps its old name unless the file was written under the new one.
    const std::string previous = manager_->projectFileText;
    manager_->SetProjectFileName(chosen);
    WaitCursor wait;
    if (!manager_->SaveProject(false)) {
        manager_->SetProjectFileName(previous);
        fileName.clear();
    }
}

bool MekvoraDoc::SaveResults(std::string& fileName)
{
    if (!manager_) {
        fileName.clear();
        return false;
    }
    OwnProjectCurrent current(manager_);
    if (manager_->IsUnpackedProject()) {
        SaveResultsAs(fileName);
        return !fileName.empty();
    }
    fileName = manager_->projectFileText;
    if (!manager_->SaveResults(fileName)) {
        fileName.clear();
        return false;
    }
    return true;
}

void MekvoraDoc::SaveResultsAs(std::string& fileName)
{
    if (!manager_) {
        fileName.clear();
        return;
    }
    OwnProjectCurrent current(manager_);
    if (!manager_->ProjectPath().empty()) {
        if (!manager_->SaveResultsAsWithDialog(fileName))
            fileName.clear();
        return;
    }
    const std::string chosen = ChooseTarget(4, "Сохранить результаты расчёта");
    if (chosen.empty()) {
        fileName.clear();
        return;
    }
    fileName = chosen;
    WaitCursor wait;
    // Recorded results go into a packed project as from the manager's dialog: a file another instance
    // holds (its ".lock" beside it) is refused.
    const bool saved = manager_->History() ? SavePackedProject(*manager_, fileName) : manager_->SaveResults(fileName);
    if (!saved)
        fileName.clear();
}

dmsObjectStore* MekvoraDoc::MakeOwnProjectCurrent() const
{
    if (!manager_)
        return nullptr;
    manager_->SetCurrent();
    auto* store = manager_->Store();
    if (store)
        store->MakeCurrent();
    return store;
}

bool MekvoraDoc::CanDeleteObject(dmsPassport* object, bool ask)
{
    dmsObjectStore* store = MakeOwnProjectCurrent();
    if (!store || !object || IsModelFixedOrRunning() || object->IsInternal())
        return false;
    assembly* root = store->Root();
    if (!root || object == root || !root->Contains(object, true, false))
        return false;
    if (store->objectList.CountContainingInlineOperators(object) > 1)
        return false;
    if (!ask)
        return true;
    std::string question;
    if (const vdShell_0E* frame = vdShell_0E::Instance())
        frame->LoadMessage(20, question, FullDottedName(object));
    return vdShell_0E::AskYesNo(question);
}

namespace {

using ObjectSet = std::unordered_set<const dmsPassport*>;

// The object and everything below it, at any depth, the object first and each owner before what it owns.
std::vector<dmsPassport*> Subtree(dmsPassport* object)
{
    std::vector<dmsPassport*> inside{object};
    ObjectSet listed{object};
    for (std::size_t i = 0; i < inside.size(); ++i)
        for (dmsPassport* child : inside[i]->GetChildren())
            if (child && listed.insert(child).second)
                inside.push_back(child);
    return inside;
}

// What stands for a user when it goes: an internal object (a joint's sensor, a body's centre point) goes
// with the object that owns it, which a model does not.
dmsPassport* StandIn(dmsPassport* user)
{
    while (user->IsInternal() && user->GetOwner() && user->GetOwner()->TypeCode() != typecode::ASSEMBLY)
        user = user->GetOwner();
    return user;
}

// The objects outside the object's subtree that use the object or an object below it (a motion on a
// joint's angle, a reference to a force element's sensor), each by what stands for it, in the order of
// the users lists. A model the object lies in is none of them: it holds the object as its parameter, and
// the store takes it out of its parameters when the object goes.
std::vector<dmsPassport*> OutsideUsers(dmsPassport* object)
{
    const std::vector<dmsPassport*> order = Subtree(object);
    ObjectSet inside(order.begin(), order.end());
    for (const dmsPassport* owner = object->GetOwner(); owner; owner = owner->GetOwner())
        if (owner->TypeCode() == typecode::ASSEMBLY)
            inside.insert(owner);
    std::vector<dmsPassport*> found;
    ObjectSet seen;
    for (const dmsPassport* used : order)
        for (dmsPassport* user : used->Users()) {
            if (!user || inside.count(user))
                continue;
            dmsPassport* standIn = StandIn(user);
            if (!inside.count(standIn) && seen.insert(standIn).second)
                found.push_back(standIn);
        }
    return found;
}

void Broadcast(unsigned message, const void* object)
{
    if (vdShell_0E* frame = vdShell_0E::Instance())
        frame->Broadcast(message, 0, reinterpret_cast<std::intptr_t>(object));
}

// Deletes what uses the object or an object below it, the last found first and each with what uses it in
// turn, then the object; with notify, each is announced before it goes, so that the windows showing it
// let it go. An object already on its way out is not followed again; a user the store keeps (or that
// comes back) stops the walk rather than looping over it. False when the object stays.
bool DeleteWithDependents(dmsObjectStore& store, dmsPassport* object, bool notify, ObjectSet& underway)
{
    if (!underway.insert(object).second)
        return true;
    std::vector<dmsPassport*> users = OutsideUsers(object);
    while (!users.empty()) {
        dmsPassport* last = users.back();
        if (underway.count(last)) {
            users.pop_back();
            continue;
        }
        if (!DeleteWithDependents(store, last, notify, underway))
            return false;
        // An object a user owns (or holds as its own) may have gone with it.
        if (!store.dependencyGraph.IsLive(object))
            return true;
        users = OutsideUsers(object);
        if (std::find(users.begin(), users.end(), last) != users.end())
            return false;
    }
    if (notify)
        Broadcast(kMsgObjectsDeleting, object);
    return store.DeleteObject(object);
}

}  // namespace

bool MekvoraDoc::DeleteObject(dmsPassport* object, bool notify)
{
    dmsObjectStore* store = MakeOwnProjectCurrent();
    if (!store || !object)
        return true;
    // What uses an object below it (a joint's angle, a force element's offset, a body's own sensors)
    // depends on it as much as what uses the object itself: it goes first, or it would be left holding a
    // sensor that went.
    if (!OutsideUsers(object).empty()) {
        ObjectSet underway;
        DeleteWithDependents(*store, object, notify, underway);
        if (notify)
            Broadcast(kMsgModelChanged, nullptr);
        return true;
    }
    if (notify)
        Broadcast(kMsgObjectsDeleting, object);
    store->DeleteObject(object);
    if (notify)
        Broadcast(kMsgModelChanged, nullptr);
    return true;
}

bool MekvoraDoc::RefreshObject(dmsPassport* object)
{
    if (!object)
        return false;
    vdManager_5s* previous = vdManager_5s::Current();
    auto* previousStore = dmsObjectStore::Current();
    const bool switched = previous != manager_;
    // Documents of the frame's list are switched as the frame switches them (the windows follow).
    vdShell_0E* frame = vdShell_0E::Instance();
    MekvoraDoc* previousDocument = frame && previous ? frame->FindDocument(previous) : nullptr;
    const bool listed = frame && frame->FindDocument(manager_) == this;
    if (switched) {
        if (!listed || !frame->ActivateDocument(number_))
            MakeOwnProjectCurrent();
    }
    bool done = object->Update();
    if (!done && vdShell_0E::Instance()) {
        // The windows redraw what changed; that counts as the refresh.
        Broadcast(kMsgObjectChanged, object);
        done = true;
    }
    if (switched) {
        if (previousDocument)
            frame->ActivateDocument(previousDocument->Number());
        else if (previous)
            previous->SetCurrent();
        if (previousStore)
            previousStore->MakeCurrent();
    }
    return done;
}
