// The conditions that perform a reform of the model around the condition solve:
// "reformBeforeConditions" before the constraints are solved, "reformAfterConditions" after them.
#pragma once

#include "mechanics/conditions/dmsCondition.h"

class dmsReform;

class dmsConditionReform : public dmsCondition {
public:
    // The reform of parameter 0 is required ((25,9) without one).
    bool Verify() override;
    Kind ConditionKind() const override { return kind_; }
    // The reform's Perform.
    bool PerformReform() override;

    dmsReform* Reform() const { return reform_; }

protected:
    dmsConditionReform(int methodCode, Kind kind) : dmsCondition(methodCode), kind_(kind) {}

private:
    Kind kind_;
    dmsReform* reform_ = nullptr;
};

class dmsConditionBeforeUser : public dmsConditionReform, public Mekvora::Semantic<dmsConditionBeforeUser> {
public:
    dmsConditionBeforeUser();
};

class dmsConditionAfterUser : public dmsConditionReform, public Mekvora::Semantic<dmsConditionAfterUser> {
public:
    dmsConditionAfterUser();
};
