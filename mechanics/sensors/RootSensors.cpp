/*
 * Finds the root of a scalar equation on demand and reports it as a sensor value. Verify reads the
 * slots, has the factory make a solver and stores the search as a closure in solve_; Compute runs
 * that closure through Guarded and marks the sensor invalid when no root comes back. The equation
 * sensor feeds its function from the shared buffer arguments_, whose unknown place is overwritten
 * by each trial. The root value sensor writes its trials into another sensor and rereads a
 * residual, so its solve changes state outside itself.
 */
#include "mechanics/sensors/RootSensors.h"

#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"
#include "mechanics/sensors/SensorClassInfo.h"
#include "mechanics/sensors/SensorKinds.h"
#include "mechanics/sensors/VariableSensors.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/FunctionSupport.h"
#include "model/functions/dmsFunction.h"
#include "solver/nlsolver/NLSolverMessages.h"

using namespace functionsupport;
namespace nl = Mekvora::NLSolver;

namespace {

// Solver kinds of the solver factory.
constexpr int kBisection = 0;
constexpr int kBrentDekker = 1;
constexpr int kNewton = 2;

// A solve that ends in an evaluation failure has found no root.
std::optional<double> Guarded(const std::function<std::optional<double>()>& solve)
{
    // Only solver exceptions become "no root"; other exceptions pass through. An empty solve, as
    // in a sensor whose solver was never built, gives no root as well.
    try {
        return solve ? solve() : std::nullopt;
    } catch (const nl::NLException&) {
        return std::nullopt;
    }
}

// Reads the optional tolerance and search bracket of a root search from the slots tolerance, lower
// and upper (in that order from `first`). `read`(slot, out) reads one slot and reports its own
// message. A bracket needs both ends (26,80), the upper not below the lower (26,81).
template <class Read>
bool ReadSearchLimits(dmsPassport* owner, int first, Read read, double& tolerance, double& lower, double& upper,
                      bool& bounded)
{
    if (IsGiven(owner, first) && !read(first, tolerance))
        return false;
    const bool lowerGiven = IsGiven(owner, first + 1);
    const bool upperGiven = IsGiven(owner, first + 2);
    if (lowerGiven) {
        if (!read(first + 1, lower))
            return false;
        // Set before the upper end is known, so a false return may leave a half-read bracket
        // behind. Callers must stop on false and reset the flag before the next read.
        bounded = true;
    }
    if (lowerGiven != upperGiven) {
        ReportNamed(26, 80, owner);
        return false;
    }
    if (upperGiven) {
        if (!read(first + 2, upper))
            return false;
        // The slack is absolute, in the unit of the unknown: with lower 2, an upper of 1.999999995
        // still passes and 1.99 is refused.
        if (upper < lower - 1e-8) {
            ReportNamed(26, 81, owner);
            return false;
        }
    }
    return true;
}

}  // namespace

// ---- equationRoot ----

// Slots: 0 function, 1 list of sensors; keys 2 nUnknown, 3 miscalculation, 4 domainX0, 5 domainX1,
// 6 eq_solver_method.
dmsEquationRoot::dmsEquationRoot() : dmsSensor(kMethodCode, 7) {}

bool dmsEquationRoot::Verify()
{
    dmsPassport* functionObject = GetParam(0);
    function_ = SlotFunction(this, 0);
    if (!CheckElementTypes(this, 1, typecode::SENSOR))
        return false;
    // Update runs this method again on the same object, so the defaults are restored first;
    // otherwise a key that has been removed would keep its earlier value.
    bounded_ = false;
    tolerance_ = 1e-9;
    unknown_ = 0;
    std::vector<dmsPassport*> items;
    SlotListElements(this, 1, items);
    sensors_.clear();
    for (dmsPassport* item : items)
        sensors_.push_back(AsVariable(item));
    // A missing function counts as one without arguments, so the refusal below also guards every
    // later use of function_.
    const int n = function_ ? function_->ArgumentCount() : 0;
    if (n == 0) {
        ReportNamed(20, 39, this);
        return false;
    }
    // One sensor per argument other than the unknown. Compute relies on this count when it spreads
    // the sensors over the argument buffer.
    if (static_cast<int>(sensors_.size()) != n - 1) {
        ReportNamed(20, 40, this);
        return false;
    }
    // The argument buffer holds five values: a larger function cannot be evaluated here.
    if (n > kMaxArguments) {
        ReportNamed(20, 42, this);
        return false;
    }
    if (IsGiven(this, 2)) {
        dmsBaseVariable* number = SlotVariable(this, 2);
        double value = 0.0;
        if (!number || !number->HasDimension(Unit{})) {
            ReportNamed(20, 41, this);
            return false;
        }
        // The comparison is negated so that NaN is refused too. A fraction is cut off: 2.9 selects
        // argument 2, kept as index 1 in unknown_.
        if (!number->CurrentValue(value) || !(value >= 1.0) || std::floor(value) > n) {
            ReportNamed(20, 42, this);
            return false;
        }
        unknown_ = static_cast<int>(std::floor(value)) - 1;
    }
    // The tolerance and both bounds are values of the unknown, so they must have its dimension,
    // and the root is reported in its unit.
    const Unit argument = function_->ArgumentUnit(static_cast<unsigned>(unknown_));
    auto read = [&](int slot, double& out) {
        dmsBaseVariable* variable = SlotVariable(this, slot);
        if (!variable || !variable->HasDimension(argument) || !variable->CurrentValue(out)) {
            // Indexed by slot: 3 is the tolerance (78), 4 the lower bound (74), 5 the upper bound
            // (79).
            static constexpr int kCodes[3] = {78, 74, 79};
            ReportNamed2(26, kCodes[slot - 3], this, functionObject);
            return false;
        }
        return true;
    };
    if (!ReadSearchLimits(this, 3, read, tolerance_, lower_, upper_, bounded_))
        return false;
    SetVariableUnit(argument);

    int kind = kBrentDekker;
    const int flag = SlotFlag(this, 6);
    if (flag == dmsFlag::flagNewton) {
        // Newton's method divides by the derivative, so a function of smoothness 0 is refused here
        // instead of failing at the first step.
        if (function_->Smoothness() == 0) {
            ReportNamed(26, 131, this);
            return false;
        }
        kind = kNewton;
    } else if (flag == dmsFlag::flagBisection) {
        kind = kBisection;
    }
    // A trial replaces only the unknown's place in arguments_; the other places keep the sensor
    // values that Compute stored before the solve.
    nl::ScalarFunction f = [this, n](double x) {
        arguments_[static_cast<std::size_t>(unknown_)] = x;
        double value = 0.0;
        if (!function_->CalcWithArgs(&value, n, arguments_.data()))
            throw nl::ResidualFunctionException();
        return value;
    };
    // Partial derivative with respect to the unknown. The trial value is stored again because this
    // call must not depend on the residual having been evaluated at the same x.
    nl::ScalarFunction df = [this, n](double x) {
        arguments_[static_cast<std::size_t>(unknown_)] = x;
        double value = 0.0;
        if (!function_->CalcD1WithArgs(&value, n, arguments_.data(), static_cast<unsigned>(unknown_)))
            throw nl::DerivativeFunctionException();
        return value;
    };
    // The closures below reach solver_ and the bounds through this at the moment of the call, so
    // they follow a replaced solver, but they tie the solve to this object's address.
    solver_.reset(nl::CreateNLEqSolver(kind, f, df, tolerance_));
    if (bounded_)
        solve_ = [this] { return solver_->Solve(lower_, upper_); };
    else
        solve_ = [this] { return solver_->SolveFrom(0.0); };

    // A search that finds no root leaves the value invalid but does not fail the check: Verify
    // still returns true.
    Compute();
    RecomputeUpdateLevel();
    return true;
}

// Gathers the known arguments first and solves afterwards. One sensor without a current value
// makes the result invalid without a solve, since the buffer would mix new and old arguments.
void dmsEquationRoot::Compute()
{
    for (std::size_t i = 0; i < sensors_.size(); ++i) {
        double value = 0.0;
        if (!sensors_[i] || !sensors_[i]->CurrentValue(value)) {
            SetValid(false);
            return;
        }
        // Sensors from the unknown's index onwards shift up by one place. With three arguments and
        // unknown_ = 1, sensor 0 fills argument 0 and sensor 1 fills argument 2.
        arguments_[static_cast<int>(i) < unknown_ ? i : i + 1] = value;
    }
    const std::optional<double> root = Guarded(solve_);
    if (root)
        SetComputed(*root, true);
    else
        SetValid(false);
}

// The highest level among the listed sensors, or 0 for an empty list, which is what a function of
// one argument has.
void dmsEquationRoot::RecomputeUpdateLevel()
{
    int level = 0;
    for (dmsBaseVariable* sensor : sensors_)
        if (sensor)
            level = std::max(level, sensor->UpdateLevel());
    SetChannel(static_cast<std::uint64_t>(level));
}

// The sensor skips itself, because merging its own set would call this method without end.
DependencySets dmsEquationRoot::CollectDependencies()
{
    DependencySets sets;
    for (dmsBaseVariable* sensor : sensors_)
        if (sensor && sensor != this)
            sets.Merge(sensor->CollectDependencies());
    return sets;
}

// ---- rootValue ----

// Slots: 0 variable, 1 residual; keys 2 miscalculation, 3 domainX0, 4 domainX1.
dmsRootValue::dmsRootValue() : dmsSensor(kMethodCode, 5) {}

// The order of the tests matters: variable_ may already be gone, so its liveness is settled before
// Source() is read through it. The link is cut only if it still points here.
dmsRootValue::~dmsRootValue()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (variable_ && !IsMassDeletion() && (!store || store->dependencyGraph.IsLive(variable_)) &&
        variable_->Source() == this)
        variable_->SetSource(nullptr);
}

// Looks both parameters up afresh. A variable whose source is already this sensor passes, so the
// check can be repeated; one written by another source is refused, as two writers would overwrite
// each other.
bool dmsRootValue::Check()
{
    variable_ = VariableSensorOf(GetParam(0));
    if (!variable_) {
        ReportNamed(20, 44, this);
        return false;
    }
    dmsPassport* r = GetParam(1);
    residual_ = r ? dynamic_cast<dmsSensor*>(r->GetResolvedTarget()) : nullptr;
    if (!residual_) {
        logErrorArgs2(20, 19, FullDottedName(this), r ? FullDottedName(r) : std::string());
        return false;
    }
    if ((variable_->Source() && variable_->Source() != this) || variable_->ReformDriven()) {
        ReportNamed(20, 35, variable_);
        return false;
    }
    return true;
}

// The dependency on the residual is recorded before the check, so it stands even when the check
// fails.
bool dmsRootValue::UpdateDependencies()
{
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->dependencyGraph.SetDependencies(this, {GetParamRaw(1)});
    return Check();
}

bool dmsRootValue::Verify()
{
    // Pointers from an earlier check are reused; UpdateDependencies is the path that looks them up
    // again.
    if (!variable_ || !residual_) {
        if (!Check())
            return false;
    }
    bounded_ = false;
    tolerance_ = 1e-9;
    const Unit unit = variable_->VariableUnit();
    auto read = [&](int slot, double& out) {
        dmsBaseVariable* value = SlotVariable(this, slot);
        if (!value || !value->HasDimension(unit) || !value->CurrentValue(out)) {
            static constexpr int kCodes[3] = {92, 93, 94};
            ReportNamed2(20, kCodes[slot - 2], this, variable_);
            return false;
        }
        return true;
    };
    if (!ReadSearchLimits(this, 2, read, tolerance_, lower_, upper_, bounded_))
        return false;
    SetVariableUnit(unit);
    RecomputeUpdateLevel();
    // The variable is claimed only after the last refusal, so a failed Verify does not take it
    // over.
    variable_->SetSource(this);
    // The variable is written by the solve, not computed from this sensor's value: taking this sensor
    // among its dependencies would close the loop variable -> root -> residual -> variable that every
    // residual of the variable makes, and the cycle check would refuse every model with a root value.
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->dependencyGraph.SetDependencies(variable_, {variable_->GetParamRaw(0)});
    // Solved outside a run too, so that the value can be shown.
    BuildSolver();
    return true;
}

void dmsRootValue::BuildSolver()
{
    // The order is essential: the trial goes into the variable, then the residual is invalidated,
    // then read. Without the invalidation it could return the value kept from the previous trial.
    // For a residual y - 3, trial 5 gives 2 and trial 3 gives 0.
    nl::ScalarFunction f = [this](double x) {
        variable_->SetValue(x, true);
        variable_->MarkCurrent();
        residual_->Invalidate();
        double value = 0.0;
        if (!residual_->CurrentValue(value))
            throw nl::ResidualFunctionException();
        return value;
    };
    // Brent-Dekker works from residual values alone, so no derivative is passed. Without a
    // bracket, the start is the variable's initial value as it stands when the solve runs.
    solver_.reset(nl::CreateNLEqSolver(kBrentDekker, f, nullptr, tolerance_));
    if (bounded_)
        solve_ = [this] { return solver_->Solve(lower_, upper_); };
    else
        solve_ = [this] { return solver_->SolveFrom(variable_->InitialValue()); };
}

bool dmsRootValue::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    // A missing variable or residual does not fail the fixation; Compute then reports an invalid
    // value.
    if (variable_ && residual_)
        BuildSolver();
    return true;
}

void dmsRootValue::Compute()
{
    const std::optional<double> root = variable_ && residual_ ? Guarded(solve_) : std::nullopt;
    if (root) {
        SetComputed(*root, true);
        // The variable holds the root, not the last trial value.
        variable_->SetValue(*root, true);
        variable_->MarkCurrent();
        residual_->Invalidate();
        return;
    }
    SetValid(false);
    if (variable_)
        variable_->SetValue(0.0, variable_->InitialValue() != 0.0);
}

void dmsRootValue::RecomputeUpdateLevel()
{
    // A negative level of the residual counts as 0, because the channel is unsigned.
    SetChannel(residual_ ? static_cast<std::uint64_t>(std::max(0, residual_->UpdateLevel())) : 0);
}

DependencySets dmsRootValue::CollectDependencies()
{
    // The residual's dependencies stand for this sensor's own; the solved variable is not added
    // separately.
    return residual_ ? residual_->CollectDependencies() : DependencySets{};
}

// ---- descriptors and makers ----

namespace {

constexpr const char* kTolerance = "Допустимая погрешность вычисления корня уравнения";
constexpr const char* kLower = "Нижняя граница интервала значений переменной";
constexpr const char* kUpper = "Верхняя граница интервала значений переменной";

void AddRootSensorClasses(dmsClassInfoList& list)
{
    // Slot numbers follow from the order here: the two parameters take slots 0 and 1 and the keys
    // continue from 2. The Verify methods read the slots by number, so a reordering must change
    // both places.
    list.push_back(sensorclass::Make(
        "rootValue", dmsRootValue::kMethodCode,
        {{dmsType::SENSOR, "Обновляемый датчик"}, {dmsType::SENSOR, "Датчик, определяющий невязку уравнения"}},
        {{dmsKey::keyMiscalc, kTolerance}, {dmsKey::keyDomainX0, kLower}, {dmsKey::keyDomainX1, kUpper}}));
    list.push_back(
        sensorclass::Make("equationRoot", dmsEquationRoot::kMethodCode,
                          {{dmsType::FUNCTION, "Функция уравнения"},
                           {dmsType::OBJ_LIST, "Список датчиков для измерения переменных функции", dmsType::SENSOR}},
                          {{dmsKey::keyUnknownN, "Номер переменной, относительно которой ищется решение"},
                           {dmsKey::keyMiscalc, kTolerance},
                           {dmsKey::keyDomainX0, kLower},
                           {dmsKey::keyDomainX1, kUpper},
                           // The descriptor has carried the upper bound's text here from the start.
                           {dmsKey::keyEqSolverMethod, kUpper}}));
}

}  // namespace

void InstallRootSensorKinds()
{
    RegisterClassFamily(dmsClassFamily::OutputSensor, &AddRootSensorClasses);
    RegisterSensorKind(dmsEquationRoot::kMethodCode, &MakeSensor<dmsEquationRoot>);
    RegisterSensorKind(dmsRootValue::kMethodCode, &MakeSensor<dmsRootValue>);
}
