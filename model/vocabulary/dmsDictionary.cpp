// Lookups of the dictionary: linear scans in table order, first match wins, fixed fallbacks.
#include "model/vocabulary/dmsDictionary.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsVocabularyData.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// Failed code lookups answer 1, so callers compare against this value to detect a miss. As a
// required type the same value means "anything goes": IsSubtype accepts every actual type for it,
// and ResolveClassKeyword treats it as an open search.
constexpr int32_t kErrorCode = 1;
constexpr int32_t kTypeExpression = dmsType::EXPRESSION;
constexpr int32_t kTypeParameter = dmsType::PARAMETER;
constexpr int32_t kTypeSensor = dmsType::SENSOR;
constexpr int32_t kTypeScalar = dmsType::SCALAR;
constexpr int32_t kTypeFlag = dmsType::FLAG;
constexpr int32_t kTypeAlias = dmsType::DMS_ALIAS;
constexpr int32_t kTypeObjList = dmsType::OBJ_LIST;
constexpr int32_t kMethodVoid = 6;
// Several class lookups answer for this method before they look at the class table: such a class
// has one parameter, its kind is the type itself, and it has no unit text.
constexpr int32_t kMethodReference = 7;
constexpr int32_t kMethodScalarExpression = 115;
// Answered when no row is found. A row that is found but carries -1 is a different case:
// LoadResourceText gives an empty text for -1 without asking the frame.
constexpr int32_t kNoTextId = 5005;
constexpr int32_t kNoMenuTextId = 4199;
constexpr int32_t kReferenceClassTextId = 9385;
constexpr int32_t kReferenceCaptionId = 1000;
constexpr int32_t kParameterCaptionId = 1001;

// Returns the pointer by reference so that Instance can fill it and Destroy can null it in place.
dmsDictionary*& SingletonSlot()
{
    static dmsDictionary* instance = nullptr;
    return instance;
}

// The hooks live outside the dictionary object, so Clear and Destroy leave them installed and a
// rebuilt dictionary finds them again.
dmsObjectHooks& ObjectHookSlot()
{
    static dmsObjectHooks hooks;
    return hooks;
}

dmsFrameHooks& FrameHookSlot()
{
    static dmsFrameHooks hooks;
    return hooks;
}

bool Contains(const dmsCodeSet& set, int32_t code) { return set.find(code) != set.end(); }

// A field of a type's row, or the fallback when the type has no row.
template <class T>
T FieldOr(const dmsTypeInfo* row, T dmsTypeInfo::*field, T fallback)
{
    // T is deduced from the field and from the fallback, and both must agree exactly: a string
    // field needs std::string() as its fallback, not a literal. The field is copied out, so the
    // result does not depend on the row staying alive.
    return row ? row->*field : fallback;
}

// The names of the bitmap vocabulary by their id (the first name of an id wins).
const std::unordered_map<int32_t, std::string_view>& BitmapNamesById()
{
    // Built once, on first use. The values are views into the vocabulary's own text, so that table
    // must outlive the map. emplace ignores an id that is already present, which is what makes the
    // first name win.
    static const std::unordered_map<int32_t, std::string_view> names = [] {
        std::unordered_map<int32_t, std::string_view> result;
        for (int i = 0; i < dmsVocabularyData::kBitmapCount; ++i)
            result.emplace(dmsVocabularyData::kBitmaps[i].code, dmsVocabularyData::kBitmaps[i].name);
        return result;
    }();
    return names;
}

// The class series of the bitmap vocabulary by the id of their head: the number of members of the series
// BM_M0_<part>, BM_M1_<part>, ... whose ids run on from the head. Member i + 1 is parameter i of the class.
const std::unordered_map<int32_t, int>& SeriesLengths()
{
    // The count includes the head. With ids 100 BM_M0_X, 101 BM_M1_X, 102 BM_M2_X and an unrelated
    // name at 103, the entry is 100 -> 3. A head with no followers gets 1 and so has no parameter
    // pictures.
    static const std::unordered_map<int32_t, int> lengths = [] {
        const auto& names = BitmapNamesById();
        constexpr std::string_view head = "BM_M0_";
        std::unordered_map<int32_t, int> result;
        for (const auto& [id, name] : names) {
            if (name.substr(0, head.size()) != head)
                continue;
            const std::string_view part = name.substr(head.size());
            int members = 1;
            // Both the running number and the part must match, so a neighbouring series with
            // another part ends the count even when its ids follow without a gap.
            for (auto at = names.find(id + members);
                 at != names.end() && at->second == "BM_M" + std::to_string(members) + "_" + std::string(part);
                 at = names.find(id + members))
                ++members;
            result.emplace(id, members);
        }
        return result;
    }();
    return lengths;
}

// Whether the series headed by the class's caption id has a member for parameter i. A parameter past the end
// of its series has none: the ids after the series belong to other classes. An id that heads no series (a
// type's picture such as BM_Sensor, which "constraint" holds) gives parameter i the number after it only when
// no other picture has that number: BM_Sensor + 1 is the assembly type's caption, not the constraint's sensor.
// The general picture BM_Empty is the exception: the classes holding it number their parameters on from it.
bool SeriesHoldsParam(int32_t captionId, int i)
{
    // For a series of length 3, parameters 0 and 1 are held (1 < 3, 2 < 3) and parameter 2 is not
    // (3 < 3 fails). The series test comes first; the exception for the general picture applies
    // only to an id that heads no series.
    const auto& lengths = SeriesLengths();
    const auto it = lengths.find(captionId);
    if (it != lengths.end())
        return i + 1 < it->second;
    return captionId == kNoTextId || !BitmapNamesById().count(captionId + 1 + i);
}

}  // namespace

// Only the two public lists are filled here; the tables stay empty until the Set functions run.
// Clear does not touch these lists or relaxedCompatibility, so changes to them survive a Clear but
// not a Destroy followed by Instance.
dmsDictionary::dmsDictionary()
    : valueLikeTypes{dmsType::VALUE, dmsType::SCALAR, dmsType::FUNCTION, dmsType::SENSOR, dmsType::FUNCTION_SENSOR},
      reservedClassKeywords{"move", "mirror", "copy", "SumList", "sumList"}
{
}

dmsDictionary::~dmsDictionary() = default;

// The first call creates an empty dictionary. Until the tables are installed its lookups answer
// with their fallbacks.
dmsDictionary* dmsDictionary::Instance()
{
    dmsDictionary*& slot = SingletonSlot();
    if (!slot)
        slot = new dmsDictionary();
    return slot;
}

void dmsDictionary::Destroy()
{
    dmsDictionary*& slot = SingletonSlot();
    if (!slot)
        return;
    slot->Clear();
    delete slot;
    // Without this reset the next Instance would return the deleted object instead of creating a
    // new one.
    slot = nullptr;
}

void dmsDictionary::SetObjectHooks(dmsObjectHooks hooks) { ObjectHookSlot() = std::move(hooks); }
void dmsDictionary::SetFrameHooks(dmsFrameHooks hooks) { FrameHookSlot() = std::move(hooks); }
const dmsObjectHooks& dmsDictionary::ObjectHooks() { return ObjectHookSlot(); }
const dmsFrameHooks& dmsDictionary::FrameHooks() { return FrameHookSlot(); }

// Both indexes are made from the argument before it is moved into the shared array. They hold row
// numbers and codes, not addresses, so the move leaves them valid.
void dmsDictionary::SetClasses(std::vector<dmsClassInfo> classes)
{
    classKeywordTypes_.clear();
    for (const dmsClassInfo& c : classes) {
        std::vector<KeywordClass>& types = classKeywordTypes_[c.keyword];
        // One entry per keyword and type, with the method of the earliest row. Rows (type 10,
        // method 3) and (type 10, method 4) under one keyword leave only {10, 3}; a row of type 11
        // with that keyword adds a second entry.
        if (std::none_of(types.begin(), types.end(), [&](const KeywordClass& k) { return k.type == c.typeCode; }))
            types.push_back({c.typeCode, c.methodCode});
    }
    classRowsByCode_.clear();
    for (std::size_t i = 0; i < classes.size(); ++i)
        classRowsByCode_[CodeKey(classes[i].typeCode, classes[i].methodCode)].push_back(static_cast<int>(i));
    // The size has to be read before the next statement moves the vector away.
    classCount_ = static_cast<int>(classes.size());
    // A new array replaces the old one rather than being edited in place, so class lists handed
    // out earlier go on reading the rows they were made from.
    classes_ = std::make_shared<const std::vector<dmsClassInfo>>(std::move(classes));
}

// Null stands for "no such class"; a vector that is returned holds at least one row, which
// FirstClass relies on when it takes front(). The row numbers ascend because SetClasses adds them
// in table order.
const std::vector<int>* dmsDictionary::ClassRowsOf(int32_t type, int32_t method) const
{
    const auto it = classRowsByCode_.find(CodeKey(type, method));
    return it == classRowsByCode_.end() ? nullptr : &it->second;
}

void dmsDictionary::SetTypes(const dmsTypeInfo* rows, int count)
{
    // The rows are borrowed, not copied: the caller's array must stay alive and unchanged until
    // another SetTypes or Clear. Null rows force the count to 0, so no scan can touch them.
    types_ = rows;
    typeCount_ = rows ? count : 0;
    typeRowByCode_.clear();
    typeRowByText_.clear();
    for (int i = 0; i < typeCount_; ++i) {
        typeRowByCode_.emplace(rows[i].typeCode, i);  // the first row stays
        // Keyword and symbolic name share one map and the earliest row wins, so the symbolic name
        // of an early row takes precedence over an equal keyword of a later one. Empty texts are
        // left out and can never match.
        for (const std::string* text : {&rows[i].keyword, &rows[i].symbolicName})
            if (!text->empty())
                typeRowByText_.emplace(*text, i);
    }
}

void dmsDictionary::SetOperators(const dmsOperatorInfo* rows, int count)
{
    // Operators, keys and flags are borrowed in the same way as the types but get no index; their
    // lookups scan the rows.
    operators_ = rows;
    operatorCount_ = rows ? count : 0;
}

void dmsDictionary::SetKeys(const dmsKeyInfo* rows, int count)
{
    keys_ = rows;
    keyCount_ = rows ? count : 0;
}

void dmsDictionary::SetFlags(const dmsFlagInfo* rows, int count)
{
    flags_ = rows;
    flagCount_ = rows ? count : 0;
}

void dmsDictionary::Clear()
{
    // Lists handed out by CollectClasses share the array; dropping our reference frees it only
    // once the last of them is gone.
    classes_.reset();
    // The indexes hold row numbers into the tables and must be dropped together with them. A
    // leftover type entry would make FirstType index a null row pointer.
    classKeywordTypes_.clear();
    classRowsByCode_.clear();
    typeRowByCode_.clear();
    typeRowByText_.clear();
    types_ = nullptr;
    operators_ = nullptr;
    keys_ = nullptr;
    flags_ = nullptr;
    typeCount_ = classCount_ = keyCount_ = flagCount_ = operatorCount_ = 0;
}

std::string LoadResourceText(int32_t id)
{
    if (id == -1)
        return {};
    // Without a frame hook each text is empty, so captions built on this function degrade to empty
    // or to their fixed parts rather than fail.
    const auto& load = dmsDictionary::FrameHooks().loadResourceString;
    if (!load)
        return {};
    std::string text = load(id);
    if (text.size() > 255)
        text.resize(255);
    return text;
}

// ---- record access ----

const dmsTypeInfo* dmsDictionary::FirstType(int32_t type) const
{
    // The pointer leads into the borrowed rows and is good only until the type table is replaced
    // or cleared.
    const auto it = typeRowByCode_.find(type);
    return it == typeRowByCode_.end() ? nullptr : &types_[it->second];
}

const dmsClassInfo* dmsDictionary::FirstClass(int32_t type, int32_t method) const
{
    const std::vector<int>* rows = ClassRowsOf(type, method);
    // The pointer leads into the shared class array. This function takes no share of it, so a
    // caller that must outlast a rebuild needs a list from CollectClasses instead.
    return rows ? &(*classes_)[static_cast<std::size_t>(rows->front())] : nullptr;
}

const dmsKeyInfo* dmsDictionary::FirstKey(int32_t key) const
{
    for (int i = 0; i < keyCount_; ++i)
        if (keys_[i].keyCode == key)
            return &keys_[i];
    return nullptr;
}

// Rows of the key with another value type are passed over, so this may return a later row than
// FirstKey does for the same code. Lookups that need a default or a set of allowed flag values go
// through here.
const dmsKeyInfo* dmsDictionary::FirstFlagKey(int32_t key) const
{
    for (int i = 0; i < keyCount_; ++i)
        if (keys_[i].keyCode == key && keys_[i].valueType == kTypeFlag)
            return &keys_[i];
    return nullptr;
}

const dmsFlagInfo* dmsDictionary::FirstFlag(int32_t flag) const
{
    for (int i = 0; i < flagCount_; ++i)
        if (flags_[i].flagCode == flag)
            return &flags_[i];
    return nullptr;
}

// ---- type table ----

std::string dmsDictionary::GetTypeKeyword(int32_t type) const
{
    return FieldOr(FirstType(type), &dmsTypeInfo::keyword, std::string());
}

int32_t dmsDictionary::FindTypeCode(const std::string& text) const
{
    // Two rows carry an empty keyword; an empty text must not pick one of them.
    if (text.empty())
        return kErrorCode;
    const auto it = typeRowByText_.find(std::string_view(text));
    return it == typeRowByText_.end() ? kErrorCode : types_[it->second].typeCode;
}

bool dmsDictionary::IsTypeCode(int32_t type) const { return FirstType(type) != nullptr; }

int32_t dmsDictionary::GetTypeDefaultMethod(int32_t type) const
{
    return FieldOr(FirstType(type), &dmsTypeInfo::defaultMethod, kErrorCode);
}

int32_t dmsDictionary::GetTypeBitmapId(int32_t type) const
{
    return FieldOr(FirstType(type), &dmsTypeInfo::bitmapId, kNoTextId);
}

std::string dmsDictionary::GetTypeDisplayName(int32_t type) const
{
    if (type == kTypeParameter)
        return LoadResourceText(kParameterCaptionId) + "(parameter)";
    // Scans all rows instead of using FirstType, because the first row of a type may have no
    // caption (-1) while a later one has. The parameter type is answered above, without the table.
    for (int i = 0; i < typeCount_; ++i) {
        const dmsTypeInfo& t = types_[i];
        if (t.typeCode == type && t.bitmapId != -1)
            return LoadResourceText(t.bitmapId) + " (" + t.keyword + ")";
    }
    return {};
}

bool dmsDictionary::IsDefinitionType(int32_t type) const
{
    return FieldOr(FirstType(type), &dmsTypeInfo::isDefinitionType, false);
}

bool dmsDictionary::IsParameterType(int32_t type) const
{
    return FieldOr(FirstType(type), &dmsTypeInfo::isParameterType, false);
}

bool dmsDictionary::AcceptsParameterBindings(int32_t type) const
{
    return FieldOr(FirstType(type), &dmsTypeInfo::acceptsBindings, false);
}

bool dmsDictionary::IsInlineDefinable(int32_t type) const
{
    return FieldOr(FirstType(type), &dmsTypeInfo::isInlineDefinable, false);
}

bool dmsDictionary::HasMemberTypes(int32_t type) const
{
    const dmsTypeInfo* t = FirstType(type);
    return t && !t->memberTypes.empty();
}

bool dmsDictionary::AcceptsMembers(int32_t containerType, int32_t memberType, dmsPassport* object) const
{
    // Decides by the object when there is one, otherwise by memberType alone. The object is first
    // resolved to its target; if the hook is absent or gives null, the object stands for itself.
    const dmsObjectHooks& hooks = ObjectHooks();
    if (object) {
        dmsPassport* target = hooks.target ? hooks.target(object) : object;
        if (!target)
            target = object;
        // Without a typeCode hook the target is taken to have the type the caller gave.
        const int32_t targetType = hooks.typeCode ? hooks.typeCode(target) : memberType;
        std::vector<dmsPassport*> elements;
        if (targetType == kTypeObjList && hooks.listElements && hooks.listElements(target, elements)) {
            // A list is accepted only if each element is accepted by some row of the container
            // type. One refused element refuses the whole list, and an empty list is accepted
            // because nothing in it can fail.
            for (dmsPassport* e : elements) {
                dmsPassport* et = (e && hooks.target) ? hooks.target(e) : e;
                if (!et)
                    et = e;
                // A null element gets code 1 and passes only if the container's member types
                // contain that code.
                const int32_t f = (et && hooks.typeCode) ? hooks.typeCode(et) : kErrorCode;
                bool passed = false;
                for (int i = 0; i < typeCount_ && !passed; ++i)
                    passed = types_[i].typeCode == containerType && Contains(types_[i].memberTypes, f);
                if (!passed)
                    return false;
            }
            return true;
        }
        // The real type of the target replaces the caller's type. For a list whose elements could
        // not be fetched the caller's memberType is kept and tested below.
        if (targetType != kTypeObjList)
            memberType = targetType;
    }
    // The member types of all rows with this code count together, so one row that accepts the type
    // is enough.
    for (int i = 0; i < typeCount_; ++i)
        if (types_[i].typeCode == containerType && Contains(types_[i].memberTypes, memberType))
            return true;
    return false;
}

bool dmsDictionary::IsCompanionType(int32_t type, int32_t code) const
{
    const dmsTypeInfo* t = FirstType(type);
    return t && Contains(t->companionTypes, code);
}

bool dmsDictionary::IsSubtype(int32_t actual, int32_t required) const
{
    // The accepted types are read one level deep: an indirect subtype must itself be listed in the
    // required type's row. A type is not its own subtype unless listed, which is why IsCompatible
    // tests equality first.
    if (required == kErrorCode)
        return true;
    const dmsTypeInfo* t = FirstType(required);
    return t && Contains(t->acceptedTypes, actual);
}

bool dmsDictionary::IsCompatible(int32_t required, int32_t actual, dmsPassport* object) const
{
    // This test precedes the equality test, so even the parameter type itself is judged by its
    // row's isParameterType.
    if (required == kTypeParameter)
        return IsParameterType(actual);
    if (actual == required)
        return true;
    const dmsObjectHooks& hooks = ObjectHooks();
    // In relaxed mode this block gives the final answer and the strict rule below is not reached.
    // It tries the cheapest evidence first: the type codes, then the type of the object's target,
    // and last a cast of the target to the required type.
    if (relaxedCompatibility) {
        if (required == kErrorCode || required == kTypeAlias || IsSubtype(actual, required))
            return true;
        if (!object)
            return false;
        dmsPassport* target = hooks.target ? hooks.target(object) : object;
        if (!target)
            return false;
        if (target != object && hooks.typeCode && IsSubtype(hooks.typeCode(target), required))
            return true;
        return hooks.castTo && hooks.castTo(target, required) != nullptr;
    }
    // In strict mode differing types are compatible only through an alias object that can be cast
    // to the required type.
    if (!object || !hooks.typeCode || hooks.typeCode(object) != kTypeAlias)
        return false;
    return hooks.castTo && hooks.castTo(object, required) != nullptr;
}

bool dmsDictionary::IsTextDefined(int32_t type, int32_t method) const
{
    const dmsTypeInfo* t = FirstType(type);
    const bool typeFlag = t && t->isTextDefined;
    // The type's flag is a precondition and the class can only narrow it: a type without the flag
    // answers false for every method. Method 1 asks about the type alone; with another method a
    // missing class answers false.
    if (method == kErrorCode || !typeFlag)
        return typeFlag;
    const dmsClassInfo* c = FirstClass(type, method);
    return c && c->isTextDefined;
}

void dmsDictionary::CollectCompanionClasses(int32_t type, dmsClassList& list, bool suppress) const
{
    if (suppress)
        return;
    for (int i = 0; i < typeCount_; ++i) {
        if (types_[i].typeCode != type)
            continue;
        // Only companions inside the two user ranges are followed, each range including its begin
        // and excluding its end. The set is unordered, so the order of the groups in the list is
        // not fixed, and nothing removes duplicates when two rows name the same companion.
        for (int32_t a : types_[i].companionTypes)
            if ((a >= dmsType::dmsObjUserUsual_beg1 && a < dmsType::dmsObjUserUsual_end) ||
                (a >= dmsType::dmsObjUserSpec_beg1 && a < dmsType::dmsObjUserSpec_end))
                CollectClasses(a, list, false);
    }
}

// ---- class table ----

bool dmsDictionary::HasClass(int32_t type, int32_t method) const { return FirstClass(type, method) != nullptr; }

std::string dmsDictionary::GetClassKeyword(int32_t type, int32_t method) const
{
    const dmsClassInfo* c = FirstClass(type, method);
    return c ? c->keyword : std::string();
}

int32_t dmsDictionary::FindClassMethod(const std::string& text, int32_t type) const
{
    const auto found = classKeywordTypes_.find(std::string_view(text));
    if (found == classKeywordTypes_.end())
        return kErrorCode;
    for (const KeywordClass& c : found->second)
        if (c.type == type)
            return c.method;
    return kErrorCode;
}

int32_t dmsDictionary::ResolveClassKeyword(const std::string& text, int32_t& type) const
{
    // The exact type is tried first, so a class of the requested type wins over one of a
    // compatible type that stands earlier in the table.
    int32_t m = FindClassMethod(text, type);
    if (m != kErrorCode)
        return m;
    // The search works on a copy because type is also an output: it is overwritten only on success
    // and keeps its old value when the answer is 1.
    const int32_t r = type;
    for (int i = 0; i < typeCount_; ++i) {
        const dmsTypeInfo& row = types_[i];
        const int32_t c = row.typeCode;
        // The parameter type admits the rows marked as parameter types, whatever the compatibility
        // mode. For other requests a different type is admitted only in relaxed mode, and then if
        // the request is open, is an alias or accepts that type.
        if (r == kTypeParameter) {
            if (!row.isParameterType)
                continue;
        } else if (c != r) {
            if (!(relaxedCompatibility && (r == kErrorCode || r == kTypeAlias || IsSubtype(c, r))))
                continue;
        }
        m = FindClassMethod(text, c);
        if (m == kErrorCode)
            continue;
        // In an open search a reserved keyword such as "copy" ends the search at its first match
        // instead of going on to later types. It resolves only when the caller names a more
        // specific type.
        if (!text.empty() && r == kErrorCode && !IsUnreservedClassKeyword(c, m))
            return kErrorCode;
        type = c;
        return m;
    }
    return kErrorCode;
}

bool dmsDictionary::IsUnreservedClassKeyword(int32_t type, int32_t method) const
{
    // Tests the keyword of the first row for these codes. A missing class or an empty keyword
    // counts as not unreserved.
    const std::string k = GetClassKeyword(type, method);
    if (k.empty())
        return false;
    return std::find(reservedClassKeywords.begin(), reservedClassKeywords.end(), k) == reservedClassKeywords.end();
}

bool dmsDictionary::IsClassKeywordOfTypes(std::string_view text, int32_t t1, int32_t t2, int32_t t3) const
{
    const auto found = classKeywordTypes_.find(text);
    if (found == classKeywordTypes_.end())
        return false;
    for (const KeywordClass& c : found->second)
        if (c.type == t1 || c.type == t2 || c.type == t3)
            return true;
    return false;
}

int dmsDictionary::GetDeclaredParamCount(int32_t type, int32_t method) const
{
    if (method == kMethodReference)
        return 1;
    if (type == kTypeExpression && method == kMethodScalarExpression)
        return 1;
    const dmsClassInfo* c = FirstClass(type, method);
    return c ? c->declaredParamCount : 0;
}

int16_t dmsDictionary::GetParamCount(int32_t type, int32_t method) const
{
    if (method == kMethodReference)
        return 1;
    // The positional count comes from the first row only, while the keys of all rows with these
    // codes are added. A first row with 2 positional parameters and 3 keys plus a second row with
    // 1 key gives 2 + 3 + 1 = 6.
    int count = GetDeclaredParamCount(type, method);
    if (const std::vector<int>* rows = ClassRowsOf(type, method))
        for (int i : *rows)
            count += static_cast<int>((*classes_)[static_cast<std::size_t>(i)].paramKeys.size());
    return static_cast<int16_t>(count);
}

int32_t dmsDictionary::GetParamKind(int32_t type, int32_t method, int i) const
{
    // The parameter of a reference is an object of the reference's own type, whatever index is
    // asked.
    if (method == kMethodReference)
        return type;
    const dmsClassInfo* c = FirstClass(type, method);
    if (!c)
        return kErrorCode;
    auto it = c->paramKinds.find(i);
    return it == c->paramKinds.end() ? kErrorCode : it->second;
}

int32_t dmsDictionary::GetParamRefType(int32_t type, int32_t method, int i) const
{
    const dmsClassInfo* c = FirstClass(type, method);
    if (!c)
        return kErrorCode;
    // paramKinds holds two things: the kind of parameter i at i, and the type it refers to at i
    // plus the declared count. With 3 declared parameters, parameter 1 has its kind at 1 and its
    // reference type at 4. GetParamKind should therefore be asked only for positional indexes,
    // since larger ones can land on these entries.
    auto it = c->paramKinds.find(i + c->declaredParamCount);
    return it == c->paramKinds.end() ? kErrorCode : it->second;
}

int32_t dmsDictionary::GetParamKey(int32_t type, int32_t method, int i) const
{
    const dmsClassInfo* c = FirstClass(type, method);
    if (!c)
        return kErrorCode;
    auto it = c->paramKeys.find(i);
    return it == c->paramKeys.end() ? kErrorCode : it->second;
}

int dmsDictionary::FindParamByKey(int32_t type, int32_t method, int32_t key) const
{
    // Searches the rows in table order and answers -1 for a miss, because 0 is a valid index. A
    // key should occupy one slot per row: the map is unordered, so with two slots either index
    // could come back.
    if (const std::vector<int>* rows = ClassRowsOf(type, method))
        for (int i : *rows)
            for (const auto& [index, code] : (*classes_)[static_cast<std::size_t>(i)].paramKeys)
                if (code == key)
                    return index;
    return -1;
}

int32_t dmsDictionary::GetFlagDefault(int32_t type, int32_t method, int32_t key) const
{
    // The class only has to exist; the default itself belongs to the key and is the same for every
    // class that uses it.
    if (!HasClass(type, method))
        return kErrorCode;
    const dmsKeyInfo* k = FirstFlagKey(key);
    return k ? k->defaultFlagValue : kErrorCode;
}

bool dmsDictionary::IsParamFlagValueAllowed(int32_t type, int32_t method, int i, int32_t value) const
{
    if (type == kTypeFlag && method == kMethodVoid)
        return true;
    for (int n = 0; n < classCount_; ++n) {
        const dmsClassInfo& c = (*classes_)[n];
        if (c.typeCode != type || c.methodCode != method)
            continue;
        // A row whose slot i is not a flag is skipped and a later row of the same class may still
        // answer. The first row with a flag in that slot decides, and without a list of values it
        // allows none.
        auto kind = c.paramKinds.find(i);
        if (kind == c.paramKinds.end() || kind->second != kTypeFlag)
            continue;
        auto values = c.paramFlagValues.find(i);
        return values != c.paramFlagValues.end() && Contains(values->second, value);
    }
    return false;
}

bool dmsDictionary::IsFlagValueAllowedFor(int32_t type, int32_t method, int32_t key, int32_t value) const
{
    if (!HasClass(type, method))
        return false;
    const dmsKeyInfo* k = FirstFlagKey(key);
    return k && Contains(k->allowedFlagValues, value);
}

std::string dmsDictionary::GetParamUnitText(int32_t type, int32_t method, int i) const
{
    if (method == kMethodReference)
        return {};
    const dmsClassInfo* c = FirstClass(type, method);
    return c ? GetUnitTextField(c->paramUnits, i) : std::string();
}

bool dmsDictionary::ParamHasUnit(int32_t type, int32_t method, int i) const
{
    return !GetParamUnitText(type, method, i).empty();
}

int32_t dmsDictionary::GetClassTextId(int32_t type, int32_t method) const
{
    // References to scalars and sensors are not covered by the shared text id; they take the
    // caption of their own class row.
    if (method == kMethodReference && type != kTypeScalar && type != kTypeSensor)
        return kReferenceClassTextId;
    const dmsClassInfo* c = FirstClass(type, method);
    return c ? c->captionId : kNoTextId;
}

std::string dmsDictionary::GetClassCaption(int32_t type, int32_t method) const
{
    if (method == kMethodReference)
        return LoadResourceText(kReferenceCaptionId);
    // Rows without a caption are skipped, so a later row of the same class can supply it.
    // GetClassTextId, in contrast, reports the first row's id even when that is -1.
    for (int i = 0; i < classCount_; ++i) {
        const dmsClassInfo& c = (*classes_)[i];
        if (c.typeCode == type && c.methodCode == method && c.captionId != -1)
            return LoadResourceText(c.captionId);
    }
    return {};
}

std::string dmsDictionary::GetParamCaption(int32_t type, int32_t method, int i) const
{
    if (method == kMethodReference)
        return LoadResourceText(kReferenceCaptionId);
    // Positional parameters take the texts that follow the class caption: with caption 200 heading
    // a series of 3, parameter 0 reads 201, parameter 1 reads 202 and parameter 2 has none.
    // Parameters past the declared count take the caption of their key.
    if (i < GetDeclaredParamCount(type, method)) {
        const dmsClassInfo* c = FirstClass(type, method);
        // A parameter past its class's series has no caption of its own, as with a class without a series.
        if (!c || c->captionId == -1 || !SeriesHoldsParam(c->captionId, i))
            return {};
        return LoadResourceText(c->captionId + i + 1);
    }
    const dmsKeyInfo* k = FirstKey(GetParamKey(type, method, i));
    return LoadResourceText(k ? k->captionId : -1);
}

bool dmsDictionary::EditsOnCreation(int32_t type, int32_t method) const
{
    for (int i = 0; i < classCount_; ++i) {
        const dmsClassInfo& c = (*classes_)[i];
        // Rows that do not ask for editing are skipped; the first one that does settles the
        // answer.
        if (c.typeCode != type || c.methodCode != method || !c.editsOnCreation)
            continue;
        const auto& desktopOpen = FrameHooks().isDesktopOpen;
        // Without the frame hook the desktop counts as closed and the object is edited.
        if (c.noEditWhileDesktopOpen && desktopOpen && desktopOpen())
            return false;
        return true;
    }
    return false;
}

void dmsDictionary::CollectClasses(int32_t type, dmsClassList& list, bool suppress) const
{
    if (suppress)
        return;
    for (int i = 0; i < classCount_; ++i) {
        const dmsClassInfo& c = (*classes_)[i];
        // This shared_ptr constructor shares ownership of the whole array while pointing at one
        // row: the descriptor is not copied, and a single list entry keeps all rows alive.
        if (c.typeCode == type)
            list.emplace_back(classes_, &c);
    }
}

// Writes keyword(parameters), for example K(a.b, len = c.d), where the second slot has the key
// keyword "len". An object whose class has no keyword is written without parentheses. Absent hooks
// leave their part empty.
std::string dmsDictionary::DescribeObject(dmsPassport* object) const
{
    if (!object)
        return {};
    const dmsObjectHooks& hooks = ObjectHooks();
    const int32_t type = hooks.typeCode ? hooks.typeCode(object) : kErrorCode;
    const int32_t method = hooks.methodCode ? hooks.methodCode(object) : kErrorCode;
    const std::string k = GetClassKeyword(type, method);
    std::string out = k;
    if (!k.empty())
        out += "(";
    const std::string ref = hooks.refText ? hooks.refText(object) : std::string();
    const std::string full = hooks.fullName ? hooks.fullName(object) : std::string();
    // Equal texts lead to the parameters being written out; if they differ, the reference text
    // alone goes between the parentheses. With neither hook installed both are empty, hence equal.
    if (ref == full) {
        const int slots = hooks.paramSlotCount ? hooks.paramSlotCount(object) : 0;
        bool first = true;
        for (int j = 0; j < slots; ++j) {
            dmsPassport* p = hooks.paramSlot ? hooks.paramSlot(object, j) : nullptr;
            if (!p)
                continue;
            // Separators go between written parameters only: an empty first slot must not leave a
            // leading comma.
            if (!first)
                out += ", ";
            first = false;
            // The slot number j also counts the empty slots skipped above, so a parameter keeps
            // its own key when earlier ones are missing.
            const std::string keyword = GetKeyKeyword(GetParamKey(type, method, j));
            if (!keyword.empty())
                out += keyword + " = ";
            int32_t flag = 0;
            if (hooks.flagValue && hooks.flagValue(p, flag)) {
                out += GetFlagKeyword(flag);
            } else {
                // The recursion enters unnamed parameters only and stops at named objects and at
                // flags. A chain of unnamed parameters must not lead back to itself, or it would
                // not end.
                const std::string pFull = hooks.fullName ? hooks.fullName(p) : std::string();
                // An unnamed object has no dotted name: it is written as its own definition.
                out += pFull.empty() ? DescribeObject(p) : pFull;
            }
        }
    } else {
        out += ref;
    }
    if (!k.empty())
        out += ")";
    return out;
}

// ---- key table ----

int32_t dmsDictionary::FindKeyCode(const std::string& text) const
{
    if (text.empty())
        return kErrorCode;
    for (int i = 0; i < keyCount_; ++i)
        if (keys_[i].keyword == text)
            return keys_[i].keyCode;
    return kErrorCode;
}

std::string dmsDictionary::GetKeyKeyword(int32_t key) const
{
    const dmsKeyInfo* k = FirstKey(key);
    return k ? k->keyword : std::string();
}

int32_t dmsDictionary::GetKeyType(int32_t key) const
{
    const dmsKeyInfo* k = FirstKey(key);
    return k ? k->valueType : kErrorCode;
}

int32_t dmsDictionary::GetKeyElementType(int32_t key) const
{
    const dmsKeyInfo* k = FirstKey(key);
    return k ? k->elementType : kErrorCode;
}

int32_t dmsDictionary::GetKeyTextId(int32_t key) const
{
    const dmsKeyInfo* k = FirstKey(key);
    return k ? k->captionId : kNoTextId;
}

std::string dmsDictionary::GetKeyUnitText(int32_t key) const
{
    const dmsKeyInfo* k = FirstKey(key);
    return k ? GetUnitTextField(k->unitText, 0) : std::string();
}

bool dmsDictionary::HasKeyUnit(int32_t key) const
{
    const dmsKeyInfo* k = FirstKey(key);
    return k && !k->unitText.empty();
}

bool dmsDictionary::IsFlagValueAllowed(int32_t key, int32_t value) const
{
    // Judged by the first row of the key: if that row is not a flag the answer is false, without a
    // look at later rows.
    const dmsKeyInfo* k = FirstKey(key);
    return k && k->valueType == kTypeFlag && Contains(k->allowedFlagValues, value);
}

// ---- flag-value table ----

std::string dmsDictionary::GetFlagKeyword(int32_t flag) const
{
    const dmsFlagInfo* f = FirstFlag(flag);
    return f ? f->keyword : std::string();
}

int32_t dmsDictionary::FindFlagCodeAmong(const std::string& text, const dmsCodeSet* allowed) const
{
    if (text.empty())
        return kErrorCode;
    // Suppose a keyword names flags 40 and 52, in that order. With {52} allowed the answer is 52;
    // with {60} allowed, or with no set given, it is 40. Keyword and symbolic name match equally.
    int32_t first = kErrorCode;
    for (int i = 0; i < flagCount_; ++i) {
        const dmsFlagInfo& f = flags_[i];
        if (f.keyword != text && f.symbolicName != text)
            continue;
        if (!allowed || Contains(*allowed, f.flagCode))
            return f.flagCode;
        if (first == kErrorCode)
            first = f.flagCode;
    }
    // No allowed flag has this keyword: answer as the plain lookup does, so the caller's own
    // check reports the value as not allowed.
    return first;
}

int32_t dmsDictionary::FindFlagCode(const std::string& text) const { return FindFlagCodeAmong(text, nullptr); }

int32_t dmsDictionary::FindFlagCodeForKey(const std::string& text, int32_t key) const
{
    const dmsKeyInfo* k = FirstFlagKey(key);
    // A key without a flag row passes null, which lifts the restriction and gives the plain
    // lookup.
    return FindFlagCodeAmong(text, k ? &k->allowedFlagValues : nullptr);
}

int32_t dmsDictionary::FindFlagCodeForParam(const std::string& text, int32_t type, int32_t method, int i) const
{
    for (int n = 0; n < classCount_; ++n) {
        const dmsClassInfo& c = (*classes_)[n];
        if (c.typeCode != type || c.methodCode != method)
            continue;
        // The slot's own list of values has priority, then the allowed values of the slot's key. A
        // flag slot without a list falls through to the key, and with neither the plain lookup
        // answers.
        auto kind = c.paramKinds.find(i);
        if (kind != c.paramKinds.end() && kind->second == kTypeFlag) {
            auto values = c.paramFlagValues.find(i);
            if (values != c.paramFlagValues.end())
                return FindFlagCodeAmong(text, &values->second);
        }
        auto key = c.paramKeys.find(i);
        if (key != c.paramKeys.end())
            return FindFlagCodeForKey(text, key->second);
        // Only the first row of the class is consulted, even if it says nothing about this slot.
        break;
    }
    return FindFlagCode(text);
}

int32_t dmsDictionary::GetFlagTextId(int32_t flag) const
{
    const dmsFlagInfo* f = FirstFlag(flag);
    return f ? f->captionId : kNoTextId;
}

int32_t dmsDictionary::GetFlagMenuTextId(int32_t flag) const
{
    const dmsFlagInfo* f = FirstFlag(flag);
    // Differs from GetFlagTextId only in the id given for an unknown flag: 4199 here, 5005 there.
    return f ? f->captionId : kNoMenuTextId;
}

void dmsDictionary::GetFlagKeywordAndTextId(int32_t flag, int32_t& id, std::string& text) const
{
    const dmsFlagInfo* f = FirstFlag(flag);
    id = f ? f->captionId : kNoMenuTextId;
    text = f ? f->keyword : std::string();
}

std::string dmsDictionary::GetFlagCaption(int32_t flag) const
{
    // Passes over rows without a caption, so a later row of the same flag can supply the text.
    for (int i = 0; i < flagCount_; ++i)
        if (flags_[i].flagCode == flag && flags_[i].captionId != -1)
            return LoadResourceText(flags_[i].captionId);
    return {};
}

// ---- operator table ----

std::string dmsDictionary::GetOperatorKeyword(int32_t operatorCode) const
{
    // The code alone selects the row, whatever its statement type. The opposite direction,
    // FindOperatorCode, needs the statement type as well, so the same text can have a different
    // code in each kind of statement.
    for (int i = 0; i < operatorCount_; ++i)
        if (operators_[i].operatorCode == operatorCode)
            return operators_[i].keyword;
    return {};
}

int32_t dmsDictionary::FindOperatorCode(int32_t statementType, const std::string& text) const
{
    for (int i = 0; i < operatorCount_; ++i)
        if (operators_[i].statementType == statementType && operators_[i].keyword == text)
            return operators_[i].operatorCode;
    return kErrorCode;
}

int32_t dmsDictionary::GetOperatorValueType(int32_t statementType, int32_t operatorCode) const
{
    for (int i = 0; i < operatorCount_; ++i)
        if (operators_[i].statementType == statementType && operators_[i].operatorCode == operatorCode)
            return operators_[i].valueType;
    return kErrorCode;
}

std::string dmsDictionary::GetUnitTextField(const std::string& text, int i)
{
    // Drops i leading fields, then cuts at the next separator. For "m;;kg", field 0 is "m", field
    // 1 is empty, field 2 is "kg" and field 3 is empty. An index below 1 gives the first field.
    std::string current = text;
    for (int n = 0; n < i; ++n) {
        const auto pos = current.find(';');
        // Once the fields run out the text is cleared and stays empty for the remaining steps.
        // Without that, an index past the end would return the last field and give a parameter a
        // unit it does not have.
        if (pos != std::string::npos && pos + 1 < current.size())
            current = current.substr(pos + 1);
        else
            current.clear();
    }
    const auto pos = current.find(';');
    return pos == std::string::npos ? current : current.substr(0, pos);
}
