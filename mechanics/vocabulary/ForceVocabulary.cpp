// Descriptors of the force-element family made from the generated tables, and the creators' tables
// of constructors.
#include "mechanics/vocabulary/ForceVocabulary.h"

#include <map>
#include <mutex>
#include <utility>

#include "mechanics/vocabulary/ClassTable.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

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

void RegisterForceClasses(dmsClassInfoList& list)
{
    AppendClassDescriptors(classTableData::kForceClasses, dmsType::FORCE, list);
}

void RegisterContactForceClasses(dmsClassInfoList& list)
{
    AppendClassDescriptors(classTableData::kForceClasses, dmsType::FORCE_LOAD, list);
}

void RegisterForceVocabulary()
{
    RegisterClassFamily(dmsClassFamily::Force, &RegisterForceClasses);
    RegisterClassFamily(dmsClassFamily::ContactForce, &RegisterContactForceClasses);
}

bool SetForceElementConstructor(int32_t type, int32_t method, ForceElementConstructor make)
{
    if (!FindClassRow(classTableData::kForceClasses, type, method))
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
    const classTableData::ClassRow* row = FindClassRow(classTableData::kForceClasses, type, method);
    return row ? row->className : std::string();
}
