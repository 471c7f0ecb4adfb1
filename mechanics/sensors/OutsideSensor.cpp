#include "mechanics/sensors/OutsideSensor.h"

#include "base/MessageLog.h"
#include "mechanics/sensors/SensorKinds.h"
#include "model/core/CoreServices.h"

// The object keeps the method code its class is described under, so that it is written back as it was
// read.
dmsSensorOut::dmsSensorOut() : dmsSensor(kMethodCode, 1)
{
    SetChannel(1);
    SetComputed(0.0, true);
}

bool dmsSensorOut::Bind()
{
    dmsBaseVariable* scalar = AsVariable(GetParam(0));
    double value = 0.0;
    if (!scalar || !scalar->CurrentValue(value)) {
        dmsPassport* p = GetParam(0);
        logErrorArgs2(20, 19, FullDottedName(this), p ? FullDottedName(p) : std::string());
        return false;
    }
    outsideValue_ = value;
    SetVariableUnit(scalar->VariableUnit());
    SetComputed(outsideValue_, true);
    MarkCurrent();
    return true;
}

void InstallOutsideSensor()
{
    RegisterSensorKind(dmsSensorOut::kMethodCode, [](int) -> dmsPassport* { return new dmsSensorOut(); });
}
