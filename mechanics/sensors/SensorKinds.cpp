#include "mechanics/sensors/SensorKinds.h"

#include <map>

namespace {

std::map<int, SensorKindMaker>& Kinds()
{
    static std::map<int, SensorKindMaker> kinds;
    return kinds;
}

}  // namespace

void RegisterSensorKind(int methodCode, SensorKindMaker maker)
{
    if (maker)
        Kinds().emplace(methodCode, maker);
}

SensorKindMaker FindSensorKind(int methodCode)
{
    const auto found = Kinds().find(methodCode);
    return found == Kinds().end() ? nullptr : found->second;
}
