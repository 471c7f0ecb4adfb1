// The texts by which a chosen model object goes into a text field: its reference text (full dotted name,
// "()" for what stands for a function), a function's call form with a placeholder per argument, and a
// standard function's name with its brackets.
#pragma once

#include <string>

#include "shell/objmenu/TextField.h"

class dmsPassport;

namespace objmenu {

std::string ObjectReferenceText(dmsPassport* object);

// Inserts the chosen object at the field's selection: a function with the call form as "name( , , )" with
// the caret right after "( ", anything else of a type the required type accepts by its reference text with
// the caret behind it. False (nothing inserted) for an object of another type.
bool InsertChosenObject(TextField& field, dmsPassport* object, int requiredType, bool callForm);

// A standard function chosen from the chooser: "name()" with the caret between the brackets; an empty
// name (the chooser dismissed) inserts nothing.
bool InsertStandardFunction(TextField& field, const std::string& name);

}  // namespace objmenu
