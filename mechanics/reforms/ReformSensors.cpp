#include "mechanics/reforms/ReformSensors.h"

#include <map>
#include <set>
#include <vector>

#include "base/MessageLog.h"
#include "geometry/construction/BaseGeom.h"
#include "mechanics/reforms/ReformVocabulary.h"
#include "mechanics/sensors/SampledFilters.h"
#include "mechanics/sensors/VariableSensors.h"
#include "mechanics/sensors/dmsSensorVarIntegral.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"

namespace {

template <int Method, bool On>
dmsPassport* MakeAlphaBeta()
{
    return new dmsAlphaBetaSwitch(Method, On);
}

template <int Method, bool Start>
dmsPassport* MakeProcess()
{
    return new dmsProcessReform(Method, Start);
}

dmsPassport* MakeUpdateSensor() { return new dmsUpdateSensor(); }

std::map<int, ProcessArrayActions>& ProcessArrays()
{
    static std::map<int, ProcessArrayActions> table;
    return table;
}

dmsPassport* Resolved(dmsPassport* object) { return object ? object->GetTarget() : nullptr; }

}  // namespace

// ---- alphaBetaOn, alphaBetaOff ----

dmsAlphaBetaSwitch::dmsAlphaBetaSwitch(int method, bool on) : dmsReform(method, 1), on_(on) {}

bool dmsAlphaBetaSwitch::Verify()
{
    auto* filter = dynamic_cast<dmsAlphaBetaFilter*>(Resolved(GetParam(0)));
    if (!filter) {
        logErrorArg(22, 5, FullName());
        return false;
    }
    filter_ = filter;
    return true;
}

bool dmsAlphaBetaSwitch::Perform()
{
    if (!filter_ && !Verify())
        return false;
    return on_ ? filter_->SwitchOn(currentModelTime) : filter_->SwitchOff();
}

// ---- updateSensor ----

dmsUpdateSensor::dmsUpdateSensor() : dmsReform(dmsMethod::UPDATE_SENSOR, 2) {}

bool dmsUpdateSensor::Verify()
{
    dmsSensorVar* variable = VariableSensorOf(Resolved(GetParam(0)));
    if (!variable) {
        logErrorArg(22, 6, FullName());
        return false;
    }
    // Another object (a root, a difference or an update sensor) defines the value already; the
    // variable's own integral only restarts from the new value.
    if (variable->Source() && !dynamic_cast<dmsSensorVarIntegral*>(variable->Source())) {
        logErrorArg(22, 14, FullName());
        return false;
    }
    auto* expression = dynamic_cast<dmsSensor*>(Resolved(GetParam(1)));
    if (!expression || !variable->MatchUnit(expression->VariableUnit())) {
        logErrorArg(22, 7, FullName());
        return false;
    }
    variable_ = variable;
    expression_ = expression;
    if (!variable->ReformDriven())
        variable->SetReformDriven(1);
    return true;
}

bool dmsUpdateSensor::StillBound()
{
    // A sensor deleted since the check has left its parameter empty: it must not be reached.
    if (VariableSensorOf(Resolved(GetParam(0))) != variable_ ||
        dynamic_cast<dmsSensor*>(Resolved(GetParam(1))) != expression_) {
        variable_ = nullptr;
        expression_ = nullptr;
    }
    return variable_ && expression_;
}

bool dmsUpdateSensor::Perform()
{
    if (!StillBound() && !Verify())
        return false;
    double value = 0.0;
    const bool valid = expression_->CurrentValue(value);
    // Every value computed from the variable's old value is out of date from here on, whatever its level
    // (a variable without a source counts as constant, one with its own integral follows the time).
    ValuesChanged();
    variable_->SetValue(value, valid);
    // The variable jumps, and with it what the run integrates from it (its own integral restarts from
    // the new value, an equation that reads it changes its rate): the run starts its solver model, and a
    // multistep method its past points, again from here.
    RequestRebuild();
    return RebuildDependentGeometry();
}

void dmsUpdateSensor::ReleaseFixation()
{
    if (StillBound())
        RebuildDependentGeometry();
}

bool dmsUpdateSensor::RebuildDependentGeometry()
{
    // Every construction object met among the users, once; rebuilt in model order so that an object
    // is rebuilt after the objects it is made from.
    std::set<dmsPassport*> seen{variable_};
    std::set<BaseGeom*> geometry;
    std::vector<dmsPassport*> pending{variable_};
    while (!pending.empty()) {
        dmsPassport* object = pending.back();
        pending.pop_back();
        for (dmsPassport* user : object->Users()) {
            if (!user || !seen.insert(user).second)
                continue;
            if (auto* geom = dynamic_cast<BaseGeom*>(user))
                geometry.insert(geom);
            pending.push_back(user);
        }
    }
    if (geometry.empty())
        return true;
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return true;
    for (dmsPassport* object : store->objectList.Objects()) {
        auto* geom = dynamic_cast<BaseGeom*>(object);
        if (!geom || !geometry.count(geom))
            continue;
        if (!geom->Rebuild()) {
            logErrorArg(5, 100, FullDottedName(geom));
            return false;
        }
    }
    return true;
}

// ---- startProcess, finishProcess ----

void RegisterProcessArray(int methodCode, ProcessArrayActions actions) { ProcessArrays()[methodCode] = actions; }

const ProcessArrayActions* FindProcessArray(int methodCode)
{
    auto it = ProcessArrays().find(methodCode);
    return it == ProcessArrays().end() ? nullptr : &it->second;
}

dmsProcessReform::dmsProcessReform(int method, bool start) : dmsListReform(method, dmsType::SENSOR_ARRAY), start_(start)
{
}

bool dmsProcessReform::Accept(dmsPassport* element)
{
    const ProcessArrayActions* actions = element ? FindProcessArray(element->MethodCode()) : nullptr;
    if (actions && (start_ ? actions->start != nullptr : actions->finish != nullptr))
        return true;
    logErrorArg(22, 5, FullName());
    return false;
}

bool dmsProcessReform::Perform()
{
    for (dmsPassport* element : LiveElements()) {
        const ProcessArrayActions* actions = FindProcessArray(element->MethodCode());
        if (!actions)
            continue;
        if (start_)
            actions->start(*element);
        else
            actions->finish(*element);  // the answer does not stop the others
    }
    return true;
}

void InstallSensorReforms()
{
    SetReformConstructor(dmsMethod::ALPHA_BETA_ON, &MakeAlphaBeta<dmsMethod::ALPHA_BETA_ON, true>);
    SetReformConstructor(dmsMethod::ALPHA_BETA_OFF, &MakeAlphaBeta<dmsMethod::ALPHA_BETA_OFF, false>);
    SetReformConstructor(dmsMethod::UPDATE_SENSOR, &MakeUpdateSensor);
    SetReformConstructor(dmsMethod::START_PROCESS, &MakeProcess<dmsMethod::START_PROCESS, true>);
    SetReformConstructor(dmsMethod::FINISH_PROCESS, &MakeProcess<dmsMethod::FINISH_PROCESS, false>);
}
