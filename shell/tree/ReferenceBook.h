// The reference book: the Selector (the object tree of one type with its buttons) hosted either in the
// frame's left dock or in an MDI child, shown and hidden by command 2205 and moved between the two hosts by
// 2206. Where it stands and whether it is shown are kept in the visual settings.
#pragma once

#include <QDockWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/Unit.h"
#include "shell/vdShell_0E.h"

class QComboBox;
class QLabel;
class QToolButton;
class dmsPassport;

namespace vdtree {

class ReferenceTree;

// The unit entry of list 108: its first entry opens the unit entry dialog, and the units typed since start
// are offered from the third entry on. The object editor's layer owns both and installs them; without them
// the first entry opens nothing and the list remembers nothing.
struct UnitEntryHooks {
    // Runs the unit entry dialog; true with the typed unit on OK.
    std::function<bool(Unit& unit, QWidget* parent)> enter;
    // The units typed since start (each once) and the entry chosen last in any list (-1 none).
    std::function<std::vector<std::string>&()> history;
    std::function<int&()> lastSelection;
};
void SetUnitEntryHooks(UnitEntryHooks hooks);
// The two fixed entries of list 108: the unit entry (message 358) and the neutral unit " [ ]".
inline constexpr int kUnitListFixedEntries = 2;

class Selector : public QWidget, public BroadcastListener {
    Q_OBJECT
public:
    explicit Selector(QWidget* parent = nullptr);
    ~Selector() override;

    ReferenceTree* tree() const { return tree_; }
    QToolButton* button(int id) const;
    QLabel* typeLabel() const { return typeLabel_; }
    int selectedType() const { return type_; }
    int pickLimit() const { return limit_; }
    // The unit filter: button 307 switches it, list 108 holds the unit typed or chosen (model-language text).
    QComboBox* unitList() const { return unitList_; }
    bool unitFilterOn() const { return unitFilterOn_; }
    void SetUnitFilter(bool on);

    // Shows the objects of type t (1: all); objects at or after the limit ordinal are not offered. Any extra
    // filter a window installed (6067) goes with the change of type.
    void SelectObjectType(int type, int limit);
    // Relation mode 0..3 from the buttons 105, 106, 107.
    void SetRelationMode(int mode);
    // Button 107: the workers of the bodies on or off; the book shows the bodies.
    void ShowWorkers(bool on);
    // Offers the object to the window waiting for one (6040); (4,8) and false for an object beyond the limit.
    bool Pick(dmsPassport* object);
    // Button 506: picks the object while a pick is awaited or the model is fixed, else opens it in the object
    // editor when it may be edited there.
    void PickOrEdit(dmsPassport* object);

    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

private:
    QToolButton* AddButton(int id, int tip, bool checkable);
    void ShowType(int type, int limit, bool (*filter)(dmsPassport*));
    // 6064: the objects the selected type accepts are found (opening the way), refreshed and selected in turn.
    void ShowObjects(const std::vector<dmsPassport*>& objects);
    // 6038 and 6051: an object entered or changed elsewhere is listed (the tree filled again when it has no
    // item yet) and selected, while the book shows its type.
    void FollowChangedObject(dmsPassport* object);
    void UpdateDeleteButton();
    // Buttons 105, 106 and 107 for the selected object (none and the model leave them as the type set them).
    void UpdateRelationButtons();
    // The type shown first: the type bar's, or the commands while the model is fixed and not idle.
    static int InitialType();
    // 6028 and 6030: the commands (the sensors while stored results are shown) come to the fore.
    void EnterResearchMode();

    void ApplyUnitText();
    void FillUnitList();
    // The chosen entry of list 108: the unit entry dialog for the first one, else its unit.
    void ChooseUnitEntry(int index);
    // Makes the unit the filter's and shows it in list 108: the first entry that begins with its text, else a
    // new one that the units typed since start remember; entry 1 for a unit without dimension.
    void ShowUnit(const Unit& unit);
    // A text typed into list 108 since the unit in force was shown: taken as the filter's unit when it reads
    // as one.
    void TakeTypedUnitText();
    // List 108 shows the text of the unit in force again (after a text that is no unit).
    void RestoreShownUnitText();

    ReferenceTree* tree_ = nullptr;
    QLabel* typeLabel_ = nullptr;
    QComboBox* unitList_ = nullptr;
    bool unitFilterOn_ = false;
    // The unit the filter filters by (dimensions only), and the text of list 108 that shows it.
    Unit filterUnit_;
    std::string shownUnitText_;
    std::map<int, QToolButton*> buttons_;
    int type_ = 1;
    int limit_ = -1;
};

class ReferenceBook {
public:
    static ReferenceBook& instance();

    // The frame's main window and its MDI area, where the hosts go.
    void Attach(QMainWindow* frame, QMdiArea* area);
    void Detach();

    QWidget* Open();
    void Close();
    // Command 2205: shows the book when closed, closes it when open.
    void Toggle();
    // Command 2206: from the dock to an MDI child and back; the Selector itself stays.
    void ToggleDocking();
    // The frame's commands the book answers (2205, 2206); false for the others.
    bool OnCommand(int id);

    bool isOpen() const { return selector_ != nullptr; }

    // Checks the frame's item and button 2205 by isOpen.

    void ShowOpenState() const;
    bool docked() const;
    Selector* selector() const { return selector_; }
    QDockWidget* dockHost() const { return dock_; }
    QMdiSubWindow* mdiHost() const { return child_; }

private:
    void StorePlace();

    QPointer<QMainWindow> frame_;
    QPointer<QMdiArea> area_;
    QPointer<Selector> selector_;
    QPointer<QDockWidget> dock_;
    QPointer<QMdiSubWindow> child_;
};

// The limit a type chosen elsewhere (the type bar) gives the book: -1 without a project, else the book's own
// limit, raised to the insertion point of the object list while one is set.
int RaisePickLimit();

}  // namespace vdtree
