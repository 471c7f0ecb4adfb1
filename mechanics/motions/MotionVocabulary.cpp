// Descriptors of the motion family made from the generated table, and its creator.
#include "mechanics/motions/MotionVocabulary.h"

#include "mechanics/vocabulary/ClassTable.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

ConstructorTable& Constructors()
{
    static ConstructorTable table(classTableData::kMotionClasses);
    return table;
}

}  // namespace

void RegisterMotionClasses(dmsClassInfoList& list)
{
    AppendClassDescriptors(classTableData::kMotionClasses, dmsType::MOTION, list);
}

// The programmed-joint slot is the motions' place in the gathering order.
void RegisterMotionVocabulary() { RegisterClassFamily(dmsClassFamily::ProgrammedJoint, &RegisterMotionClasses); }

bool SetMotionConstructor(int32_t method, MotionConstructor make)
{
    return Constructors().Set(dmsType::MOTION, method, make);
}

dmsPassport* CreateMotion(int32_t method) { return Constructors().Make(dmsType::MOTION, method); }
