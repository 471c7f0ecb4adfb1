// The editor of a condition change: the state conditions the command enforces (slot 0, with their values),
// whether result points are written before (1) and after (2) it, and whether it is the project's main
// condition-change command. ConditionTableDialog holds the conditions table that the position-trace editor shares.
#pragma once

#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "base/Unit.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace vd::window {

class ModelCondition;

// The project's main command of the method code (5554 condition change, 5561 position trace): the active
// setting of that method; null when there is none.
dmsPassport* mainCommandOf(int methodCode);
// The command becomes the main one of its method (ticked) or stops being it (unticked; another main one stays).
void setMainCommand(dmsPassport* command, bool main);

class ConditionTableDialog : public CommandDialog {
    Q_OBJECT
public:
    QLineEdit* commandField() const { return commandField_; }
    QTableView* conditionsTable() const { return conditions_; }
    ModelCondition* conditionModel() const { return model_; }
    QCheckBox* useAsMain() const { return useAsMain_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* rejectButton() const { return reject_; }
    // The unit that picked scalars must have: that of the selected row's value.
    const Unit& pickKey() const { return pickKey_; }

public slots:
    void done(int result) override { CommandDialog::done(result); }
    void accept() override { CommandDialog::accept(); }
    void reject() override { CommandDialog::reject(); }
    void validateCommandName() { CommandDialog::validateCommandName(); }
    void editCondition(const QModelIndex& index);
    void selectCondition();
    void pickObject(dmsPassport* pObject);

protected:
    ConditionTableDialog(dmsPassport* command, QString helpKey, bool namesOnPick, QWidget* parent);
    // The common start of the accept: the report of the name and the table; true when it is empty.
    bool checkTable();
    // After a successful write: the main-command choice, the commit. Otherwise the last message.
    bool finishWithMain(bool ok, int methodCode);
    // The top of the dialog's layout: the command name row above the table of conditions. Returns the layout.
    QVBoxLayout* buildNameAndTable();
    // The foot of the dialog's layout: the framed check box that makes the command the main one, then the accept
    // and reject row.
    void buildMainCommandFoot(QVBoxLayout* main, const QString& useAsMainText);
    void connectTable();

    QLineEdit* commandField_ = nullptr;
    QTableView* conditions_ = nullptr;
    ModelCondition* model_ = nullptr;
    QCheckBox* useAsMain_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* reject_ = nullptr;

private:
    Unit pickKey_;
    bool namesOnPick_ = false;
};

}  // namespace vd::window

class dlgCommandCondition : public vd::window::ConditionTableDialog {
    Q_OBJECT
public:
    static constexpr int kYes = 2;
    explicit dlgCommandCondition(dmsPassport* command, QWidget* parent = nullptr);

    QCheckBox* pointBefore() const { return pointBefore_; }
    QCheckBox* pointAfter() const { return pointAfter_; }

protected:
    bool acceptStep() override;

private:
    void setupUi();
    QCheckBox* pointBefore_ = nullptr;
    QCheckBox* pointAfter_ = nullptr;
};

dlgCommandCondition* openConditionChangeDialog(dmsPassport* command);
