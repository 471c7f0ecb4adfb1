/*
 * Fills and checks three editable lists: single texts, pairs of texts, and sensor names. Cells are
 * read and written through data() and setData(), which first reject an index that does not belong
 * to the model. Element and pair texts are stored unchecked, while a sensor name is checked as it
 * is set, and its verdict and unit are kept in the row. validate() later reports from the kept
 * verdicts instead of looking the sensors up again. A picked sensor takes a second route into the
 * same row fields, so both routes must keep name, unit and verdict in step.
 */
#include "PrePostUI/dlgs/tables/ListModels.h"

#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"

namespace vd::window {

namespace {

// Besides a null index, checkIndex() with this option rejects an index of another model and one
// whose row or column is out of range. That is what lets the callers use rowAt() with no bounds
// test of their own.
bool validCell(const QAbstractItemModel& model, const QModelIndex& index)
{
    return model.checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid);
}

template <class Rows>
ValidationResult validateNotEmpty(const QString& tableName, const Rows& rows)
{
    // The row callback returns an empty text for every row, so no row is reported for its content.
    return validateRows(tableName, rows, true, 0, [](const auto&, int) { return QString(); });
}

}  // namespace

// ---- elements ----

ElemsModel::ElemsModel(QObject* parent) : TableRows(parent, {QStringLiteral("Элемент списка")}) {}

QVariant ElemsModel::data(const QModelIndex& index, int role) const
{
    if (!validCell(*this, index) || index.column() != 0 || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return rowAt(index);
}

bool ElemsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!validCell(*this, index) || role != Qt::EditRole)
        return false;
    rowAt(index) = value.toString();
    emit dataChanged(index, index);
    return true;
}

ValidationResult ElemsModel::validate() const { return validateNotEmpty(tableName, rows_); }

void ElemsModel::setPickedObject(const QModelIndex& index, dmsPassport* /*object*/)
{
    if (!validCell(*this, index))
        return;
    emit dataChanged(index, index);
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

// ---- pairs ----

PairsModel::PairsModel(QObject* parent)
    : TableRows(parent, {QStringLiteral("1-й элемент пары"), QStringLiteral("2-й элемент пары"),
                         QStringLiteral("Именованная пара / список пар")})
{
}

QVariant PairsModel::data(const QModelIndex& index, int role) const
{
    if (!validCell(*this, index) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const PairRow& row = rowAt(index);
    // Any column after the second falls to the named text; validCell() has already limited the
    // column to the table's width.
    return index.column() == 0 ? row.first : index.column() == 1 ? row.second : row.named;
}

bool PairsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!validCell(*this, index) || role != Qt::EditRole)
        return false;
    // The conditional below selects one of three QString members as an assignable lvalue, so the
    // column mapping here must stay the same as in data().
    PairRow& row = rowAt(index);
    (index.column() == 0 ? row.first : index.column() == 1 ? row.second : row.named) = value.toString();
    emit dataChanged(index, index);
    return true;
}

ValidationResult PairsModel::validate() const { return validateNotEmpty(tableName, rows_); }

void PairsModel::setPickedObject(const QModelIndex& index, dmsPassport* /*object*/)
{
    if (!validCell(*this, index))
        return;
    emit dataChanged(index, index);
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

// ---- sensors ----

SensorModel::SensorModel(QObject* parent) : TableRows(parent, {QStringLiteral("Имя датчика")}) {}

QVariant SensorModel::data(const QModelIndex& index, int role) const
{
    if (!validCell(*this, index))
        return {};
    const SensorRow& row = rowAt(index);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return row.name;
    return checkData(row.nameCheck, role);
}

bool SensorModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!validCell(*this, index) || role != Qt::EditRole)
        return false;
    SensorRow& row = rowAt(index);
    row.name = value.toString();
    // The old verdict is dropped before the new text is checked; otherwise a corrected name would
    // keep the failure of the previous one.
    row.nameCheck = {};
    std::optional<Unit> unit;
    const CheckResult check = sensorNameUnit(ui::modelText(row.name), unit);
    if (!check.ok) {
        // A failed check does not refuse the edit: the typed text stays in the cell, marked with
        // its message, and the row is left without a unit.
        row.nameCheck = {false, check.messageIndex};
        unit.reset();
    }
    row.unit = unit;
    // The whole row is announced, not just the edited cell, because the unit and the verdict
    // belong to the row.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columns() - 1));
    return true;
}

ValidationResult SensorModel::validate() const
{
    return validateRows(tableName, rows_, true, 1, [](const SensorRow& row, int) {
        // A name of spaces only counts as empty here. This test comes before the stored verdict,
        // which a row whose name was never set does not have from a check.
        if (row.name.trimmed().isEmpty())
            return QStringLiteral("Имя датчика не может быть пустым");
        return checkProblem(row.nameCheck);
    });
}

void SensorModel::requestPick(const QModelIndex& index)
{
    if (validCell(*this, index) && index.column() == 0)
        startSensorPick(std::nullopt);
}

void SensorModel::setPickedObject(const QModelIndex& index, dmsPassport* object)
{
    if (!validCell(*this, index))
        return;
    const PickedReference picked = pickedSensor(object, std::nullopt);
    // Without a usable pick the row keeps its old name, unit and verdict. The emptiness test also
    // guards front() below, which is undefined on an empty vector.
    if (!picked.ok || picked.units.empty())
        return;
    SensorRow& row = rowAt(index);
    row.name = ui::dialogText(picked.name);
    row.unit = picked.units.front();
    row.nameCheck = {};
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columns() - 1));
    // No row moves, so there are no persistent indexes to update between the two layout signals.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

}  // namespace vd::window
