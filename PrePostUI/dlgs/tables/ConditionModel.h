// The conditions table of the condition-change and position-trace dialogs: one row per state condition of the
// project, ticked when the command enforces it; a condition that holds a value takes the type of the value (final
// value or total increment) and the value as a number or a scalar's name.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <unordered_map>
#include <vector>

#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "base/Unit.h"

class dmsPassport;

namespace vd::window {

// "Конечное значение" (value type 0), "Суммарное приращение" (value type 1).
const QStringList& conditionValueTypeNames();
// The text of a value type; empty for a number outside the table.
QString conditionValueTypeName(int valueType);

struct ConditionRow {
    QString conditionName;
    QString valueText;
    int valueType = 0;
    int valueStatus = kCellNotApplicable;
    bool included = false;
    bool hasValue = false;
    dmsPassport* condition = nullptr;
    Unit unit;
};

class ModelCondition : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModelCondition(QObject* parent);

    const std::vector<ConditionRow>& rows() const { return rows_; }
    void setRows(std::vector<ConditionRow> rows);
    const PickLimit& pickLimit() const { return limit_; }
    void setPickLimit(int ordinal) { limit_.set(ordinal); }
    // The unit of the row's value, for any column; dimensionless for a row without one.
    Unit cellUnit(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<ConditionRow> rows_;
    PickLimit limit_;
};

// The command's entry for each condition it uses, from its list of condition entries (null: none).
std::unordered_map<dmsPassport*, dmsPassport*> conditionEntries(dmsPassport* list);
// One row per state condition of the project, in the order of the project's conditions; the entries mark the used
// ones and give their values and value types. An unused condition shows its own value.
void fillConditionModel(const std::unordered_map<dmsPassport*, dmsPassport*>& entries, ModelCondition& model);
// A new list of condition entries in slot n: for every included row in order an entry with a value (the
// condition, the value, the total-increment flag for value type 1) or the condition alone.
bool writeConditionModel(int n, const ModelCondition& model, dmsPassport* command);
// A picked object's text into the value cell (nothing in a row without a value), then the layout is announced.
void pickIntoConditionCell(ModelCondition& model, const QModelIndex& index, const QString& text);

}  // namespace vd::window
