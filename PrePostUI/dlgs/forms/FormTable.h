// The item model and delegate of the value tables of run-time forms: each column has a title, optional units and
// free values or a fixed list of items; model row 0 is a header row with the titles where the user chooses a
// column's unit, the rows below hold the values.
#pragma once

#include <QAbstractItemModel>
#include <QModelIndexList>
#include <QStyledItemDelegate>
#include <QVariant>

#include <vector>

namespace vd::window {

struct TableColumn {
    int kind = 0;  // 1 fixed items (combo column), 0 free values
    QString title;
    QString object;
    std::vector<QVariant> values;  // a combo column stores the item's number counted from 1
    std::vector<QString> items;
    std::vector<QString> units;
    int unitIndex = 0;
};

class ModelTableWidget : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ModelTableWidget(QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    void appendColumn(const TableColumn& column);
    void setColumnValues(int column, const std::vector<QVariant>& values);
    // The new value row (empty in every column); its model row.
    int appendRow();
    // The selected rows move one place, all columns together; the indexes come back moved with their rows.
    // The first value row among them (up) or the last (down) leaves everything as it was.
    QModelIndexList moveRowsUp(const QModelIndexList& indexes);
    QModelIndexList moveRowsDown(const QModelIndexList& indexes);
    // Removes the rows; the model row to select afterwards (the row above the first removed one, or the first
    // value row), -1 for an empty list.
    int removeRows(const QModelIndexList& indexes);

    const std::vector<TableColumn>& columns() const { return columns_; }
    TableColumn& column(int i) { return columns_[std::size_t(i)]; }
    int findColumn(const QString& object) const;

private:
    std::vector<TableColumn> columns_;
};

// Combo boxes for a unit in the header row of a free column and for an item in a combo column; the standard
// editors elsewhere.
class TableColumnDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    static bool isComboCell(const QModelIndex& index);
};

}  // namespace vd::window
