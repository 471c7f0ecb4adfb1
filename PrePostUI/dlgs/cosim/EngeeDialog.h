// The set-up of an Engee coupling: its name, the model library and configuration file, and the model's input
// (sensor, unit) and output (name, unit) tables. A changed path is resolved under the loader's folder rule and
// the library is read for its port counts (which runs its code, so only on a change the user made). Modeless.
#pragma once

#include <QHash>
#include <QString>

#include "PrePostUI/dlgs/Dialog.h"
#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"

class QItemSelectionModel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;
class dmsPassport;

namespace vd::window {

class EngeeInputModel;
class EngeeOutputModel;
class ErrorDialog;

class EngeeDialog : public Dialog {
    Q_OBJECT
public:
    EngeeDialog(dmsPassport* cosimulation, QWidget* parent);
    ~EngeeDialog() override;

    dmsPassport* cosimulation() const { return cosimulation_; }
    EngeeInputModel* inputModel() const { return inputModel_; }
    EngeeOutputModel* outputModel() const { return outputModel_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* libraryField() const { return library_; }
    QLineEdit* configField() const { return config_; }
    QPlainTextEdit* description() const { return description_; }
    QTableView* inputTable() const { return inputTable_; }
    QTableView* outputTable() const { return outputTable_; }
    const QHash<QWidget*, QString>& fieldErrors() const { return fieldErrors_; }
    ErrorDialog* errorDialog() const { return errorDialog_; }

    // Both paths resolved and checked, then the library read: what the fields' editing and the choosers end in.
    void checkPaths();
    // "[" + the unit text (brackets and blanks around it dropped) + "]".
    static QString bracketUnitText(const QString& text);

public slots:
    void done(int result) override;
    void accept() override;
    void reject() override;
    void chooseLibrary();
    void chooseConfig();
    void validateCosimulationName();
    void updateLibrary();
    void updateConfig();
    void selectInput();
    void showInputObjects();
    void selectOutput();
    void pickObject(dmsPassport* p_object);

private:
    void readCosimulation();
    bool writeCosimulation();
    void choose(QLineEdit* field, std::uint32_t fileType);
    void showError(const QString& message, const QString& details);

    QLineEdit* name_ = nullptr;
    QLineEdit* library_ = nullptr;
    QLineEdit* config_ = nullptr;
    QToolButton* libraryButton_ = nullptr;
    QToolButton* configButton_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QTableView* inputTable_ = nullptr;
    QTableView* outputTable_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* reject_ = nullptr;
    QHash<QWidget*, QString> fieldErrors_;
    EngeeInputModel* inputModel_ = nullptr;
    EngeeOutputModel* outputModel_ = nullptr;
    QItemSelectionModel* inputSelection_ = nullptr;
    QItemSelectionModel* outputSelection_ = nullptr;
    dmsPassport* cosimulation_ = nullptr;
    EditingSnapshot snapshot_;
    // The snapshot loses the objects deleted while the dialog is open.
    SnapshotWatch snapshotWatch_{snapshot_};
    QString lastFolder_;
    QString libraryTextAtCheck_;
    QString configTextAtCheck_;
    ErrorDialog* errorDialog_ = nullptr;
    bool ended_ = false;
    // Closes the dialog, writing and deleting nothing, when the object is deleted or its project closes.
    EditedObjectWatch watch_;
};

EngeeDialog* openEngeeDialog(dmsPassport* cosimulation);

}  // namespace vd::window
