#include "PrePostUI/dlgs/base/CheckBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionButton>
#include <algorithm>

namespace vd::window {

namespace {

// The style metrics that tell the two buttons apart.
struct ButtonMetrics {
    QStyle::PixelMetric spacing;
    QStyle::PixelMetric width;
    QStyle::PixelMetric height;
    QStyle::ControlElement element;
};

constexpr ButtonMetrics kCheck{QStyle::PM_CheckBoxLabelSpacing, QStyle::PM_IndicatorWidth, QStyle::PM_IndicatorHeight,
                               QStyle::CE_CheckBox};
constexpr ButtonMetrics kRadio{QStyle::PM_RadioButtonLabelSpacing, QStyle::PM_ExclusiveIndicatorWidth,
                               QStyle::PM_ExclusiveIndicatorHeight, QStyle::CE_RadioButton};

struct Measures {
    int s, w, h, flags;
};

Measures measure(const QWidget* widget, const QStyleOptionButton& option, const ButtonMetrics& m, bool wrap)
{
    QStyle* style = widget->style();
    return {style->pixelMetric(m.spacing, &option, widget), style->pixelMetric(m.width, &option, widget),
            style->pixelMetric(m.height, &option, widget), wrap ? int(Qt::TextWordWrap) : 0};
}

int heightFor(const QWidget* widget, const QStyleOptionButton& option, const ButtonMetrics& m, bool wrap, int width)
{
    const Measures x = measure(widget, option, m, wrap);
    const QRect text = widget->fontMetrics().boundingRect(QRect(0, 0, width - x.s - x.w, 0), x.flags, option.text);
    return std::max(x.h, text.height());
}

QSize minimumFor(const QWidget* widget, const QStyleOptionButton& option, const ButtonMetrics& m, bool wrap)
{
    const Measures x = measure(widget, option, m, wrap);
    const QRect text = widget->fontMetrics().boundingRect(QRect(), x.flags, option.text);
    return QSize(x.s + x.w + text.width(), x.h);
}

void paintButton(QWidget* widget, QStyleOptionButton option, const ButtonMetrics& m, bool wrap)
{
    const QString caption = option.text;
    option.text.clear();
    const Measures x = measure(widget, option, m, wrap);
    QPainter painter(widget);
    widget->style()->drawControl(m.element, &option, &painter, widget);
    const int x0 = x.s + x.w;
    const int h = widget->fontMetrics().boundingRect(QRect(0, 0, widget->width() - x0, 0), x.flags, caption).height();
    painter.drawText(QRect(x0, (widget->height() - h) / 2, widget->width() - x0, h), x.flags, caption);
}

}  // namespace

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent)
{
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CheckBox::setWordWrap(bool on)
{
    wordWrap_ = on;
    update();
    updateGeometry();
}

QSize CheckBox::sizeHint() const { return QSize(); }

QSize CheckBox::minimumSizeHint() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return minimumFor(this, option, kCheck, wordWrap_);
}

int CheckBox::heightForWidth(int width) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return heightFor(this, option, kCheck, wordWrap_, width);
}

void CheckBox::paintEvent(QPaintEvent*)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    paintButton(this, option, kCheck, wordWrap_);
}

bool CheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

RadioButton::RadioButton(QWidget* parent) : QRadioButton(parent)
{
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void RadioButton::setWordWrap(bool on)
{
    wordWrap_ = on;
    update();
    updateGeometry();
}

QSize RadioButton::sizeHint() const { return QSize(); }

QSize RadioButton::minimumSizeHint() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return minimumFor(this, option, kRadio, wordWrap_);
}

int RadioButton::heightForWidth(int width) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return heightFor(this, option, kRadio, wordWrap_, width);
}

void RadioButton::paintEvent(QPaintEvent*)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    paintButton(this, option, kRadio, wordWrap_);
}

bool RadioButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }

}  // namespace vd::window
