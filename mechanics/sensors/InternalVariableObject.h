// Objects told by the run about every accepted integration step, so that they can keep a history that
// trial evaluations and rejected steps never change.
#pragma once

#include <vector>

class dmsPassport;

namespace Mekvora::InternalVariable {

class InternalVariableObject {
public:
    virtual ~InternalVariableObject() = default;
    // After the start and after every accepted step the run calls this with true, records its output,
    // then calls it with false (left out when the step ended at an event or at the end of the run).
    // The model's current time is the time of the accepted step.
    virtual void StepNotification(bool afterOutput) = 0;
    virtual void Reserved() {}

    // The run skips objects whose flag is clear.
    bool enabled = true;
};

}  // namespace Mekvora::InternalVariable

// Tells every enabled internal variable object among the objects, in their order.
void NotifyInternalVariables(const std::vector<dmsPassport*>& objects, bool afterOutput);
