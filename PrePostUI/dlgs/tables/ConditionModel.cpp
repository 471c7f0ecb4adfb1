#include "PrePostUI/dlgs/tables/ConditionModel.h"

#include <unordered_map>

#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/tables/CellLook.h"
#include "mechanics/conditions/ConditionConstraints.h"
#include "mechanics/conditions/ConditionElements.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"

namespace vd::window {

namespace {

constexpr int kScalarType = 1021;
constexpr int kConditionElementType = 1802;
constexpr int kTotalIncrement = 2303;

dmsList* itemsOf(dmsPassport* list) { return list ? dynamic_cast<dmsList*>(list->GetParamRaw(0)) : nullptr; }

// The condition's own value: the first parameter that is a variable of the condition's value dimension.
dmsPassport* defaultValueObject(dmsPassport* condition, const Unit& unit)
{
    for (int i = 1; i < condition->SlotCount(); ++i) {
        dmsPassport* object = condition->GetParamRaw(i);
        auto* variable = object ? dynamic_cast<dmsBaseVariable*>(object->GetTarget()) : nullptr;
        if (variable && variable->VariableUnit().sameDimension(unit))
            return object;
    }
    return nullptr;
}

}  // namespace

const QStringList& conditionKindTexts()
{
    static const QStringList texts = {QStringLiteral("Конечное значение"), QStringLiteral("Суммарное приращение")};
    return texts;
}

ModelCondition::ModelCondition(QObject* parent) : QAbstractTableModel(parent) {}

void ModelCondition::setRows(std::vector<ConditionRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

Unit ModelCondition::rowUnit(int row) const
{
    if (row < 0 || row >= rowCount() || !rows_[static_cast<std::size_t>(row)].hasValue)
        return Unit{};
    return rows_[static_cast<std::size_t>(row)].unit;
}

void ModelCondition::setValueText(const QModelIndex& index, const QString& text)
{
    if (!index.isValid() || index.row() >= rowCount() || !rows_[static_cast<std::size_t>(index.row())].hasValue)
        return;
    setData(this->index(index.row(), 2), text, Qt::EditRole);
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

int ModelCondition::checkValue(const ConditionRow& row) const
{
    if (!row.hasValue)
        return kCellNotApplicable;
    return checkValueCell(ui::modelText(row.valueText), row.unit, kCellValid, limit_);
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
    const int status = index.column() == 2 ? row.valueStatus : kCellValid;
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return row.name;
        if (index.column() == 1)
            return row.hasValue ? conditionKindTexts().value(row.kind) : QString();
        return row.valueText;
    case Qt::EditRole:
        if (index.column() == 1)
            return row.kind;
        return data(index, Qt::DisplayRole);
    case Qt::CheckStateRole: return index.column() == 0 ? QVariant(row.used ? Qt::Checked : Qt::Unchecked) : QVariant();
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
    ConditionRow& row = rows_[static_cast<std::size_t>(index.row())];
    if (index.column() == 0) {
        if (role != Qt::CheckStateRole)
            return false;
        row.used = value.toInt() == Qt::Checked;
    } else if (index.column() == 1) {
        if (role != Qt::EditRole || !row.hasValue)
            return false;
        const int kind = value.toInt();
        if (kind != 0 && kind != 1)
            return false;
        row.kind = kind;
    } else {
        if ((role != Qt::EditRole && role != Qt::DisplayRole) || !row.hasValue)
            return false;
        row.valueText = value.toString();
        row.valueStatus = checkValue(row);
    }
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 2));
    return true;
}

QVariant ModelCondition::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    static const QStringList titles = {QStringLiteral("Условие состояния"), QStringLiteral("Тип значения"),
                                       QStringLiteral("Значение")};
    return titles.value(section);
}

Qt::ItemFlags ModelCondition::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    const ConditionRow& row = rows_[static_cast<std::size_t>(index.row())];
    if (index.column() == 0)
        return Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (row.hasValue)
        flags |= Qt::ItemIsEditable;
    return flags;
}

void loadConditionTable(dmsPassport* conditions, ModelCondition& model)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return;
    store->CollectModelLists();
    std::unordered_map<dmsPassport*, dmsPassport*> usedBy;  // condition -> its element in the command's list
    if (dmsList* items = itemsOf(conditions))
        for (int i = 0; i < items->Size(); ++i)
            if (auto* element = dynamic_cast<dmsCE_Condition*>(items->GetParamRaw(i)))
                if (dmsPassport* condition = element->GetParamRaw(0))
                    usedBy.emplace(condition->GetTarget(), element);
    std::vector<ConditionRow> rows;
    for (dmsPassport* object : store->modelLists.conditions) {
        ConditionRow row;
        row.condition = object;
        row.name = ui::fullNameText(object);
        auto* constraint = dynamic_cast<dmsConditionConstraint*>(object);
        row.hasValue = constraint != nullptr;
        dmsPassport* value = nullptr;
        if (constraint)
            row.unit = constraint->TargetUnit();
        if (auto found = usedBy.find(object); found != usedBy.end()) {
            row.used = true;
            if (auto* element = dynamic_cast<dmsCE_ConditionConstraint*>(found->second)) {
                value = element->GetParamRaw(1);
                element->Verify();
                row.kind = element->IsFinalValue() ? 0 : 1;
            }
        }
        if (row.hasValue && !value)
            value = defaultValueObject(object, row.unit);
        if (row.hasValue) {
            row.valueText = value ? ui::objectCellText(value).text : QString();
            row.valueStatus = row.valueText.isEmpty() ? kCellEmpty
                                                      : checkValueCell(ui::modelText(row.valueText), row.unit,
                                                                       kCellValid, model.pickLimit());
        }
        rows.push_back(std::move(row));
    }
    model.setRows(std::move(rows));
}

bool storeConditionTable(int n, const ModelCondition& model, dmsPassport* command)
{
    const NewEnumList made = attachNewEnumList(n, kConditionElementType, command);
    int element = 0;
    for (const ConditionRow& row : model.rows()) {
        if (!row.used)
            continue;
        dmsCE_Condition* item = row.hasValue ? static_cast<dmsCE_Condition*>(new dmsCE_ConditionConstraint())
                                             : static_cast<dmsCE_Condition*>(new dmsCE_ConditionRigidReform());
        const int needed = row.hasValue ? 3 : 1;  // the condition, its value and the key of the value's kind
        if (item->SlotCount() < needed)
            item->GrowParameters(needed - item->SlotCount());
        registerSubObject(item, command, true);
        made.items->SetElement(element++, item);
        item->SetParam(0, row.condition);
        if (row.hasValue) {
            if (!ui::attachValueFromText(1, row.valueText, kScalarType, item, row.valueStatus))
                return false;
            if (row.kind == 1 && !attachFlagObject(2, true, kTotalIncrement, item))
                return false;
        }
        if (!item->Update())
            return false;
    }
    return made.list->Update();
}

}  // namespace vd::window
