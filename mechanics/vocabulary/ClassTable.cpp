// Class descriptors made from the generated descriptor tables.
#include "mechanics/vocabulary/ClassTable.h"

#include <span>
#include <string>

#include "model/vocabulary/dmsCodes.h"

namespace {

struct StandardKey {
    int32_t key;
    const char* description;
};

// The key parameters that close the descriptors of the force elements: their on/off key is described as
// the state of a force element, which events and reforms may change during the motion.
constexpr StandardKey kForceElementKeys[] = {
    {dmsKey::keyWORK, "Параметр определяет состояние силового элемента (работает или не работает) сразу после "
                      "перевода проекта из режима редактирования в режим исследования . Это состояние элемента "
                      "можно менять в процессе движения ММС с помощью объектов событие (event) и изменение "
                      "механизма (reform)."},
    {dmsKey::keyCOLOR, "Цвет"},
    {dmsKey::keyVISIBLE, "Видимость"},
};

// The key parameters that close the descriptors of the other elements (the joints).
constexpr StandardKey kElementKeys[] = {
    {dmsKey::keyWORK, "Состояние элемента (работает или нет) при переходе из режима редактирования в режим "
                      "исследования"},
    {dmsKey::keyCOLOR, "Цвет"},
    {dmsKey::keyVISIBLE, "Видимость"},
};

// The display keys that close the descriptors of roads and soils.
constexpr StandardKey kDisplayKeys[] = {
    {dmsKey::keySURSTYLE, "Стиль изображения поверхности"},
    {dmsKey::keyPNTSTYLE, "Стиль изображения узловых точек"},
    {dmsKey::keyLINESTYLE, "Стиль изображения линий сетки"},
    {dmsKey::keyCOLOR, "Цвет"},
    {dmsKey::keyVISIBLE, "Видимость"},
};

std::span<const StandardKey> StandardKeysOf(classTableData::StandardKeys set, int32_t type)
{
    switch (set) {
    case classTableData::StandardKeys::Element:
        if (type == dmsType::FORCE || type == dmsType::FORCE_LOAD)
            return kForceElementKeys;
        return kElementKeys;
    case classTableData::StandardKeys::Display: return kDisplayKeys;
    case classTableData::StandardKeys::None: break;
    }
    return {};
}

}  // namespace

std::unique_ptr<dmsClassInfo> MakeClassDescriptor(const classTableData::ClassRow& row)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = row.keyword;
    c->typeCode = row.type;
    c->methodCode = row.method;
    c->declaredParamCount = row.positional;
    const int n = row.positional;
    const std::span<const StandardKey> standard = StandardKeysOf(row.standardKeys, row.type);
    const int listed = n + row.keyCount - static_cast<int>(standard.size());
    bool anyUnit = false;
    std::string units;
    for (int i = 0; i < listed; ++i) {
        const classTableData::ParamRow& p = row.params[i];
        c->paramDescriptions[i] = p.description;
        if (i < n) {
            c->paramKinds[i] = p.kind;
            if (p.refType)
                c->paramKinds[i + n] = p.refType;
            for (const int32_t* f = p.flags; f && *f; ++f)
                c->paramFlagValues[i].insert(*f);
            units += p.unit;
            units += ';';
            anyUnit = anyUnit || *p.unit;
        } else {
            c->paramKeys[i] = p.key;
        }
    }
    int i = listed;
    for (const StandardKey& k : standard) {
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

void AppendClassDescriptors(const classTableData::ClassTable& table, int32_t type, dmsClassInfoList& list)
{
    for (int n = 0; n < table.count; ++n)
        if (table.rows[n].type == type)
            list.push_back(MakeClassDescriptor(table.rows[n]));
}

const classTableData::ClassRow* FindClassRow(const classTableData::ClassTable& table, int32_t type, int32_t method)
{
    for (int n = 0; n < table.count; ++n)
        if (table.rows[n].type == type && table.rows[n].method == method)
            return &table.rows[n];
    return nullptr;
}

bool ConstructorTable::Set(int32_t type, int32_t method, ModelObjectConstructor make)
{
    if (!FindClassRow(classes_, type, method))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (make)
        constructors_[{type, method}] = make;
    else
        constructors_.erase({type, method});
    return true;
}

dmsPassport* ConstructorTable::Make(int32_t type, int32_t method) const
{
    ModelObjectConstructor make = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = constructors_.find({type, method});
        if (it != constructors_.end())
            make = it->second;
    }
    return make ? make() : nullptr;
}
