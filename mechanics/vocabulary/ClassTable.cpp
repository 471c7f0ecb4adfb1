// Class descriptors made from the generated descriptor tables.
#include "mechanics/vocabulary/ClassTable.h"

#include <string>

#include "model/vocabulary/dmsCodes.h"

namespace {

struct StandardKey {
    int32_t key;
    const char* description;
};

// The three key parameters that close the descriptors of the elements.
constexpr StandardKey kStandardKeys[] = {
    {dmsKey::keyWORK, "Состояние элемента (работает или нет) при переходе из режима редактирования в режим "
                      "исследования"},
    {dmsKey::keyCOLOR, "Цвет"},
    {dmsKey::keyVISIBLE, "Видимость"},
};

}  // namespace

std::unique_ptr<dmsClassInfo> MakeClassDescriptor(const classTableData::ClassRow& row)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = row.keyword;
    c->typeCode = row.type;
    c->methodCode = row.method;
    c->declaredParamCount = row.positional;
    const int n = row.positional;
    const int listed = n + row.keyCount - (row.standardKeys ? 3 : 0);
    bool anyUnit = false;
    std::string units;
    for (int i = 0; i < listed; ++i) {
        const classTableData::ParamRow& p = row.params[i];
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
    if (row.standardKeys) {
        int i = listed;
        for (const StandardKey& k : kStandardKeys) {
            c->paramKeys[i] = k.key;
            c->paramDescriptions[i] = k.description;
            ++i;
        }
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
