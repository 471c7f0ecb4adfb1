// Descriptors of the medium family made from the generated table, and its creator.
#include "mechanics/vocabulary/MediumVocabulary.h"

#include "mechanics/vocabulary/ClassTable.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

ConstructorTable& Constructors()
{
    static ConstructorTable table(classTableData::kMediumClasses);
    return table;
}

}  // namespace

void RegisterMediumClasses(dmsClassInfoList& list)
{
    AppendClassDescriptors(classTableData::kMediumClasses, dmsType::MEDIUM, list);
}

void RegisterMediumVocabulary() { RegisterClassFamily(dmsClassFamily::Medium, &RegisterMediumClasses); }

bool SetMediumConstructor(int32_t method, MediumConstructor make)
{
    return Constructors().Set(dmsType::MEDIUM, method, make);
}

dmsPassport* CreateMedium(int32_t method) { return Constructors().Make(dmsType::MEDIUM, method); }
