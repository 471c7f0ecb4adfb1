/*
 * Keeps result rows in one block of doubles, row after row, with an optional last column for the
 * row's running number. SetShape lays the block out and AddRow fills it; a thinning table that
 * reaches its bound drops every second row and then records half as often. Names, labels, units
 * and lengths are optional lists over the value columns, and unit factors are applied on reading,
 * not on storing. Views are reached through one set of hooks shared by all tables. TableD adds a
 * list of plain factors that has to follow the units when columns change.
 */
#include "model/tables/Table.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/CalcSettings.h"

namespace {

// A function-local static exists from the first call on, so the hooks can be set or read during
// static initialisation elsewhere. A hook may be empty, so it is tested before it is called.
TableViewHooks& ViewHooks()
{
    static TableViewHooks hooks;
    return hooks;
}

std::string UnitLabel(const Unit& unit)
{
    std::string text;
    formatUnit(unit, text);
    return text;
}

}  // namespace

void SetTableViewHooks(const TableViewHooks& hooks) { ViewHooks() = hooks; }
const TableViewHooks& GetTableViewHooks() { return ViewHooks(); }

// ---------------------------------------------------------------------------------------------
// construction and copying

Table::Table() = default;

Table::Table(std::int32_t columns, std::int64_t rows, bool withArgument) { SetShape(columns, rows, withArgument); }

// thinning_ has to be set before SetShape runs, because SetShape derives the cell bound from it.
Table::Table(bool thinning, std::int32_t columns, std::int64_t rows, bool withArgument) : thinning_(thinning)
{
    SetShape(columns, rows, withArgument);
}

// A new copy takes over the thinning mode; assignment leaves the target its own.
Table::Table(const Table& other) { CopyFrom(other, true); }

Table& Table::operator=(const Table& other)
{
    // CopyFrom clears the target first, so a table assigned to itself would lose its rows.
    if (this != &other)
        CopyFrom(other, false);
    return *this;
}

Table::~Table() { Table::Clear(); }

// Rebuilds this table in a fixed order: clear, shape, column lists, rows. SetShape drops the
// column lists and the rows, so both can only be filled after it.
void Table::CopyFrom(const Table& other, bool copyThinning)
{
    // The views stay with this table: set them aside so that clearing does not close them.
    std::vector<TableEditor*> kept = std::move(views_);
    views_.clear();
    Clear();
    views_ = std::move(kept);

    diagram_ = other.diagram_ ? std::make_unique<DiagramSettings>(*other.diagram_) : nullptr;
    if (copyThinning)
        thinning_ = other.thinning_;
    SetShape(other.ValueColumnCount(), other.rowCount_, other.hasArgument_);
    if (other.names_)
        SetColumnNames(&*other.names_);
    CopyUnitsFrom(other);
    // Labels follow the units because the unit setters write unit texts over the labels.
    if (other.labels_)
        SetColumnLabels(&*other.labels_);
    if (other.lengths_)
        lengths_ = other.lengths_;
    // A table under construction has no views yet. An assigned one has them rebuilt for the new
    // columns before the rows arrive, since AddRow refreshes them.
    if (!copyThinning && !views_.empty() && ViewHooks().rebuildViews)
        ViewHooks().rebuildViews(*this);
    // The rows are offered afresh, so the copy numbers them 0, 1, 2, ... whatever their arguments were.
    for (std::int64_t r = 0; r < other.rowCount_; ++r)
        AddRow(&other.data_[other.Index(0, r)]);
    format_ = other.format_;
}

// ---------------------------------------------------------------------------------------------
// shape and rows

void Table::SetShape(std::int32_t columns, std::int64_t rows, bool withArgument)
{
    columns = std::clamp(columns, 0, kMaxTableColumns);
    names_.reset();
    labels_.reset();
    units_.reset();
    lengths_.reset();
    hasArgument_ = withArgument;
    // The argument sits behind the value columns, so a value column has the same index with or
    // without it.
    columnCount_ = withArgument ? columns + 1 : columns;
    rowCount_ = 0;
    counter_ = -1;
    mask_ = 0;
    // Capacity counts cells, not rows: 3 value columns with an argument and 100 rows give 400.
    capacity_ = static_cast<std::int64_t>(columnCount_) * (rows > 0 ? rows : kDefaultTableRows);
    if (thinning_) {
        maxCapacity_ = static_cast<std::int64_t>(columnCount_) * kThinnedTableRows;
        // A thinning table must not start above its bound. AddRow doubles the capacity again when
        // needed, clipped to that bound.
        while (capacity_ > maxCapacity_)
            capacity_ /= 2;
    } else {
        maxCapacity_ = 0;
    }
    data_.assign(static_cast<std::size_t>(capacity_), 0.0);
}

// Copies one offered row of ValueColumnCount() values. The counter also runs on for rows that
// thinning skips; a row is kept when its number has no bit in common with mask_, so mask 3 keeps
// 0, 4, 8. A skipped row returns true as well.
bool Table::AddRow(const double* values)
{
    ++counter_;
    const auto counter = static_cast<std::uint64_t>(counter_);
    if (thinning_ && (counter & mask_) != 0)
        return true;
    const std::int64_t needed = static_cast<std::int64_t>(columnCount_) * (rowCount_ + 1);
    if (capacity_ < needed) {
        const std::int64_t doubled = capacity_ > 0 ? 2 * capacity_ : columnCount_ * kDefaultTableRows;
        if (!thinning_) {
            capacity_ = doubled;
            data_.resize(static_cast<std::size_t>(capacity_), 0.0);
        } else if (capacity_ == maxCapacity_) {
            // Full at the bound: keep every second stored row and record half as often from now on.
            const std::int64_t kept = rowCount_ / 2;
            // With rows 0 to 7 stored, rows 0, 2, 4, 6 move to places 0 to 3, the mask goes from 0
            // to 1 and row 8 is stored behind them. Source 2k lies ahead of target k, so no row is
            // overwritten before it has been read.
            for (std::int64_t k = 1; k < kept; ++k)
                std::copy_n(&data_[Index(0, 2 * k)], columnCount_, &data_[Index(0, k)]);
            rowCount_ = kept;
            mask_ = 2 * mask_ + 1;
        } else {
            capacity_ = std::min(doubled, maxCapacity_);
            data_.resize(static_cast<std::size_t>(capacity_), 0.0);
        }
    }
    // The mask may have grown just above, and the present row has to pass the new one too.
    if (thinning_ && (counter & mask_) != 0)
        return true;
    if (columnCount_ > 0) {
        double* row = &data_[Index(0, rowCount_)];
        std::copy_n(values, ValueColumnCount(), row);
        // The argument is the row's number among all offered rows, so it still tells a row's
        // origin after thinning.
        if (hasArgument_)
            row[columnCount_ - 1] = static_cast<double>(counter_);
    }
    ++rowCount_;
    if (!views_.empty() && ViewHooks().refreshViews)
        ViewHooks().refreshViews(*this);
    return true;
}

// Columns and capacity stay. With the mask back at 0 a thinning table records every row again
// until it is full, numbering from 0.
void Table::ClearRows()
{
    data_.assign(static_cast<std::size_t>(capacity_), 0.0);
    rowCount_ = 0;
    counter_ = -1;
    mask_ = 0;
}

void Table::ReserveRows(std::int64_t rows)
{
    // A thinning table manages its size against its own bound. For others the capacity only grows
    // here, so stored rows are never cut off.
    if (thinning_ || rows <= 0)
        return;
    const std::int64_t wanted = static_cast<std::int64_t>(columnCount_) * rows;
    if (wanted <= capacity_)
        return;
    capacity_ = wanted;
    data_.resize(static_cast<std::size_t>(capacity_), 0.0);
}

void Table::DeleteViews()
{
    if (views_.empty())
        return;
    // The hook runs while the list of views is still filled; the list is emptied afterwards.
    if (ViewHooks().deleteViews)
        ViewHooks().deleteViews(*this);
    views_.clear();
}

void Table::Clear()
{
    // Views go first, while the table they show still has its data. thinning_ is not reset, which
    // lets an assigned table keep its mode.
    DeleteViews();
    names_.reset();
    labels_.reset();
    units_.reset();
    lengths_.reset();
    data_.clear();
    data_.shrink_to_fit();
    diagram_.reset();
    columnCount_ = 0;
    rowCount_ = 0;
    capacity_ = 0;
    mask_ = 0;
    counter_ = -1;
    hasArgument_ = false;
    notANumberAt_.clear();
}

const dmsErrorTF* Table::NotANumberAt(std::int32_t column) const
{
    // The list may be shorter than the table, or empty. That and an entry with code 0 both give
    // null.
    if (column < 0 || static_cast<std::size_t>(column) >= notANumberAt_.size())
        return nullptr;
    const dmsErrorTF& at = notANumberAt_[static_cast<std::size_t>(column)];
    return at.code != 0 ? &at : nullptr;
}

// Removes the rows first to last, both included. A range that does not fit is ignored as a whole,
// not clipped.
void Table::DeleteRows(std::int64_t first, std::int64_t last)
{
    if (first < 0 || last < first || last >= rowCount_)
        return;
    const std::int64_t removed = last - first + 1;
    // Later arguments close up by the span of the removed ones: with arguments 0 to 5, deleting
    // rows 2 to 4 gives 4 - 2 + 1 = 3, and argument 5 becomes 2. It has to be worked out before
    // the loop overwrites these rows.
    const std::int64_t shift = hasArgument_ ? RowArgument(last) - RowArgument(first) + 1 : 0;
    for (std::int64_t r = last + 1; r < rowCount_; ++r) {
        double* to = &data_[Index(0, r - removed)];
        std::copy_n(&data_[Index(0, r)], columnCount_, to);
        if (hasArgument_)
            to[columnCount_ - 1] = static_cast<double>(static_cast<std::int64_t>(to[columnCount_ - 1]) - shift);
    }
    rowCount_ -= removed;
}

std::int64_t Table::RowArgument(std::int64_t row) const
{
    if (!hasArgument_)
        return row;
    const double argument = data_[Index(columnCount_ - 1, row)];
    // A NaN or infinite cell has no integer to convert to, so it gives -1.
    return std::isfinite(argument) ? static_cast<std::int64_t>(argument) : -1;
}

// ---------------------------------------------------------------------------------------------
// columns

double Table::Value(std::int32_t column, std::int64_t row) const
{
    const double cell = data_[Index(column, row)];
    // The block holds cells as they were given; the unit's factor comes in here only, and for
    // value columns only.
    if (!units_ || !IsValueColumn(column))
        return cell;
    return cell * (*units_)[static_cast<std::size_t>(column)].factor;
}

std::int64_t Table::ColumnLength(std::int32_t i) const
{
    // Without a list of lengths every column reaches the last row.
    if (!lengths_ || !IsValueColumn(i))
        return rowCount_;
    return (*lengths_)[static_cast<std::size_t>(i)];
}

void Table::SetColumnLength(std::int32_t i, std::int64_t length)
{
    if (!IsValueColumn(i))
        return;
    // The first call gives all columns the present row count. Lengths are clamped to it: with 10
    // rows, 12 becomes 10 and -1 becomes 0.
    if (!lengths_)
        lengths_.emplace(static_cast<std::size_t>(ValueColumnCount()), rowCount_);
    (*lengths_)[static_cast<std::size_t>(i)] = std::clamp<std::int64_t>(length, 0, rowCount_);
}

std::string Table::ColumnName(std::int32_t i) const
{
    if (!IsValueColumn(i))
        return {};
    if (names_)
        return (*names_)[static_cast<std::size_t>(i)];
    // Without a name list the columns are numbered from 0: "0.", "1.", "2.".
    return std::to_string(i) + ".";
}

std::string Table::ColumnLabel(std::int32_t i) const
{
    if (!IsValueColumn(i) || !labels_)
        return {};
    return (*labels_)[static_cast<std::size_t>(i)];
}

const Unit* Table::ColumnUnit(std::int32_t i) const
{
    if (!IsValueColumn(i) || !units_)
        return nullptr;
    return &(*units_)[static_cast<std::size_t>(i)];
}

void Table::SetColumnName(std::int32_t i, const std::string& text)
{
    if (!IsValueColumn(i))
        return;
    // The new list holds empty texts, so from now on the other columns return an empty name
    // instead of their number.
    if (!names_)
        names_.emplace(static_cast<std::size_t>(ValueColumnCount()));
    (*names_)[static_cast<std::size_t>(i)] = text;
}

void Table::SetColumnNames(const std::vector<std::string>* names)
{
    // Null therefore empties all names. A short list leaves the remaining names empty, and surplus
    // names are dropped.
    names_.emplace(static_cast<std::size_t>(ValueColumnCount()));
    if (!names)
        return;
    std::copy_n(names->begin(), std::min(names->size(), names_->size()), names_->begin());
}

void Table::SetColumnLabel(std::int32_t i, const std::string& text)
{
    if (!IsValueColumn(i))
        return;
    if (!labels_)
        labels_.emplace(static_cast<std::size_t>(ValueColumnCount()));
    (*labels_)[static_cast<std::size_t>(i)] = text;
    // The diagram has two titles only: column 0 sets x and any later column sets y, so y shows the
    // one set last.
    if (diagram_)
        (i == 0 ? diagram_->xTitle : diagram_->yTitle) = text;
}

void Table::SetColumnLabels(const std::vector<std::string>* labels)
{
    // Null changes nothing here, whereas in SetColumnNames it empties the names.
    if (!labels)
        return;
    const auto count = static_cast<std::size_t>(ValueColumnCount());
    if (count == 0) {
        labels_.reset();
        return;
    }
    labels_.emplace(count);
    std::copy_n(labels->begin(), std::min(labels->size(), count), labels_->begin());
    if (diagram_) {
        // The first label goes to x and the last to y: with three columns y gets the third. A
        // single column leaves the y title as it was.
        diagram_->xTitle = labels_->front();
        if (count > 1)
            diagram_->yTitle = labels_->back();
    }
}

void Table::SetColumnUnit(std::int32_t i, const Unit& unit)
{
    if (!IsValueColumn(i))
        return;
    // The first unit starts both lists anew, so labels given earlier are replaced by empty ones.
    if (!units_) {
        units_.emplace(static_cast<std::size_t>(ValueColumnCount()));
        labels_.emplace(static_cast<std::size_t>(ValueColumnCount()));
    }
    if (!labels_)
        labels_.emplace(static_cast<std::size_t>(ValueColumnCount()));
    const auto k = static_cast<std::size_t>(i);
    (*units_)[k] = unit;
    (*labels_)[k] = UnitLabel(unit);
    if (diagram_) {
        (i == 0 ? diagram_->units[0] : diagram_->units[1]) = unit;
        (i == 0 ? diagram_->xTitle : diagram_->yTitle) = (*labels_)[k];
    }
}

// Replaces all units and labels. Columns beyond the end of the given list get a default Unit and
// its text as label.
void Table::SetColumnUnits(const std::vector<Unit>* units)
{
    if (!units)
        return;
    const auto count = static_cast<std::size_t>(ValueColumnCount());
    units_.emplace(count);
    labels_.emplace(count);
    for (std::size_t k = 0; k < count; ++k) {
        if (k < units->size())
            (*units_)[k] = (*units)[k];
        (*labels_)[k] = UnitLabel((*units_)[k]);
    }
    if (diagram_ && count > 0) {
        diagram_->units[0] = units_->front();
        diagram_->xTitle = labels_->front();
        if (count > 1) {
            diagram_->units[1] = units_->back();
            diagram_->yTitle = labels_->back();
        }
    }
}

bool Table::SetDiagramSettings(const DiagramSettings& settings)
{
    // The table holds its own copy, so later changes to the argument do not reach it.
    diagram_ = std::make_unique<DiagramSettings>(settings);
    return true;
}

// ---------------------------------------------------------------------------------------------
// whole-table operations

void Table::SortRowsByColumn(std::int32_t column)
{
    if (rowCount_ < 2 || column < 0 || column >= columnCount_)
        return;
    std::vector<std::int64_t> order(static_cast<std::size_t>(rowCount_));
    std::iota(order.begin(), order.end(), 0);
    // NaN cells go last so that the order stays a strict weak one.
    auto key = [&](std::int64_t r) {
        const double v = data_[Index(column, r)];
        // False sorts before true in the pair: 3, NaN, 1 becomes 1, 3, NaN.
        return std::make_pair(std::isnan(v), std::isnan(v) ? 0.0 : v);
    };
    // std::sort is not stable, so rows with equal cells may change their order.
    std::sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) { return key(a) < key(b); });
    // As large as the old block, so capacity_ still holds; cells behind the last row become zero.
    std::vector<double> sorted(data_.size(), 0.0);
    for (std::int64_t r = 0; r < rowCount_; ++r)
        std::copy_n(&data_[Index(0, order[static_cast<std::size_t>(r)])], columnCount_, &sorted[Index(0, r)]);
    data_ = std::move(sorted);
}

// Checks that all steps between neighbouring raw cells go one way. Fewer than three cells count as
// monotonic.
bool Table::IsColumnMonotonic(std::int32_t column, const std::pair<double, double>* bounds) const
{
    const std::int64_t n = ColumnLength(column);
    if (n < 3)
        return true;
    std::int64_t start = 1;
    std::int64_t end = n;
    // Each bound is turned into the first row whose cell exceeds it. For cells 0, 1, 2, 3, 4 and
    // bounds 1 and 3 these are rows 2 and 4, so the steps 1 to 2 and 2 to 3 are checked. A bound
    // that no cell exceeds leaves that end open.
    if (bounds) {
        std::int64_t startRow = -1;
        std::int64_t endRow = -1;
        for (std::int64_t r = 0; r < n && (startRow < 0 || endRow < 0); ++r) {
            const double v = data_[Index(column, r)];
            if (startRow < 0 && v > bounds->first)
                startRow = r;
            if (endRow < 0 && v > bounds->second)
                endRow = r;
        }
        // Row 0 has no predecessor to compare with, so the loop starts at 1 at the earliest.
        start = startRow > 0 ? startRow : 1;
        end = endRow >= 0 ? endRow : n;
    }
    const double t = zeroTolerance();
    int direction = 0;
    for (std::int64_t r = start; r < end; ++r) {
        const double d = data_[Index(column, r)] - data_[Index(column, r - 1)];
        // Steps within the tolerance have no direction: 1, 2, 2, 3 still counts as rising.
        if (d >= -t && d <= t)
            continue;
        const int step = d >= 0 ? 1 : -1;
        if (direction == 0)
            direction = step;
        else if (step != direction)
            return false;
    }
    // No step beyond the tolerance was found if direction is still 0, so a constant column of
    // three or more cells gives false.
    return direction != 0;
}

void Table::SwapColumns(std::int16_t a, std::int16_t b)
{
    if (!IsValueColumn(a) || !IsValueColumn(b) || a == b)
        return;
    // The cells and all column lists present are exchanged together, so a column keeps its name,
    // label, unit and length in its new place.
    for (std::int64_t r = 0; r < rowCount_; ++r)
        std::swap(data_[Index(a, r)], data_[Index(b, r)]);
    const auto ka = static_cast<std::size_t>(a);
    const auto kb = static_cast<std::size_t>(b);
    if (names_)
        std::swap((*names_)[ka], (*names_)[kb]);
    if (labels_)
        std::swap((*labels_)[ka], (*labels_)[kb]);
    if (units_)
        std::swap((*units_)[ka], (*units_)[kb]);
    if (lengths_)
        std::swap((*lengths_)[ka], (*lengths_)[kb]);
}

// ---------------------------------------------------------------------------------------------
// TableD

TableD::TableD(std::int32_t columns, std::int64_t rows, bool withArgument) : Table(columns, rows, withArgument) {}
TableD::TableD(bool thinning, std::int32_t columns, std::int64_t rows, bool withArgument)
    : Table(thinning, columns, rows, withArgument)
{
}

TableD::TableD(const TableD& other) : Table(other)
{
    // The base copy knows nothing of the factors, so they are taken over separately.
    if (other.HasUnits())
        factors_ = other.factors_;
}

TableD::TableD(const Table& other) : Table(other)
{
    // A plain Table has no factor list to copy, so it is derived from the units just copied.
    if (other.HasUnits() && other.ValueColumnCount() > 0)
        FactorsFromUnits();
}

TableD& TableD::operator=(const TableD& other)
{
    if (this == &other)
        return *this;
    CopyFrom(other, false);
    if (other.factors_)
        factors_ = other.factors_;
    return *this;
}

// Needs units_ to be complete. Without units the factor list goes too, and cells are then read
// unscaled.
void TableD::FactorsFromUnits()
{
    if (!units_) {
        factors_.reset();
        return;
    }
    factors_.emplace(units_->size());
    for (std::size_t k = 0; k < units_->size(); ++k)
        (*factors_)[k] = (*units_)[k].factor;
}

// Reads the factor list instead of the units, so a unit change has to reach factors_ as well; the
// setters ending in D see to that.
double TableD::Value(std::int32_t column, std::int64_t row) const
{
    const double cell = data_[Index(column, row)];
    if (!factors_ || !IsValueColumn(column))
        return cell;
    return cell * (*factors_)[static_cast<std::size_t>(column)];
}

void TableD::Clear()
{
    factors_.reset();
    Table::Clear();
}

void TableD::SetColumnUnitD(std::int32_t i, const Unit& unit)
{
    if (!IsValueColumn(i))
        return;
    // Has to be read before SetColumnUnit, which creates units_. With fresh units the old factors
    // are void, and all columns start at 1.
    const bool fresh = !units_;
    SetColumnUnit(i, unit);
    if (fresh || !factors_)
        factors_.emplace(static_cast<std::size_t>(ValueColumnCount()), 1.0);
    (*factors_)[static_cast<std::size_t>(i)] = unit.factor;
}

void TableD::SetColumnUnitsD(const std::vector<Unit>* units)
{
    if (!units)
        return;
    SetColumnUnits(units);
    FactorsFromUnits();
}

void TableD::SwapColumns(std::int16_t a, std::int16_t b)
{
    // The base method returns silently for such a pair, so the test is repeated here to keep the
    // factors from being swapped without their columns or read out of range.
    if (!IsValueColumn(a) || !IsValueColumn(b) || a == b)
        return;
    Table::SwapColumns(a, b);
    if (factors_)
        std::swap((*factors_)[static_cast<std::size_t>(a)], (*factors_)[static_cast<std::size_t>(b)]);
}

// Removes one value column and, on request, the argument column with it. Of 3 value columns and an
// argument (a, b, c, n), deleting column 1 leaves a, c, n, or a, c without the argument.
void TableD::DeleteColumn(std::int32_t column, bool dropArgument)
{
    if (!IsValueColumn(column))
        return;
    const std::int32_t oldCount = columnCount_;
    const bool dropsArgument = hasArgument_ && dropArgument;
    if (dropsArgument) {
        // Without an argument column, rows could no longer tell their numbers, so recording goes
        // on unthinned.
        hasArgument_ = false;
        thinning_ = false;
        maxCapacity_ = 0;
    }
    const auto k = static_cast<std::size_t>(column);
    // Lists that are absent stay absent; the others lose entry k, so later columns move down
    // together with their cells.
    auto erase = [k](auto& array) {
        if (array)
            array->erase(array->begin() + static_cast<std::ptrdiff_t>(k));
    };
    erase(names_);
    erase(labels_);
    erase(units_);
    erase(factors_);
    erase(lengths_);

    const std::int32_t newCount = oldCount - 1 - (dropsArgument ? 1 : 0);
    std::vector<double> kept;
    if (rowCount_ > 0) {
        // The new block fits the stored rows exactly, with no spare ones.
        capacity_ = rowCount_ * newCount;
        kept.resize(static_cast<std::size_t>(capacity_));
        for (std::int64_t r = 0; r < rowCount_; ++r) {
            double* to = &kept[static_cast<std::size_t>(r * newCount)];
            for (std::int32_t c = 0; c < oldCount; ++c) {
                if (c == column || (dropsArgument && c == oldCount - 1))
                    continue;
                *to++ = data_[static_cast<std::size_t>(r * oldCount + c)];
            }
        }
    } else {
        // Multiplying before dividing keeps the room in rows: 400 cells in 4 columns become 400 *
        // 3 / 4 = 300.
        capacity_ = oldCount > 0 ? capacity_ * newCount / oldCount : 0;
        kept.assign(static_cast<std::size_t>(capacity_), 0.0);
    }
    data_ = std::move(kept);
    // Set last, because the copying above steps through the old layout.
    columnCount_ = newCount;
}

// Adds value column j of the other table behind the value columns here and before the argument.
// The new block and lists are built aside, so the old layout stays readable until the members are
// replaced at the end. An invalid j changes nothing.
void TableD::AppendColumn(const TableD& other, std::int32_t j, double factor)
{
    if (j < 0 || j >= other.ValueColumnCount())
        return;
    // The capacity below follows the row count instead of a thinning bound. AddRow ignores mask_
    // once thinning_ is off.
    thinning_ = false;
    maxCapacity_ = 0;
    DeleteViews();

    const std::int32_t oldValues = ValueColumnCount();
    const std::int32_t oldCount = columnCount_;
    const std::int32_t newCount = oldCount + 1;
    // The longer side sets the row count: 3 rows here and a column of 5 give 5 rows, where the old
    // columns have zeros in rows 3 and 4 and keep length 3.
    const std::int64_t rows = std::max(rowCount_, other.rowCount_);
    const std::int64_t newLength = other.ColumnLength(j);

    std::vector<std::string> names(static_cast<std::size_t>(oldValues) + 1);
    std::vector<std::string> labels(names.size());
    std::vector<Unit> units(names.size());
    std::vector<double> factors(names.size(), 1.0);
    std::vector<std::int64_t> lengths(names.size());
    for (std::int32_t c = 0; c < oldValues; ++c) {
        const auto k = static_cast<std::size_t>(c);
        // Default names become real texts here, so an unnamed column 2 of the other table arrives
        // as "2.", whatever its new place.
        names[k] = ColumnName(c);
        labels[k] = ColumnLabel(c);
        if (units_)
            units[k] = (*units_)[k];
        factors[k] = Factor(c);
        lengths[k] = ColumnLength(c);
    }
    const auto last = static_cast<std::size_t>(oldValues);
    names[last] = other.ColumnName(j);
    labels[last] = other.ColumnLabel(j);
    if (const Unit* unit = other.ColumnUnit(j))
        units[last] = *unit;
    // The other table's reading factor is kept apart from the parameter factor, which is
    // multiplied into the stored cells below.
    factors[last] = other.Factor(j);
    lengths[last] = newLength;

    // With no rows on either side, room for the default number of rows is still provided.
    const std::int64_t capacity = static_cast<std::int64_t>(newCount) * (rows > 0 ? rows : kDefaultTableRows);
    std::vector<double> data(static_cast<std::size_t>(capacity), 0.0);
    for (std::int64_t r = 0; r < rows; ++r) {
        double* row = &data[static_cast<std::size_t>(r * newCount)];
        for (std::int32_t c = 0; c < oldValues; ++c)
            if (r < lengths[static_cast<std::size_t>(c)])
                row[c] = data_[Index(c, r)];
        if (r < newLength)
            row[oldValues] = factor * other.Cell(j, r);
        if (hasArgument_) {
            // The argument column is written anew from the other table: its argument, or the row
            // number if it has none. Rows that the new column does not reach get -1.
            double argument = -1.0;
            if (r < newLength)
                argument = other.hasArgument_ ? static_cast<double>(other.RowArgument(r)) : static_cast<double>(r);
            row[newCount - 1] = argument;
        }
    }

    // From here on the members describe the new layout; block, capacity and column count have to
    // change together.
    data_ = std::move(data);
    capacity_ = capacity;
    columnCount_ = newCount;
    rowCount_ = rows;
    names_ = std::move(names);
    labels_ = std::move(labels);
    units_ = std::move(units);
    factors_ = std::move(factors);
    lengths_ = std::move(lengths);
}
