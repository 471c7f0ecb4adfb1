/*
 * Joins the project's conditions with a command's entries into editable rows, and builds a new
 * entry list from the ticked rows. conditionEntries maps conditions to entries, fillConditionModel
 * looks up the project's conditions in that map and hands the finished rows to setRows, and
 * writeConditionModel later reads them through rows(). In between, typed and picked values both
 * pass through setData, which rechecks the value text against the row's unit. The hasValue flag
 * ties the steps together: it decides whether the value cell can be edited, what unit it has and
 * which kind of entry is written.
 */
#include "PrePostUI/dlgs/tables/ConditionModel.h"

#include <unordered_map>

#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/tables/CellLook.h"
#include "mechanics/conditions/ConditionConstraints.h"
#include "mechanics/conditions/ConditionElements.h"
#include "mechanics/conditions/dmsCondition.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"

namespace vd::window {

namespace {

constexpr int kScalarType = 1021;
constexpr int kConditionElementType = 1802;
constexpr int kTotalIncrement = 2303;

dmsList* itemsOf(dmsPassport* list) { return list ? dynamic_cast<dmsList*>(list->GetParamRaw(0)) : nullptr; }

// The value a condition holds of its own: the sensor condition's value, the velocity of a relative-velocity one.
dmsPassport* ownValueObject(dmsPassport* condition)
{
    int slot = -1;
    switch (condition->MethodCode()) {
    case 3101: slot = 1; break;  // sensorValue
    case 3104: slot = 4; break;  // transVelocity
    case 3105: slot = 3; break;  // rotVelocity
    default: return nullptr;
    }
    // A condition whose form has too few slots gives null, the same result as a method code that
    // holds no value.
    return slot < condition->SlotCount() ? condition->GetParamRaw(slot) : nullptr;
}

ConditionRow& rowAt(std::vector<ConditionRow>& rows, const QModelIndex& index)
{
    return rows[static_cast<std::size_t>(index.row())];
}

}  // namespace

const QStringList& conditionValueTypeNames()
{
    static const QStringList texts = {QStringLiteral("Конечное значение"), QStringLiteral("Суммарное приращение")};
    return texts;
}

// QStringList::value returns an empty string for a position outside the list, where operator[]
// would require a valid one.
QString conditionValueTypeName(int valueType) { return conditionValueTypeNames().value(valueType); }

ModelCondition::ModelCondition(QObject* parent) : QAbstractTableModel(parent) {}

void ModelCondition::setRows(std::vector<ConditionRow> rows)
{
    // The swap must stand between begin and end of the reset, because the number of rows may
    // change and views have to drop their old indexes.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

Unit ModelCondition::cellUnit(const QModelIndex& index) const
{
    // The row is compared with rowCount by hand, since an index kept from before a reset may point
    // past the new end.
    if (!index.isValid() || index.row() >= rowCount() || !rows_[static_cast<std::size_t>(index.row())].hasValue)
        return Unit{};
    return rows_[static_cast<std::size_t>(index.row())].unit;
}

int ModelCondition::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ModelCondition::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant ModelCondition::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const ConditionRow& row = rows_[static_cast<std::size_t>(index.row())];
    // Only the value column carries a check result. Name and type cells count as valid, and the
    // value cell of a row without a value is not applicable whatever valueStatus holds.
    const int status = index.column() != 2 ? kCellValid : row.hasValue ? row.valueStatus : kCellNotApplicable;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            return row.conditionName;
        // The edit role gives the number, which a combo editor uses as the position of its choice;
        // the display role gives the name for that number.
        if (index.column() == 1)
            return role == Qt::EditRole ? QVariant(row.valueType) : QVariant(conditionValueTypeName(row.valueType));
        return row.hasValue ? row.valueText : QString();
    case Qt::CheckStateRole:
        // An empty QVariant in the other columns keeps the view from drawing a check box there.
        return index.column() == 0 ? QVariant(row.included ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::ToolTipRole: return QString::fromStdString(cellStatusTip(status));
    case Qt::BackgroundRole: return cellBackground(status);
    case Qt::ForegroundRole: return cellForeground(status);
    default: return {};
    }
}

bool ModelCondition::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const bool text = role == Qt::EditRole || role == Qt::DisplayRole;
    ConditionRow& row = rowAt(rows_, index);
    if (index.column() == 0) {
        // The name itself cannot be changed, so column 0 takes the tick and refuses text.
        if (role != Qt::CheckStateRole)
            return false;
        row.included = value.toInt() != 0;
    } else if (index.column() == 1) {
        // The value type indexes the table of its names: other numbers are refused.
        const int type = value.toInt();
        if (!text || (type != 0 && type != 1))
            return false;
        row.valueType = type;
    } else {
        // A row without a value neither shows nor writes one.
        if (!text || !row.hasValue)
            return false;
        row.valueText = value.toString();
        // The unit comes from the condition, not from a name typed in the row, so there is no
        // reference cell that could fail and kCellValid is passed as its status.
        row.valueStatus = checkValueCell(ui::modelText(row.valueText), row.unit, kCellValid, limit_);
    }
    // The whole row is announced, whichever of its cells was changed.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 2));
    return true;
}

QVariant ModelCondition::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    // These are kinds for columnTitle, one per column: section 2 gives kind 7, "Значение". The
    // range test below keeps the array access inside its three elements.
    static const int titles[] = {5, 6, 7};
    return section >= 0 && section < 3 ? columnTitle(titles[section]) : QString();
}

Qt::ItemFlags ModelCondition::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    const ConditionRow& row = rows_[static_cast<std::size_t>(index.row())];
    // The name cell returns early without the editable flag, so it can be ticked in a row without
    // a value too.
    if (index.column() == 0)
        return Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (index.column() == 2)
        flags |= Qt::ItemIsSelectable;
    if (row.hasValue)
        flags |= Qt::ItemIsEditable;
    return flags;
}

std::unordered_map<dmsPassport*, dmsPassport*> conditionEntries(dmsPassport* list)
{
    std::unordered_map<dmsPassport*, dmsPassport*> entries;
    // A missing list gives an empty map. The key is the target of the entry's parameter 0, and
    // emplace keeps the first entry when two name the same condition.
    if (dmsList* items = itemsOf(list))
        for (int i = 0; i < items->Size(); ++i)
            if (auto* entry = dynamic_cast<dmsCE_Condition*>(items->GetParamRaw(i)))
                if (dmsPassport* condition = entry->GetParamRaw(0))
                    entries.emplace(condition->GetTarget(), entry);
    return entries;
}

void fillConditionModel(const std::unordered_map<dmsPassport*, dmsPassport*>& entries, ModelCondition& model)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return;
    // The lists are collected before modelLists.conditions is read. Without a current store the
    // function has already returned and the model keeps its rows.
    store->CollectModelLists();
    std::vector<ConditionRow> rows;
    rows.reserve(store->modelLists.conditions.size());
    for (dmsPassport* object : store->modelLists.conditions) {
        ConditionRow row;
        row.condition = object;
        row.conditionName = ui::fullNameText(object);
        dmsPassport* value = nullptr;
        if (auto found = entries.find(object); found != entries.end()) {
            row.included = true;
            // The entry's class decides hasValue for a used condition: an entry that is not a
            // constraint leaves it false, even when the condition holds a value of its own.
            if (auto* entry = dynamic_cast<dmsCE_ConditionConstraint*>(found->second)) {
                row.hasValue = true;
                value = entry->GetParamRaw(1);
                entry->Verify();
                row.valueType = entry->IsFinalValue() ? 0 : 1;
            }
        } else if (auto* condition = dynamic_cast<dmsCondition*>(object)) {
            row.hasValue = condition->HasValue();
            value = row.hasValue ? ownValueObject(object) : nullptr;
        }
        if (row.hasValue) {
            // The unit is taken from the condition in both cases, also when the value comes from
            // the command's entry.
            if (auto* condition = dynamic_cast<dmsCondition*>(object))
                row.unit = condition->ValueUnit();
            const ui::CellText cell = value ? ui::objectCellText(value) : ui::CellText{};
            row.valueText = cell.text;
            // Empty text takes precedence over the cell's own status, so a row that should have a
            // value but has no value object is marked as empty.
            row.valueStatus = cell.text.isEmpty() ? kCellEmpty : cell.status;
        }
        rows.push_back(std::move(row));
    }
    model.setRows(std::move(rows));
}

bool writeConditionModel(int n, const ModelCondition& model, dmsPassport* command)
{
    const NewEnumList made = attachNewEnumList(n, kConditionElementType, command);
    // Counts written entries, not rows: with rows 0 and 2 ticked they become elements 0 and 1,
    // leaving no gap in the list.
    int element = 0;
    for (const ConditionRow& row : model.rows()) {
        if (!row.included)
            continue;
        dmsCE_Condition* entry = row.hasValue ? static_cast<dmsCE_Condition*>(new dmsCE_ConditionConstraint())
                                              : static_cast<dmsCE_Condition*>(new dmsCE_ConditionRigidReform());
        const int needed = row.hasValue ? 3 : 1;  // the condition, its value and the flag of the value's type
        // Only the missing slots are added: a constraint entry that starts with one slot grows by
        // two. They must exist before the parameters below are set.
        if (entry->SlotCount() < needed)
            entry->GrowParameters(needed - entry->SlotCount());
        registerSubObject(entry, command, true);
        made.items->SetElement(element++, entry);
        entry->SetParam(0, row.condition);
        if (row.hasValue) {
            if (!ui::attachValueFromText(1, row.valueText, kScalarType, entry, row.valueStatus))
                return false;
            if (!attachFlagObject(2, row.valueType == 1, kTotalIncrement, entry))
                return false;
        }
        // An entry is updated once its parameters are in place, and the list itself after the last
        // entry, so a failing entry stops the writing before the list's own update.
        if (!entry->Update())
            return false;
    }
    return made.list->Update();
}

void pickIntoConditionCell(ModelCondition& model, const QModelIndex& index, const QString& text)
{
    if (!index.isValid() || index.row() >= model.rowCount() ||
        !model.rows()[static_cast<std::size_t>(index.row())].hasValue)
        return;
    // The text goes into column 2 whichever cell of the row the index names; setData then checks
    // it like typed text.
    model.setData(model.index(index.row(), 2), text, Qt::EditRole);
    emit model.layoutAboutToBeChanged();
    emit model.layoutChanged();
}

}  // namespace vd::window
