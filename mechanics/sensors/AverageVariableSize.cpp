#include "mechanics/sensors/AverageVariableSize.h"

#include "model/core/RealTimePacing.h"
#include "model/variables/dmsSensor.h"

namespace Mekvora::BaseVariable {

void AverageVariableSize::SetUpAveraging(int steps)
{
    steps_ = steps > 0 ? steps : 0;
    integrated = steps_ > 0;
    enabled = steps_ > 0;
    values.assign(1, 0.0);
    if (steps_ > 0)
        window_.Resize(steps_, 1);
    window_.Reset();
}

bool AverageVariableSize::Average(double& out) const { return steps_ > 0 && window_.AverageRate(&out); }

void AverageVariableSize::ResetAveraging()
{
    window_.Reset();
    for (double& v : values)
        v = 0.0;
}

void AverageVariableSize::StepNotification(bool beforeOutput)
{
    if (!beforeOutput || steps_ <= 0)
        return;
    // A run that went back to an earlier state (a restored frame) starts its window afresh: a span
    // running backwards would divide by zero or less.
    if (window_.Count() > 0 && currentModelTime < window_.TimeAt(window_.Slot(window_.Count() - 1)) - 1e-8)
        window_.Reset();
    window_.Push(currentModelTime, values.data());
    // The new sample changes the mean: a value the sensor computed at this state before it (read by an
    // event or a force during the step) is not shown in the frame.
    if (auto* sensor = dynamic_cast<dmsSensor*>(this))
        sensor->Invalidate();
}

}  // namespace Mekvora::BaseVariable
