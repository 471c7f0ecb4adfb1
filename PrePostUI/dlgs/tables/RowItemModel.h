// The common body of the command dialogs' parameter tables: a flat table over a vector of row records, with the
// roles, colours, flags, header numbering and row operations every such table shares. A table model says how many
// columns it has, what a cell shows, its status, its column title and how a typed value is stored and checked.
#pragma once

#include <QBrush>

#include <utility>
#include <vector>

#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "PrePostUI/dlgs/tables/BasicItemModel.h"
#include "PrePostUI/dlgs/tables/CellLook.h"
#include "PrePostUI/dlgs/tables/RowStore.h"

namespace vd::window {

// Row must be movable and default constructible, since emptyRow() and the shrinking after a
// removal both need that. Qt's moc does not support class templates, so Q_OBJECT stands in the
// derived models instead.
template <class Row>
class RowItemModel : public BasicItemModel {
public:
    using BasicItemModel::BasicItemModel;
    using RowType = Row;

    const std::vector<Row>& rows() const { return rows_; }
    // Replaces every row inside one model reset.
    void setRows(std::vector<Row> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    // The switch changes the flags of the cells and the header colour throughout the table, so the
    // whole model is reset rather than single cells announced.
    void setEditable(bool editable) override
    {
        beginResetModel();
        BasicItemModel::setEditable(editable);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : columns();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid))
            return {};
        const Row& row = rows_[static_cast<std::size_t>(index.row())];
        const int column = index.column();
        switch (role) {
        case Qt::DisplayRole: return text(row, column);
        case Qt::EditRole: return editValue(row, column);
        case Qt::ToolTipRole: return QString::fromStdString(cellStatusTip(status(row, column)));
        case Qt::BackgroundRole: return cellBackground(status(row, column));
        case Qt::ForegroundRole: return cellForeground(status(row, column));
        default: return {};
        }
    }

    // True means stored, not valid: a text that fails its check is kept and shown with its status.
    // Neither isEditable() nor the cell's status is asked here, so code that wants to spare fixed
    // cells tests them first.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if ((role != Qt::DisplayRole && role != Qt::EditRole) || !checkIndex(index, CheckIndexOption::IndexIsValid))
            return false;
        store(rows_[static_cast<std::size_t>(index.row())], index.column(), value);
        // The whole row is announced because store() may change other cells' statuses. A new
        // scalar name in ModelParametric, for example, rechecks columns 1 to 3, and all four need
        // repainting.
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columns() - 1));
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::ForegroundRole)
            return isEditable() ? QVariant() : cellForeground(kCellNotApplicable);
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Vertical)
            return QString::number(section + 1);
        // The range test comes first because titleKind() implementations may index an array with
        // the section.
        return section >= 0 && section < columns() ? columnTitle(titleKind(section)) : QVariant();
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        // A cell that is not applicable stays selectable but cannot be opened for editing, even in
        // an editable table.
        if (isEditable() && checkIndex(index, CheckIndexOption::IndexIsValid) &&
            status(rows_[static_cast<std::size_t>(index.row())], index.column()) != kCellNotApplicable)
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    // Returns the number of the new row, or -1 when the table is not editable. The new record does
    // not pass through store(), so its statuses are those emptyRow() gives until a cell is
    // written.
    int appendEmptyRow() override
    {
        if (!isEditable())
            return -1;
        const int n = rowCount();
        // The old row count is the position of the new row, and it must be announced before the
        // vector grows. An insertion, unlike a reset, lets views keep their selection.
        beginInsertRows(QModelIndex(), n, n);
        rows_.push_back(emptyRow());
        endInsertRows();
        return n;
    }

    void removeSelectedRows(QModelIndex& current, QModelIndexList& selection) override
    {
        if (!isEditable())
            return;
        const std::vector<int> marked = rows::withEndMark(rowsOf(selection), rowCount());
        // Only the end mark is left, so nothing valid was selected and no reset is needed.
        if (marked.size() < 2)
            return;
        beginResetModel();
        rows::removeMarkedRows(rows_, marked);
        endResetModel();
        // rowCount() is already the reduced count here. Removing the last row of four gives min(3,
        // 2) = 2; removing all rows gives -1 and an invalid current index.
        const int target = rows::rowAfterRemoval(marked.front(), rowCount());
        current = target >= 0 ? index(target, current.isValid() ? current.column() : 0) : QModelIndex();
        selection.clear();
    }
    void moveSelectedRowsUp(QModelIndex& current, QModelIndexList& selection) override { move(current, selection, -1); }
    void moveSelectedRowsDown(QModelIndex& current, QModelIndexList& selection) override
    {
        move(current, selection, 1);
    }

    // A picked object's text stored as typed, then the layout is announced.
    void setPickedText(const QModelIndex& index, const QString& text)
    {
        setData(index, text, Qt::EditRole);
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }

protected:
    virtual int columns() const = 0;
    virtual QString text(const Row& row, int column) const = 0;
    // Override this where the editor needs something other than the shown text, as the extremum
    // column does with its number.
    virtual QVariant editValue(const Row& row, int column) const { return text(row, column); }
    // 1 for a cell without a status of its own.
    virtual int status(const Row& row, int column) const = 0;
    // Stores the value into the cell and checks what depends on it.
    virtual void store(Row& row, int column, const QVariant& value) = 0;
    virtual int titleKind(int column) const = 0;
    virtual Row emptyRow() const { return Row{}; }

    // Has no range test, and a change made through the reference is not announced to the views.
    Row& rowAt(int row) { return rows_[static_cast<std::size_t>(row)]; }

    std::vector<Row> rows_;

private:
    static std::vector<int> rowsOf(const QModelIndexList& indexes)
    {
        std::vector<int> out;
        out.reserve(static_cast<std::size_t>(indexes.size()));
        for (const QModelIndex& index : indexes)
            out.push_back(index.row());
        return out;
    }
    // step is -1 for up and 1 for down. The set moves as a whole or not at all: with rows 0 and 2
    // selected, a move up is refused because row 0 has no place above it, and row 2 stays too.
    void move(QModelIndex& current, QModelIndexList& selection, int step)
    {
        if (!isEditable())
            return;
        // Whether the rows can move is known only from the call itself, so the reset has to open
        // before it.
        beginResetModel();
        const bool moved =
            step < 0 ? rows::moveRowsUp(rows_, rowsOf(selection)) : rows::moveRowsDown(rows_, rowsOf(selection));
        endResetModel();
        if (!moved)
            return;
        // The caller's indexes still name the old places, so they are shifted by the same step to
        // stay on the moved rows.
        for (QModelIndex& index : selection)
            index = this->index(index.row() + step, index.column());
        if (current.isValid())
            current = index(current.row() + step, current.column());
    }
};

}  // namespace vd::window
