/*
 * Fills the sensor table with makers for sensors built on other values; four families bring their
 * own installers, while the list sum, a template shared by type code, is registered here directly.
 */
#include "mechanics/sensors/DerivedSensorKinds.h"

#include "mechanics/sensors/ExtremumSensors.h"
#include "mechanics/sensors/HistorySensors.h"
#include "mechanics/sensors/SensorKinds.h"
#include "mechanics/sensors/dmsBacklash.h"
#include "mechanics/sensors/dmsKineticEnergy.h"
#include "model/variables/dmsVarSumList.h"

void InstallDerivedSensorKinds()
{
    InstallHistorySensorKinds();
    InstallExtremumSensorKinds();
    InstallBacklashSensorKind();
    InstallKineticEnergySensorKind();
    RegisterSensorKind(methodcode::SUM_LIST_ELEM,
                       [](int) -> dmsPassport* { return new dmsVarSumList<typecode::SENSOR>(); });
}
