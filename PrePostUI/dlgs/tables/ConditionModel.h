// The conditions table of the condition-change and position-trace dialogs: one row per state condition of the
// project, ticked when the command enforces it; a condition that holds a value (an equation condition) takes the
// kind of the value (final value or total increment) and the value as a number or a scalar's name.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "base/Unit.h"

class dmsPassport;

namespace vd::window {

// "Конечное значение" (kind 0), "Суммарное приращение" (kind 1).
const QStringList& conditionKindTexts();

struct ConditionRow {
    dmsPassport* condition = nullptr;
    QString name;
    bool used = false;
    int kind = 0;
    bool hasValue = false;
    QString valueText;
    int valueStatus = kCellNotApplicable;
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
    // The unit of a row's value; dimensionless for a row without one.
    Unit rowUnit(int row) const;
    // The text into the value cell (nothing for a row without a value), then the layout is announced.
    void setValueText(const QModelIndex& index, const QString& text);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int checkValue(const ConditionRow& row) const;

    std::vector<ConditionRow> rows_;
    PickLimit limit_;
};

// One row per state condition of the project, in the order of the project's conditions; the command's list
// (an enumeration list of condition elements) marks the used ones and gives their values and kinds.
void loadConditionTable(dmsPassport* conditions, ModelCondition& model);
// A new list of condition elements in slot n: for every used row in order a value element (the condition, the
// value, the total-increment flag for kind 1) or a plain element; each must pass its own check.
bool storeConditionTable(int n, const ModelCondition& model, dmsPassport* command);

}  // namespace vd::window
