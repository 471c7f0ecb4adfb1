/*
 * Checks the input of a sensitivity run and prepares its names, units and ranges for the result
 * table. The checks log a message for most faults and return false at the first one, so a command
 * can chain them before it starts. Varied scalars, lower bounds, upper bounds and point counts are
 * parallel lists: position i in each belongs to the same scalar. Labels and Ranges turn those
 * objects into plain texts and numbers, which RangeComments then writes out without touching the
 * model.
 */
#include "analysis/multirun/SensitivitySteps.h"

#include <cmath>

#include "analysis/multirun/MultiRunSupport.h"
#include "analysis/results/ResultFile.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/commands/dmsCommand.h"
#include "model/core/CoreServices.h"
#include "model/core/ParameterVariation.h"
#include "model/core/TypeCodes.h"
#include "model/variables/dmsBaseVariable.h"

namespace sensitivity {

namespace {

dmsBaseVariable* VariableOf(dmsPassport* p) { return p ? dynamic_cast<dmsBaseVariable*>(p) : nullptr; }

// The varied parameter itself: a scalar given by a number.
bool VariedByNumber(dmsPassport* p)
{
    auto* scalar = p ? dynamic_cast<VariedScalar*>(p) : nullptr;
    return scalar && scalar->CanBeVaried();
}

}  // namespace

// The list lengths are compared first because the loop indexes the bounds and counts by the
// position of the varied scalar. With withCounts false the counts list is never read and may be
// empty. The comma in the return statements logs the message and then yields false.
bool CheckVariedAndBounds(const std::string& self, const std::vector<dmsPassport*>& varied,
                          const std::vector<dmsPassport*>& lower, const std::vector<dmsPassport*>& upper,
                          const std::vector<dmsPassport*>& counts, bool withCounts)
{
    if (varied.empty())
        return logErrorArg(37, 138, self), false;
    if (lower.size() != varied.size())
        return logErrorArg(37, 139, self), false;
    if (upper.size() != varied.size())
        return logErrorArg(37, 140, self), false;
    if (withCounts && counts.size() != varied.size())
        return logErrorArg(37, 29, self), false;
    for (std::size_t i = 0; i < varied.size(); ++i) {
        if (!VariedByNumber(varied[i]))
            return logErrorArgs2(37, 40, self, multirun::ShownName(varied[i])), false;
        // A scalar varied twice would take only its last value at every run.
        if (multirun::ListedBefore(varied, i))
            return logErrorArgs2(37, 155, self, multirun::ShownName(varied[i])), false;
        // Bounds and point counts may also be numbers written in place (typed into the dialog's cells
        // or into the list in the model text): they depend on nothing.
        std::vector<dmsPassport*> limits{lower[i], upper[i]};
        if (withCounts)
            limits.push_back(counts[i]);
        // A bound that depended on other model values could move while the scalars are varied, so
        // the range would not stay fixed during the run.
        for (dmsPassport* p : limits)
            if (!multirun::Independent(p) || !VariableOf(p))
                return logErrorArgs2(37, 40, self, multirun::ShownName(p)), false;
        dmsBaseVariable* v = VariableOf(varied[i]);
        dmsBaseVariable* lo = VariableOf(lower[i]);
        dmsBaseVariable* hi = VariableOf(upper[i]);
        if (!v || !lo || !hi)
            return false;
        // Both bounds must share the scalar's dimension; their numbers are compared directly
        // further down.
        if (!v->HasDimension(lo->VariableUnit()) || !v->HasDimension(hi->VariableUnit()))
            return logErrorArg(37, 71, self), false;
        dmsBaseVariable* count = withCounts ? VariableOf(counts[i]) : nullptr;
        if (withCounts && (!count || !count->VariableUnit().isDimensionless()))
            return logErrorArg(37, 28, self), false;
        double a = 0, b = 0;
        if (!lo->Value(a) || !hi->Value(b))
            return false;
        // Written as !(a <= b) so that a NaN bound is refused along with a reversed pair. The
        // width is measured on the stored values: 0.2 to 0.2 has width 0 and is refused, 1 to 3
        // passes.
        if (!(a <= b) || std::fabs(b - a) < 1e-8)
            return logError(37, 122), false;
        if (withCounts) {
            double points = 0;
            if (!count->Value(points))
                return false;
            // The count is rounded down before the test: 2.7 counts as 2 and passes, 1.9 counts as
            // 1 and is refused. NaN fails the comparison too.
            if (!(std::floor(points) >= 2))
                return logErrorArgs2(37, 115, self, multirun::ShownName(counts[i])), false;
        }
    }
    return true;
}

bool CheckOutputs(const std::string& self, const std::vector<dmsPassport*>& outputs)
{
    if (outputs.empty())
        return logErrorArg(37, 24, self), false;
    // Both the type code and the cast are tested: the code tells a sensor from other variables,
    // and the cast guarantees it can be read as one.
    for (dmsPassport* output : outputs)
        if (!output || output->TypeCode() != typecode::SENSOR || !VariableOf(output))
            return logErrorArg(37, 78, self), false;
    return true;
}

bool CheckInner(const std::string& self, const dmsCommand* inner, dmsPassport* raw)
{
    // When the slot holds something that is not a command, inner is null and the message names raw
    // instead.
    if (!inner || !inner->CanBeNested())
        return logErrorArgs2(37, 21, self, FullDottedName(inner ? static_cast<const dmsPassport*>(inner) : raw)), false;
    return true;
}

void Labels(const std::vector<dmsPassport*>& varied, const std::vector<dmsPassport*>& outputs,
            std::vector<std::string>& inputNames, std::vector<std::string>& inputUnits,
            std::vector<std::string>& outputNames, std::vector<std::string>& outputUnits)
{
    // The four lists are emptied first, so a caller may pass the same ones for every run without
    // names piling up.
    inputNames.clear();
    inputUnits.clear();
    outputNames.clear();
    outputUnits.clear();
    for (dmsPassport* p : varied) {
        inputNames.push_back(FullDottedName(p));
        inputUnits.push_back(multirun::OutputUnitLabel(p));
    }
    for (dmsPassport* p : outputs) {
        outputNames.push_back(FullDottedName(p));
        outputUnits.push_back(multirun::OutputUnitLabel(p));
    }
}

std::vector<std::pair<double, double>> Ranges(const std::vector<dmsPassport*>& lower,
                                              const std::vector<dmsPassport*>& upper)
{
    std::vector<std::pair<double, double>> ranges;
    // A bound that is null or not a variable leaves its 0 in the pair instead of dropping it, so
    // later pairs keep their positions.
    for (std::size_t i = 0; i < lower.size() && i < upper.size(); ++i) {
        double a = 0, b = 0;
        if (dmsBaseVariable* lo = VariableOf(lower[i]))
            lo->Value(a);
        if (dmsBaseVariable* hi = VariableOf(upper[i]))
            hi->Value(b);
        ranges.emplace_back(a, b);
    }
    return ranges;
}

void RangeComments(ResultTableText& table, const std::vector<std::string>& names, const std::vector<std::string>& units,
                   const std::vector<std::pair<double, double>>& ranges)
{
    const std::string range = fromUtf8(", диапазон изменения (");
    for (std::size_t k = 0; k < names.size(); ++k) {
        // A missing unit or range falls back to "[]" or (0, 0), so every name still gets its line.
        const std::string unit = k < units.size() ? units[k] : std::string("[]");
        const auto bounds = k < ranges.size() ? ranges[k] : std::pair<double, double>{0, 0};
        table.Line("// " + std::to_string(k + 1) + " - " + names[k] + range + FormatValueInUnit(bounds.first, unit) +
                   "," + FormatValueInUnit(bounds.second, unit) + ") " + unit);
    }
}

}  // namespace sensitivity
