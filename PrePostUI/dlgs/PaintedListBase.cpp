#include "PrePostUI/dlgs/PaintedListBase.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vd::window {

QSize fitIconSize(const QIcon& icon, const QSize& limit)
{
    QSize best;
    for (const QSize& size : icon.availableSizes(QIcon::Normal, QIcon::Off)) {
        const bool larger = !best.isValid() || size.width() >= best.width() || size.height() >= best.height();
        if (larger && size.width() <= limit.width() && size.height() <= limit.height())
            best = size;
    }
    return best;
}

QPixmap fitIconPixmap(const QIcon& icon, const QSize& limit)
{
    return icon.pixmap(fitIconSize(icon, limit), QIcon::Normal, QIcon::Off);
}

QString libraryShownName(const QString& child, const QString& prefix)
{
    const qsizetype slash = child.indexOf('/');
    if (slash >= 0)
        return child.mid(slash + 1);
    return child.startsWith(prefix) ? child.mid(prefix.size()) : child;
}

PaintedListBase::PaintedListBase(QWidget* parent) : QAbstractScrollArea(parent)
{
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

QPoint PaintedListBase::contentPoint(const QPointF& point) const
{
    return QPoint(int(std::lround(point.x())) + horizontalScrollBar()->value(),
                  int(std::lround(point.y())) + verticalScrollBar()->value());
}

QFontMetricsF PaintedListBase::measureFont()
{
    const QFontMetricsF metrics(font());
    charWidth_ = int(std::ceil(metrics.boundingRect(QStringLiteral("W")).width()));
    lineHeight_ = int(std::ceil(metrics.lineSpacing()));
    return metrics;
}

void PaintedListBase::setContentSize(int width, int height)
{
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, width - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, height - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    viewport()->update();
}

bool PaintedListBase::stepSelection(int step, int count, int bandHeight, int perBand)
{
    if (!count)
        return false;
    selected_ = std::clamp(selected_ < 0 ? 0 : selected_ + step, 0, count - 1);
    if (perBand && bandHeight) {
        const int band = selected_ / perBand;
        verticalScrollBar()->setValue(std::clamp(verticalScrollBar()->value(),
                                                 (band + 1) * bandHeight - viewport()->height(), band * bandHeight));
    }
    viewport()->update();
    return true;
}

void PaintedListBase::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    trackMouse(contentPoint(event->position()));
    pressHovered();
}

void PaintedListBase::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    trackMouse(contentPoint(event->position()));
    doubleClickHovered();
}

void PaintedListBase::mouseMoveEvent(QMouseEvent* event) { trackMouse(contentPoint(event->position())); }

void PaintedListBase::wheelEvent(QWheelEvent* event)
{
    QAbstractScrollArea::wheelEvent(event);
    trackMouse(contentPoint(event->position()));
}

void PaintedListBase::leaveEvent(QEvent* event)
{
    QAbstractScrollArea::leaveEvent(event);
    hovered_ = -1;
    viewport()->update();
}

void PaintedListBase::resizeEvent(QResizeEvent*) { updateScrollBars(); }

PaintedListPainter::PaintedListPainter(QAbstractScrollArea* area)
    : painter(area->viewport()), colours(area->palette()), option(Qt::AlignLeft),
      dx(area->horizontalScrollBar()->value()), dy(area->verticalScrollBar()->value())
{
    option.setWrapMode(QTextOption::NoWrap);
}

void PaintedListPainter::fillHover(const QRect& rect)
{
    painter.fillRect(rect, colours.color(QPalette::AlternateBase));
}

void PaintedListPainter::frameSelection(const QRect& rect)
{
    painter.setPen(colours.color(QPalette::Highlight));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

}  // namespace vd::window
