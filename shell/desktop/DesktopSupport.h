// What the desktop's parts share, kept out of the desktop's public header: the slots of an edited object, the
// model lookups the editing needs, and the menus, dialogs and window place the rest of the interface installs.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/desktop/Desktop.h"

class dmsDictionary;
class dmsList;
class dmsPassport;

namespace vddesk {

// The one desktop, or null.
extern Desktop* g_desktop;

const dmsDictionary* Dict();
dmsPassport* Root();

// ---- slots of an object ----
int DeclaredCount(const dmsPassport* o);
int ParamCount(const dmsPassport* o);
// The type a slot expects: the declared kind (a reference gives the referenced type), or a key's type.
int SlotType(const dmsPassport* o, int i);
bool Accepts(int required, dmsPassport* value);
// Whether slot i of o takes a list: a declared list parameter or a key whose value is a list.
bool IsListSlot(const dmsPassport* o, int i);
bool IsLive(const dmsPassport* o);
bool IsIdentifier(const std::string& text);
bool TakesArgumentList(const dmsPassport* o);
std::string Trimmed(std::string text);
std::string DefinitionText(const dmsPassport* o);
std::string DefinitionBody(const dmsPassport* o);
std::string ArgumentText(const dmsPassport* o);
bool Redefine(dmsPassport* o, const std::string& definition);
dmsPassport* FindDotted(const std::string& name);
bool BelongsToCurrentModel(const dmsPassport* o);
int Ordinal(const dmsPassport* o);
void Renumber();

// ---- messages to the frame ----
void Send(unsigned message, std::intptr_t wParam, std::intptr_t lParam);
std::intptr_t AsParam(const void* object);
void ShowLastMessage();

// ---- what the rest of the interface installs ----
DefaultObjectMenu& defaultObjectMenu();
ObjectMenu& objectMenu();
TextDialog& textDialog();

// Where the desktop was left over the frame it was shown on; unset (or another frame): docked.
struct SavedPlace {
    QPointer<QWidget> frame;
    QPoint at{-1, -1};
};
SavedPlace& savedPlace();

// ---- writing back ----
// Writes the values into the object's slots; a list is rebuilt when its length changed.
void WriteSlots(dmsPassport* o, const std::vector<dmsPassport*>& values);
// Every key parameter that is missing, or held by an internal unnamed object, gets the object's default for its
// key; the object and the entry's slot both take it.
void FillKeyDefaults(EditEntry& entry);
bool UpdateEditedObject(dmsPassport* o);
bool ReportObjectChange(dmsPassport* o);
void SetModified();
// The value a cell shows in a display unit other than the parameter's own: the number in that unit.
std::string ValueInUnit(dmsPassport* value, const std::string& unitText);
// The text in which a value is shown in the unit: the unit list's entry when it reads as that unit (factor
// included), else the unit symbol of that quantity and factor; empty when there is none.
std::string DisplayUnitText(const Unit& unit, const std::string& listed);
// The class a new object of the type gets when none is chosen.
int DefaultClass(int type);
// Whether the user may make an object of the type: its class menu offers one of its classes.
bool IsCreatableType(int type);
// The caption of a parameter: the vocabulary's text, else the key's keyword, else its number.
std::string ParameterCaption(const dmsPassport* o, int i);

// ---- the lists held in list parameters ----
// The list an entry's list parameter holds, or null.
dmsList* HeldList(const EditEntry& entry, int i);
std::vector<dmsPassport*> ElementsOf(const dmsList* list);
void SetElements(dmsList* list, const std::vector<dmsPassport*>& elements);

// A new edit entry for an object, its values read from the object.
std::unique_ptr<EditEntry> MakeEntry(dmsPassport* o, bool isNew);

}  // namespace vddesk
