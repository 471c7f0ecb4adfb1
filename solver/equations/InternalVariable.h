// Model objects with a state of their own that follows the accepted steps of a run (histories of
// sensors, extremes, a friction's deformation, a gear's tracked angles). The run collects every object
// with this interface when it is prepared. After the start and after every accepted step it calls
// StepNotification(true) on each enabled one in model-list order, then records its output, then calls
// StepNotification(false) (left out when the step ended at an event or at the end of the run). Trial
// evaluations and rejected steps are never notified, so they never change such a state.
#pragma once

namespace Mekvora::InternalVariable {

class InternalVariableObject {
public:
    virtual ~InternalVariableObject() = default;
    virtual void StepNotification(bool beforeOutput) = 0;
    virtual void Reserved() {}

    // The run skips objects whose flag is clear.
    bool enabled = true;
};

}  // namespace Mekvora::InternalVariable

#include <vector>

namespace Mekvora::InternalVariable {

// An internal-variable object whose values live in a buffer of its own that a state snapshot can copy
// out and put back (GetState fills state with the buffer, SetState sets the buffer from it).
class InternalVariableBuffer : public InternalVariableObject {
public:
    virtual void GetState(std::vector<double>& state) const = 0;
    virtual void SetState(const std::vector<double>& state) = 0;
};

}  // namespace Mekvora::InternalVariable
