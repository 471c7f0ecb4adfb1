// The look of a dialog field that failed its check: the dynamic property "invalid", which the dialogs' style
// sheets select on, and the reason as tool tip.
#pragma once

#include <QString>

class QWidget;

namespace vd::window {

// Valid: the property is cleared and the tool tip emptied. Not valid: the property is true and the tool tip is the
// last message of the log, prefix kept. The style is applied again at once.
void markFieldValidity(QWidget* field, bool valid);
// Sets the property and the tool tip as given and applies the style again.
void markField(QWidget* field, bool invalid, const QString& toolTip);

}  // namespace vd::window
