// Result tables: a fixed number of columns of doubles and a growing number of rows, with a name, a
// label and a unit per column. With thinning on a table records an endless stream of rows in at most
// 8192 stored rows; an optional last column (the argument column) holds each stored row's number in
// that stream. TableD adds per-column SI factors and operations on whole columns for the diagrams.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Unit.h"
#include "model/core/EditingServices.h"
#include "model/language/dmsErrorTF.h"
#include "model/tables/DiagramSettings.h"

class saFile;
class Table;
class TableEditor;  // a table view of the interface; the table only keeps its address

// What the frame does with the views registered on a table. The interface installs them at start-up;
// without them (tests, batch runs) a table has no views to care for.
struct TableViewHooks {
    void (*deleteViews)(Table& table) = nullptr;   // closes every view and empties the list
    void (*refreshViews)(Table& table) = nullptr;  // after a row was added
    void (*rebuildViews)(Table& table) = nullptr;  // after the table was replaced by a copy
};
void SetTableViewHooks(const TableViewHooks& hooks);
const TableViewHooks& GetTableViewHooks();

// The most rows a thinning table keeps.
inline constexpr std::int64_t kThinnedTableRows = 8192;
// Rows a table shaped with 0 rows has room for.
inline constexpr std::int64_t kDefaultTableRows = 20;
// Column indices are 16-bit wherever columns are addressed one by one; no table has more.
inline constexpr std::int32_t kMaxTableColumns = 32767;

class Table {
public:
    Table();
    Table(std::int32_t columns, std::int64_t rows, bool withArgument);
    Table(bool thinning, std::int32_t columns, std::int64_t rows, bool withArgument);
    Table(const Table& other);
    Table& operator=(const Table& other);
    virtual ~Table();

    // The stored cell times the SI factor of the column's unit; a column without a unit counts in SI.
    virtual double Value(std::int32_t column, std::int64_t row) const;
    // Reads the table from a table text (clearing it first); true when the whole text was read.
    virtual bool Read(saFile& source);
    // The reader error of the last failed Read (code 0 after a Read that succeeded).
    const dmsErrorTF& ReadError() const { return readError_; }
    // Where the last Read met the first "nan" in a value column: the file, line and column of the cell,
    // with the reader's code for an unexpected token; null when the column holds numbers only. A table
    // function takes such cells as written; an owner that cannot use them refuses the file at that place.
    const dmsErrorTF* NotANumberAt(std::int32_t column) const;
    // Writes the table text to the file, replacing it; false when the file cannot be opened.
    bool Write(const std::string& fileName, const std::vector<std::string>& comments) const;

    // Shape and rows.
    void SetShape(std::int32_t columns, std::int64_t rows, bool withArgument);
    // Offers one row of ValueColumnCount() doubles; always true.
    bool AddRow(const double* values);
    bool AddRow(const std::vector<double>& values) { return AddRow(values.data()); }
    void ClearRows();
    // Room for that many rows without growing as they are added (a table that thins its rows keeps its bound).
    void ReserveRows(std::int64_t rows);
    virtual void Clear();
    // Removes rows first..last (0-based, inclusive); the arguments of the rows after them close the gap.
    void DeleteRows(std::int64_t first, std::int64_t last);
    // The row's position in the offered stream: its argument, or the row index without an argument column.
    std::int64_t RowArgument(std::int64_t row) const;

    // Columns.
    std::string ColumnName(std::int32_t i) const;
    std::string ColumnLabel(std::int32_t i) const;
    const Unit* ColumnUnit(std::int32_t i) const;
    void SetColumnName(std::int32_t i, const std::string& text);
    void SetColumnNames(const std::vector<std::string>* names);
    void SetColumnLabel(std::int32_t i, const std::string& text);
    void SetColumnLabels(const std::vector<std::string>* labels);
    void SetColumnUnit(std::int32_t i, const Unit& unit);
    void SetColumnUnits(const std::vector<Unit>* units);
    bool SetDiagramSettings(const DiagramSettings& settings);

    // Whole-table operations.
    void SortRowsByColumn(std::int32_t column);
    // Whether the column only rises or only falls (steps within zeroTolerance have no direction),
    // between the bounds (lower, upper) when given.
    bool IsColumnMonotonic(std::int32_t column, const std::pair<double, double>* bounds) const;
    void SwapColumns(std::int16_t a, std::int16_t b);

    // Reading.
    std::int32_t ColumnCount() const { return columnCount_; }
    std::int32_t ValueColumnCount() const { return hasArgument_ ? columnCount_ - 1 : columnCount_; }
    std::int64_t RowCount() const { return rowCount_; }
    // The number of valid rows of a value column (the row count when no lengths are kept).
    std::int64_t ColumnLength(std::int32_t i) const;
    void SetColumnLength(std::int32_t i, std::int64_t length);
    bool HasColumnLengths() const { return lengths_.has_value(); }
    double Cell(std::int32_t column, std::int64_t row) const { return data_[Index(column, row)]; }
    double& Cell(std::int32_t column, std::int64_t row) { return data_[Index(column, row)]; }
    bool HasArgumentColumn() const { return hasArgument_; }
    bool HasUnits() const { return units_.has_value(); }
    const std::vector<Unit>* Units() const { return units_ ? &*units_ : nullptr; }
    bool HasNames() const { return names_.has_value(); }
    bool HasLabels() const { return labels_.has_value(); }
    bool Thinning() const { return thinning_; }
    std::int64_t Capacity() const { return capacity_; }
    std::int64_t MaximumCapacity() const { return maxCapacity_; }
    std::uint64_t RecordingMask() const { return mask_; }
    // Rows offered minus one; -1 while empty.
    std::int64_t RowCounter() const { return counter_; }
    const DiagramSettings* Diagram() const { return diagram_.get(); }
    NumberFormat& Format() { return format_; }
    const NumberFormat& Format() const { return format_; }

    // The views registered on this table (not owned).
    std::vector<TableEditor*>& Views() { return views_; }

protected:
    std::size_t Index(std::int32_t column, std::int64_t row) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columnCount_) +
               static_cast<std::size_t>(column);
    }
    bool IsValueColumn(std::int32_t i) const { return i >= 0 && i < ValueColumnCount(); }
    void CopyFrom(const Table& other, bool copyThinning);
    virtual void CopyUnitsFrom(const Table& other) { SetColumnUnits(other.Units()); }
    // Deletes the views through the frame, or forgets them without one.
    void DeleteViews();
    // Reads the table text once; throws the reader's errors.
    void ReadText(saFile& source);

    std::uint64_t mask_ = 0;
    std::int64_t counter_ = -1;
    NumberFormat format_{1, 13, 5};
    std::int64_t maxCapacity_ = 0;
    bool thinning_ = false;
    std::int64_t capacity_ = 0;
    std::optional<std::vector<std::string>> names_;
    std::int32_t columnCount_ = 0;
    std::int64_t rowCount_ = 0;
    std::optional<std::vector<std::int64_t>> lengths_;
    std::optional<std::vector<std::string>> labels_;
    std::vector<double> data_;
    std::optional<std::vector<Unit>> units_;
    bool hasArgument_ = false;
    std::unique_ptr<DiagramSettings> diagram_;
    std::vector<TableEditor*> views_;
    dmsErrorTF readError_;
    std::vector<dmsErrorTF> notANumberAt_;  // per column of the text read; code 0 where there is none
};

// A table that keeps, per value column, the SI factor of the column's unit.
class TableD : public Table {
public:
    TableD() = default;
    TableD(std::int32_t columns, std::int64_t rows, bool withArgument);
    // A thinning (or plain) table of the given shape, without factors.
    TableD(bool thinning, std::int32_t columns, std::int64_t rows, bool withArgument);
    TableD(const TableD& other);
    explicit TableD(const Table& other);
    TableD& operator=(const TableD& other);

    // The stored cell times the column's factor; a table without factors counts in SI.
    double Value(std::int32_t column, std::int64_t row) const override;
    bool Read(saFile& source) override;
    void Clear() override;

    void SetColumnUnitD(std::int32_t i, const Unit& unit);
    void SetColumnUnitsD(const std::vector<Unit>* units);
    void SwapColumns(std::int16_t a, std::int16_t b);
    // Removes a value column; with dropArgument also the argument column (thinning then stops).
    void DeleteColumn(std::int32_t column, bool dropArgument);
    // Appends column j of the other table, scaled by factor, after the value columns.
    void AppendColumn(const TableD& other, std::int32_t j, double factor);

    bool HasFactors() const { return factors_.has_value(); }
    double Factor(std::int32_t i) const { return factors_ ? (*factors_)[static_cast<std::size_t>(i)] : 1.0; }

private:
    void CopyUnitsFrom(const Table& other) override { SetColumnUnitsD(other.Units()); }
    void FactorsFromUnits();

    std::optional<std::vector<double>> factors_;
};
