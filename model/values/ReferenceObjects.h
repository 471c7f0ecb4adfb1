// References that stand for another scalar or sensor wherever one is expected (method 7): the scalar
// reference copies its target's value and unit at its check; the sensor reference follows its target
// at every calculation state.
#pragma once

#include "model/values/ModelValues.h"
#include "model/variables/dmsSensor.h"
#include "model/core/TypeCodes.h"

class dmsScalarRef : public dmsStoredVariable {
public:
    dmsScalarRef() : dmsStoredVariable(typecode::SCALAR, methodcode::REFERENCE, 1, std::nullopt, nullptr) {}
    dmsPassport* GetTarget() override;
    bool Update() override { return Verify(); }
    // Copies the target's unit and value; a target that depends on the state of the mechanism, or
    // none, fails with (26,98).
    bool Verify() override;
    std::string GetRefText() const override;

private:
    dmsBaseVariable* target_ = nullptr;
};

class dmsSensorRef : public dmsSensor {
public:
    dmsSensorRef() : dmsSensor(7, 1) {}
    dmsPassport* GetTarget() override;
    // Takes the target's unit, value and channel; without a target the check fails.
    bool Update() override;
    bool Verify() override { return Update(); }
    void Compute() override;
    // The derivatives are those of the sensor the reference stands for, followed through a chain of references
    // (none where the chain closes on itself).
    int DerivativeCount() const override;
    bool FirstDerivative(double& out) override;
    bool SecondDerivative(double& out) override;
    // The target when it is a sensor, else null.
    dmsSensor* SensorTarget() const { return sensorTarget_; }

private:
    dmsBaseVariable* variableTarget_ = nullptr;
    dmsSensor* sensorTarget_ = nullptr;
};

// The sensor an object stands for where an equation needs the sensor itself (a motion's or a condition's sensor):
// a named reference to a sensor ("sensor y = guide.s;"), which holds only its target's value, is followed to the
// sensor it names, through a chain of them (a loop ends where it closes); null when the object is no sensor.
dmsSensor* ReferencedSensor(dmsPassport* object);

// A reference of another value type (mass-inertia and others without a class of their own yet).
// A mass-inertia reference without a mass-inertia target fails its check.
bool VerifyPlainReference(dmsPassport* reference);
