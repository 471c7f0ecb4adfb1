// Graph view: construction, re-creation of the axes and the layout of bands, grid and fonts.
#include "plotter/GraphView.h"

#include <QFontMetrics>
#include <QPalette>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {
const QColor kPalette[8] = {QColor(0, 0, 0),   QColor(255, 0, 0),    QColor(51, 153, 102), QColor(170, 85, 0),
                            QColor(0, 0, 255), QColor(204, 51, 153), QColor(0, 204, 255),  QColor(204, 76, 0)};

int nearestInt(double v) { return static_cast<int>(std::trunc(v + (v < 0 ? -0.5 : 0.5))); }
}  // namespace

const QColor& GraphView::paletteColor(int i) { return kPalette[((i % 8) + 8) % 8]; }

GraphView::GraphView(QWidget* parent)
    : QWidget(parent), gridRect(QPoint(20, 20), QPoint(20, 20)), gridColor(153, 153, 153)
{
    setAutoFillBackground(true);
    if (palette().brush(QPalette::Current, QPalette::Window).color() != QColor(Qt::white)) {
        QPalette p = palette();
        p.setBrush(QPalette::All, backgroundRole(), QBrush(Qt::white, Qt::SolidPattern));
        setPalette(p);
    }
    setAttribute(Qt::WA_MouseTracking);
    marksFont.setFamily(QStringLiteral("Arial"));
    titlesFont.setFamily(QStringLiteral("Arial"));
    setMinimumSize(40, 40);
    emit minimumSizeChanged(minimumSize());
    updateLayout(size());
    horShift = vertShift = 0;
    update();
}

GraphView::~GraphView() { clearAxes(); }

int GraphView::dpi() const { return std::max(logicalDpiX(), logicalDpiY()); }

void GraphView::clearAxes()
{
    abscissa.nameText.clear();
    abscissa.userTitleText.clear();
    ordinates.clear();
    for (PlotGroup* g : std::as_const(groups))
        delete g;
    groups.clear();
}

void GraphView::recreateAxes(const QString& name, const QString& userTitle, const QString& units,
                             const QList<QString>& names, const QList<QString>& userTitles,
                             const QList<QString>& unitsList)
{
    try {
        abscissa.setLinearScale();
        abscissa.setPrecision(4);
        abscissa.rebuild({0.0, 1.0}, abscissa.intervalCount(), 0);
        abscissa.unitsText = units;
        abscissa.nameText = name;
        abscissa.userTitleText = userTitle;
        abscissa.colorValue = Qt::black;
        emit abscissaStepChanged(0);

        ordinates.resize(names.size());
        // A frozen copy shared its live curve's scale; the new curve taking the copy's place gets a scale of its own
        // with the same number of intervals (it shared the first curve's scale, which then served both).
        for (qsizetype i = 1; i < ordinates.size(); ++i) {
            const std::shared_ptr<AxisScale>& scale = ordinates[i].scale;
            if (!scale)
                continue;
            for (qsizetype j = 0; j < i; ++j) {
                if (ordinates[j].scale == scale) {
                    auto own = std::make_shared<LinearAxisScale>();
                    own->labels = scale->labels;
                    own->precision = scale->precision;
                    ordinates[i].scale = own;
                    break;
                }
            }
        }
        for (PlotGroup* g : std::as_const(groups))
            delete g;
        groups.clear();
        if (!names.isEmpty()) {
            auto* group = new PlotGroup;
            groups.append(group);
            group->setKeysUnits(units);
            int g = 0;
            for (qsizetype i = 0; i < names.size(); ++i) {
                auto* plot = new Plot;
                plot->logicalIndex = static_cast<int>(i);
                plot->position = static_cast<int>(i);
                plot->name = names[i];
                plot->userTitle = i < userTitles.size() ? userTitles[i] : QString();
                plot->values.convertToUnits(i < unitsList.size() ? unitsList[i] : QString());
                plot->color = kPalette[g];
                g = (g + 1) % 8;
                group->addPlot(plot);
                ordinates[i].plot = plot;
            }
        }
        for (PlotAxis& axis : ordinates) {
            axis.setLinearScale();
            axis.setPrecision(5);
            axis.rebuild({0.0, 1.0}, axis.intervalCount(), 0);
        }
        emit ordinatesStepChanged(0);
        for (qsizetype i = 0; i < ordinates.size(); ++i) {
            if (PlotGroup* g = groupOfPlot(static_cast<int>(i))) {
                g->setPlotLineStyle(static_cast<int>(i), 1);
                g->setPlotLineThickness(static_cast<int>(i), 0, 0);
            }
        }
        activeAxisIndex = ordinates.isEmpty() ? -1 : 0;
        enableRescaleToActive(!sameUnitsAxes.isEmpty());
    } catch (const std::bad_alloc&) {
        clearAxes();
        activeAxisIndex = -1;
        throw;
    }
    updateLayout(size());
    horShift = vertShift = 0;
    plotImageValid = false;
    update();
    emit axesRecreated(!ordinates.isEmpty());
}

int GraphView::ordinateAtPosition(int position) const
{
    for (PlotGroup* g : groups) {
        for (Plot* p : std::as_const(g->plots)) {
            if (p->position == position)
                return p->logicalIndex;
        }
    }
    return -1;
}

void GraphView::updateOutsideGrid() { update(QRegion(0, 0, width(), height()) - QRegion(gridRect)); }

GraphView::Measures GraphView::measures() const
{
    Measures m;
    m.hm = QFontMetrics(marksFont, this).boundingRect(QLatin1Char('8')).height();
    m.ht = QFontMetrics(titlesFont, this).boundingRect(QLatin1Char('A')).height();
    m.gap30 = m.hm * 30 / 100;
    m.gap80 = m.hm * 80 / 100;
    m.bottomHeight = m.hm + m.gap30 + m.ht + m.ht * 60 / 100;
    return m;
}

int GraphView::lineWidth(const PlotAxis& axis) const
{
    return axis.plot ? std::max(1, axis.plot->thicknessPx(dpi())) : 1;
}

int GraphView::maxLabelWidth(const AbstractAxis& axis) const
{
    const QFontMetrics fm(marksFont, this);
    int w = 0;
    for (const QString& label : axis.labels())
        w = std::max(w, fm.horizontalAdvance(label));
    return w;
}

int GraphView::bandWidth(const PlotAxis& axis, const Measures& m) const
{
    return m.ht + maxLabelWidth(axis) + lineWidth(axis) + m.gap80 + m.gap30 + 14;
}

void GraphView::fitFont(QFont& font, QChar ch, int target)
{
    const int f = std::max(1, target);
    int p = f;
    int h = 0;
    for (;;) {
        font.setPointSize(p);
        h = QFontMetrics(font, this).boundingRect(ch).height();
        if (h <= f || p == 1)
            break;
        --p;
    }
    // Bounded so that a font whose glyph never reaches the target cannot loop for ever.
    while (h <= f && h < f && p < 1000) {
        ++p;
        font.setPointSize(p);
        h = QFontMetrics(font, this).boundingRect(ch).height();
    }
}

void GraphView::updateLayout(QSize sz)
{
    if (ordinates.isEmpty())
        return;
    const int height83 = std::max(0, sz.height() - 2 * margin) * 83 / 100;
    const int H = std::max(0, sz.height() - 2 * margin);
    const int W = std::max(0, sz.width() - 2 * margin);

    if (!titlesFontSizeFixed && !marksFontSizeFixed) {
        fitFont(titlesFont, QLatin1Char('A'), (H - height83 - 3) * 100 / 390);
        marksFont.setPointSize(titlesFont.pointSize());
    } else if (titlesFontSizeFixed && !marksFontSizeFixed) {
        const int ht = QFontMetrics(titlesFont, this).boundingRect(QLatin1Char('A')).height();
        fitFont(marksFont, QLatin1Char('8'), (H - ht * 60 / 100 - ht - height83 - 3) * 100 / 260);
    } else if (!titlesFontSizeFixed && marksFontSizeFixed) {
        const int hm = QFontMetrics(marksFont, this).boundingRect(QLatin1Char('8')).height();
        fitFont(titlesFont, QLatin1Char('A'), (H - 2 * hm - hm * 30 / 100 - height83 - 3) * 100 / 160);
    }

    const QList<QString>& xLabels = abscissa.labels();
    const double firstMark = xLabels.isEmpty() ? 0.0 : xLabels.first().toDouble();
    const double lastMark = xLabels.isEmpty() ? 1.0 : xLabels.last().toDouble();
    const int minGridWidth = 2 * static_cast<int>(xLabels.size()) - 1;
    const int minGridHeight = 2 * static_cast<int>(ordinates.first().labels().size()) - 1;
    QSize proposed;

    Measures m;
    int axesWidth = 0;
    bool success = false;
    for (;;) {
        m = measures();
        axesWidth = 0;
        for (const PlotAxis& axis : std::as_const(ordinates)) {
            if (axis.plot && axis.plot->visible)
                axesWidth += bandWidth(axis, m);
        }
        const int gridWidth = W - axesWidth + 11;
        const int gridHeight = H - m.bottomHeight - 3 - m.hm;
        gridRect = QRect(margin - 11 + axesWidth, margin + m.hm, gridWidth, gridHeight);

        bool overlap = false;
        // The marks of a logarithmic abscissa stand evenly spaced, a whole step of pixels apart, as they are
        // painted; their texts (1e+04, 1e+05, ...) ran into each other when only linear marks were tested.
        // Long texts of that kind keep a blank between them, so that 1000 and 1e+04 do not read as 10001e+04.
        const bool logarithmic = abscissa.scaleKind() != 0;
        if (gridWidth > minGridWidth && xLabels.size() > 1 && (logarithmic || lastMark != firstMark)) {
            const QFontMetrics fm(marksFont, this);
            const double scale = gridRect.width() / (lastMark - firstMark);
            const int step = (gridRect.width() - 1) / static_cast<int>(xLabels.size() - 1);
            auto place = [&](int k) {
                if (logarithmic)
                    return gridRect.left() + k * step;
                return std::min(gridRect.right(),
                                gridRect.left() + nearestInt((xLabels[k].toDouble() - firstMark) * scale));
            };
            for (qsizetype k = 1; k < xLabels.size() && !overlap; ++k) {
                const int xk = place(static_cast<int>(k));
                const int xp = place(static_cast<int>(k - 1));
                const int gap = logarithmic ? std::max(1, fm.horizontalAdvance(QLatin1Char(' '))) : 1;
                overlap = xk - fm.horizontalAdvance(xLabels[k]) - 1 <= xp + gap;
            }
        }
        // The marks of an ordinate stand (grid height - 1) / n pixels apart, as they are painted. The fonts are
        // sized for ten intervals; on more (the options dialog offers up to 99) the texts ran into each other, so
        // the marks keep two blank rows between them as the abscissa's keep two pixels.
        if (!overlap && gridHeight > minGridHeight) {
            for (const PlotAxis& axis : std::as_const(ordinates)) {
                if (axis.plot && axis.plot->visible && axis.labels().size() > 1 &&
                    (gridHeight - 1) / axis.intervalCount() <= m.hm + 2) {
                    overlap = true;
                    break;
                }
            }
        }
        const bool tooNarrow = gridWidth <= minGridWidth && xLabels.size() >= 2;
        if (!overlap && !tooNarrow) {
            success = true;
            break;
        }
        const bool canShrinkTitles = !titlesFontSizeFixed && titlesFont.pointSize() > 1;
        const bool canShrinkMarks = !marksFontSizeFixed && marksFont.pointSize() > 1;
        if ((titlesFontSizeFixed && marksFontSizeFixed) || (!titlesFontSizeFixed && !canShrinkTitles) ||
            (!marksFontSizeFixed && !canShrinkMarks))
            break;
        if (!titlesFontSizeFixed)
            titlesFont.setPointSize(titlesFont.pointSize() - 1);
        if (!marksFontSizeFixed)
            marksFont.setPointSize(marksFont.pointSize() - 1);
    }

    if (success) {
        if (gridRect.height() < minGridHeight) {
            gridRect.setHeight(minGridHeight);
            proposed = QSize(minimumWidth(), 2 * margin + gridRect.height() + m.hm + m.bottomHeight + 3);
        }
    } else {
        bool widthRaised = false;
        bool heightRaised = false;
        if (gridRect.width() < minGridWidth) {
            gridRect.setWidth(minGridWidth);
            widthRaised = true;
        }
        if (gridRect.height() < minGridHeight) {
            gridRect.setHeight(minGridHeight);
            heightRaised = true;
        }
        if (widthRaised || heightRaised) {
            proposed =
                QSize(widthRaised ? gridRect.width() + axesWidth + 2 * margin - 11 : minimumWidth(),
                      heightRaised ? m.bottomHeight + gridRect.height() + m.hm + 2 * margin + 3 : minimumHeight());
        }
    }

    const int xIntervals = abscissa.intervalCount();
    const int yIntervals = ordinates.first().intervalCount();
    int d = static_cast<int>(std::min<unsigned int>(gridDensity, 1000));
    while (d != 0) {
        const int nx = d * xIntervals;
        const int ny = d * yIntervals;
        const int cellW = (gridRect.width() - 1) / nx;
        const int cellH = (gridRect.height() - 1) / ny;
        if (cellW > 1 && cellH > 1) {
            gridRect.setSize(QSize(nx * cellW + 1, ny * cellH + 1));
            break;
        }
        --d;
    }
    effectiveGridDensity = d;
    if (d == 0) {
        effectiveGridDensity = gridDensity != 0 ? 1 : 0;
        const int cellW = (gridRect.width() - 1) / xIntervals;
        const int cellH = (gridRect.height() - 1) / yIntervals;
        gridRect.setSize(QSize(std::max(cellW, 2) * xIntervals + 1, std::max(cellH, 2) * yIntervals + 1));
        if (cellW < 2 || cellH < 2)
            proposed = QSize(axesWidth - 11 + 2 * margin + gridRect.width(),
                             2 * margin + gridRect.height() + m.hm + m.bottomHeight + 3);
    }

    if (proposed.isValid() && !proposed.isEmpty())
        emit minimumSizeChanged(proposed);
    emit gridRectChanged(gridRect);
    plotImage = QImage(gridRect.size(), QImage::Format_RGB32);
    plotImageValid = false;
}

void GraphView::resizeEvent(QResizeEvent* event)
{
    event->accept();
    updateLayout(event->size());
    horShift = vertShift = 0;
}
