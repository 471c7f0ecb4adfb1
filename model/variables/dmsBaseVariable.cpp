#include "model/variables/dmsBaseVariable.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

dmsBaseVariable* AsVariable(dmsPassport* object)
{
    for (int depth = 0; object && depth < 64; ++depth) {
        if (auto* variable = dynamic_cast<dmsBaseVariable*>(object))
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
