// Units of class parameters and keys, parsed from the unit texts of the dictionary.
#include "base/Unit.h"
#include "model/core/TypeCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// An empty field means "no unit"; a field that does not parse leaves the caller's unit as it was.
void ParseField(const std::string& field, Unit& unit)
{
    if (field.empty()) {
        unit = Unit{};
        return;
    }
    parseUnit(unit, field);
}

}  // namespace

void dmsDictionary::GetParamUnit(int32_t type, int32_t method, int i, Unit& unit) const
{
    if (method == methodcode::REFERENCE || !HasClass(type, method)) {
        unit = Unit{};
        return;
    }
    ParseField(GetParamUnitText(type, method, i), unit);
}

void dmsDictionary::GetKeyUnit(int32_t key, Unit& unit) const
{
    const std::string text = GetKeyUnitText(key);
    if (text.empty()) {
        unit = Unit{};
        return;
    }
    parseUnit(unit, text);
}
