#include "PrePostUI/dlgs/commands/RowFunctions.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMetaType>
#include <QTableView>
#include <QVariant>

#include "PrePostUI/dlgs/tables/BasicItemModel.h"
#include "PrePostUI/dlgs/tables/ComboDelegate.h"

namespace vd::window {

namespace {

BasicItemModel* basicModel(QAbstractItemView* view)
{
    return view ? qobject_cast<BasicItemModel*>(view->model()) : nullptr;
}

}  // namespace

void appendTableRow(QAbstractItemView* view)
{
    BasicItemModel* model = basicModel(view);
    if (!model)
        return;
    const int row = model->appendEmptyRow();
    view->setFocus(Qt::OtherFocusReason);
    const QModelIndex index = model->index(row, 0);
    view->setCurrentIndex(index);
    if (index.isValid())
        view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void removeTableRows(QAbstractItemView* view)
{
    BasicItemModel* model = basicModel(view);
    if (!model || !view->selectionModel() || !view->selectionModel()->hasSelection())
        return;
    QModelIndex current = view->selectionModel()->currentIndex();
    QModelIndexList rows = selectedRowsOrCurrent(view);
    model->removeSelectedRows(current, rows);
    view->setFocus(Qt::OtherFocusReason);
    if (model->rowCount() > 0 && current.isValid()) {
        view->selectionModel()->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    }
}

namespace {

template <class Move>
void moveRows(QAbstractItemView* view, Move move)
{
    BasicItemModel* model = basicModel(view);
    if (!model || !view->selectionModel() || !view->selectionModel()->hasSelection())
        return;
    QModelIndex current = view->selectionModel()->currentIndex();
    QModelIndexList rows = view->selectionModel()->selectedRows(0);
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
    const qsizetype fullRows = view->selectionModel()->selectedRows(0).size();
    if (view->model()->columnCount() * fullRows != selected.size())
        reselectRows(view, selected);
}

void setupTableView(QTableView* view, QAbstractItemModel* model)
{
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void setupListView(QListView* view, QAbstractItemModel* model)
{
    view->setModel(model);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void setComboDelegate(QAbstractItemView* view, int column, const QStringList& texts)
{
    view->setItemDelegateForColumn(column, new ComboDelegate(texts, view));
}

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
