#include "model/language/ObjectFactory.h"

#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/core/dmsShell.h"
#include "model/values/ModelValues.h"
#include "model/values/ReferenceObjects.h"
#include "model/values/dmsBoolObj.h"
#include "model/values/ColorReference.h"
#include "model/values/dmsColor.h"
#include "model/vocabulary/dmsDictionary.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// An inclusion as the reader makes it: it also keeps the path its file was read from, where the file
// is written back.
class ReadInclusion : public InlineAssembly {
public:
    std::string readPath;
};

std::map<int, std::vector<ObjectCreator>>& Creators()
{
    static std::map<int, std::vector<ObjectCreator>> creators;
    return creators;
}

constexpr int kReference = methodcode::REFERENCE;
constexpr int kExpressionMethod = methodcode::SCALAR_EXPRSN;

bool IsExpressionType(int type)
{
    return type == typecode::SENSOR || type == typecode::SCALAR || type == typecode::dmsMIC ||
           type == typecode::FUNCTION_SENSOR || type == typecode::EXPRESSION;
}

dmsPassport* MakeGeneric(int type, int method)
{
    dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!dictionary || !dictionary->HasClass(type, method))
        return nullptr;
    return new dmsPassport(type, method, dictionary->GetParamCount(type, method), std::nullopt, nullptr);
}

}  // namespace

void RegisterObjectCreator(int typeCode, ObjectCreator creator)
{
    if (!creator)
        return;
    auto& makers = Creators()[typeCode];
    if (std::find(makers.begin(), makers.end(), creator) == makers.end())
        makers.push_back(creator);
}

dmsPassport* CreateModelObject(int type, int method)
{
    if (auto found = Creators().find(type); found != Creators().end()) {
        for (ObjectCreator creator : found->second)
            if (dmsPassport* object = creator(type, method))
                return object;
        // A reference is the same for every family; it is made below.
        if (method != kReference)
            return nullptr;
    }
    switch (type) {
    case 1: return new dmsExpression(typecode::ANY);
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
    case typecode::COMMENT: return nullptr;  // comments are made by the reader, not here
    case typecode::LIST: return new dmsList(methodcode::DEFINE);
    case typecode::REF_TO_ELEM: return new dmsElementRef();
    case typecode::VALUE: return new dmsValue();
    case typecode::dmsSHELL: return new dmsShell(nullptr, nullptr, std::string());
    case typecode::ASSEMBLY:
        if (method == methodcode::DEFINE)
            return new assembly1();
        if (method == methodcode::VOIDdms)
            return new assembly2();
        return nullptr;
    case typecode::INLINE_OPERATOR: return new ReadInclusion();
    case typecode::FLAG:
        if (method == methodcode::VOIDdms || method == kReference)
            return new dmsRefFLAG(method);
        if (method == methodcode::FLAG_DEF)
            return new dmsFLAG(0);
        return nullptr;
    case typecode::STRING:
        switch (method) {
        case methodcode::DEFINE:
        case methodcode::VOIDdms: return new dmsStringDef();
        case kReference: return new dmsStringRef();
        case methodcode::STRING_CLASS_NAME: return new dmsStringClass();
        default: return MakeGeneric(type, method);
        }
    case typecode::FUNCTION:
        if (method == methodcode::DEFINE)
            return new dmsFuncExpression();
        if (method == kReference)
            return new dmsReference(typecode::FUNCTION);
        if (method == kExpressionMethod)
            return new dmsExpression(typecode::FUNCTION);
        return MakeGeneric(type, method);
    case typecode::OBJ_LIST:
        if (method == kReference)
            return new dmsReference(typecode::OBJ_LIST);
        if (method == methodcode::DEFINE) {
            dmsDictionary* dictionary = dmsDictionary::Instance();
            const int slots = dictionary ? dictionary->GetParamCount(typecode::OBJ_LIST, methodcode::DEFINE) : 1;
            return new dmsObjList(methodcode::DEFINE, slots > 0 ? slots : 1);
        }
        return MakeGeneric(type, method);
    case typecode::dmsTRACE:
        // No class of this type exists; nothing else may stand in for it.
        return nullptr;
    case typecode::DESIGN_VARIABLE:
    case typecode::IDENTIFICATION_VARIABLE:
    case typecode::IDENTIFICATION_FUNCTION:
    case typecode::IDENTIFICATION_VALUE:
        return method == methodcode::VOIDdms ? new dmsPassport(type, methodcode::VOIDdms, 0, std::nullopt, nullptr)
                                             : nullptr;
    default: break;
    }
    if (type == typecode::SCALAR && method == methodcode::DEFINE)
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
    if (type == 1026 && method == kReference)
        return new dmsColorRef();
    if (IsExpressionType(type) && method == kExpressionMethod)
        return new dmsExpression(type);
    if (method == kReference) {
        dmsDictionary* dictionary = dmsDictionary::Instance();
        if (IsExpressionType(type) || (dictionary && dictionary->GetTypeDefaultMethod(type) == kReference))
            return new dmsReference(type);
        return nullptr;
    }
    return MakeGeneric(type, method);
}

std::string IncludedFileReadPath(const dmsPassport* inclusion)
{
    const auto* read = dynamic_cast<const ReadInclusion*>(inclusion);
    return read ? read->readPath : std::string();
}

void SetIncludedFileReadPath(dmsPassport* inclusion, const std::string& path)
{
    if (auto* read = dynamic_cast<ReadInclusion*>(inclusion))
        read->readPath = path;
}
