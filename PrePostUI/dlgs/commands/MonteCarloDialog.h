// The editor of a Monte Carlo study: the executed command, the result file, the number of realizations with an
// optional list of realization numbers (value-list text) and the seeding, the random inputs (a scalar, its law
// and the law's parameters per row) and the output sensors. A table whose list is a named object is shown
// read-only and its slot left as it was.
#pragma once

#include <functional>

#include "PrePostUI/dlgs/commands/CommandDialog.h"

class QCheckBox;
class QComboBox;
class QItemSelection;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QToolButton;

namespace vd::window {
class ModelDistribution;
class ModelOutput;
}  // namespace vd::window

class dlgCommandMonteCarlo : public vd::window::CommandDialog {
    Q_OBJECT
public:
    static constexpr int kRandSeed = 1514;

    explicit dlgCommandMonteCarlo(dmsPassport* command, QWidget* parent = nullptr);

    QLineEdit* commandField() const { return commandField_; }
    QComboBox* runCommand() const { return runCommand_; }
    QLineEdit* file() const { return file_; }
    QSpinBox* calculations() const { return nCalc_; }
    QCheckBox* enableRanges() const { return enableRanges_; }
    QLineEdit* ranges() const { return ranges_; }
    QToolButton* appendRangeButton() const { return appendRange_; }
    QCheckBox* predefined() const { return predef_; }
    QTableView* inputTable() const { return inputTable_; }
    QTableView* outputTable() const { return outputTable_; }
    vd::window::ModelDistribution* inputModel() const { return inputModel_; }
    vd::window::ModelOutput* outputModel() const { return outputModel_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* rejectButton() const { return reject_; }

public slots:
    void done(int result) override;
    void accept() override { CommandDialog::accept(); }
    void reject() override { CommandDialog::reject(); }
    void validateCommandName() { CommandDialog::validateCommandName(); }
    void validateOutputCommand() { CommandDialog::validateOutputCommand(); }
    void validateRanges();
    void chooseRange();
    void updateRanges();
    void browseFile();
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
    void editInput(const QModelIndex& index);
    void pickObject(dmsPassport* object);

protected:
    bool acceptStep() override;
    QList<QTableView*> deleteKeyTables() const override { return {inputTable_, outputTable_}; }

private:
    void setupUi();
    void loadCommand();
    bool storeDistributionTable(int slot);

    QLineEdit* commandField_ = nullptr;
    QComboBox* runCommand_ = nullptr;
    QLineEdit* file_ = nullptr;
    QToolButton* browse_ = nullptr;
    QSpinBox* nCalc_ = nullptr;
    QCheckBox* enableRanges_ = nullptr;
    QLineEdit* ranges_ = nullptr;
    QToolButton* appendRange_ = nullptr;
    QCheckBox* predef_ = nullptr;
    QTableView* inputTable_ = nullptr;
    QTableView* outputTable_ = nullptr;
    QToolButton* inputButtons_[4] = {};
    QToolButton* outputButtons_[4] = {};
    vd::window::ModelDistribution* inputModel_ = nullptr;
    vd::window::ModelOutput* outputModel_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* reject_ = nullptr;
};

dlgCommandMonteCarlo* openMonteCarloDialog(dmsPassport* command);

namespace vd::window {
// How the result file is chosen (the answer is the path to show, empty when nothing was chosen). An empty chooser
// puts the default back: chooseResultFile.
using ResultFileChooser = std::function<QString(QWidget* parent)>;
void setResultFileChooser(ResultFileChooser chooser);
// The frame's chooser of a result file: its file dialog saving the file type 14 ("*.mcr"), with relative paths when
// the project has a file of its own, run through the modal hook.
QString chooseResultFile(QWidget* parent);
// Clamps a dialog's size to the available area of the screen it will show on, so that its button row stays
// reachable on a small screen; the tables take the loss.
void fitToAvailableScreen(QWidget* dialog);
}  // namespace vd::window
