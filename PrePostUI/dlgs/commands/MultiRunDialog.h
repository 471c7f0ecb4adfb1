// The common part of the dialogs of the commands that run the model again and again over three tables (the design
// variables, the outputs the command aims at, and the sensor bounds): the fields of the command's name, the executed
// command and the calculation settings with their optional count, the tables with their row buttons, the picks into
// them, and the reading and writing of the run limits.
#pragma once

#include <QString>

#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/commands/DialogParts.h"

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace vd::window {

class ModelBound;
class ModelScaled;

class MultiRunDialog : public CommandDialog {
    Q_OBJECT
public:
    QLineEdit* commandField() const { return commandField_; }
    QComboBox* runCommand() const { return outCommand_; }
    QLineEdit* relPrecision() const { return precision_; }
    QSpinBox* iterations() const { return iterations_; }
    ModelScaled* inputModel() const { return inputs_; }
    ModelBound* boundsModel() const { return bounds_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* rejectButton() const { return reject_; }

public slots:
    void done(int result) override { CommandDialog::done(result); }
    void accept() override { CommandDialog::accept(); }
    void reject() override { CommandDialog::reject(); }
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
    MultiRunDialog(dmsPassport* command, const QString& helpKey, QWidget* parent);

    // The dialog's frame: its object name, size, title and style, the main layout returned, and the fields of the
    // command's name and of the executed command (the dialog lays them out).
    QVBoxLayout* beginForm(const QString& objectName, const QString& title);
    // The calculation settings: the relative error, the iteration limit and the optional count with its box.
    void addCalculationRows(QVBoxLayout* main, int countLimit, const QString& countText, const char* checkName,
                            const char* countName, int countDefault);
    // The group of the design variables under its title.
    void addInputsGroup(QVBoxLayout* main, const QString& title);
    // The tab widget with the outputs' tab and the bounds' tab; the dialog may add tabs after them.
    void addTableTabs(const QString& outputsTitle, const RowButtonTips& outputsTips);
    // The tab widget, first tab current, and the accept and reject row.
    void endForm(QVBoxLayout* main);
    // The models of the three tables, the outputs' one made by the dialog.
    void setupTables(QAbstractItemModel* outputs);
    // After the controls and the models are made: the tables' selections and row buttons, the checks of the fields,
    // the optional count's field following its box, the frame's picks, the command and the executed-command chooser.
    void connectControls();
    // The optional count's field is editable while its box is checked.
    void updateCount();
    // A picked object into the cell of the outputs' table.
    virtual void pickIntoOutputs(const QModelIndex& index, const QString& name) = 0;

    // The iteration limit and the optional count from their slots.
    void loadRunLimits(int iterationsSlot, int countSlot);
    // The pick limit of the design variables and the bounds, and the design variables from their slot.
    void loadInputs(int inputsSlot);
    // The bounds from their slot; then each table enabled when its model may be edited.
    void loadBounds(int boundsSlot, bool outputsEditable);
    // The faults of the fields and of the design variables, with the line for an empty outputs' table.
    QString inputsReport(bool noOutputs) const;
    // The report completed with the faults of the bounds; false, with the report shown, when it holds any.
    bool reportFaults(QString report);
    // The relative error, the iteration limit, the optional count (its slot cleared when unchecked) and the
    // executed command, after the writes that gave ok: after a failure nothing more is written, but an unchecked
    // count's slot is cleared all the same.
    bool writeRunLimits(bool ok, int precisionSlot, int iterationsSlot, int countSlot, int commandSlot);

    QList<QTableView*> deleteKeyTables() const override { return {tables_[0], tables_[1], tables_[2]}; }

    QLineEdit* commandField_ = nullptr;
    // The dialog's own fields; the command dialog's are set only as they are loaded.
    QComboBox* outCommand_ = nullptr;
    QLineEdit* precision_ = nullptr;
    QSpinBox* iterations_ = nullptr;
    QCheckBox* countCheck_ = nullptr;
    QSpinBox* count_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTableView* tables_[3] = {};
    QToolButton* buttons_[3][4] = {};
    ModelScaled* inputs_ = nullptr;
    ModelBound* bounds_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* reject_ = nullptr;

private:
    void select(int table);
};

}  // namespace vd::window
