/*
 * Computes packed colours from scalar parameters, either three intensities or an index into the
 * palette, and describes both classes to the dictionary. The checks demand dimensionless values
 * whose whole part lies in range. Computing a colour does not rely on an earlier check: it reads
 * the parameters afresh and brings the numbers into range itself.
 */
#include "model/values/dmsColor.h"

#include <cmath>
#include <memory>

#include "base/MessageLog.h"
#include "model/core/EditingServices.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// The current value of a colour parameter as a whole number; false when it cannot be read.
bool IntegerOf(dmsPassport* parameter, double& out)
{
    dmsBaseVariable* variable = AsVariable(parameter);
    if (!variable || !variable->CurrentValue(out) || !std::isfinite(out))
        return false;
    // Truncation goes towards zero, so 255.9 still passes a limit of 255 and -0.5 counts as 0.
    out = std::trunc(out);
    return true;
}

bool Dimensionless(dmsPassport* parameter)
{
    const dmsBaseVariable* variable = AsVariable(parameter);
    return variable && variable->VariableUnit().isDimensionless();
}

bool CheckIntensity(dmsPassport* parameter, int largest)
{
    if (!Dimensionless(parameter)) {
        logError(28, 1);
        return false;
    }
    double value = 0.0;
    // An unreadable value fails here without a message, unlike a wrong unit or range.
    if (!IntegerOf(parameter, value))
        return false;
    if (value < 0.0 || value > largest) {
        logErrorArg(28, 0, std::to_string(largest));
        return false;
    }
    return true;
}

std::uint32_t LowByte(dmsPassport* parameter)
{
    double value = 0.0;
    if (!IntegerOf(parameter, value))
        return 0;
    // The remainder by 2^32 keeps the conversion to a 64-bit integer defined for huge values; the
    // mask then keeps the lowest byte, so 256 gives 0 and -1 gives 255.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::fmod(value, 4294967296.0))) & 0xFFu;
}

std::unique_ptr<dmsClassInfo> ColorClass(const char* keyword, int method, std::initializer_list<const char*> params)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = keyword;
    c->typeCode = 1026;
    c->methodCode = method;
    c->declaredParamCount = static_cast<std::uint16_t>(params.size());
    // Both are made by the user where a colour is asked for (the object editor's "Новый").
    c->inClassMenu = true;
    int i = 0;
    for (const char* description : params) {
        c->paramKinds[i] = 1021;
        c->paramDescriptions[i] = description;
        ++i;
    }
    return c;
}

void AddColorClasses(dmsClassInfoList& list)
{
    list.push_back(ColorClass("index", 5, {"Индекс цвета в таблице цветов программного комплекса MEKVORA"}));
    list.push_back(ColorClass(
        "RGB", 4508, {"Интенсивность красного цвета", "Интенсивность зеленого цвета", "Интенсивность синего цвета"}));
}

}  // namespace

std::uint32_t dmsColorRGB::Colour()
{
    // Red 255, green 128 and blue 0 give 255 + 32768 + 0 = 33023, which is 0x000080FF.
    return LowByte(GetParam(0)) + 256u * LowByte(GetParam(1)) + 65536u * LowByte(GetParam(2));
}

bool dmsColorRGB::Verify()
{
    // A colour with an intensity missing has no colour to give.
    for (int i = 0; i < 3; ++i)
        if (!GetParam(i))
            return false;
    // Reached only with all three slots filled, so an incomplete colour fails without a message.
    for (int i = 0; i < 3; ++i)
        if (!CheckIntensity(GetParam(i), 255))
            return false;
    return true;
}

std::uint32_t dmsColorIndex::Colour()
{
    double value = 0.0;
    if (!IntegerOf(GetParam(0), value))
        return PaletteColor("", 0);
    // An index outside the table is clamped: 150 reads entry 99 and -3 reads entry 0.
    return PaletteColor("", static_cast<int>(std::fmax(0.0, std::fmin(99.0, value))));
}

bool dmsColorIndex::Update() { return CheckIntensity(GetParam(0), 99); }

void RegisterColorClasses() { RegisterClassFamily(dmsClassFamily::Color, &AddColorClasses); }
