// The steps the two sensitivity commands share: the check of the varied scalars with their bounds,
// of the outputs and of the calculation command; the labels and ranges of a run; the range comments
// of the result table.
#pragma once

#include <string>
#include <utility>
#include <vector>

class dmsPassport;
class dmsCommand;
class ResultTableText;

namespace sensitivity {

// The lists' lengths, then per varied scalar (with its bounds and, when counts is not empty, its
// point count): independence, units, a readable interval of positive width and at least two points.
// Reports the first fault; false also when a bound or a count cannot be read.
bool CheckVariedAndBounds(const std::string& self, const std::vector<dmsPassport*>& varied,
                          const std::vector<dmsPassport*>& lower, const std::vector<dmsPassport*>& upper,
                          const std::vector<dmsPassport*>& counts, bool withCounts = false);
// At least one output, and only sensors.
bool CheckOutputs(const std::string& self, const std::vector<dmsPassport*>& outputs);
// A calculation command that may run inside an analysis; raw is the slot's object for the message.
bool CheckInner(const std::string& self, const dmsCommand* inner, dmsPassport* raw);

// Full dotted names and unit labels ("[]" for an empty unit text).
void Labels(const std::vector<dmsPassport*>& varied, const std::vector<dmsPassport*>& outputs,
            std::vector<std::string>& inputNames, std::vector<std::string>& inputUnits,
            std::vector<std::string>& outputNames, std::vector<std::string>& outputUnits);
// (lower, upper) in SI for each position of the shorter list.
std::vector<std::pair<double, double>> Ranges(const std::vector<dmsPassport*>& lower,
                                              const std::vector<dmsPassport*>& upper);
// "// k - name, диапазон изменения (lower,upper) unit" for each varied scalar, k from 1.
void RangeComments(ResultTableText& table, const std::vector<std::string>& names, const std::vector<std::string>& units,
                   const std::vector<std::pair<double, double>>& ranges);

}  // namespace sensitivity
