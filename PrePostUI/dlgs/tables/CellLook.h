// What the parameter tables of both families show for a cell status and a column kind: the colours of a failed
// and of a fixed cell, and the column titles.
#pragma once

#include <QString>
#include <QVariant>

class dmsPassport;

namespace vd::window {

// Background and foreground of a cell of the status: nothing for 0 and 1; the greys for 19; the error colours for
// every other status.
QVariant cellBackground(int status);
QVariant cellForeground(int status);
// The title of a column kind (1 to 20; 0 an empty title). An unknown kind is logged and gives an empty title.
QString columnTitle(int kind);

// Binds a parameter slot of an assembly's form to the object of that full name when the object is of the type; a
// missing object logs (4,78) with the name, another type (4,12).
bool bindNamedObject(const QString& name, int typeCode, dmsPassport* slot);
// Binds the slot to a new scalar read from the text, listed before the owner; a text the reader refuses is
// reported and gives false. A file error of the reader reaches the caller, which reports it and leaves its form.
bool bindValueText(const QString& text, dmsPassport* slot, dmsPassport* owner);

}  // namespace vd::window
