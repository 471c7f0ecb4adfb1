#include "mechanics/sensors/AverageVariableSize.h"

#include "model/core/RealTimePacing.h"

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
    if (beforeOutput && steps_ > 0)
        window_.Push(currentModelTime, values.data());
}

}  // namespace Mekvora::BaseVariable
