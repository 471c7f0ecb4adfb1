// Descriptors of the force-element family made from the generated tables, and the creators' tables
// of constructors.
#include "mechanics/vocabulary/ForceVocabulary.h"

#include "mechanics/vocabulary/ClassTable.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

ConstructorTable& Constructors()
{
    static ConstructorTable table(classTableData::kForceClasses);
    return table;
}

}  // namespace

void RegisterForceClasses(dmsClassInfoList& list)
{
    AppendClassDescriptors(classTableData::kForceClasses, dmsType::FORCE, list);
}

void RegisterContactForceClasses(dmsClassInfoList& list)
{
    AppendClassDescriptors(classTableData::kForceClasses, dmsType::FORCE_LOAD, list);
}

void RegisterForceVocabulary()
{
    RegisterClassFamily(dmsClassFamily::Force, &RegisterForceClasses);
    RegisterClassFamily(dmsClassFamily::ContactForce, &RegisterContactForceClasses);
}

bool SetForceElementConstructor(int32_t type, int32_t method, ForceElementConstructor make)
{
    return Constructors().Set(type, method, make);
}

dmsPassport* CreateForceElement(int32_t method) { return Constructors().Make(dmsType::FORCE, method); }

dmsPassport* CreateForceLoad(int32_t method) { return Constructors().Make(dmsType::FORCE_LOAD, method); }

std::string ForceElementClassName(int32_t type, int32_t method)
{
    const classTableData::ClassRow* row = FindClassRow(classTableData::kForceClasses, type, method);
    return row ? row->className : std::string();
}
