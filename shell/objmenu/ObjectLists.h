// Trees and lists of model objects shared by the object-list dialogs: a tree filled one level at a time when a
// branch opens and emptied again when it closes, the look-up of an object's item, and the moving of objects
// from the tree into a list of chosen objects by a rule of kind. The object list dialog ("BoardDialog",
// "ObjectManager") is built on them.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;
class QLineEdit;
class dmsPassport;

namespace objmenu {

dmsPassport* TreeItemObject(const QTreeWidgetItem* item);
dmsPassport* ListItemObject(const QListWidgetItem* item);

// The objects of one level under the object (named objects in model order) as items of the parent item.
void FillObjectTreeBranch(QTreeWidget* tree, QTreeWidgetItem* parent, dmsPassport* object, int requiredType);
// The tree's root item for the object with its first level filled.
QTreeWidgetItem* FillObjectTree(QTreeWidget* tree, dmsPassport* root, int requiredType);
// A branch that opens is filled from the model; one that closes drops its children (the root excepted).
bool OnTreeItemExpand(QTreeWidget* tree, QTreeWidgetItem* item, int requiredType);
bool OnTreeItemCollapse(QTreeWidget* tree, QTreeWidgetItem* item);
// Searches the tree, opening branches on the way; with collapseAgain the branches that did not hold the
// object are closed again.
QTreeWidgetItem* FindTreeItemByObject(QTreeWidget* tree, dmsPassport* object, bool collapseAgain);

// Whether the object passes the kind: 1 any, 4 any but an assembly, 156 a variable whose value changes,
// another code a required type.
bool PassesKind(dmsPassport* object, unsigned kind);
bool GetListDisplayName(dmsPassport* object, std::string& text);
// Appends the object unless the list holds it (with compareTargets: unless it holds an object of the same
// target); false when nothing was added.
bool AddObjectToListView(QListWidget* list, dmsPassport* object, bool compareTargets);
// Appends each object the list does not hold yet, in the given order, and scrolls once to the last one added;
// how many were added. The list is looked through once, not once an object, and laid out once, not once an
// item: a branch of thousands of objects moved at once.
int AddObjectsToListView(QListWidget* list, const std::vector<dmsPassport*>& objects, bool compareTargets);
bool AddSelectedTreeObjectToList(QTreeWidget* tree, QListWidget* list, unsigned kind);
void AddTreeSelectionToList(QTreeWidget* tree, QListWidget* list, unsigned kind, bool skipInternal, bool expandBranches,
                            bool compareTargets);
void RemoveSelectedListItems(QListWidget* list);

// The controls an object list dialog has and the kind it takes; each opener gives its own.
struct ObjectListDialogIds {
    bool title = false;
    bool pictureButton = false;
    unsigned kind = 1;
};

class ObjectListDialog : public QDialog {
    Q_OBJECT
public:
    ObjectListDialog(const QString& templateName, ObjectListDialogIds ids, std::vector<dmsPassport*>& result,
                     std::string& titleText, QWidget* parent = nullptr);
    QTreeWidget* tree() const { return tree_; }
    QListWidget* list() const { return list_; }
    QLineEdit* titleField() const { return title_; }
    void add();
    void remove();
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ObjectListDialogIds ids_;
    std::vector<dmsPassport*>& result_;
    std::string& titleText_;
    QTreeWidget* tree_;
    QListWidget* list_;
    QLineEdit* title_ = nullptr;
};

}  // namespace objmenu
