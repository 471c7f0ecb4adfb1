/*
 * Serves a flat, one-column list of texts to views and edits it row by row. The read-only state
 * runs through all of it: it greys cells and headers, withholds the edit flag, and turns
 * appending, removing and moving into no-ops. Removing and moving work on the text vector inside a
 * model reset, after which the caller's current index and selection, passed by reference, are
 * rebuilt to follow the rows.
 */
#include "PrePostUI/dlgs/tables/ModelString.h"

#include <QBrush>
#include <QColor>

#include "PrePostUI/dlgs/tables/RowStore.h"

namespace vd::window {

QColor readOnlyBackground() { return QColor(240, 240, 240); }
QColor readOnlyForeground() { return QColor(160, 160, 160); }

ModelString::ModelString(QObject* parent, QString headerText)
    : BasicItemModel(parent), headerText_(std::move(headerText))
{
}

void ModelString::setTexts(std::vector<QString> texts)
{
    if (&texts == &texts_)
        return;
    beginResetModel();
    texts_ = std::move(texts);
    endResetModel();
}

QModelIndex ModelString::index(int row, int column, const QModelIndex& /*parent*/) const
{
    // No range is tested here, so an index may lie outside the list; data() and setData()
    // therefore check row and column themselves.
    return createIndex(row, column);
}

int ModelString::rowCount(const QModelIndex& parent) const
{
    // Items have no children, so a valid parent has no rows; this keeps the list flat for views.
    return parent.isValid() ? 0 : static_cast<int>(texts_.size());
}

int ModelString::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant ModelString::data(const QModelIndex& index, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0 && index.row() >= 0 && index.row() < rowCount())
            return texts_[static_cast<std::size_t>(index.row())];
        return {};
    // An empty QVariant leaves the view's own colour in place.
    case Qt::BackgroundRole: return isEditable() ? QVariant() : QVariant(QBrush(readOnlyBackground()));
    case Qt::ForegroundRole: return isEditable() ? QVariant() : QVariant(QBrush(readOnlyForeground()));
    default: return {};
    }
}

bool ModelString::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || index.column() != 0 || index.row() < 0 ||
        index.row() >= rowCount())
        return false;
    // Editability is not consulted here: flags() keeps views from opening an editor, while a
    // direct call still writes.
    texts_[static_cast<std::size_t>(index.row())] = value.toString();
    emit dataChanged(index, index);
    return true;
}

QVariant ModelString::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::ForegroundRole)
        return isEditable() ? QVariant() : QVariant(QBrush(readOnlyForeground()));
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section == 0 ? QVariant(headerText_) : QVariant();
    // Rows are numbered from 1 for the user, so row 0 is headed "1".
    return QString::number(section + 1);
}

Qt::ItemFlags ModelString::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (isEditable())
        flags |= Qt::ItemIsEditable;
    return flags;
}

int ModelString::appendEmptyRow()
{
    if (!isEditable())
        return -1;
    // Taken before the insertion, the count is the new row's number, which is also returned; a
    // read-only list returns -1.
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    texts_.emplace_back();
    endInsertRows();
    return row;
}

namespace {

std::vector<int> rowsOf(const QModelIndexList& indexes)
{
    // One entry for each index, in the order given: nothing is sorted and duplicates are kept.
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(indexes.size()));
    for (const QModelIndex& index : indexes)
        rows.push_back(index.row());
    return rows;
}

// Every index one row further by step, in the same column.
void shift(QAbstractItemModel* model, QModelIndex& current, QModelIndexList& rows, int step)
{
    // The indexes are rebuilt from their row numbers, since those taken before the reset still
    // point at the old positions.
    for (QModelIndex& index : rows)
        index = model->index(index.row() + step, index.column());
    if (current.isValid())
        current = model->index(current.row() + step, current.column());
}

}  // namespace

void ModelString::removeSelectedRows(QModelIndex& current, QModelIndexList& rows)
{
    if (!isEditable())
        return;
    // The list carries an end mark besides the rows, so fewer than two entries means there is
    // nothing to remove.
    std::vector<int> marked = rows::withEndMark(rowsOf(rows), rowCount());
    if (marked.size() < 2)
        return;
    beginResetModel();
    rows::removeMarkedRows(texts_, marked);
    endResetModel();
    // rowCount() is already the reduced count here, so the target is chosen among the rows that
    // remain.
    const int target = rows::rowAfterRemoval(marked.front(), rowCount());
    if (target >= 0 && current.isValid())
        current = index(target, current.column());
    // The selected rows are gone, so their indexes must not be reused by the caller.
    rows.clear();
}

void ModelString::moveSelectedRowsUp(QModelIndex& current, QModelIndexList& rows)
{
    if (!isEditable())
        return;
    beginResetModel();
    const bool moved = rows::moveRowsUp(texts_, rowsOf(rows));
    endResetModel();
    // The selection follows its texts only if they moved: rows 2 and 3 become 1 and 2, and a
    // refused move leaves the indexes alone.
    if (moved)
        shift(this, current, rows, -1);
}

void ModelString::moveSelectedRowsDown(QModelIndex& current, QModelIndexList& rows)
{
    if (!isEditable())
        return;
    beginResetModel();
    const bool moved = rows::moveRowsDown(texts_, rowsOf(rows));
    endResetModel();
    if (moved)
        shift(this, current, rows, 1);
}

}  // namespace vd::window
