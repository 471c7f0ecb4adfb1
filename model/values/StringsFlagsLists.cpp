// The checks of strings and flags and the operations of the literal list: concatenation, the model class
// check, a flag reaching a parameter through a reference flag, and the list's element type, item count
// and update level. Also the makers of the string and flag classes.
#include <algorithm>
#include <iterator>
#include <memory>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/language/saFile.h"
#include "model/sources/HeaderAssignment.h"
#include "model/sources/ModelSource.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

// ---- strings ----

dmsStringCat::dmsStringCat() : dmsString(typecode::STRING, methodcode::LIST_OBJ, 1, std::nullopt, nullptr) {}

bool dmsStringCat::Verify()
{
    // The strings come as an object list; a plain list of them is taken as well.
    dmsPassport* held = GetParam(0);
    auto* list = dynamic_cast<dmsObjList*>(held);
    auto* items = dynamic_cast<dmsList*>(held);
    if (!list && !items)
        return false;
    std::string text;
    const int count = list ? list->ElementCount() : items->Size();
    for (int n = 1; n <= count; ++n) {
        dmsPassport* element = list ? list->TargetElement(n) : items->GetParamRaw(n - 1);
        auto* string = dynamic_cast<dmsString*>(element ? element->GetTarget() : nullptr);
        if (!string) {
            logError(16, 73);
            return false;
        }
        text += string->Text();
    }
    text_ = std::move(text);
    return true;
}

bool dmsStringClass::Verify()
{
    dmsPassport* classParam = GetParamRaw(0);
    dmsPassport* fileParam = GetParamRaw(1);
    if (!classParam || !fileParam)
        return false;
    const std::string className = StringTextOf(classParam);
    if (className.empty()) {
        logError(5, 107);
        return false;
    }
    const std::string fileName = StringTextOf(fileParam);
    std::unique_ptr<std::istream> stream;
    const ModelManager* manager = CurrentManager();
    OpenModelSource(manager && manager->IsArchiveMode(), stream, fileName, std::ios::in | std::ios::binary);
    if (!stream || !*stream) {
        logErrorArg(5, 104, fileName);
        return false;
    }
    // The header is read as the model reader reads the file: a file saved in UTF-8 names its class in it.
    const std::string text =
        ModelFileText(std::string{std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>()});
    const std::string classRead = FindHeaderAssignment(text, "class").value_or(std::string());
    if (classRead != className) {
        logErrorArgs2(5, 105, fileName, classRead);
        addMessageArg(className);
        return false;
    }
    return true;
}

// ---- flags ----

namespace {

bool IsFlag(const dmsPassport* object) { return object && object->TypeCode() == typecode::FLAG; }

// The first object that takes the reference flag into a parameter slot, with the slot's index.
std::pair<dmsPassport*, int> FirstPlainUser(const dmsPassport* reference)
{
    for (dmsPassport* user : reference->Users()) {
        if (IsFlag(user))
            continue;
        for (int i = 0; i < user->SlotCount(); ++i)
            if (user->GetParamRaw(i) == reference || user->GetParam(i) == reference)
                return {user, i};
    }
    return {nullptr, -1};
}

}  // namespace

bool dmsFLAG::Verify()
{
    std::vector<const dmsPassport*> examined;
    dmsPassport* user = nullptr;
    int slot = -1;
    for (dmsPassport* reference : Users()) {
        if (!IsFlag(reference) || std::find(examined.begin(), examined.end(), reference) != examined.end())
            continue;
        examined.push_back(reference);
        std::tie(user, slot) = FirstPlainUser(reference);
        if (user)
            break;
    }
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!user || !dictionary)
        return true;
    const int type = user->TypeCode();
    const int method = user->MethodCode();
    const bool allowed =
        slot < dictionary->GetDeclaredParamCount(type, method)
            ? dictionary->IsParamFlagValueAllowed(type, method, slot, flag_)
            : dictionary->IsFlagValueAllowedFor(type, method, dictionary->GetParamKey(type, method, slot), flag_);
    if (allowed)
        return true;
    logErrorArgs2(0, 20, "", "0");
    addMessageArg("0");
    return false;
}

bool dmsRefFLAG::Verify()
{
    dmsPassport* held = GetParamRaw(0);
    // A flag of the void method waits for its binding, as does a reference to a parameter not yet bound.
    if (!held)
        return MethodCode() == methodcode::VOIDdms;
    dmsPassport* target = GetParam(0);
    return !target || (IsFlag(target) && dynamic_cast<dmsFlagHolder*>(target));
}

// ---- the literal list ----

dmsList::dmsList(int method, int expectedType)
    : dmsPassport(typecode::LIST, method, 0, std::nullopt, nullptr), expectedType_(expectedType)
{
}

int dmsList::ExpectedElementType()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    const bool designState = !store || !store->IsFixed();
    if (expectedType_ != typecode::ANY && !designState)
        return expectedType_;
    dmsPassport* user = nullptr;
    int index = -1;
    if (!Users().empty()) {
        user = Users().front();
        for (int i = 0; i < user->SlotCount() && index < 0; ++i)
            if (user->GetParam(i) == this || user->GetParamRaw(i) == this)
                index = i;
    } else if (Frame().IsDesktopOpen()) {
        user = composingUser_;
        index = composingIndex_;
    }
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    // Without a user to ask the type stays unknown.
    if (!user || !dictionary)
        return typecode::ANY;
    const int type = user->TypeCode();
    const int method = user->MethodCode();
    int answer = typecode::ANY;
    if (index < dictionary->GetDeclaredParamCount(type, method))
        answer = type == typecode::OBJ_LIST ? user->GetTargetType() : dictionary->GetParamRefType(type, method, index);
    else
        answer = dictionary->GetKeyElementType(dictionary->GetParamKey(type, method, index));
    expectedType_ = answer;
    return answer;
}

long long dmsList::ItemCount() const
{
    long long count = 0;
    for (int i = 0; i < SlotCount(); ++i) {
        const dmsPassport* item = GetParamRaw(i);
        if (const auto* list = dynamic_cast<const dmsList*>(item))
            count += list->ItemCount();
        else if (const auto* objects = dynamic_cast<const dmsObjList*>(item))
            count += objects->ElementCount();
        else
            count += 1;
    }
    return count;
}

void dmsList::ClearParameters()
{
    // Emptying the slots one by one from the front moves the rest and looks through it for the removed item each
    // time, which is quadratic in the list's length. The slots are taken out at once instead; each distinct item
    // then leaves through a list of its single slot, so that it loses the list as a user exactly as before.
    dmsPassport* const* slots = parameters_.Slots();
    const std::vector<dmsPassport*> items(slots, slots + parameters_.count);
    parameters_.Free();
    std::unordered_set<const dmsPassport*> released;
    for (dmsPassport* item : items) {
        if (!item || !released.insert(item).second)
            continue;
        parameters_.Append(1);
        parameters_.Slots()[0] = item;
        SetParam(0, nullptr);
    }
}

void dmsList::ComputeUpdateLevel()
{
    int level = 0;
    for (int i = 0; i < SlotCount(); ++i)
        if (const dmsPassport* item = GetParamRaw(i))
            level = std::max(level, item->UpdateLevel());
    updateLevel_ = level;
}

// ---- makers ----

namespace {

// Strings: the literal, the literal of the "void" method, the reference, the concatenation, the class check.
dmsPassport* MakeString(int /*type*/, int method)
{
    switch (method) {
    case methodcode::DEFINE: return new dmsStringDef();
    case methodcode::VOIDdms: return new dmsStringFile();
    case methodcode::REFERENCE: return new dmsStringRef();
    case methodcode::LIST_OBJ: return new dmsStringCat();
    case methodcode::STRING_CLASS_NAME: return new dmsStringClass();
    default: return nullptr;
    }
}

// Flags: the value (method FLAG_DEF, value flagERROR until it is read) and the reference flags.
dmsPassport* MakeFlag(int /*type*/, int method)
{
    switch (method) {
    case methodcode::FLAG_DEF: return new dmsFLAG(dmsFlag::flagERROR);
    case methodcode::VOIDdms:
    case methodcode::REFERENCE: return new dmsRefFLAG(method);
    default: return nullptr;
    }
}

}  // namespace

void RegisterStringAndFlagMakers()
{
    RegisterObjectCreator(typecode::STRING, &MakeString);
    RegisterObjectCreator(typecode::FLAG, &MakeFlag);
}
