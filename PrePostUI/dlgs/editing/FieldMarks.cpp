/*
 * Sets or clears a field's "invalid" property and tool tip, then makes the style look at the field
 * again.
 */
#include "PrePostUI/dlgs/editing/FieldMarks.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

#include "base/MessageLog.h"
#include "base/TextCodec.h"

namespace vd::window {

namespace {

// Qt does not re-evaluate property selectors when a dynamic property changes; unpolish and polish
// force it.
void repolish(QWidget* field)
{
    field->style()->unpolish(field);
    field->style()->polish(field);
    field->update();
}

}  // namespace

void markFieldValidity(QWidget* field, bool valid)
{
    if (!field)
        return;
    if (valid) {
        // An invalid QVariant removes the dynamic property altogether.
        field->setProperty("invalid", QVariant());
        field->setToolTip(QString());
    } else {
        field->setProperty("invalid", true);
        field->setToolTip(QString::fromStdString(toUtf8(lastMessageText(true))));
    }
    repolish(field);
}

void markField(QWidget* field, bool invalid, const QString& toolTip)
{
    if (!field)
        return;
    field->setProperty("invalid", invalid);
    field->setToolTip(toolTip);
    repolish(field);
}

}  // namespace vd::window
