// The equilibrium settings sheet of command 1405: a modal sheet of two pages without an Apply button. Its
// first page ("ConditionEqulibrium") offers a free name for a new command, four picture buttons and the
// switch that is on while the project holds no active condition-change command; its controls take no
// action. The second page ("ParameterEqulibrium") holds nothing of its own yet.
#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QLineEdit;
class QTabWidget;

namespace objmenu {

class ToolbarSet;

class EquilibriumSheet : public QDialog {
public:
    explicit EquilibriumSheet(QWidget* parent = nullptr);
    ~EquilibriumSheet() override;

    QTabWidget* pages() const { return pages_; }
    QLineEdit* nameField() const { return name_; }           // 200
    QCheckBox* noActiveSwitch() const { return noActive_; }  // 202
    const ToolbarSet& buttons() const { return *buttons_; }

private:
    QTabWidget* pages_ = nullptr;
    QLineEdit* name_ = nullptr;
    QCheckBox* noActive_ = nullptr;
    std::unique_ptr<ToolbarSet> buttons_;
};

// Runs the sheet modally over the parent; 0.
int OpenEquilibriumSheet(QWidget* parent);

}  // namespace objmenu
