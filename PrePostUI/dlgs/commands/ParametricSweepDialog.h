// The editor of a parametric sweep: the varied scalars with their initial values, total increments and numbers of
// points (slots 0 to 3, four parallel lists), the output sensors (4) and the executed command (5).
#pragma once

#include "PrePostUI/dlgs/commands/CommandDialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace vd::window {
class ModelParametric;
class ModelOutput;
}  // namespace vd::window

class dlgCommandParametric : public vd::window::CommandDialog {
    Q_OBJECT
public:
    explicit dlgCommandParametric(dmsPassport* command, QWidget* parent = nullptr);

    QLineEdit* commandField() const { return commandField_; }
    QComboBox* runCommand() const { return outCommand_; }
    QTableView* inputTable() const { return inputTable_; }
    QTableView* outputTable() const { return outputTable_; }
    vd::window::ModelParametric* inputModel() const { return inputModel_; }
    vd::window::ModelOutput* outputModel() const { return outputModel_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* rejectButton() const { return reject_; }

public slots:
    void done(int result) override { CommandDialog::done(result); }
    void accept() override { CommandDialog::accept(); }
    void reject() override { CommandDialog::reject(); }
    void validateCommandName() { CommandDialog::validateCommandName(); }
    void validateOutputCommand() { CommandDialog::validateOutputCommand(); }
    void appendInput();
    void appendOutput();
    void removeInput();
    void removeOutput();
    void moveInputUp();
    void moveInputDown();
    void moveOutputUp();
    void moveOutputDown();
    void selectInput();
    void selectOutput();
    void pickObject(dmsPassport* object);

protected:
    bool acceptStep() override;
    QList<QTableView*> deleteKeyTables() const override { return {inputTable_, outputTable_}; }

private:
    void setupUi();
    void loadCommand();
    bool storeSweepTable();

    QLineEdit* commandField_ = nullptr;
    QComboBox* outCommand_ = nullptr;
    QTableView* inputTable_ = nullptr;
    QTableView* outputTable_ = nullptr;
    QToolButton* inputButtons_[4] = {};
    QToolButton* outputButtons_[4] = {};
    vd::window::ModelParametric* inputModel_ = nullptr;
    vd::window::ModelOutput* outputModel_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* reject_ = nullptr;
};

dlgCommandParametric* openParametricSweepDialog(dmsPassport* command);
