#include "shell/results/IterationTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/tables/Table.h"
#include "shell/results/ResultUnits.h"

namespace vdresp {
namespace {

Unit unitOf(const std::string& text)
{
    Unit unit;
    if (!parseUnit(unit, text))
        unit = Unit{};
    return unit;
}

std::unique_ptr<TableD> IterationTable(const std::string& name, const Unit& unit, const std::vector<double>& values,
                                       const std::string& unitText, bool convert)
{
    auto table = std::make_unique<TableD>(2, static_cast<std::int64_t>(values.size()), false);
    const std::vector<std::string> names{fromUtf8("Номер итерации"), name};
    const std::vector<Unit> units{Unit{}, unit};
    table->SetColumnNames(&names);
    table->SetColumnUnitsD(&units);
    for (std::size_t k = 0; k < values.size(); ++k)
        table->AddRow(std::vector<double>{double(k + 1), convert ? convertFromSI(unitText, values[k]) : values[k]});
    return table;
}

// The unit label of a column whose values were converted into the current unit system by their unit text: the
// text the command wrote (the model text's own, "[N/m]" for a stiffness) when the values stand in its unit, so
// that the monitor names the quantity as the command's result table does; empty otherwise, and the monitor then
// writes the current system's unit of the values (a unit written in another system, or a multiple of it).
std::string unitLabel(const std::string& unitText)
{
    const std::size_t first = unitText.find_first_not_of(' ');
    Unit unit;
    if (first == std::string::npos || !parseUnit(unit, unitText))
        return {};
    const double shown = valueInCurrentUnitSystem(unitText, 1.0), own = convertFromSI(unitText, 1.0);
    if (!(std::abs(shown - own) <= 1e-12 * std::abs(own)))
        return {};
    const std::string text = unitText.substr(first);
    return text.front() == '[' ? text : "[" + text + "]";
}

const std::vector<double>& last(const std::vector<std::vector<double>>& runs)
{
    static const std::vector<double> none;
    return runs.empty() ? none : runs.back();
}

}  // namespace

std::unique_ptr<TableD> BuildParameterIterationTable(const ParameterHistory& history)
{
    return IterationTable(history.name, unitOf(history.unitText), history.values, history.unitText, true);
}

std::unique_ptr<TableD> BuildValueIterationTable(const ValueHistory& history)
{
    return IterationTable(history.name, Unit{}, history.values, {}, false);
}

std::unique_ptr<TableD> BuildReferenceComparisonTable(const CharacteristicComparison& c)
{
    const std::vector<double>& argument = last(c.argument);
    const std::vector<double>& computed = last(c.computed);
    const std::vector<double>& reference = last(c.reference);
    const std::size_t rows = std::min({argument.size(), computed.size(), reference.size()});
    auto table = std::make_unique<TableD>(3, static_cast<std::int64_t>(rows), false);
    const std::vector<std::string> names{c.argumentName, c.computedName, c.referenceName};
    const Unit unit = unitOf(c.unitText);
    const std::vector<Unit> units{unitOf(c.argumentUnitText), unit, unit};
    table->SetColumnNames(&names);
    table->SetColumnUnitsD(&units);
    for (std::size_t j = 0; j < rows; ++j)
        table->AddRow(std::vector<double>{valueInCurrentUnitSystem(c.argumentUnitText, argument[j]),
                                          valueInCurrentUnitSystem(c.unitText, computed[j]),
                                          valueInCurrentUnitSystem(c.unitText, reference[j])});
    return table;
}

std::vector<std::string> IterationRecord::ChoiceList() const
{
    std::vector<std::string> list = firstNames;
    list.insert(list.end(), secondNames.begin(), secondNames.end());
    list.insert(list.end(), seriesLabels.begin(), seriesLabels.end());
    return list;
}

std::unique_ptr<TableD> BuildIterationResultTable(const IterationRecord& record, const std::vector<bool>& ticked)
{
    const std::size_t first = record.firstNames.size(), second = record.secondNames.size();
    auto isTicked = [&](std::size_t i) { return i < ticked.size() && ticked[i]; };
    std::vector<std::string> names{fromUtf8("Номер итерации")};
    std::vector<Unit> units{unitOf({})};
    std::vector<std::string> labels{std::string()};
    std::vector<std::size_t> firstTicked, secondTicked, seriesTicked;
    for (std::size_t i = 0; i < first; ++i)
        if (isTicked(i)) {
            firstTicked.push_back(i);
            names.push_back(record.firstNames[i]);
            units.push_back(unitOf(i < record.firstUnits.size() ? record.firstUnits[i] : std::string()));
            labels.push_back(unitLabel(i < record.firstUnits.size() ? record.firstUnits[i] : std::string()));
        }
    for (std::size_t i = 0; i < second; ++i)
        if (isTicked(first + i)) {
            secondTicked.push_back(i);
            names.push_back(record.secondNames[i]);
            units.push_back(unitOf(i < record.secondUnits.size() ? record.secondUnits[i] : std::string()));
            labels.push_back(unitLabel(i < record.secondUnits.size() ? record.secondUnits[i] : std::string()));
        }
    for (std::size_t i = 0; i < record.seriesLabels.size(); ++i)
        if (isTicked(first + second + i)) {
            seriesTicked.push_back(i);
            names.push_back(record.seriesLabels[i]);
            units.push_back(Unit{});
            labels.push_back(std::string());
        }
    // The lists walk together: the iterations are as many as the shortest holds.
    std::size_t rows = std::min(record.firstValues.size(), record.secondValues.size());
    for (std::size_t i = 0; i < record.seriesLabels.size(); ++i)
        rows = std::min(rows, i < record.series.size() ? record.series[i].size() : std::size_t{0});
    auto table =
        std::make_unique<TableD>(static_cast<std::int32_t>(names.size()), static_cast<std::int64_t>(rows), false);
    table->SetColumnNames(&names);
    table->SetColumnUnitsD(&units);
    table->SetColumnLabels(&labels);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto element = [nan](const std::vector<double>& v, std::size_t i) { return i < v.size() ? v[i] : nan; };
    for (std::size_t k = 0; k < rows; ++k) {
        std::vector<double> row{double(k + 1)};
        for (std::size_t i : firstTicked)
            row.push_back(valueInCurrentUnitSystem(i < record.firstUnits.size() ? record.firstUnits[i] : std::string(),
                                                   element(record.firstValues[k], i)));
        for (std::size_t i : secondTicked)
            row.push_back(
                valueInCurrentUnitSystem(i < record.secondUnits.size() ? record.secondUnits[i] : std::string(),
                                         element(record.secondValues[k], i)));
        for (std::size_t i : seriesTicked)
            row.push_back(record.series[i][k]);
        table->AddRow(row);
    }
    return table;
}

std::string IterationGraphTitle(const std::string& name) { return fromUtf8("Эволюция значения параметра ") + name; }

std::string ComparisonGraphTitle(const CharacteristicComparison& c)
{
    return fromUtf8("Сравнение эталонной характеристики ") + c.referenceName +
           fromUtf8(" и расчетной характеристики ") + c.computedName;
}

}  // namespace vdresp
