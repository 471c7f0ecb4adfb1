#include "PrePostUI/dlgs/forms/FormTable.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QFont>

#include <algorithm>

namespace vd::window {

namespace {

std::vector<int> valueNumbers(const QModelIndexList& indexes)
{
    std::vector<int> numbers;
    for (const QModelIndex& index : indexes)
        if (index.row() >= 1)
            numbers.push_back(index.row() - 1);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

QString itemText(const TableColumn& column, const QVariant& value)
{
    if (!value.isValid())
        return {};
    bool ok = false;
    const int n = value.toInt(&ok);
    // A number that names no item shows nothing.
    if (!ok || n < 1 || n > int(column.items.size()))
        return {};
    return column.items[std::size_t(n - 1)];
}

}  // namespace

ModelTableWidget::ModelTableWidget(QObject* parent) : QAbstractItemModel(parent) {}

QModelIndex ModelTableWidget::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex ModelTableWidget::parent(const QModelIndex&) const { return {}; }

int ModelTableWidget::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || columns_.empty())
        return 0;
    return int(columns_.front().values.size()) + 1;
}

int ModelTableWidget::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant ModelTableWidget::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= columnCount())
        return {};
    const TableColumn& column = columns_[std::size_t(index.column())];
    const bool header = index.row() == 0;
    const bool hasUnits = !column.units.empty();
    const int unit = std::clamp(column.unitIndex, 0, std::max(0, int(column.units.size()) - 1));
    switch (role) {
    case Qt::FontRole: {
        // Asked for every cell a view sizes: the two fonts are made once.
        static const QFont bold = [] {
            QFont font;
            font.setWeight(QFont::Bold);
            return font;
        }();
        static const QFont normal = [] {
            QFont font;
            font.setWeight(QFont::Normal);
            return font;
        }();
        return header ? bold : normal;
    }
    case Qt::BackgroundRole:
        if (header)
            return QBrush(QColor(240, 240, 240));
        return {};
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (header) {
            if (!hasUnits)
                return column.title;
            if (role == Qt::EditRole)
                return column.unitIndex;
            return QStringLiteral("%1 [%2]").arg(column.title, column.units[std::size_t(unit)]);
        }
        const std::size_t r = std::size_t(index.row() - 1);
        if (r >= column.values.size())
            return {};
        const QVariant& value = column.values[r];
        if (column.kind != 1)
            return value;
        if (role == Qt::DisplayRole)
            return itemText(column, value);
        return value.isValid() ? QVariant(value.toInt() - 1) : QVariant();
    }
    default: return {};
    }
}

Qt::ItemFlags ModelTableWidget::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() >= columnCount())
        return Qt::NoItemFlags;
    if (index.row() == 0)
        return columns_[std::size_t(index.column())].units.empty() ? Qt::ItemIsEnabled
                                                                   : Qt::ItemIsEnabled | Qt::ItemIsEditable;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QVariant ModelTableWidget::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Vertical && section >= 1)
        return section;
    return {};
}

bool ModelTableWidget::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return false;
    if (!index.isValid() || index.column() >= columnCount())
        return false;
    TableColumn& column = columns_[std::size_t(index.column())];
    if (index.row() >= 1) {
        const std::size_t r = std::size_t(index.row() - 1);
        if (r >= column.values.size())
            return false;
        column.values[r] = column.kind == 1 ? QVariant(value.toInt() + 1) : QVariant(value.toString());
        emit dataChanged(index, index, {});
        return true;
    }
    if (column.units.empty())
        return false;
    const int unit = value.toInt();
    // A unit outside the column's list is never stored.
    if (unit < 0 || unit >= int(column.units.size()))
        return false;
    column.unitIndex = unit;
    emit dataChanged(index, index, {});
    return true;
}

void ModelTableWidget::appendColumn(const TableColumn& column)
{
    const int n = columnCount();
    beginInsertColumns(QModelIndex(), n, n);
    columns_.push_back(column);
    endInsertColumns();
}

void ModelTableWidget::setColumnValues(int column, const std::vector<QVariant>& values)
{
    if (column < 0 || column >= columnCount())
        return;
    beginResetModel();
    columns_[std::size_t(column)].values = values;
    endResetModel();
}

int ModelTableWidget::findColumn(const QString& object) const
{
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].object == object)
            return int(i);
    return -1;
}

int ModelTableWidget::appendRow()
{
    const int r = rowCount();
    beginInsertRows(QModelIndex(), r, r);
    for (TableColumn& column : columns_)
        column.values.emplace_back();
    endInsertRows();
    return r;
}

QModelIndexList ModelTableWidget::moveRowsUp(const QModelIndexList& indexes)
{
    const std::vector<int> numbers = valueNumbers(indexes);
    if (numbers.empty() || numbers.front() == 0)
        return indexes;
    beginResetModel();
    for (TableColumn& column : columns_)
        for (int n : numbers)
            if (std::size_t(n) < column.values.size())
                std::swap(column.values[std::size_t(n - 1)], column.values[std::size_t(n)]);
    endResetModel();
    QModelIndexList moved;
    for (const QModelIndex& index : indexes)
        moved.push_back(this->index(index.row() - 1, index.column()));
    return moved;
}

QModelIndexList ModelTableWidget::moveRowsDown(const QModelIndexList& indexes)
{
    std::vector<int> numbers = valueNumbers(indexes);
    if (numbers.empty() || numbers.back() + 1 >= rowCount() - 1)
        return indexes;
    std::reverse(numbers.begin(), numbers.end());
    beginResetModel();
    for (TableColumn& column : columns_)
        for (int n : numbers)
            if (std::size_t(n + 1) < column.values.size())
                std::swap(column.values[std::size_t(n)], column.values[std::size_t(n + 1)]);
    endResetModel();
    QModelIndexList moved;
    for (const QModelIndex& index : indexes)
        moved.push_back(this->index(index.row() + 1, index.column()));
    return moved;
}

int ModelTableWidget::removeRows(const QModelIndexList& indexes)
{
    const std::vector<int> numbers = valueNumbers(indexes);
    if (numbers.empty())
        return -1;
    beginResetModel();
    for (TableColumn& column : columns_)
        for (auto n = numbers.rbegin(); n != numbers.rend(); ++n)
            if (std::size_t(*n) < column.values.size())
                column.values.erase(column.values.begin() + *n);
    endResetModel();
    const int k = numbers.front();
    return k >= 2 ? k : 1;
}

bool TableColumnDelegate::isComboCell(const QModelIndex& index)
{
    const auto* model = qobject_cast<const ModelTableWidget*>(index.model());
    if (!model || index.column() < 0 || index.column() >= model->columnCount())
        return false;
    const TableColumn& column = model->columns()[std::size_t(index.column())];
    if (column.kind == 1)
        return index.row() >= 1 && !column.items.empty();
    return index.row() == 0 && !column.units.empty();
}

QWidget* TableColumnDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    if (!isComboCell(index)) {
        const auto* model = qobject_cast<const ModelTableWidget*>(index.model());
        // The header row of a combo column with units offers no unit list of its own: nothing to edit there.
        if (model && index.row() == 0)
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    const auto* model = qobject_cast<const ModelTableWidget*>(index.model());
    const TableColumn& column = model->columns()[std::size_t(index.column())];
    auto* combo = new QComboBox(parent);
    if (index.row() == 0) {
        for (const QString& unit : column.units)
            combo->addItem(QStringLiteral("%1 [%2]").arg(column.title, unit));
    } else {
        for (const QString& item : column.items)
            combo->addItem(item);
    }
    return combo;
}

void TableColumnDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && isComboCell(index)) {
        combo->setCurrentIndex(index.data(Qt::EditRole).toInt());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TableColumnDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && isComboCell(index)) {
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentIndex(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void TableColumnDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && isComboCell(index)) {
        combo->setGeometry(option.rect);
        combo->showPopup();
        return;
    }
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

}  // namespace vd::window
