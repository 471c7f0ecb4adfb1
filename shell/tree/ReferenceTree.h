// The reference book's object tree: the objects of one type with their containers, or the relations of one
// object (users, usage, workers, formal parameters). Children are put in only when an item is opened. Labels
// typed over an item change the model; Del deletes the object, through the dependents dialog when others
// depend on it. An item never outlives its object: the deletion broadcast takes the item first.
#pragma once

#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Unit.h"
#include "shell/vdShell_0E.h"

class dmsPassport;

namespace vdtree {

// Relation modes of a tree: what the children of an object are.
enum RelationMode : int { kContents = 0, kUsers = 1, kUsage = 2, kWorkers = 3, kFormalParameters = 4 };

// Whether an object has children in the mode (the mark that shows the expand button).
bool HasRelations(dmsPassport* object, int mode, int type);
// Whether an object of type t (1: any) lies in the container.
bool HasMatchingDescendant(dmsPassport* container, int type);
// Whether the object is taken for type t (1: any object).
bool MatchesType(dmsPassport* object, int type);
// The types whose objects carry a unit (the unit filter applies to them).
bool IsUnitTypedType(int type);
// The relation children of an object in the mode, in model order.
std::vector<dmsPassport*> RelationChildren(dmsPassport* object, int mode);

class ReferenceTree : public QTreeWidget, public BroadcastListener {
    Q_OBJECT
public:
    explicit ReferenceTree(QWidget* parent = nullptr);
    ~ReferenceTree() override;

    // The objects of type t (1: every object) in the container, below a root item for the container.
    void FillTypeTree(dmsPassport* container, int type);
    // The object as the root item with its relation children in the mode.
    void FillRelationTree(dmsPassport* object, int mode);
    // The listed objects of type t (1: all) below a root item for the container, with their relations in the
    // current mode.
    void FillTreeFromList(dmsPassport* container, const std::vector<dmsPassport*>& objects, int type);
    void ClearTree();
    // An extra test the objects of a type tree must pass; null: none.
    using ObjectFilter = bool (*)(dmsPassport* object);
    void SetFilter(ObjectFilter filter) { filter_ = filter; }
    ObjectFilter filter() const { return filter_; }
    // The unit filter of the types that carry a unit: only objects whose unit has the dimension of the given one
    // (the factor is not compared) are offered; empty: off.
    void SetUnitFilter(std::optional<Unit> unit) { unitFilter_ = std::move(unit); }
    const std::optional<Unit>& unitFilter() const { return unitFilter_; }

    int relationMode() const { return mode_; }
    int pickLimit() const { return pickLimit_; }
    void setRelationMode(int mode) { mode_ = mode; }
    int selectedType() const { return type_; }

    static dmsPassport* ItemObject(const QTreeWidgetItem* item);
    dmsPassport* SelectedObject() const;
    // Finds the object's item, opening the way to it; null when the tree does not hold it or the object has
    // been deleted (it may be given after its deletion, and is then not read).
    QTreeWidgetItem* LocateObjectItem(dmsPassport* object);
    // Selects and shows the object's item without announcing the selection again.
    bool SelectObject(dmsPassport* object);

    // F2 over the caret item; the typed text goes through EndTreeLabelEdit.
    bool EditSelectedLabel();
    // Applies a label typed over an item (UTF-8); false and the old label kept when refused.
    bool ApplyLabel(QTreeWidgetItem* item, const QString& text);
    // The Del key: deletes the caret item's object (with its dependents after the dialog).
    bool DeleteSelectedObject();
    // Whether labels may be edited now for the caret item.
    bool LabelEditingAllowed() const;

    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

    // The text last shown for a refused label (the editor opens again with it).
    const QString& reopenedText() const { return reopened_; }

    // The object menu a right click opens (object, window context); empty: no menu.
    static std::function<void(dmsPassport*, const std::string&)>& ObjectMenuHook();
    // Whether an object command (10023 pick, 10006 edit) is available for the object; the object menus
    // answer. Empty: neither is.
    static std::function<bool(int command, dmsPassport*)>& CommandAvailableHook();

    // Enter (byKey), or a double click on an item without children: while the model is neither fixed nor
    // running, the object is picked when a pick is awaited (objects entered at or after the pick limit are
    // refused with (4,8)), else opened in the object editor when it may be edited there; while the model is
    // fixed or running a double click picks it, Enter only when a pick is awaited. False when nothing was done.
    bool ActivateObject(dmsPassport* object, bool byKey = false);
    // Objects at or after this place of the model list cannot be picked (-1: no limit).
    void setPickLimit(int limit) { pickLimit_ = limit; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The tip over an item is its object's remark.
    bool viewportEvent(QEvent* event) override;
    // The object menu of the item's object (the item becomes the current one); false when it has none.
    bool ShowItemMenu(QTreeWidgetItem* item);

private:
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, dmsPassport* object, const std::string& label, bool children);
    void Expand(QTreeWidgetItem* item);
    void RemoveItemsOf(const dmsPassport* object);
    void RefreshItemsOf(dmsPassport* object);
    QTreeWidgetItem* FindInBranch(QTreeWidgetItem* item, dmsPassport* object);
    void OnCurrentChanged(QTreeWidgetItem* item);
    // The item's object, kept in the index of items by object (so that one object's items are found at once).
    void SetItemObject(QTreeWidgetItem* item, dmsPassport* object);
    void ForgetSubtree(QTreeWidgetItem* item);

    bool Shown(dmsPassport* object, int type) const
    {
        return MatchesType(object, type) && BeforeLimit(object) && (!filter_ || filter_(object)) &&
               HasFilteredUnit(object);
    }

    int mode_ = kContents;
    int pickLimit_ = -1;
    int type_ = 1;
    bool HasFilteredUnit(dmsPassport* object) const;
    // An object at or after the pick limit in the model object list is not offered: the object being defined
    // may refer only to objects entered before it.
    bool BeforeLimit(const dmsPassport* object) const;
    // Numbers the model object list afresh when a limit is to be compared with the ordinals.
    void RenumberForLimit() const;

    ObjectFilter filter_ = nullptr;
    std::optional<Unit> unitFilter_;
    dmsPassport* container_ = nullptr;
    bool relationTree_ = false;
    bool announcing_ = false;
    bool editing_ = false;
    QString reopened_;
    std::unordered_multimap<const dmsPassport*, QTreeWidgetItem*> index_;
};

// Deletion of a model object by the user, as the tree's Del key and the object menu do it.
bool CheckGroundDeletion(dmsPassport* object);
// Whether the user may delete the object now (the Delete key, the book's delete button).
bool UserMayDelete(dmsPassport* object);
bool DeleteObjectByUser(dmsPassport* object, QWidget* owner);
// The objects that use the object or its parts from outside it (those the dependents dialog lists).
std::vector<dmsPassport*> OutsideUsers(dmsPassport* object);

}  // namespace vdtree
