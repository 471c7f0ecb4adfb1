// The sensor-bound, target-sensor and design-variable tables of the optimisation-type command dialogs, with the
// functions that fill them from a command's list and write them back as a new list.
#pragma once

#include <QString>

#include "PrePostUI/dlgs/tables/RowItemModel.h"
#include "base/Unit.h"

class dmsPassport;

namespace vd::window {

struct BoundRow {
    QString nameText, valueText1, valueText2;
    int nameStatus = 0, valueStatus1 = 0, valueStatus2 = 0;
    Unit unit;
};

struct ScaledRow {
    QString nameText, initialText, scaleText, lowerText, upperText;
    int nameStatus = 0, initialStatus = 0, scaleStatus = 0, lowerStatus = 0, upperStatus = 0;
    Unit unit;
};

// A sensor with its lower and upper bound.
class ModelBound : public RowItemModel<BoundRow> {
    Q_OBJECT
public:
    using RowItemModel::RowItemModel;
    Unit cellUnit(const QModelIndex& index) const override;

protected:
    int columns() const override { return 3; }
    QString text(const BoundRow& row, int column) const override;
    int status(const BoundRow& row, int column) const override;
    void store(BoundRow& row, int column, const QVariant& value) override;
    int titleKind(int column) const override;
};

// A sensor with the value it must reach and the absolute error allowed.
class ModelSensor : public ModelBound {
    Q_OBJECT
public:
    using ModelBound::ModelBound;

protected:
    int titleKind(int column) const override;
};

// A varied scalar with its start value, scale factor and optional bounds.
class ModelScaled : public RowItemModel<ScaledRow> {
    Q_OBJECT
public:
    using RowItemModel::RowItemModel;
    Unit cellUnit(const QModelIndex& index) const override;

protected:
    int columns() const override { return 5; }
    QString text(const ScaledRow& row, int column) const override;
    int status(const ScaledRow& row, int column) const override;
    void store(ScaledRow& row, int column, const QVariant& value) override;
    int titleKind(int column) const override;
};

// Whether cellUnit gave a unit: the reference column and a value cell of a row without a valid reference give none.
bool hasCellUnit(const BasicItemModel& model, const QModelIndex& index);

void fillBoundModel(dmsPassport* list, ModelBound& model);
bool writeBoundModel(int slot, const ModelBound& model, dmsPassport* command);
void fillScaledModel(dmsPassport* list, ModelScaled& model);
bool writeScaledModel(int slot, const ModelScaled& model, dmsPassport* command);

// A picked object into a cell; a pick into the reference column first empties the row's value cells.
void pickIntoBoundCell(ModelBound& model, const QModelIndex& index, const QString& nameText, const QString& valueText);
void pickIntoScaledCell(ModelScaled& model, const QModelIndex& index, const QString& nameText,
                        const QString& valueText);

}  // namespace vd::window
