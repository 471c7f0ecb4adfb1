// "SELECT_OBJECT": the model's objects of a required type as a tree; choosing one inserts its reference
// text (a function in its call form when asked) at the caret of the field the dialog was opened for. An
// optional unit filter keeps only objects of one unit.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "base/Unit.h"
#include "shell/objmenu/TextField.h"

class QComboBox;
class QToolButton;
class QTreeWidget;
class dmsPassport;

namespace objmenu {

class UnitSelector;

class SelectObjectDialog : public QDialog {
public:
    // limit: objects at or after this place in the model list are not offered (-1: none).
    SelectObjectDialog(TextField& target, int requiredType, bool relaxed, int limit, bool callForm,
                       QWidget* parent = nullptr);
    ~SelectObjectDialog() override;
    QTreeWidget* tree() const { return tree_; }
    QToolButton* filterButton() const { return filter_; }
    QComboBox* unitList() const { return units_; }
    // The unit filter over the button and the list.
    UnitSelector& unitFilter() const { return *unitFilter_; }
    // Takes the object as the choice; false (the dialog stays) for an object of another type.
    bool Choose(dmsPassport* object);
    void Refill();
    // The number of items shown (for the filter's check).
    int ShownItemCount() const;

private:
    TextField& target_;
    int requiredType_;
    bool relaxed_;
    int limit_;
    bool callForm_;
    QTreeWidget* tree_ = nullptr;    // 100
    QToolButton* filter_ = nullptr;  // 200
    QComboBox* units_ = nullptr;     // 201
    std::unique_ptr<UnitSelector> unitFilter_;
};

// The info tip of an object in the dialog's tree: a function's comment, value unit and argument units; the
// comment of any other object.
std::string SelectObjectInfoTip(dmsPassport* object);

// Runs the dialog modally for the field; the field gets the focus again afterwards.
void ShowSelectObjectDialog(TextField& target, int requiredType, bool relaxed, int limit, bool callForm,
                            QWidget* owner = nullptr);

}  // namespace objmenu
