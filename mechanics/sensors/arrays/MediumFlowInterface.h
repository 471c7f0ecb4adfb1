// The motion of an environment medium, as the aerodynamic sensors see it: its velocity at a point, the
// vector that turns a body's angular velocity into one relative to the medium, and the medium's own
// swirl. A medium object that moves implements it beside MediumBase.
#pragma once

#include "base/Vector3.h"

namespace Mekvora::Medium {

class MediumFlow {
public:
    virtual ~MediumFlow() = default;
    // The medium's velocity at the global position; false when it has none there.
    virtual bool Velocity(const Vector3& position, Vector3& out) = 0;
    // Added to a body's angular velocity at the position to give it relative to the medium (zero for a
    // uniform medium).
    virtual void AngularVelocityOffset(const Vector3& position, Vector3& out) = 0;
    // The medium's own swirl angular velocity for a frame; false when it has none.
    virtual bool SwirlAngularVelocity(const CoordinateFrame& frame, Vector3& out) = 0;
};

}  // namespace Mekvora::Medium
