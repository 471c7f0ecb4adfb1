#include "mechanics/sensors/VariableSensors.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "base/MessageLog.h"
#include "geometry/construction/BaseGeom.h"
#include "mechanics/sensors/SensorClassInfo.h"
#include "mechanics/sensors/SensorKinds.h"
#include "mechanics/sensors/dmsSensorVarIntegral.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/FunctionSupport.h"

using namespace functionsupport;

namespace {

std::uint64_t LevelOf(const dmsPassport* object)
{
    return object ? static_cast<std::uint64_t>(std::max(0, object->UpdateLevel())) : 0;
}

dmsSensor* SensorOf(dmsPassport* object)
{
    return object ? dynamic_cast<dmsSensor*>(object->GetResolvedTarget()) : nullptr;
}

// Whether an object the store may already have deleted is still there.
bool Alive(const dmsPassport* object)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    return object && (!store || store->dependencyGraph.IsLive(object)) && !IsMassDeletion();
}

void SetGraphDependencies(dmsPassport* object, std::vector<dmsPassport*> dependencies)
{
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->dependencyGraph.SetDependencies(object, dependencies);
}

}  // namespace

dmsSensorVar* VariableSensorOf(dmsPassport* object)
{
    return object ? dynamic_cast<dmsSensorVar*>(object->GetResolvedTarget()) : nullptr;
}

// ---- var ----

dmsSensorVar::dmsSensorVar() : dmsSensor(kMethodCode, 1) { SetValid(true); }

bool dmsSensorVar::Verify()
{
    dmsBaseVariable* initial = SlotVariable(this, 0);
    double value = 0.0;
    if (!initial || !initial->CurrentValue(value))
        return false;
    initialValue_ = value;
    SetVariableUnit(initial->VariableUnit());
    SetComputed(value, true);
    return true;
}

bool dmsSensorVar::Fixation()
{
    if (!source_ && !reformDriven_)
        logErrorArg(20, 36, FullDottedName(this));
    return dmsSensor::Fixation();
}

void dmsSensorVar::Compute()
{
    if (!source_)
        return;
    double value = 0.0;
    const bool valid = source_->CurrentValue(value);
    SetComputed(value, valid);
}

DependencySets dmsSensorVar::CollectDependencies()
{
    return source_ ? source_->CollectDependencies() : DependencySets{};
}

bool dmsSensorVar::FirstDerivative(double& out)
{
    if (source_)
        return source_->FirstDerivative(out);
    out = 0.0;
    return true;
}

bool dmsSensorVar::SecondDerivative(double& out)
{
    if (source_)
        return source_->SecondDerivative(out);
    out = 0.0;
    return true;
}

void dmsSensorVar::SetSource(dmsSensor* source)
{
    source_ = source;
    SetChannel(LevelOf(source));
    if (source)
        SetGraphDependencies(this, {source});
    else
        SetGraphDependencies(this, {GetParamRaw(0)});
    Invalidate();
    PropagateUpdateLevel();
}

void dmsSensorVar::SetReformDriven(int value)
{
    reformDriven_ = value;
    // A variable that only reforms set changes at their instants alone; one that a source integrates
    // between them (its own integral, restarted by the reform) keeps following that source.
    SetChannel(LevelOf(source_));
    PropagateUpdateLevel();
}

void dmsSensorVar::SetValue(double x, bool valid)
{
    SetComputed(x, valid);
    if (auto* integrator = dynamic_cast<dmsSensorVarIntegral*>(source_))
        integrator->SetInitialValue(x);
}

void dmsSensorVar::PropagateUpdateLevel()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    // Everything that uses the variable.
    std::vector<dmsPassport*> ordered = TransitiveUsers([](dmsPassport*) { return true; });
    if (store) {
        store->objectList.Renumber();
        std::unordered_map<const dmsPassport*, std::size_t> place;
        std::size_t i = 0;
        for (const dmsPassport* object : store->objectList.Objects())
            place.emplace(object, i++);
        auto rank = [&](const dmsPassport* object) {
            const auto found = place.find(object);
            return found == place.end() ? place.size() : found->second;
        };
        std::stable_sort(ordered.begin(), ordered.end(),
                         [&](const dmsPassport* a, const dmsPassport* b) { return rank(a) < rank(b); });
    }
    for (dmsPassport* object : ordered) {
        if (auto* sensor = dynamic_cast<dmsSensor*>(object->GetResolvedTarget()))
            sensor->RecomputeUpdateLevel();
        else if (BaseGeom* geom = object->AsBaseGeom())
            geom->ComputeUpdateLevel();
    }
}

// ---- diff ----

dmsSensorDiff::dmsSensorDiff() : dmsSensor(kMethodCode, 2) {}

dmsSensorDiff::~dmsSensorDiff()
{
    if (integrator_ && Alive(variable_) && variable_->Source() == integrator_)
        variable_->SetSource(nullptr);
}

bool dmsSensorDiff::Check()
{
    variable_ = VariableSensorOf(GetParam(0));
    if (!variable_) {
        ReportNamed(20, 44, this);
        return false;
    }
    if (variable_->Source() && variable_->Source() != integrator_) {
        ReportNamed(20, 35, variable_);
        return false;
    }
    derivative_ = SensorOf(GetParam(1));
    Unit rate = variable_->VariableUnit();
    Unit time;
    time.exponents[kTime] = 1;
    rate /= time;
    if (!derivative_ || !derivative_->HasDimension(rate)) {
        ReportNamed2(20, 37, this, variable_);
        return false;
    }
    SetVariableUnit(rate);
    return true;
}

bool dmsSensorDiff::UpdateDependencies()
{
    SetGraphDependencies(this, {GetParamRaw(1)});
    return Check();
}

bool dmsSensorDiff::Update()
{
    if (!Check())
        return false;
    if (!integrator_) {
        integrator_ = new dmsSensorVarIntegral();
        integrator_->MarkInternal();
        AddChild(integrator_, true, true);
        if (dmsObjectStore* store = dmsObjectStore::Current())
            store->objectList.Append(integrator_);
    }
    integrator_->SetSource(derivative_, variable_->InitialValue());
    SetChannel(LevelOf(derivative_));
    variable_->SetSource(integrator_);
    return true;
}

bool dmsSensorDiff::Verify()
{
    if (!variable_ || !derivative_ || !integrator_)
        return Update();
    SetChannel(LevelOf(derivative_));
    integrator_->SetSource(derivative_, variable_->InitialValue());
    variable_->SetSource(integrator_);
    return true;
}

void dmsSensorDiff::Compute()
{
    double value = 0.0;
    const bool valid = derivative_ && derivative_->CurrentValue(value);
    SetComputed(value, valid);
}

void dmsSensorDiff::RecomputeUpdateLevel() { SetChannel(LevelOf(derivative_)); }

DependencySets dmsSensorDiff::CollectDependencies()
{
    return derivative_ ? derivative_->CollectDependencies() : DependencySets{};
}

int dmsSensorDiff::DerivativeCount() const { return 0; }

bool dmsSensorDiff::FirstDerivative(double& out) { return derivative_ && derivative_->FirstDerivative(out); }

bool dmsSensorDiff::SecondDerivative(double& out) { return derivative_ && derivative_->SecondDerivative(out); }

// ---- currentValue ----

dmsCurrentValue::dmsCurrentValue() : dmsSensor(kMethodCode, 2) {}

dmsCurrentValue::~dmsCurrentValue()
{
    if (Alive(variable_) && variable_->Source() == this)
        variable_->SetSource(nullptr);
}

bool dmsCurrentValue::Check()
{
    variable_ = VariableSensorOf(GetParam(0));
    if (!variable_) {
        ReportNamed(20, 44, this);
        return false;
    }
    if ((variable_->Source() && variable_->Source() != this) || variable_->ReformDriven()) {
        ReportNamed(20, 35, variable_);
        return false;
    }
    valueSensor_ = SensorOf(GetParam(1));
    if (!valueSensor_ || valueSensor_->VariableUnit().exponents != variable_->VariableUnit().exponents) {
        ReportNamed2(20, 48, this, variable_);
        return false;
    }
    return true;
}

bool dmsCurrentValue::UpdateDependencies()
{
    SetGraphDependencies(this, {GetParamRaw(1)});
    // The variable takes this object as its source here already, so that a value that reads the variable
    // itself closes a cycle the reader's search finds: computed, such a loop recursed without end.
    return Verify();
}

bool dmsCurrentValue::Verify()
{
    if (!Check())
        return false;
    SetVariableUnit(valueSensor_->VariableUnit());
    SetChannel(LevelOf(valueSensor_));
    variable_->SetSource(this);
    return true;
}

void dmsCurrentValue::Compute()
{
    double value = 0.0;
    const bool valid = valueSensor_ && valueSensor_->CurrentValue(value);
    SetComputed(value, valid);
}

void dmsCurrentValue::RecomputeUpdateLevel() { SetChannel(LevelOf(valueSensor_)); }

DependencySets dmsCurrentValue::CollectDependencies()
{
    return valueSensor_ ? valueSensor_->CollectDependencies() : DependencySets{};
}

int dmsCurrentValue::DerivativeCount() const { return 0; }

bool dmsCurrentValue::FirstDerivative(double& out) { return valueSensor_ && valueSensor_->FirstDerivative(out); }

bool dmsCurrentValue::SecondDerivative(double& out) { return valueSensor_ && valueSensor_->SecondDerivative(out); }

// ---- descriptors and makers ----

namespace {

using sensorclass::Param;

void AddVariableSensorClasses(dmsClassInfoList& list)
{
    list.push_back(
        sensorclass::Make("var", dmsSensorVar::kMethodCode, {{dmsType::SCALAR, "Начальное значение датчика"}}, {}));
    list.push_back(sensorclass::Make("diff", dmsSensorDiff::kMethodCode,
                                     {{dmsType::SENSOR, "Переменный датчик с заданным начальным значением"},
                                      {dmsType::SENSOR, "Производная переменного датчика по времени"}},
                                     {}));
    list.push_back(sensorclass::Make("currentValue", dmsCurrentValue::kMethodCode,
                                     {{dmsType::SENSOR, "Обновляемый датчик"},
                                      {dmsType::SENSOR, "Выражение для обновленного значения переменного датчика"}},
                                     {}));
}

}  // namespace

void InstallVariableSensorKinds()
{
    RegisterClassFamily(dmsClassFamily::OutputSensor, &AddVariableSensorClasses);
    RegisterSensorKind(dmsSensorVar::kMethodCode, &MakeSensor<dmsSensorVar>);
    RegisterSensorKind(dmsSensorDiff::kMethodCode, &MakeSensor<dmsSensorDiff>);
    RegisterSensorKind(dmsCurrentValue::kMethodCode, &MakeSensor<dmsCurrentValue>);
}
