#include "mechanics/bodies/BodyFamily.h"

#include <memory>

#include "mechanics/bodies/dmsBody.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

void RegisterBodyClasses(dmsClassInfoList& list)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = "body";
    c->typeCode = dmsType::BODY;
    c->methodCode = dmsMethod::ABSTRACT;
    c->declaredParamCount = 0;
    c->paramKeys[0] = dmsKey::keyGeomCenter;
    c->paramDescriptions[0] = "Точка геометрического центра жесткого звена";
    c->paramKeys[1] = dmsKey::keyCOLOR;
    c->paramDescriptions[1] = "Цвет";
    c->paramKeys[2] = dmsKey::keyVISIBLE;
    c->paramDescriptions[2] = "Видимость";
    c->captionId = 11000;
    c->inClassMenu = true;
    c->isTextDefined = true;
    list.push_back(std::move(c));
}

}  // namespace

dmsPassport* CreateBody(int /*typeCode*/, int methodCode)
{
    switch (methodCode) {
    case dmsMethod::ABSTRACT: return new dmsBodyAbstract();
    default: return nullptr;
    }
}

void RegisterBodyFamily()
{
    RegisterClassFamily(dmsClassFamily::Body, &RegisterBodyClasses);
    RegisterObjectCreator(dmsType::BODY, &CreateBody);
    InstallBodyHooks();
}
