/*
 * Estimates how strongly each input affects each output with the Morris method. BasePointSampler
 * proposes base points cell by cell; Execute runs the inner command there, then once more per
 * unfinished input with that input shifted, and stores the scaled output difference as an
 * elementary effect. Once every input has its full number of effects, ComputeStatistics reduces
 * them to means and deviations and WriteResults writes the table. The sampler expects Next before
 * Accept, and its fixed seed makes the sequence of draws repeatable.
 */
#include "analysis/multirun/dmsComSensitivity.h"

#include <algorithm>
#include <cmath>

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
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"

// ---- base points ----

BasePointSampler::BasePointSampler(std::size_t dimensions, std::uint64_t points,
                                   std::vector<std::pair<double, double>> ranges, std::uint64_t cap, std::uint32_t seed)
    : dimensions_(dimensions), points_(points), ranges_(std::move(ranges)),
      free_(dimensions, std::vector<bool>(points, true)), last_(dimensions, 0), cap_(cap), engine_(seed)
{
}

// Gives a uniform number from 0 to count - 1 by multiplying a random word by count and keeping the
// high half. With count 3, the 32-bit word 0x80000000 gives the product 0x180000000 and the result
// 1. Products whose low half falls under a threshold are drawn again, which removes the bias that
// arises when count does not divide the word range evenly.
std::uint64_t BasePointSampler::UniformRank(std::mt19937& engine, std::uint64_t count)
{
    if (count <= 0xffffffffULL) {
        std::uint64_t t = static_cast<std::uint64_t>(engine()) * count;
        auto low = static_cast<std::uint32_t>(t);
        // The threshold is smaller than count, so the costly remainder is needed only when the low
        // half is below count.
        if (low < count) {
            const auto a = static_cast<std::uint32_t>(count);
            // Unsigned negation wraps to 2^32 - a, so the remainder equals 2^32 mod a without a
            // 64-bit division; for a = 3 it is 1.
            const std::uint32_t threshold = static_cast<std::uint32_t>(-a) % a;
            while (low < threshold) {
                t = static_cast<std::uint64_t>(engine()) * count;
                low = static_cast<std::uint32_t>(t);
            }
        }
        return t >> 32U;
    }
    // Two outputs make one 64-bit word, the first as the high half.
    auto word = [&engine] {
        // The separate variable fixes the order of the two draws; within a single expression the
        // compiler could choose either order, and the sequence for a given seed would not be
        // portable.
        const std::uint64_t high = engine();
        return (high << 32U) | engine();
    };
    // The same method as above with a 64-bit word and a 128-bit product.
    unsigned __int128 t = static_cast<unsigned __int128>(word()) * count;
    auto low = static_cast<std::uint64_t>(t);
    if (low < count) {
        const std::uint64_t threshold = (0 - count) % count;
        while (low < threshold) {
            t = static_cast<unsigned __int128>(word()) * count;
            low = static_cast<std::uint64_t>(t);
        }
    }
    return static_cast<std::uint64_t>(t >> 64U);
}

// Proposes one cell index per dimension, in a combination not tried since the last Accept or
// refinement. When no cells or no fresh combinations are left, each axis is divided more finely
// and all cells become free again; once the multiplier reaches 4 it returns false. The proposed
// cells stay free until Accept is called.
bool BasePointSampler::Next(std::vector<std::uint64_t>& positions)
{
    if (dimensions_ == 0 || multiplier_ >= 4)
        return false;
    // Counting the first dimension is enough: Accept takes one free cell from every dimension, so
    // their counts stay equal.
    std::uint64_t available = static_cast<std::uint64_t>(std::count(free_[0].begin(), free_[0].end(), true));
    std::uint64_t limit = 0;
    if (available > 0) {
        limit = 1;
        // The limit is the number of distinct combinations, available to the power of dimensions,
        // but at most cap_. With 4 free cells and a cap of 20, two dimensions give 16 and three
        // give 20 instead of 64.
        for (std::size_t k = 0; k < dimensions_; ++k) {
            // Comparing with the quotient detects that the product would pass the cap before
            // multiplying, so the multiplication cannot overflow.
            if (limit >= cap_ || limit > cap_ / available) {
                limit = cap_;
                break;
            }
            limit *= available;
        }
        limit = std::min(limit, cap_);
    }
    if (available == 0 || tried_.size() >= limit) {
        ++multiplier_;
        if (multiplier_ >= 4)
            return false;
        // The recorded ranks refer to the old cells and mean nothing on the finer grid.
        tried_.clear();
        for (auto& bits : free_)
            bits.assign(points_ * multiplier_, true);
        available = points_ * multiplier_;
    }
    std::vector<std::uint64_t> ranks(dimensions_);
    // The loop can end because fewer combinations have been tried than exist, so at least one is
    // still untried.
    do {
        for (auto& r : ranks)
            r = UniformRank(engine_, available);
    } while (tried_.count(ranks) != 0);
    tried_.insert(ranks);
    for (std::size_t k = 0; k < dimensions_; ++k) {
        std::uint64_t seen = 0;
        for (std::uint64_t p = 0; p < free_[k].size(); ++p) {
            // Converts a rank among the free cells into a cell index. With cells 0, 2 and 3 free,
            // rank 2 is cell 3; the counter advances only on free cells because of the
            // short-circuit.
            if (free_[k][p] && seen++ == ranks[k]) {
                last_[k] = p;
                break;
            }
        }
    }
    positions = last_;
    return true;
}

// Uses up the cells of the last proposal, so a later base point on the same grid shares no cell
// with it in any dimension. The tried ranks are dropped because removing a cell renumbers the ones
// behind it.
void BasePointSampler::Accept()
{
    for (std::size_t k = 0; k < dimensions_; ++k)
        if (last_[k] < free_[k].size())
            free_[k][last_[k]] = false;
    tried_.clear();
}

// Returns the step as a fraction of an input's range, 0.5 or slightly less. With 4 points the cell
// is 0.0625 and 0.5 is exactly 8 cells, so the step becomes 0.5 - 0.03125 = 0.46875.
double MorrisRelativeStep(std::uint64_t points)
{
    const double cell = 0.25 / static_cast<double>(points);
    const double q = std::fabs(std::fmod(0.5, cell));
    return q < 1e-8 ? 0.5 - 0.125 / static_cast<double>(points) : 0.5;
}

// ---- the command ----

dmsComSensitivity::dmsComSensitivity() : dmsCommand(methodcode::SENSITIVITY, kKindCode) {}

bool dmsComSensitivity::Verify()
{
    const std::string self = FullDottedName(this);
    varied_ = multirun::ListOf(this, 0);
    lower_ = multirun::ListOf(this, 1);
    upper_ = multirun::ListOf(this, 2);
    outputs_ = multirun::ListOf(this, 3);
    pointScalar_ = SlotCount() > 4 && GetParam(4) ? GetParam(4)->GetResolvedTarget() : nullptr;
    dmsPassport* inner = SlotCount() > 5 ? GetParam(5) : nullptr;
    inner_ = inner ? dynamic_cast<dmsCommand*>(inner->GetResolvedTarget()) : nullptr;

    if (!sensitivity::CheckVariedAndBounds(self, varied_, lower_, upper_, {}, false))
        return false;
    if (!sensitivity::CheckOutputs(self, outputs_))
        return false;
    auto* count = pointScalar_ ? dynamic_cast<dmsBaseVariable*>(pointScalar_) : nullptr;
    if (!count || !count->VariableUnit().isDimensionless())
        return logErrorArg(37, 28, self), false;
    double n = 0;
    if (!count->Value(n))
        return false;
    // The count is floored, so 7.9 means 7 points while 0.5 is refused; the negated form also
    // refuses NaN.
    if (!(std::floor(n) >= 1))
        return logErrorArgs2(37, 115, self, multirun::ShownName(pointScalar_)), false;
    if (!(std::floor(n) <= static_cast<double>(kPointLimit))) {
        logErrorArg(37, 12, self);
        addMessageArg(std::to_string(kPointLimit));
        return false;
    }
    return sensitivity::CheckInner(self, inner_, inner);
}

void dmsComSensitivity::PrepareRun()
{
    sensitivity::Labels(varied_, outputs_, inputNames, inputUnits, outputNames, outputUnits);
    ranges = sensitivity::Ranges(lower_, upper_);
    double n = 0;
    if (auto* count = pointScalar_ ? dynamic_cast<dmsBaseVariable*>(pointScalar_) : nullptr)
        count->Value(n);
    // The range is tested before the cast, because converting a NaN or an oversized double to an
    // integer is undefined. Zero tells Execute not to start.
    points = n >= 1 && n <= static_cast<double>(kPointLimit) ? static_cast<std::uint64_t>(std::floor(n)) : 0;
    delta = points > 0 ? MorrisRelativeStep(points) : 0.5;
}

// Returns true only if every input reached its full number of effects. Failed runs are tolerated
// up to a limit, and the scalars are restored after the loop however it ended.
bool dmsComSensitivity::Execute()
{
    resultsFlag = false;
    // Execute runs only after a successful check; without one there is nothing to run.
    if (varied_.empty() || outputs_.empty() || !inner_)
        return false;
    logError(2, 134);
    PrepareRun();
    // Local copies, because setting a scalar can lead to Verify being called again, which refills
    // the member lists during the run.
    const std::vector<dmsPassport*> varied = varied_;
    const std::vector<dmsPassport*> outputs = outputs_;
    dmsCommand* const inner = inner_;
    const std::size_t d = std::min(varied.size(), ranges.size());
    const std::uint64_t n = points;
    // A base-point count changed past the limit since the check: nothing is allocated or run.
    if (n == 0)
        return false;

    // Each counter holds the effects its input still lacks, going down from n to 0.
    std::vector<std::uint64_t> counters(d, n);
    // With 4 points and 3 inputs the run gives up after 20 failed base runs or 60 failed step
    // runs.
    const std::uint64_t baseLimit = 5 * n;
    const std::uint64_t stepLimit = 5 * n * d;
    std::uint64_t failedBase = 0, failedStep = 0;
    BasePointSampler sampler(d, n, ranges, 5 * n, kSeed);
    // Indexed by effect slot, then input, then output.
    effects.assign(n, std::vector<std::vector<double>>(d));

    const ScalarSnapshot snapshot = SaveScalarValues(varied);
    savedValues = snapshot.values;
    mu.clear();
    muStar.clear();
    sigma.clear();

    RunServices& services = CurrentRunServices();
    auto largest = [&counters] { return counters.empty() ? 0 : *std::max_element(counters.begin(), counters.end()); };
    std::vector<std::uint64_t> positions;
    bool stopped = false;
    while (!stopped && largest() > 0 && failedBase < baseLimit && failedStep < stepLimit) {
        if (!sampler.Next(positions))
            break;
        const double levels = static_cast<double>(n * sampler.Multiplier());
        std::vector<double> x(d);
        // Places the value at the centre of its cell: for a range of 0 to 10, 4 levels and
        // position 2 it is 10 * 2.5 / 4 = 6.25.
        for (std::size_t k = 0; k < d; ++k)
            x[k] = ranges[k].first +
                   (ranges[k].second - ranges[k].first) * (static_cast<double>(positions[k]) + 0.5) / levels;
        std::vector<double> y;
        const bool baseOk = EvaluateVariedPoint(varied, x, outputs, inner, y);
        if (services.SeriesStopRequested(true))
            break;
        // The cells are not accepted, so they remain free for other combinations.
        if (!baseOk) {
            ++failedBase;
            continue;
        }
        bool lastStepOk = false;
        for (std::size_t k = 0; k < d; ++k) {
            if (counters[k] == 0)
                continue;
            std::vector<double> stepped = x;
            const double r = ranges[k].second - ranges[k].first;
            // Steps downwards when the upward step would leave the range. From 6.25 in 0 to 10
            // with delta 0.46875, the upward step would reach 10.9375, so the input goes to 1.5625
            // instead.
            const double s = x[k] + delta * r > ranges[k].second ? -1.0 : 1.0;
            stepped[k] = x[k] + r * s * delta;
            std::vector<double> y2;
            lastStepOk = EvaluateVariedPoint(varied, stepped, outputs, inner, y2);
            // A stop asked for during the step run ends the loop after its effect is kept: the run that
            // completes the last counter still gives complete results.
            stopped = services.SeriesStopRequested(true);
            if (lastStepOk && y2.size() == y.size()) {
                std::vector<double> e(y.size());
                // The sign factor makes the effect independent of the step direction: an output
                // falling by 2 on a downward step of 0.46875 gives +4.27. Dividing by the relative
                // step, not by the change of the input, keeps the effect in the output's unit and
                // makes inputs comparable.
                for (std::size_t o = 0; o < y.size(); ++o)
                    e[o] = (y2[o] - y[o]) * s / delta;
                // Slots fill from the front: with n = 4 the first effect of an input finds its
                // counter at 4 and goes to slot 0.
                effects[n - counters[k]][k] = std::move(e);
                --counters[k];
            } else {
                lastStepOk = false;
                ++failedStep;
            }
            if (stopped)
                break;
        }
        if (!stopped && lastStepOk)
            sampler.Accept();
    }
    resultsFlag = largest() == 0;
    logError(2, 113);
    if (resultsFlag) {
        // Has to come before WriteResults, which reads the arrays filled here.
        ComputeStatistics();
        WriteResults();
    }
    RestoreScalarValues(varied, snapshot);
    resultsStamp = multirun::ModelChangeCounter();
    return resultsFlag;
}

bool dmsComSensitivity::HasResults() const { return resultsFlag && resultsStamp == multirun::ModelChangeCounter(); }

// For each output and input, mu is the mean effect, muStar the mean of its absolute value and
// sigma the deviation with divisor n. Effects of 2 and -2 give mu 0, muStar 2 and sigma 2, so
// muStar still shows an influence that cancels out in mu.
void dmsComSensitivity::ComputeStatistics()
{
    const std::size_t d = inputNames.size();
    const std::size_t outs = outputNames.size();
    const double n = static_cast<double>(effects.size());
    mu.assign(outs, std::vector<double>(d, 0.0));
    muStar.assign(outs, std::vector<double>(d, 0.0));
    sigma.assign(outs, std::vector<double>(d, 0.0));
    for (std::size_t o = 0; o < outs; ++o) {
        for (std::size_t k = 0; k < d; ++k) {
            for (const auto& slot : effects) {
                if (k >= slot.size() || o >= slot[k].size())
                    continue;
                mu[o][k] += slot[k][o] / n;
                muStar[o][k] += std::fabs(slot[k][o]) / n;
            }
            double squares = 0;
            // A second pass, because the deviations need the finished mean.
            for (const auto& slot : effects) {
                if (k >= slot.size() || o >= slot[k].size())
                    continue;
                const double deviation = slot[k][o] - mu[o][k];
                squares += deviation * deviation / n;
            }
            sigma[o][k] = std::sqrt(squares);
        }
    }
}

void dmsComSensitivity::WriteResults()
{
    ResultTableText table;
    table.Head(fromUtf8("Анализ чувствительности (метод Морриса)"), FullDottedName(this));
    // The number of columns: the input number plus two per output, so 3 outputs give 7.
    table.Line(std::to_string(2 * outputNames.size() + 1));
    const std::string first = fromUtf8("Номер_входного_параметра");
    table.Line(first + " []");
    sensitivity::RangeComments(table, inputNames, inputUnits, ranges);
    std::vector<std::string> names{first};
    for (std::size_t o = 0; o < outputNames.size(); ++o) {
        const std::string unit = TextOrEmptyList(o < outputUnits.size() ? outputUnits[o] : std::string());
        table.Line("mu_" + outputNames[o] + " " + unit);
        table.Line("sg_" + outputNames[o] + " " + unit);
        names.push_back("mu_" + outputNames[o]);
        names.push_back("sg_" + outputNames[o]);
    }
    table.NamesLine(names);
    for (std::size_t k = 0; k < inputNames.size(); ++k) {
        std::vector<std::string> cells;
        for (std::size_t o = 0; o < outputNames.size(); ++o) {
            const std::string unit = o < outputUnits.size() ? outputUnits[o] : std::string();
            const bool has = o < muStar.size() && k < muStar[o].size();
            // The mu_ column takes its value from muStar; a statistic that is not there is written
            // as 0.
            cells.push_back(FormatValueInUnit(has ? muStar[o][k] : 0.0, unit));
            cells.push_back(FormatValueInUnit(has ? sigma[o][k] : 0.0, unit));
        }
        table.Row(static_cast<int>(k + 1), cells);
    }
    WriteCommandResultFile(*this, table.Text());
}

bool dmsComSensitivity::ViewResults()
{
    return command_viewers::RunResultViewer("dmsComSensitivity::ViewResults", *this);
}
