// Descriptors of the reform and event families made from the generated tables, and their creators.
#include "mechanics/reforms/ReformVocabulary.h"

#include "mechanics/reforms/dmsReformRef.h"
#include "mechanics/vocabulary/ClassTable.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

ConstructorTable& Reforms()
{
    // Built on the first call, so a class that registers its constructor during static
    // initialisation finds the table ready. Set and Make go through this one instance, which is
    // how a registered constructor reaches later creations.
    static ConstructorTable table(classTableData::kReformClasses);
    return table;
}

ConstructorTable& Events()
{
    static ConstructorTable table(classTableData::kEventClasses);
    return table;
}

// The type is ignored because each creator is registered for one type and passes it on itself.
dmsPassport* MakeReform(int /*type*/, int method) { return CreateReformObject(method); }
dmsPassport* MakeEvent(int /*type*/, int method) { return CreateEventObject(method); }

}  // namespace

void RegisterReformClasses(dmsClassInfoList& list)
{
    AppendClassDescriptors(classTableData::kReformClasses, dmsType::REFORM, list);
}

void RegisterSwitchReformClasses(dmsClassInfoList& list)
{
    AppendClassDescriptors(classTableData::kEventClasses, dmsType::EVENT, list);
}

void RegisterReformVocabulary()
{
    // Only function pointers are handed over here; the descriptors are appended when a list
    // function is called.
    RegisterClassFamily(dmsClassFamily::Reform, &RegisterReformClasses);
    RegisterClassFamily(dmsClassFamily::SwitchReform, &RegisterSwitchReformClasses);
    RegisterObjectCreator(dmsType::REFORM, &MakeReform);
    RegisterObjectCreator(dmsType::EVENT, &MakeEvent);
}

bool SetReformConstructor(int32_t method, FamilyConstructor make)
{
    return Reforms().Set(dmsType::REFORM, method, make);
}

bool SetEventConstructor(int32_t method, FamilyConstructor make) { return Events().Set(dmsType::EVENT, method, make); }

dmsPassport* CreateReformObject(int32_t method)
{
    // The reference is made ahead of the table lookup, so method 7 yields an object even when no
    // constructor was set for it.
    if (method == dmsReformRef::kMethod)
        return new dmsReformRef();
    return Reforms().Make(dmsType::REFORM, method);
}

dmsPassport* CreateEventObject(int32_t method) { return Events().Make(dmsType::EVENT, method); }
