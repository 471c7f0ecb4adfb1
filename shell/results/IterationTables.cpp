#include "shell/results/IterationTables.h"

#include <algorithm>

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

std::string IterationGraphTitle(const std::string& name) { return fromUtf8("Эволюция значения параметра ") + name; }

std::string ComparisonGraphTitle(const CharacteristicComparison& c)
{
    return fromUtf8("Сравнение эталонной характеристики ") + c.referenceName +
           fromUtf8(" и расчетной характеристики ") + c.computedName;
}

}  // namespace vdresp
