// The sensors every model holds without declaring them: "time" and the solver-state sensors, made
// for the object core's default objects.
#pragma once

#include <string_view>

#include "model/variables/dmsSensor.h"

// The model time (method 11, time unit, level 1): the global time the run advances. A new one holds
// the current model time, valid.
class dmsGlobalTime : public dmsSensor {
public:
    dmsGlobalTime();
    void Compute() override;
    // The rate of change of time is one and its higher rates are zero, so a motion may take time as
    // its argument at every level (it asks time for three rates). In a static equilibrium time stands
    // still: its rate is zero there.
    int DerivativeCount() const override { return 3; }
    bool FirstDerivative(double& out) override;
    bool SecondDerivative(double& out) override
    {
        out = 0.0;
        return true;
    }
};

// The default sensor of that name ("time" or one of SolverStateSensorNames), unnamed and unplaced;
// null for any other name.
dmsPassport* CreateDefaultSensor(std::string_view name);

// Installs CreateDefaultSensor as the default-object maker of sensors.
void RegisterDefaultSensors();
