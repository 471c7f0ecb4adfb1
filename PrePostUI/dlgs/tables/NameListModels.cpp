/*
 * Fills, edits, removes and reorders the rows of two single-column lists, with the row algorithms
 * of RowStore.h working on plain row numbers. Every bulk change runs inside a model reset, after
 * which old indexes no longer count. The remove and move methods therefore take the current index
 * and the selection by reference and write back positions that fit the changed table. In ModelList
 * the names must be set before appendRows or setData is used, because both test numbers against
 * them and accept nothing while the list of names is empty.
 */
#include "PrePostUI/dlgs/tables/NameListModels.h"

#include <algorithm>

#include "PrePostUI/dlgs/tables/CellLook.h"
#include "PrePostUI/dlgs/tables/RowStore.h"

namespace vd::window {

namespace {

// Keeps the order and the duplicates of the indexes; the row algorithms sort and drop repeats
// themselves.
std::vector<int> rowsOf(const QModelIndexList& indexes)
{
    std::vector<int> out;
    for (const QModelIndex& index : indexes)
        out.push_back(index.row());
    return out;
}

// Shared removal for both lists. The reset calls come in as callables because beginResetModel and
// endResetModel are protected members that a free function cannot reach.
template <class Model, class Row, class Begin, class End>
void removeRowsOf(Model& model, std::vector<Row>& store, QModelIndex& current, QModelIndexList& selection, Begin begin,
                  End end)
{
    const std::vector<int> marked = rows::withEndMark(rowsOf(selection), static_cast<int>(store.size()));
    // The end mark is always present, so a single entry means no valid row was selected; current
    // and selection then stay as they were.
    if (marked.size() < 2)
        return;
    begin();
    rows::removeMarkedRows(store, marked);
    end();
    // The size is read after the removal. With rows 1 and 3 of five selected, marked is {1, 3, 5},
    // three rows remain and row 1 becomes current; with rows 3 and 4 it is min(3, 2) = 2.
    const int target = rows::rowAfterRemoval(marked.front(), static_cast<int>(store.size()));
    current = target >= 0 ? model.index(target, 0) : QModelIndex();
    selection.clear();
}

}  // namespace

// ---- ModelList ----

void ModelList::setRows(std::vector<int> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// The row of each foreign index is itself taken as the number of a name, so the other view has to
// list the names in the order of names_. With five names, rows 4, 1, 7 append 1 and 4.
void ModelList::appendRows(QModelIndexList indexes)
{
    std::sort(indexes.begin(), indexes.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    beginResetModel();
    for (const QModelIndex& index : indexes)
        if (index.row() >= 0 && index.row() < names_.size())
            rows_.push_back(index.row());
    endResetModel();
}

int ModelList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ModelList::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant ModelList::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int number = rows_[static_cast<std::size_t>(index.row())];
    // value() gives an empty string for a number outside the names, which matters because setRows
    // takes its numbers unchecked.
    if (role == Qt::DisplayRole)
        return names_.value(number);
    if (role == Qt::EditRole)
        return number;
    return {};
}

bool ModelList::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    bool isNumber = false;
    const int number = value.toInt(&isNumber);
    // The cell takes the number of a name, not its text: a value that does not convert to an
    // integer is refused and the row keeps its old number.
    if (!isNumber || number < 0 || number >= names_.size())
        return false;
    rows_[static_cast<std::size_t>(index.row())] = number;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ModelList::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (cellsEditable_)
        flags |= Qt::ItemIsEditable;
    return flags;
}

void ModelList::removeSelectedRows(QModelIndex& current, QModelIndexList& rows)
{
    removeRowsOf(
        *this, rows_, current, rows, [this] { beginResetModel(); }, [this] { endResetModel(); });
}

void ModelList::moveSelectedRowsUp(QModelIndex& current, QModelIndexList& selection)
{
    beginResetModel();
    // The move is all or nothing. Rows 2 and 3 of A B C D E give A C D B E, and the selection
    // below becomes rows 1 and 2.
    const bool moved = rows::moveRowsUp(rows_, rowsOf(selection));
    endResetModel();
    if (!moved)
        return;
    // The loop variable hides the method index(), hence the explicit this.
    for (QModelIndex& index : selection)
        index = this->index(index.row() - 1, index.column());
    if (current.isValid())
        current = index(current.row() - 1, current.column());
}

void ModelList::moveSelectedRowsDown(QModelIndex& current, QModelIndexList& selection)
{
    beginResetModel();
    // The mirror case: rows 1 and 2 of A B C D E give A D B C E, and the selection follows to rows
    // 2 and 3.
    const bool moved = rows::moveRowsDown(rows_, rowsOf(selection));
    endResetModel();
    if (!moved)
        return;
    for (QModelIndex& index : selection)
        index = this->index(index.row() + 1, index.column());
    if (current.isValid())
        current = index(current.row() + 1, current.column());
}

// ---- ModelObjects ----

void ModelObjects::setRows(std::vector<ObjectRow>& rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    // A moved-from vector has no guaranteed content, so the promised empty state is set
    // explicitly.
    rows.clear();
    endResetModel();
}

int ModelObjects::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ModelObjects::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant ModelObjects::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const ObjectRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: return row.fullName;
    case Qt::DecorationRole: return row.icon;
    case Qt::BackgroundRole: return isEditable() ? QVariant() : cellBackground(19);
    case Qt::ForegroundRole: return isEditable() ? QVariant() : cellForeground(19);
    default: return {};
    }
}

QVariant ModelObjects::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::ForegroundRole)
        return isEditable() ? QVariant() : cellForeground(19);
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    return section == 0 ? QVariant(title_) : QVariant();
}

Qt::ItemFlags ModelObjects::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// Does nothing while the list is not editable. A row holds a plain pointer, so removing it drops
// the record and leaves the object itself alone.
void ModelObjects::removeSelectedRows(QModelIndex& current, QModelIndexList& rows)
{
    if (isEditable())
        removeRowsOf(
            *this, rows_, current, rows, [this] { beginResetModel(); }, [this] { endResetModel(); });
}

}  // namespace vd::window
