/*
 * Gives the settings dialogs their common steps: wiring tables and buttons, reporting entries that
 * cannot be saved, and committing or undoing a save. A save records the listed objects first, then
 * attaches new lists and values, and finally commits; a refusal deletes what was added since that
 * record. The editing session is ended either on closing or on destruction, with the caller's
 * ended flag deciding which. Error texts come from the shared message log, so they must be read
 * before anything else logs.
 */
#include "PrePostUI/dlgs/settings/SettingsDialogSupport.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QIcon>
#include <QPushButton>
#include <QStringList>
#include <QTableView>

#include <algorithm>

#include "PrePostUI/dlgs/base/ErrorDialog.h"
#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"
#include "PrePostUI/dlgs/tables/TableModel.h"
#include "PrePostUI/dlgs/tables/TextDelegate.h"
#include "shell/platform/QtBridge.h"
#include "analysis/commands/dmsComDynamics.h"
#include "base/MessageLog.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"

namespace vd::window {

Unit dimensionlessUnit() { return Unit{}; }

Unit timeUnit()
{
    Unit unit;
    unit.exponents[kTime] = 1;
    unit.quantityCode = 3;
    return unit;
}

QString lastLoggedReason() { return ui::dialogText(lastMessageText(false)); }

// The window is shown without blocking and deletes itself when closed, so a caller that keeps the
// pointer needs a QPointer.
ErrorDialog* showSaveError(QWidget* dialog, const QString& caption, const QString& details)
{
    auto* error = new ErrorDialog(dialog);
    error->setAttribute(Qt::WA_DeleteOnClose);
    error->setComment(caption);
    error->setError(details);
    error->show();
    return error;
}

// Gathers the problems of the fields in the order given and then those of the tables, one after
// another on separate lines, so the user sees them together. Fields use the errors recorded
// earlier, while tables are validated afresh. Null means there is nothing against saving.
ErrorDialog* showSaveProblems(QWidget* dialog, const QHash<QWidget*, QString>& fieldErrors,
                              std::initializer_list<QWidget*> fields, std::initializer_list<TableModel*> tables)
{
    QStringList problems;
    for (QWidget* field : fields)
        if (const auto found = fieldErrors.find(field); found != fieldErrors.end())
            problems << found.value();
    for (TableModel* table : tables)
        if (const ValidationResult result = table->validate(); !result.ok)
            problems << result.message;
    if (problems.isEmpty())
        return nullptr;
    return showSaveError(dialog, QString::fromUtf8(kCommandSaveFailed), problems.join(QLatin1Char('\n')));
}

bool commitCommandSave(QWidget* dialog, dmsPassport* command, const EditingSnapshot& snapshot,
                       const std::vector<dmsPassport*>& before, QPointer<ErrorDialog>& lastError)
{
    // The changes are committed only after this check succeeds. On a refusal the command itself is
    // passed as the object to keep, so it survives the cleanup and can be edited further.
    if (!finishCommandEdits(command, snapshot, refersOnlyBack(command), {})) {
        lastError = showRefusedCommandSave(dialog, before, command);
        return false;
    }
    commitDialogChanges(command);
    return true;
}

ErrorDialog* showRefusedCommandSave(QWidget* dialog, const std::vector<dmsPassport*>& before, const dmsPassport* kept)
{
    // Read before the deletions, whose own messages could otherwise take the place of the reason.
    const QString reason = lastLoggedReason();
    deleteObjectsMadeSince(before, kept);
    return showSaveError(dialog, QString::fromUtf8(kCommandSaveFailed), reason);
}

// Deletes only a command that was not listed when the dialog opened, and only while the session is
// still running. True tells the caller that its pointer is now dangling and must be cleared.
bool deleteUnlistedCommand(dmsPassport* command, const EditingSnapshot& snapshot, bool ended)
{
    if (!command || snapshot.wasListed || ended)
        return false;
    deleteObjectTree(command);
    return true;
}

void fitToFrameScreen(QWidget* dialog)
{
    // Without a frame window the point stays at (0, 0), and if no screen contains it the primary
    // screen is used.
    QPoint centre;
    if (QWidget* frame = frameWidget())
        centre = frame->frameGeometry().center();
    QScreen* screen = QGuiApplication::screenAt(centre);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The minimum size is applied last and so wins over the screen. A 720 by 600 dialog on an
    // available area of 1280 by 600 is limited to 1264 by 552 and becomes 720 by 552, unless its
    // minimum is larger.
    dialog->resize(
        dialog->size().boundedTo(screen->availableGeometry().size() - QSize(16, 48)).expandedTo(dialog->minimumSize()));
    // Shifts the position by the distance between the two centres. With the screen centre at x
    // 960, the frame centre at 400 and the dialog at 40, it moves to 600.
    dialog->move(screen->geometry().center() - dialog->frameGeometry().center() + dialog->pos());
}

// Marking the list as listed means that deleteUnlistedCommand() will not delete it when the dialog
// is cancelled. The list must not be null.
EditingSnapshot takeListSnapshot(dmsPassport* list)
{
    constexpr int kListType = 1041;
    EditingSnapshot snapshot = takeEditingSnapshot(list, kListType);
    snapshot.savedName = list->GetName();
    snapshot.wasListed = true;
    return snapshot;
}

void leaveEditingDialog(QWidget* dialog, bool ended)
{
    dropPickTarget(dialog);
    // The child widgets are destroyed after the derived dialog's destructor has run and may still
    // emit signals, such as a line edit losing its focus. Cutting the connections keeps those from
    // reaching a half-destroyed dialog.
    for (QObject* child : dialog->findChildren<QObject*>())
        QObject::disconnect(child, nullptr, dialog, nullptr);
    if (!ended)
        endCommandEditing();
}

void connectSettingsSelection(QObject* context, QTableView* view, std::vector<QTableView*> others, TableModel* model)
{
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, context, [view, others] {
        // Also runs when a selection is cleared; returning here leaves the other tables'
        // selections alone.
        if (!view->selectionModel() || !view->selectionModel()->hasSelection())
            return;
        for (QTableView* other : others) {
            // Blocks the signals of the other selection model, so clearing it does not start that
            // table's own handler.
            const QSignalBlocker block(other->selectionModel());
            other->selectionModel()->clear();
        }
        extendSelectionToRows(view);
    });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, context,
                     [model](const QModelIndex& current) { model->requestPick(current); });
}

void closeEditingDialog(QDialog* dialog, bool& ended, int result)
{
    dropPickTarget(dialog);
    if (!ended) {
        // Set before the session is ended, so a nested call or the destructor does not end it a
        // second time.
        ended = true;
        endCommandEditing();
    }
    // The qualified call avoids the virtual done(), which leads back here and would recurse
    // without end.
    dialog->QDialog::done(result);
    dialog->setParent(nullptr);
    // The dialog is often still running one of its own slots at this point, so it is deleted only
    // when control returns to the event loop.
    dialog->deleteLater();
}

void addSettingsRowButtons(QWidget* parent, QHBoxLayout* row, const QString& side, const char* const (&tips)[4],
                           QPushButton* (&buttons)[4])
{
    const char* icons[] = {":/icons/add.png", ":/icons/move_up.png", ":/icons/move_down.png", ":/icons/remove.png"};
    const char* verbs[] = {"append", "up", "down", "remove"};
    // The index links icon, verb and tooltip, and connectSettingsRowButtons() picks the action by
    // the same number, so the order must match there. With side "input", button 0 is named
    // button_input_append.
    for (int b = 0; b < 4; ++b) {
        auto* button = new QPushButton(parent);
        button->setObjectName(QStringLiteral("button_%1_%2").arg(side, QString::fromUtf8(verbs[b])));
        button->setFixedSize(28, 28);
        button->setIcon(QIcon(QString::fromUtf8(icons[b])));
        button->setIconSize(QSize(24, 24));
        button->setToolTip(QString::fromUtf8(tips[b]));
        row->addWidget(button);
        buttons[b] = button;
    }
}

void addSettingsAcceptReject(QWidget* dialog, QHBoxLayout* row, QPushButton*& accept, QPushButton*& reject)
{
    row->addStretch();
    accept = new QPushButton(QStringLiteral("Да"), dialog);
    accept->setObjectName(QStringLiteral("button_accept"));
    accept->setDefault(true);
    accept->setAutoDefault(true);
    accept->setMinimumHeight(26);
    reject = new QPushButton(QStringLiteral("Отмена"), dialog);
    reject->setObjectName(QStringLiteral("button_reject"));
    // Keeps Enter from pressing this button just because it has the focus; Enter goes to the
    // default button instead.
    reject->setAutoDefault(false);
    reject->setMinimumHeight(26);
    row->addWidget(accept);
    row->addWidget(reject);
}

void connectSettingsRowButtons(QObject* context, QPushButton* const (&buttons)[4], QTableView* view,
                               TextDelegate* delegate)
{
    for (int b = 0; b < 4; ++b)
        QObject::connect(buttons[b], &QPushButton::clicked, context, [view, delegate, b] {
            // Text still being typed in a cell has to reach the model before rows are added, moved
            // or removed, or it could be lost or end up in another row.
            commitOpenEditors(delegate);
            switch (b) {
            case 0: appendTableModelRow(view); break;
            case 1: moveTableModelRowsUp(view); break;
            case 2: moveTableModelRowsDown(view); break;
            default: removeTableModelRows(view); break;
            }
        });
}

namespace {
// A single page shared by the dialogs; a later call to openSettingsHelp() replaces it.
QString& lastPage()
{
    static QString page;
    return page;
}
}  // namespace

void openSettingsHelp(const QString& key, const QString& page)
{
    Q_UNUSED(key);
    lastPage() = page;
}

QString lastSettingsHelpPage() { return lastPage(); }

void rollBackToSnapshot(dmsPassport* object, const EditingSnapshot& snapshot)
{
    if (!object)
        return;
    const std::uint64_t kept = messageCount();
    // Goes from the last slot down to the first one added since the snapshot: with 3 saved objects
    // and 5 slots, slots 4 and 3 are emptied. The slot is cleared before its object is deleted, so
    // the owner does not point to a deleted object. Named objects are only detached.
    for (int slot = object->SlotCount() - 1; slot >= static_cast<int>(snapshot.savedSubObjects.size()); --slot) {
        dmsPassport* added = object->GetParamRaw(slot);
        if (!added)
            continue;
        object->SetParam(slot, nullptr);
        if (added->IsUnnamed())
            deleteObjectTree(added);
    }
    finishCommandEdits(object, snapshot, false, {});
    // Drops the messages logged during the rollback, so a later look at the last message finds
    // what was there before it.
    if (messageCount() > kept)
        truncateMessages(kept);
}

// Builds the two levels that a list parameter consists of: an enum list in the owner's slot and a
// plain list in the enum list's slot 0. The caller fills the plain list and then has to update
// both, the plain one first.
std::pair<dmsEnumList*, dmsList*> attachItemListParameter(dmsPassport* owner, int slot)
{
    auto* list = new dmsEnumList(1);
    registerSubObject(list, owner, false);
    owner->SetParam(slot, list);
    auto* items = new dmsList(5, 1);
    registerSubObject(items, list, false);
    list->SetParam(0, items);
    return {list, items};
}

std::vector<dmsPassport*> listedObjects()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return {};
    return {store->objectList.Objects().begin(), store->objectList.Objects().end()};
}

void deleteObjectsMadeSince(const std::vector<dmsPassport*>& before, const dmsPassport* kept)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return;
    // Works from the back of the list of new objects, skipping the kept one and those that are not
    // listed.
    std::vector<dmsPassport*> made = newListObjects(before);
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (*it != kept && (*it)->IsListed())
            store->DeleteObject(*it);
}

dmsPassport* mainDynamicsCommand()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return nullptr;
    // The type of the object decides, not its name; the first match counts, and null means that no
    // such command is active.
    for (dmsPassport* setting : store->activeSettings)
        if (dynamic_cast<dmsComDynamics*>(setting))
            return setting;
    return nullptr;
}

void setMainDynamicsCommand(dmsPassport* command, bool on)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !command)
        return;
    if (on) {
        // The previous command is removed first so that the two are not active together. Switching
        // off removes just the given command and leaves another main command in place.
        if (dmsPassport* previous = mainDynamicsCommand(); previous && previous != command)
            store->RemoveActiveSetting(previous);
        store->SetActiveSetting(command);
    } else {
        store->RemoveActiveSetting(command);
    }
    // Published once after the change is complete, so the state between removal and setting is not
    // announced from here.
    store->PublishActiveSettings();
}

}  // namespace vd::window
