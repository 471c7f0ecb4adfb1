/*
 * Runs several identification tables with one model class, steered by static column descriptions.
 * A column's kind selects its check and its pick, its demand says which unit the referenced object
 * must have, and its empty text is the message for a blank cell. Column 0 is the source of the
 * units: typing or picking there stores them in the row and then rechecks the columns that depend
 * on them. validate reports the results stored by those checks and does not run them again. The
 * derived classes supply just the table and its titles.
 */
#include "PrePostUI/dlgs/tables/IdentificationModels.h"

#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"

namespace vd::window {

namespace {

using Kind = int;

// Kept as plain pointers so that a column can hold null instead of a message; validate converts
// them from UTF-8.
constexpr const char* kScalarNameEmpty = "Имя скаляра не может быть пустым";
constexpr const char* kFunctionNameEmpty = "Имя функции не может быть пустым";
constexpr const char* kSensorNameEmpty = "Имя датчика не может быть пустым";
constexpr const char* kValueEmpty = "Значение скаляра не может быть пустым";

// The message index is carried over only from a failed check; a passed one gets 0.
CellCheck toCheck(const CheckResult& result) { return {result.ok, result.ok ? 0 : result.messageIndex}; }

}  // namespace

IdentificationModel::IdentificationModel(QObject* parent, Table table, QStringList titles)
    : TableRows(parent, std::move(titles)), table_(table)
{
}

// The index is used without a range test, so c must be a column of the current table. A null empty
// text marks a column that may stay blank, such as columns 3 to 6 of the input table. The titles
// in the constructors at the end follow the same column order.
const IdentificationModel::Column& IdentificationModel::column(int c) const
{
    using K = Column::Kind;
    using D = Demand;
    static const Column input[] = {{K::ScalarName, D::None, kScalarNameEmpty},
                                   {K::Value, D::Row, kValueEmpty},
                                   {K::Value, D::Dimensionless, kValueEmpty},
                                   {K::Value, D::Row, nullptr},
                                   {K::Value, D::Row, nullptr},
                                   {K::Value, D::Row, nullptr},
                                   {K::Value, D::Row, nullptr}};
    // A function brings two units here, its value's and its argument's. Columns 1 and 3 are
    // checked against the first, columns 2, 4 and 5 against the second, and the number of points
    // in column 6 must be dimensionless.
    static const Column output[] = {
        {K::FunctionName, D::None, kFunctionNameEmpty}, {K::Sensor, D::Row, kSensorNameEmpty},
        {K::Sensor, D::Argument, kSensorNameEmpty},     {K::Value, D::Row, kValueEmpty},
        {K::Value, D::Argument, kValueEmpty},           {K::Value, D::Argument, kValueEmpty},
        {K::Value, D::Dimensionless, kValueEmpty}};
    static const Column value[] = {{K::ScalarName, D::None, kScalarNameEmpty},
                                   {K::Sensor, D::Row, kSensorNameEmpty},
                                   {K::Value, D::Row, kValueEmpty}};
    static const Column bound[] = {
        {K::SensorName, D::None, kSensorNameEmpty}, {K::Value, D::Row, nullptr}, {K::Value, D::Row, nullptr}};
    static const Column sensitivity[] = {{K::ScalarName, D::None, kScalarNameEmpty},
                                         {K::Value, D::Row, kValueEmpty},
                                         {K::Value, D::Row, kValueEmpty},
                                         {K::Value, D::Dimensionless, kValueEmpty}};
    switch (table_) {
    case Table::Sensitivity:
    case Table::SensitivityHC: return sensitivity[c];
    case Table::Input: return input[c];
    case Table::Output: return output[c];
    case Table::Value: return value[c];
    case Table::Bound: return bound[c];
    }
    // Reached only for a table_ value that no case above names.
    return input[0];
}

// Has three outcomes: false when the unit cannot be told yet, true with an empty unit when none is
// demanded or known, and true with a unit to match. Callers leave the cell alone on false.
bool IdentificationModel::demandedUnit(const IdentificationRow& row, int c, std::optional<Unit>& unit) const
{
    unit.reset();
    switch (column(c).demand) {
    case Demand::None: return true;
    case Demand::Dimensionless: unit = Unit{}; return true;
    case Demand::Row:
        if (table_ == Table::Output) {
            // Only the output table depends on a function's units. In the others an unknown row
            // unit is passed on as an empty optional, so the check still runs.
            if (row.units.empty())
                return false;
            unit = row.units[0];
            return true;
        }
        unit = row.unit;
        return true;
    case Demand::Argument:
        // A function that gave a single unit satisfies the Row demand but not this one, which
        // needs the argument's unit.
        if (row.units.size() < 2)
            return false;
        unit = row.units[1];
        return true;
    }
    return true;
}

// Gives texts and checks one element per column, which the other methods rely on when indexing.
// Surplus texts are dropped and missing ones stay empty; nothing is checked here and the row has
// no unit yet.
IdentificationRow IdentificationModel::makeRow(const std::vector<QString>& texts) const
{
    IdentificationRow row;
    row.texts.assign(static_cast<std::size_t>(columns()), QString());
    for (std::size_t i = 0; i < texts.size() && i < row.texts.size(); ++i)
        row.texts[i] = texts[i];
    row.checks.assign(static_cast<std::size_t>(columns()), CellCheck{});
    return row;
}

void IdentificationModel::appendEmptyRow()
{
    // The old row count is both the first and the last new position, and the insertion has to be
    // announced before rows_ grows.
    const int n = rowCount();
    beginInsertRows(QModelIndex(), n, n);
    rows_.push_back(makeRow());
    endInsertRows();
}

QVariant IdentificationModel::data(const QModelIndex& index, int role) const
{
    // checkIndex without options accepts the invalid root index, so validity needs its own test.
    if (!checkIndex(index) || !index.isValid())
        return {};
    const IdentificationRow& row = rowAt(index);
    const auto c = static_cast<std::size_t>(index.column());
    if (c >= row.texts.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return row.texts[c];
    return checkData(row.checks[c], role);
}

void IdentificationModel::checkCell(IdentificationRow& row, int c)
{
    const auto i = static_cast<std::size_t>(c);
    // The check sees trimmed text while the row keeps what was typed: " 5 " is checked as "5" but
    // shown with its spaces.
    const std::string text = ui::modelText(row.texts[i].trimmed());
    const Column& col = column(c);
    switch (col.kind) {
    case Column::ScalarName: {
        std::optional<Unit> unit;
        const CheckResult result = checkPlainScalarName(text, unit);
        row.checks[i] = toCheck(result);
        // A failed or empty name clears the unit, so the row does not keep that of the scalar
        // named before.
        row.unit = result.ok && !text.empty() ? unit : std::nullopt;
        return;
    }
    case Column::SensorName: {
        std::optional<Unit> unit;
        const CheckResult result = sensorNameUnit(text, unit);
        row.checks[i] = toCheck(result);
        row.unit = result.ok && !text.empty() ? unit : std::nullopt;
        return;
    }
    case Column::FunctionName: {
        std::vector<Unit> units;
        const CheckResult result = checkFunctionName(text, units);
        row.checks[i] = toCheck(result);
        // Failure empties the units, which makes demandedUnit return false for the columns that
        // depend on the function.
        row.units = result.ok ? units : std::vector<Unit>{};
        return;
    }
    case Column::Sensor:
    case Column::Value: {
        std::optional<Unit> unit;
        if (!demandedUnit(row, c, unit))
            return;
        row.checks[i] =
            toCheck(col.kind == Column::Sensor ? checkSensorName(text, unit) : checkObjectReference(text, unit));
        return;
    }
    }
}

// Starts at column 1, since column 0 is what the others depend on. In the input table this
// rechecks columns 1 and 3 to 6 but not the scale factor in column 2, whose demand is
// dimensionless whatever the scalar.
void IdentificationModel::checkDependentCells(IdentificationRow& row)
{
    for (int c = 1; c < columns(); ++c)
        if (column(c).demand == Demand::Row || column(c).demand == Demand::Argument)
            checkCell(row, c);
}

bool IdentificationModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index) || !index.isValid() || role != Qt::EditRole)
        return false;
    IdentificationRow& row = rowAt(index);
    row.texts[static_cast<std::size_t>(index.column())] = value.toString();
    // Must come before the dependent cells: for column 0 it sets the units they are checked
    // against.
    checkCell(row, index.column());
    if (index.column() == 0) {
        checkDependentCells(row);
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columns() - 1));
    } else {
        emit dataChanged(index, index);
    }
    return true;
}

ValidationResult IdentificationModel::validate() const
{
    // The comparison with Table::Sensitivity depends on the order of the enumerators, so moving
    // them changes which tables pass true here.
    return validateRows(tableName, rows_, table_ == Table::Input || table_ >= Table::Sensitivity, columns(),
                        [this](const IdentificationRow& row, int c) {
                            const auto i = static_cast<std::size_t>(c);
                            // Text of spaces alone counts as blank. A blank cell is judged by its
                            // column's empty text and not by its stored check, so an optional
                            // column gives an empty string.
                            if (row.texts[i].trimmed().isEmpty()) {
                                const char* empty = column(c).emptyText;
                                return empty ? QString::fromUtf8(empty) : QString();
                            }
                            return checkProblem(row.checks[i]);
                        });
}

void IdentificationModel::requestPick(const QModelIndex& index)
{
    if (!checkIndex(index) || !index.isValid())
        return;
    const IdentificationRow& row = rowAt(index);
    std::optional<Unit> unit;
    // No pick starts while the demanded unit is unknown; in the output table the function has to
    // be given before its sensors and values can be picked.
    if (!demandedUnit(row, index.column(), unit))
        return;
    switch (column(index.column()).kind) {
    case Column::ScalarName: startScalarPick(true, std::nullopt); break;
    case Column::FunctionName: startFunctionPick(); break;
    case Column::SensorName: startSensorPick(std::nullopt); break;
    case Column::Sensor: startSensorPick(unit); break;
    case Column::Value: startScalarPick(false, unit); break;
    }
}

void IdentificationModel::setPickedObject(const QModelIndex& index, dmsPassport* object)
{
    if (!checkIndex(index) || !index.isValid() || !object)
        return;
    IdentificationRow& row = rowAt(index);
    const int c = index.column();
    const auto i = static_cast<std::size_t>(c);
    std::optional<Unit> unit;
    // The demand is worked out again from the row as it stands when the object arrives, which may
    // differ from when the pick was requested.
    if (!demandedUnit(row, c, unit))
        return;
    PickedReference picked;
    switch (column(c).kind) {
    case Column::ScalarName: picked = pickedScalar(object, true, std::nullopt); break;
    case Column::FunctionName: picked = pickedFunction(object); break;
    case Column::SensorName: picked = pickedSensor(object, std::nullopt); break;
    case Column::Sensor: picked = pickedSensor(object, unit); break;
    case Column::Value: picked = pickedScalar(object, false, unit); break;
    }
    // The name column takes an object only with the unit its row's values are checked against.
    if (!picked.ok || (c == 0 && picked.units.empty()))
        return;
    row.texts[i] = ui::dialogText(picked.name);
    // The object was already examined for this column's kind and unit by the picked functions
    // above, so the old result is cleared instead of running checkCell.
    row.checks[i] = {};
    if (c == 0) {
        // The output table keeps the whole list, as its columns need the argument's unit too; the
        // others need the first unit alone. front() relies on the test above that refused an empty
        // list for column 0.
        if (table_ == Table::Output)
            row.units = picked.units;
        else
            row.unit = picked.units.front();
        // Values entered for the previous object stay in the row, so they are checked again with
        // the new units.
        checkDependentCells(row);
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columns() - 1));
    } else {
        emit dataChanged(index, index);
    }
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

IdentificationInputModel::IdentificationInputModel(QObject* parent)
    : IdentificationModel(parent, Table::Input,
                          {QStringLiteral("Имя скаляра"), QStringLiteral("Начальное значение"),
                           QStringLiteral("Масштабный коэффициент"), QStringLiteral("Нижняя граница"),
                           QStringLiteral("Верхняя граница"), QStringLiteral("Математическое ожидание"),
                           QStringLiteral("Среднеквадратичное отклонение")})
{
}

IdentificationOutputModel::IdentificationOutputModel(QObject* parent)
    : IdentificationModel(parent, Table::Output,
                          {QStringLiteral("Эталонная характеристика"), QStringLiteral("Расчётная характеристика"),
                           QStringLiteral("Аргумент"), QStringLiteral("Коэффициент эквивалентности"),
                           QStringLiteral("Нижняя граница"), QStringLiteral("Верхняя граница"),
                           QStringLiteral("Количество точек")})
{
}

// Column 0 takes a scalar's name here, although the output table uses the same title for a
// function. Its unit is therefore kept in row.unit, and both other columns are checked against it.
IdentificationValueModel::IdentificationValueModel(QObject* parent)
    : IdentificationModel(parent, Table::Value,
                          {QStringLiteral("Эталонная характеристика"), QStringLiteral("Расчётная характеристика"),
                           QStringLiteral("Коэффициент эквивалентности")})
{
}

// Only the sensor name is compulsory: both bounds have no empty text and may be left blank, and a
// bound that is given must match the sensor's unit.
IdentificationBoundModel::IdentificationBoundModel(QObject* parent)
    : IdentificationModel(
          parent, Table::Bound,
          {QStringLiteral("Имя датчика"), QStringLiteral("Нижняя граница"), QStringLiteral("Верхняя граница")})
{
}

}  // namespace vd::window
