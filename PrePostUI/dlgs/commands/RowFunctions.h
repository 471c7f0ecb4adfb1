// The functions with which the command dialogs work their parameter tables through a view: add, remove and move
// rows (the view's model does the work, see BasicItemModel), widen a cell selection to rows, and give tables and
// lists their common look.
#pragma once

#include <QModelIndexList>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QAbstractItemView;
class QListView;
class QTableView;
class QWidget;

namespace vd::window {

void appendTableRow(QAbstractItemView* view);
void removeTableRows(QAbstractItemView* view);
void moveTableRowsUp(QAbstractItemView* view);
void moveTableRowsDown(QAbstractItemView* view);
// The selected rows (indexes of column 0); the current index alone when none is selected.
QModelIndexList selectedRowsOrCurrent(QAbstractItemView* view);
// Selects the rows of the indexes (the old selection stays) and focuses the view.
void reselectRows(QAbstractItemView* view, const QModelIndexList& indexes);
// Two or more selected cells that are not whole rows become the whole rows.
void extendSelectionToRows(QAbstractItemView* view);

// The settings dialogs' forms of the row operations, for views over a TableModel (nothing for another model). The
// widening of a cell selection is extendSelectionToRows above, which both families share.
void appendTableModelRow(QAbstractItemView* view);
void moveTableModelRowsUp(QAbstractItemView* view);
void moveTableModelRowsDown(QAbstractItemView* view);
void removeTableModelRows(QAbstractItemView* view);
// The settings dialogs' table look: the header sized to its contents once, then stretched with that minimum.
void setupSettingsTable(QTableView* view, QAbstractItemModel* model);

void setupTableView(QTableView* view, QAbstractItemModel* model);
void setupListView(QListView* view, QAbstractItemModel* model);
// Installs a combo editor of the texts for the column; the cell's edit value is the chosen position.
void setComboDelegate(QAbstractItemView* view, int column, const QStringList& texts);

// A widget's dynamic property when it holds a bool (else false) or a string (else empty).
bool boolProperty(const QWidget* widget, const char* name);
QString stringProperty(const QWidget* widget, const char* name);

}  // namespace vd::window
