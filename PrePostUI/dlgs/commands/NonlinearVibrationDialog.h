// The editor of the vibration analysis of a nonlinear system: the abstract excitation function (slot 0), the
// input sensor (1), the output sensors (2), the frequencies as value-list text (3), the number of full
// oscillations (4), the command whose integration settings are used (5) and the oscillations left out (6).
#pragma once

#include "PrePostUI/dlgs/commands/CommandDialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QToolButton;

namespace vd::window {
class ModelOutput;
// The status of a typed function name against the pick bound: 0 empty, 1 an abstract function before the bound, 2
// no such object, 5 not an abstract function, 10 defined after the bound.
int abstractFunctionStatus(const std::string& text, const PickLimit& limit);
// An abstract function that may be picked.
bool isAbstractFunctionPickable(dmsPassport* object);
}  // namespace vd::window

class dlgCommandNonlinearVibration : public vd::window::CommandDialog {
    Q_OBJECT
public:
    explicit dlgCommandNonlinearVibration(dmsPassport* command, QWidget* parent = nullptr);

    QLineEdit* commandField() const { return commandField_; }
    QLineEdit* signalFunction() const { return function_; }
    QLineEdit* signalSensor() const { return sensor_; }
    QTableView* outputTable() const { return table_; }
    vd::window::ModelOutput* outputModel() const { return model_; }
    QLineEdit* frequencies() const { return frequencies_; }
    QSpinBox* cycles() const { return cycles_; }
    QSpinBox* startCycles() const { return startCycles_; }
    QComboBox* inputCommand() const { return outCommand_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* rejectButton() const { return reject_; }

public slots:
    void done(int result) override { CommandDialog::done(result); }
    void accept() override { CommandDialog::accept(); }
    void reject() override { CommandDialog::reject(); }
    void validateCommandName() { CommandDialog::validateCommandName(); }
    void validateOutputCommand() { CommandDialog::validateOutputCommand(); }
    void validateFrequencies();
    void validateFunction();
    void validateSensor();
    void appendOutput();
    void removeOutput();
    void moveOutputUp();
    void moveOutputDown();
    void selectFunction();
    void selectSensor();
    void selectOutput();
    void chooseFrequency();
    void pickObject(dmsPassport* pObject);

protected:
    bool acceptStep() override;

private:
    void setupUi();
    void loadCommand();
    void markStatus(QLineEdit* field, int status, const QString& emptyText);

    QLineEdit* commandField_ = nullptr;
    QLineEdit* function_ = nullptr;
    QLineEdit* sensor_ = nullptr;
    QTableView* table_ = nullptr;
    vd::window::ModelOutput* model_ = nullptr;
    QToolButton* rowButtons_[4] = {};
    QLineEdit* frequencies_ = nullptr;
    QToolButton* frequencyAdd_ = nullptr;
    QSpinBox* cycles_ = nullptr;
    QSpinBox* startCycles_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* reject_ = nullptr;
};

dlgCommandNonlinearVibration* openNonlinearVibrationDialog(dmsPassport* command);
