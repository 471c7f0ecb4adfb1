// The base of the parameter tables of the command dialogs: the row operations that the dialogs' row functions ask
// for, each acting only while the model is editable, and the unit against which a cell's value is checked.
#pragma once

#include <QAbstractTableModel>
#include <QModelIndex>
#include <QModelIndexList>

#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "base/Unit.h"

namespace vd {

class BasicItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    bool isEditable() const { return editable_; }
    virtual void setEditable(bool editable) { editable_ = editable; }
    // The ordinal bound of the names the cells may refer to (the edited command's).
    const window::PickLimit& pickLimit() const { return limit_; }
    void setPickLimit(int ordinal) { limit_.set(ordinal); }

    // Appends an empty row (all statuses 0) and gives its row; -1 and nothing done while read-only.
    virtual int appendEmptyRow() = 0;
    // Removes the rows and moves current to a valid row.
    virtual void removeSelectedRows(QModelIndex& current, QModelIndexList& rows) = 0;
    // Move the rows by one and update current and rows to follow them; nothing moves when a selected row is
    // already at the edge.
    virtual void moveSelectedRowsUp(QModelIndex& current, QModelIndexList& rows) = 0;
    virtual void moveSelectedRowsDown(QModelIndex& current, QModelIndexList& rows) = 0;
    // The unit a cell's value is checked against: dimensionless unless a model says otherwise.
    virtual Unit cellUnit(const QModelIndex& index) const
    {
        (void)index;
        return Unit{};
    }

private:
    bool editable_ = true;
    window::PickLimit limit_;
};

}  // namespace vd
