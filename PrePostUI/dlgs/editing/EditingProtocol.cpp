/*
 * Carries a model object through one dialog's editing. A begin call counts the dialog in and
 * broadcasts the start, takeEditingSnapshot records the name and the slot contents, and the attach
 * functions then build new sub-objects, list them before their owner and put them into slots. The
 * snapshot has to be taken before a slot changes, because finishEdits compares slot by slot
 * against it to decide what a commit deletes and what a roll-back restores. Both protocols share
 * that core and the counter behind the modal flag, and differ in how they name, delete and treat
 * the frame's commands.
 */
#include "PrePostUI/dlgs/editing/EditingProtocol.h"

#include <cctype>
#include <cstdint>
#include <deque>
#include <unordered_set>
#include <vector>

#include "PrePostUI/dlgs/EditingObject.h"
#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "base/MessageLog.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace vd::window {

namespace {

constexpr int kCommandType = 1801;
constexpr int kPlainListType = 82;
// With this cell status valueTextKind takes a non-empty text as an object name, whatever
// characters it holds.
constexpr int kNotApplicable = 19;
constexpr unsigned kMsgObjectChanged = 6038;
constexpr unsigned kMsgObjectsDeleted = 6033;

// Dialogs now editing, counted by both begin/end pairs together; the modal flag is set while this
// is above zero.
int g_openEditing = 0;

dmsObjectStore* store() { return dmsObjectStore::Current(); }

// Blank text gives an empty string. In "  A 1\t" the first kept character is at 2 and the last at
// 4, so 4 - 2 + 1 = 3 characters remain: "A 1".
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void broadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (vdShell_0E* frame = vdShell_0E::Instance()) {
        frame->Broadcast(message, wParam, lParam);
    }
}

void updateEditingCommands()
{
    if (vdShell_0E* frame = vdShell_0E::Instance())
        for (int id : kEditingCommands)
            frame->UpdateCommand(id);
}

// A letter or digit of the 8-bit code page: Latin, or a Windows-1251 letter.
bool isWordByte(unsigned char c) { return std::isalnum(c) || c == 0xA8 || c == 0xB8 || c >= 0xC0; }

bool rebuilt(dmsPassport* object) { return object->Update(); }

}  // namespace

void beginObjectEditing(dmsPassport* object)
{
    // Count and flag change before the broadcast, so a listener that asks for either already finds
    // the editing under way.
    ++g_openEditing;
    SetModalFlag(true);
    broadcast(kMsgObjectEditing, 0, reinterpret_cast<std::intptr_t>(object));
    updateEditingCommands();
}

void endObjectEditing()
{
    // An end without a begin leaves the count at 0 instead of making it negative, which would
    // swallow the next begin. With two dialogs open the first end goes from 2 to 1 and the flag
    // stays set.
    if (g_openEditing > 0)
        --g_openEditing;
    SetModalFlag(g_openEditing > 0);
    broadcast(kMsgObjectEditingEnded, 1, -1);
    updateEditingCommands();
}

int openEditingCount() { return g_openEditing; }

std::string makeUniqueObjectName(int typeCode)
{
    dmsObjectStore* s = store();
    // Without a store or a root there is no name table to search, and the empty result tells the
    // caller that no name was made.
    if (!s || !s->Root())
        return {};
    return s->MakeUniqueName(s->Root()->GetNameTable(), typeCode);
}

bool applyCommandName(dmsPassport* object, const std::string& typed)
{
    dmsObjectStore* s = store();
    if (!object || !s || !s->Root())
        return false;
    std::string name = trimmed(typed);
    if (name.empty())
        name = makeUniqueObjectName(kCommandType);
    dmsPassport* holder = s->FindByName(name);
    // The object may keep its own name: finding itself under the typed name is no conflict.
    if (holder && holder != object) {
        logError(5, 65);
        addMessageArg(name);
        return false;
    }
    // Listing waits until the name is known to be free, so a refused name leaves a new object
    // unlisted.
    if (!object->IsListed()) {
        s->objectList.Append(object);
        s->Root()->AddChild(object, false, true);
    }
    if (object->GetName() == name)
        return true;
    return object->Rename(name);
}

// The owner decides the place in the object list, not the parentage: the object becomes a child of
// the root either way. With no owner, or one not yet listed, there is nothing to stand before and
// the object goes to the end. Any name the object has is cleared, so a named model object must not
// be passed in.
void registerSubObject(dmsPassport* object, dmsPassport* owner, bool removeFromPrevious)
{
    dmsObjectStore* s = store();
    if (!object || !s)
        return;
    object->ClearName(false);
    if (owner && owner->IsListed())
        s->objectList.InsertBefore(owner, object);
    else
        s->objectList.Append(object);
    if (s->Root())
        s->Root()->AddChild(object, false, removeFromPrevious);
}

bool attachObjectByName(int slot, const std::string& name, int typeCode, dmsPassport* owner)
{
    // A plain name through the root's name table: a long list written back stays linear in its length.
    dmsPassport* object = store() ? findObjectByName(name) : nullptr;
    if (!object) {
        logError(4, 78);
        addMessageArg(name);
        return false;
    }
    // The type is read from the target, but the slot receives the object that was found. On a
    // wrong type the slot keeps its old content.
    if (object->GetTarget()->TypeCode() != typeCode) {
        logError(4, 12);
        return false;
    }
    return owner->SetParam(slot, object);
}

bool attachParsedValue(int slot, const std::string& text, int typeCode, dmsPassport* owner)
{
    int line = 0;
    int column = 0;
    dmsPassport* object = ParseInModel(typeCode, -1, text, line, column, nullptr, -1);
    if (!object)
        return false;
    // A text that merely names an object gives that object: it is referred to, not taken over.
    if (!(object->IsListed() && !object->IsUnnamed()))
        registerSubObject(object, owner, false);
    owner->SetParam(slot, object);
    return true;
}

// Switching off empties the slot; switching on makes a new flag object and fills the slot after
// the flag has rebuilt, so a failed rebuild returns false with the slot unchanged.
bool attachFlagObject(int slot, bool on, int flagCode, dmsPassport* owner)
{
    if (!on) {
        owner->SetParam(slot, nullptr);
        return true;
    }
    auto* flag = new dmsFLAG(flagCode);
    registerSubObject(flag, owner, true);
    flag->SetFlag(flagCode);
    if (!rebuilt(flag))
        return false;
    owner->SetParam(slot, flag);
    return true;
}

bool attachNewValue(int slot, double value, dmsPassport* owner)
{
    auto* number = new dmsValue();
    number->SetValue(value);
    registerSubObject(number, owner, true);
    if (!rebuilt(number))
        return false;
    owner->SetParam(slot, number);
    return true;
}

bool attachNewStringObject(int slot, const std::string& text, dmsPassport* owner)
{
    auto* string = new dmsStringDef();
    registerSubObject(string, owner, true);
    string->SetText(text);
    owner->SetParam(slot, string);
    return true;
}

// The enumeration list is registered first because the plain list needs a listed owner to be
// inserted before; registered the other way round, the plain list would go to the end of the
// object list.
NewEnumList attachNewEnumList(int slot, int elementType, dmsPassport* owner)
{
    NewEnumList made;
    made.list = new dmsEnumList(elementType);
    made.list->SetDirectElements();
    registerSubObject(made.list, owner, true);
    owner->SetParam(slot, made.list);
    made.items = new dmsList(5, elementType);
    registerSubObject(made.items, made.list, true);
    made.list->SetParam(0, made.items);
    return made;
}

void appendListElement(dmsList* items, dmsPassport* element)
{
    // Writing at the index equal to the current size appends. A null list or element is ignored,
    // so a failed creation leaves no gap.
    if (items && element)
        items->SetElement(items->Size(), element);
}

// Examples with an ordinary cell status: "" gives 0, "Part.len" gives 1, and "a+b", "-3" and "1.5"
// give 2.
int valueTextKind(const std::string& text, int cellStatus)
{
    if (text.empty())
        return 0;
    if (cellStatus == kNotApplicable)
        return 1;
    for (char c : text) {
        // A Windows-1251 letter is negative where plain char is signed; the cast gives
        // std::isalnum a value it is defined for and lets isWordByte compare with 0xC0.
        const auto u = static_cast<unsigned char>(c);
        if (u != '_' && u != '$' && u != '.' && !isWordByte(u))
            return 2;
    }
    // Digits and dots pass the scan above, so the first character separates numbers from names:
    // "1.5" and ".5" are parsed, "A.5" is looked up as a name.
    const auto first = static_cast<unsigned char>(text.front());
    if (first == '.' || std::isdigit(first))
        return 2;
    return 1;
}

bool attachValueFromText(int slot, const std::string& text, int typeCode, dmsPassport* owner, int cellStatus)
{
    // The text is taken untrimmed: outside status 19, " A" goes to the parser because of its
    // blank, while "A" is looked up by name.
    switch (valueTextKind(text, cellStatus)) {
    case 0: return attachNewValue(slot, 0.0, owner);
    case 1: return attachObjectByName(slot, text, typeCode, owner);
    default: return attachParsedValue(slot, text, typeCode, owner);
    }
}

void takeCellUnit(int slot, dmsPassport* owner, const Unit& unit)
{
    auto* number = owner ? dynamic_cast<dmsValue*>(owner->GetParamRaw(slot)) : nullptr;
    // A named number belongs to the model, and a unit set here would show wherever else it is
    // used.
    if (number && number->IsUnnamed())
        number->MatchUnit(unit);
}

std::vector<dmsPassport*> collectSubObjects(const dmsPassport* object)
{
    std::vector<dmsPassport*> out;
    if (!object)
        return out;
    // Empty slots are kept as null so that index i in the result stays slot i; finishEdits relies
    // on this.
    for (int i = 0; i < object->SlotCount(); ++i)
        out.push_back(object->GetParamRaw(i));
    return out;
}

// The object must not be null. The snapshot holds plain pointers, so a replaced sub-object has to
// stay alive until the edit is finished. An unnamed object gets a free name recorded, which a
// roll-back then gives to it if it is listed.
EditingSnapshot takeEditingSnapshot(dmsPassport* object, int freeNameType)
{
    EditingSnapshot snapshot;
    snapshot.wasListed = object->IsListed();
    snapshot.savedSubObjects = collectSubObjects(object);
    snapshot.savedName = object->GetName();
    if (snapshot.savedName.empty())
        snapshot.savedName = makeUniqueObjectName(freeNameType);
    return snapshot;
}

// The snapshot is held by reference and must outlive the watch. Without a shell nothing is
// registered, and listening_ stays false so that the destructor has nothing to undo.
SnapshotWatch::SnapshotWatch(EditingSnapshot& snapshot) : snapshot_(snapshot)
{
    if (vdShell_0E* shell = vdShell_0E::Instance()) {
        shell->AddBroadcastListener(this);
        listening_ = true;
    }
}

SnapshotWatch::~SnapshotWatch()
{
    if (!listening_)
        return;
    listening_ = false;
    // The shell is asked for again because it may have gone since the constructor ran.
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
}

void SnapshotWatch::OnBroadcast(unsigned message, std::intptr_t /*wParam*/, std::intptr_t lParam)
{
    if (message != kMsgObjectsDeleted || lParam == 0)
        return;
    const auto* deleted = reinterpret_cast<const dmsPassport*>(lParam);
    // Entries are set to null, not erased, so the later ones keep their slot numbers. The loop
    // runs to the end because one object may fill several slots.
    for (dmsPassport*& saved : snapshot_.savedSubObjects)
        if (saved == deleted)
            saved = nullptr;
}

namespace {

// A sub-object the edit made and owns: unnamed, or named only by its place in a list ("[n]", which the list gives
// its unnamed elements when it checks itself; no object of the user's can have such a name).
bool isOwnedSubObject(const dmsPassport* object)
{
    if (!object)
        return false;
    if (object->IsUnnamed())
        return true;
    const std::string name = object->GetName();
    return !name.empty() && name.front() == '[';
}

}  // namespace

void deletePassportTree(dmsPassport* object)
{
    if (!object)
        return;
    const std::vector<dmsPassport*> subObjects = collectSubObjects(object);
    std::vector<dmsPassport*> owned;
    // From the last slot down, so that a plain list, which drops an emptied slot, keeps the others in place.
    for (int i = static_cast<int>(subObjects.size()) - 1; i >= 0; --i)
        if (object->GetParamRaw(i))
            object->SetParam(i, nullptr);
    // Ownership is settled before the object is deleted, and the recursion follows just these
    // entries, so named objects that were merely referred to stay in the model.
    for (dmsPassport* sub : subObjects)
        if (isOwnedSubObject(sub))
            owned.push_back(sub);
    dmsObjectStore* s = store();
    // A listed object has to go through the store, since a plain delete would leave its pointer in
    // the object list.
    if (object->IsListed() && s)
        s->DeleteObject(object);
    else
        delete object;
    for (dmsPassport* sub : owned)
        deletePassportTree(sub);
}

namespace {

using Deleter = void (*)(dmsPassport*);

// An object leaving its owner gives its name back to the owner's scope. The scope's entry has no text of its own
// but the object's name: left behind, it would outlive the object, and the next lookup in the scope would read
// the deleted object.
void releaseOwnName(dmsPassport* object)
{
    const std::optional<std::string> name = object->RawName();
    if (!name)
        return;
    // The nearest owner with a name table is the object's scope, and the search ends there. The
    // entry is removed if it leads to this very object; the same name may belong to another one.
    for (dmsPassport* o = object->GetOwner(); o; o = o->GetOwner())
        if (dmsNameTable* table = o->GetNameTable()) {
            if (dmsNameTable::Find(table, *name) == object)
                dmsNameTable::Remove(table, std::string_view(*name));
            return;
        }
}

// Commit or roll back against what the dialog saw when it opened; the one core of both protocols.
bool finishEdits(dmsPassport* object, const EditingSnapshot& saved, bool succeeded,
                 const std::function<bool()>& extraCheck, Deleter deleteTree)
{
    dmsObjectStore* s = store();
    // Sub-objects added during the edit shift positions in the list, so the ordinals are renewed
    // before the rebuild or the extra check can ask for them.
    if (s)
        s->objectList.Renumber();
    const std::size_t count = saved.savedSubObjects.size();
    if (succeeded && rebuilt(object) && (!extraCheck || extraCheck())) {
        // With A and B saved and A and C now in the slots, B is deleted if it is unnamed and A is
        // left alone.
        for (std::size_t i = 0; i < count; ++i) {
            dmsPassport* old = saved.savedSubObjects[i];
            if (old && old != object->GetParamRaw(static_cast<int>(i)) && old->IsUnnamed())
                deleteTree(old);
        }
        return true;
    }
    if (!saved.savedName.empty() && object->GetName() != saved.savedName && object->IsListed())
        object->Rename(saved.savedName);
    for (std::size_t i = 0; i < count; ++i) {
        const int slot = static_cast<int>(i);
        dmsPassport* now = object->GetParamRaw(slot);
        if (now == saved.savedSubObjects[i])
            continue;
        // The saved object returns to the slot before the new one is deleted, so the slot does not
        // point at freed memory in between.
        object->SetParam(slot, saved.savedSubObjects[i]);
        if (now && now->IsUnnamed())
            deleteTree(now);
    }
    // An object that was in the model before is rebuilt to match its restored parameters; the
    // result is not needed, as the edit has failed anyway.
    if (saved.wasListed) {
        rebuilt(object);
    } else {
        // A new object is taken out of the model but not deleted here. Its name is released before
        // Detach, because releaseOwnName finds the scope by way of the owner.
        if (object->IsListed() && s)
            s->objectList.Remove(object);
        releaseOwnName(object);
        object->Detach();
    }
    return false;
}

void deleteOne(dmsPassport* object)
{
    dmsObjectStore* s = store();
    if (object->IsListed() && s)
        s->DeleteObject(object);
    else
        delete object;
}

}  // namespace

bool applyCommandEdits(dmsPassport* object, const EditingSnapshot& saved, bool succeeded)
{
    return finishEdits(object, saved, succeeded, nullptr, &deletePassportTree);
}

bool refersOnlyBack(dmsPassport* command, int slot)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    // A command outside the list has no position to compare with, so it passes.
    if (!command || !store || !command->IsListed())
        return true;
    store->objectList.Renumber();
    const int limit = command->ListOrdinal();
    // The seen set makes each object be examined once, which also ends the walk when parts refer
    // to each other in a circle.
    std::vector<dmsPassport*> pending{command};
    std::unordered_set<const dmsPassport*> seen{command};
    if (slot >= 0) {
        dmsPassport* parameter = command->GetParamRaw(slot);
        if (!parameter)
            return true;
        // A named object in the slot is judged by its own position alone; what it refers to in
        // turn is not followed. For a command at 7, one at 5 passes and one at 9 is refused.
        // Equality is refused too, which covers the command itself.
        if (!parameter->IsUnnamed() && !parameter->GetName().starts_with('[')) {
            if (parameter->IsListed() && parameter->ListOrdinal() >= limit) {
                logErrorArg(4, 78, vd::window::fullNameText(parameter));
                return false;
            }
            return true;
        }
        pending = {parameter};
        seen.insert(parameter);
    }
    while (!pending.empty()) {
        dmsPassport* next = pending.back();
        pending.pop_back();
        for (dmsPassport* parameter : collectSubObjects(next)) {
            if (!parameter || !seen.insert(parameter).second)
                continue;
            // The command's own parts: unnamed, or named only by their place in a list ("[n]").
            if (parameter->IsUnnamed() || parameter->GetName().starts_with('[')) {
                pending.push_back(parameter);
            } else if (parameter->IsListed() && parameter->ListOrdinal() >= limit) {
                logErrorArg(4, 78, vd::window::fullNameText(parameter));
                return false;
            }
        }
    }
    return true;
}

bool finishCommandEdits(dmsPassport* object, const EditingSnapshot& saved, bool succeeded,
                        const std::function<bool()>& extraCheck)
{
    return finishEdits(object, saved, succeeded, extraCheck, &deleteObjectTree);
}

void deleteObjectTree(dmsPassport* object)
{
    std::deque<dmsPassport*> queue;
    if (object)
        queue.push_back(object);
    while (!queue.empty()) {
        dmsPassport* next = queue.front();
        queue.pop_front();
        const std::vector<dmsPassport*> subObjects = collectSubObjects(next);
        // A plain list drops a slot once it is emptied, so clearing upwards one at a time would
        // skip elements; it is cleared in one call instead.
        if (auto* list = dynamic_cast<dmsList*>(next))
            list->ClearParameters();
        else
            for (int i = 0; i < static_cast<int>(subObjects.size()); ++i)
                if (next->GetParamRaw(i))
                    next->SetParam(i, nullptr);
        // The sub-objects come from the copy made before the slots were cleared, and are queued
        // before their owner is deleted.
        for (dmsPassport* sub : subObjects)
            if (sub && sub->IsUnnamed())
                queue.push_back(sub);
        deleteOne(next);
    }
}

void beginCommandEditing(dmsPassport* object)
{
    ++g_openEditing;
    SetModalFlag(true);
    broadcast(kMsgObjectEditing, 0, reinterpret_cast<std::intptr_t>(object));
    if (vdShell_0E* frame = vdShell_0E::Instance())
        for (int id : kEditingCommands)
            frame->DisableCommand(id);
}

void endCommandEditing()
{
    if (g_openEditing > 0)
        --g_openEditing;
    SetModalFlag(g_openEditing > 0);
    broadcast(kMsgObjectEditingEnded, 1, -1);
    // While another dialog keeps the modal state, the commands stay disabled as
    // beginCommandEditing left them.
    if (!IsModalActive())
        updateEditingCommands();
}

// While the object editor's desktop window is open a new object is listed before the desktop's last object (not
// at all while the desktop is empty), and an empty name may take the object's name away.
bool applyObjectName(dmsPassport* object, const std::string& typed, bool generate)
{
    dmsObjectStore* s = store();
    if (!object || !s || !s->Root())
        return false;
    const DesktopHooks& desktop = InstalledDesktopHooks();
    const bool desktopOpen = desktop.isOpen && desktop.isOpen();
    if (!object->IsListed()) {
        if (desktopOpen) {
            // When the desktop has no listed last object, the new object stays out of the list but
            // still becomes a child of the root below.
            if (dmsPassport* last = desktop.lastObject ? desktop.lastObject() : nullptr; last && last->IsListed())
                s->objectList.InsertBefore(last, object);
        } else {
            s->objectList.Append(object);
        }
        s->Root()->AddChild(object, false, false);
    }
    const std::string name = trimmed(typed);
    if (!name.empty())
        return object->GetName() == name || object->Rename(name);
    // With the desktop open an unnamed object is allowed: an empty name takes the name away, generated or not.
    if (generate && !desktopOpen)
        return object->Rename(makeUniqueObjectName(object->TypeCode()));
    // The name is removed from the nearest scope above the object. An object that had no name
    // counts as success; false means that no owner has a name table.
    for (dmsPassport* owner = object->GetOwner(); owner; owner = owner->GetOwner())
        if (dmsNameTable* table = owner->GetNameTable()) {
            const std::string old = object->GetName();
            if (!old.empty())
                dmsNameTable::Remove(table, std::string_view(old));
            return true;
        }
    return false;
}

void commitDialogChanges(dmsPassport* object)
{
    // The lists are collected before the broadcast, so listeners that read them find the committed
    // state.
    if (dmsObjectStore* s = store())
        s->CollectModelLists();
    broadcast(kMsgObjectChanged, 0, reinterpret_cast<std::intptr_t>(object));
    if (vdManager_5s* manager = vdManager_5s::Current())
        manager->SetModified(true);
}

}  // namespace vd::window
