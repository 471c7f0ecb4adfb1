// The one-line text form of command parameters that hold lists of numbers, as the command dialogs show and
// take it: items separated by commas outside parentheses, each a value (a number, an expression or the name of
// a scalar), "range(start, end, step)", "rangeLg(start, end, steps per decade)" or "list(v1, v2, ...)".
//
// A slot holds nothing (empty text), a plain list (an enumeration list of scalars whose inner list holds the
// items, written without a "list(" wrapper), or a single range. Texts are 8-bit model text (Windows-1251).
// Named objects are written by their full names so that a text read back refers to the same objects; unnamed
// ones by their values.
#pragma once

#include <string>

class dmsPassport;

namespace vd::window {

// The text of a value-list slot's object; empty for none.
std::string valueListText(dmsPassport* object);
// The text of one item of a list.
std::string valueItemText(dmsPassport* object);

// Writes the objects of a list text into slot n of the owner (a command); an empty text clears the slot. False
// when an item cannot be read, a range has fewer than three parts, a list or range fails its own check, or the
// parentheses do not balance; what was made so far stays attached for the caller's roll-back.
bool parseValueList(int n, const std::string& text, dmsPassport* owner);
// One item into slot n of the owner: a range, a "list(...)" item, or a value (a command's slot takes a single
// value as a plain list of one item).
bool parseValueItem(int n, const std::string& text, dmsPassport* owner);
// A range object in slot n from the text between its parentheses (start, end, step or steps per decade).
bool makeValueRange(int n, const std::string& inner, bool logarithmic, dmsPassport* owner);
// A plain list in slot n from a comma-separated text.
bool makeValueList(int n, const std::string& inner, dmsPassport* owner);

}  // namespace vd::window
