// What the parameter tables of both families show for a cell status and a column kind: the colours of a failed
// and of a fixed cell, and the column titles.
#pragma once

#include <QString>
#include <QVariant>

namespace vd::window {

// Background and foreground of a cell of the status: nothing for 0 and 1; the greys for 19; the error colours for
// every other status.
QVariant cellBackground(int status);
QVariant cellForeground(int status);
// The title of a column kind (1 to 20; 0 an empty title). An unknown kind is logged and gives an empty title.
QString columnTitle(int kind);

}  // namespace vd::window
