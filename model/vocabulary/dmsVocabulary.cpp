// Vocabularies and static tables, built once per process on first use from the generated data.
#include "model/vocabulary/dmsVocabulary.h"

#include <string_view>
#include <unordered_map>

#include "model/vocabulary/dmsVocabularyData.h"

namespace {

using dmsVocabularyData::NameCode;
using NameMap = std::unordered_map<std::string, int32_t>;

NameMap MakeMap(const NameCode* entries, int count)
{
    NameMap map;
    map.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        map.emplace(entries[i].name, entries[i].code);  // first wins
    return map;
}

bool Lookup(const NameMap& map, const std::string& name, int32_t& code)
{
    auto it = map.find(name);
    code = it == map.end() ? 0 : it->second;
    return it != map.end();
}

const NameMap& ObjectKinds()
{
    static const NameMap map = MakeMap(dmsVocabularyData::kObjectKinds, dmsVocabularyData::kObjectKindCount);
    return map;
}
const NameMap& Methods()
{
    static const NameMap map = MakeMap(dmsVocabularyData::kMethods, dmsVocabularyData::kMethodCount);
    return map;
}
const NameMap& Flags()
{
    static const NameMap map = MakeMap(dmsVocabularyData::kFlags, dmsVocabularyData::kFlagCount);
    return map;
}
const NameMap& Keys()
{
    static const NameMap map = MakeMap(dmsVocabularyData::kKeys, dmsVocabularyData::kKeyCount);
    return map;
}
const NameMap& Operators()
{
    static const NameMap map = MakeMap(dmsVocabularyData::kOperators, dmsVocabularyData::kOperatorCount);
    return map;
}
const NameMap& Bitmaps()
{
    static const NameMap map = MakeMap(dmsVocabularyData::kBitmaps, dmsVocabularyData::kBitmapCount);
    return map;
}

using HelpMap = std::unordered_map<std::string_view, std::string_view>;

const HelpMap& HelpTopics()
{
    static const HelpMap map = [] {
        HelpMap m;
        m.reserve(static_cast<size_t>(dmsVocabularyData::kHelpTopicCount));
        for (int i = 0; i < dmsVocabularyData::kHelpTopicCount; ++i)
            m.emplace(dmsVocabularyData::kHelpTopics[i].marker, dmsVocabularyData::kHelpTopics[i].address);
        return m;
    }();
    return map;
}

// Fills a set with the object-kind codes of a comma-separated list of names.
void AddKinds(dmsCodeSet& set, std::string_view names)
{
    while (!names.empty()) {
        const size_t comma = names.find(',');
        const std::string name(names.substr(0, comma));
        set.insert(dmsVocabulary::TypeCode(name));
        if (comma == std::string_view::npos)
            break;
        names.remove_prefix(comma + 1);
    }
}

void AddFlags(dmsCodeSet& set, std::string_view names)
{
    while (!names.empty()) {
        const size_t comma = names.find(',');
        const std::string name(names.substr(0, comma));
        set.insert(dmsVocabulary::FlagCode(name));
        if (comma == std::string_view::npos)
            break;
        names.remove_prefix(comma + 1);
    }
}

}  // namespace

bool LookupObjectKindCode(const std::string& name, int32_t& code) { return Lookup(ObjectKinds(), name, code); }
bool LookupMethodCode(const std::string& name, int32_t& code) { return Lookup(Methods(), name, code); }
bool LookupFlagCode(const std::string& name, int32_t& code) { return Lookup(Flags(), name, code); }
bool LookupKeyCode(const std::string& name, int32_t& code) { return Lookup(Keys(), name, code); }
bool LookupOperatorCode(const std::string& name, int32_t& code) { return Lookup(Operators(), name, code); }
bool LookupBitmapId(const std::string& name, int& code)
{
    int32_t id = 0;
    const bool found = Lookup(Bitmaps(), name, id);
    code = id;
    return found;
}

void BuildTypeTable(std::vector<dmsTypeInfo>& table)
{
    table.clear();
    table.reserve(static_cast<size_t>(dmsVocabularyData::kTypeRowCount));
    for (int i = 0; i < dmsVocabularyData::kTypeRowCount; ++i) {
        const dmsVocabularyData::TypeRow& r = dmsVocabularyData::kTypeRows[i];
        dmsTypeInfo& t = table.emplace_back();
        t.keyword = r.keyword;
        LookupObjectKindCode(r.kind, t.typeCode);
        t.isDefinitionType = r.isPrivate;
        t.isParameterType = r.isParameter;
        t.acceptsBindings = r.isNested;
        t.isInlineDefinable = r.noList;
        t.isTextDefined = r.isText;
        AddKinds(t.memberTypes, r.attachable);
        AddKinds(t.companionTypes, r.companions);
        AddKinds(t.acceptedTypes, r.accepted);
        LookupMethodCode(r.defaultMethod, t.defaultMethod);
        LookupBitmapId(r.bitmap, t.bitmapId);
    }
}

void BuildFlagTable(std::vector<dmsFlagInfo>& table)
{
    table.clear();
    table.reserve(static_cast<size_t>(dmsVocabularyData::kFlagRecordCount));
    for (int i = 0; i < dmsVocabularyData::kFlagRecordCount; ++i) {
        const dmsVocabularyData::FlagRecord& r = dmsVocabularyData::kFlagRecords[i];
        dmsFlagInfo& f = table.emplace_back();
        f.keyword = r.keyword;
        f.symbolicName = r.alternative;
        LookupFlagCode(r.flag, f.flagCode);
        LookupBitmapId(r.picture, f.captionId);
    }
}

void BuildKeyTable(std::vector<dmsKeyInfo>& table)
{
    table.clear();
    table.reserve(static_cast<size_t>(dmsVocabularyData::kKeyRecordCount));
    for (int i = 0; i < dmsVocabularyData::kKeyRecordCount; ++i) {
        const dmsVocabularyData::KeyRecord& r = dmsVocabularyData::kKeyRecords[i];
        dmsKeyInfo& k = table.emplace_back();
        k.keyword = r.keyword;
        LookupKeyCode(r.key, k.keyCode);
        LookupObjectKindCode(r.valueType, k.valueType);
        LookupObjectKindCode(r.elementType, k.elementType);
        k.unitText = r.unitText;
        AddFlags(k.allowedFlagValues, r.allowedFlags);
        LookupFlagCode(r.defaultFlag, k.defaultFlagValue);
        LookupBitmapId(r.picture, k.captionId);
    }
}

void BuildSetOperatorTable(std::vector<dmsOperatorInfo>& table)
{
    table.clear();
    table.reserve(static_cast<size_t>(dmsVocabularyData::kOperatorRowCount));
    for (int i = 0; i < dmsVocabularyData::kOperatorRowCount; ++i) {
        const dmsVocabularyData::OperatorRow& r = dmsVocabularyData::kOperatorRows[i];
        dmsOperatorInfo& o = table.emplace_back();
        LookupObjectKindCode(r.statementKind, o.statementType);
        o.keyword = r.keyword;
        LookupOperatorCode(r.operatorName, o.operatorCode);
        LookupObjectKindCode(r.valueType, o.valueType);
    }
}

std::string_view FindHelpTopic(std::string_view marker)
{
    const HelpMap& map = HelpTopics();
    auto it = map.find(marker);
    return it == map.end() ? std::string_view() : it->second;
}

bool IsHelpMarker(std::string_view marker) { return HelpTopics().count(marker) != 0; }

int HelpTopicCount() { return static_cast<int>(HelpTopics().size()); }

namespace dmsVocabulary {

const std::vector<dmsTypeInfo>& TypeTable()
{
    static const std::vector<dmsTypeInfo> table = [] {
        std::vector<dmsTypeInfo> t;
        BuildTypeTable(t);
        return t;
    }();
    return table;
}

const std::vector<dmsFlagInfo>& FlagTable()
{
    static const std::vector<dmsFlagInfo> table = [] {
        std::vector<dmsFlagInfo> t;
        BuildFlagTable(t);
        return t;
    }();
    return table;
}

const std::vector<dmsKeyInfo>& KeyTable()
{
    static const std::vector<dmsKeyInfo> table = [] {
        std::vector<dmsKeyInfo> t;
        BuildKeyTable(t);
        return t;
    }();
    return table;
}

const std::vector<dmsOperatorInfo>& OperatorTable()
{
    static const std::vector<dmsOperatorInfo> table = [] {
        std::vector<dmsOperatorInfo> t;
        BuildSetOperatorTable(t);
        return t;
    }();
    return table;
}

int32_t TypeCode(const std::string& name)
{
    int32_t code = 0;
    LookupObjectKindCode(name, code);
    return code;
}
int32_t MethodCode(const std::string& name)
{
    int32_t code = 0;
    LookupMethodCode(name, code);
    return code;
}
int32_t FlagCode(const std::string& name)
{
    int32_t code = 0;
    LookupFlagCode(name, code);
    return code;
}
int32_t KeyCode(const std::string& name)
{
    int32_t code = 0;
    LookupKeyCode(name, code);
    return code;
}
int32_t OperatorCode(const std::string& name)
{
    int32_t code = 0;
    LookupOperatorCode(name, code);
    return code;
}
int32_t BitmapId(const std::string& name)
{
    int code = 0;
    LookupBitmapId(name, code);
    return code;
}

int ObjectKindCount() { return static_cast<int>(ObjectKinds().size()); }
int MethodCount() { return static_cast<int>(Methods().size()); }
int FlagNameCount() { return static_cast<int>(Flags().size()); }
int KeyNameCount() { return static_cast<int>(Keys().size()); }
int OperatorNameCount() { return static_cast<int>(Operators().size()); }
int BitmapCount() { return static_cast<int>(Bitmaps().size()); }

}  // namespace dmsVocabulary
