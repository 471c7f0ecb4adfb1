// The condition elements of the condition-change and position-trace commands (type
// COM_ELEMENT_CONDITION): "condValue" names an equation condition and the sensor giving its value
// (a final value or an increment); "cond" names a condition that is only switched on.
#pragma once

#include "model/core/Semantic.h"
#include "model/core/dmsPassport.h"

class dmsCondition;
class dmsBaseVariable;

class dmsCE_Condition : public dmsPassport {
public:
    explicit dmsCE_Condition(int methodCode);

    bool Update() override { return Verify(); }
    // Whether the element carries a value for its condition.
    virtual bool HasValue() const = 0;
    // The condition of parameter 0; null when it names none.
    dmsCondition* Condition() const;
};

class dmsCE_ConditionConstraint : public dmsCE_Condition, public Mekvora::Semantic<dmsCE_ConditionConstraint> {
public:
    dmsCE_ConditionConstraint();

    bool Verify() override;
    bool HasValue() const override { return true; }
    // The value sensor's current value; false when it has none.
    bool ValueOf(double& out) const;
    // True unless "dataType" holds "totalIncrement:".
    bool IsFinalValue() const { return finalValue_; }

private:
    bool finalValue_ = true;
};

class dmsCE_ConditionRigidReform : public dmsCE_Condition, public Mekvora::Semantic<dmsCE_ConditionRigidReform> {
public:
    dmsCE_ConditionRigidReform();

    bool Verify() override;
    bool HasValue() const override { return false; }
};

// Their maker in the object factory (the descriptors of "condValue" and "cond" are in the command
// vocabulary).
void InstallConditionElements();
