#include "model/language/ObjectFactory.h"

#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/core/dmsShell.h"
#include "model/values/ModelValues.h"
#include "model/values/ReferenceObjects.h"
#include "model/values/dmsBoolObj.h"
#include "model/values/dmsColor.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

constexpr int kReference = 7;
constexpr int kExpressionMethod = 115;

bool IsExpressionType(int type) { return type == 1015 || type == 1021 || type == 1025 || type == 1047 || type == 85; }

dmsPassport* MakeGeneric(int type, int method)
{
    dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!dictionary || !dictionary->HasClass(type, method))
        return nullptr;
    return new dmsPassport(type, method, dictionary->GetParamCount(type, method), std::nullopt, nullptr);
}

}  // namespace

dmsPassport* CreateModelObject(int type, int method)
{
    switch (type) {
    case 1: return new dmsExpression(1);
    case 3: {
        // The placeholder takes its place in the model at once: it stands where the text named it.
        auto* placeholder = new dmsUndefedObject();
        dmsObjectStore* store = dmsObjectStore::Current();
        const auto& contexts = ActiveParseContexts();
        dmsPassport* owner = !contexts.empty() && contexts.back()->Passport() ? contexts.back()->Passport()
                                                                              : (store ? store->Root() : nullptr);
        if (owner)
            owner->AddChild(placeholder, false, true);
        if (store)
            store->objectList.Insert(placeholder);
        return placeholder;
    }
    case 81: return nullptr;  // comments are made by the reader, not here
    case 82: return new dmsList(5);
    case 83: return new dmsElementRef();
    case 84: return new dmsValue();
    case 160: return new dmsShell(nullptr, nullptr, std::string());
    case 1002:
        if (method == 5)
            return new assembly1();
        if (method == 6)
            return new assembly2();
        return nullptr;
    case 2002: return new InlineAssembly();
    case 1038:
        if (method == 6 || method == kReference)
            return new dmsRefFLAG(method);
        if (method == 113)
            return new dmsFLAG(0);
        return nullptr;
    case 1022:
        switch (method) {
        case 5:
        case 6: return new dmsStringDef();
        case kReference: return new dmsStringRef();
        case 4511: return new dmsStringClass();
        default: return MakeGeneric(type, method);
        }
    case 1020:
        if (method == 5)
            return new dmsFuncExpression();
        if (method == kReference)
            return new dmsReference(1020);
        if (method == kExpressionMethod)
            return new dmsExpression(1020);
        return MakeGeneric(type, method);
    case 1041:
        if (method == kReference)
            return new dmsReference(1041);
        if (method == 5) {
            dmsDictionary* dictionary = dmsDictionary::Instance();
            const int slots = dictionary ? dictionary->GetParamCount(1041, 5) : 1;
            return new dmsObjList(5, slots > 0 ? slots : 1);
        }
        return MakeGeneric(type, method);
    case 1045:
        // No class of this type exists; nothing else may stand in for it.
        return nullptr;
    case 1803:
    case 1806:
    case 1807:
    case 1808: return method == 6 ? new dmsPassport(type, 6, 0, std::nullopt, nullptr) : nullptr;
    default: break;
    }
    if (type == 1021 && method == 5)
        return new dmsScalar();
    if (type == 1021 && method == kReference)
        return new dmsScalarRef();
    if (type == 1015 && method == kReference)
        return new dmsSensorRef();
    if (type == 151 && method == 6)
        return new dmsBoolObj();
    if (type == 1026 && method == 4508)
        return new dmsColorRGB();
    if (type == 1026 && method == 5)
        return new dmsColorIndex();
    if (IsExpressionType(type) && method == kExpressionMethod)
        return new dmsExpression(type);
    if (type == 1009 && method >= 914 && method <= 919)
        return MakeGeneric(type, method - 13);
    if (method == kReference) {
        dmsDictionary* dictionary = dmsDictionary::Instance();
        if (IsExpressionType(type) || (dictionary && dictionary->GetTypeDefaultMethod(type) == kReference))
            return new dmsReference(type);
        return nullptr;
    }
    return MakeGeneric(type, method);
}
