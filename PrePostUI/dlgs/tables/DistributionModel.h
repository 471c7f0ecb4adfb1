// The random inputs of the Monte Carlo dialog: a scalar, the law of its distribution and the law's parameters.
#pragma once

#include <QString>
#include <QStringList>

#include "PrePostUI/dlgs/tables/RowItemModel.h"
#include "base/Unit.h"

namespace vd::window {

// The six laws in number order; laws 3 and 5 have one parameter.
const QStringList& distributionLawNames();
QString distributionLawName(int law);

struct DistributionRow {
    QString nameText, parameterText1, parameterText2;
    int law = 0;
    int nameStatus = 0, parameterStatus1 = 0, parameterStatus2 = 0;
    Unit unit;
};

class ModelDistribution : public RowItemModel<DistributionRow> {
    Q_OBJECT
public:
    using RowItemModel::RowItemModel;
    Unit cellUnit(const QModelIndex& index) const override;
    // A picked object's text; nothing for the law column.
    void pickIntoCell(const QModelIndex& index, const QString& text);

protected:
    int columns() const override { return 4; }
    QString text(const DistributionRow& row, int column) const override;
    QVariant editValue(const DistributionRow& row, int column) const override;
    int status(const DistributionRow& row, int column) const override;
    void store(DistributionRow& row, int column, const QVariant& value) override;
    int titleKind(int column) const override;
};

}  // namespace vd::window
