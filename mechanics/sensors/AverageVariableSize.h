// A sensor value averaged over the last n accepted integration steps.
#pragma once

#include "mechanics/aero/SampleWindow.h"
#include "model/variables/IntegralVariable.h"
#include "solver/equations/InternalVariable.h"

namespace Mekvora::BaseVariable {

// A value averaged over the last n accepted steps: the run integrates it, and after every accepted step
// the window takes (time, integral), so the mean over the stored span is the difference quotient of
// the integral between the newest and the oldest sample.
class AverageVariableSize : public IntegralVariable, public InternalVariable::InternalVariableObject {
public:
    // n steps (n + 1 samples) of one value; 0 switches averaging off.
    void SetUpAveraging(int steps);
    bool AveragingOn() const { return steps_ > 0; }
    // The mean over the stored span; false with fewer than two samples.
    bool Average(double& out) const;
    // Empties the window and sets the integral to 0.
    void ResetAveraging();
    void StepNotification(bool beforeOutput) override;

private:
    int steps_ = 0;
    SampleWindow window_;
};

}  // namespace Mekvora::BaseVariable
