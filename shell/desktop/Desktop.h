// The object editor ("desktop"): a tool window docked at the bottom left of the frame's MDI area in which
// one model object is created or edited parameter by parameter. Objects opened or created for a parameter
// are stacked one inside the other; every changed value is tried on the model at once, finishing writes
// the object (and places a new one in the model), cancelling puts back exactly what was there.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Unit.h"
#include "shell/vdShell_0E.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QToolButton;
class QVBoxLayout;
class dmsPassport;
class dmsNameTable;
class dmsFLAG;

namespace objmenu {
class UnitSelector;
}

namespace vddesk {

inline constexpr const char* kUnnamedMark = "[*]";
inline constexpr const char* kSystemMark = "[system]";

// One object on the edit stack.
struct EditEntry {
    dmsPassport* object = nullptr;
    std::vector<dmsPassport*> params;  // the values being put together, one per slot
    std::vector<char> changed;         // the slot was set in the editor
    std::vector<dmsPassport*> saved;   // the object's own parameter objects when it was opened
    bool hasSaved = false;
    int current = 0;
    std::string nameText;
    // A class with an argument list: the head's arguments "(…)" shown after the name, and the definition the
    // object had when it was opened (a cancel reads it back).
    std::string argumentText;
    std::string definition;
    bool isNew = false;
    bool mayStayUnnamed = false;
    bool modified = false;
    bool assemblyParameter = false;
    // Binding mode: the entry edits what a formal parameter of a model placed directly in the root is bound
    // to (the target) instead of the parameter's own values.
    bool bindingMode = false;
    dmsPassport* bindingTarget = nullptr;
    std::string separator;  // caption of the parameter of the entry below through which this one was opened
    // Objects the model made for this entry's values (literals, strings); those nobody uses when the entry
    // ends are deleted again.
    std::vector<dmsPassport*> made;
    // Flags whose value was changed in place, with the value they had (a cancel puts it back).
    std::vector<std::pair<dmsPassport*, int>> flagValues;
    // Lists held in a list parameter that took new elements through this entry, with the elements they had
    // (a cancel puts them back).
    std::vector<std::pair<dmsPassport*, std::vector<dmsPassport*>>> listValues;
    // A new element for the list of the entry below: the place it goes to (-1: the list's own choice).
    int listInsertAt = -1;

    int SlotCount() const { return static_cast<int>(params.size()); }
    bool IsChanged() const;
    // Marks the object to be (or stop being) a formal parameter; for a parameter of a model placed directly in
    // the root this also switches binding mode, with the object's current binding as the target.
    void SetAssemblyParameter(bool on);
    std::string Caption() const;
};

// The text a cell shows for a value (slot index >= declared count: a key parameter).
std::string ValueText(const EditEntry& entry, int slot, dmsPassport* value);

class Desktop : public QDialog, public BroadcastListener {
    Q_OBJECT
public:
    // The one desktop, or null.
    static Desktop* Instance();
    // Creates the desktop when there is none; null when it may not be created now.
    static Desktop* Open();
    // Closes the window and forgets the desktop (the caller checks that no object is open).
    static void Close();

    ~Desktop() override;

    // ---- the edit stack and the cells ----
    void PushEditItem(std::unique_ptr<EditEntry> entry, bool fromUser);
    bool SelectParameter(int index);
    EditEntry* Top() const { return stack_.empty() ? nullptr : stack_.back().get(); }
    const std::vector<std::unique_ptr<EditEntry>>& Stack() const { return stack_; }
    const std::vector<dmsPassport*>& Touched() const { return touched_; }
    int CurrentParameter() const;

    // ---- entry of values and names ----
    // Applies the text of the value field to cell index; false (message in the log) when refused.
    bool ApplyParameterText(int index);
    bool ApplyObjectName();
    // Binding mode: the value field names the object the parameter is to be bound to.
    bool ApplyBindingText();
    // Puts an object (picked, created or finished) into the selected cell, with an immediate trial.
    bool SetParameterValue(dmsPassport* object);

    // The list element commands of a list being edited: 204 delete, 215 move left, 217 move right.
    bool ListEdit(int command);

    // The window's size (777) and position (888) commands, which other workspace windows offer in their
    // system menus: the custom size or position dialog, within the desktop's size limits. False for another
    // command.
    bool SystemCommand(int id);
    // After the stack or the cells changed: the stack scrolls when it holds two entries or more, and the
    // window widens (up to the screen) or narrows (down to its first width) to show the cells.
    void FitLists();

    // ---- finishing and cancelling ----
    bool FinishCommand();
    bool CancelCommand();
    // Places an object made while the desktop is open (the model core's adding operation).
    bool AddToDesktop(dmsPassport* object, bool changed);

    // ---- entry points ----
    bool EditParameterObject();  // command 414
    bool CreateForParameter();   // command 419
    // 6038 and 6040: the object changed or was picked; false when refused.
    bool TakeObject(dmsPassport* object, std::intptr_t sender);
    void NewObjectOfType(int type, int method);
    // A new flag object with the value put into the selected parameter; false when the cell refused it.
    bool NewFlag(int value);

    // ---- queries ----
    int ReferenceOrderLimit() const;
    int ExpectedParameterType() const;
    // While a class's own dialog makes an object, the listed top object bounds what it may refer to: true
    // when the limit was set now.
    bool SetReferenceLimitToTop();
    void ClearReferenceLimit();
    bool Contains(const dmsPassport* object) const;
    // The screen point of the selected cell's top-left corner (the list's left edge without cells): the menus of
    // the parameter open just above it.
    QPoint SelectedCellPosition() const;

    // The controls, for tests and screenshots (ids of the window's controls as object names "cNNN").
    QLineEdit* valueEdit() const { return value_; }
    QLineEdit* nameEdit() const { return name_; }
    QListWidget* cells() const { return cells_; }
    QListWidget* stackList() const { return stackList_; }
    QLabel* unitLabel() const { return unit_; }
    QToolButton* unitButton() const { return unitButton_; }
    // The unit choice: the switch that shows values in a chosen unit, and the list of units.
    QCheckBox* unitSwitch() const { return unitSwitch_; }
    QComboBox* unitList() const { return unitList_; }
    objmenu::UnitSelector& unitSelector() const { return *unitSelector_; }
    QPushButton* button(int id) const;
    // The unit values of the selected parameter are shown in (its text; empty for the parameter's own).
    void SetDisplayUnit(const std::string& unitText);
    std::string DisplayUnit() const { return displayUnit_; }

    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Desktop();
    void Build();
    void BuildEditRows(QVBoxLayout* layout);
    void BuildButtonRow(QVBoxLayout* layout);
    void WatchControls();
    void ConnectButtons();
    void ConnectCells();
    void Dock();
    void FillCells();
    void RefreshCell(int index);
    void ShowUnits(int index);
    // The selected parameter's value in the unit chosen with the unit switch, or in its own unit.
    void ShowChosenUnit();
    bool SetCellValue(int index, dmsPassport* value, bool apply);
    bool AppendToHeldList(int index, dmsPassport* value, bool apply);
    bool InsertListElement(dmsPassport* object, int at = -1);
    bool TryEntry(EditEntry& entry);
    // The steps of ApplyParameterText.
    bool ApplyDefinitionText(EditEntry& t, int index, const std::string& text);
    bool DropEmptiedElement(EditEntry& t, int index);
    bool ReadParameterValue(const EditEntry& t, int y, int limit, const std::string& text, dmsPassport*& result,
                            std::vector<dmsPassport*>& made);
    bool SetHeldFlag(EditEntry& t, int index, dmsFLAG* held, int value);
    // Command 419 on a flag parameter: the values it allows are offered.
    bool OfferFlagValues(EditEntry& t);
    bool TryStack(const EditEntry& entry);
    bool FinishEdit(bool cancel, dmsPassport** finished);
    // The steps of FinishEdit.
    bool CommitEntry(EditEntry& t, bool& fillDefaults);
    void PutBack(EditEntry& entry, EditEntry* p);
    void PassToEntryBelow(EditEntry& entry, EditEntry& below, bool changed);
    // Places an object not yet in the model list so that the order of definition stays valid; fromInput: the
    // object was made from the user's input in the desktop (not by a dialog or the model).
    bool PlaceObject(dmsPassport* object, bool changed, bool fromInput);
    int CommitParameters(EditEntry& entry);
    void RestoreSaved(EditEntry& entry);
    void DropUnused(EditEntry& entry);
    void ShowTop();
    void CloseWhenEmpty();
    void SavePosition();
    void KeepOnScreen();
    void ShowObjectMenuAt(QWidget* list, const QPoint& at);
    int OrderLimit() const;

    std::vector<std::unique_ptr<EditEntry>> stack_;
    dmsPassport* referenceLimit_ = nullptr;
    // Lists met in the list parameters of the edited objects: a new object made meanwhile goes before them.
    std::vector<dmsPassport*> touched_;
    // The object whose own edit dialog was opened from the desktop (its announcement is not a pick).
    dmsPassport* openingObject_ = nullptr;
    bool newObject_ = true;
    bool guard_ = false;
    std::string displayUnit_;

    QListWidget* stackList_ = nullptr;   // 302
    QListWidget* cells_ = nullptr;       // 312
    QLineEdit* value_ = nullptr;         // 313
    QLineEdit* name_ = nullptr;          // 305
    QLabel* unit_ = nullptr;             // 307
    QToolButton* unitButton_ = nullptr;  // 308
    QCheckBox* unitSwitch_ = nullptr;
    QComboBox* unitList_ = nullptr;
    std::unique_ptr<objmenu::UnitSelector> unitSelector_;
    QCheckBox* assemblyParameter_ = nullptr;  // 317
public:
    QRadioButton* radio(int id) const { return id == 218 ? before_ : id == 219 ? instead_ : after_; }

private:
    QRadioButton* before_ = nullptr;   // 218
    QRadioButton* instead_ = nullptr;  // 219
    QRadioButton* after_ = nullptr;    // 220
};

// ---- entry points and queries for the rest of the interface ----
// Opens an existing object in the desktop (nothing while the body worker is open or an object is open).
void EditInDesktop(dmsPassport* object);
// The object's edit operation as the menus and the tree call it: the editor opens and the call returns when
// it has closed.
bool EditObject(dmsPassport* object);
// Creates a new object of the class for the desktop (the type bar's new-object command, the class menus).
void CreateObjectOfType(int type, int method);
dmsPassport* LastObject();
// The frame's questions to the object editor. The type of object the selected parameter expects (no editor:
// the type of the type bar, or any). Whether an object may be put into the last entry: not without an entry
// nor the entry's own object; a named object or one that is not a string may; an unnamed string may unless it
// is already one of the entry's values. The objects of the entries from the last one back to the first.
int DesktopObjectType();
bool DesktopAccepts(const dmsPassport* object);
std::vector<dmsPassport*> DesktopObjectsFromLast();
bool DesktopContains(const dmsPassport* object);
bool DesktopBottomIs(int type);
bool IsItemEditable(const EditEntry& entry);
// The entry's object is a formal parameter of a model whose owner is the root model.
bool IsRootAssemblyParameter(const EditEntry& entry);
int ReferenceOrderLimit();
int ExpectedParameterType();
// The name table of the model the desktop works in (the root model's); null without a model.
dmsNameTable* CurrentNameTable();
// Help at a point over a window: the id of the control there (the help item itself when it is the control
// under the point, else the window's child under it, -1 over no child), given to the callback; nothing for a
// point outside the window. Controls carry their ids as object names "cNNN".
void HelpControlAtPoint(QWidget* window, const QPoint& global, QWidget* helpItem,
                        const std::function<void(int id)>& callback);
// Whether the selected parameter of the top object offers the default-object menu (a key parameter holding
// a user object).
bool HasDefaultObjectMenu();
// The default-object popup of the object menus for an object and a parameter index; the object menus install
// it. Without it the desktop's command 421 says that the menu is not available.
using DefaultObjectMenu = std::function<void(dmsPassport* object, int index)>;
void SetDefaultObjectMenu(DefaultObjectMenu menu);

// The object popup menu of the object menus, for a right click on a cell or on an entry of the stack
// (context "desktop") and in the body worker ("bodyWorker"); the object menus install it.
using ObjectMenu = std::function<void(dmsPassport* object, const std::string& context)>;
void SetObjectMenu(ObjectMenu menu);
void ShowObjectMenu(dmsPassport* object, const std::string& context);
// The comment text dialog of an object (button 306); the text dialogs install it. Without it the button says
// that the dialog is not available.
using TextDialog = std::function<void(dmsPassport* object)>;
void SetTextDialog(TextDialog dialog);
// A new flag with the value for the selected parameter (the flag-value menus while the desktop is open): the
// desktop is made when there is none. False when no desktop could take it.
bool CreateFlagInDesktop(int value);

// Installs the desktop into the frame: the model core's desktop hooks, the type bar's new-object command and
// the frame's request to edit an object (6049).
void InstallDesktopCommands();

// Whether new objects may be made now (a project is open, its model is not fixed and nothing runs).
bool CanCreateObjects();
// Enables or greys the type bar's new-object command.
void EnableNewObjectCommand(bool enable);

// The body worker tells the desktop whether it is open (the desktop then opens nothing).
int& BodyWorkerOpenCount();

}  // namespace vddesk
