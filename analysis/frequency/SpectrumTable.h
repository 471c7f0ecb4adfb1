// The two-column signal and spectrum tables the spectrum computations read and write: columns of
// doubles held in their columns' units, with a name, a label (the unit text) and a unit per column,
// and an optional diagram-settings record. A result table of the program is turned into one of these
// (and back) where the two meet.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/frequency/DiagramSettings.h"
#include "base/Unit.h"

class SpectrumTable {
public:
    explicit SpectrumTable(int columns = 2) { SetShape(columns); }
    SpectrumTable(const SpectrumTable& other) { *this = other; }
    SpectrumTable& operator=(const SpectrumTable& other);
    SpectrumTable(SpectrumTable&&) noexcept = default;
    SpectrumTable& operator=(SpectrumTable&&) noexcept = default;

    // Empties the table and gives it the column count; names, labels and units are cleared.
    void SetShape(int columns);
    void ClearRows() { rows_.clear(); }
    void AddRow(std::initializer_list<double> values) { AddRow(std::vector<double>(values)); }
    // A row of ColumnCount() values (missing values count as 0, extra ones are dropped).
    void AddRow(std::vector<double> values);

    int ColumnCount() const { return static_cast<int>(names_.size()); }
    std::int64_t RowCount() const { return static_cast<std::int64_t>(rows_.size()); }
    double Cell(int column, std::int64_t row) const { return rows_[static_cast<std::size_t>(row)][column]; }

    const std::string& ColumnName(int i) const { return names_[i]; }
    const std::string& ColumnLabel(int i) const { return labels_[i]; }
    const Unit& ColumnUnit(int i) const { return units_[i]; }
    void SetColumnName(int i, std::string text) { names_[i] = std::move(text); }
    void SetColumnLabel(int i, std::string text) { labels_[i] = std::move(text); }
    void SetColumnUnit(int i, const Unit& unit) { units_[i] = unit; }

    // Whether the column only rises or only falls (steps within zeroTolerance have no direction),
    // counting only the rows whose value lies within bounds (lower, upper) when given.
    bool IsColumnMonotonic(int column, const std::pair<double, double>* bounds) const;

    void SetDiagramSettings(const DiagramSettings& settings) { diagram_ = std::make_unique<DiagramSettings>(settings); }
    const DiagramSettings* Diagram() const { return diagram_.get(); }

private:
    std::vector<std::string> names_;
    std::vector<std::string> labels_;
    std::vector<Unit> units_;
    std::vector<std::vector<double>> rows_;
    std::unique_ptr<DiagramSettings> diagram_;
};
