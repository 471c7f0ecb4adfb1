// The width a line edit has for its text: its contents less the frame and the text's own margins.
#pragma once

#include <QLineEdit>
#include <QMargins>
#include <QRect>
#include <QStyle>
#include <QStyleOptionFrame>

namespace mekvora::test {

inline int lineEditTextRoom(const QLineEdit& field)
{
    QStyleOptionFrame option;
    option.initFrom(&field);
    option.rect = field.rect();
    option.lineWidth = field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field) : 0;
    const QRect contents = field.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field);
    const QMargins margins = field.textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2;  // the line edit keeps 2 pixels each side
}

}  // namespace mekvora::test
