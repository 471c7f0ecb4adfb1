#include "mechanics/sensors/DefaultSensors.h"

#include "mechanics/sensors/SolverStateSensors.h"
#include "model/core/DefaultObjects.h"
#include "model/core/RealTimePacing.h"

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

dmsPassport* CreateDefaultSensor(std::string_view name)
{
    if (name == "time")
        return new dmsGlobalTime();
    return CreateSolverStateSensor(name);
}

void RegisterDefaultSensors() { DefaultMakers().sensor = &CreateDefaultSensor; }
