// The dialog in which the user chooses the model's ground, the inertial body its structure is built on, from
// the tree of the model's bodies (command 1406, and 1201 for a model with bodies and no ground).
#pragma once

#include <QDialog>

class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
class dmsPassport;

namespace vdtree {

class GroundDialog : public QDialog {
    Q_OBJECT
public:
    explicit GroundDialog(QWidget* parent = nullptr);
    ~GroundDialog() override;

    QTreeWidget* tree() const { return tree_; }
    QListWidget* chosen() const { return chosen_; }
    // The model may take a new ground: neither fixed nor running, and its file of a kind that can be edited.
    bool editable() const { return editable_; }
    // The body in the list; null when none.
    dmsPassport* chosenBody() const;

    void accept() override;

private:
    void onSelection(QTreeWidgetItem* item);
    void showChosen(dmsPassport* body);

    QTreeWidget* tree_ = nullptr;
    QListWidget* chosen_ = nullptr;
    bool editable_ = false;
};

// Shows the dialog for the current project; true when it ended with OK. Nothing without a model.
bool RunGroundDialog(QWidget* owner = nullptr);

}  // namespace vdtree
