/*
 * Keeps a resizable matrix of texts and a pairs table in which a named pair rules out separate
 * members. Matrix cells hold model text and are converted on the way to and from the view, and the
 * column count is held apart from the rows, so both must change together. For pairs, the exclusion
 * is enforced twice: the delegate opens a label instead of an editor, and setData() refuses the
 * write.
 */
#include "PrePostUI/dlgs/tables/MatrixModels.h"

#include <QAbstractButton>
#include <QLabel>

#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "model/core/dmsPassport.h"
#include "model/variables/dmsBaseVariable.h"

namespace vd::window {

void MatrixModel::setMatrix(std::vector<std::vector<std::string>> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    // With no rows there is no width to read, so the previous column count stays and applies to
    // rows appended later. data() indexes each row by column, so all rows given must be as wide as
    // the first.
    if (!rows_.empty())
        columns_ = static_cast<int>(rows_.front().size());
    endResetModel();
}

QVariant MatrixModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return ui::dialogText(rowAt(index)[static_cast<std::size_t>(index.column())]);
}

bool MatrixModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::EditRole)
        return false;
    rowAt(index)[static_cast<std::size_t>(index.column())] = ui::modelText(value.toString());
    emit dataChanged(index, index);
    return true;
}

QVariant MatrixModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return (orientation == Qt::Horizontal ? QStringLiteral("Col. ") : QStringLiteral("Row ")) +
           QString::number(section + 1);
}

void MatrixModel::appendEmptyRow()
{
    const int n = rowCount();
    beginInsertRows(QModelIndex(), n, n);
    // The row gets columns_ empty strings at once, since cell access does not widen a short row.
    rows_.emplace_back(static_cast<std::size_t>(columns_));
    endInsertRows();
}

void MatrixModel::setColumnCount(int count)
{
    // Zero is accepted and leaves rows without cells; a negative or unchanged count sends no
    // signals.
    if (count == columns_ || count < 0)
        return;
    if (count > columns_) {
        // The range is inclusive: going from 3 to 5 columns inserts columns 3 and 4. Rows and
        // columns_ both change before the end signal, when views ask for the new size.
        beginInsertColumns(QModelIndex(), columns_, count - 1);
        for (auto& row : rows_)
            row.resize(static_cast<std::size_t>(count));
        columns_ = count;
        endInsertColumns();
        return;
    }
    // Going from 5 to 3 columns removes columns 3 and 4, and their texts are lost: widening again
    // brings back empty cells.
    beginRemoveColumns(QModelIndex(), count, columns_ - 1);
    for (auto& row : rows_)
        row.resize(static_cast<std::size_t>(count));
    columns_ = count;
    endRemoveColumns();
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

void MatrixModel::setPickedObject(const QModelIndex& index, dmsPassport* object)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || !object)
        return;
    // The cast gives null for a target that is not a variable, and such a pick leaves the cell as
    // it was.
    auto* variable = dynamic_cast<dmsBaseVariable*>(object->GetTarget());
    if (!variable || variable->VariableUnit().exponents != Unit{}.exponents)
        return;
    rowAt(index)[static_cast<std::size_t>(index.column())] = fullNameText(object);
    emit dataChanged(index, index);
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

bool PairsModelCustom::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::EditRole)
        return false;
    PairRow& row = rowAt(index);
    const QString text = value.toString();
    if (index.column() == 2) {
        // Only a real change of the name clears the members. Setting "P" on the row ("a", "b", "")
        // gives ("", "", "P"), while committing the unchanged empty name keeps "a" and "b".
        const bool emptied = text != row.named;
        if (emptied) {
            row.first.clear();
            row.second.clear();
        }
        row.named = text;
        if (emptied)
            emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 2));
        else
            emit dataChanged(index, index);
        return true;
    }
    // Clearing the name in column 2 makes the members writable again.
    if (!row.named.isEmpty())
        return false;  // the members of a named pair come from it
    (index.column() == 0 ? row.first : row.second) = text;
    emit dataChanged(index, index);
    return true;
}

namespace {

// A label shows nothing and writes nothing back: the cell cannot be changed through it.
QWidget* inertEditor(QWidget* parent) { return new QLabel(parent); }

}  // namespace

QWidget* TextDelegateMatrix::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    // The button is read each time an editor is about to open, so switching the mode needs no
    // notice to the delegate. Without a button the cells are always editable.
    if (viewMode_ && viewMode_->isChecked()) {
        QWidget* editor = inertEditor(parent);
        rememberEditor(editor);
        return editor;
    }
    return TextDelegate::createEditor(parent, option, index);
}

QWidget* TextDelegatePairs::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    // Column 2 itself always gets the normal editor, so a name can still be changed or cleared.
    if (index.column() < 2 && index.model() &&
        !index.model()->data(index.siblingAtColumn(2), Qt::DisplayRole).toString().isEmpty()) {
        QWidget* editor = inertEditor(parent);
        rememberEditor(editor);
        return editor;
    }
    return TextDelegate::createEditor(parent, option, index);
}

}  // namespace vd::window
