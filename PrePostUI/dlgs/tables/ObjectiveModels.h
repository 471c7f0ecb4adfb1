// The objective table of the complex optimisation (sensors with a weight and the extremum sought) and the swept
// scalars of the parametric analysis (start value, total increment, number of points).
#pragma once

#include <QString>

#include "PrePostUI/dlgs/tables/RowItemModel.h"
#include "base/Unit.h"

namespace vd::window {

// The texts of the extremum column, 0 minimum and 1 maximum.
const QStringList& extremumTexts();

struct ObjectiveRow {
    QString sensorText, weightText;
    int extremum = 0;
    int sensorStatus = 0, weightStatus = 0;
};

class ModelObjective : public RowItemModel<ObjectiveRow> {
    Q_OBJECT
public:
    using RowItemModel::RowItemModel;
    // A picked sensor resets the weight to "1" (unless that cell is fixed).
    void setPickedSensor(const QModelIndex& index, const QString& text);

protected:
    int columns() const override { return 3; }
    QString text(const ObjectiveRow& row, int column) const override;
    QVariant editValue(const ObjectiveRow& row, int column) const override;
    int status(const ObjectiveRow& row, int column) const override;
    void store(ObjectiveRow& row, int column, const QVariant& value) override;
    int titleKind(int column) const override;
};

struct ParametricRow {
    QString nameText, initialText, incrementText, pointsText;
    int nameStatus = 0, initialStatus = 0, incrementStatus = 0, pointsStatus = 0;
    Unit unit;
};

class ModelParametric : public RowItemModel<ParametricRow> {
    Q_OBJECT
public:
    using RowItemModel::RowItemModel;
    Unit cellUnit(const QModelIndex& index) const override;
    // A picked scalar empties the three value cells (but fixed ones) first.
    void setPickedScalar(const QModelIndex& index, const QString& text);

protected:
    int columns() const override { return 4; }
    QString text(const ParametricRow& row, int column) const override;
    int status(const ParametricRow& row, int column) const override;
    void store(ParametricRow& row, int column, const QVariant& value) override;
    int titleKind(int column) const override;
};

}  // namespace vd::window
