// What the settings dialogs of this folder share: the two unit filters of their fields, the text of the message
// logged last, the error dialog of a refused save, the help pages and the frame's main dynamics command.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include <initializer_list>

#include <utility>
#include <vector>

#include "base/Unit.h"

class QDialog;
class QHBoxLayout;
class QObject;
class QPushButton;
class QTableView;
class QWidget;
class dmsEnumList;
class dmsList;
class dmsPassport;

namespace vd::window {
struct EditingSnapshot;
}

namespace vd::window {

class ErrorDialog;
class TableModel;
class TextDelegate;

// The filter of plain fields (every exponent 0) and of time fields (time exponent 1, quantity code 3).
Unit dimensionlessUnit();
Unit timeUnit();

// The message logged last as dialog text, without its prefix ("E: ").
QString lastLoggedReason();

// Shows a modeless error dialog, a child of the dialog, with the caption and the details; the dialog deletes
// itself when it is closed.
ErrorDialog* showSaveError(QWidget* dialog, const QString& caption, const QString& details);

// The problems that keep a command dialog from saving: the errors of its fields, in the given order, then the
// messages of the tables that fail their checks. An error dialog "Не удалось сохранить данные команды:" shows
// them, one a line; none (and nothing shown) when there are none.
ErrorDialog* showSaveProblems(QWidget* dialog, const QHash<QWidget*, QString>& fieldErrors,
                              std::initializer_list<QWidget*> fields, std::initializer_list<TableModel*> tables);

// The end of a command's save: its edits are finished as one change and committed. A refused change deletes what
// the attempt made and shows why (showRefusedCommandSave), the error dialog going into lastError; false then.
bool commitCommandSave(QWidget* dialog, dmsPassport* command, const EditingSnapshot& snapshot,
                       const std::vector<dmsPassport*>& before, QPointer<ErrorDialog>& lastError);

// After a refused save of a command: the objects the attempt made are deleted (deleteObjectsMadeSince) and the
// error dialog shows "Не удалось сохранить данные команды:" with the reason logged before.
ErrorDialog* showRefusedCommandSave(QWidget* dialog, const std::vector<dmsPassport*>& before, const dmsPassport* kept);

// On reject: a command the model's list did not hold when the dialog opened is deleted, unless its editing has
// ended; true when it was deleted.
bool deleteUnlistedCommand(dmsPassport* command, const EditingSnapshot& snapshot, bool ended);

// What a settings dialog's destructor does: it stops taking project picks (dropPickTarget), its children's
// connections to it are cut (their last signals reach no half-destroyed dialog) and its editing ends unless it has.
void leaveEditingDialog(QWidget* dialog, bool ended);

// Connects a settings table's selection: a change takes whole rows and clears the other tables' selections
// (their signals blocked); a new current cell asks the frame for a pick into it.
void connectSettingsSelection(QObject* context, QTableView* view, std::vector<QTableView*> others, TableModel* model);

// What a settings dialog does on done: it stops taking project picks (dropPickTarget), its editing ends once
// (endCommandEditing), it closes with the result as a plain dialog does, leaves its parent and deletes itself later.
void closeEditingDialog(QDialog* dialog, bool& ended, int result);

// The add, up, down and remove buttons under a settings table: 28 by 28 with their icons, named
// "button_<side>_append", "_up", "_down" and "_remove", carrying the tips in that order, added to `row` in turn.
void addSettingsRowButtons(QWidget* parent, QHBoxLayout* row, const QString& side, const char* const (&tips)[4],
                           QPushButton* (&buttons)[4]);

// The "Да" (the default button) and "Отмена" buttons of a settings dialog, named "button_accept" and
// "button_reject", right-aligned in the row.
void addSettingsAcceptReject(QWidget* dialog, QHBoxLayout* row, QPushButton*& accept, QPushButton*& reject);

// Connects those buttons: each first commits the delegate's open editors, then adds a row to the table, moves the
// selected rows up or down, or removes them.
void connectSettingsRowButtons(QObject* context, QPushButton* const (&buttons)[4], QTableView* view,
                               TextDelegate* delegate);

// Centres a dialog on the screen that shows the middle of the frame (the primary one without it); a screen smaller
// than the designed size (1366 x 768) gets the dialog within its free area, the pages scrolling.
void fitToFrameScreen(QWidget* dialog);

// The snapshot of a list that a list dialog edits: its name kept, the list counted as listed.
EditingSnapshot takeListSnapshot(dmsPassport* list);

// Where the settings dialogs hand their help page; by default the last request is only recorded.
void openSettingsHelp(const QString& key, const QString& page);
QString lastSettingsHelpPage();

// Rolls the object back to the snapshot (as the commit's rollback does) and also empties the slots the snapshot
// does not know (added since it was taken), deleting their unnamed objects. The messages logged meanwhile are
// dropped, so that the message of the failure stays the last one.
void rollBackToSnapshot(dmsPassport* object, const EditingSnapshot& snapshot);

// A new enumeration list in the slot holding a new plain list, as model text makes it: its elements are aliases of
// the items, so that unnamed items (values typed into a table, elements made for the rows) stay unnamed and are
// written where they are used.
std::pair<dmsEnumList*, dmsList*> attachItemListParameter(dmsPassport* owner, int slot);

// The objects of the model object list, in order (what a write attempt starts from).
std::vector<dmsPassport*> listedObjects();
// Deletes, last first, the objects listed now that the list did not hold before, but the kept one: what a refused
// attempt made and its rollback left behind (objects a list registered under its element names count as named
// and so escape the rollback).
void deleteObjectsMadeSince(const std::vector<dmsPassport*>& before, const dmsPassport* kept);

// The project's main dynamics command: the active setting that is a dynamics command (none without a store).
dmsPassport* mainDynamicsCommand();
// Makes the command the main one (the previous main command leaves the active settings), or, off, takes it out of
// the active settings; the main command becomes none only when it was this one.
void setMainDynamicsCommand(dmsPassport* command, bool on);

}  // namespace vd::window
