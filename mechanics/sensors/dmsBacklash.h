// "backlash": an input sensor passed through a play of half width b. The output keeps its value while the
// input moves inside the play and follows the input at the distance b once the input pushes beyond it.
#pragma once

#include "mechanics/sensors/InternalVariableObject.h"
#include "model/variables/dmsSensor.h"

class dmsPrevValue;

class dmsBacklash : public dmsSensor, public Mekvora::InternalVariable::InternalVariableObject {
public:
    dmsBacklash();
    // All parameters but the input, so that the input may depend on the backlash.
    bool UpdateDependencies() override;
    bool Update() override { return Verify(); }
    // (20,19) when the input is no sensor, (20,78) when it has another dimension than the half width,
    // (20,77) for a negative half width, (20,79) for a coefficient outside [-1, 1] or with a unit. On
    // success the previous-value sensor is made afresh, listed just before this one so that the run
    // tells it first.
    bool Verify() override;
    // Every run starts without deviation.
    bool Fixation() override;
    // The value stands between notifications.
    void Compute() override {}
    void StepNotification(bool beforeOutput) override;

    double HalfWidth() const { return halfWidth_; }
    double Coefficient() const { return coefficient_; }
    dmsPrevValue* PreviousValue() const { return previous_; }

private:
    dmsSensor* input_ = nullptr;
    dmsPrevValue* previous_ = nullptr;
    double halfWidth_ = 0.0;
    double coefficient_ = 0.0;
    double deviation_ = 0.0;
    double committed_ = 0.0;
};

// Adds the class to the table of sensor classes by method code.
void InstallBacklashSensorKind();
