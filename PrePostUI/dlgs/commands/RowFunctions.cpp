/*
 * Row editing on item views runs through two parallel sets of helpers, one for views over a
 * BasicItemModel and one for views over a TableModel; a null view or another model class makes
 * them do nothing. Removing and moving read the selection and the current index first, let the
 * model change its rows, then rebuild the selection and give the view the focus. The
 * BasicItemModel set also stores the text of an open cell editor before it touches the rows. The
 * remaining functions set up how views look and scroll, install combo delegates and read widget
 * properties by strict type.
 */
#include "PrePostUI/dlgs/commands/RowFunctions.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMetaType>
#include <QTableView>
#include <QVariant>

#include "PrePostUI/dlgs/tables/BasicItemModel.h"
#include "PrePostUI/dlgs/tables/ComboDelegate.h"
#include "PrePostUI/dlgs/tables/TableModel.h"

#include <climits>
#include <set>

namespace vd::window {

namespace {

// qobject_cast gives null for a model of another class, so a caller's single null test covers both
// a missing view and an unsuitable model; after it the view can be used unchecked.
BasicItemModel* basicModel(QAbstractItemView* view)
{
    return view ? qobject_cast<BasicItemModel*>(view->model()) : nullptr;
}

// Hands the text of a cell editor that is still open to the model first: the row buttons do not take the focus, and
// the models move and remove rows inside a reset, which closes the editor without storing what was typed.
void commitOpenEditor(QAbstractItemView* view)
{
    const QModelIndex index = view->currentIndex();
    if (!index.isValid())
        return;
    // While the current cell is being edited, indexWidget gives its editor; otherwise there is
    // usually none and nothing is emitted. The view answers commitData by having the delegate
    // write the editor's content into the model.
    QWidget* editor = view->indexWidget(index);
    QAbstractItemDelegate* delegate = view->itemDelegateForIndex(index);
    if (editor && delegate)
        emit delegate->commitData(editor);
}

}  // namespace

void appendTableRow(QAbstractItemView* view)
{
    BasicItemModel* model = basicModel(view);
    if (!model)
        return;
    commitOpenEditor(view);
    const int row = model->appendEmptyRow();
    view->setFocus(Qt::OtherFocusReason);
    const QModelIndex index = model->index(row, 0);
    view->setCurrentIndex(index);
    // If the model took no new row, the index is invalid and there is nothing to select. Otherwise
    // the whole new row becomes the only selection.
    if (index.isValid())
        view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void removeTableRows(QAbstractItemView* view)
{
    BasicItemModel* model = basicModel(view);
    if (!model || !view->selectionModel() || !view->selectionModel()->hasSelection())
        return;
    commitOpenEditor(view);
    // Both are read after the commit and before the removal, because a model reset clears the
    // selection model.
    QModelIndex current = view->selectionModel()->currentIndex();
    QModelIndexList rows = selectedRowsOrCurrent(view);
    model->removeSelectedRows(current, rows);
    view->setFocus(Qt::OtherFocusReason);
    if (model->rowCount() > 0 && current.isValid()) {
        view->selectionModel()->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current index without disturbing the row selection made just before.
        view->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    }
}

namespace {

// Shared body of both directions: move is a pointer to the BasicItemModel method that shifts the
// rows, called with the current index and the row indexes. The selection is rebuilt from those
// same variables afterwards.
template <class Move>
void moveRows(QAbstractItemView* view, Move move)
{
    BasicItemModel* model = basicModel(view);
    if (!model || !view->selectionModel() || !view->selectionModel()->hasSelection())
        return;
    commitOpenEditor(view);
    QModelIndex current = view->selectionModel()->currentIndex();
    QModelIndexList rows = view->selectionModel()->selectedRows(0);
    // selectedRows(0) lists only rows selected in full. With a few loose cells selected it is
    // empty although hasSelection() is true, and the row of the current cell is moved instead.
    if (rows.isEmpty())
        rows.append(view->currentIndex());
    (model->*move)(current, rows);
    reselectRows(view, rows);
    view->selectionModel()->setCurrentIndex(current, QItemSelectionModel::Current);
}

}  // namespace

void moveTableRowsUp(QAbstractItemView* view) { moveRows(view, &BasicItemModel::moveSelectedRowsUp); }

void moveTableRowsDown(QAbstractItemView* view) { moveRows(view, &BasicItemModel::moveSelectedRowsDown); }

QModelIndexList selectedRowsOrCurrent(QAbstractItemView* view)
{
    QModelIndexList rows;
    if (!view || !view->selectionModel())
        return rows;
    rows = view->selectionModel()->selectedRows(0);
    if (rows.isEmpty() && view->currentIndex().isValid())
        rows.append(view->currentIndex());
    return rows;
}

void reselectRows(QAbstractItemView* view, const QModelIndexList& indexes)
{
    if (!view || !view->selectionModel())
        return;
    // Each valid index enters as a one-cell range, and the Rows flag widens it to its row on
    // selecting. An empty list changes nothing but the focus.
    QItemSelection selection;
    for (const QModelIndex& index : indexes)
        if (index.isValid())
            selection.select(index, index);
    view->setFocus(Qt::OtherFocusReason);
    view->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void extendSelectionToRows(QAbstractItemView* view)
{
    if (!view || !view->selectionModel() || !view->model())
        return;
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    if (selected.size() <= 1)
        return;
    // Whole rows account for columns times rows cells. With 3 columns, one full row plus 2 loose
    // cells gives 3 against 5, so the rows are reselected; two full rows give 6 against 6 and the
    // selection is left alone, as it is on a repeated call.
    const qsizetype fullRows = view->selectionModel()->selectedRows(0).size();
    if (view->model()->columnCount() * fullRows != selected.size())
        reselectRows(view, selected);
}

namespace {

TableModel* tableModel(QAbstractItemView* view) { return view ? qobject_cast<TableModel*>(view->model()) : nullptr; }

// Replaces the selection by the given rows shifted by step, dropping those that land outside 0 to
// below - 1. The view must have a model and a selection model. With step 1 and below 5, rows 1 and
// 2 lead to a selection of 2 and 3.
void selectRows(QAbstractItemView* view, const std::set<int>& rows, int step, int below)
{
    QItemSelection selection;
    for (int r : rows)
        if (r + step >= 0 && r + step < below) {
            const QModelIndex index = view->model()->index(r + step, 0);
            selection.select(index, index);
        }
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void moveModelRows(QAbstractItemView* view, int step)
{
    TableModel* model = tableModel(view);
    if (!model)
        return;
    const int n = model->rowCount();
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    if (n == 0 || selected.isEmpty())
        return;
    // The set merges several selected cells of one row, so the row is handed to the model once.
    std::set<int> rows;
    for (const QModelIndex& index : selected) {
        if (step > 0 ? index.row() >= n - 1 : index.row() <= 0)
            return;  // a row at the edge: nothing moves
        if (model->checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid))
            rows.insert(index.row());
    }
    // The row number from before the move is kept; adding step to it later lets the current cell
    // follow its row.
    const QModelIndex current = view->selectionModel()->currentIndex();
    if (step > 0)
        model->moveRowsDown(rows);
    else
        model->moveRowsUp(rows);
    selectRows(view, rows, step, n);
    if (current.isValid() && rows.count(current.row()))
        view->selectionModel()->setCurrentIndex(model->index(current.row() + step, current.column()),
                                                QItemSelectionModel::Select);
    view->setFocus(Qt::OtherFocusReason);
}

}  // namespace

void appendTableModelRow(QAbstractItemView* view)
{
    TableModel* model = tableModel(view);
    // Row counts are int, so a full model is refused before the count could overflow.
    if (!model || model->rowCount() == INT_MAX)
        return;
    // The count before appending is the new row's position: with 4 rows, the new one is row 4.
    const int r = model->rowCount();
    model->appendEmptyRow();
    view->setFocus(Qt::OtherFocusReason);
    view->setCurrentIndex(model->index(r, 0));
    view->selectionModel()->select(model->index(r, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void moveTableModelRowsUp(QAbstractItemView* view) { moveModelRows(view, -1); }

void moveTableModelRowsDown(QAbstractItemView* view) { moveModelRows(view, 1); }

void removeTableModelRows(QAbstractItemView* view)
{
    TableModel* model = tableModel(view);
    if (!model)
        return;
    const int n = model->rowCount();
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    if (n == 0 || selected.isEmpty())
        return;
    // Starting with n, one past the last row, keeps the set from being empty when it goes to the
    // model. No selected cell can have that number, and selectRows drops it as out of range.
    std::set<int> rows{n};
    for (const QModelIndex& index : selected)
        if (model->checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid))
            rows.insert(index.row());
    const QModelIndex current = view->selectionModel()->currentIndex();
    const bool currentRemoved = current.isValid() && rows.count(current.row());
    model->removeRows(rows);
    const int left = model->rowCount();
    selectRows(view, rows, 0, left);
    if (currentRemoved && left > 0) {
        // The current cell goes to the first removed position, or to the last remaining row if
        // that lies past the end: with 3 rows left and 3 as the smallest number in the set, min(2,
        // 3) gives row 2.
        const int target = std::min(left - 1, *rows.begin());
        view->selectionModel()->setCurrentIndex(model->index(target, current.column()),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    view->setFocus(Qt::OtherFocusReason);
}

void setupSettingsTable(QTableView* view, QAbstractItemModel* model)
{
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* header = view->horizontalHeader();
    header->resizeSections(QHeaderView::ResizeToContents);
    // The widest section becomes the minimum for all: contents of 60, 90 and 75 pixels give 90.
    // This has to be measured before the switch to Stretch, which makes the header set the widths
    // itself.
    int widest = 0;
    for (int i = 0; i < header->count(); ++i)
        widest = std::max(widest, header->sectionSize(i));
    header->setMinimumSectionSize(widest);
    header->setSectionResizeMode(QHeaderView::Stretch);
    view->verticalHeader()->setDefaultSectionSize(header->height());
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

namespace {
constexpr int kResizeRows = 64;
constexpr int kRowPadding = 8;
}  // namespace

void setupTableView(QTableView* view, QAbstractItemModel* model)
{
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every row holds one line of text: the rows take the height of one line instead of being measured one by
    // one, and the columns fit the first rows, not every one of a long list (measuring each cell of a thousand
    // rows made a table's first showing take half a second).
    QHeaderView* rows = view->verticalHeader();
    rows->setMinimumSectionSize(1);
    // A font height of 16 gives rows of 24 pixels.
    rows->setDefaultSectionSize(view->fontMetrics().height() + kRowPadding);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setResizeContentsPrecision(kResizeRows);
}

void setupListView(QListView* view, QAbstractItemModel* model)
{
    view->setModel(model);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void setComboDelegate(QAbstractItemView* view, int column, const QStringList& texts)
{
    // A view does not take ownership of a column delegate, so the view is passed to the delegate's
    // constructor as well.
    view->setItemDelegateForColumn(column, new ComboDelegate(texts, view));
}

// The type must match exactly: a property holding the number 1 or the text "true" gives false,
// though QVariant could convert it. A null widget or an unset property gives false too.
bool boolProperty(const QWidget* widget, const char* name)
{
    const QVariant value = widget ? widget->property(name) : QVariant();
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QString stringProperty(const QWidget* widget, const char* name)
{
    const QVariant value = widget ? widget->property(name) : QVariant();
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

}  // namespace vd::window
