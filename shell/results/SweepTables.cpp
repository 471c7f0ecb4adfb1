#include "shell/results/SweepTables.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "analysis/multirun/dmsComParametricSweep.h"
#include "base/Unit.h"
#include "model/tables/Table.h"
#include "shell/results/ResultUnits.h"

namespace vdresp {
namespace {

std::string printed(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

Unit unitOf(const std::string& text)
{
    Unit unit;
    if (!parseUnit(unit, text))
        unit = Unit{};
    return unit;
}

const std::string& at(const std::vector<std::string>& texts, std::size_t i)
{
    static const std::string none;
    return i < texts.size() ? texts[i] : none;
}

}  // namespace

std::unique_ptr<TableD> BuildSweepFinalTable(const dmsComParametricSweep& sweep, std::size_t k,
                                             const std::vector<bool>& ticked)
{
    if (k >= sweep.valueLists.size() || sweep.valueLists[k].empty())
        return nullptr;
    std::vector<std::size_t> sensors;
    for (std::size_t s = 0; s < ticked.size() && s < sweep.outputNames.size(); ++s)
        if (ticked[s])
            sensors.push_back(s);
    if (sensors.empty())
        return nullptr;
    const std::vector<double>& V = sweep.valueLists[k];
    const std::string& u = at(sweep.variedUnits, k);
    const std::size_t N = sweep.grid.size();
    const std::size_t columns = (N / V.size()) * sensors.size() + 1;
    auto table =
        std::make_unique<TableD>(static_cast<std::int32_t>(columns), static_cast<std::int64_t>(V.size()), false);
    std::vector<std::string> names(columns);
    std::vector<Unit> units(columns);
    names[0] = at(sweep.variedNames, k);
    units[0] = unitOf(u);
    // Curve names: the sensor and the values of the other parameters at the point.
    std::vector<std::string> seen;
    std::size_t next = 1;
    for (double v : V) {
        for (const std::vector<double>& point : sweep.grid) {
            if (k >= point.size() || point[k] != v)
                continue;
            for (std::size_t s : sensors) {
                std::string name = sweep.outputNames[s];
                if (sweep.variedNames.size() > 1) {
                    std::string items;
                    for (std::size_t j = 0; j < sweep.variedNames.size(); ++j) {
                        if (j == k || j >= point.size())
                            continue;
                        if (!items.empty())
                            items += ",";
                        const std::string& unit = at(sweep.variedUnits, j);
                        items += sweep.variedNames[j] + " = " + printed(convertFromSI(unit, point[j])) + " " + unit;
                    }
                    name += "(" + items + ")";
                }
                if (std::find(seen.begin(), seen.end(), name) != seen.end() || next >= columns)
                    continue;
                seen.push_back(name);
                names[next] = name;
                units[next] = unitOf(at(sweep.outputUnits, s));
                ++next;
            }
        }
    }
    table->SetColumnNames(&names);
    table->SetColumnUnitsD(&units);
    table->SetColumnLabel(0, u);
    const std::size_t computed = std::min(sweep.finalOutputs.size(), N);
    for (double v : V) {
        // A row is never read past: columns no computed point reached stay a gap.
        std::vector<double> row(columns, std::numeric_limits<double>::quiet_NaN());
        row[0] = convertFromSI(u, v);
        std::size_t c = 1;
        for (std::size_t p = 0; p < computed && c < columns; ++p) {
            if (k >= sweep.grid[p].size() || sweep.grid[p][k] != v)
                continue;
            for (std::size_t s : sensors) {
                if (c >= columns)
                    break;
                const std::vector<double>& finals = sweep.finalOutputs[p];
                if (s < finals.size())
                    row[c] = valueInCurrentUnitSystem(at(sweep.outputUnits, s), finals[s]);
                ++c;
            }
        }
        table->AddRow(row);
    }
    return table;
}

std::vector<std::unique_ptr<TableD>> BuildSweepTrajectoryTables(const dmsComParametricSweep& sweep, std::size_t d,
                                                                const std::vector<bool>& ticked)
{
    std::vector<std::unique_ptr<TableD>> tables;
    std::vector<std::size_t> sensors;
    for (std::size_t s = 0; s < ticked.size() && s < sweep.outputNames.size(); ++s)
        if (ticked[s])
            sensors.push_back(s);
    if (sensors.empty() || d > sweep.outputNames.size())
        return tables;
    const std::string argumentName = d == 0 ? "time" : sweep.outputNames[d - 1];
    const std::string argumentUnit = d == 0 ? "[s]" : at(sweep.outputUnits, d - 1);
    const std::size_t points = std::min({sweep.frameTimes.size(), sweep.trajectories.size(), sweep.grid.size()});
    for (std::size_t p = 0; p < points; ++p) {
        const std::vector<double>& point = sweep.grid[p];
        std::string legend = "(";
        for (std::size_t j = 0; j < sweep.variedNames.size() && j < point.size(); ++j) {
            const std::string& unit = at(sweep.variedUnits, j);
            legend += sweep.variedNames[j] + "=" + printed(convertFromSI(unit, point[j])) + unit;
            legend += j + 1 < sweep.variedNames.size() && j + 1 < point.size() ? "," : ")";
        }
        const auto& sets = sweep.trajectories[p];
        const std::vector<double>* argument =
            d == 0 ? &sweep.frameTimes[p] : (d - 1 < sets.size() ? &sets[d - 1] : nullptr);
        if (!argument)
            continue;
        const std::size_t g = sensors.size() + 1;
        auto table =
            std::make_unique<TableD>(static_cast<std::int32_t>(g), static_cast<std::int64_t>(argument->size()), false);
        std::vector<std::string> names{argumentName};
        std::vector<Unit> units{unitOf(argumentUnit)};
        for (std::size_t s : sensors) {
            names.push_back(sweep.outputNames[s] + legend);
            units.push_back(unitOf(at(sweep.outputUnits, s)));
        }
        table->SetColumnNames(&names);
        table->SetColumnUnitsD(&units);
        std::vector<double> row(g);
        for (std::size_t i = 0; i < argument->size(); ++i) {
            row[0] = valueInCurrentUnitSystem(argumentUnit, (*argument)[i]);
            for (std::size_t c = 0; c < sensors.size(); ++c) {
                const std::size_t s = sensors[c];
                row[c + 1] = s < sets.size() && i < sets[s].size()
                                 ? valueInCurrentUnitSystem(at(sweep.outputUnits, s), sets[s][i])
                                 : std::numeric_limits<double>::quiet_NaN();
            }
            table->AddRow(row);
        }
        tables.push_back(std::move(table));
    }
    return tables;
}

}  // namespace vdresp
