// The face through which sensors see an environment medium: its state at a global position. The media
// themselves are model objects of their own subsystem; a medium object implements this interface.
#pragma once

#include "base/Vector3.h"

namespace Mekvora::Medium {

class MediumBase {
public:
    virtual ~MediumBase() = default;
    // Each writes the value at the global position and answers whether it is available.
    virtual bool Density(const Vector3& position, double& out) = 0;
    virtual bool SoundSpeed(const Vector3& position, double& out) = 0;
    virtual bool Pressure(const Vector3& position, double& out) = 0;
    virtual bool Temperature(const Vector3& position, double& out) = 0;
    virtual bool HasPressure() const = 0;
    virtual bool HasTemperature() const = 0;
};

}  // namespace Mekvora::Medium
