// The editor of an optimisation command solved by the Hooke-Jeeves method: the varied scalars with their start
// values, scale factors and bounds (slot 0), the objective sensor (1), minimum or maximum (2), the relative error
// (3), the iteration limit (4) and the executed command (5).
#pragma once

#include "PrePostUI/dlgs/commands/CommandDialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class QToolButton;

namespace vd::window {
class ModelScaled;
class FocusListener;
// The check lines of a design-variable table under "Таблица входных параметров:": a status other than 1 and 19
// fails, and an empty bound (columns 3 and 4) passes.
QString designVariableReport(const ModelScaled* model);
}  // namespace vd::window

class dlgCommandHookeJeeves : public vd::window::CommandDialog {
    Q_OBJECT
public:
    static constexpr int kLocMin = 16;
    static constexpr int kLocMax = 17;

    explicit dlgCommandHookeJeeves(dmsPassport* command, QWidget* parent = nullptr);

    QLineEdit* commandField() const { return commandField_; }
    QComboBox* runCommand() const { return outCommand_; }
    QLineEdit* relPrecision() const { return precision_; }
    QSpinBox* iterations() const { return iterations_; }
    QTableView* inputTable() const { return table_; }
    vd::window::ModelScaled* inputModel() const { return model_; }
    QLineEdit* output() const { return output_; }
    QRadioButton* extremumMin() const { return min_; }
    QRadioButton* extremumMax() const { return max_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* rejectButton() const { return reject_; }

public slots:
    void done(int result) override { CommandDialog::done(result); }
    void accept() override { CommandDialog::accept(); }
    void reject() override { CommandDialog::reject(); }
    void validateCommandName() { CommandDialog::validateCommandName(); }
    void validateOutputCommand() { CommandDialog::validateOutputCommand(); }
    void validatePrecision() { CommandDialog::validatePrecision(); }
    void validateOutput();
    void appendInput();
    void removeInput();
    void moveInputUp();
    void moveInputDown();
    void selectInput();
    void selectOutput();
    void pickObject(dmsPassport* object);

protected:
    bool acceptStep() override;
    QList<QTableView*> deleteKeyTables() const override { return {table_}; }

private:
    void setupUi();
    void loadCommand();

    QLineEdit* commandField_ = nullptr;
    QComboBox* outCommand_ = nullptr;
    QLineEdit* precision_ = nullptr;
    QSpinBox* iterations_ = nullptr;
    QTableView* table_ = nullptr;
    QToolButton* buttons_[4] = {};
    vd::window::ModelScaled* model_ = nullptr;
    QLineEdit* output_ = nullptr;
    QRadioButton* min_ = nullptr;
    QRadioButton* max_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* reject_ = nullptr;
};

dlgCommandHookeJeeves* openHookeJeevesDialog(dmsPassport* command);
