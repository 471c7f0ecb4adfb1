#include "model/expressions/BuiltinFunctions.h"

#include <algorithm>
#include <string_view>

#include <boost/unordered/unordered_flat_map.hpp>

#include "model/expressions/FunctionCalls.h"
#include "model/expressions/GeometryBuiltins.h"
#include "model/expressions/GuardedBuiltins.h"
#include "model/expressions/ListBuiltins.h"
#include "model/values/BuiltinMath.h"

namespace {

// Each entry takes its unit and evaluation callbacks from the first family that has them: maths, calls,
// lists, geometry, then the guarded functions.
std::vector<BuiltinFunctionEntry> WithCallbacks(std::vector<BuiltinFunctionEntry> table)
{
    for (auto& entry : table) {
        entry.unitCallback = MathUnitCallback(entry.id);
        entry.evalCallback = MathEvalCallback(entry.id);
        if (!entry.unitCallback)
            entry.unitCallback = CallUnitCallback(entry.id);
        if (!entry.evalCallback)
            entry.evalCallback = CallEvalCallback(entry.id);
        if (!entry.unitCallback)
            entry.unitCallback = ListUnitCallback(entry.id);
        if (!entry.evalCallback)
            entry.evalCallback = ListEvalCallback(entry.id);
        if (!entry.unitCallback)
            entry.unitCallback = GeometryUnitCallback(entry.id);
        if (!entry.evalCallback)
            entry.evalCallback = GeometryEvalCallback(entry.id);
        if (!entry.unitCallback)
            entry.unitCallback = GuardedUnitCallback(entry.id);
        if (!entry.evalCallback)
            entry.evalCallback = GuardedEvalCallback(entry.id);
    }
    return table;
}

}  // namespace

const std::vector<BuiltinFunctionEntry>& BuiltinFunctionTable()
{
    static const std::vector<BuiltinFunctionEntry> table = WithCallbacks({
        {3, "", 11178, -1},
        {201, "sin", 11177, 1},
        {202, "cos", 11176, 1},
        {203, "tg", 11179, 1},
        {204, "arcsin", 11180, 1},
        {205, "arccos", 11180, 1},
        {206, "arctg", 11182, 1},
        {207, "exp", 11185, 1},
        {208, "lg", 11183, 1},
        {209, "ln", 11184, 1},
        {210, "sqrt", 11186, 1},
        {211, "sign", 11187, 1},
        {212, "pow", 11188, 2},
        {213, "int", 11189, 1},
        {214, "frac", 11190, 1},
        {215, "abs", 11178, 1},
        {216, "normAngle", 11191, 1},
        {217, "_D", 11192, 1},
        {218, "_Di", 11193, 2},
        {219, "worldX", 11285, 1},
        {220, "worldY", 11286, 1},
        {221, "worldZ", 11287, 1},
        {222, "localX", 11288, 2},
        {223, "localY", 11289, 2},
        {224, "localZ", 11290, 2},
        {225, "distancePP", 11291, 2},
        {226, "available", 11374, 1},
        {227, "regular", 11375, 2},
        {228, "sSign", 11395, 2},
        {229, "objectState", 11399, 2},
        {230, "currentPlatform", 11820, 0},
        {231, "valueSI", 11861, 1},
        {232, "round", 11935, 1},
        {233, "floor", 11936, 1},
        {234, "ceil", 11937, 1},
        {235, "sum", 11938, 1},
        {236, "prod", 11939, 1},
        {237, "maxList", 11940, 1},
        {238, "minList", 11941, 1},
        {239, "maxAbsList", 11943, 1},
        {240, "minAbsList", 11942, 1},
        {241, "innerProd", 11944, 2},
        {242, "rem", 11945, 2},
        {243, "mod", 11946, 2},
    });
    return table;
}

std::int32_t FindBuiltinFunctionId(std::string_view name)
{
    if (name.empty())
        return 1;
    // The reader asks for every name followed by '(' (each constructor call): the names are hashed once.
    static const boost::unordered_flat_map<std::string_view, std::int32_t> ids = [] {
        boost::unordered_flat_map<std::string_view, std::int32_t> map;
        for (const auto& entry : BuiltinFunctionTable())
            if (*entry.name)
                map.emplace(entry.name, entry.id);  // the first entry of a name answers
        return map;
    }();
    const auto found = ids.find(name);
    return found != ids.end() ? found->second : 1;
}

const BuiltinFunctionEntry* FindBuiltinFunction(std::int32_t id)
{
    const auto& table = BuiltinFunctionTable();
    auto it = std::lower_bound(table.begin(), table.end(), id,
                               [](const BuiltinFunctionEntry& e, std::int32_t v) { return e.id < v; });
    return (it != table.end() && it->id == id) ? &*it : nullptr;
}

const char* BuiltinFunctionName(std::int32_t id)
{
    const BuiltinFunctionEntry* entry = FindBuiltinFunction(id);
    return entry ? entry->name : "";
}
