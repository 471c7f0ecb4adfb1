#include "model/variables/dmsBaseVariable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include <fmt/format.h>

#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// What the cast to a variable gives for objects of one dynamic type seen through one of their passport
// parts: the cast depends on nothing else. The cast walks the class hierarchy of the object and costs a
// few hundred nanoseconds where a model is read (every operand of every expression asks); the answer for
// a type is kept, per thread, in a small table.
struct VariableCast {
    const std::type_info* type = nullptr;
    std::ptrdiff_t fromTop = 0;
    std::ptrdiff_t delta = 0;
    bool variable = false;
};

dmsBaseVariable* CastToVariable(dmsPassport* object)
{
    constexpr std::size_t kSlots = 64;
    thread_local std::array<VariableCast, kSlots> table{};
    const std::type_info* type = &typeid(*object);
    auto* bytes = reinterpret_cast<char*>(object);
    const std::ptrdiff_t fromTop = bytes - static_cast<char*>(dynamic_cast<void*>(object));
    const std::size_t slot =
        ((reinterpret_cast<std::uintptr_t>(type) >> 4) ^ static_cast<std::uintptr_t>(fromTop)) % kSlots;
    VariableCast& entry = table[slot];
    if (entry.type != type || entry.fromTop != fromTop) {
        auto* variable = dynamic_cast<dmsBaseVariable*>(object);
        entry.type = type;
        entry.fromTop = fromTop;
        entry.variable = variable != nullptr;
        entry.delta = variable ? reinterpret_cast<char*>(variable) - bytes : 0;
        return variable;
    }
    return entry.variable ? reinterpret_cast<dmsBaseVariable*>(bytes + entry.delta) : nullptr;
}

}  // namespace

dmsBaseVariable* AsVariable(dmsPassport* object)
{
    for (int depth = 0; object && depth < 64; ++depth) {
        if (auto* variable = CastToVariable(object))
            return variable;
        dmsPassport* next = object->GetTarget();
        if (next == object)
            next = object->GetResolvedTarget();
        if (next == object)
            return nullptr;
        object = next;
    }
    return nullptr;
}

bool dmsBaseVariable::ValueText(std::string& text)
{
    double si = 0.0;
    if (!Value(si))
        return false;
    const Unit unit = VariableUnit();
    std::string unitText;
    formatUnit(unit, unitText);
    text = fmt::format("{}", unit.valueInCurrentSystem(si)) + unitText;
    return true;
}

bool AveragingSteps(dmsPassport* object, int& count)
{
    if (!object)
        return false;
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    int index = -1;
    int defaultCount = 0;
    if (dictionary) {
        index = dictionary->FindParamByKey(object->TypeCode(), object->MethodCode(), dmsKey::keyAverage);
        if (index < 0) {
            index = dictionary->FindParamByKey(object->TypeCode(), object->MethodCode(), dmsKey::keyAverageSys);
            defaultCount = 3;
        }
    }
    dmsPassport* parameter = index >= 0 ? object->GetParam(index) : nullptr;
    if (!parameter) {
        count = index >= 0 ? defaultCount : 3;
        return true;
    }
    dmsBaseVariable* variable = AsVariable(parameter);
    double value = 0.0;
    if (!variable || !variable->HasDimension(Unit{}) || !variable->CurrentValue(value) || !(value >= 0.0))
        return false;
    count = static_cast<int>(std::floor(std::min(value, 2147483647.0)));
    return true;
}
