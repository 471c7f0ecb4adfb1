/*
 * Checks and stores the cells of two parameter tables and carries their rows to and from the list
 * objects of a command. ModelBound rows hold a sensor with two bounds; ModelScaled rows hold a
 * scalar with an initial value, a scale factor and two bounds. The reference in column 0 gives the
 * row its unit, against which the other values, except the scale factor, are checked. The fill
 * functions turn a list's elements into rows, and the write functions build a new list in a slot
 * of the command. A failed write returns false with its partial objects still in place, so the
 * caller has to undo them.
 */
#include "PrePostUI/dlgs/tables/BoundModels.h"

#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "model/core/dmsPassport.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"
#include "analysis/multirun/OptimisationElements.h"

namespace vd::window {

namespace {

constexpr int kSensorType = 1015;
// Used for the reference of a scaled row and also for the value texts of both tables.
constexpr int kScalarType = 1021;

// The result depends on the row's unit and reference status as well as on the text, so it has to
// be computed again whenever one of them changes.
int valueStatus(const QString& text, const Unit& unit, int nameStatus, const PickLimit& limit)
{
    return checkValueCell(ui::modelText(text), unit, nameStatus, limit);
}

// The elements of a list object that a command holds: its items, in order.
std::vector<dmsPassport*> elementsOf(dmsPassport* list)
{
    std::vector<dmsPassport*> out;
    if (!list)
        return out;
    // Slot 0 of the list object holds the plain list with the items. If it is empty or of another
    // type the result is empty, and null items are left out.
    dmsPassport* items = list->GetParamRaw(0);
    if (auto* plain = dynamic_cast<dmsList*>(items))
        for (int i = 0; i < plain->Size(); ++i)
            if (dmsPassport* element = plain->GetParamRaw(i))
                out.push_back(element);
    return out;
}

// A named list is shown read-only; only an unnamed one can be edited in the table.
template <class Model>
void fillEditableFrom(dmsPassport* list, Model& model)
{
    model.setEditable(list->IsUnnamed());
}

}  // namespace

// ---- ModelBound ----

QString ModelBound::text(const BoundRow& row, int column) const
{
    switch (column) {
    case 0: return row.nameText;
    case 1: return row.valueText1;
    case 2: return row.valueText2;
    default: return {};
    }
}

// Columns match those of text(); any other column reports kCellValid.
int ModelBound::status(const BoundRow& row, int column) const
{
    switch (column) {
    case 0: return row.nameStatus;
    case 1: return row.valueStatus1;
    case 2: return row.valueStatus2;
    default: return kCellValid;
    }
}

void ModelBound::store(BoundRow& row, int column, const QVariant& value)
{
    const QString text = value.toString();
    switch (column) {
    case 0: {
        row.nameText = text;
        // The reference status and the unit are settled first because both bound checks below read
        // them. A reference that fails its check drops the unit to dimensionless, and the bounds
        // are then judged with the failed status, so a change in column 0 can alter all three
        // statuses.
        const ReferenceCheck check = checkSensorCell(ui::modelText(text), pickLimit());
        row.nameStatus = check.status;
        row.unit = check.status == kCellValid ? check.unit : Unit{};
        row.valueStatus1 = valueStatus(row.valueText1, row.unit, row.nameStatus, pickLimit());
        row.valueStatus2 = valueStatus(row.valueText2, row.unit, row.nameStatus, pickLimit());
        break;
    }
    case 1:
        // A changed bound affects only its own status, since the unit comes from column 0.
        row.valueText1 = text;
        row.valueStatus1 = valueStatus(text, row.unit, row.nameStatus, pickLimit());
        break;
    case 2:
        row.valueText2 = text;
        row.valueStatus2 = valueStatus(text, row.unit, row.nameStatus, pickLimit());
        break;
    default: break;
    }
}

// The column indexes the array unchecked, so it must be 0 to 2.
int ModelBound::titleKind(int column) const
{
    static constexpr int kinds[] = {2, 10, 11};
    return kinds[column];
}

int ModelSensor::titleKind(int column) const
{
    static constexpr int kinds[] = {2, 9, 16};
    return kinds[column];
}

// A dimensionless result can also mean that the row has no valid reference yet; hasCellUnit tells
// the two cases apart.
Unit ModelBound::cellUnit(const QModelIndex& index) const
{
    if (index.column() == 0 || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return Unit{};
    const BoundRow& row = rows_[static_cast<std::size_t>(index.row())];
    return row.nameStatus == kCellValid ? row.unit : Unit{};
}

// ---- ModelScaled ----

QString ModelScaled::text(const ScaledRow& row, int column) const
{
    switch (column) {
    case 0: return row.nameText;
    case 1: return row.initialText;
    case 2: return row.scaleText;
    case 3: return row.lowerText;
    case 4: return row.upperText;
    default: return {};
    }
}

int ModelScaled::status(const ScaledRow& row, int column) const
{
    switch (column) {
    case 0: return row.nameStatus;
    case 1: return row.initialStatus;
    case 2: return row.scaleStatus;
    case 3: return row.lowerStatus;
    case 4: return row.upperStatus;
    default: return kCellValid;
    }
}

void ModelScaled::store(ScaledRow& row, int column, const QVariant& value)
{
    const QString text = value.toString();
    // Works from the text already stored in the row, so the new text must be assigned before it is
    // called.
    const auto recheck = [&](int c) {
        switch (c) {
        case 1: row.initialStatus = valueStatus(row.initialText, row.unit, row.nameStatus, pickLimit()); break;
        // The scale factor is checked without the row's unit or reference status, which is why a
        // new reference rechecks columns 1, 3 and 4 but not 2.
        case 2: row.scaleStatus = checkFactorCell(ui::modelText(row.scaleText), pickLimit()); break;
        case 3: row.lowerStatus = valueStatus(row.lowerText, row.unit, row.nameStatus, pickLimit()); break;
        case 4: row.upperStatus = valueStatus(row.upperText, row.unit, row.nameStatus, pickLimit()); break;
        default: break;
        }
    };
    switch (column) {
    case 0: {
        row.nameText = text;
        const ReferenceCheck check = checkScalarCell(ui::modelText(text), pickLimit());
        row.nameStatus = check.status;
        row.unit = check.status == kCellValid ? check.unit : Unit{};
        for (int c : {1, 3, 4})
            recheck(c);
        return;
    }
    case 1: row.initialText = text; break;
    case 2: row.scaleText = text; break;
    case 3: row.lowerText = text; break;
    case 4: row.upperText = text; break;
    default: return;
    }
    recheck(column);
}

int ModelScaled::titleKind(int column) const
{
    static constexpr int kinds[] = {1, 8, 14, 10, 11};
    return kinds[column];
}

Unit ModelScaled::cellUnit(const QModelIndex& index) const
{
    // The scale factor in column 2 is dimensionless whatever the scalar's unit is.
    if (index.column() == 0 || index.column() == 2 || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return Unit{};
    const ScaledRow& row = rows_[static_cast<std::size_t>(index.row())];
    return row.nameStatus == kCellValid ? row.unit : Unit{};
}

// Tells whether cellUnit gives a known unit for the cell. Column 0 has none, and a value cell has
// one only while the row's reference is valid. The row is used unchecked after isValid, so the
// index must belong to this model.
bool hasCellUnit(const BasicItemModel& model, const QModelIndex& index)
{
    if (index.column() == 0 || !index.isValid())
        return false;
    if (const auto* scaled = dynamic_cast<const ModelScaled*>(&model)) {
        // A scale factor is known to be dimensionless even in a row without a valid reference.
        if (index.column() == 2)
            return true;
        return scaled->rows()[static_cast<std::size_t>(index.row())].nameStatus == kCellValid;
    }
    if (const auto* bound = dynamic_cast<const ModelBound*>(&model))
        return bound->rows()[static_cast<std::size_t>(index.row())].nameStatus == kCellValid;
    return false;
}

// ---- fill and write ----

void fillBoundModel(dmsPassport* list, ModelBound& model)
{
    // Without a list the model keeps its rows and its editable state.
    if (!list)
        return;
    fillEditableFrom(list, model);
    std::vector<BoundRow> rows;
    for (dmsPassport* element : elementsOf(list)) {
        BoundRow row;
        const ui::NameAndUnit named = ui::referenceNameAndUnit(element->GetParamRaw(0));
        row.nameText = named.name;
        row.unit = named.unit;
        // The name comes from an object that the element already refers to, so it is taken as
        // valid without another check.
        row.nameStatus = kCellValid;
        // A constraint bounded on one side only shows its missing bound as an empty cell.
        const auto bound = [&](int slot) { return element->SlotCount() > slot ? element->GetParamRaw(slot) : nullptr; };
        ui::fillOptionalCell(bound(1), row.valueText1, row.valueStatus1);
        ui::fillOptionalCell(bound(2), row.valueText2, row.valueStatus2);
        rows.push_back(std::move(row));
    }
    // The rows are collected first and handed over in one call, replacing what the table showed.
    model.setRows(std::move(rows));
}

bool writeBoundModel(int slot, const ModelBound& model, dmsPassport* command)
{
    // The list is attached even when no row has a name; the command then gets an empty one.
    const NewEnumList made = attachNewEnumList(slot, 152, command);
    for (const BoundRow& row : model.rows()) {
        // A row without a name is skipped together with any bounds typed into it.
        if (row.nameText.isEmpty())
            continue;
        auto* element = new dmsConstraint();
        // The element joins the list before its slots are filled, so if a later step fails it can
        // still be reached through the command for the undo.
        registerSubObject(element, made.items, true);
        appendListElement(made.items, element);
        // An empty bound leaves that side of the constraint open.
        const auto bound = [&](int n, const QString& text, int status) {
            return text.trimmed().isEmpty() || ui::attachValueFromText(n, text, kScalarType, element, status);
        };
        // The steps run in order and stop at the first failure; rows written earlier stay in the
        // new list.
        if (!ui::attachObjectByName(0, row.nameText, kSensorType, element) ||
            !bound(1, row.valueText1, row.valueStatus1) || !bound(2, row.valueText2, row.valueStatus2))
            return false;
        // Both bounds are in the sensor's unit.
        for (int slot : {1, 2})
            takeCellUnit(slot, element, row.unit);
        if (!element->Update())
            return false;
    }
    // The list is updated last, when its elements are complete and have been updated themselves.
    return made.list->Update();
}

void fillScaledModel(dmsPassport* list, ModelScaled& model)
{
    if (!list)
        return;
    fillEditableFrom(list, model);
    std::vector<ScaledRow> rows;
    for (dmsPassport* element : elementsOf(list)) {
        ScaledRow row;
        const ui::NameAndUnit named = ui::referenceNameAndUnit(element->GetParamRaw(0));
        row.nameText = named.name;
        row.unit = named.unit;
        row.nameStatus = kCellValid;
        const auto slotObject = [&](int slot) {
            // Elements may have fewer slots than the table has columns. With three slots, numbered
            // 0 to 2, slots 3 and 4 read as null, and the bounds go through fillOptionalCell as
            // missing ones.
            return element->SlotCount() > slot ? element->GetParamRaw(slot) : nullptr;
        };
        // Serves the initial value and the scale factor, which are not optional; the bounds below
        // use fillOptionalCell instead.
        const auto cell = [&](int slot, QString& text, int& status) {
            const ui::CellText entry = ui::objectCellText(slotObject(slot));
            text = entry.text;
            status = entry.status;
        };
        cell(1, row.initialText, row.initialStatus);
        cell(2, row.scaleText, row.scaleStatus);
        ui::fillOptionalCell(slotObject(3), row.lowerText, row.lowerStatus);
        ui::fillOptionalCell(slotObject(4), row.upperText, row.upperStatus);
        rows.push_back(std::move(row));
    }
    model.setRows(std::move(rows));
}

bool writeScaledModel(int slot, const ModelScaled& model, dmsPassport* command)
{
    const NewEnumList made = attachNewEnumList(slot, 1803, command);
    for (const ScaledRow& row : model.rows()) {
        if (row.nameText.isEmpty())
            continue;
        auto* element = new dmsDesignVariable();
        registerSubObject(element, made.items, true);
        appendListElement(made.items, element);
        // The reference, the initial value and the scale factor are attached whatever their text,
        // so an empty one is not skipped here as an empty bound is below.
        bool ok = ui::attachObjectByName(0, row.nameText, kScalarType, element) &&
                  ui::attachValueFromText(1, row.initialText, kScalarType, element, row.initialStatus) &&
                  ui::attachValueFromText(2, row.scaleText, kScalarType, element, row.scaleStatus);
        if (ok && !row.lowerText.isEmpty())
            ok = ui::attachValueFromText(3, row.lowerText, kScalarType, element, row.lowerStatus);
        if (ok && !row.upperText.isEmpty())
            ok = ui::attachValueFromText(4, row.upperText, kScalarType, element, row.upperStatus);
        // The initial value and the bounds are in the scalar's unit; the scale factor has none.
        if (ok)
            for (int slot : {1, 3, 4})
                takeCellUnit(slot, element, row.unit);
        // Reached after a failed attachment too; the element is updated only when all its slots
        // were accepted.
        if (!ok || !element->Update())
            return false;
    }
    return made.list->Update();
}

void pickIntoBoundCell(ModelBound& model, const QModelIndex& index, const QString& nameText, const QString& valueText)
{
    if (!index.isValid())
        return;
    // A picked reference first empties both bounds, so that no value entered for the former sensor
    // remains, and then stores the name, whose check covers the emptied bounds. Bounds marked as
    // not applicable are left alone. A pick into a bound changes that cell only.
    if (index.column() == 0) {
        const BoundRow& row = model.rows()[static_cast<std::size_t>(index.row())];
        if (row.valueStatus1 != kCellNotApplicable)
            model.setData(index.siblingAtColumn(1), QString(), Qt::EditRole);
        if (row.valueStatus2 != kCellNotApplicable)
            model.setData(index.siblingAtColumn(2), QString(), Qt::EditRole);
        model.setPickedText(index, nameText);
    } else {
        model.setPickedText(index, valueText);
    }
}

void pickIntoScaledCell(ModelScaled& model, const QModelIndex& index, const QString& nameText, const QString& valueText)
{
    if (!index.isValid())
        return;
    if (index.column() == 0) {
        // Whether a cell is applicable is read from its background colour: only the colour of
        // kCellNotApplicable keeps it from being emptied, and a cell without a background counts
        // as applicable. Column 2 is included, so a new scalar clears the scale factor as well.
        for (int c = 1; c <= 4; ++c)
            if (model.data(index.siblingAtColumn(c), Qt::BackgroundRole) != cellBackground(kCellNotApplicable) ||
                !model.data(index.siblingAtColumn(c), Qt::BackgroundRole).isValid())
                model.setData(index.siblingAtColumn(c), QString(), Qt::EditRole);
        model.setPickedText(index, nameText);
    } else {
        model.setPickedText(index, valueText);
    }
}

}  // namespace vd::window
