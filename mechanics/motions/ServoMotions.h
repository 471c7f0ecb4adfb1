// Motions that make a regulated sensor Y follow the value u of a control-signal sensor S, as a servo
// drive does: "direct" brings Y to u within one integration step; "differential2" and "differential3"
// follow u through the channel equation T2² Ÿ + T1 Ẏ + Y = u with optional limits on the acceleration,
// the velocity and the value of Y. S enters only through its value.
#pragma once

#include <vector>

#include "mechanics/motions/dmsMotion.h"
#include "model/core/Semantic.h"

class dmsDirectMotion : public dmsMotion, public Mekvora::Semantic<dmsDirectMotion> {
public:
    dmsDirectMotion();

    bool Verify() override;
    bool UsesPositionLevel() const override { return false; }
    bool UsesVelocityLevel() const override { return false; }
    void CollectBodies(std::vector<dmsPassport*>& out) const override;

    bool ComputeJacobian() override;
    // The equation acts at acceleration level only: nothing written.
    bool ComputePositionErrors() override { return true; }
    bool ComputeVelocityErrors() override { return true; }
    // r from the control signal and the integrator's current step; a step that is not positive (before
    // the first step, outside a run) fails with (21,37) instead of dividing by it.
    bool ComputeAccelerationTerms() override;
    // It brings its sensor's value or velocity to the signal within the step the integrator last made; at
    // acceleration level it is a plain acceleration constraint.
    bool TakesLastStep() const override { return Level() != 4; }

    dmsSensor* Regulated() const { return y_; }
    dmsSensor* Signal() const { return s_; }

protected:
    bool HoldsCheckedSensors() const override { return y_ == SensorParam(0) && s_ == SensorParam(1); }

private:
    dmsSensor* y_ = nullptr;
    dmsSensor* s_ = nullptr;
};

// The channel's coefficients and limits; a limit of 0 is absent.
struct ServoChannel {
    double t1 = 0;
    double t2Squared = 0;
    double accelerationLimit = 0;
    double velocityLimit = 0;
    double lowerLimit = 0;
    double upperLimit = 0;

    // The position error of y against the position limits.
    double PositionError(double y) const;
    // The velocity error of dy/dt against the velocity limit and the position limits.
    double VelocityError(double y, double dy) const;
    // The required acceleration (u - y - T1 ẏ)/T2² cut by the limits.
    double Acceleration(double u, double y, double dy) const;
};

// Method 103 ("differential2": T2 and T1 in seconds) or 104 ("differential3": servo frequency and
// damping ratio).
template <int Method>
class dmsDifMotion : public dmsMotion, public Mekvora::Semantic<dmsDifMotion<Method>> {
public:
    dmsDifMotion();

    bool Verify() override;
    bool UsesPositionLevel() const override { return true; }
    bool UsesVelocityLevel() const override { return true; }
    void CollectBodies(std::vector<dmsPassport*>& out) const override;

    bool ComputeJacobian() override;
    bool ComputePositionErrors() override;
    bool ComputeVelocityErrors() override;
    bool ComputeAccelerationTerms() override;

    const ServoChannel& Channel() const { return channel_; }
    dmsSensor* Regulated() const { return y_; }
    dmsSensor* Signal() const { return s_; }

protected:
    bool HoldsCheckedSensors() const override { return y_ == this->SensorParam(0) && s_ == this->SensorParam(1); }

private:
    bool ReadCoefficients();
    bool ReadLimits();

    dmsSensor* s_ = nullptr;
    dmsSensor* y_ = nullptr;
    ServoChannel channel_;
};

extern template class dmsDifMotion<103>;
extern template class dmsDifMotion<104>;

// The motion classes' constructors into the motion family's creator.
void InstallMotionClasses();
