// Descriptors of the force-element family made from the generated tables, and the creators' tables
// of constructors.
#include "mechanics/vocabulary/ForceVocabulary.h"

#include <map>
#include <mutex>
#include <utility>

#include "mechanics/vocabulary/ForceVocabularyData.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

using forceVocabularyData::ClassRow;

// The three key parameters every descriptor of the family ends with.
struct StandardKey {
    int32_t key;
    const char* description;
};
constexpr StandardKey kStandardKeys[] = {
    {dmsKey::keyWORK, "Состояние элемента (работает или нет) при переходе из режима редактирования в режим "
                      "исследования"},
    {dmsKey::keyCOLOR, "Цвет"},
    {dmsKey::keyVISIBLE, "Видимость"},
};

std::unique_ptr<dmsClassInfo> MakeDescriptor(const ClassRow& row)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = row.keyword;
    c->typeCode = row.type;
    c->methodCode = row.method;
    c->declaredParamCount = row.positional;
    const int n = row.positional;
    const int listed = n + row.keyCount - 3;
    bool anyUnit = false;
    std::string units;
    for (int i = 0; i < listed; ++i) {
        const auto& p = row.params[i];
        c->paramDescriptions[i] = p.description;
        if (i < n) {
            c->paramKinds[i] = p.kind;
            if (p.refType)
                c->paramKinds[i + n] = p.refType;
            units += p.unit;
            units += ';';
            anyUnit = anyUnit || *p.unit;
        } else {
            c->paramKeys[i] = p.key;
        }
    }
    int i = listed;
    for (const StandardKey& k : kStandardKeys) {
        c->paramKeys[i] = k.key;
        c->paramDescriptions[i] = k.description;
        ++i;
    }
    // N + 1 fields, the last one empty, when any positional parameter has a unit; none otherwise.
    c->paramUnits = anyUnit ? units : std::string();
    c->captionId = row.captionId;
    c->inClassMenu = row.offered;
    return c;
}

void AppendOfType(dmsClassInfoList& list, int32_t type)
{
    for (int n = 0; n < forceVocabularyData::kClassCount; ++n)
        if (forceVocabularyData::kClasses[n].type == type)
            list.push_back(MakeDescriptor(forceVocabularyData::kClasses[n]));
}

const ClassRow* FindRow(int32_t type, int32_t method)
{
    for (int n = 0; n < forceVocabularyData::kClassCount; ++n) {
        const ClassRow& row = forceVocabularyData::kClasses[n];
        if (row.type == type && row.method == method)
            return &row;
    }
    return nullptr;
}

struct ConstructorTable {
    std::mutex mutex;
    std::map<std::pair<int32_t, int32_t>, ForceElementConstructor> constructors;
};

ConstructorTable& Constructors()
{
    static ConstructorTable table;
    return table;
}

dmsPassport* Create(int32_t type, int32_t method)
{
    ForceElementConstructor make = nullptr;
    {
        ConstructorTable& table = Constructors();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.constructors.find({type, method});
        if (it != table.constructors.end())
            make = it->second;
    }
    return make ? make() : nullptr;
}

}  // namespace

void RegisterForceClasses(dmsClassInfoList& list) { AppendOfType(list, dmsType::FORCE); }

void RegisterContactForceClasses(dmsClassInfoList& list) { AppendOfType(list, dmsType::FORCE_LOAD); }

void RegisterForceVocabulary()
{
    RegisterClassFamily(dmsClassFamily::Force, &RegisterForceClasses);
    RegisterClassFamily(dmsClassFamily::ContactForce, &RegisterContactForceClasses);
}

bool SetForceElementConstructor(int32_t type, int32_t method, ForceElementConstructor make)
{
    if (!FindRow(type, method))
        return false;
    ConstructorTable& table = Constructors();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (make)
        table.constructors[{type, method}] = make;
    else
        table.constructors.erase({type, method});
    return true;
}

dmsPassport* CreateForceElement(int32_t method) { return Create(dmsType::FORCE, method); }

dmsPassport* CreateForceLoad(int32_t method) { return Create(dmsType::FORCE_LOAD, method); }

std::string ForceElementClassName(int32_t type, int32_t method)
{
    const ClassRow* row = FindRow(type, method);
    return row ? row->className : std::string();
}
