// The four tables of the identification dialog: the identified input parameters, the output characteristics as
// functions and as values, and the constraints. Every cell names a project object or holds a value; a cell is
// checked as it is set, by kind and by the dimension that the object named in its row's first column demands.
#pragma once

#include <optional>
#include <vector>

#include "PrePostUI/dlgs/tables/TableRows.h"
#include "base/Unit.h"

namespace vd::window {

struct IdentificationRow {
    std::vector<QString> texts;
    // The unit of the object named in column 0 (input, value, bound tables), taken at its last test.
    std::optional<Unit> unit;
    // The output table: the reference function's value unit, then its argument units.
    std::vector<Unit> units;
    std::vector<CellCheck> checks;
};

class IdentificationModel : public TableRows<IdentificationRow> {
    Q_OBJECT
public:
    // The identification tables, and the input tables of the two sensitivity dialogs, which share their row.
    enum class Table { Input, Output, Value, Bound, Sensitivity, SensitivityHC };

    // A row of the table's width with the texts given (missing ones empty), every check valid.
    IdentificationRow makeRow(const std::vector<QString>& texts = {}) const;
    void appendEmptyRow() override;

    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    ValidationResult validate() const override;
    void requestPick(const QModelIndex& index) override;
    void setPickedObject(const QModelIndex& index, dmsPassport* object) override;

protected:
    IdentificationModel(QObject* parent, Table table, QStringList titles);

private:
    enum class Demand { None, Row, Argument, Dimensionless };
    struct Column {
        enum Kind { ScalarName, FunctionName, SensorName, Sensor, Value } kind;
        Demand demand;
        const char* emptyText;  // null: the cell may stay empty
    };
    const Column& column(int c) const;
    // The unit a cell of the row must have: none when nothing is demanded; false when the output table's row lacks
    // the unit the column demands (the cell is then neither checked nor picked).
    bool demandedUnit(const IdentificationRow& row, int c, std::optional<Unit>& unit) const;
    void checkCell(IdentificationRow& row, int c);
    void checkDependentCells(IdentificationRow& row);

    Table table_;
};

class IdentificationInputModel : public IdentificationModel {
    Q_OBJECT
public:
    explicit IdentificationInputModel(QObject* parent);
};
class IdentificationOutputModel : public IdentificationModel {
    Q_OBJECT
public:
    explicit IdentificationOutputModel(QObject* parent);
};
class IdentificationValueModel : public IdentificationModel {
    Q_OBJECT
public:
    explicit IdentificationValueModel(QObject* parent);
};
class IdentificationBoundModel : public IdentificationModel {
    Q_OBJECT
public:
    explicit IdentificationBoundModel(QObject* parent);
};

}  // namespace vd::window
