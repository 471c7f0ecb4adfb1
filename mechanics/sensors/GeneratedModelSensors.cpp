#include "mechanics/sensors/GeneratedModelSensors.h"

#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "mechanics/sensors/UserLibraryLoader.h"
#include "model/core/CalcStamps.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

constexpr int kLibrarySlot = 0;
constexpr int kInputsSlot = 1;
constexpr int kOutputsSlot = 2;
constexpr int kParametersSlot = 3;
constexpr int kStepSlot = 4;
constexpr int kParameterCount = 6;

std::string StringParam(const dmsPassport* owner, int index)
{
    dmsPassport* p = index < owner->SlotCount() ? owner->GetParam(index) : nullptr;
    const auto* s = p ? dynamic_cast<const dmsString*>(p->GetResolvedTarget()) : nullptr;
    return s ? s->Text() : std::string();
}

// Whether the "integrMethod" key holds "euler:"; an absent key counts as "constRK4:".
bool EulerChosen(const dmsPassport& object)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!dictionary)
        return false;
    const int index = dictionary->FindParamByKey(object.TypeCode(), object.MethodCode(), dmsKey::keyIntegrMethod);
    if (index < 0 || index >= object.SlotCount())
        return false;
    auto* flag = dynamic_cast<dmsFlagHolder*>(object.GetParam(index));
    return flag && flag->FlagValue() == dmsFlag::flagIntegr_EULER;
}

Unit TimeUnit()
{
    Unit unit;
    unit.exponents[kTime] = 1;
    return unit;
}

}  // namespace

// ---- the generated-library part ----

dmsSimProgrammDLL::dmsSimProgrammDLL(int methodCode, int paramCount)
    : dmsProgrammDLL(typecode::SENSOR_ARRAY, methodCode, paramCount, std::nullopt, nullptr),
      host_(std::make_unique<SimDllHost>(methodCode))
{
    integrator_.SetWrapper(host_->dll.get());
    EnsureNameTable();
}

dmsSimProgrammDLL::~dmsSimProgrammDLL() = default;

namespace {

SimProgrammEditor& Editor()
{
    static SimProgrammEditor editor;
    return editor;
}

}  // namespace

void SetSimProgrammEditor(SimProgrammEditor editor) { Editor() = std::move(editor); }

bool dmsSimProgrammDLL::Edit() { return Editor() ? Editor()(*this) : dmsPassport::Edit(); }

bool dmsSimProgrammDLL::LoadLibrary()
{
    const std::string library = StringParam(this, kLibrarySlot);
    SimInstanceDLL* wrapper = host_->dll.get();
    const std::string path = UserLibraryLoader::ResolveLibraryPath(*this, library);
    if (path.empty()) {
        logErrorArg(3, 2, library);
        logErrorArg(44, 0, library);
        return false;
    }
    if (wrapper && wrapper->IsLoaded() && wrapper->libraryPath == path)
        return true;
    int code = 0;
    if (wrapper && wrapper->Load(path, code)) {
        logUtf8Message("I: Объект < @1 >: загружен DLL-модуль < @2 >");
        addMessageArg(FullDottedName(this));
        addMessageArg(path);
        return true;
    }
    if (!wrapper || code == 100 || code == 0)
        logErrorArg(44, 0, library);
    else
        logErrorArg(44, code, FullDottedName(this));
    return false;
}

bool dmsSimProgrammDLL::PortsMatchLibrary()
{
    SimInstanceDLL* wrapper = host_->dll.get();
    if (!wrapper || !wrapper->IsLoaded())
        return false;
    if (static_cast<int>(host_->inputs.size() / 2) != host_->NumInputs()) {
        logErrorArg(5, 82, FullDottedName(this));
        return false;
    }
    if (static_cast<int>(host_->outputs.size() / 2) != host_->NumOutputs()) {
        logErrorArg(5, 83, FullDottedName(this));
        return false;
    }
    // The parameter names against the library's, and its values into the list.
    if (!host_->ParseParameters(StringParam(this, kParametersSlot))) {
        logErrorArg(5, 84, FullDottedName(this));
        return false;
    }
    return true;
}

// ---- the sensors ----

template <int Method>
dmsSensorSim1D<Method>::dmsSensorSim1D() : dmsSimProgrammDLL(Method, kParameterCount)
{
}

template <int Method>
void dmsSensorSim1D<Method>::GetFileNames(std::vector<std::string>& names) const
{
    names.assign(1, StringParam(this, kLibrarySlot));
}

template <int Method>
bool dmsSensorSim1D<Method>::ReadStep()
{
    const std::string library = StringParam(this, kLibrarySlot);
    // While the set-up dialog runs, the step is the one chosen there.
    dmsPassport* chosen = editing && host_->stepObject ? host_->stepObject
                          : kStepSlot < SlotCount()    ? GetParam(kStepSlot)
                                                       : nullptr;
    dmsBaseVariable* step = AsVariable(chosen);
    if (!step) {
        logErrorArg(5, 80, library);
        return false;
    }
    if (!step->MatchUnit(TimeUnit())) {
        logErrorArg(5, 81, library);
        return false;
    }
    if (step->UpdateLevel() > 1) {
        logErrorArg(5, 80, library);
        return false;
    }
    return true;
}

template <int Method>
bool dmsSensorSim1D<Method>::BindInputs()
{
    inputs_.clear();
    inputFactors_.clear();
    dmsPassport* owner = GetOwner();
    for (const auto& port : host_->inputs) {
        if (port->kind == dmsListItem::UnitText) {
            inputFactors_.push_back(PortUnitFactor(port->text).value_or(1.0));
            continue;
        }
        // The reader found (or made, for a literal) the object of the reference.
        dmsPassport* found = port->object ? port->object : owner ? owner->FindChild(port->text) : nullptr;
        if (!found)
            return false;
        auto* variable = dynamic_cast<dmsBaseVariable*>(found->GetTarget());
        if (!variable) {
            logErrorArg(5, 82, FullDottedName(this));
            return false;
        }
        inputs_.push_back(variable);
    }
    inputFactors_.resize(inputs_.size(), 1.0);
    if (dmsObjectStore* store = dmsObjectStore::Current(); store && !inputs_.empty())
        store->dependencyGraph.AddDependencies(this, std::vector<dmsPassport*>(inputs_.begin(), inputs_.end()));
    return true;
}

template <int Method>
bool dmsSensorSim1D<Method>::MakeOutputs()
{
    std::vector<std::string> names;
    std::vector<Unit> units;
    for (std::size_t i = 0; i < host_->outputs.size(); ++i) {
        if (host_->outputs[i]->kind != dmsListItem::OutputName)
            continue;
        Unit unit;
        const bool hasUnit = i + 1 < host_->outputs.size() && host_->outputs[i + 1]->kind == dmsListItem::UnitText;
        if (hasUnit)
            PortUnitFactor(host_->outputs[i + 1]->text, &unit);
        if (std::find(names.begin(), names.end(), host_->outputs[i]->text) != names.end()) {
            logErrorArg(4, 5, host_->outputs[i]->text);
            return false;
        }
        names.push_back(host_->outputs[i]->text);
        units.push_back(unit);
    }
    if (names == outputNames_ && outputs_.size() == names.size()) {
        // The same outputs: the objects, and the references to them, stay; only their units follow.
        for (std::size_t k = 0; k < outputs_.size(); ++k)
            outputs_[k]->SetVariableUnit(units[k]);
        outputUnits_ = units;
        return true;
    }
    dmsObjectStore* store = dmsObjectStore::Current();
    for (dmsBaseVariable* old : outputs_) {
        const bool deleted = store ? store->DeleteObject(old) : (delete old, true);
        if (!deleted) {
            logErrorArg(5, 58, FullDottedName(this));
            return false;
        }
    }
    outputs_.clear();
    outputNames_.clear();
    outputUnits_.clear();
    for (std::size_t k = 0; k < names.size(); ++k)
        outputs_.push_back(new dmsVarDLL<1015>(this, names[k], units[k]));
    outputNames_ = names;
    outputUnits_ = units;
    return true;
}

template <int Method>
bool dmsSensorSim1D<Method>::Verify()
{
    const std::string library = StringParam(this, kLibrarySlot);
    // While the set-up dialog runs, the library is the one its host loaded (a new object has none of its own
    // yet).
    const bool editedLibrary = editing && host_->dll.get() && host_->dll.get()->IsLoaded();
    // Only the place of the library is checked here: it is loaded at the first fixation, so opening a
    // model runs no outside code.
    if (!editedLibrary && UserLibraryLoader::ResolveLibraryPath(*this, library).empty()) {
        logErrorArg(3, 2, library);
        logErrorArgs2(3, 0, library, defaultFileFolder());
        return false;
    }
    // References are looked up where the sensor stands.
    host_->owner = GetOwner();
    // While the set-up dialog runs, the lists are the host's as edited.
    if (editing) {
        host_->euler = EulerChosen(*this);
        return ReadStep() && BindInputs() && MakeOutputs();
    }
    if (!host_->ParseInputs(StringParam(this, kInputsSlot))) {
        logErrorArg(5, 82, library);
        return false;
    }
    if (!host_->ParseOutputs(StringParam(this, kOutputsSlot))) {
        logErrorArg(5, 83, library);
        return false;
    }
    if (!host_->ParseParameters(StringParam(this, kParametersSlot))) {
        logErrorArg(5, 84, library);
        return false;
    }
    host_->euler = EulerChosen(*this);
    if (!ReadStep() || !BindInputs())
        return false;
    return MakeOutputs();
}

template <int Method>
void dmsSensorSim1D<Method>::WriteParameters()
{
    if (!host_->dll)
        return;
    DoubleArray values;
    host_->GetParameters(values);
    dmsPassport* owner = GetOwner();
    const auto& cells = host_->parameters;
    for (std::size_t i = 0; i + 3 < cells.size(); i += 4) {
        // A library parameter that no variable sets keeps the library's value.
        dmsPassport* found = cells[i + 2]->object                   ? cells[i + 2]->object
                             : owner && !cells[i + 2]->text.empty() ? owner->FindChild(cells[i + 2]->text)
                                                                    : nullptr;
        auto* variable = found ? dynamic_cast<dmsBaseVariable*>(found->GetTarget()) : nullptr;
        if (!variable)
            continue;
        double value = 0.0;
        if (!variable->CurrentValue(value))
            break;
        int index = -1;
        host_->ParameterIndex(cells[i]->text, index);
        if (index >= 0 && index < values.count())
            values[index] = value / PortUnitFactor(cells[i + 3]->text).value_or(1.0);
    }
    host_->SetParameters(values);
}

template <int Method>
bool dmsSensorSim1D<Method>::Fixation()
{
    dmsBaseVariable* stepObject = AsVariable(kStepSlot < SlotCount() ? GetParam(kStepSlot) : nullptr);
    double h = 0.0;
    if (!stepObject || !stepObject->CurrentValue(h))
        return false;
    // A step that does not advance would never reach the model time.
    if (!(h > 0.0)) {
        logErrorArgs2(26, 133, FullDottedName(stepObject), FullDottedName(this));
        return false;
    }
    // The library is loaded at the first fixation (and kept until the run ends); the port counts of the
    // texts are checked against it then.
    if (!LoadLibrary() || !PortsMatchLibrary())
        return false;
    host_->euler = EulerChosen(*this);
    integrator_.method = host_->euler ? IntegralSub::ExplicitEuler : IntegralSub::ClassicRungeKutta;
    integrator_.step = h;
    if (SimInstanceDLL* wrapper = host_->dll.get())
        wrapper->step = h;
    if (!integrator_.Initialise())
        return false;
    WriteParameters();
    computed_ = false;
    lastValid_ = false;
    return true;
}

template <int Method>
void dmsSensorSim1D<Method>::ReleaseFixation()
{
    // Let go of the library: the next run loads it afresh and starts from its initial state.
    if (SimInstanceDLL* wrapper = host_->dll.get())
        wrapper->Unload();
    computed_ = false;
}

template <int Method>
void dmsSensorSim1D<Method>::WriteOutputs(bool valid)
{
    for (std::size_t k = 0; k < outputs_.size(); ++k) {
        auto* output = static_cast<dmsVarDLL<1015>*>(outputs_[k]);
        const bool has = valid && static_cast<std::int64_t>(k) < lastOutputs_.count();
        const double y = has ? lastOutputs_[static_cast<std::int64_t>(k)] : 0.0;
        output->SetLibraryValue(has ? y * outputUnits_[k].factor : 0.0, has && std::isfinite(y));
        output->MarkCurrent();
    }
}

template <int Method>
bool dmsSensorSim1D<Method>::Exchange()
{
    const CalcStamps* stamps = CurrentCalcStamps();
    const std::uint64_t stamp = stamps ? stamps->counters[6] : 0;
    if (computed_ && stamp == computedStamp_) {
        WriteOutputs(lastValid_);
        return lastValid_;
    }
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !store->runDriver)
        return true;
    DoubleArray u(static_cast<std::int64_t>(inputs_.size()));
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        double value = 0.0;
        if (!inputs_[i]->CurrentValue(value))
            return false;
        // The library takes each input in the unit its description gives.
        u[static_cast<std::int64_t>(i)] = value / inputFactors_[i];
    }
    DoubleArray y(host_->NumOutputs());
    lastValid_ = host_->dll && integrator_.Advance(currentModelTime, u, y);
    lastOutputs_ = y;
    computed_ = true;
    computedStamp_ = stamp;
    WriteOutputs(lastValid_);
    return lastValid_;
}

template class dmsSensorSim1D<methodcode::SIMULINK_DLL>;
template class dmsSensorSim1D<methodcode::SIMINTECH_DLL>;

namespace {

dmsPassport* MakeGeneratedModelSensor(int /*type*/, int method)
{
    if (method == methodcode::SIMULINK_DLL)
        return new dmsSensorSim1D<methodcode::SIMULINK_DLL>();
    if (method == methodcode::SIMINTECH_DLL)
        return new dmsSensorSim1D<methodcode::SIMINTECH_DLL>();
    return nullptr;
}

}  // namespace

void InstallGeneratedModelSensors() { RegisterObjectCreator(typecode::SENSOR_ARRAY, &MakeGeneratedModelSensor); }
