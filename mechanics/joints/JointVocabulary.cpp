// Descriptors of the joint family made from the generated table, and its creator.
#include "mechanics/joints/JointVocabulary.h"

#include "mechanics/vocabulary/ClassTable.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

// The table is built on the first call, so it is ready whichever start-up code asks first, and
// filling and creating share this one instance.
ConstructorTable& Constructors()
{
    static ConstructorTable table(classTableData::kJointClasses);
    return table;
}

}  // namespace

void RegisterJointClasses(dmsClassInfoList& list)
{
    // These are the rows the constructor table is built from, so descriptors and constructor slots
    // stay in step.
    AppendClassDescriptors(classTableData::kJointClasses, dmsType::JOINT, list);
}

void RegisterJointVocabulary() { RegisterClassFamily(dmsClassFamily::Joint, &RegisterJointClasses); }

bool SetJointConstructor(int32_t method, JointConstructor make)
{
    return Constructors().Set(dmsType::JOINT, method, make);
}

dmsPassport* CreateJointObject(int32_t method) { return Constructors().Make(dmsType::JOINT, method); }
