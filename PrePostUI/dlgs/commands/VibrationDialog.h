// The editor of a vibration-response command: its name, the output sensors (slot 0, an enumeration list of
// sensors), the analysis frequencies as value-list text (slot 1) and whether damping is taken into account (slot
// 2, the flag "yesDamping" or nothing). A named output list is shown read-only and left in its slot.
#pragma once

#include "PrePostUI/dlgs/commands/CommandDialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace vd::window {
class ModelOutput;

// The output rows of a sensor list: read-only when the list has a name; an empty slot leaves the model as it is.
void loadSensorList(dmsPassport* list, ModelOutput* model);
// The output table's check lines ("Список выходных датчиков не должен быть пустым", or the heading and a line per
// failing row); empty when the table passes.
QString outputTableReport(const ModelOutput* model);
// Writes the named rows of the model into a new sensor list in the slot; the list's update decides.
bool storeSensorList(int slot, const ModelOutput* model, dmsPassport* command);
}  // namespace vd::window

class dlgCommandVibration : public vd::window::CommandDialog {
    Q_OBJECT
public:
    static constexpr int kYesDamping = 2311;

    explicit dlgCommandVibration(dmsPassport* command, QWidget* parent = nullptr);

    QLineEdit* commandField() const { return commandField_; }
    QTableView* outputTable() const { return table_; }
    vd::window::ModelOutput* outputModel() const { return model_; }
    QLineEdit* frequencies() const { return frequencies_; }
    QToolButton* chooseButton() const { return choose_; }
    QCheckBox* damping() const { return damping_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* rejectButton() const { return reject_; }

public slots:
    void done(int result) override { CommandDialog::done(result); }
    void accept() override { CommandDialog::accept(); }
    void reject() override { CommandDialog::reject(); }
    void validateCommandName() { CommandDialog::validateCommandName(); }
    void validateFrequencies();
    void appendOutput();
    void removeOutput();
    void moveOutputUp();
    void moveOutputDown();
    void chooseFrequency();
    void selectOutput();
    void pickOutput(dmsPassport* p_object);

protected:
    bool acceptStep() override;

private:
    void setupUi();

    QLineEdit* commandField_ = nullptr;
    QTableView* table_ = nullptr;
    vd::window::ModelOutput* model_ = nullptr;
    QToolButton* rowButtons_[4] = {};
    QLineEdit* frequencies_ = nullptr;
    QToolButton* choose_ = nullptr;
    QCheckBox* damping_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* reject_ = nullptr;
};

dlgCommandVibration* openVibrationDialog(dmsPassport* command);
