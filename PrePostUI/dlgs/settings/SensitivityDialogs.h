// The dialogs of the two sensitivity analysis commands: the Morris method (a number of base points) and the
// hypercube method (a number of points per input). Both edit the command's name, the command it runs, a table of
// varied input scalars with their ranges and a table of output sensors, written back as one change on "Да".
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include "PrePostUI/dlgs/Dialog.h"
#include "PrePostUI/dlgs/base/ErrorDialog.h"
#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class dmsPassport;

namespace vd::window {

class IdentificationModel;
class SensorModel;
class TextDelegate;

class SensitivityDialog : public Dialog {
    Q_OBJECT
public:
    SensitivityDialog(dmsPassport* command, QWidget* parent);
    ~SensitivityDialog() override;

    QLineEdit* commandField() const { return command_; }
    QSpinBox* pointsBox() const { return points_; }
    QComboBox* runCommandBox() const { return runCommand_; }
    QTableView* inputView() const { return inputView_; }
    QTableView* outputView() const { return outputView_; }
    IdentificationModel* inputModel() const { return inputModel_; }
    SensorModel* outputModel() const { return outputModel_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* rejectButton() const { return reject_; }
    const QHash<QWidget*, QString>& fieldErrors() const { return fieldErrors_; }
    ErrorDialog* lastError() const { return lastError_; }

public slots:
    void done(int result) override;
    void accept() override;
    void reject() override;
    void validateCommandName();
    void validateRunCommand();
    void pickObject(dmsPassport* p_object);

protected:
    // hypercube: the points go per input into a fourth column and list; the outputs move to parameter 4.
    SensitivityDialog(dmsPassport* command, QWidget* parent, bool hypercube);
    bool event(QEvent* event) override;
    void openHelp() override;

private:
    void buildForm();
    void readCommand();
    bool writeCommand();

    bool hypercube_ = false;
    QLineEdit* command_ = nullptr;
    QSpinBox* points_ = nullptr;
    // The object the points slot held at open and the count the box showed for it: a box left at that count keeps
    // the object (a named scalar, or a number the box shows truncated).
    dmsPassport* loadedPoints_ = nullptr;
    int shownPoints_ = 0;
    QComboBox* runCommand_ = nullptr;
    QTableView* inputView_ = nullptr;
    QTableView* outputView_ = nullptr;
    IdentificationModel* inputModel_ = nullptr;
    SensorModel* outputModel_ = nullptr;
    TextDelegate* inputDelegate_ = nullptr;
    TextDelegate* outputDelegate_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* reject_ = nullptr;
    QHash<QWidget*, QString> fieldErrors_;
    dmsPassport* edited_ = nullptr;
    EditingSnapshot snapshot_;
    // The snapshot loses the objects deleted while the dialog is open.
    SnapshotWatch snapshotWatch_{snapshot_};
    QString nameAtOpen_;
    QPointer<ErrorDialog> lastError_;
    bool ended_ = false;
    // Closes the dialog, writing and deleting nothing, when the command is deleted or its project closes.
    EditedObjectWatch watch_{[this] { return ended_ ? nullptr : edited_; },
                             [this] {
                                 edited_ = nullptr;
                                 done(QDialog::Rejected);
                             }};
};

class SensitivityHCDialog : public SensitivityDialog {
    Q_OBJECT
public:
    SensitivityHCDialog(dmsPassport* command, QWidget* parent);
};

}  // namespace vd::window
