// The frame every analysis command dialog follows: it takes the command into editing when it opens (pick bound,
// name and parameter objects at opening, the editing mark), checks and marks its fields, writes the result back
// through the editing protocol on "Да" or reports every failure at once in an error dialog, deletes a command
// created for it on "Отмена", and ends the editing mark and itself when it closes.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>

#include "PrePostUI/dlgs/Dialog.h"
#include "PrePostUI/dlgs/base/ErrorDialog.h"
#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "shell/vdShell_0E.h"

class QComboBox;
class QLineEdit;
class QSpinBox;
class QTableView;
class dmsObjectStore;
class dmsPassport;

namespace vd::window {

// The two style sheets of the command dialogs: the full one, and the short one of a dialog without tables.
extern const char* const kCommandDialogStyleSheet;
extern const char* const kShortCommandDialogStyleSheet;

// Texts of the frame.
extern const char* const kCommandSaveFailed;  // "Не удалось сохранить данные команды:"

// Where the dialogs hand the address of their help page (with the help key); by default the last request is only
// recorded.
using HelpOpener = std::function<void(const QString& key, const QString& page)>;
void setHelpOpener(HelpOpener opener);
QString lastHelpKey();
// Looks the key up and hands its page to the opener (any dialog's help).
void openHelpByKey(const QString& key);

// Hears the frame's broadcasts for a dialog open over a command or another model object and calls `lost` when the
// object is deleted (6033 with it) or its project closes (6025 while that project, the one current when the watch
// was made, is the current one); `watched` names the object while the dialog still works on it (null once it has
// let it go or ended). A listener of its own, so that the dialog is not one of the frame's project windows (those
// are hidden and shown with their project).
class EditedObjectWatch : public BroadcastListener {
public:
    EditedObjectWatch(std::function<dmsPassport*()> watched, std::function<void()> lost);
    ~EditedObjectWatch() override;
    EditedObjectWatch(const EditedObjectWatch&) = delete;
    EditedObjectWatch& operator=(const EditedObjectWatch&) = delete;
    // Hears nothing more (a dialog being taken down).
    void stop();
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

private:
    std::function<dmsPassport*()> watched_;
    std::function<void()> lost_;
    dmsObjectStore* store_ = nullptr;
    bool listening_ = false;
};

// The dialog activated last takes the objects picked in the project while it is open (the user picks for the
// dialog they work in); while none is, every open one does. A dialog notes its activation and drops itself when
// it ends.
void notePickTarget(QWidget* dialog);
void dropPickTarget(const QWidget* dialog);
bool takesProjectPicks(const QWidget* dialog);

class CommandDialog : public Dialog {
    Q_OBJECT
public:
    CommandDialog(dmsPassport* command, QString helpKey, QWidget* parent);
    ~CommandDialog() override;

    dmsPassport* command() const { return command_; }
    const QHash<QWidget*, QString>& invalidFields() const { return invalidFields_; }
    const QString& nameAtOpen() const { return nameAtOpen_; }
    bool commandWasListed() const { return snapshot_.wasListed; }
    const PickLimit& pickLimit() const { return limit_; }
    // The error dialog shown last (null when none is open).
    ErrorDialog* errorDialog() const { return errorDialog_; }
    // Whether an object picked in the project takes effect here: the command dialog activated last takes the picks
    // while it is open (the user picks for the dialog they work in); while none is, every open one does.
    bool takesPicks() const;

public slots:
    void done(int result) override;
    void accept() override;
    void reject() override;
    void validateCommandName();
    void validateOutputCommand();
    void validatePrecision();

protected:
    // After setupUi: margins, centring, the command's name and parameter objects at opening (the name field shows
    // the name or a free command name), the dialog's pick bound. The dialog fills its widgets, then calls
    // beginEditing.
    void prepareCommand(QLineEdit* nameField);
    void beginEditing();

    // The dialog's own checks and writes; true when the command was written and committed.
    virtual bool acceptStep() = 0;
    // Shows the error dialog with the frame's caption and the details.
    void showError(const QString& details, const QString& caption = QString());
    // Steps 4 to 6 of every accept: commit or roll back, announce, or show the last logged message (under the
    // caption when one is given).
    bool finishEdits(bool ok, const QString& caption = QString());
    // The report of the invalid fields in the given order (one line each).
    QString fieldReport(std::initializer_list<QWidget*> order) const;
    // Records a field's validity: the entry, and, when painted, the property "invalid" and the tool tip.
    void setFieldState(QWidget* field, bool valid, const QString& message, bool paint);
    // Checks a field of value-list text and records its state, painted, with the reason of a refusal.
    void validateValueListField(QLineEdit* field);

    // The executed-command chooser: item 0 "(не задана)", then the nestable commands of the root that may run.
    void fillCommandChooser(QComboBox* combo);
    void loadOutputCommand(QComboBox* combo, dmsPassport* executed);
    bool writeOutputCommand(int slot, QComboBox* combo);
    void loadPrecision(QLineEdit* field, dmsPassport* precision);
    bool writePrecision(int slot, QLineEdit* field);

    // A count or a text loaded from a named object of a slot (a named scalar, a named string): the slot keeps that
    // object when the field still shows what it showed at opening, so the command stays bound to it. Called after
    // the field is filled; a field that could not show the object's value as it is (a spin box holding it in its
    // range) is not bound.
    void rememberShownObject(QSpinBox* field, dmsPassport* object);
    void rememberShownObject(QLineEdit* field, dmsPassport* object);
    // True when the slot still holds the object the field was loaded from and the field shows it unchanged.
    bool keepsShownObject(int slot, QWidget* field) const;
    // Writes a count: the bound named scalar left as shown stays, any other value becomes a new value object.
    bool writeCount(int slot, QSpinBox* field);

    // Tables whose selected rows the Delete key removes, in the order tried; a dialog that names any swallows every
    // other key (so Escape and Enter do nothing there).
    virtual QList<QTableView*> deleteKeyTables() const { return {}; }
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void openHelp() override;

    QLineEdit* nameField_ = nullptr;
    QComboBox* outCommand_ = nullptr;
    QLineEdit* precision_ = nullptr;

private:
    // The command deleted or its project closing: the dialog lets the command go and closes, writing nothing and
    // deleting nothing.
    void commandLost();

    dmsPassport* command_ = nullptr;
    EditedObjectWatch watch_;
    QString helpKey_;
    QHash<QWidget*, QString> invalidFields_;
    QString nameAtOpen_;
    EditingSnapshot snapshot_;
    // The snapshot loses the objects deleted while the dialog is open.
    SnapshotWatch snapshotWatch_{snapshot_};
    PickLimit limit_;
    QPointer<ErrorDialog> errorDialog_;
    struct ShownObject {
        dmsPassport* object = nullptr;
        QString text;
    };
    QHash<QWidget*, ShownObject> shownObjects_;
    bool editing_ = false;
    bool ended_ = false;
};

// Moves the dialog so that its frame is centred on the screen that holds the centre of the frame window (the first
// screen when none does), wherever it stands: a dialog may be centred again after it was resized.
void centreDialog(QWidget* dialog);
// The settings dialogs' form: centred on the screen that holds the frame window's centre; left where it is when
// no screen holds that point.
void centreOnFrameScreen(QWidget* dialog);

// The command dialog that is open on the command (shown and not ended), or null.
CommandDialog* openCommandDialogOf(const dmsPassport* command);

// A plain value scalar that stands before the dialog's pick bound.
bool isValueScalarPickable(dmsPassport* object);

}  // namespace vd::window
