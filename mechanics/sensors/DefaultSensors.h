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
    // The rate of change of time is one.
    int DerivativeCount() const override { return 1; }
    bool FirstDerivative(double& out) override
    {
        out = 1.0;
        return true;
    }
};

// The default sensor of that name ("time" or one of SolverStateSensorNames), unnamed and unplaced;
// null for any other name.
dmsPassport* CreateDefaultSensor(std::string_view name);

// Installs CreateDefaultSensor as the default-object maker of sensors.
void RegisterDefaultSensors();
