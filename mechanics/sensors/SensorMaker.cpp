#include "mechanics/sensors/SensorMaker.h"

#include <optional>

#include "mechanics/sensors/KinematicSensors.h"
#include "mechanics/sensors/SensorKinds.h"
#include "mechanics/sensors/SensorRegistry.h"
#include "model/core/TypeCodes.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsVarSumList.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

dmsPassport* MakeSumList(int /*method*/) { return new dmsVarSumList<typecode::SENSOR>(); }

}  // namespace

dmsPassport* MakeSensorObject(int typeCode, int methodCode)
{
    if (typeCode != typecode::SENSOR)
        return nullptr;
    if (SensorKindMaker maker = FindSensorKind(methodCode))
        return maker(methodCode);
    if (methodCode == methodcode::SCALAR_EXPRSN)
        return new dmsExpression(typecode::SENSOR);
    if (methodCode == methodcode::REFERENCE)
        return nullptr;
    if (dmsPassport* unbuilt = CreateUnbuiltSensor(methodCode))
        return unbuilt;
    dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!dictionary || !dictionary->HasClass(typeCode, methodCode))
        return nullptr;
    return new dmsPassport(typeCode, methodCode, dictionary->GetParamCount(typeCode, methodCode), std::nullopt,
                           nullptr);
}

void InstallSensorMaker()
{
    RegisterKinematicSensors();
    RegisterSensorKind(methodcode::SUM_LIST_ELEM, &MakeSumList);
    RegisterObjectCreator(typecode::SENSOR, &MakeSensorObject);
    InstallSensorRegistry();
}
