// The dialog of a parameter-identification command: its name, optimisation method, the command it runs, the
// tolerance, the iteration count, the optional number of model calculations and four tables (identified inputs,
// output functions, output values, constraints), written back as one change on "Да".
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include <array>

#include "PrePostUI/dlgs/Dialog.h"
#include "PrePostUI/dlgs/base/ErrorDialog.h"
#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class dmsPassport;

namespace vd::window {

class IdentificationModel;
class TextDelegate;

class IdentificationDialog : public Dialog {
    Q_OBJECT
public:
    enum Table { Input, Output, Value, Bound, TableCount };

    IdentificationDialog(dmsPassport* command, QWidget* parent);
    ~IdentificationDialog() override;

    QLineEdit* commandField() const { return command_; }
    QComboBox* methodBox() const { return method_; }
    QComboBox* runCommandBox() const { return runCommand_; }
    QLineEdit* toleranceField() const { return tolerance_; }
    QSpinBox* iterationsBox() const { return iterations_; }
    QCheckBox* calcCheck() const { return checkCalc_; }
    QSpinBox* calcBox() const { return calc_; }
    QTableView* view(Table t) const { return views_[t]; }
    IdentificationModel* model(Table t) const { return models_[t]; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* rejectButton() const { return reject_; }
    const QHash<QWidget*, QString>& fieldErrors() const { return fieldErrors_; }
    ErrorDialog* lastError() const { return lastError_; }
    dmsPassport* command() const { return edited_; }

public slots:
    void done(int result) override;
    void accept() override;
    void reject() override;
    void updateCalc(bool is_editable);
    void validateCommandName();
    void validateOptTolerance();
    void validateMethod();
    void validateRunCommand();
    void pickObject(dmsPassport* p_object);

protected:
    bool event(QEvent* event) override;
    void openHelp() override;

private:
    void buildForm();
    void readCommand();
    bool writeCommand();
    void storeCheck(QWidget* field, bool ok);

    QLineEdit* command_ = nullptr;
    QComboBox* method_ = nullptr;
    QComboBox* runCommand_ = nullptr;
    QLineEdit* tolerance_ = nullptr;
    QSpinBox* iterations_ = nullptr;
    QCheckBox* checkCalc_ = nullptr;
    QSpinBox* calc_ = nullptr;
    // The objects the iteration and calculation slots held at open and the counts their boxes showed: a box left at
    // its count keeps the object (a named scalar stays referred to).
    dmsPassport* loadedIterations_ = nullptr;
    dmsPassport* loadedCalc_ = nullptr;
    int shownIterations_ = 0;
    int shownCalc_ = 0;
    std::array<QTableView*, TableCount> views_{};
    std::array<IdentificationModel*, TableCount> models_{};
    std::array<TextDelegate*, TableCount> delegates_{};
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

}  // namespace vd::window
