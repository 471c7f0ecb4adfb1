// How a dialog takes a model object into editing, writes the user's result back into the object store or rolls
// it back, and tells the frame. Texts are 8-bit model text (Windows-1251); the Qt front end converts.
//
// New sub-objects are unnamed and listed just before their owner, so that model text written later defines them
// before the object that uses them. An unnamed object in a slot belongs to it; a named one is only referred to.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/vdShell_0E.h"

struct Unit;
class dmsEnumList;
class dmsList;
class dmsPassport;

namespace vd::window {

// Starts or ends one dialog's editing of the object: 6049 (0, object) or 6039 (1, -1) is broadcast and the
// editing commands are re-decided. Several dialogs may edit at once: the modal flag stays set until the last of
// them has ended.
void beginObjectEditing(dmsPassport* object);
void endObjectEditing();
int openEditingCount();

// Names the object with the trimmed typed name, or with a free command name when it is empty, and lists it in the
// root when it is not yet; a name another object has logs (5,65) and leaves the object as it was.
bool applyCommandName(dmsPassport* object, const std::string& typed);
// The type keyword followed by the first index from 1 that no object of the root has.
std::string makeUniqueObjectName(int typeCode);

// Lists a new object before its owner, unnamed, as a child of the root; the caller puts it into a slot.
void registerSubObject(dmsPassport* object, dmsPassport* owner, bool removeFromPrevious);

bool attachObjectByName(int slot, const std::string& name, int typeCode, dmsPassport* owner);
bool attachParsedValue(int slot, const std::string& text, int typeCode, dmsPassport* owner);
bool attachFlagObject(int slot, bool on, int flagCode, dmsPassport* owner);
bool attachNewValue(int slot, double value, dmsPassport* owner);
bool attachNewStringObject(int slot, const std::string& text, dmsPassport* owner);
// A new enumeration list of the element type in the slot, holding a new empty plain list of the same type in its
// slot 0; the enumeration list stands just before the owner, the plain list just before it. The caller fills the
// plain list (with it as the owner) and asks the enumeration list's update whether the elements suit it.
struct NewEnumList {
    dmsEnumList* list = nullptr;
    dmsList* items = nullptr;
};
NewEnumList attachNewEnumList(int slot, int elementType, dmsPassport* owner);
// Puts an object as the next element of a plain list made by attachNewEnumList.
void appendListElement(dmsList* items, dmsPassport* element);
// An empty text gives a new value 0; cell status 19 and a bare (dotted) name take a named object; a number or an
// expression is parsed into a new unnamed object.
bool attachValueFromText(int slot, const std::string& text, int typeCode, dmsPassport* owner, int cellStatus);
// What attachValueFromText makes of a text: 0 a new value 0, 1 a named object, 2 a parsed value.
int valueTextKind(const std::string& text, int cellStatus);
// A plain number in the slot, typed into a value cell without a unit, takes the unit that the cell's check read
// it in: the unit system's unit of the dimension of `unit` (0.2 in a cell of an angle is 0.2 [rad] in SI).
// Left without one, the command that reads the cell would refuse it for its dimension. A number written with
// its unit, a named object and an expression stay as they were written.
void takeCellUnit(int slot, dmsPassport* owner, const Unit& unit);

// The objects of every parameter slot, in slot order, empty slots as null.
std::vector<dmsPassport*> collectSubObjects(const dmsPassport* object);

// What a dialog saw when it opened its object.
struct EditingSnapshot {
    std::string savedName;
    std::vector<dmsPassport*> savedSubObjects;
    bool wasListed = false;
};
EditingSnapshot takeEditingSnapshot(dmsPassport* object, int freeNameType);

// Keeps a modeless dialog's snapshot in step with the project while the dialog is open: an object of the snapshot
// that is deleted (6033 with it, before it goes) leaves the snapshot, as the store takes it out of the edited
// object's slots, so that a later roll-back puts no freed object back.
class SnapshotWatch : public BroadcastListener {
public:
    explicit SnapshotWatch(EditingSnapshot& snapshot);
    ~SnapshotWatch() override;
    SnapshotWatch(const SnapshotWatch&) = delete;
    SnapshotWatch& operator=(const SnapshotWatch&) = delete;
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

private:
    EditingSnapshot& snapshot_;
    bool listening_ = false;
};

// Commits (true) when succeeded and the object rebuilds: replaced unnamed sub-objects are deleted. Otherwise
// rolls back to the snapshot: the saved name and sub-objects return, the new unnamed ones are deleted, and an
// object that was not listed when the dialog opened leaves the list and its owner again.
bool applyCommandEdits(dmsPassport* object, const EditingSnapshot& saved, bool succeeded);
// Deletes the object with every unnamed object of its parameter slots, depth first.
void deletePassportTree(dmsPassport* object);
// The twin protocol of the settings dialogs, on the same core. Where the two differ:
//   beginCommandEditing greys the editing commands outright (the other re-decides them), and
//   endCommandEditing re-decides them only when no modal state remains;
//   applyObjectName lists the object first, tests no uniqueness before renaming, and a generated name takes the
//   object's own type keyword (applyCommandName: the command keyword);
//   finishCommandEdits takes an extra check that must pass for a commit (not asked when the rebuild failed);
//   deleteObjectTree deletes breadth first, each object before its sub-objects (deletePassportTree: depth first).
//
//   | settings dialogs      | command dialogs        |
//   |-----------------------|------------------------|
//   | setEditingCommand     | setEditingObject       |
//   | applyObjectName       | applyCommandName       |
//   | finishCommandEdits    | applyCommandEdits      |
//   | deleteObjectTree      | deletePassportTree     |
//   | setFlagParameter      | attachFlagObject       |
//   | attachValueParameter  | attachNewValue         |
//   | attachStringParameter | attachNewStringObject  |
//   | EditSnapshot          | EditingSnapshot        |
void beginCommandEditing(dmsPassport* object);
void endCommandEditing();
bool applyObjectName(dmsPassport* object, const std::string& typed, bool generate);

// True when every named object the command's parameters refer to, directly or through their unnamed
// sub-objects, stands before the command in the model's object list; else (4,78) is logged naming the first one
// that does not, and false. The model text refers only back: a reference forward is written as nothing. With a
// slot, only the object in that slot and its unnamed sub-objects are looked at.
bool refersOnlyBack(dmsPassport* command, int slot = -1);

bool finishCommandEdits(dmsPassport* object, const EditingSnapshot& saved, bool succeeded,
                        const std::function<bool()>& extraCheck);
void deleteObjectTree(dmsPassport* object);

// Announces a committed change: the store's lists are collected, 6038 (0, object) is broadcast, the project is
// marked modified.
void commitDialogChanges(dmsPassport* object);

}  // namespace vd::window
