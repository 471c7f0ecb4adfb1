// Services the native windows and dialogs use around the model: the modal state and the greying of
// editing commands, checks of objects given for parameters, value objects from typed-in texts, the
// colour palette and number formatting.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/core/TypeCodes.h"

class dmsPassport;

void SetModalFlag(bool value);
// True while the modal flag is set or the desktop window is open.
bool IsModalActive();
// The modal flag alone: set while an object's edit dialog or the import wizard is open.
bool IsModalFlagSet();
// Told of every change of the modal flag (the object editor keeps itself disabled while a dialog is open).
using ModalFlagObserver = void (*)(bool modal);
void SetModalFlagObserver(ModalFlagObserver observer);
// Told each time the modal flag is cleared (the project's autosave writes the edits that waited for it).
using ModalReleaseObserver = void (*)();
void SetModalReleaseObserver(ModalReleaseObserver observer);
void DisableEditCommands(bool disable);

bool MayBeReferenced(dmsPassport* object, bool report, bool allowUnnamed);
// Where the object stands in the model text: its own place in the object list, or that of the nearest owner
// that is listed; -1 when neither is. (A member of an object is written in its owner's statement.)
int PlaceInText(const dmsPassport* object);
// slotValue: the object given for the parameter; reference: the object whose place in the text bounds it.
bool CheckParameterValue(dmsPassport* object, dmsPassport* slotValue, dmsPassport* reference, bool* fits);
bool IsNamedUserObject(const dmsPassport* object);

// Parses a text typed into a dialog as a value object of the type in the root model (installed by
// the reader); without it no text gives an object.
using TypedValueParser = dmsPassport* (*)(int typeCode, int methodCode, const std::string& text);
void SetTypedValueParser(TypedValueParser parser);

// The Qt dialogs that edit lists (enumeration, even and logarithmic ranges) live in the settings-dialog
// layer; it installs the opener. Without one, the edit operation logs that the dialog is not available.
enum class ListDialogKind { Enumeration, RangeLinear, RangeLogarithmic };
using ListDialogOpener = bool (*)(dmsPassport* list, ListDialogKind kind);
void SetListDialogOpener(ListDialogOpener opener);
// Shows the list's dialog modelessly and answers at once (true also when the dialog is not available).
bool OpenListDialog(dmsPassport* list, ListDialogKind kind);

// The native edit dialogs of value objects (expressions, references, logical objects, colours) live in the
// interface; it installs the opener. The opener answers whether it has a dialog for the object (`handled`)
// and, when it has, whether the object was changed. Without one every object goes to the object editor.
using ValueEditDialog = bool (*)(dmsPassport* object, bool& handled);
void SetValueEditDialog(ValueEditDialog dialog);
ValueEditDialog GetValueEditDialog();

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

// The model text reader's value parser, installed at start-up (the object core sits below the reader):
// one value of the expected type read from the text in the context, reader errors reported quietly and
// their line and column given back.
using ModelTextParser = dmsPassport* (*)(int expectedType, int creationLimit, const std::string& text, int& line,
                                         int& column, dmsPassport* context, int elementNumber);
void SetModelTextParser(ModelTextParser parser);

// One value of the expected type read from a text in the context object (the root model when none is
// given), through the model text reader. Reader errors are reported quietly and give null, with the
// line and column of the error; creationLimit -1 means none. Null without a current store or without
// an installed parser.
dmsPassport* ParseInModel(int expectedType, int creationLimit, const std::string& text, int& line, int& column,
                          dmsPassport* context, int elementNumber);

// The parser that start-up installs with SetTypedValueParser: the text is read as a value of the type
// in the root model; a name gives the named object and a reference gives the object it refers to.
dmsPassport* ParseTypedValueText(int typeCode, int methodCode, const std::string& text);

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

// A scalar (type 1021) of the method given by a typed text, viewed through its target as ScalarView.
template <class ScalarView>
dmsPassport* FindScalar(int methodCode, const std::string& text, ScalarView*& view)
{
    return FindTypedObject(typecode::SCALAR, methodCode, text, view);
}

// A variable of the type and method given by a typed text, viewed through its target as VariableView.
template <class VariableView>
dmsPassport* FindVariable(int typeCode, int methodCode, const std::string& text, VariableView*& view)
{
    return FindTypedObject(typeCode, methodCode, text, view);
}
