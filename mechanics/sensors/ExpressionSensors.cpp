/*
 * Derives sensor values from other values: an expression or a single variable, a linear
 * differential equation driven by an input sensor, or a function over a list of sensors. In each
 * class Verify resolves the sources, settles the unit and takes over the update level; Compute
 * then reads the sources' current values and passes on their lack of a value as an invalid result.
 * Until a check has bound the sources, Compute gives an invalid value. The differential element
 * also keeps two integrated state values, which Fixation starts, ComputeDerivative supplies with
 * rates and Compute publishes.
 */
#include "mechanics/sensors/ExpressionSensors.h"

#include <algorithm>
#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "mechanics/sensors/SensorClassInfo.h"
#include "mechanics/sensors/SensorKinds.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionSupport.h"
#include "model/functions/dmsFunction.h"
#include "model/values/ReferenceObjects.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

using namespace functionsupport;

namespace {

Unit TimeUnit()
{
    Unit unit;
    unit.exponents[kTime] = 1;
    unit.quantityCode = kQuantityTime;
    return unit;
}

// The tolerance comes from the calculation settings, so whether a converter coefficient counts as
// zero, and with it the element's order, depends on them.
bool WithinGeomZero(double x) { return std::fabs(x) <= calcSettings().geom_zero; }

// What an expression gives that is no finite number (inf - inf, 0 * inf, a product beyond the doubles) is
// no value: taken in, it would be recorded and read as one.
bool FiniteValue(double& value, bool valid)
{
    if (valid && std::isfinite(value))
        return true;
    // The value is cleared as well, so that no NaN or infinity stays behind in a result marked
    // invalid.
    value = 0.0;
    return false;
}

}  // namespace

// ---- expression ----

dmsSensorExpression::dmsSensorExpression() : dmsSensor(kMethodCode, 1)
{
    owner = this;
    SetLocked(true);
}

bool dmsSensorExpression::Verify()
{
    // Both are cleared before anything can fail, so that after a failed check Compute reports an
    // invalid value instead of running the closure of an earlier binding.
    isExpression_ = false;
    compute_ = nullptr;
    if (ArgumentList()) {
        source_ = GetParamRaw(0);
        isExpression_ = true;
        SetLocked(true);
        double value = 0.0;
        Unit unit;
        // A trial value: a velocity, acceleration or force read before the run has none, which is no fault.
        const QuietSensorReads quiet;
        // The answer separates two outcomes: not completed fails the check, while completed
        // without a valid value is accepted, and the sensor merely starts invalid.
        const Answer answer = CalcWithUnits(unit, value);
        if (!answer.completed)
            return false;
        SetVariableUnit(unit);
        const bool valid = FiniteValue(value, answer.valid);
        SetComputed(value, valid);
        // The base is named explicitly because the class takes UpdateLevel from dmsSensor; an
        // unqualified call would give the sensor's own level instead of the expression's.
        SetChannel(static_cast<std::uint64_t>(std::max(0, vdExpression::UpdateLevel())));
        compute_ = [this] {
            dmsTreeResult out;
            TryEvaluate(out);
            double value = out.value;
            const bool valid = FiniteValue(value, out.valid);
            SetComputed(value, valid);
        };
        return true;
    }
    source_ = GetParam(0);
    dmsBaseVariable* variable = AsVariable(source_);
    // A sensor standing for itself is refused, since reading its source would mean reading itself.
    if (!variable || variable == this)
        return false;
    SetVariableUnit(variable->VariableUnit());
    referenceText_.clear();
    if (source_->TypeCode() == typecode::VALUE) {
        referenceText_ = source_->GetRefText();
        text = referenceText_;
    }
    double value = 0.0;
    bool valid = false;
    {
        const QuietSensorReads quiet;
        // FiniteValue takes the value by reference and CurrentValue runs before its body, so the
        // test sees the number just read, not the initial 0.0.
        valid = FiniteValue(value, variable->CurrentValue(value));
    }
    SetComputed(value, valid);
    SetLocked(false);
    SetChannel(static_cast<std::uint64_t>(std::max(0, source_->UpdateLevel())));
    // The closure keeps the variable found by this check; a changed parameter takes effect only at
    // the next Verify.
    compute_ = [this, variable] {
        double v = 0.0;
        const bool ok = FiniteValue(v, variable->CurrentValue(v));
        SetComputed(v, ok);
    };
    return true;
}

void dmsSensorExpression::Compute()
{
    if (compute_)
        compute_();
    else
        SetValid(false);
}

void dmsSensorExpression::RecomputeUpdateLevel()
{
    if (isExpression_)
        SetChannel(static_cast<std::uint64_t>(std::max(0, vdExpression::UpdateLevel())));
    else if (source_)
        SetChannel(static_cast<std::uint64_t>(std::max(0, source_->UpdateLevel())));
}

std::string dmsSensorExpression::GetValueText() const { return ArgumentList() ? text : std::string(); }

std::string dmsSensorExpression::GetRefText() const
{
    if (ArgumentList())
        return text;
    dmsPassport* object = GetParam(0);
    std::string result;
    if (object) {
        // A reference sensor with a named target is written as that target, skipping one step. If
        // the target is unnamed, the reference's own name is used.
        if (object->TypeCode() == typecode::SENSOR && object->MethodCode() == methodcode::REFERENCE &&
            object->GetParam(0) && !object->GetParam(0)->IsUnnamed())
            result = FullDottedName(object->GetParam(0));
        else if (object->TypeCode() == typecode::VALUE)
            result = object->GetRefText();
        else
            result = FullDottedName(object);
    }
    // With no name to give, the text is built from the value; ValueText is not const, hence the
    // cast.
    if (result.empty()) {
        auto* self = const_cast<dmsSensorExpression*>(this);
        self->ValueText(result);
    }
    return result;
}

DependencySets dmsSensorExpression::CollectDependencies()
{
    DependencySets sets;
    if (dmsList* list = ArgumentList()) {
        // Arguments that are not variables add nothing, and the sensor itself is skipped because
        // asking it would call this method again without end.
        for (int i = 0; i < list->SlotCount(); ++i)
            if (dmsBaseVariable* variable = AsVariable(list->GetParam(i)); variable && variable != this)
                sets.Merge(variable->CollectDependencies());
        return sets;
    }
    if (dmsBaseVariable* variable = AsVariable(GetParam(0)); variable && variable != this)
        return variable->CollectDependencies();
    return sets;
}

// ---- converter ----

dmsConverter::dmsConverter() : dmsSensor(kMethodCode, 5)
{
    // The two state values are Y and Y'. The element is not marked as integrated until Verify
    // finds an order above 0.
    values.assign(2, 0.0);
    stateOffset = 0;
    integrated = false;
}

bool dmsConverter::Verify()
{
    // A named reference to a sensor ("sensor x = slide.s;") holds only its target's value: the element takes
    // the input's derivatives from the sensor it names.
    dmsPassport* p = GetParam(0);
    dmsSensor* input = ReferencedSensor(p);
    if (!input) {
        logErrorArgs2(20, 19, FullDottedName(this), p ? FullDottedName(p) : std::string());
        return false;
    }
    const Unit time = TimeUnit();
    // Slots 1-4 hold T2, T1, S2, S1.
    double coefficient[4] = {};
    // All four dimensions are checked before any value is read, so a wrong dimension in S1 is
    // reported ahead of a negative T2. The message number follows the slot: T2 gives 7, S1 gives
    // 10.
    for (int i = 0; i < 4; ++i) {
        dmsBaseVariable* variable = SlotVariable(this, i + 1);
        if (!variable || !variable->HasDimension(time)) {
            ReportNamed(20, 7 + i, this);
            return false;
        }
    }
    for (int i = 0; i < 4; ++i) {
        double value = 0.0;
        // A small negative number passes as rounding: -5e-9 is accepted whatever the geometric
        // zero, while a value below -1e-8 is refused unless it lies within that zero. A slot that
        // cannot be read gives the same message.
        if (!ReadSlot(this, i + 1, value) || (!WithinGeomZero(value) && value < -1e-8)) {
            ReportNamed(20, 11 + i, this);
            return false;
        }
        coefficient[i] = value;
    }
    const double t2 = coefficient[0], t1 = coefficient[1], s2 = coefficient[2], s1 = coefficient[3];
    input_ = input;
    t2Squared_ = t2 * t2;
    t1_ = t1;
    s2Squared_ = s2 * s2;
    s1_ = s1;
    SetVariableUnit(input->VariableUnit());
    order_ = 2;
    // T2 decides first: T2 = 0.1 with T1 = 0 is order 2, T2 = 0 with T1 = 0.5 is order 1, and both
    // zero leave a purely algebraic element. This also keeps the later divisions by T1 and T2²
    // away from coefficients counted as zero.
    if (WithinGeomZero(t2)) {
        order_ = 1;
        if (WithinGeomZero(t1))
            order_ = 0;
    }
    integrated = order_ > 0;
    const int d = input->DerivativeCount();
    // S2 needs X'' and S1 needs X' from the input. Another converter of order 1 as input offers
    // one derivative, so it allows S1 but gives (20,15) for a nonzero S2.
    if (!WithinGeomZero(s2) && d <= 1) {
        ReportNamed(20, 15, this);
        return false;
    }
    if (!WithinGeomZero(s1) && d <= 0) {
        ReportNamed(20, 16, this);
        return false;
    }
    SetChannel(static_cast<std::uint64_t>(std::max(0, input->UpdateLevel())));
    return true;
}

// With X = 2, X' = 3, X'' = 4, S1 = 0.5 and S2 = 0.1 the sum is 2 + 1.5 + 0.04 = 3.54. Each term
// is read if the input offers the derivative, even when its coefficient is zero. On failure the
// output may hold a partial sum and must not be used.
bool dmsConverter::RightHandSide(double& out)
{
    if (!input_)
        return false;
    double x = 0.0;
    if (!input_->CurrentValue(x))
        return false;
    out = x;
    const int d = input_->DerivativeCount();
    if (d >= 1) {
        double x1 = 0.0;
        if (!input_->FirstDerivative(x1))
            return false;
        out += s1_ * x1;
    }
    if (d >= 2) {
        double x2 = 0.0;
        if (!input_->SecondDerivative(x2))
            return false;
        out += s2Squared_ * x2;
    }
    return true;
}

bool dmsConverter::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    double x = 0.0;
    bool valid = false;
    {
        // The model is fixed before the run knows velocities, accelerations or forces: an input over
        // them has no value yet, which is no fault.
        const QuietSensorReads quiet;
        valid = input_ && input_->CurrentValue(x);
    }
    SetComputed(x, valid);
    // At rest all derivatives vanish and the equation reduces to Y = X, hence this start. Without
    // an input value the state is left as it was.
    if (valid && order_ > 0) {
        values[0] = x;
        values[1] = 0.0;
    }
    return true;
}

void dmsConverter::Compute()
{
    if (order_ == 0) {
        double r = 0.0;
        const bool ok = RightHandSide(r);
        SetComputed(r, ok);
        return;
    }
    // The integrated Y does not depend on the input having a value at this moment, so it is
    // published as valid.
    SetComputed(values[0], true);
}

void dmsConverter::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    dmsSensor::RestoreState(buffer, offset);
    if (order_ > 0) {
        // The base restores the cached value first, and Y is taken from it. Y' is not taken from
        // the record and starts again from zero.
        values[0] = CachedValue();
        values[1] = 0.0;
    }
}

void dmsConverter::RecomputeUpdateLevel()
{
    if (input_)
        SetChannel(static_cast<std::uint64_t>(std::max(0, input_->UpdateLevel())));
}

DependencySets dmsConverter::CollectDependencies() { return input_ ? input_->CollectDependencies() : DependencySets{}; }

bool dmsConverter::FirstDerivative(double& out)
{
    if (order_ == 2) {
        out = values[1];
        return true;
    }
    if (order_ == 1) {
        // Publishes the current Y first, so that the sensor's value and the derivative belong to
        // the same state.
        Compute();
        double r = 0.0;
        if (!RightHandSide(r))
            return false;
        // Solves T1 Y' + Y = r for Y': with T1 = 0.5, Y = 1 and r = 2 it gives 2.
        out = (r - values[0]) / t1_;
        return true;
    }
    return false;
}

bool dmsConverter::SecondDerivative(double& out)
{
    if (order_ != 2)
        return false;
    Compute();
    double r = 0.0;
    if (!RightHandSide(r))
        return false;
    // Solves the full equation for Y'': with T2² = 0.25, T1 = 1, Y = 1, Y' = 0.5 and r = 2 it
    // gives (2 - 0.5 - 1) / 0.25 = 2.
    out = (r - t1_ * values[1] - values[0]) / t2Squared_;
    return true;
}

bool dmsConverter::ComputeDerivative(double* derivatives)
{
    // A rate that is not a finite number (an input without a number) fails the evaluation as an input
    // without a value does: integrated, it would spoil the output for the rest of the run.
    double dy = 0.0;
    if (!FirstDerivative(dy) || !std::isfinite(dy))
        return false;
    // The element owns two consecutive entries from its offset, the rates of Y and Y'. A false
    // return may leave the first one already written.
    derivatives[stateOffset] = dy;
    if (order_ == 1) {
        // At order 1 Y' is no state of its own; the zero rate keeps its entry from drifting.
        derivatives[stateOffset + 1] = 0.0;
        return true;
    }
    double r = 0.0;
    if (!RightHandSide(r))
        return false;
    derivatives[stateOffset + 1] = (r - t1_ * values[1] - values[0]) / t2Squared_;
    return std::isfinite(derivatives[stateOffset + 1]);
}

// ---- processor ----

dmsProcessor::dmsProcessor() : dmsSensor(kMethodCode, 2) {}

bool dmsProcessor::Verify()
{
    function_ = SlotFunction(this, 0);
    if (!CheckElementTypes(this, 1, typecode::SENSOR))
        return false;
    if (!function_)
        return false;
    std::vector<dmsPassport*> items;
    SlotListElements(this, 1, items);
    const int n = function_->ArgumentCount();
    const int m = static_cast<int>(items.size());
    if (m < n) {
        ReportNamed(20, 2, this);
        return false;
    }
    sensors_.clear();
    for (dmsPassport* item : items)
        sensors_.push_back(AsVariable(item));
    // The array is sized here once, and Compute passes its length to the function as the argument
    // count.
    arguments_.assign(static_cast<std::size_t>(n), 0.0);
    // Sensors are matched to arguments by position, and only the first n need a fitting dimension:
    // a two-argument function with three sensors leaves the third unchecked.
    for (int i = 0; i < std::min(n, m); ++i) {
        const Unit argument = function_->ArgumentUnit(static_cast<unsigned>(i));
        if (!sensors_[i] || !sensors_[i]->HasDimension(argument)) {
            std::string unitText;
            formatUnit(argument, unitText);
            logError(20, 3);
            addMessageArg(FullDottedName(this));
            addMessageArg(items[i] ? FullDottedName(items[i]) : std::string());
            addMessageArg(unitText);
            return false;
        }
    }
    SetVariableUnit(function_->ValueUnit());
    RecomputeUpdateLevel();
    return true;
}

void dmsProcessor::Compute()
{
    const std::size_t n = std::min(arguments_.size(), sensors_.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The first sensor without a value ends the evaluation, so the function is not called with
        // arguments left from an earlier step.
        if (!sensors_[i] || !sensors_[i]->CurrentValue(arguments_[i])) {
            SetValid(false);
            return;
        }
    }
    double value = 0.0;
    const bool ok =
        function_ && function_->CalcWithArgs(&value, static_cast<int>(arguments_.size()), arguments_.data());
    SetComputed(ok ? value : 0.0, ok);
}

void dmsProcessor::RecomputeUpdateLevel()
{
    // Takes the highest level over the whole list, including sensors beyond the last argument.
    // Starting from 0 keeps negative levels out of the unsigned cast.
    int level = 0;
    for (dmsBaseVariable* sensor : sensors_)
        if (sensor)
            level = std::max(level, sensor->UpdateLevel());
    SetChannel(static_cast<std::uint64_t>(level));
}

DependencySets dmsProcessor::CollectDependencies()
{
    DependencySets sets;
    for (dmsBaseVariable* sensor : sensors_)
        if (sensor && sensor != this)
            sets.Merge(sensor->CollectDependencies());
    return sets;
}

// ---- descriptors and makers ----

namespace {

void AddExpressionSensorClasses(dmsClassInfoList& list)
{
    // The order of these parameters is the slot order Verify reads: the input, then T2, T1, S2 and
    // S1.
    list.push_back(sensorclass::Make(
        "converter", dmsConverter::kMethodCode,
        {{dmsType::SENSOR, "Исходный датчик"},
         {dmsType::SCALAR, "Коэффициент в уравнении преобразования при второй производной функции Y(t)"},
         {dmsType::SCALAR, "Коэффициент в уравнении преобразования при первой производной функции Y(t)"},
         {dmsType::SCALAR, "Коэффициент в уравнении преобразования при второй производной функции X(t)"},
         {dmsType::SCALAR, "Коэффициент в уравнении преобразования при первой производной функции X(t)"}},
        {}, ";[s];[s];[s];[s];"));
    list.push_back(sensorclass::Make(
        "processor", dmsProcessor::kMethodCode,
        {{dmsType::FUNCTION,
          "Функция преобразования значений датчиков из заданного списка в значение создаваемого датчика"},
         {dmsType::OBJ_LIST, "Список датчиков для расчета значения создаваемого датчика.", dmsType::SENSOR}},
        {}, "", false));
}

}  // namespace

// The expression sensor gets a maker but no descriptor here; the other two get both, under the
// same method code.
void InstallExpressionSensorKinds()
{
    RegisterClassFamily(dmsClassFamily::OutputSensor, &AddExpressionSensorClasses);
    RegisterSensorKind(dmsSensorExpression::kMethodCode, &MakeSensor<dmsSensorExpression>);
    RegisterSensorKind(dmsConverter::kMethodCode, &MakeSensor<dmsConverter>);
    RegisterSensorKind(dmsProcessor::kMethodCode, &MakeSensor<dmsProcessor>);
}
