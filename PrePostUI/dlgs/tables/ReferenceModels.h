// The one-column reference lists of the command dialogs: output sensors, the force elements of a co-simulation and
// value texts of one unit, each text checked as it is entered.
#pragma once

#include <QString>

#include "PrePostUI/dlgs/tables/RowItemModel.h"

namespace vd::window {

struct ReferenceRow {
    QString text;
    int status = 0;
};

class ModelOutput : public RowItemModel<ReferenceRow> {
    Q_OBJECT
public:
    using RowItemModel::RowItemModel;
    // A picked object's name into the row (nothing for a row outside the table), then the layout is announced.
    void setCellText(const QModelIndex& index, const QString& text);

protected:
    int columns() const override { return 1; }
    QString text(const ReferenceRow& row, int) const override { return row.text; }
    int status(const ReferenceRow& row, int) const override { return row.status; }
    void store(ReferenceRow& row, int column, const QVariant& value) override;
    int titleKind(int) const override { return 2; }
    virtual int check(const QString& text) const;
};

class ModelForce : public ModelOutput {
    Q_OBJECT
public:
    using ModelOutput::ModelOutput;

protected:
    int titleKind(int) const override { return 4; }
    int check(const QString& text) const override;
};

class ModelScalar : public ModelOutput {
    Q_OBJECT
public:
    using ModelOutput::ModelOutput;

protected:
    int check(const QString& text) const override;
};

}  // namespace vd::window
