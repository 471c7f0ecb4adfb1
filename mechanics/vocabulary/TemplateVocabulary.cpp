// Descriptors of the template family made from the generated table, and its creator.
#include "mechanics/vocabulary/TemplateVocabulary.h"

#include "mechanics/vocabulary/ClassTable.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

// Built on the first call and shared by SetTemplateConstructor and CreateTemplate, so a
// constructor filled in through the one is what the other finds.
ConstructorTable& Constructors()
{
    static ConstructorTable table(classTableData::kTemplateClasses);
    return table;
}

}  // namespace

dmsReferenceTemplate::dmsReferenceTemplate()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::REFERENCE, 1, std::nullopt, nullptr)
{
}

void RegisterTemplateClasses(dmsClassInfoList& list)
{
    AppendClassDescriptors(classTableData::kTemplateClasses, dmsType::BASE_TEMPLATE, list);
}

void RegisterTemplateVocabulary() { RegisterClassFamily(dmsClassFamily::Template, &RegisterTemplateClasses); }

bool SetTemplateConstructor(int32_t method, TemplateConstructor make)
{
    return Constructors().Set(dmsType::BASE_TEMPLATE, method, make);
}

dmsPassport* CreateTemplate(int32_t method)
{
    // REFERENCE is answered before the table is consulted, so it is made even while no constructor
    // has been set.
    if (method == dmsMethod::REFERENCE)
        return new dmsReferenceTemplate();
    return Constructors().Make(dmsType::BASE_TEMPLATE, method);
}
