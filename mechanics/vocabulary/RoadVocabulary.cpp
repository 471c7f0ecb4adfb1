// Descriptors of the road and soil families made from the generated table, and their creators.
#include "mechanics/vocabulary/RoadVocabulary.h"

#include "mechanics/vocabulary/ClassTable.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

ConstructorTable& Constructors()
{
    static ConstructorTable table(classTableData::kRoadClasses);
    return table;
}

}  // namespace

void RegisterRoadClasses(dmsClassInfoList& list)
{
    AppendClassDescriptors(classTableData::kRoadClasses, dmsType::ROAD, list);
}

void RegisterSoilClasses(dmsClassInfoList& list)
{
    AppendClassDescriptors(classTableData::kRoadClasses, dmsType::SOIL, list);
}

void RegisterRoadVocabulary()
{
    RegisterClassFamily(dmsClassFamily::Road, &RegisterRoadClasses);
    RegisterClassFamily(dmsClassFamily::Soil, &RegisterSoilClasses);
}

bool SetRoadConstructor(int32_t type, int32_t method, RoadConstructor make)
{
    return Constructors().Set(type, method, make);
}

dmsPassport* CreateRoad(int32_t method) { return Constructors().Make(dmsType::ROAD, method); }

dmsPassport* CreateSoil(int32_t method) { return Constructors().Make(dmsType::SOIL, method); }
