// Pieces that the analysis command dialogs build alike: the name and command rows at their top, their tables of
// parameters with the row buttons, the calculation settings group, the accept and reject row at their foot, the
// reports of failing cells, the tab order, how a table's selection announces a pick to the main frame and takes the
// picked object back, and the parts of the builders of one list item.
#pragma once

#include <QItemSelectionModel>
#include <QModelIndex>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QToolButton>

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "shell/platform/QtBridge.h"

class dmsList;
class dmsPassport;
class QAbstractSpinBox;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDialog;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QSpacerItem;
class QSpinBox;
class QTabWidget;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace vd::window {

struct BoundRow;
class ModelOutput;

// A 28x28 tool button with a 24x24 icon from the resources.
QToolButton* toolButton(QWidget* parent, const QString& name, const char* icon, const QString& tip);
QToolButton* toolButton(QWidget* parent, const char* name, const char* icon, const QString& tip);

// The usual names of the add, up, down and remove buttons after their table's prefix, and the underscored ones.
inline constexpr const char* kRowButtonSuffixes[4] = {"Add", "Up", "Down", "Remove"};
inline constexpr const char* kUnderscoredRowButtonSuffixes[4] = {"_append", "_up", "_down", "_remove"};

// A push button with the text, at least 26 high.
QPushButton* pushButton(QWidget* parent, const char* name, const QString& text);

// The tips of the add, up, down and remove buttons of a table of parameters, of sensors and of rules.
using RowButtonTips = QString[4];
const RowButtonTips& parameterRowTips();
const RowButtonTips& sensorRowTips();
const RowButtonTips& ruleRowTips();
const RowButtonTips& frequencyRowTips();

// A right-aligned row of the add, up, down and remove buttons (named prefix + the four suffixes, carrying the four
// tips in that order), added to `into`.
void addRowButtons(QWidget* parent, QBoxLayout* into, QToolButton* (&buttons)[4], const QString& prefix,
                   const char* const (&suffixes)[4], const RowButtonTips& tips);

// The grid at the top of an analysis dialog: "Имя команды:" over the command name field (named "command") and
// "Выполняемая команда:" over the chooser of the command to run (named "outCommand").
void addNameAndCommandRows(QWidget* dialog, QBoxLayout* main, QLineEdit*& name, QComboBox*& command);

// A grid of labelled fields added to `main`: each label in the first column, its field (at least 26 high) in the
// stretching second, one row each in turn.
void addLabelledRows(QWidget* dialog, QBoxLayout* main, const std::vector<std::pair<QString, QWidget*>>& rows);

// A row of "<label>" (named labelName) and the command name field (named "command"), added to `main`.
QLineEdit* addCommandNameRow(QWidget* dialog, QBoxLayout* main, const QString& label, const char* labelName);

// A table of parameters in a group box, above its add, up, down and remove buttons (named prefix + the four
// suffixes, with the tips of a parameter table); the group goes into `main` with stretch 1 and is returned.
QGroupBox* addParameterTableGroup(QWidget* dialog, QBoxLayout* main, const QString& title, const char* tableName,
                                  QTableView*& table, QToolButton* (&buttons)[4], const QString& prefix,
                                  const char* const (&suffixes)[4] = kRowButtonSuffixes);

// A table in a box of its own above its row buttons: add, up, down and remove, named prefix + "Add", "Up",
// "Down", "Remove" and carrying the four tips in that order. The box goes into `into` and is returned.
QWidget* addTableWithRowButtons(QWidget* parent, QLayout* into, QTableView*& table, QToolButton* (&buttons)[4],
                                const char* tableName, const QString& prefix, const QString (&tips)[4]);

// A tab of `tabs` titled `title` holding a table above its row buttons, as addTableWithRowButtons makes them.
void addTableTab(QTabWidget* tabs, const QString& title, QTableView*& table, QToolButton* (&buttons)[4],
                 const char* tableName, const QString& prefix, const RowButtonTips& tips);

// Sets the tab order along the widgets, in turn.
void chainTabOrder(const std::vector<QWidget*>& order);

// The tab order of a dialog with three tables, the last two on tabs: the leading widgets, each table with its
// buttons (the tab bar before the second table), then the trailing widgets.
void chainThreeTableTabOrder(std::vector<QWidget*> order, QTableView* const (&tables)[3],
                             QToolButton* const (&buttons)[3][4], QTabWidget* tabs, std::vector<QWidget*> tail);

// The "Да" (default) and "Отмена" buttons, right-aligned in a row added to `main`, clicked into the dialog's
// accept and reject. The row is returned for a caller that names it.
QHBoxLayout* addAcceptRejectRow(QDialog* dialog, QBoxLayout* main, QPushButton*& accept, QPushButton*& reject,
                                const QString& acceptName = QStringLiteral("button_accept"),
                                const QString& rejectName = QStringLiteral("button_reject"));

// Sends a message to every window of the main frame, when there is one.
void broadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam);

// Appends a non-empty line to a report, one line a row.
void addLine(QString& report, const QString& line);

// Adds a failing cell to the lines of a table's report: the heading first, then "Строка r, столбец c: " and the
// empty text for an empty cell or the cell's tip otherwise. A valid or not applicable cell adds nothing.
void addCell(QString& lines, const QString& heading, int row, int column, int status, const QString& emptyText);

// The report of a table of bound rows under its heading: a cell of the first column that is empty takes
// `nameEmptyText`, the value cells "Необходимо указать значение скаляра". Empty when every cell passes.
// With oneSidedBounds a row may leave one of its two value cells empty (a constraint bounded on one side).
QString boundRowsReport(const std::vector<BoundRow>& rows, const QString& heading, const QString& nameEmptyText,
                        bool oneSidedBounds = false);

// The plain list of items that a list parameter holds in its first slot, or none.
dmsList* listItems(dmsPassport* list);

// Asks the main frame for a pick into a design-variable table: a value scalar into its name column (0), any
// scalar within the pick limit into the others.
void announceScalarPick(int column, int pickLimit);

// Asks the main frame for a pick of a defined sensor within the pick limit.
void announceSensorPick(int pickLimit);

// Widens the selection of a table to whole rows and clears the other table's; false, and nothing done, when the
// table has no selection.
bool takeRowSelection(QTableView* table, QTableView* other);

// A selection in a table of scalars or of sensors, next to another table: the rows are taken (takeRowSelection)
// and the pick that the table's current cell takes is announced.
void selectScalarRows(QTableView* table, QTableView* other, int pickLimit);
void selectSensorRows(QTableView* table, QTableView* other, int pickLimit);

// The current cell of a table of scalars that a picked object goes into: invalid unless the object is a scalar
// and the cell one of the table's own model.
QModelIndex scalarPickCell(QTableView* table, dmsPassport* object);

// A picked sensor into the current cell of a table of output sensors, which takes the focus; nothing for an
// object of another type or without a current cell.
void pickIntoOutputTable(QTableView* table, ModelOutput* model, dmsPassport* object);

// Selects whole rows in one of three tables and clears the other two, then announces the pick that the current
// cell takes. The first table holds design variables; the other two a sensor in the first column and scalars in
// the rest.
void selectInTables(QTableView* const (&tables)[3], int table, int pickLimit);

// Where a picked object goes among the same three tables: the current cell of the first table with a selection,
// when the object's type fits it (a scalar into the design variables and into all but the first column of the
// others, a sensor into their first column). table is -1 when the pick goes nowhere.
struct PickTarget {
    int table = -1;
    QModelIndex index;
};
PickTarget pickTargetInTables(QTableView* const (&tables)[3], dmsPassport* object);

// After a pick into a cell: the table takes the focus and keeps the cell selected.
void focusPickedCell(QTableView* table, const QModelIndex& index);

// Enables or disables a table together with its row buttons.
void setTableEnabled(QTableView* table, QToolButton* const (&buttons)[4], bool enabled);

// Makes a field read-only or editable and restyles it: the style sheet draws the two states apart.
void setReadOnlyRestyled(QAbstractSpinBox* field, bool readOnly);
void setReadOnlyRestyled(QLineEdit* field, bool readOnly);

// Connects the add, up, down and remove buttons of a table to the dialog's slots for them.
template <class Dialog>
void connectRowButtons(QToolButton* const (&buttons)[4], Dialog* dialog, void (Dialog::*append)(), void (Dialog::*up)(),
                       void (Dialog::*down)(), void (Dialog::*remove)())
{
    void (Dialog::*handlers[4])() = {append, up, down, remove};
    for (int b = 0; b < 4; ++b)
        QObject::connect(buttons[b], &QToolButton::clicked, dialog, handlers[b]);
}

// A dialog's slot taking no argument.
template <class Dialog>
using DialogSlot = void (Dialog::*)();

// Connects three tables to the dialog's slots: a change of the selection of table t to select[t], its add, up,
// down and remove buttons to rows[t], in that order.
template <class Dialog>
void connectThreeTables(QTableView* const (&tables)[3], QToolButton* const (&buttons)[3][4], Dialog* dialog,
                        const std::type_identity_t<DialogSlot<Dialog>> (&select)[3],
                        const std::type_identity_t<DialogSlot<Dialog>> (&rows)[3][4])
{
    for (int t = 0; t < 3; ++t) {
        QObject::connect(tables[t]->selectionModel(), &QItemSelectionModel::selectionChanged, dialog, select[t]);
        for (int b = 0; b < 4; ++b)
            QObject::connect(buttons[t][b], &QToolButton::clicked, dialog, rows[t][b]);
    }
}

// The parts of the builders of one list item (a range on a logarithmic scale, a range with a uniform step, a list
// or one value; kinds 0 to 3). The row at the top: "Тип элемента:" and the chooser of the kind (named "element"),
// `spacing` apart.
QComboBox* addItemKindRow(QWidget* dialog, QBoxLayout* main, int spacing, const QStringList& kinds);

// The "Параметры элемента" group (named "groupBox") with its column layout and, first in it, the grid of the
// fields. The group is not yet added to the dialog's layout.
QGroupBox* addItemGroup(QWidget* dialog, QVBoxLayout*& layout, QGridLayout*& grid);

// A line of the grid: its label (named when labelName is given) and its field.
QLineEdit* addItemLine(QGridLayout* grid, QWidget* parent, int row, QLabel*& label, const QString& text,
                       const char* name, const char* labelName = nullptr);

// The line of "Число шагов за декаду:" (label named when labelName is given), a count from 1 to 1000 named "nstep".
QSpinBox* addStepsPerDecadeLine(QGridLayout* grid, QWidget* parent, int row, QLabel*& label,
                                const char* labelName = nullptr);

// The foot of a builder: "Заменить все" (accepting the dialog) on the left, "Добавить" and "Отмена" (rejecting it)
// on the right, named as given in that order.
struct ItemBuilderButtons {
    QPushButton* replaceAll = nullptr;
    QPushButton* append = nullptr;
    QPushButton* cancel = nullptr;
};
ItemBuilderButtons addItemBuilderButtons(QDialog* dialog, QBoxLayout* main, const char* const (&names)[3]);

// Shows the fields of the kind with their labels and hides the others: the value (one value), the start and end
// (both ranges), the step (the uniform range), the steps per decade (the logarithmic range) and the list with its
// buttons (the list); the spacer takes the list's room when it is hidden.
void showItemFields(int kind, QWidget* const (&fields)[5], QLabel* const (&labels)[5], QTableView* table,
                    QToolButton* const (&buttons)[4], QSpacerItem* spacer, QLayout* layout);

// Gives the focus to the first field of the kind (the start of a range, the value), its text selected.
void focusItemField(int kind, QLineEdit* start, QLineEdit* value);

// Connects the frame's picks to the dialog's slot, and the frame's modification state to the accept button, which
// is disabled while the model is being changed; nothing without the frame's event handler.
template <class Dialog>
void connectFrameEvents(Dialog* dialog, std::type_identity_t<void (Dialog::*)(dmsPassport*)> pick, QPushButton* accept)
{
    if (EventHandler* handler = eventHandler()) {
        // With several command dialogs open, a pick goes to the one the user works in.
        QObject::connect(handler, &EventHandler::pickedObject, dialog, [dialog, pick](dmsPassport* object) {
            if (dialog->takesPicks())
                (dialog->*pick)(object);
        });
        QObject::connect(handler, &EventHandler::modificationChanged, accept, &QWidget::setDisabled);
    }
}

// The "Настройки расчета" group of an iterative analysis: the relative error, the iteration limit and an optional
// count that its check box makes editable. Both counts run from 1 to `limit`.
struct CalculationSettings {
    QLineEdit* precision = nullptr;
    QSpinBox* iterations = nullptr;
    QCheckBox* check = nullptr;
    QSpinBox* count = nullptr;
};
CalculationSettings addCalculationSettings(QWidget* dialog, QBoxLayout* main, int limit, const QString& checkText,
                                           const char* checkName, const char* countName, int countValue);

}  // namespace vd::window
