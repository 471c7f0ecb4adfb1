// Model objects with an internal state of their own (a friction's deformation, a gear's tracked
// angle) that follows the accepted steps of a run. The run collects every equation object that has
// this interface and tells the enabled ones about each step: with trial true for a trial state, with
// false once the step is accepted, when the object commits its current values.
#pragma once

namespace Mekvora::InternalVariable {

class InternalVariableObject {
public:
    virtual ~InternalVariableObject() = default;
    virtual void UpdateState(bool trial) = 0;

    // Only enabled objects are told; an object switched off keeps its state.
    bool enabled = true;
};

}  // namespace Mekvora::InternalVariable
