// The dynamics commands: parameter checks, the run and its timing.
#include "analysis/commands/dmsComDynamics.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/MessageLog.h"
#include "base/WholeCount.h"
#include "base/TextCodec.h"
#include "geometry/construction/NodeInputs.h"
#include "model/commands/RunServices.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "solver/core/RunDriver.h"

namespace {

// The tolerance of every comparison of the checks.
constexpr double kEpsilon = 1e-8;
// Key parameters after the positional ones.
constexpr int kKeyCount = 4;

// Positions of the named values among the positional parameters of a family (-1: not a parameter).
struct FamilyLayout {
    int splitDegree, minStep, maxStep, absError, relError;
};

FamilyLayout LayoutOf(dmsComDynamicsVariant::Family family)
{
    using F = dmsComDynamicsVariant::Family;
    switch (family) {
    case F::A: return {-1, -1, -1, -1, -1};
    case F::B: return {2, -1, -1, -1, -1};
    case F::C: return {-1, 2, 3, 4, 5};
    case F::D: return {2, 3, 4, 5, 6};
    }
    return {-1, -1, -1, -1, -1};
}

std::string NameOf(const dmsPassport* object) { return FullDottedName(object); }

std::string ValueText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// What a refused value is: its description (UTF-8), its unit, and whether the check is that it be
// above zero.
struct ValueKind {
    const char* what;
    const char* unit;
    bool positive;
};

// The value as the model gives it: the text of the parameter when it says more than the number (a
// name, an expression, or a number too small to be kept), followed by the number in the value's unit.
std::string Shown(const dmsPassport* parameter, const ValueKind& kind, double value)
{
    const std::string number = ValueText(value) + kind.unit;
    const std::string text = parameter ? toUtf8(parameter->GetRefText()) : std::string();
    char* end = nullptr;
    const double entered = std::strtod(text.c_str(), &end);
    if (text.empty() || (end != text.c_str() && entered == value))
        return number;
    return text + " (" + number + ")";
}

// Whether the parameter stands for a number above zero: numbers closer to zero than the model keeps
// read as zero, yet their text says which side of zero they lie on.
bool AboveZero(const dmsPassport* parameter, double value)
{
    if (value != 0 || !parameter)
        return value > 0;
    const std::string text = parameter->GetRefText();
    char* end = nullptr;
    const double entered = std::strtod(text.c_str(), &end);
    return end != text.c_str() && std::isfinite(entered) && entered > 0;
}

// The line that follows a coded refusal: the command and the value it refused.
void NameRefusedValue(const dmsPassport* command, const dmsPassport* parameter, const ValueKind& kind, double value)
{
    logUtf8Message("E: В команде < @1 > недопустимое значение: @2 = @3",
                   {NameOf(command), fromUtf8(kind.what), fromUtf8(Shown(parameter, kind, value))});
}

// A refused value of a command. The coded texts of the checks name neither the command nor the value,
// so a line naming both follows them. A value above zero that is still refused is said as such: "must
// be positive" would be false of it. The bound itself is refused too (a value must exceed it), so a value
// equal to it is told to be greater, not that it is less. With `namesCommand` the coded text takes the
// command's name.
void RefuseValue(const dmsPassport* command, int group, int code, bool namesCommand, const dmsPassport* parameter,
                 const ValueKind& kind, double value)
{
    if (kind.positive && AboveZero(parameter, value)) {
        logUtf8Message(value < kEpsilon
                           ? "E: В команде < @1 > значение @2 = @3 меньше наименьшего допустимого значения @4"
                           : "E: В команде < @1 > значение @2 = @3 должно быть больше @4",
                       {NameOf(command), fromUtf8(kind.what), fromUtf8(Shown(parameter, kind, value)),
                        fromUtf8(ValueText(kEpsilon) + kind.unit)});
        return;
    }
    if (namesCommand)
        logError(group, code, {NameOf(command)});
    else
        logError(group, code);
    NameRefusedValue(command, parameter, kind, value);
}
}  // namespace

// ---- the base of the dynamics commands ----

dmsComDynamics::dmsComDynamics(int methodCode) : dmsCommand(methodCode, kKindCode) { params.methodIndex = 0; }

dmsComDynamics::~dmsComDynamics() = default;

int dmsComDynamics::Progress() const
{
    const double done = (currentModelTime - CurrentRunServices().RunStartTime()) * 100.0 / params.interval;
    return static_cast<int>(std::floor(done));
}

bool dmsComDynamics::Execute()
{
    RunServices& services = CurrentRunServices();
    if (!services.ConfirmRunMethod(*this)) {
        SetRunningCommand(nullptr);
        return false;
    }
    // A direct run of the frame takes the run fields the user typed.
    std::optional<double> ownInterval;
    if (services.takeRunFields) {
        services.takeRunFields = false;
        if (services.continuationRun)
            ownInterval = params.interval;
        TakeTimeMachineFields();
    }
    if (!services.singleStepMode) {
        services.PublishRunFields(params.interval, params.outputStep, params.minOutputInterval);
        services.PublishInitialStep(params.step);
    }
    dmsObjectStore* store = dmsObjectStore::Current();
    if (store)
        if (auto* system = dynamic_cast<dmsComDynamics*>(store->FindByName("comDynamics")); system && system != this)
            system->params = params;
    // Without a fixed model there is nothing to integrate; the run is refused before any record.
    if (!store || !store->runDriver) {
        logError(2, 97);
        return false;
    }
    RunDriver& driver = *store->runDriver;
    driver.runSettings = params;
    // A results frame restored since the last run put the model at the frame's time: the run goes on from there,
    // not from the time the integrator stands at (or the one made after an equilibrium or a condition change would
    // start at). A model time left as the last run left it changes nothing.
    if (driver.modelTimeLeft && *driver.modelTimeLeft != currentModelTime)
        driver.startTime = currentModelTime;

    const auto start = std::chrono::steady_clock::now();
    dmsCommand* running = RunningCommand();
    // A run whose record cannot be opened (a time machine's scale refused, which has told the user why) does not
    // start: nothing of it could be recorded, and the typed length stays as after any failed run.
    if (!services.BeginCommandRecord(running ? running : this))
        return false;
    const bool integrated = driver.RunDynamics();
    driver.modelTimeLeft = currentModelTime;
    // A run whose frames the results history refused was stopped short of its end by that refusal (the
    // integration itself ends as if the user had stopped it): the run failed, and a study that runs it takes
    // no sample from it.
    const bool recorded = services.EndCommandRecord();
    const bool result = integrated && recorded;
    if (ownInterval && result)
        params.interval = *ownInterval;
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    logErrorWithValue(2, 93, static_cast<double>(elapsed.count()) / 1e9);
    return result;
}

bool dmsComDynamics::ExecuteOneStep()
{
    const double kept = params.interval;
    params.interval = params.step;
    const bool result = Execute();
    params.interval = kept;
    return result;
}

void dmsComDynamics::TakeTimeMachineFields()
{
    RunServices& services = CurrentRunServices();
    services.ReadRunFields(params.interval, params.outputStep, params.minOutputInterval);
    services.ReadInitialStep(params.step);
}

// ---- the user variants ----

dmsComDynamicsVariant::dmsComDynamicsVariant(int methodCode, std::int32_t methodIndex, Family family, int positional)
    : dmsComDynamics(methodCode), family_(family), positional_(positional)
{
    params.methodIndex = methodIndex;
}

dmsComDynamicsVariant* dmsComDynamicsVariant::Create(int methodCode)
{
    switch (methodCode) {
    case methodcode::DYNAMICS_CRK4: return new dmsComDynamics_CRK4();
    case methodcode::DYNAMICS_ARKF5: return new dmsComDynamics_ARKF5();
    case methodcode::DYNAMICS_EULER: return new dmsComDynamics_EULER();
    case methodcode::DYNAMICS_IEULER_CONST: return new dmsComDynamics_IEULER_CONST();
    case methodcode::DYNAMICS_Gear_CONST: return new dmsComDynamics_Gear_CONST();
    case methodcode::DYNAMICS_Park3_CONST: return new dmsComDynamics_Park3_CONST();
    case methodcode::DYNAMICS_Park3_AUTO: return new dmsComDynamics_Park3_AUTO();
    default: return nullptr;
    }
}

bool dmsComDynamicsVariant::Verify()
{
    const FamilyLayout layout = LayoutOf(family_);
    // 1. The positional parameters, the time-valued ones checked for their dimension.
    for (int i = 0; i < positional_; ++i) {
        resolved[static_cast<std::size_t>(i)] = GetParam(i);
        if (!resolved[static_cast<std::size_t>(i)])
            return false;
    }
    for (int i = 0; i < positional_; ++i) {
        const bool timeValued = i < 2 || i == layout.minStep || i == layout.maxStep;
        if (timeValued && !nodeinputs::CheckValueDimension(resolved[static_cast<std::size_t>(i)], *this, "s"))
            return false;
    }
    // 2. The key parameters, each of which may be absent.
    for (int k = 0; k < kKeyCount; ++k)
        resolved[static_cast<std::size_t>(positional_ + k)] = GetParam(positional_ + k);
    // 3. The values.
    double values[7] = {};
    for (int i = 0; i < positional_; ++i)
        if (!nodeinputs::ReadValue(resolved[static_cast<std::size_t>(i)], values[i]))
            return false;
    const double T = values[0], h = values[1];
    auto value = [&](int index) { return index >= 0 ? values[index] : 0.0; };
    const double k = value(layout.splitDegree), hmin = value(layout.minStep), hmax = value(layout.maxStep),
                 absError = value(layout.absError), relError = value(layout.relError);
    const bool split = layout.splitDegree >= 0, steps = layout.minStep >= 0;
    auto Parameter = [&](int index) { return index >= 0 ? resolved[static_cast<std::size_t>(index)] : nullptr; };
    // 4. The checks in their order.
    if (T - kEpsilon <= 0) {
        RefuseValue(this, 37, 42, true, resolved[0], {"отрезок интегрирования", " с", true}, T);
        return false;
    }
    if (h - kEpsilon <= 0) {
        RefuseValue(this, 4, 26, false, resolved[1], {"шаг интегрирования", " с", true}, h);
        return false;
    }
    if (split && k - kEpsilon <= 0) {
        RefuseValue(this, 4, 100, false, Parameter(layout.splitDegree), {"степень дробления стартовых шагов", "", true},
                    k);
        return false;
    }
    if (steps && hmin - kEpsilon <= 0) {
        RefuseValue(this, 4, 18, false, Parameter(layout.minStep), {"минимальный шаг интегрирования", " с", true},
                    hmin);
        return false;
    }
    if (steps && hmin - kEpsilon > hmax) {
        RefuseValue(this, 4, 22, false, Parameter(layout.maxStep), {"максимальный шаг интегрирования", " с", false},
                    hmax);
        return false;
    }
    if (h - kEpsilon > T && (!steps || hmin - kEpsilon > T)) {
        logErrorArg(37, 77, NameOf(this));
        NameRefusedValue(this, resolved[1], {"шаг интегрирования", " с", false}, h);
        return false;
    }
    if (steps && absError < -kEpsilon) {
        RefuseValue(this, 4, 23, false, Parameter(layout.absError), {"абсолютная погрешность", "", false}, absError);
        return false;
    }
    if (steps && relError < -kEpsilon) {
        RefuseValue(this, 4, 24, false, Parameter(layout.relError), {"относительная погрешность", "", false}, relError);
        return false;
    }
    // 5. The checked values.
    params.interval = T;
    params.step = h;
    if (family_ == Family::A || family_ == Family::B)
        params.constantStep = h;
    if (split)
        params.splitDegree = Mekvora::WholeCount<std::int32_t>(k);
    if (steps) {
        params.minStep = hmin;
        params.maxStep = hmax;
        params.absTolerance = absError;
        params.relTolerance = relError;
    }
    // 6. The output step.
    if (dmsPassport* stepOut = resolved[static_cast<std::size_t>(positional_)]) {
        double v = 0;
        if (!nodeinputs::ReadValue(stepOut, v))
            return false;
        if (v < -kEpsilon) {
            logErrorWithValue(2, 89, v);
            NameRefusedValue(this, stepOut, {"шаг вывода", "", false}, v);
            return false;
        }
        params.outputStep = Mekvora::WholeCount<std::int32_t>(v);
    } else {
        params.outputStep = 1;
    }
    // 7. The minimal output interval.
    if (dmsPassport* minTime = resolved[static_cast<std::size_t>(positional_ + 1)]) {
        double v = 0;
        if (!nodeinputs::ReadValue(minTime, v))
            return false;
        if (v < -kEpsilon) {
            logErrorWithValue(2, 102, v);
            NameRefusedValue(this, minTime, {"минимальный интервал вывода", " с", false}, v);
            return false;
        }
        params.minOutputInterval = v;
    } else {
        params.minOutputInterval = 0;
    }
    // 8. The event-output flags: set unless "no". An absent key takes the declared default, "yes".
    auto flagSet = [](dmsPassport* p) {
        if (!p)
            return true;
        auto* flag = dynamic_cast<dmsFlagHolder*>(p->GetTarget());
        if (!flag)
            flag = dynamic_cast<dmsFlagHolder*>(p);
        return !flag || flag->FlagValue() != dmsFlag::flagNO;
    };
    params.outputBeforeEvent = flagSet(resolved[static_cast<std::size_t>(positional_ + 2)]);
    params.outputAfterEvent = flagSet(resolved[static_cast<std::size_t>(positional_ + 3)]);
    return true;
}

dmsComDynamics_CRK4::dmsComDynamics_CRK4() : dmsComDynamicsVariant(methodcode::DYNAMICS_CRK4, 0, Family::A, 2) {}
dmsComDynamics_ARKF5::dmsComDynamics_ARKF5() : dmsComDynamicsVariant(methodcode::DYNAMICS_ARKF5, 1, Family::C, 6) {}
dmsComDynamics_EULER::dmsComDynamics_EULER() : dmsComDynamicsVariant(methodcode::DYNAMICS_EULER, 2, Family::A, 2) {}
dmsComDynamics_IEULER_CONST::dmsComDynamics_IEULER_CONST()
    : dmsComDynamicsVariant(methodcode::DYNAMICS_IEULER_CONST, 3, Family::A, 2)
{
}
dmsComDynamics_Gear_CONST::dmsComDynamics_Gear_CONST()
    : dmsComDynamicsVariant(methodcode::DYNAMICS_Gear_CONST, 4, Family::B, 3)
{
}
dmsComDynamics_Park3_CONST::dmsComDynamics_Park3_CONST()
    : dmsComDynamicsVariant(methodcode::DYNAMICS_Park3_CONST, 5, Family::B, 3)
{
}
dmsComDynamics_Park3_AUTO::dmsComDynamics_Park3_AUTO()
    : dmsComDynamicsVariant(methodcode::DYNAMICS_Park3_AUTO, 6, Family::D, 7)
{
}

// ---- the system and programmed commands ----

dmsComDynamicsSys::dmsComDynamicsSys() : dmsComDynamics(methodcode::DYNAMICS_SYSTEM) {}

bool dmsComDynamicsSys::Fixation()
{
    if (auto* settings = dynamic_cast<dmsComDynamics*>(PublishedActiveSettings().dynamics))
        params = settings->params;
    CurrentRunServices().PublishRunFields(params.interval, params.outputStep, params.minOutputInterval);
    CurrentRunServices().PublishInitialStep(params.step);
    return true;
}

dmsComDynamicsProgramm::dmsComDynamicsProgramm() : dmsComDynamics(methodcode::PROGRAMM) {}

int DynamicsMethodIndex(const dmsCommand& command)
{
    const auto* dynamics = dynamic_cast<const dmsComDynamics*>(&command);
    return dynamics ? static_cast<int>(dynamics->params.methodIndex) : -1;
}
