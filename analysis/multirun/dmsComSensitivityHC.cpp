/*
 * Runs the inner command at every point of a full grid over the varied scalars and reduces the
 * outputs to one largest spread per scalar and output. Verify collects the parameter lists and
 * bounds the grid size, PrepareRun turns them into labels, ranges and index vectors, and Execute
 * visits the points in grid order. Each finished run becomes a record; HypercubeSpreads then
 * groups the records into grid lines and WriteResults prints what it found. Execute reads the
 * lists that Verify filled, so Verify has to come first. The varied scalars are overwritten during
 * the run and put back from a snapshot at its end.
 */
#include "analysis/multirun/dmsComSensitivityHC.h"

#include <cmath>
#include <map>

#include "analysis/commands/ResultViewers.h"
#include "analysis/multirun/MultiRunSupport.h"
#include "analysis/multirun/ScalarSnapshot.h"
#include "analysis/multirun/SensitivitySteps.h"
#include "analysis/results/ResultFile.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/commands/RunServices.h"
#include "model/core/CoreServices.h"
#include "model/core/ParameterVariation.h"
#include "model/core/TypeCodes.h"
#include "model/tables/ResultHeadWriters.h"
#include "model/tables/TableText.h"
#include "model/variables/dmsBaseVariable.h"

namespace {

// Reads a point count from a scalar, rounding down: 4.7 gives 4. A null pointer, a non-variable,
// an unreadable, non-finite or negative value all give 0, which HypercubeGridSize refuses, so no
// separate error path is needed.
std::uint64_t PointsOf(dmsPassport* p)
{
    auto* count = p ? dynamic_cast<dmsBaseVariable*>(p) : nullptr;
    double value = 0;
    if (!count || !count->Value(value) || !std::isfinite(value) || value < 0)
        return 0;
    // Far beyond any grid that is run; keeps the conversion defined.
    if (value >= 1e18)
        return static_cast<std::uint64_t>(1e18);
    return static_cast<std::uint64_t>(std::floor(value));
}

}  // namespace

// An empty list gives 1, the empty product, provided the limit allows it.
std::optional<std::uint64_t> HypercubeGridSize(const std::vector<std::uint64_t>& counts, std::uint64_t limit)
{
    std::uint64_t size = 1;
    for (std::uint64_t c : counts) {
        // Dividing the limit instead of multiplying the size keeps the test free of overflow. With
        // the limit 1000000 and a size of 1000, a count of 1000 passes (1000 > 1000 is false),
        // while 1001 is refused because 1000000 / 1001 is 999.
        if (c == 0 || size > limit / c)
            return std::nullopt;
        size *= c;
    }
    if (size > limit)
        return std::nullopt;
    return size;
}

// Starts from the all-zero index and, dimension by dimension, appends a copy of each present entry
// for every further level. Counts 3 and 2 give one entry, then three, then six. A zero count or a
// product beyond 64 bits gives an empty grid; the run limit is not applied here but in BuildGrid.
std::vector<std::vector<std::uint64_t>> HypercubeGrid(const std::vector<std::uint64_t>& counts)
{
    std::vector<std::vector<std::uint64_t>> grid;
    const auto size = HypercubeGridSize(counts, ~std::uint64_t{0});
    if (!size)
        return grid;
    grid.reserve(*size);
    grid.emplace_back(counts.size(), 0);
    for (std::size_t k = 0; k < counts.size(); ++k) {
        // The size is fixed before the loop because the loop appends to the same vector; reading
        // it afresh would extend the copies just made and never end.
        const std::size_t c = grid.size();
        for (std::size_t j = 0; j < c; ++j) {
            for (std::uint64_t i = 1; i < counts[k]; ++i) {
                // The entry is copied out before push_back, so no reference into the growing
                // vector is held.
                std::vector<std::uint64_t> copy = grid[j];
                copy[k] = i;
                grid.push_back(std::move(copy));
            }
        }
    }
    return grid;
}

// For each scalar the records are grouped by all their other indices, so each group is one grid
// line along that scalar. With counts 3 and 2, the first scalar has two lines of three points;
// outputs 1, 4, 2 on one and 5, 5, 6 on the other give spreads 3 and 1, and 3 is kept.
std::vector<std::optional<std::vector<double>>> HypercubeSpreads(const std::vector<HypercubeRecord>& records,
                                                                 std::size_t variedCount)
{
    std::vector<std::optional<std::vector<double>>> spreads(variedCount);
    for (std::size_t a = 0; a < variedCount; ++a) {
        std::map<std::vector<std::uint64_t>, std::vector<const std::vector<double>*>> groups;
        for (const HypercubeRecord& r : records) {
            // A failed run is left out, which shortens its lines but does not discard them.
            if (!r.ok || r.index.size() != variedCount)
                continue;
            std::vector<std::uint64_t> key;
            for (std::size_t k = 0; k < r.index.size(); ++k)
                if (k != a)
                    key.push_back(r.index[k]);
            // The groups hold pointers into the caller's records, so these must stay unchanged
            // until the function returns.
            groups[key].push_back(&r.outputs);
        }
        std::vector<double> spread;
        bool any = false;
        for (const auto& [key, members] : groups) {
            // A single point shows no variation; counting it would report a spread of 0 that was
            // never observed.
            if (members.size() < 2)
                continue;
            const std::size_t outs = members.front()->size();
            if (spread.size() < outs)
                spread.resize(outs, -1.0);
            for (std::size_t o = 0; o < outs; ++o) {
                double hi = -INFINITY, lo = INFINITY;
                for (const auto* m : members) {
                    if (o >= m->size())
                        continue;
                    hi = std::max(hi, (*m)[o]);
                    lo = std::min(lo, (*m)[o]);
                }
                // The starting −1 lies below any real spread, so a flat line with spread 0 still
                // replaces it.
                if (hi - lo > spread[o])
                    spread[o] = hi - lo;
            }
            any = any || outs > 0;
        }
        if (any && !spread.empty() && spread[0] != -1.0)
            spreads[a] = std::move(spread);
    }
    return spreads;
}

dmsComSensitivityHC::dmsComSensitivityHC() : dmsCommand(methodcode::SENSITIVITY_HC, kKindCode) {}

// Refills the member lists from the parameter slots on each call, then checks in order: bounds and
// counts, grid size, outputs, inner command. The first failure ends the check.
bool dmsComSensitivityHC::Verify()
{
    const std::string self = FullDottedName(this);
    varied_ = multirun::ListOf(this, 0);
    lower_ = multirun::ListOf(this, 1);
    upper_ = multirun::ListOf(this, 2);
    counts_ = multirun::ListOf(this, 3);
    outputs_ = multirun::ListOf(this, 4);
    dmsPassport* inner = SlotCount() > 5 ? GetParam(5) : nullptr;
    inner_ = inner ? dynamic_cast<dmsCommand*>(inner->GetResolvedTarget()) : nullptr;

    if (!sensitivity::CheckVariedAndBounds(self, varied_, lower_, upper_, counts_, true))
        return false;
    // The grid is built in full before the first run: its size is checked before anything is made.
    std::vector<std::uint64_t> points;
    for (dmsPassport* p : counts_)
        points.push_back(PointsOf(p));
    if (!HypercubeGridSize(points)) {
        logErrorArg(37, 12, self);
        addMessageArg(std::to_string(kHypercubeGridLimit));
        return false;
    }
    if (!sensitivity::CheckOutputs(self, outputs_))
        return false;
    return sensitivity::CheckInner(self, inner_, inner);
}

void dmsComSensitivityHC::PrepareRun()
{
    // Names, units, ranges and counts are kept in the order of the parameter lists, so index k
    // means the same scalar in all of them and in every grid index vector.
    sensitivity::Labels(varied_, outputs_, inputNames, inputUnits, outputNames, outputUnits);
    ranges.clear();
    counts.clear();
    const std::size_t n = std::min({lower_.size(), upper_.size(), counts_.size()});
    const auto all = sensitivity::Ranges(lower_, upper_);
    for (std::size_t k = 0; k < n; ++k) {
        ranges.push_back(all[k]);
        counts.push_back(PointsOf(counts_[k]));
    }
    grid.clear();
    BuildGrid();
    results.assign(varied_.size(), std::nullopt);
}

void dmsComSensitivityHC::BuildGrid()
{
    // A grid past the limit (the model changed after the check) is not built at all.
    if (HypercubeGridSize(counts))
        grid = HypercubeGrid(counts);
}

// Maps level indices to scalar values, with both bounds included: for the range 0 to 10 and 5
// points, index 3 gives 0 + 10·3/4 = 7.5.
std::vector<double> dmsComSensitivityHC::GridPointValues(const std::vector<std::uint64_t>& index) const
{
    std::vector<double> values;
    for (std::size_t k = 0; k < index.size() && k < ranges.size() && k < counts.size(); ++k) {
        const double span = ranges[k].second - ranges[k].first;
        values.push_back(ranges[k].first + span * static_cast<double>(index[k]) / static_cast<double>(counts[k] - 1));
    }
    return values;
}

void dmsComSensitivityHC::ComputeMaxDiff(const std::vector<HypercubeRecord>& records)
{
    results = HypercubeSpreads(records, inputNames.size());
}

bool dmsComSensitivityHC::Execute()
{
    resultsFlag = false;
    // Execute runs only after a successful check; without one there is nothing to run.
    if (varied_.empty() || outputs_.empty() || !inner_)
        return false;
    logError(2, 134);
    PrepareRun();
    // The loop works on local copies, so a change to the members while the inner command runs
    // cannot alter the points or scalars in use.
    const std::vector<dmsPassport*> varied = varied_;
    const std::vector<dmsPassport*> outputs = outputs_;
    dmsCommand* const inner = inner_;
    const std::vector<std::vector<std::uint64_t>> points = grid;
    // Must be taken before the first point is evaluated, since that overwrites the scalars.
    const ScalarSnapshot snapshot = SaveScalarValues(varied);
    savedValues = snapshot.values;

    RunServices& services = CurrentRunServices();
    std::vector<HypercubeRecord> records;
    records.reserve(points.size());
    const std::string total = std::to_string(points.size());
    for (std::size_t n = 0; n < points.size(); ++n) {
        logErrorArgs2(2, 112, std::to_string(n + 1), total);
        HypercubeRecord record;
        record.index = points[n];
        record.ok = EvaluateVariedPoint(varied, GridPointValues(points[n]), outputs, inner, record.outputs);
        // A stop drops the point just evaluated, but the points recorded before it still go into
        // the spreads, so a stopped run can yield a result.
        if (services.SeriesStopRequested(true)) {
            logError(2, 114);
            break;
        }
        records.push_back(std::move(record));
    }
    ComputeMaxDiff(records);
    for (const auto& r : results)
        resultsFlag = resultsFlag || r.has_value();
    logError(2, 113);
    if (resultsFlag)
        WriteResults();
    RestoreScalarValues(varied, snapshot);
    // Taken after the scalars are restored, so any model change counted during the run or the
    // restore does not make the new results look outdated.
    resultsStamp = multirun::ModelChangeCounter();
    return resultsFlag;
}

// Results lapse as soon as the model change counter moves on from the value stored by Execute.
bool dmsComSensitivityHC::HasResults() const { return resultsFlag && resultsStamp == multirun::ModelChangeCounter(); }

void dmsComSensitivityHC::WriteResults()
{
    ResultTableText table;
    table.Head(fromUtf8("Анализ чувствительности (гиперкуб)"), FullDottedName(this));
    // The column count includes the leading parameter number, hence the extra one; the header
    // lines, the names and the cells below must keep the same output order.
    table.Line(std::to_string(outputNames.size() + 1));
    const std::string first = fromUtf8("Номер_входного_параметра");
    table.Line(first + " []");
    sensitivity::RangeComments(table, inputNames, inputUnits, ranges);
    std::vector<std::string> names{first};
    for (std::size_t o = 0; o < outputNames.size(); ++o) {
        table.Line("max_diff_" + outputNames[o] + " " +
                   TextOrEmptyList(o < outputUnits.size() ? outputUnits[o] : std::string()));
        names.push_back("max_diff_" + outputNames[o]);
    }
    table.NamesLine(names);
    const std::string& failed = FailedValueCellText();
    for (std::size_t k = 0; k < inputNames.size(); ++k) {
        std::vector<std::string> cells;
        for (std::size_t o = 0; o < outputNames.size(); ++o) {
            // A scalar without a usable grid line has no spread vector; its row is still written,
            // with the failure text in each cell, so row numbers keep matching the parameter list.
            const bool has = k < results.size() && results[k] && o < results[k]->size();
            cells.push_back(
                has ? FormatValueInUnit((*results[k])[o], o < outputUnits.size() ? outputUnits[o] : std::string())
                    : failed);
        }
        table.Row(static_cast<int>(k + 1), cells);
    }
    WriteCommandResultFile(*this, table.Text());
}

bool dmsComSensitivityHC::ViewResults()
{
    return command_viewers::RunResultViewer("dmsComSensitivityHC::ViewResults", *this);
}
