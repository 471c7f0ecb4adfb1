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

// The titles of the graphs (Windows-1251).
std::string IterationGraphTitle(const std::string& name);
std::string ComparisonGraphTitle(const CharacteristicComparison& comparison);

}  // namespace vdresp
