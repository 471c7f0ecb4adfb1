#include "PrePostUI/dlgs/cosim/EngeeModels.h"

#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"

namespace vd::window {

namespace {

const QStringList kTitles = {QStringLiteral("Имя датчика"), QStringLiteral("Единицы измерения")};

bool validCell(const QAbstractItemModel& model, const QModelIndex& index)
{
    return index.isValid() && index.model() == &model && index.row() < model.rowCount() &&
           index.column() < model.columnCount();
}

CellCheck cellCheck(const CheckResult& result) { return {result.ok, result.ok ? 0 : result.messageIndex}; }

template <class Row>
QVariant rowData(const Row& row, int column, int role, QVariant (*checkData)(const CellCheck&, int))
{
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return column == 0 ? row.name : row.unitText;
    return checkData(column == 0 ? row.nameCheck : row.unitCheck, role);
}

}  // namespace

// ---- inputs ----

EngeeInputModel::EngeeInputModel(QObject* parent) : TableRows(parent, kTitles) {}

QVariant EngeeInputModel::data(const QModelIndex& index, int role) const
{
    if (!validCell(*this, index))
        return {};
    return rowData(rows_[static_cast<std::size_t>(index.row())], index.column(), role, &TableModel::checkData);
}

bool EngeeInputModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!validCell(*this, index) || role != Qt::EditRole)
        return false;
    EngeeInputRow& row = rows_[static_cast<std::size_t>(index.row())];
    if (index.column() == 0) {
        row.name = value.toString();
        std::optional<Unit> unit;
        const CheckResult check = sensorNameUnit(ui::modelText(row.name), unit);
        row.nameCheck = cellCheck(check);
        row.unit = check.ok ? unit : std::nullopt;
        // The unit text is checked again against the new sensor's unit.
        row.unitCheck = cellCheck(checkUnitText(ui::modelText(row.unitText), row.unit));
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 1));
        return true;
    }
    row.unitText = value.toString();
    row.unitCheck = cellCheck(checkUnitText(ui::modelText(row.unitText), row.unit));
    emit dataChanged(index, index);
    return true;
}

ValidationResult EngeeInputModel::validate() const
{
    return validateRows(tableName, rows_, true, 2, [](const EngeeInputRow& row, int column) {
        if (column == 0 && row.name.trimmed().isEmpty())
            return QStringLiteral("Имя датчика не может быть пустым");
        return checkProblem(column == 0 ? row.nameCheck : row.unitCheck);
    });
}

void EngeeInputModel::requestPick(const QModelIndex& index)
{
    if (validCell(*this, index) && index.column() == 0)
        startSensorPick(std::nullopt);
}

void EngeeInputModel::setPickedObject(const QModelIndex& index, dmsPassport* object)
{
    if (!validCell(*this, index))
        return;
    if (index.column() == 1) {
        emit dataChanged(index, index);
        emit layoutAboutToBeChanged();
        emit layoutChanged();
        return;
    }
    const PickedReference picked = pickedSensor(object, std::nullopt);
    if (!picked.ok || picked.units.empty())
        return;
    EngeeInputRow& row = rows_[static_cast<std::size_t>(index.row())];
    row.name = ui::dialogText(picked.name);
    row.unit = picked.units.front();
    row.nameCheck = {};
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 1));
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

// ---- outputs ----

EngeeOutputModel::EngeeOutputModel(QObject* parent) : TableRows(parent, kTitles) {}

QVariant EngeeOutputModel::data(const QModelIndex& index, int role) const
{
    if (!validCell(*this, index))
        return {};
    return rowData(rows_[static_cast<std::size_t>(index.row())], index.column(), role, &TableModel::checkData);
}

bool EngeeOutputModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!validCell(*this, index) || role != Qt::EditRole)
        return false;
    EngeeOutputRow& row = rows_[static_cast<std::size_t>(index.row())];
    QString& text = index.column() == 0 ? row.name : row.unitText;
    text = value.toString();
    (index.column() == 0 ? row.nameCheck : row.unitCheck) = cellCheck(checkStringText(ui::modelText(text)));
    emit dataChanged(index, index);
    return true;
}

ValidationResult EngeeOutputModel::validate() const
{
    return validateRows(tableName, rows_, true, 2, [](const EngeeOutputRow& row, int column) {
        if (column == 0 && row.name.trimmed().isEmpty())
            return QStringLiteral("Строка не может быть пустым");
        return checkProblem(column == 0 ? row.nameCheck : row.unitCheck);
    });
}

void EngeeOutputModel::setPickedObject(const QModelIndex& index, dmsPassport*)
{
    if (!validCell(*this, index))
        return;
    emit dataChanged(index, index);
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

}  // namespace vd::window
