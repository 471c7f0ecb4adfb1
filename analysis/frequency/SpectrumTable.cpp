// Signal and spectrum tables.
#include "analysis/frequency/SpectrumTable.h"

#include <algorithm>
#include <cmath>

#include "base/CalcSettings.h"

SpectrumTable& SpectrumTable::operator=(const SpectrumTable& other)
{
    // The copy constructor comes through here as well, starting from empty members.
    if (this == &other)
        return *this;
    names_ = other.names_;
    labels_ = other.labels_;
    units_ = other.units_;
    rows_ = other.rows_;
    // The settings are cloned, so the two tables never share one record; a source without settings
    // clears the target's.
    diagram_ = other.diagram_ ? std::make_unique<DiagramSettings>(*other.diagram_) : nullptr;
    return *this;
}

void SpectrumTable::SetShape(int columns)
{
    // A negative count becomes 0 before the conversion to an unsigned size, which would turn it
    // into a huge number.
    const auto n = static_cast<std::size_t>(std::max(columns, 0));
    names_.assign(n, std::string());
    labels_.assign(n, std::string());
    units_.assign(n, Unit());
    rows_.clear();
    diagram_.reset();
}

void SpectrumTable::AddRow(std::vector<double> values)
{
    // Every row gets the width of names_, because Cell and IsColumnMonotonic index rows without a
    // check.
    values.resize(names_.size(), 0.0);
    rows_.push_back(std::move(values));
}

bool SpectrumTable::IsColumnMonotonic(int column, const std::pair<double, double>* bounds) const
{
    const double zero = zeroTolerance();
    int direction = 0;
    bool havePrevious = false;
    double previous = 0.0;
    for (const auto& row : rows_) {
        const double v = row[column];
        if (bounds && (v < bounds->first || v > bounds->second))
            continue;
        if (havePrevious) {
            const double step = v - previous;
            if (std::abs(step) > zero) {
                const int d = step > 0 ? 1 : -1;
                if (direction != 0 && d != direction)
                    return false;
                direction = d;
            }
        }
        // Small steps move previous too, so a slow drift within the tolerance never gets a
        // direction.
        previous = v;
        havePrevious = true;
    }
    return true;
}
