/*
 * Keeps each cell's text as typed beside a status, and recomputes the statuses in store() whenever
 * a cell is written. The base class calls store() from setData and then announces the whole row,
 * which lets one cell's change recheck its neighbours. The pick methods prepare the dependent
 * cells first and write the picked name last, so the final check sees the complete row.
 */
#include "PrePostUI/dlgs/tables/ObjectiveModels.h"

#include "PrePostUI/dlgs/editing/DialogEditing.h"

namespace vd::window {

// The position in this list is the value stored in ObjectiveRow::extremum, so the order of the
// texts must not change.
const QStringList& extremumTexts()
{
    static const QStringList texts = {QStringLiteral("Минимум"), QStringLiteral("Максимум")};
    return texts;
}

// ---- objective ----

QString ModelObjective::text(const ObjectiveRow& row, int column) const
{
    switch (column) {
    case 0: return row.sensorText;
    case 1: return row.weightText;
    case 2: return extremumTexts().value(row.extremum);
    default: return {};
    }
}

// The extremum is edited as its number, which store() reads back with toInt(); the other columns
// are edited as text.
QVariant ModelObjective::editValue(const ObjectiveRow& row, int column) const
{
    return column == 2 ? QVariant(row.extremum) : QVariant(text(row, column));
}

int ModelObjective::status(const ObjectiveRow& row, int column) const
{
    return column == 0 ? row.sensorStatus : column == 1 ? row.weightStatus : kCellValid;
}

void ModelObjective::store(ObjectiveRow& row, int column, const QVariant& value)
{
    switch (column) {
    case 0:
        row.sensorText = value.toString();
        row.sensorStatus = checkSensorCell(ui::modelText(row.sensorText), pickLimit()).status;
        row.weightStatus = dimensionlessValueStatus(ui::modelText(row.weightText), pickLimit());
        break;
    case 1:
        row.weightText = value.toString();
        row.weightStatus = dimensionlessValueStatus(ui::modelText(row.weightText), pickLimit());
        break;
    // Anything but the number 1 becomes 0, including a text that does not convert, so the column
    // cannot hold a third value.
    case 2: row.extremum = value.toInt() == 1 ? 1 : 0; break;
    default: break;
    }
}

// The array is read without a range test and needs one entry per column; headerData checks the
// section before it asks.
int ModelObjective::titleKind(int column) const
{
    static constexpr int kinds[] = {3, 15, 20};
    return kinds[column];
}

// The row is read directly from the store, so the index has to be a current one of this model.
void ModelObjective::setPickedSensor(const QModelIndex& index, const QString& text)
{
    if (!index.isValid())
        return;
    if (index.column() == 0 && rows()[static_cast<std::size_t>(index.row())].weightStatus != kCellNotApplicable)
        setData(index.siblingAtColumn(1), QStringLiteral("1"), Qt::EditRole);
    setPickedText(index, text);
}

// ---- parametric ----

QString ModelParametric::text(const ParametricRow& row, int column) const
{
    switch (column) {
    case 0: return row.nameText;
    case 1: return row.initialText;
    case 2: return row.incrementText;
    case 3: return row.pointsText;
    default: return {};
    }
}

int ModelParametric::status(const ParametricRow& row, int column) const
{
    switch (column) {
    case 0: return row.nameStatus;
    case 1: return row.initialStatus;
    case 2: return row.incrementStatus;
    case 3: return row.pointsStatus;
    default: return kCellValid;
    }
}

void ModelParametric::store(ParametricRow& row, int column, const QVariant& value)
{
    // Reads the unit and the name status from the row at the time of the call, so a new name must
    // have stored both before the value cells are checked.
    const auto inUnit = [&](const QString& text) {
        return checkValueCell(ui::modelText(text), row.unit, row.nameStatus, pickLimit());
    };
    const QString text = value.toString();
    switch (column) {
    case 0: {
        row.nameText = text;
        const ReferenceCheck named = checkScalarCell(ui::modelText(text), pickLimit());
        row.nameStatus = named.status;
        // A name that fails its check leaves no unit of an earlier scalar behind.
        row.unit = named.status == kCellValid ? named.unit : Unit{};
        row.initialStatus = inUnit(row.initialText);
        row.incrementStatus = inUnit(row.incrementText);
        row.pointsStatus = dimensionlessValueStatus(ui::modelText(row.pointsText), pickLimit());
        break;
    }
    case 1:
        row.initialText = text;
        row.initialStatus = inUnit(text);
        break;
    case 2:
        row.incrementText = text;
        row.incrementStatus = inUnit(text);
        break;
    case 3:
        row.pointsText = text;
        row.pointsStatus = dimensionlessValueStatus(ui::modelText(text), pickLimit());
        break;
    default: break;
    }
}

int ModelParametric::titleKind(int column) const
{
    static constexpr int kinds[] = {1, 8, 12, 13};
    return kinds[column];
}

// Only the start value and the increment carry the scalar's unit; the name, the number of points
// and rows with a failed name give a default Unit.
Unit ModelParametric::cellUnit(const QModelIndex& index) const
{
    if (index.column() == 0 || index.column() == 3 || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return Unit{};
    const ParametricRow& row = rows_[static_cast<std::size_t>(index.row())];
    return row.nameStatus == kCellValid ? row.unit : Unit{};
}

void ModelParametric::setPickedScalar(const QModelIndex& index, const QString& text)
{
    if (!index.isValid())
        return;
    if (index.column() == 0)
        for (int c = 1; c <= 3; ++c)
            if (data(index.siblingAtColumn(c), Qt::BackgroundRole) != cellBackground(kCellNotApplicable))
                setData(index.siblingAtColumn(c), QString(), Qt::EditRole);
    setPickedText(index, text);
}

}  // namespace vd::window
