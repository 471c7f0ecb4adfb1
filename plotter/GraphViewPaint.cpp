// Graph view: the cached picture of grid and curves, the painting around it and pictures of the
// whole view.
#include "plotter/GraphView.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr double kEps = 2.220446049250313e-16;

bool nearlyEqual(double a, double b)
{
    if (a == 0.0 || b == 0.0)
        return std::fabs(a - b) <= 1e-12;
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

// Clips a segment of the unit square's coordinates; false when nothing of it is inside.
// Where the segment from (x0, y0) along (dx, dy) enters and leaves the unit square, as parameters of the
// segment (Liang-Barsky): the entering one from 0, the leaving one from 1.
void clipParameters(double x0, double y0, double dx, double dy, double& tIn, double& tOut)
{
    tIn = 0.0;
    tOut = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0, 1.0 - x0, y0, 1.0 - y0};
    for (int i = 0; i < 4; ++i) {
        const double t = q[i] / p[i];
        if (p[i] < 0)
            tIn = std::max(tIn, t);
        else if (p[i] > 0)
            tOut = std::min(tOut, t);
    }
}

bool clipToUnitSquare(double& x0, double& y0, double& x1, double& y1)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    double tIn = 0.0;
    double tOut = 1.0;
    clipParameters(x0, y0, dx, dy, tIn, tOut);
    // The same clip seen from the other end. A point near the end a parameter is counted from is found to the
    // double's precision, one near the other end is not: from a point far off (an infinite value, clamped)
    // the parameter of its return into the square rounded to 1, the segment shrank to its end and was never
    // drawn, so a curve came back from an infinite value with a gap.
    double sIn = 0.0;
    double sOut = 1.0;
    clipParameters(x1, y1, -dx, -dy, sIn, sOut);
    if (tIn > tOut) {
        tOut = tIn;
        sIn = sOut;
    }
    const double ax = tIn <= 0.5 ? x0 + tIn * dx : x1 - sOut * dx;
    const double ay = tIn <= 0.5 ? y0 + tIn * dy : y1 - sOut * dy;
    const double bx = tOut >= 0.5 ? x1 - sIn * dx : x0 + tOut * dx;
    const double by = tOut >= 0.5 ? y1 - sIn * dy : y0 + tOut * dy;
    x0 = ax;
    y0 = ay;
    x1 = bx;
    y1 = by;
    return true;
}

void invertPixel(QImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return;
    const QRgb c = image.pixel(x, y);
    image.setPixel(x, y, qRgba(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c), qAlpha(c)));
}

}  // namespace

void GraphView::renderPlotImage()
{
    if (plotImageValid)
        return;
    if (plotImage.size() != gridRect.size())
        return;
    plotImage.fill(palette().brush(QPalette::Current, QPalette::Window).color().rgba());
    if (abscissa.labels().size() >= 2 && !ordinates.isEmpty()) {
        QPainter painter;
        if (painter.begin(&plotImage)) {
            painter.setPen(QPen(QBrush(gridColor, Qt::SolidPattern), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setRenderHint(QPainter::TextAntialiasing, false);
            const int w = plotImage.width();
            const int h = plotImage.height();
            const int d = effectiveGridDensity;
            if (d != 0) {
                const int nx = d * abscissa.intervalCount();
                const int cellW = (w - 1) / nx;
                for (int k = 0; k <= nx + d * d; ++k) {
                    const int x = horShift - d * cellW + k * cellW;
                    if (x >= 0 && x <= w)
                        painter.drawLine(x, 0, x, h);
                }
                const int ny = d * ordinates.first().intervalCount();
                const int cellH = (h - 1) / ny;
                for (int k = 0; k < ny; ++k) {
                    const int y = k * cellH;
                    if (y <= h)
                        painter.drawLine(0, y, w, y);
                }
            }
            painter.setWorldMatrixEnabled(false);
            painter.setViewTransformEnabled(false);
            for (const PlotAxis& axis : std::as_const(ordinates)) {
                const Plot* plot = axis.plot;
                if (!plot || !plot->visible || !plot->keys || plot->keys->empty() || plot->values.empty())
                    continue;
                QPen pen(axis.color());
                pen.setStyle(static_cast<Qt::PenStyle>(plot->lineStyle));
                pen.setWidth(lineWidth(axis));
                painter.setPen(pen);
                const std::size_t count = std::min(plot->keys->size(), plot->values.size());
                bool havePrevious = false;
                double px = 0.0;
                double py = 0.0;
                for (std::size_t i = 0; i < count; ++i) {
                    const double value = plot->values.coords[i];
                    if (std::isnan(value)) {
                        havePrevious = false;
                        continue;
                    }
                    const double x =
                        std::clamp(abscissa.valueToFraction(plot->keys->coords[i]) * w + horShift, -DBL_MAX, DBL_MAX);
                    const double y = std::clamp((1.0 - axis.valueToFraction(value)) * h, -DBL_MAX, DBL_MAX);
                    if (std::isnan(x) || std::isnan(y)) {
                        havePrevious = false;
                        continue;
                    }
                    if (havePrevious) {
                        double x0 = px / w;
                        double y0 = py / h;
                        double x1 = x / w;
                        double y1 = y / h;
                        if (std::fabs(x1 - x0) >= kEps && std::fabs(y1 - y0) >= kEps)
                            clipToUnitSquare(x0, y0, x1, y1);
                        if (!(nearlyEqual(x0, x1) && nearlyEqual(y0, y1)))
                            painter.drawLine(QLineF(x0 * w, y0 * h, x1 * w, y1 * h));
                    }
                    px = x;
                    py = y;
                    havePrevious = true;
                }
            }
            painter.end();
        }
    }
    if (!rubberBand.isEmpty())
        invertRubberBand();
    plotImageValid = true;
}

void GraphView::invertRubberBand()
{
    if (rubberBand.isEmpty())
        return;
    const int ox = gridRect.left();
    const int oy = gridRect.top();
    const QRect& b = rubberBand;
    if (b.width() >= 2 && b.height() >= 2) {
        for (int x = b.left(); x <= b.right(); ++x) {
            invertPixel(plotImage, x - ox, b.top() - oy);
            invertPixel(plotImage, x - ox, b.bottom() - oy);
        }
        for (int y = b.top() + 1; y < b.bottom(); ++y) {
            invertPixel(plotImage, b.left() - ox, y - oy);
            invertPixel(plotImage, b.right() - ox, y - oy);
        }
    } else if (b.width() != 1) {
        for (int x = b.left(); x <= b.right(); ++x)
            invertPixel(plotImage, x - ox, b.top() - oy);
    } else {
        for (int y = b.top(); y < b.bottom(); ++y)
            invertPixel(plotImage, b.left() - ox, y - oy);
    }
}

namespace {

// An axis title to be followed by its scale suffix and units (rest): shortened with an ellipsis where the whole
// text would be longer than the room, so that the suffix and units stay whole.
QString fittedTitle(const QFontMetrics& fm, const QString& title, const QString& rest, int room)
{
    if (fm.horizontalAdvance(title + rest) <= room)
        return title;
    return fm.elidedText(title, Qt::ElideRight, std::max(0, room - fm.horizontalAdvance(rest)));
}

}  // namespace

void GraphView::paintEvent(QPaintEvent* event)
{
    event->accept();
    const QList<QString>& xLabels = abscissa.labels();
    if (ordinates.isEmpty() || xLabels.size() < 2)
        return;
    QPainter painter(this);
    const QFontMetrics fmMarks(marksFont, painter.device());
    const QFontMetrics fmTitles(titlesFont, painter.device());
    const Measures m = measures();
    const QRect& g = gridRect;

    painter.setClipRegion(event->region(), Qt::ReplaceClip);
    // The cached picture of the whole grid is drawn through the clip wherever the region meets the grid: a paint
    // of part of the grid (a window over it went away, a strip was updated) left that part blank.
    if (event->region().intersects(g)) {
        renderPlotImage();
        painter.drawImage(g.topLeft(), plotImage);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    painter.setPen(QPen(abscissa.color(), 1, Qt::SolidLine));
    painter.drawLine(QLineF(g.left() + 0.5, g.bottom() + 0.5, g.right() + 0.5, g.bottom() + 0.5));
    painter.setFont(marksFont);
    const int step = (g.width() - 1) / abscissa.intervalCount();
    int x = g.left() + horShift;
    for (const QString& label : xLabels) {
        if (x >= g.left() && x <= g.right()) {
            painter.drawLine(QLineF(x + 0.5, g.bottom() + 0.5, x + 0.5, g.bottom() + m.gap30 + 0.5));
            painter.drawText(x - fmMarks.horizontalAdvance(label) - 1, g.bottom() + m.gap30 + m.hm + 3, label);
        }
        x += step;
    }

    painter.setFont(titlesFont);
    // The title is centred under the grid by its own width; one too long for that keeps its end inside the
    // view, and one too long for the room right of the grid's left edge is shortened, so that the suffix and the
    // units, which the marks are read with, are never cut off.
    const QString xRest =
        QStringLiteral("  ") + abscissa.scaleSuffix(QLatin1Char('x')) + QStringLiteral("  ") + abscissa.units();
    const QString xShown = fittedTitle(fmTitles, abscissa.title(), xRest, width() - margin - g.left());
    const QString xTitle = xShown + xRest;
    const int xTitleWidth = fmTitles.horizontalAdvance(xTitle);
    int xTitleLeft = g.left() + (g.width() - fmTitles.horizontalAdvance(xShown)) / 2;
    if (xTitleLeft + xTitleWidth > width() - margin)
        xTitleLeft = std::max(g.left(), width() - margin - xTitleWidth);
    painter.drawText(xTitleLeft, g.bottom() + m.gap30 + m.hm + m.ht + m.ht * 60 / 100 + 3, xTitle);

    int x0 = margin;
    for (qsizetype pos = 0; pos < ordinates.size(); ++pos) {
        const int k = ordinateAtPosition(static_cast<int>(pos));
        if (k < 0 || k >= ordinates.size())
            continue;
        const PlotAxis& axis = ordinates[k];
        if (!axis.plot || !axis.plot->visible)
            continue;
        const int lw = lineWidth(axis);
        x0 += m.ht;
        painter.setPen(QPen(axis.color(), 1, Qt::SolidLine));
        painter.rotate(-90);
        painter.setFont(titlesFont);
        // Read upward from the grid's bottom; a title too long for the room up to the top margin is shortened.
        const QString yRest =
            QStringLiteral("  ") + axis.scaleSuffix(QLatin1Char('y')) + QStringLiteral("  ") + axis.units();
        painter.drawText(-g.bottom(), x0, fittedTitle(fmTitles, axis.title(), yRest, g.bottom() - margin) + yRest);
        painter.rotate(90);

        QPen sample(axis.color());
        sample.setStyle(static_cast<Qt::PenStyle>(axis.plot->lineStyle));
        sample.setWidth(lw);
        painter.setPen(sample);
        x0 += std::max(1, lw / 2) + 3;
        painter.drawLine(x0, g.bottom(), x0, g.bottom() - g.height() * 20 / 100);
        painter.setPen(QPen(axis.color(), 1, Qt::SolidLine));

        const int axisX = x0 + lw / 2 + m.gap80 + maxLabelWidth(axis);
        painter.setFont(marksFont);
        const int stepY = (g.height() - 1) / axis.intervalCount();
        int y = g.bottom();
        for (const QString& label : axis.labels()) {
            painter.drawLine(QLineF(axisX + 0.5, y + 0.5, axisX + m.gap30 + 0.5, y + 0.5));
            painter.drawText(axisX - fmMarks.horizontalAdvance(label), y - 1, label);
            y -= stepY;
        }
        if (k == activeAxisIndex && ordinates.size() > 1) {
            QFont marker = titlesFont;
            marker.setPointSize(std::max(1, marker.pointSize() * 6 / 5));
            marker.setStretch(150);
            painter.setFont(marker);
            const QFontMetrics fm(marker, painter.device());
            painter.drawText(axisX + m.gap30 - fm.horizontalAdvance(QStringLiteral("A")), height() - margin,
                             QStringLiteral("A"));
        }
        painter.drawLine(QLineF(axisX + m.gap30 + 0.5, g.top() + 0.5, axisX + m.gap30 + 0.5, g.bottom() + 0.5));
        x0 = axisX + m.gap30 + 11;
    }

    if (hoveredAxis != -2) {
        QRect frame;
        QColor color;
        if (hoveredAxis == -1) {
            color = abscissa.color();
            frame.setCoords(g.left() - fmMarks.horizontalAdvance(xLabels.first()) - 4, g.bottom() + 3, g.right() + 4,
                            height() + 3 - margin);
        } else if (hoveredAxis >= 0 && hoveredAxis < ordinates.size()) {
            const PlotAxis& axis = ordinates[hoveredAxis];
            color = axis.color();
            int left = margin;
            bool laterVisible = false;
            for (const PlotAxis& other : std::as_const(ordinates)) {
                if (!other.plot || !other.plot->visible || other.plot == axis.plot)
                    continue;
                if (other.plot->position < axis.plot->position)
                    left += bandWidth(other, m);
                else
                    laterVisible = true;
            }
            int right = left + m.ht + maxLabelWidth(axis) + lineWidth(axis) + m.gap80 + m.gap30 + 3;
            left -= 4;
            right = laterVisible ? right + 4 : g.left() - 3;
            frame.setCoords(left, g.top() - m.hm - 5, right, g.bottom() + 4);
        }
        if (frame.isValid()) {
            painter.setPen(QPen(color, 2, Qt::SolidLine));
            painter.drawRects(&frame, 1);
        }
    }
}

QPixmap GraphView::renderToPixmap(QSize sz, bool withoutMargin)
{
    if (sz.isEmpty())
        return {};
    QPixmap pixmap(sz);
    QPainter painter;
    if (!painter.begin(&pixmap))
        return pixmap;
    const int oldMargin = margin;
    if (withoutMargin && margin != 0) {
        margin = 0;
        setMinimumSize(0, 0);
        emit minimumSizeChanged(minimumSize());
        updateLayout(size());
        horShift = vertShift = 0;
        update();
    }
    painter.scale(static_cast<double>(sz.width()) / std::max(1, width()),
                  static_cast<double>(sz.height()) / std::max(1, height()));
    plotImageValid = false;
    render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    setMargin(oldMargin);
    painter.end();
    return pixmap;
}
