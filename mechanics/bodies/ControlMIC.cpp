#include "mechanics/bodies/ControlMIC.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/MessageLog.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/mass/MassControlHook.h"
#include "geometry/mass/dmsMIP.h"
#include "mechanics/vocabulary/ClassTable.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

constexpr int kWorkSlot = 2;
// The window message that announces a changed object.
constexpr int kObjectChanged = 6038;

void RegisterMipControlClasses(dmsClassInfoList& list)
{
    AppendClassDescriptors(classTableData::kMipControlClasses, dmsType::MIP_CONTROL, list);
}

dmsPassport* CreateMipControl(int /*type*/, int /*method*/) { return new ControlMIC(); }

dmsMIP* AsMip(dmsPassport* object) { return object ? dynamic_cast<dmsMIP*>(object->GetResolvedTarget()) : nullptr; }

// The controls acting on a mass object: among its users, followed transitively, those whose mass slot is
// the object itself (a control of a mirror acts on the mirror, not on its source). Each counts once.
bool SumMassControls(const dmsMIP& mip, double& added)
{
    dmsObjectSet users;
    dmsPassport::CollectUsers(&mip, users, typecode::ANY, methodcode::ANY, false);
    std::vector<const ControlMIC*> seen;
    for (dmsPassport* user : users) {
        const auto* control = dynamic_cast<const ControlMIC*>(user ? user->GetTarget() : nullptr);
        if (!control || control->SlotCount() < 1 || AsMip(control->GetParam(0)) != &mip)
            continue;
        if (std::find(seen.begin(), seen.end(), control) != seen.end())
            continue;
        seen.push_back(control);
        if (control->IsSwitchedOn())
            added += control->AddedMass();
    }
    return !seen.empty();
}

bool IsControlSwitchedOn(const dmsPassport& control)
{
    const auto* mic = dynamic_cast<const ControlMIC*>(&control);
    return !mic || mic->IsSwitchedOn();
}

}  // namespace

ControlMIC::ControlMIC() : dmsPassport(dmsType::MIP_CONTROL, dmsMethod::DEFINE) {}

ControlMIC::~ControlMIC() = default;

void ControlMIC::SwitchesFromWorkKey()
{
    dmsPassport* work = kWorkSlot < SlotCount() ? GetParam(kWorkSlot) : nullptr;
    bool on = true;
    if (!IsUnsetParameter(work)) {
        const auto* flag = dynamic_cast<const dmsFlagHolder*>(work);
        on = flag && flag->FlagValue() == dmsFlag::flagWorkOn;
    }
    integrated = on;
    derivativeOn_ = on;
    switchedOn_ = on;
}

bool ControlMIC::Verify()
{
    dmsPassport* mipObject = SlotCount() > 0 ? GetParam(0) : nullptr;
    dmsMIP* mip = AsMip(mipObject);
    if (!mip)
        return false;
    if (!mip->AcceptsMassControl()) {
        logErrorArg(31, 5, FullDottedName(mip));
        return false;
    }
    for (dmsPassport* user : mip->Users()) {
        dmsPassport* object = user ? user->GetTarget() : nullptr;
        if (object && object->TypeCode() == dmsType::REFORM && object->MethodCode() == dmsMethod::CHANGE_MASS) {
            logError(31, 10);
            addMessageArg(FullDottedName(this));
            addMessageArg(FullDottedName(mip));
            addMessageArg(FullDottedName(object));
            return false;
        }
    }
    dmsPassport* listObject = SlotCount() > 1 ? GetParam(1) : nullptr;
    auto* list = listObject ? dynamic_cast<dmsObjList*>(listObject->GetResolvedTarget()) : nullptr;
    if (!list)
        return false;
    Unit massRate;
    massRate.exponents[kMass] = 1;
    massRate.exponents[kTime] = -1;
    for (int n = 1; n <= list->ElementCount(); ++n) {
        dmsBaseVariable* variable = AsVariable(list->TargetElement(n));
        if (!variable || variable->VariableUnit().exponents != massRate.exponents) {
            logErrorArg(31, 6, FullDottedName(this));
            return false;
        }
    }
    SwitchesFromWorkKey();
    return true;
}

bool ControlMIC::Fixation()
{
    SwitchesFromWorkKey();
    std::fill(values.begin(), values.end(), 0.0);
    std::fill(runObjects.begin(), runObjects.end(), nullptr);
    return true;
}

void ControlMIC::ReleaseFixation()
{
    std::fill(values.begin(), values.end(), 0.0);
    std::fill(runObjects.begin(), runObjects.end(), nullptr);
}

bool ControlMIC::FlagEquals(int index, int value)
{
    if (IsModelFixed() && (value == dmsFlag::flagWorkOn || value == dmsFlag::flagWorkOff))
        return (value == dmsFlag::flagWorkOn) == switchedOn_;
    return dmsPassport::FlagEquals(index, value);
}

bool ControlMIC::ComputeDerivative(double* derivatives)
{
    double& out = derivatives[stateOffset];
    out = 0;
    if (!derivativeOn_)
        return true;
    dmsPassport* listObject = SlotCount() > 1 ? GetParam(1) : nullptr;
    auto* list = listObject ? dynamic_cast<dmsObjList*>(listObject->GetResolvedTarget()) : nullptr;
    if (!list)
        return true;
    for (int n = 1; n <= list->ElementCount(); ++n) {
        dmsPassport* element = list->TargetElement(n);
        dmsBaseVariable* variable = AsVariable(element);
        double value = 0;
        if (variable && variable->CurrentValue(value)) {
            out += value;
            continue;
        }
        logError(31, 7);
        addMessageArg(FullDottedName(this));
        addMessageArg(element ? FullDottedName(element) : std::string());
    }
    return true;
}

void ControlMIC::SaveState(std::vector<std::uint8_t>& buffer) const
{
    const std::int32_t off = switchedOn_ ? 0 : 1;
    const double value = switchedOn_ ? AddedMass() : 0.0;
    const auto* a = reinterpret_cast<const std::uint8_t*>(&off);
    buffer.insert(buffer.end(), a, a + sizeof off);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&value);
    buffer.insert(buffer.end(), b, b + sizeof value);
}

void ControlMIC::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    constexpr std::size_t kRecord = sizeof(std::int32_t) + sizeof(double);
    if (offset > buffer.size() || buffer.size() - offset < kRecord)
        throw std::runtime_error("mass control state record is short: " + FullDottedName(this));
    std::int32_t word = 0;
    double value = 0;
    std::memcpy(&word, buffer.data() + offset, sizeof word);
    std::memcpy(&value, buffer.data() + offset + sizeof word, sizeof value);
    offset += kRecord;
    const bool on = (word & 1) == 0;
    if (on != switchedOn_) {
        switchedOn_ = on;
        Frame().Broadcast(kObjectChanged, 0, this);
    }
    if (on && !values.empty())
        values[0] = value;
}

void RegisterMipControlFamily()
{
    RegisterClassFamily(dmsClassFamily::MipControl, &RegisterMipControlClasses);
    RegisterObjectCreator(dmsType::MIP_CONTROL, &CreateMipControl);
    SetMassControlSum(&SumMassControls);
    SetMassControlSwitch(&IsControlSwitchedOn);
}
