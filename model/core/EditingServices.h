// Services the native windows and dialogs use around the model: the modal state and the greying of
// editing commands, checks of objects given for parameters, value objects from typed-in texts, the
// colour palette and number formatting.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class dmsPassport;

void SetModalFlag(bool value);
bool IsModalActive();
void DisableEditCommands(bool disable);

bool MayBeReferenced(dmsPassport* object, bool report, bool allowUnnamed);
// slotValue: the object given for the parameter; reference: the object whose ordinal bounds it.
bool CheckParameterValue(dmsPassport* object, dmsPassport* slotValue, dmsPassport* reference, bool* fits);
bool IsNamedUserObject(const dmsPassport* object);

// Parses a text typed into a dialog as a value object of the type in the root model (installed by
// the reader); without it no text gives an object.
using TypedValueParser = dmsPassport* (*)(int typeCode, int methodCode, const std::string& text);
void SetTypedValueParser(TypedValueParser parser);

char* MakeEmptyText(char* buffer);
std::uint32_t TextColorOrDefault(const char* label, std::uint32_t colour);
// The palette colour of an index 0..99 (indexes outside are clamped).
std::uint32_t PaletteColor(const char* label, int index);
std::array<double, 3> UnpackRGB(std::uint32_t packed);

struct NumberFormat {
    int form = 0;  // 0 fixed-point, any other value exponent form
    int width = 10;
    int precision = 4;
    // Formats into the shared text (each call overwrites it); width and precision are clamped.
    const std::string& Format(double value) const;
};

dmsPassport* ParseTypedValue(int typeCode, int methodCode, const std::string& text);
dmsPassport* TargetOf(dmsPassport* object);

// The object a typed text gives, viewed as View through its target (FindScalar with the scalar view,
// FindVariable with the variable view); null, and a null view, when the text gives none or the target
// is no View.
template <class View>
dmsPassport* FindTypedObject(int typeCode, int methodCode, const std::string& text, View*& view)
{
    view = nullptr;
    dmsPassport* object = ParseTypedValue(typeCode, methodCode, text);
    if (!object)
        return nullptr;
    view = dynamic_cast<View*>(TargetOf(object));
    return view ? object : nullptr;
}
