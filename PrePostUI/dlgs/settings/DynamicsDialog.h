// The dialog of a dynamics command of one of the seven fixed methods: its name, the integration and output
// settings the method has (as parameter objects of the command) and whether it is the project's main dynamics
// command. The method is the command's own and is shown, never changed.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include <array>
#include <vector>

#include "PrePostUI/dlgs/Dialog.h"
#include "PrePostUI/dlgs/base/ErrorDialog.h"
#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class dmsComDynamics;
class dmsPassport;

namespace vd::window {

class CheckBox;

class DynamicsDialog : public Dialog {
    Q_OBJECT
public:
    // The settings in their form order.
    enum Field {
        DeltaX,
        BegH,
        Factor2x,
        MinH,
        MaxH,
        AbsError,
        RelError,
        OutStep,
        DTmin,
        OutBeforeEvent,
        OutAfterEvent,
        FieldCount
    };

    DynamicsDialog(dmsComDynamics* command, QWidget* parent);
    ~DynamicsDialog() override;

    // The fields of the method's parameter slots, in slot order.
    static std::vector<Field> slotFields(int methodCode);
    // The method's title; empty for a code that is not one of the seven.
    static QString methodTitle(int methodCode);

    QLineEdit* commandField() const { return command_; }
    QLineEdit* field(Field f) const;
    QCheckBox* box(Field f) const;
    QLabel* methodLabel() const { return method_; }
    QCheckBox* useAsMain() const;
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* rejectButton() const { return reject_; }
    const QHash<QWidget*, QString>& fieldErrors() const { return fieldErrors_; }
    bool commandWasListed() const { return snapshot_.wasListed; }
    ErrorDialog* lastError() const { return lastError_; }
    dmsComDynamics* command() const { return edited_; }

public slots:
    void done(int result) override;
    void accept() override;
    void reject() override;
    void validateCommandName();
    void validatePlainScalar();
    void validateTimeScalar();
    void showPlainScalars();
    void showTimeScalars();
    void pickObject(dmsPassport* p_object);

protected:
    bool event(QEvent* event) override;
    void openHelp() override;

private:
    void buildForm();
    void fillFromCommand();
    bool writeCommand();
    void checkField(QLineEdit* field, bool time);
    void storeCheck(QWidget* field, bool ok);

    QLabel* method_ = nullptr;
    QLineEdit* command_ = nullptr;
    std::array<QWidget*, FieldCount> fields_{};
    std::array<QLabel*, FieldCount> labels_{};
    CheckBox* useAsMain_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* reject_ = nullptr;
    QHash<QWidget*, QString> fieldErrors_;
    dmsComDynamics* edited_ = nullptr;
    EditingSnapshot snapshot_;
    // The snapshot loses the objects deleted while the dialog is open.
    SnapshotWatch snapshotWatch_{snapshot_};
    QString nameAtOpen_;
    QPointer<ErrorDialog> lastError_;
    bool ended_ = false;
    // Closes the dialog, writing and deleting nothing, when the command is deleted or its project closes.
    EditedObjectWatch watch_;
};

// Opens the dialog for a dynamics command, modeless; closed (when given) hears whether it was accepted.
bool openDynamicsDialog(dmsComDynamics* command);

}  // namespace vd::window
