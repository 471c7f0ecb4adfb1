/*
 * Supplies the sensors a model has without declaring them. The maker tries "time" first and passes
 * every other name to the solver-state sensors; registration installs it as a plain function
 * pointer in the default makers, where the object core picks it up.
 */
#include "mechanics/sensors/DefaultSensors.h"

#include "mechanics/sensors/SolverStateSensors.h"
#include "model/core/DefaultObjects.h"
#include "model/core/RealTimePacing.h"
#include "solver/core/EquilibriumSolver.h"

dmsGlobalTime::dmsGlobalTime() : dmsSensor(11)
{
    Unit time;
    time.exponents[kTime] = 1;
    time.quantityCode = kQuantityTime;
    SetVariableUnit(time);
    SetChannel(1);
    SetComputed(currentModelTime, true);
}

void dmsGlobalTime::Compute() { SetComputed(currentModelTime, true); }

bool dmsGlobalTime::FirstDerivative(double& out)
{
    out = ModelTimeAtRest() ? 0.0 : 1.0;
    return true;
}

dmsPassport* CreateDefaultSensor(std::string_view name)
{
    if (name == "time")
        return new dmsGlobalTime();
    return CreateSolverStateSensor(name);
}

void RegisterDefaultSensors() { DefaultMakers().sensor = &CreateDefaultSensor; }
