// The readers of the edit dialogs' fields: a model object's new name, a number with an optional unit, and a
// plain text. Each takes the field's text at the moment of the call and keeps nothing.
#pragma once

#include <string>

#include "base/Unit.h"

class QLineEdit;
class QString;
class QWidget;
class dmsPassport;

namespace objmenu {

// Renames the object with the first blank-free word of the text (leading blanks skipped); `changed` is only
// ever set, when the new name differs from the present one. An empty text renames to the empty name without
// touching `changed`. The result is the rename's (false: refused, its message logged and flushed).
bool ApplyNameFromText(const std::string& text, dmsPassport* object, bool& changed);

// A number with an optional unit in brackets, given in SI; `value` is written only on success. A bare number
// is taken in the expected unit of the current unit system. (3, 53) for a unit that does not parse or is of
// another dimension, (3, 54) for a number that does not parse; the messages are only logged.
bool ReadValueText(const std::string& text, const Unit& expected, double& value);

// The same readers over a dialog's field, found by its object name "cNNN" (the control id) or given directly.
bool ApplyNameFromDlgItem(QWidget* dialog, int id, dmsPassport* object, bool& changed);
bool ReadDlgItemValue(QWidget* dialog, int id, const Unit& expected, double& value);
void GetDlgItemString(QWidget* dialog, int id, std::string& out);
// The whole text of a field (a line edit, a plain-text or rich-text editor, a combo box, a label) in the model's
// code page, as names and texts are kept there; empty for a missing field.
std::string FieldText(QWidget* field);
QWidget* DlgItem(QWidget* dialog, int id);
// A model text (a name, a definition, a reference) as a field shows it, and a field's text as the model keeps it.
QString FieldString(const std::string& codePageText);
std::string CodePageText(const QString& text);

}  // namespace objmenu
