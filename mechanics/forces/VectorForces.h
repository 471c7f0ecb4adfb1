// Force and moment vectors: a force or a moment whose magnitude is a characteristic (a scalar, a
// sensor, or a function of the sensors of a list) and whose direction is a vector object. The
// two-body classes (force2, moment2) act on two bodies as action and reaction; the one-body classes
// (force, moment) act on their body alone. Locked (the default), the direction and the points move
// with the bodies; unlocked, they follow the construction objects themselves.
#pragma once

#include <vector>

#include "mechanics/forces/dmsForceElement.h"
#include "model/variables/ValueSource.h"

class dmsBaseVariable;

class dmsVectorLoad : public dmsForceElement {
public:
    // Slot layout of the class: the bodies, points and vector, the characteristic, its list and the
    // "fixing" key.
    struct Slots {
        int body1, point1, vector, body2, point2, characteristic, list, fixing;
    };

    dmsVectorLoad(int bodyCount, int methodCode, int paramCount, Slots slots, bool moment);

    bool Verify() override;
    bool Update() override;
    bool Fixation() override;

    // A locked load of constant magnitude: its derivatives (the direction turning with the first body,
    // the lever of a two-body force) in closed form. Loads that follow construction objects or sensors
    // stay refused by the implicit methods.
    bool SupportsImplicit() const override;
    bool DeclareForceDependencies() override;
    bool ComputeForceJacobianAnalytic() override;
    // Unlocked: the bodies that carry the point and vector objects the working geometry is read from.
    void DifferencedPoseParts(std::vector<Part*>& parts) const override;
    // The bodies the characteristic's sensors (the sensor itself, or the sensors of a function's list) measure.
    void DifferencedSensorParts(std::vector<Part*>& parts) const override;

    bool Locked() const { return locked_; }
    const Vector3& WorkingDirection() const { return direction_; }
    const Vector3& WorkingPoint(int i) const { return points_[i]; }

    ValueSource characteristic;

protected:
    bool EvaluateActiveForces() override;

private:
    // The characteristic's value: a function takes the current values of the list's variables.
    bool Magnitude(double& value);
    // The working direction and points: with the bodies when locked, from the objects otherwise.
    bool UpdateWorkingGeometry();

    Slots slots_;
    bool moment_ = false;
    bool locked_ = true;
    std::vector<dmsBaseVariable*> listVariables_;
    std::vector<double> listValues_;
    Vector3 direction_;
    Vector3 points_[2];
};

// force2: F on body 1 and -F on body 2, both on the line through the second working point.
class dmsForceSensor : public dmsVectorLoad {
public:
    dmsForceSensor();
};

// moment2: +M on body 1, -M on body 2.
class dmsMomentSensor : public dmsVectorLoad {
public:
    dmsMomentSensor();
};

// force: F at the working point of the one body.
class dmsForceVector : public dmsVectorLoad {
public:
    dmsForceVector();
};

// moment: M on the one body.
class dmsMomentVector : public dmsVectorLoad {
public:
    dmsMomentVector();
};

// Gives the force-element creator the constructors of the four classes.
void RegisterVectorForces();
