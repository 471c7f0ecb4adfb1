#include "model/values/ReferenceObjects.h"

#include "model/core/TypeCodes.h"

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"

dmsPassport* dmsScalarRef::GetTarget()
{
    dmsPassport* p = GetParamRaw(0);
    return p && p != this ? p->GetTarget() : this;
}

bool dmsScalarRef::Verify()
{
    dmsPassport* p = GetParam(0);
    dmsBaseVariable* target = p && p != this ? AsVariable(p) : nullptr;
    // Only a value that does not depend on the state of the mechanism may define a scalar.
    if (!target || target == this || target->TypeCode() == typecode::SENSOR || target->UpdateLevel() != 0) {
        target_ = nullptr;
        logErrorArg(26, 98, FullDottedName(this));
        return false;
    }
    target_ = target;
    unit_ = target->VariableUnit();
    return target->CurrentValue(value_);
}

std::string dmsScalarRef::GetRefText() const
{
    const dmsPassport* target = GetParam(0);
    if (!target || target == this)
        return dmsBaseVariable::GetRefText();
    if (target->IsUnnamed())
        return target->GetRefText();
    std::string name;
    target->GetFullName(name, '.', nullptr);
    return name;
}

dmsPassport* dmsSensorRef::GetTarget()
{
    dmsPassport* p = GetParamRaw(0);
    return p && p != this ? p->GetTarget() : this;
}

bool dmsSensorRef::Update()
{
    dmsPassport* p = GetParam(0);
    variableTarget_ = p && p != this ? AsVariable(p) : nullptr;
    sensorTarget_ = dynamic_cast<dmsSensor*>(variableTarget_);
    if (!variableTarget_ || variableTarget_ == this) {
        variableTarget_ = nullptr;
        SetComputed(0.0, false);
        return false;
    }
    unit_ = variableTarget_->VariableUnit();
    double value = 0.0;
    bool valid = false;
    {
        // A trial value: a target that has none before the run (a velocity, say) is no fault.
        const QuietSensorReads quiet;
        valid = variableTarget_->CurrentValue(value);
    }
    SetComputed(value, valid);
    SetChannel(static_cast<std::uint64_t>(std::max(0, variableTarget_->UpdateLevel())));
    return true;
}

void dmsSensorRef::Compute()
{
    double value = 0.0;
    const bool valid = variableTarget_ && variableTarget_->CurrentValue(value);
    SetComputed(valid ? value : 0.0, valid);
}

namespace {

// The sensor a reference stands for; null where a chain of references closes on itself.
dmsSensor* namedSensor(const dmsSensorRef& reference)
{
    dmsSensor* sensor = ReferencedSensor(const_cast<dmsSensorRef*>(&reference));
    return dynamic_cast<dmsSensorRef*>(sensor) ? nullptr : sensor;
}

}  // namespace

int dmsSensorRef::DerivativeCount() const
{
    const dmsSensor* sensor = namedSensor(*this);
    return sensor ? sensor->DerivativeCount() : 0;
}

bool dmsSensorRef::FirstDerivative(double& out)
{
    dmsSensor* sensor = namedSensor(*this);
    return sensor && sensor->FirstDerivative(out);
}

bool dmsSensorRef::SecondDerivative(double& out)
{
    dmsSensor* sensor = namedSensor(*this);
    return sensor && sensor->SecondDerivative(out);
}

bool VerifyPlainReference(dmsPassport* reference)
{
    if (!reference || reference->TypeCode() != typecode::dmsMIC)
        return true;
    const dmsPassport* target = reference->GetParam(0);
    return target && target != reference && target->TypeCode() == typecode::dmsMIC;
}

dmsSensor* ReferencedSensor(dmsPassport* object)
{
    auto* sensor = object ? dynamic_cast<dmsSensor*>(object->GetResolvedTarget()) : nullptr;
    for (int hops = 0; hops < 64; ++hops) {
        auto* reference = dynamic_cast<dmsSensorRef*>(sensor);
        dmsPassport* next = reference ? reference->GetParam(0) : nullptr;
        auto* target = next && next != reference ? dynamic_cast<dmsSensor*>(next->GetResolvedTarget()) : nullptr;
        if (!target)
            break;
        sensor = target;
    }
    return sensor;
}
