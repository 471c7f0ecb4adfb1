// The row store of the settings dialogs' tables over a vector of the table's row record, with the notifications
// this family gives: whole rows move, a removal is announced as the tail rows going and the whole table refreshed,
// and a new set of rows is announced by its growth or shrinkage.
#pragma once

#include <QStringList>

#include <algorithm>
#include <vector>

#include "PrePostUI/dlgs/tables/RowStore.h"
#include "PrePostUI/dlgs/tables/TableModel.h"

namespace vd::window {

template <class Row>
class TableRows : public TableModel {
public:
    TableRows(QObject* parent, QStringList titles) : TableModel(parent), titles_(std::move(titles)) {}

    const std::vector<Row>& rows() const { return rows_; }
    // The grown or shrunk tail is announced first, the rows both sets share are refreshed after it; the kept rows
    // hold their old contents while the row signals run.
    void setRows(std::vector<Row> rows)
    {
        const int c = static_cast<int>(rows_.size());
        const int m = static_cast<int>(rows.size());
        if (m > c) {
            beginInsertRows(QModelIndex(), c, m - 1);
            rows_.reserve(rows.size());
            for (int i = c; i < m; ++i)
                rows_.push_back(std::move(rows[static_cast<std::size_t>(i)]));
            endInsertRows();
        } else if (m < c) {
            beginRemoveRows(QModelIndex(), m, c - 1);
            rows_.resize(static_cast<std::size_t>(m));
            endRemoveRows();
        }
        const int shared = std::min(c, m);
        for (int i = 0; i < shared; ++i)
            rows_[static_cast<std::size_t>(i)] = std::move(rows[static_cast<std::size_t>(i)]);
        if (shared > 0)
            emit dataChanged(index(0, 0), index(shared - 1, columns() - 1));
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : columns();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Vertical)
            return section + 1;
        return section >= 0 && section < titles_.size() ? QVariant(titles_[section]) : QVariant();
    }

    void appendEmptyRow() override
    {
        const int n = rowCount();
        beginInsertRows(QModelIndex(), n, n);
        rows_.emplace_back();
        endInsertRows();
    }
    void moveRowsUp(const std::set<int>& rows) override
    {
        if (rows::moveRowsUp(rows_, std::vector<int>(rows.begin(), rows.end())))
            refreshAll();
    }
    void moveRowsDown(const std::set<int>& rows) override
    {
        if (rows::moveRowsDown(rows_, std::vector<int>(rows.begin(), rows.end())))
            refreshAll();
    }
    void removeRows(const std::set<int>& rows) override
    {
        const int n = rowCount();
        std::vector<int> marked = rows::withEndMark(std::vector<int>(rows.begin(), rows.end()), n);
        const int k = static_cast<int>(marked.size());
        if (k < 2)
            return;
        // Announced as the tail rows going; the kept rows take their places once the tail is gone.
        std::vector<Row> kept = rows_;
        rows::removeMarkedRows(kept, std::move(marked));
        beginRemoveRows(QModelIndex(), n - k + 1, n - 1);
        rows_.resize(kept.size());
        endRemoveRows();
        rows_ = std::move(kept);
        if (!rows_.empty())
            refreshAll();
    }

protected:
    virtual int columns() const { return static_cast<int>(titles_.size()); }
    void refreshAll()
    {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columns() - 1));
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
    Row& rowAt(const QModelIndex& index) { return rows_[static_cast<std::size_t>(index.row())]; }
    const Row& rowAt(const QModelIndex& index) const { return rows_[static_cast<std::size_t>(index.row())]; }

    std::vector<Row> rows_;
    QStringList titles_;
};

}  // namespace vd::window
