#include "model/values/dmsSensorConst.h"

#include "model/core/TypeCodes.h"

dmsSensorConst::dmsSensorConst() : dmsSensor(methodcode::PROGRAMM) {}
