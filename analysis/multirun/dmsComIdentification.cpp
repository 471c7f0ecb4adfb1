/*
 * Fits model scalars to reference data by minimising one criterion computed from study runs.
 * Verify turns the command's slots into typed lists and limits, and CollectInputs flattens those
 * lists into index-aligned arrays before the optimiser starts. The objective runs the study at a
 * trial point, compares sensor values and captured series with the references, and appends the
 * comparison to the records; the iteration callback then thins those records to one entry per
 * recorded iteration. Execute saves the scalars first, writes the result table, and leaves the
 * model either at the optimum or at its saved values.
 */
#include "analysis/multirun/dmsComIdentification.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>

#include "analysis/commands/ResultViewers.h"
#include "analysis/multirun/IdentificationElements.h"
#include "analysis/multirun/MultiRunSupport.h"
#include "analysis/multirun/OptimisationElements.h"
#include "analysis/multirun/ScalarSnapshot.h"
#include "analysis/multirun/dmsVectorCommand.h"
#include "analysis/results/ResultFile.h"
#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "base/VisualSettings.h"
#include "model/commands/RunServices.h"
#include "model/core/CoreServices.h"
#include "model/core/ParameterVariation.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionSupport.h"
#include "model/functions/dmsFunction.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsDictionary.h"
#include "project/ActiveProjectFile.h"
#include "solver/nlsolver/NLSolverMessages.h"
#include "solver/nlsolver/OptimizerFactory.h"

namespace nl = Mekvora::NLSolver;

namespace identification {

// The codes are bit masks, so CompareSeries can test a segment with a bitwise AND. An interval
// from 0 to 10 gives 1 and one from 10 to 0 gives 2; an empty interval gives 3, which accepts
// segments running either way.
int IntervalDirection(double lo, double hi)
{
    // The threshold is absolute, about 2.2e-16, and does not scale with the size of the ends.
    if (std::fabs(hi - lo) < DBL_EPSILON)
        return 3;
    return lo < hi ? 1 : 2;
}

// The ends themselves are not comparison points: lo 0, hi 10 and n 5 give 1, 3, 5, 7, 9. A falling
// interval gives the points in falling order, and CompareSeries relies on meeting them in the
// order the argument passes them.
std::vector<double> ComparisonPoints(double lo, double hi, std::uint64_t n)
{
    std::vector<double> points;
    for (std::uint64_t j = 0; j < n; ++j)
        points.push_back(lo + (hi - lo) * static_cast<double>(2 * j + 1) / static_cast<double>(2 * n));
    return points;
}

namespace {

// A segment with an end that is no number runs in no direction: it ends any stretch.
int SegmentDirection(double a0, double a1)
{
    if (!std::isfinite(a0) || !std::isfinite(a1))
        return 0;
    // A flat segment carries both direction bits, so an argument that pauses for a few frames does
    // not end the stretch.
    if (std::fabs(a1 - a0) < DBL_EPSILON)
        return 3;
    return a1 > a0 ? 1 : 2;
}

// Testing both orders lets one check serve rising and falling segments. Both ends are included, so
// a point lying exactly on a shared sample goes to the earlier segment.
bool Within(double r, double a0, double a1) { return (a0 <= r && r <= a1) || (a1 <= r && r <= a0); }

}  // namespace

// One pass over the segments places the points in order and starts over whenever the argument runs
// the wrong way. With points 1, 3, 5, 7, 9 and arguments 0, 4, -1, 10, the first segment takes 1
// and 3, the falling one discards them, and the last takes all five, giving first 2 and last 3.
bool CompareSeries(const std::vector<double>& a, const std::vector<double>& y, double lo, double hi, std::uint64_t n,
                   const std::function<bool(double, double&)>& reference, SeriesComparison& out)
{
    // After a false return the sum and last are still 0, but first may already have moved, so the
    // result is meaningful only on true.
    out = SeriesComparison{};
    // With no points the loop below would read r[0] of an empty vector.
    if (n == 0)
        return false;
    const int direction = IntervalDirection(lo, hi);
    const std::vector<double> r = ComparisonPoints(lo, hi, n);
    const std::size_t samples = std::min(a.size(), y.size());
    // While points are being placed, remaining + j equals n; remaining == n therefore means that
    // the current stretch has placed nothing yet.
    std::uint64_t remaining = n;
    std::size_t j = 0;
    double sum = 0;
    // Written as s + 1 < samples because samples - 1 would wrap around for an empty series.
    for (std::size_t s = 0; s + 1 < samples; ++s) {
        const double a0 = a[s], a1 = a[s + 1];
        if ((SegmentDirection(a0, a1) & direction) == 0) {
            // All points must lie on one stretch, so the partial sum of a broken stretch is
            // dropped and placing begins again at the first point.
            if (remaining < n) {
                remaining = n;
                j = 0;
                sum = 0;
            }
            continue;
        }
        // Moves along until the first point is placed, so leading segments that carry no point
        // stay out of the recorded range.
        if (remaining == n)
            out.first = s;
        // A long segment may carry several points. The index stays below n because the function
        // returns as soon as the last point is placed, before j is advanced.
        while (Within(r[j], a0, a1)) {
            // A segment of no length carries its points at its first output.
            const double span = a1 - a0;
            // Linear interpolation: with arguments 0 to 4, outputs 10 to 18 and r = 1, the
            // estimate is 10 + 8 / 4 * 1 = 12.
            const double estimate = span == 0 ? y[s] : y[s] + (y[s + 1] - y[s]) / span * (r[j] - a0);
            double expected = 0;
            if (!reference(r[j], expected))
                return false;
            sum += (expected - estimate) * (expected - estimate);
            if (--remaining == 0) {
                out.last = s + 1;
                out.sumOfSquares = sum;
                return true;
            }
            ++j;
        }
    }
    // The series ended with points still to place; a partial sum is not comparable between trials,
    // so it counts as a failure.
    return false;
}

}  // namespace identification

namespace {

using multirun::KeyParam;
using multirun::ListOf;
using multirun::ModelChangeCounter;
using multirun::ValueOf;

// An item of another type becomes null instead of being dropped, so positions match the source
// list and the caller can see the mismatch. Verify rejects such nulls among parameters, functions
// and values; CollectInputs skips them among constraints.
template <class T>
std::vector<T*> ItemsAs(const std::vector<dmsPassport*>& items)
{
    std::vector<T*> out;
    for (dmsPassport* item : items)
        out.push_back(item ? dynamic_cast<T*>(item) : nullptr);
    return out;
}

bool Dimensionless(dmsPassport* object)
{
    dmsBaseVariable* variable = AsVariable(object);
    return variable && variable->VariableUnit().isDimensionless();
}

// The constant false result lets a check log and fail in one return statement. A null argument
// selects the message that names the command alone, so callers may pass an object that was not
// found.
bool Refuse(int code, const dmsPassport* command, const dmsPassport* argument = nullptr)
{
    if (argument)
        logErrorArgs2(37, code, FullDottedName(command), multirun::ShownName(argument));
    else
        logErrorArg(37, code, FullDottedName(command));
    return false;
}

// A whole count of at least one: (37,38) below 1, (37,110) when not whole.
bool WholeCount(const dmsPassport* command, dmsPassport* scalar, std::uint64_t& out)
{
    if (!Dimensionless(scalar))
        return Refuse(109, command, scalar);
    double value = 0;
    if (!ValueOf(scalar, value) || value < 1.0)
        return Refuse(38, command, scalar);
    const double whole = std::floor(value);
    // The output is written before the fraction is tested, so a refused value has already changed
    // it. For instance 5.000000001 is accepted as 5, while 5.5 is refused.
    out = multirun::WholePart(whole);
    if (value - whole > 1e-8)
        return Refuse(110, command, scalar);
    return true;
}

// An unlisted flag keeps the kind passed in. Verify passes its own member, which starts at 10, the
// Nelder-Mead kind.
int KindOfMethodFlag(int flag, int current)
{
    switch (flag) {
    case dmsFlag::flagNelderMead: return 10;
    case dmsFlag::flagCMAES: return 8;
    case dmsFlag::flagCG: return 2;
    case dmsFlag::flagLM: return 7;
    case dmsFlag::flagIPOPT: return 12;
    default: return current;
    }
}

std::string VariableUnitText(dmsPassport* object)
{
    auto* variable = AsVariable(object);
    std::string text;
    if (variable)
        formatUnit(variable->VariableUnit(), text);
    // Leading blanks of the formatted unit are cut; a blank unit and an object that is not a
    // variable both give an empty string.
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// The slot of a key of the command's class; -1 when the class has no such key.
int KeySlot(const dmsPassport& owner, int key)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    return dictionary ? dictionary->FindParamByKey(owner.TypeCode(), owner.MethodCode(), key) : -1;
}

}  // namespace

dmsComIdentification::dmsComIdentification() : dmsCommand(methodcode::IDENTIFICATION, kKindCode) {}

dmsComIdentification::~dmsComIdentification() = default;

dmsPassport* NewIdentificationCommand() { return new dmsComIdentification(); }

dmsPassport* dmsComIdentification::Param(int slot) const
{
    // A slot past the end reads as null, the same as an empty one, and a reference is followed to
    // its target, so Verify works with the object meant.
    dmsPassport* p = slot < SlotCount() ? GetParam(slot) : nullptr;
    return p ? p->GetResolvedTarget() : nullptr;
}

// Fills the run members while it checks, so a false return can leave them partly renewed. The
// checks go from the lists to the values that depend on them, and the first failure ends the
// check.
bool dmsComIdentification::Verify()
{
    auto* flag = dynamic_cast<dmsFlagHolder*>(Param(0));
    if (flag)
        optimizerKind = KindOfMethodFlag(flag->FlagValue(), optimizerKind);
    parameters_ = ItemsAs<dmsIdentificationVariable>(ListOf(this, 1));
    functions_ = ItemsAs<dmsIdentificationFunction>(ListOf(this, 2));
    values_ = ItemsAs<dmsIdentificationValue>(ListOf(this, 3));
    if (parameters_.empty())
        return Refuse(160, this);
    // Either kind of reference data is enough, but with neither there would be nothing to match.
    if (functions_.empty() && values_.empty())
        return Refuse(161, this);
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        // The scalar pointer must be set here, since the duplicate test, the follower search and
        // CollectInputs use it unchecked.
        if (!parameters_[i] || !parameters_[i]->x)
            return false;
        // One scalar identified twice would take its last value only while the table showed each.
        for (std::size_t j = 0; j < i; ++j)
            if (parameters_[j]->x == parameters_[i]->x)
                return Refuse(155, this, parameters_[i]->x);
    }
    for (auto* f : functions_)
        if (!f)
            return false;
    for (auto* v : values_)
        if (!v)
            return false;
    // A reference that moves with an identified parameter cannot be matched.
    for (auto* p : parameters_) {
        const IdentificationFollowers followers = FollowersOf(p->x);
        for (auto* f : functions_)
            if (f->DependsOn(followers))
                return false;
        for (auto* v : values_)
            if (v->DependsOn(followers))
                return false;
    }
    // A prior of no spread would weigh every point but its mean infinitely.
    for (auto* p : parameters_)
        if (p->random && !(p->deviation > 0)) {
            logError(26, 31);
            return false;
        }

    dmsPassport* tol = Param(4);
    // A number typed in place of the tolerance depends on nothing, like a scalar defined by a number.
    if (!tol || !multirun::Independent(tol))
        return Refuse(40, this, tol);
    if (!Dimensionless(tol))
        return Refuse(109, this, tol);
    double tolValue = 0;
    if (!ValueOf(tol, tolValue))
        return Refuse(115, this, tol);
    // The tolerance must exceed 1e-8; exactly 1e-8 is refused, and the negated form refuses a
    // value that is not a number.
    if (!(tolValue - 1e-8 > 0))
        return vectorrun::RefuseSmallTolerance(*this, tol, tolValue);
    tolerance = tolValue;

    if (!WholeCount(this, Param(5), iterationLimit))
        return false;

    dmsPassport* study = Param(6);
    study_ = study ? dynamic_cast<dmsCommand*>(study) : nullptr;
    // This class answers false to CanBeNested, so one identification cannot serve as the study of
    // another.
    if (!study_ || !study_->CanBeNested())
        return Refuse(21, this, study);

    // Reset at every check, so that removing the key restores the default instead of keeping an
    // earlier limit.
    evaluationLimit = 2147483647;
    if (dmsPassport* limit = KeyParam(*this, dmsKey::keyMaxNumCalcs))
        if (!WholeCount(this, limit, evaluationLimit))
            return false;
    constraints_.clear();
    // KeyParam works by key but ListOf needs a slot number, hence the lookup; without a slot or a
    // value the constraint list stays empty.
    const int constraintSlot = KeySlot(*this, dmsKey::keyCONSTRAINT);
    if (constraintSlot >= 0 && KeyParam(*this, dmsKey::keyCONSTRAINT))
        constraints_ = ItemsAs<dmsConstraint>(ListOf(this, constraintSlot));
    return true;
}

// Rebuilds what the objective reads, so it has to run before the first evaluation. Index i means
// the same parameter in varied_, parameterRecords, scales_, start_ and bounds_.
void dmsComIdentification::CollectInputs()
{
    varied_.clear();
    parameterRecords.clear();
    scales_.clear();
    start_.clear();
    bounds_.clear();
    for (dmsIdentificationVariable* p : parameters_) {
        varied_.push_back(p->x);
        parameterRecords.push_back({FullDottedName(p->x), multirun::EnteredUnitLabel(p->x), {}});
        scales_.push_back(p->k);
        start_.push_back(p->x0);
        bounds_.push_back({1, p->lower, p->upper});
    }

    // Assigning fresh records also drops the comparison histories of an earlier run.
    functionRecords.assign(functions_.size(), {});
    series_.clear();
    seriesSensors_.clear();
    unrecordedPoints_.clear();
    for (std::size_t i = 0; i < functions_.size(); ++i) {
        const dmsIdentificationFunction* f = functions_[i];
        FunctionComparisonRecord& record = functionRecords[i];
        record.functionName = FullDottedName(f->reference);
        record.outputName = FullDottedName(f->output);
        record.argumentName = FullDottedName(f->argument);
        record.outputUnit = VariableUnitText(f->output);
        record.argumentUnit = VariableUnitText(f->argument);
        record.lo = f->lo;
        record.hi = f->hi;
        for (dmsBaseVariable* sensor : {f->output, f->argument}) {
            series_[sensor];
            // A sensor used by several functions, or as both output and argument, is captured once
            // and its series shared.
            if (std::find(seriesSensors_.begin(), seriesSensors_.end(), sensor) == seriesSensors_.end())
                seriesSensors_.push_back(sensor);
        }
    }

    valueRecords.assign(values_.size(), {});
    valueSensors_.assign(values_.size(), nullptr);
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const dmsIdentificationValue* v = values_[i];
        ValueComparisonRecord& record = valueRecords[i];
        record.outputName = FullDottedName(v->output);
        record.referenceName = FullDottedName(multirun::Positional(*v, 0));
        record.outputUnit = VariableUnitText(v->output);
        valueSensors_[i] = v->output;
    }

    entries_.clear();
    // These counts are passed to the optimiser when it is created and have to agree with the
    // lengths of the two vectors the objective returns; both places therefore split the entries by
    // the same Equality test.
    equalityCount_ = inequalityCount_ = 0;
    for (dmsConstraint* c : constraints_) {
        if (!c)
            continue;
        for (const auto& e : c->expressions) {
            entries_.push_back(e);
            if (e->kind == ConstraintExpression::Equality)
                ++equalityCount_;
            else
                ++inequalityCount_;
        }
    }
}

// The returned function captures this command, so the command must outlive it. A failed run,
// comparison or constraint throws before any record is touched.
nl::ObjectiveData dmsComIdentification::MakeObjectiveData()
{
    return [this](const Eigen::VectorXd& x) -> std::tuple<double, std::vector<double>, std::vector<double>> {
        const std::vector<double> point(x.data(), x.data() + x.size());
        std::vector<double> computed;
        // The series come from the frames of the run itself, taken as it goes: they need no results history.
        {
            multirun::TrialRunServices capture(CurrentRunServices(), seriesSensors_);
            if (!EvaluateVariedPoint(varied_, point, valueSensors_, study_, computed))
                throw nl::ObjectiveFunctionException();
            // The series are moved out while the capture still exists; it is destroyed at the end
            // of this block.
            for (std::size_t i = 0; i < seriesSensors_.size(); ++i)
                series_[seriesSensors_[i]] = std::move(capture.Series(i));
        }

        // The comparisons join the records once the whole evaluation succeeded.
        double criterion = 0;
        // Setting the scalars can run Verify again, which rebuilds values_, so the count is
        // bounded by the lists as they are after the run.
        const std::size_t valueCount = std::min({valueRecords.size(), computed.size(), values_.size()});
        std::vector<std::pair<double, double>> valuePairs;
        for (std::size_t i = 0; i < valueCount; ++i) {
            const double q = values_[i]->reference;
            const double v = computed[i];
            // The divisor c weighs the difference: reference 10, computed 9 and c 0.5 add 2.
            criterion += std::fabs(q - v) / values_[i]->c;
            valuePairs.emplace_back(q, v);
        }
        struct Compared {
            std::vector<double> outputs, arguments, references;
        };
        std::vector<Compared> compared;

        const std::size_t functionCount = std::min(functionRecords.size(), functions_.size());
        for (std::size_t i = 0; i < functionCount; ++i) {
            const dmsIdentificationFunction* f = functions_[i];
            const std::vector<double>& a = series_[f->argument];
            const std::vector<double>& y = series_[f->output];
            dmsFunction* reference = f->reference;
            auto calc = [reference](double arg, double& out) {
                // A result that is infinite or not a number counts as no reference value.
                return reference->Calc(&out, arg, 0, 0, 0, 0) && std::isfinite(out);
            };
            identification::SeriesComparison comparison;
            if (!identification::CompareSeries(a, y, f->lo, f->hi, f->points, calc, comparison))
                throw nl::ObjectiveFunctionException();
            // The range includes its last sample, hence the + 1: first 2 and last 5 copy four
            // samples.
            std::vector<double> outputs(y.begin() + static_cast<std::ptrdiff_t>(comparison.first),
                                        y.begin() + static_cast<std::ptrdiff_t>(comparison.last) + 1);
            std::vector<double> arguments(a.begin() + static_cast<std::ptrdiff_t>(comparison.first),
                                          a.begin() + static_cast<std::ptrdiff_t>(comparison.last) + 1);
            // These references are for the records, taken at the recorded samples and not at the
            // comparison points. The end samples may lie outside the interval, so a missing value
            // becomes NaN here instead of failing the evaluation.
            std::vector<double> references;
            for (double arg : arguments) {
                double r = 0;
                references.push_back(calc(arg, r) ? r : std::nan(""));
            }
            compared.push_back({std::move(outputs), std::move(arguments), std::move(references)});
            // The root mean square makes the term independent of the number of points: a sum of 20
            // over 5 points gives 2, and c 0.5 makes it add 4.
            criterion += std::sqrt(comparison.sumOfSquares / static_cast<double>(f->points)) / f->c;
        }

        for (std::size_t i = 0; i < parameters_.size() && i < point.size(); ++i) {
            const dmsIdentificationVariable* p = parameters_[i];
            if (!p->random)
                continue;
            const double d = point[i] - p->expected;
            // The prior multiplies the finished sum, so it must follow both loops above. At the
            // expected value the factor is 1, one deviation away it is about 1.65, and a criterion
            // of 0 stays 0 at any distance.
            criterion *= std::exp(d * d / (2 * p->deviation * p->deviation));
        }

        std::vector<double> equalities, inequalities;
        try {
            // The constraints are evaluated after the study run; an expression without a value
            // makes the whole trial fail.
            for (const auto& e : entries_)
                (e->kind == ConstraintExpression::Equality ? equalities : inequalities).push_back(e->Value());
        } catch (const std::runtime_error&) {
            throw nl::ObjectiveFunctionException();
        }
        // From here on each record list grows by one entry and unrecordedPoints_ by one point.
        // KeepComparisonOf depends on these equal counts to find an evaluation's entries.
        for (std::size_t i = 0; i < valuePairs.size(); ++i) {
            valueRecords[i].reference.push_back(valuePairs[i].first);
            valueRecords[i].computed.push_back(valuePairs[i].second);
        }
        for (std::size_t i = 0; i < compared.size(); ++i) {
            functionRecords[i].output.push_back(std::move(compared[i].outputs));
            functionRecords[i].argument.push_back(std::move(compared[i].arguments));
            functionRecords[i].reference.push_back(std::move(compared[i].references));
        }
        unrecordedPoints_.push_back(point);
        return {criterion, equalities, inequalities};
    };
}

namespace {

// Of the last count entries of the list, the one at position keep (counted among them) stays.
template <class T>
void KeepOneOfTheLast(std::vector<T>& list, std::size_t count, std::size_t keep)
{
    if (count == 0 || keep >= count || list.size() < count)
        return;
    // With 7 entries, count 3 and keep 1, first is 4: entry 5 moves to place 4 and the list
    // shrinks to 5, leaving the older entries untouched.
    const std::size_t first = list.size() - count;
    if (keep > 0)
        list[first] = std::move(list[first + keep]);
    list.resize(first + 1);
}

}  // namespace

void dmsComIdentification::KeepComparisonOf(const std::vector<double>& point)
{
    const std::size_t count = unrecordedPoints_.size();
    // When nothing was evaluated since the last iteration the records gain no entry, although the
    // iteration histories still do.
    if (count == 0)
        return;
    // The evaluation at the recorded point (the optimiser may report it bounded or rounded: the nearest one).
    std::size_t keep = count - 1;
    double nearest = std::numeric_limits<double>::infinity();
    // Going backwards with a strict comparison gives a tie to the latest evaluation.
    for (std::size_t k = count; k-- > 0;) {
        const std::vector<double>& evaluated = unrecordedPoints_[k];
        double distance = 0;
        for (std::size_t i = 0; i < evaluated.size() && i < point.size(); ++i)
            distance += (evaluated[i] - point[i]) * (evaluated[i] - point[i]);
        if (distance < nearest) {
            nearest = distance;
            keep = k;
        }
    }
    for (ValueComparisonRecord& record : valueRecords) {
        KeepOneOfTheLast(record.reference, count, keep);
        KeepOneOfTheLast(record.computed, count, keep);
    }
    for (FunctionComparisonRecord& record : functionRecords) {
        KeepOneOfTheLast(record.output, count, keep);
        KeepOneOfTheLast(record.argument, count, keep);
        KeepOneOfTheLast(record.reference, count, keep);
    }
    // The next iteration starts counting anew; leftover points would make it cut into entries
    // already kept.
    unrecordedPoints_.clear();
}

// Each call adds one element to every history, so the same index means the same iteration when
// WriteResults builds its rows.
nl::CallbackData dmsComIdentification::MakeCallbackData()
{
    return [this](std::vector<double> point, double value, double measure, double violation) {
        // The records keep the comparison of each recorded iteration, not of every trial evaluation: a long
        // search would hold the compared stretch of thousands of runs.
        KeepComparisonOf(point);
        for (std::size_t i = 0; i < parameterRecords.size() && i < point.size(); ++i)
            parameterRecords[i].history.push_back(point[i]);
        objectiveHistory.push_back(value);
        criterionHistory.push_back(measure);
        constraintHistory.push_back(violation);
    };
}

nl::CallbackStopFunction dmsComIdentification::MakeCallbackStopFunction()
{
    // The run services are looked up at every poll, so the ones current at that moment are asked.
    return [] { return CurrentRunServices().SeriesStopRequested(true); };
}

namespace {

// The criterion, the equality residuals and the inequality values at a point.
using CriterionResult = std::tuple<double, std::vector<double>, std::vector<double>>;

// Conjugate gradients (kind 2) and Levenberg-Marquardt (kind 7) end when the forward-difference slope is small.
bool StopsOnTheSlope(int kind) { return kind == 2 || kind == 7; }

// The criterion at its least possible value, 0, with every constraint met.
bool ExactFit(const CriterionResult& result)
{
    const auto& [value, equalities, inequalities] = result;
    // The comparisons are exact, without a tolerance. Empty constraint lists count as met, and a
    // value that is not a number fails the test.
    return value <= 0.0 && std::all_of(equalities.begin(), equalities.end(), [](double e) { return e == 0.0; }) &&
           std::all_of(inequalities.begin(), inequalities.end(), [](double e) { return e <= 0.0; });
}

// The optimiser evaluates its start scaled and unscaled again, which may round its last digit.
bool SamePoint(const Eigen::VectorXd& x, const Eigen::VectorXd& y)
{
    if (x.size() != y.size())
        return false;
    // The allowance is relative: near 100 it is about 8.9e-14, and two zeros agree because 0 <= 0.
    // The negated form makes NaN differ from everything.
    for (Eigen::Index i = 0; i < x.size(); ++i)
        if (!(std::fabs(x[i] - y[i]) <= 4 * DBL_EPSILON * std::max(std::fabs(x[i]), std::fabs(y[i]))))
            return false;
    return true;
}

}  // namespace

// The order matters: the scalars are saved before the first evaluation moves them, the optimum is
// run again before the table is written, and the values are applied or restored after that.
bool dmsComIdentification::Execute()
{
    logError(2, 136);
    // Leaves before anything is cleared, so the records and flags of an earlier run stay as they
    // were.
    if (!VisualSettings::instance().write_cache) {
        logError(2, 138);
        return false;
    }
    // Execute runs only after a successful check.
    if (parameters_.empty() || !study_)
        return false;
    CollectInputs();
    // Copies: setting a value checks the scalars' users again, this command among them.
    const std::vector<dmsPassport*> varied = varied_;
    const ScalarSnapshot snapshot = SaveScalarValues(varied);
    savedValues_ = snapshot.values;
    objectiveHistory.clear();
    criterionHistory.clear();
    constraintHistory.clear();
    // Cleared before the first evaluation, so that an interrupted run cannot pass for a current or
    // applied result.
    success = false;
    applied_ = false;

    const nl::ObjectiveData criterion = MakeObjectiveData();
    nl::ObjectiveData objective = criterion;
    bool exactAtStart = false;
    if (StopsOnTheSlope(optimizerKind)) {
        // The criterion is never below 0: where it is 0 (the reference data is matched exactly, as data the model
        // made at the start's values is), nothing lower can be found. A method that stops on a small slope does
        // not see it: the criterion is a sum of distances, with a corner at an exact match, so the forward
        // difference there is the slope of the distance, not 0 (conjugate gradients wandered to the iteration
        // limit, Levenberg-Marquardt refused a hundred damped steps and failed). Such a start is taken at once.
        const Eigen::VectorXd x0 = Eigen::Map<const Eigen::VectorXd>(start_.data(), start_.size());
        try {
            // The shared pointer makes all copies of the lambda below use one stored result, so it
            // is handed out at most once whichever copy is called.
            auto atStart = std::make_shared<std::optional<CriterionResult>>(criterion(x0));
            exactAtStart = ExactFit(**atStart);
            // The optimiser's first evaluation is at the start: it takes this one instead of another run.
            objective = [criterion, atStart, x0](const Eigen::VectorXd& x) {
                // The stored result is taken out at the first call even if the point differs. Its
                // evaluation has already added its records, so returning it must not add them
                // again.
                std::optional<CriterionResult> first = std::move(*atStart);
                atStart->reset();
                if (first && SamePoint(x, x0))
                    return std::move(*first);
                return criterion(x);
            };
        } catch (const nl::ObjectiveFunctionException&) {
            // The optimiser meets the same failure at its first evaluation and reports it.
        }
    }
    const std::int64_t n = static_cast<std::int64_t>(varied.size());
    std::unique_ptr<nl::Optimizer> optimizer =
        nl::CreateOptimizer(optimizerKind, objective, n, static_cast<std::int64_t>(equalityCount_),
                            static_cast<std::int64_t>(inequalityCount_));
    std::vector<double> best;
    if (optimizer) {
        // The command has one tolerance, which serves all three stopping tests.
        optimizer->tolerance = tolerance;
        optimizer->stepTolerance = tolerance;
        optimizer->spreadTolerance = tolerance;
        optimizer->maxEvaluations = evaluationLimit;
        optimizer->maxIterations = iterationLimit;
        optimizer->scale = Eigen::Map<const Eigen::VectorXd>(scales_.data(), n);
        optimizer->bounds = bounds_;
        optimizer->callbackData = MakeCallbackData();
        optimizer->callbackStop = MakeCallbackStopFunction();
        int code = nl::NLSolverMessages::OptimumFound;
        if (exactAtStart) {
            // The search is skipped, so the callback is called by hand; without it the table would
            // have no row and ApplyResult no recorded value.
            optimizer->callbackData(start_, 0.0, 0.0, 0.0);
            success = true;
            best = start_;
        } else {
            const auto [ok, message, point, measure] = vectorrun::MinimizeFrom(*optimizer, start_);
            (void)measure;
            success = ok;
            code = message;
            best.assign(point.data(), point.data() + point.size());
        }
        resultText = vectorrun::ResultCodeText(code);
        // The trial runs left the results history alone: it keeps one run, that of the optimum found.
        if (success && best.size() == varied.size()) {
            std::vector<double> ignored;
            EvaluateVariedPoint(varied, best, {}, study_, ignored);
        }
        vectorrun::ReportResultCode(*this, code, resultText);
    }
    logError(2, 113);
    // The table is written after a failed search too, with the iterations recorded up to then.
    WriteResults();

    if (calcSettings().setOptimalValues && success && best.size() == varied.size())
        applied_ = ApplyVariedValuesInEnteredUnits(varied, best, &snapshot.texts);
    else
        RestoreScalarValues(varied, snapshot);
    // Stamped after the values are applied or restored, so that these changes of the run's own do
    // not make its result look outdated.
    resultsStamp = ModelChangeCounter();
    return success;
}

bool dmsComIdentification::HasCurrentResult() const { return success && resultsStamp == ModelChangeCounter(); }

bool dmsComIdentification::ApplyResult()
{
    // A second call does nothing, including when Execute has already applied the optimum.
    if (applied_)
        return true;
    std::vector<double> point;
    for (const IdentifiedParameterRecord& record : parameterRecords) {
        if (record.history.empty())
            return applied_;
        point.push_back(record.history.back());
    }
    // The values are matched to the scalars by position, so a point of another length is not
    // applied.
    if (point.empty() || point.size() != varied_.size())
        return applied_;
    applied_ = ApplyVariedValuesInEnteredUnits(varied_, point);
    return applied_;
}

// Names, units and cells are built in the same order: the parameters, then the objective, the
// optimality measure and the constraint measure. The iteration number has a name and a unit here,
// but its value is passed to Row separately.
void dmsComIdentification::WriteResults()
{
    ResultTableText table;
    table.Line(fromUtf8("// Команда идентификации"));
    table.Line(fromUtf8("// Проект: ") + ActiveProjectFileText());
    table.Line(fromUtf8("// Команда: ") + FullDottedName(this));
    table.Line(fromUtf8("// Результат: ") + resultText);
    std::vector<std::string> names{fromUtf8("НомерИтерации")};
    std::vector<std::string> units{"[]"};
    for (const IdentifiedParameterRecord& record : parameterRecords) {
        names.push_back(record.name);
        units.push_back(record.unit);
    }
    for (const char* column : {"ЦелеваяФункция", "КритерийОптимальности", "КритерийВыполненияОграничений"}) {
        names.push_back(fromUtf8(column));
        units.push_back("[]");
    }
    table.Columns(names, units);
    table.NamesLine(names);
    // The shortest of the three histories sets the row count, so the indexing below stays in
    // range.
    const std::size_t rows = std::min({objectiveHistory.size(), criterionHistory.size(), constraintHistory.size()});
    for (std::size_t k = 0; k < rows; ++k) {
        std::vector<std::string> cells;
        // A parameter with a shorter history gets an empty cell, which keeps the later columns in
        // their places.
        for (const IdentifiedParameterRecord& record : parameterRecords)
            cells.push_back(k < record.history.size() ? FormatValueInUnit(record.history[k], record.unit)
                                                      : std::string());
        for (double v : {objectiveHistory[k], criterionHistory[k], constraintHistory[k]})
            cells.push_back(FormatValueInUnit(v, std::string()));
        table.Row(static_cast<int>(k + 1), cells);
    }
    WriteCommandResultFile(*this, table.Text());
}

bool dmsComIdentification::ViewResults()
{
    return command_viewers::RunResultViewer("dmsComIdentification::ViewResults", *this);
}
