// Descriptors of the condition family made from the generated table, and its creator.
#include "mechanics/conditions/ConditionVocabulary.h"

#include "mechanics/vocabulary/ClassTable.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

ConstructorTable& Constructors()
{
    static ConstructorTable table(classTableData::kConditionClasses);
    return table;
}

}  // namespace

void RegisterConditionClasses(dmsClassInfoList& list)
{
    AppendClassDescriptors(classTableData::kConditionClasses, dmsType::CONDITION, list);
}

void RegisterConditionVocabulary() { RegisterClassFamily(dmsClassFamily::Condition, &RegisterConditionClasses); }

bool SetConditionConstructor(int32_t method, ConditionConstructor make)
{
    return Constructors().Set(dmsType::CONDITION, method, make);
}

dmsPassport* CreateConditionObject(int32_t method) { return Constructors().Make(dmsType::CONDITION, method); }
