// The graph tables of the identification viewer, without Qt: a parameter's value over the iterations (in
// its own unit), a value over the iterations, and the computed characteristic against its reference.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TableD;

namespace vdresp {

struct ParameterHistory {
    std::string name;
    std::string unitText;
    std::vector<double> values;  // SI, one per iteration
};

struct ValueHistory {
    std::string name;
    std::vector<double> values;
};

struct CharacteristicComparison {
    std::string referenceName;
    std::string computedName;
    std::string argumentName;
    std::string unitText;
    std::string argumentUnitText;
    // One vector per stored run; the last of each is shown.
    std::vector<std::vector<double>> reference, computed, argument;
};

// Rows (k, value in the parameter's unit), k from 1.
std::unique_ptr<TableD> BuildParameterIterationTable(const ParameterHistory& history);
// Rows (k, value), both dimensionless.
std::unique_ptr<TableD> BuildValueIterationTable(const ValueHistory& history);
// Rows (argument, computed, reference) of the last runs, as many as the shortest of the three; an empty list
// gives no rows.
std::unique_ptr<TableD> BuildReferenceComparisonTable(const CharacteristicComparison& comparison);

// The recorded history of an iterating command (boundary problem, optimisations): two groups of named
// quantities (names, unit texts, one vector per iteration, SI) and scalar series with fixed labels.
struct IterationRecord {
    std::vector<std::string> firstNames, firstUnits;
    std::vector<std::vector<double>> firstValues;
    std::vector<std::string> secondNames, secondUnits;
    std::vector<std::vector<double>> secondValues;
    std::vector<std::string> seriesLabels;
    std::vector<std::vector<double>> series;
    // The choice list: the first names, the second names, the labels.
    std::vector<std::string> ChoiceList() const;
};
// "Номер итерации" and the ticked entries: group values in the current unit system's units (a unit text
// that does not parse leaves SI), series as recorded. As many rows as the shortest list, numbered from 1.
std::unique_ptr<TableD> BuildIterationResultTable(const IterationRecord& record, const std::vector<bool>& ticked);

// The titles of the graphs (Windows-1251).
std::string IterationGraphTitle(const std::string& name);
std::string ComparisonGraphTitle(const CharacteristicComparison& comparison);

}  // namespace vdresp
