// The editor of a boundary problem: the input design variables (slot 0), the output sensors with their required
// values and absolute errors (1, 2, 3), the relative error (4), the iteration limit (5), the executed command
// (6), the optional number of initial approximations (7), the sensor bounds (8) and an additional condition
// written as text (9).
#pragma once

#include <QString>

#include "PrePostUI/dlgs/commands/CommandDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolButton;

namespace vd::window {
class ModelBound;
class ModelScaled;
class ModelSensor;
// The condition text into slot n: blanks clear the slot; otherwise a new condition object holding a new string
// object with the text; the condition's update decides.
bool attachConditionText(int n, const QString& text, dmsPassport* command);
}  // namespace vd::window

class dlgCommandBoundProblem : public vd::window::CommandDialog {
    Q_OBJECT
public:
    explicit dlgCommandBoundProblem(dmsPassport* command, QWidget* parent = nullptr);

    QLineEdit* commandField() const { return commandField_; }
    QComboBox* runCommand() const { return outCommand_; }
    QLineEdit* relPrecision() const { return precision_; }
    QSpinBox* iterations() const { return iterations_; }
    QCheckBox* checkPoints() const { return checkPoints_; }
    QSpinBox* points() const { return points_; }
    QPlainTextEdit* condition() const { return condition_; }
    QTableView* table(int t) const { return tables_[t]; }
    vd::window::ModelScaled* inputModel() const { return inputs_; }
    vd::window::ModelSensor* outputModel() const { return outputs_; }
    vd::window::ModelBound* boundsModel() const { return bounds_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* rejectButton() const { return reject_; }

public slots:
    void done(int result) override { CommandDialog::done(result); }
    void accept() override { CommandDialog::accept(); }
    void reject() override { CommandDialog::reject(); }
    void validateCommandName() { CommandDialog::validateCommandName(); }
    void validateOutputCommand() { CommandDialog::validateOutputCommand(); }
    void validatePrecision() { CommandDialog::validatePrecision(); }
    void updatePoints();
    void appendInput();
    void appendOutput();
    void appendBound();
    void removeInput();
    void removeOutput();
    void removeBound();
    void moveInputUp();
    void moveInputDown();
    void moveOutputUp();
    void moveOutputDown();
    void moveBoundUp();
    void moveBoundDown();
    void selectInput();
    void selectOutput();
    void selectBound();
    void pickObject(dmsPassport* object);

protected:
    bool acceptStep() override;
    QList<QTableView*> deleteKeyTables() const override { return {tables_[0], tables_[1], tables_[2]}; }

private:
    void setupUi();
    void loadCommand();
    void select(int table);
    bool storeOutputs();

    QLineEdit* commandField_ = nullptr;
    QComboBox* outCommand_ = nullptr;
    QLineEdit* precision_ = nullptr;
    QSpinBox* iterations_ = nullptr;
    QCheckBox* checkPoints_ = nullptr;
    QSpinBox* points_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPlainTextEdit* condition_ = nullptr;
    QTableView* tables_[3] = {};
    QToolButton* buttons_[3][4] = {};
    vd::window::ModelScaled* inputs_ = nullptr;
    vd::window::ModelSensor* outputs_ = nullptr;
    vd::window::ModelBound* bounds_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* reject_ = nullptr;
};

dlgCommandBoundProblem* openBoundaryProblemDialog(dmsPassport* command);
