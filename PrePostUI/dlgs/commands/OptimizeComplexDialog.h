// The editor of a complex optimisation: the method (slot 0), the design variables (1), the objective as sensors,
// weights and extremum types (2, 3, 4), the relative error (5), the iteration limit (6), the executed command
// (7), an optional limit on model calculations (8) and the constraints (9).
#pragma once

#include <utility>
#include <vector>

#include "PrePostUI/dlgs/commands/CommandDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolButton;

namespace vd::window {
class ModelBound;
class ModelObjective;
class ModelScaled;
// The five methods in combo order: their flag codes and texts.
const std::vector<std::pair<int, QString>>& optimisationMethods();
// The combo index of a method flag code; 0 for a code not in the table.
int optimisationMethodIndex(int flagCode);
}  // namespace vd::window

class dlgCommandOptimizeComplex : public vd::window::CommandDialog {
    Q_OBJECT
public:
    explicit dlgCommandOptimizeComplex(dmsPassport* command, QWidget* parent = nullptr);

    QLineEdit* commandField() const { return commandField_; }
    QComboBox* method() const { return method_; }
    QComboBox* runCommand() const { return outCommand_; }
    QLineEdit* relPrecision() const { return precision_; }
    QSpinBox* iterations() const { return iterations_; }
    QCheckBox* checkCalc() const { return checkCalc_; }
    QSpinBox* calculations() const { return nCalc_; }
    QTableView* inputTable() const { return tables_[0]; }
    QTableView* outputTable() const { return tables_[1]; }
    QTableView* boundsTable() const { return tables_[2]; }
    vd::window::ModelScaled* inputModel() const { return inputs_; }
    vd::window::ModelObjective* objectiveModel() const { return objective_; }
    vd::window::ModelBound* boundsModel() const { return bounds_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* rejectButton() const { return reject_; }

public slots:
    void done(int result) override { CommandDialog::done(result); }
    void accept() override { CommandDialog::accept(); }
    void reject() override { CommandDialog::reject(); }
    void updateCalc(bool is_editable);
    void validateCommandName() { CommandDialog::validateCommandName(); }
    void validateOutputCommand() { CommandDialog::validateOutputCommand(); }
    void validatePrecision() { CommandDialog::validatePrecision(); }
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
    bool storeObjective();

    QLineEdit* commandField_ = nullptr;
    QComboBox* method_ = nullptr;
    QComboBox* outCommand_ = nullptr;
    QLineEdit* precision_ = nullptr;
    QSpinBox* iterations_ = nullptr;
    QCheckBox* checkCalc_ = nullptr;
    QSpinBox* nCalc_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTableView* tables_[3] = {};
    QToolButton* buttons_[3][4] = {};
    vd::window::ModelScaled* inputs_ = nullptr;
    vd::window::ModelObjective* objective_ = nullptr;
    vd::window::ModelBound* bounds_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* reject_ = nullptr;
};

dlgCommandOptimizeComplex* openOptimizeComplexDialog(dmsPassport* command);
