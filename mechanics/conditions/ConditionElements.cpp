// The condition elements: their checks, their descriptors and their maker.
#include "mechanics/conditions/ConditionElements.h"

#include <cmath>
#include <memory>
#include <optional>

#include "base/MessageLog.h"
#include "mechanics/conditions/ConditionConstraints.h"
#include "mechanics/conditions/dmsCondition.h"
#include "model/core/CoreServices.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

bool ReportElement(int code, const dmsPassport* element)
{
    logErrorArg(37, code, FullDottedName(element));
    return false;
}

// The value of a scalar or sensor object; false when it has none.
bool ObjectValue(dmsPassport* object, double& out)
{
    if (dmsBaseVariable* variable = AsVariable(object))
        return variable->CurrentValue(out);
    if (auto* value = object ? dynamic_cast<dmsValue*>(object->GetResolvedTarget()) : nullptr) {
        out = value->Value();
        return std::isfinite(out);
    }
    return false;
}

bool SameDimension(dmsPassport* object, const Unit& expected)
{
    if (dmsBaseVariable* variable = AsVariable(object))
        return variable->MatchUnit(expected);
    ModelUnit actual;
    if (!object || !object->GetUnit(actual))
        actual = ModelUnit{};
    return actual.sameDimension(expected);
}

dmsPassport* MakeElement(int /*type*/, int method)
{
    switch (method) {
    case dmsMethod::CE_CONDITION_CONSTRAINT: return new dmsCE_ConditionConstraint();
    case dmsMethod::CE_CONDITION_RIGID_REFORM: return new dmsCE_ConditionRigidReform();
    default: return nullptr;
    }
}

}  // namespace

dmsCE_Condition::dmsCE_Condition(int methodCode) : dmsPassport(dmsType::COM_ELEMENT_CONDITION, methodCode) {}

dmsCondition* dmsCE_Condition::Condition() const
{
    dmsPassport* slot = SlotCount() > 0 ? GetParam(0) : nullptr;
    return slot ? dynamic_cast<dmsCondition*>(slot->GetResolvedTarget()) : nullptr;
}

dmsCE_ConditionConstraint::dmsCE_ConditionConstraint() : dmsCE_Condition(dmsMethod::CE_CONDITION_CONSTRAINT) {}

bool dmsCE_ConditionConstraint::Verify()
{
    auto* condition = dynamic_cast<dmsConditionConstraint*>(Condition());
    if (!condition)
        return ReportElement(33, this);
    dmsPassport* sensor = SlotCount() > 1 ? GetParam(1) : nullptr;
    if (!sensor || !SameDimension(sensor, condition->TargetUnit()))
        return ReportElement(35, this);
    if (sensor->UpdateLevel() >= 2) {
        logErrorArgs2(20, 84, FullDottedName(this), FullDottedName(sensor));
        return false;
    }
    if (condition->MethodCode() == dmsMethod::COND_WHEEL_SLIP) {
        double value = 0;
        if (!ObjectValue(sensor, value) || std::fabs(value) > 1e-8)
            return ReportElement(107, this);
    }
    const std::optional<int> type = ConditionFlag(*this, dmsKey::keyDataType);
    finalValue_ = !(type && *type == dmsFlag::flagTotalIncrement);
    return true;
}

bool dmsCE_ConditionConstraint::ValueOf(double& out) const
{
    return ObjectValue(SlotCount() > 1 ? GetParam(1) : nullptr, out);
}

dmsCE_ConditionRigidReform::dmsCE_ConditionRigidReform() : dmsCE_Condition(dmsMethod::CE_CONDITION_RIGID_REFORM) {}

bool dmsCE_ConditionRigidReform::Verify()
{
    if (dynamic_cast<dmsConditionConstraint*>(Condition()))
        return ReportElement(34, this);
    return true;
}

void InstallConditionElements() { RegisterObjectCreator(dmsType::COM_ELEMENT_CONDITION, &MakeElement); }
