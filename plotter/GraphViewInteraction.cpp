// Graph view: hovering and clicking the axes, panning, zooming, grid density, whole-step shifts and
// the step counts that size the window's scroll bars.
#include "plotter/GraphView.h"
#include "plotter/Callbacks.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <limits>

unsigned int clampedStepCount(double steps)
{
    // The scroll bars hold three times the count in an int.
    constexpr double kMax = std::numeric_limits<int>::max() / 3;
    if (!(steps > 0.0))
        return 0;
    return static_cast<unsigned int>(std::min(std::ceil(steps), kMax));
}

namespace {

QCursor zoomCursor(int mode)
{
    const QString name =
        QStringLiteral(":/images/zoom_%1_cursor.png").arg(mode <= 3 ? QStringLiteral("in") : QStringLiteral("out"));
    const QPixmap pixmap(name);
    if (pixmap.isNull())
        return QCursor(Qt::CrossCursor);
    return QCursor(pixmap, -1, -1);
}

}  // namespace

QList<int> GraphView::verticalSet() const
{
    QList<int> set;
    if (applyToActivePlotOnly) {
        if (activeAxisIndex >= 0 && activeAxisIndex < ordinates.size())
            set.append(activeAxisIndex);
        return set;
    }
    // A frozen copy shares the scale of its live curve: each scale is listed once, by its first ordinate, so a
    // vertical step, zoom or shift moves it once (the copy moved it a second time: a band zoom went to a part
    // of the band, a step shifted by two).
    QList<const AxisScale*> scales;
    for (qsizetype i = 0; i < ordinates.size(); ++i) {
        const AxisScale* scale = ordinates[i].scale.get();
        if (scale && scales.contains(scale))
            continue;
        scales.append(scale);
        set.append(static_cast<int>(i));
    }
    return set;
}

void GraphView::keyRange(double& kmin, double& kmax) const
{
    kmin = std::numeric_limits<double>::infinity();
    kmax = -std::numeric_limits<double>::infinity();
    auto take = [&](const PlotAxis& axis) {
        if (axis.plot && axis.plot->keys && !axis.plot->keys->empty()) {
            kmin = std::min(kmin, axis.plot->keys->min);
            kmax = std::max(kmax, axis.plot->keys->max);
        }
    };
    if (applyToActivePlotOnly) {
        if (activeAxisIndex >= 0 && activeAxisIndex < ordinates.size())
            take(ordinates[activeAxisIndex]);
    } else {
        for (const PlotAxis& axis : ordinates)
            take(axis);
    }
}

void GraphView::dropHover()
{
    if (hoveredAxis != -2) {
        hoveredAxis = -2;
        unsetCursor();
        updateOutsideGrid();
    }
}

void GraphView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (dragging && zoomMode != 0) {
        lastMousePos = pos;
        renderPlotImage();
        if (rubberBand.topLeft().isNull()) {
            rubberBand = QRect(pos, QSize(0, 0));
        } else {
            invertRubberBand();
            rubberBand = QRect(rubberBandAnchor, pos).normalized().intersected(gridRect);
            invertRubberBand();
            update();
        }
        return;
    }
    if (dragging) {
        event->accept();
        bool moved = false;
        bool shiftedOrdinates = false;
        const QList<QString>& xLabels = abscissa.labels();
        horShift += pos.x() - lastMousePos.x();
        if (xLabels.size() >= 2 && pos.x() != lastMousePos.x()) {
            const int cell = gridRect.width() / static_cast<int>(xLabels.size() - 1);
            if (cell > 0) {
                const int k = horShift / cell;
                if (k != 0) {
                    abscissa.shiftBySteps(-k);
                    horShift -= k * cell;
                }
            }
            moved = true;
        }
        int reference = -1;
        for (qsizetype i = 0; i < ordinates.size(); ++i) {
            if (ordinates[i].intervalCount() > 0) {
                reference = static_cast<int>(i);
                break;
            }
        }
        if (reference >= 0) {
            vertShift += lastMousePos.y() - pos.y();
            const qsizetype labelCount = ordinates[reference].labels().size();
            if (pos.y() != lastMousePos.y() && labelCount >= 2) {
                const int cellV = gridRect.height() / static_cast<int>(labelCount - 1);
                if (cellV > 0) {
                    const int k = vertShift / cellV;
                    if (k != 0) {
                        const QList<int> set = verticalSet();
                        for (int i : set) {
                            if (i >= reference && ordinates[i].labels().size() >= 2)
                                ordinates[i].shiftBySteps(-k);
                        }
                        if (applyToActivePlotOnly)
                            propagateActiveRange();
                        vertShift -= k * cellV;
                        shiftedOrdinates = true;
                    }
                }
                moved = true;
            }
        }
        lastMousePos = pos;
        if (shiftedOrdinates)
            updateLayout(size());
        if (moved) {
            plotImageValid = false;
            update();
        }
        return;
    }
    if (gridRect.contains(pos)) {
        dropHover();
        if (zoomMode != 0)
            setCursor(zoomCursor(zoomMode));
        else
            setCursor(Qt::OpenHandCursor);
        return;
    }
    const QList<QString>& xLabels = abscissa.labels();
    if (ordinates.isEmpty() || xLabels.isEmpty()) {
        event->ignore();
        unsetCursor();
        dropHover();
        return;
    }
    const Measures m = measures();
    const QFontMetrics fm(marksFont, this);
    if (pos.x() >= gridRect.left() - fm.horizontalAdvance(xLabels.first()) && pos.x() <= gridRect.right() &&
        pos.y() >= gridRect.bottom() && pos.y() <= height() - margin) {
        event->accept();
        hoveredAxis = -1;
        setCursor(Qt::PointingHandCursor);
        updateOutsideGrid();
        return;
    }
    if (pos.x() >= margin && pos.x() <= gridRect.left() && pos.y() >= gridRect.top() - m.hm - 1 &&
        pos.y() <= height() - margin) {
        int left = margin;
        for (qsizetype p = 0; p < ordinates.size(); ++p) {
            const int k = ordinateAtPosition(static_cast<int>(p));
            if (k < 0 || k >= ordinates.size() || !ordinates[k].plot || !ordinates[k].plot->visible)
                continue;
            const PlotAxis& axis = ordinates[k];
            const int zone = m.ht + maxLabelWidth(axis) + lineWidth(axis) + m.gap80 + m.gap30 + 4;
            if (pos.x() >= left && pos.x() <= left + zone) {
                if (pos.y() <= gridRect.bottom()) {
                    event->accept();
                    hoveredAxis = k;
                    setCursor(Qt::PointingHandCursor);
                    updateOutsideGrid();
                    return;
                }
                break;
            }
            left += zone + 10;
        }
    }
    event->ignore();
    unsetCursor();
    dropHover();
}

void GraphView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    const QPoint pos = event->position().toPoint();
    lastMousePos = pos;
    if (gridRect.contains(pos)) {
        dragging = true;
        if (zoomMode != 0) {
            rubberBandAnchor = pos;
            return;
        }
        setCursor(Qt::ClosedHandCursor);
        dropHover();
        return;
    }
    if (hoveredAxis < 0)
        return;
    activeAxisIndex = hoveredAxis;
    if (!sameUnitsAxes.isEmpty()) {
        sameUnitsAxes.clear();
        for (qsizetype i = 0; i < ordinates.size(); ++i) {
            if (ordinates[i].hasSameUnits(ordinates[activeAxisIndex]))
                sameUnitsAxes.append(static_cast<int>(i));
        }
        if (sameUnitsAxes.size() < 2) {
            updateOutsideGrid();
            return;
        }
        propagateActiveRange();
        updateLayout(size());
        plotImageValid = false;
        update();
    } else {
        updateOutsideGrid();
    }
}

void GraphView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    dragging = false;
    if (cursor().shape() == Qt::ClosedHandCursor)
        setCursor(Qt::OpenHandCursor);
    if (zoomMode == 0 || rubberBandAnchor.isNull()) {
        rubberBand = QRect(0, 0, 0, 0);
        rubberBandAnchor = QPoint();
        return;
    }
    invertRubberBand();
    if (rubberBand.isEmpty()) {
        zoomStepAtCursor(zoomMode);
    } else {
        const QRect& g = gridRect;
        const QRect& b = rubberBand;
        if (g.width() > 0 && (zoomMode == 1 || zoomMode == 2 || zoomMode == 4 || zoomMode == 5)) {
            const double a = (b.left() - horShift - g.left()) / static_cast<double>(g.width());
            const double c = (b.right() - g.left() - horShift) / static_cast<double>(g.width());
            if (zoomMode == 1 || zoomMode == 2)
                abscissa.zoomToFractions(a, c);
            else
                abscissa.fitToFractions(a, c);
        }
        if (g.height() > 0 && (zoomMode == 1 || zoomMode == 3 || zoomMode == 4 || zoomMode == 6)) {
            const double a = (g.bottom() - b.bottom()) / static_cast<double>(g.height());
            const double c = (g.bottom() - b.top()) / static_cast<double>(g.height());
            for (int i : verticalSet()) {
                if (zoomMode == 1 || zoomMode == 3)
                    ordinates[i].zoomToFractions(a, c);
                else
                    ordinates[i].fitToFractions(a, c);
            }
            propagateActiveRange();
            updateLayout(size());
        }
        updateAbscissaStep();
        updateOrdinatesStep();
        plotImageValid = false;
        update(gridRect);
        updateOutsideGrid();
    }
    rubberBand = QRect(0, 0, 0, 0);
    rubberBandAnchor = QPoint();
}

void GraphView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    if (hoveredAxis != -2) {
        const int axis = hoveredAxis;
        hoveredAxis = -2;
        emit axisClicked(axis);
    }
}

void GraphView::leaveEvent(QEvent* event)
{
    event->accept();
    unsetCursor();
    if (hoveredAxis != -2) {
        hoveredAxis = -2;
        updateOutsideGrid();
    }
}

void GraphView::zoomStepAtCursor(int mode)
{
    if (mode == 0 || ordinates.isEmpty() || !gridRect.contains(mapFromGlobal(QCursor::pos())))
        return;
    if (mode == 1 || mode == 2)
        abscissa.zoomStep(false);
    else if (mode == 4 || mode == 5)
        abscissa.zoomStep(true);
    if (mode != 2 && mode != 5) {
        const bool outward = mode == 4 || mode == 6;
        for (int i : verticalSet())
            ordinates[i].zoomStep(outward);
        propagateActiveRange();
        updateLayout(size());
    }
    updateAbscissaStep();
    updateOrdinatesStep();
    plotImageValid = false;
    update();
}

void GraphView::changeGridDensity(unsigned int density)
{
    const QRect old = gridRect;
    gridDensity = density;
    updateLayout(size());
    plotImageValid = false;
    if (gridRect == old)
        update(gridRect);
    else
        update();
}

void GraphView::makeGridNormal()
{
    if (gridDensity == 1)
        return;
    if (gridDensity == 0)
        emit gridVisibilityChanged(true);
    changeGridDensity(1);
}

void GraphView::makeGridFiner()
{
    if (gridDensity == std::numeric_limits<unsigned int>::max())
        return;
    if (gridDensity == 0)
        emit gridVisibilityChanged(true);
    changeGridDensity(gridDensity + 1);
}

void GraphView::makeGridCoarser()
{
    if (gridDensity == 0)
        return;
    if (gridDensity == 1)
        emit gridVisibilityChanged(false);
    changeGridDensity(gridDensity - 1);
}

void GraphView::horShiftBy(int steps)
{
    abscissa.shiftBySteps(steps);
    plotImageValid = false;
    update();
}

void GraphView::vertShiftBy(int steps)
{
    for (int i : verticalSet())
        ordinates[i].shiftBySteps(steps);
    if (applyToActivePlotOnly)
        propagateActiveRange();
    updateLayout(size());
    plotImageValid = false;
    update();
}

void GraphView::enableRescaleToActive(bool yes)
{
    sameUnitsAxes.clear();
    if (yes && activeAxisIndex >= 0 && activeAxisIndex < ordinates.size()) {
        for (qsizetype i = 0; i < ordinates.size(); ++i) {
            if (ordinates[i].hasSameUnits(ordinates[activeAxisIndex]))
                sameUnitsAxes.append(static_cast<int>(i));
        }
    }
    propagateActiveRange();
    if (sameUnitsAxes.size() > 1) {
        updateLayout(size());
        plotImageValid = false;
        update();
    }
}

void GraphView::propagateActiveRange()
{
    if (activeAxisIndex < 0 || activeAxisIndex >= ordinates.size() || sameUnitsAxes.size() < 2)
        return;
    const PlotAxis& active = ordinates[activeAxisIndex];
    const auto [lo, hi] = active.range();
    const QString units = active.unitsOf();
    for (int i : std::as_const(sameUnitsAxes)) {
        if (i == activeAxisIndex || i < 0 || i >= ordinates.size())
            continue;
        double a = lo;
        double b = hi;
        vdPlotter::Callbacks::convertValueToNewUnits(lo, units, ordinates[i].unitsOf(), a);
        vdPlotter::Callbacks::convertValueToNewUnits(hi, units, ordinates[i].unitsOf(), b);
        ordinates[i].rebuild({a, b}, ordinates[i].intervalCount(), 0);
    }
}

void GraphView::updateAbscissaStep()
{
    unsigned int step = 0;
    if (!ordinates.isEmpty() && abscissa.labels().size() >= 2) {
        double kmin = 0.0;
        double kmax = 0.0;
        keyRange(kmin, kmax);
        const auto [lower, upper] = abscissa.range();
        if (kmin <= kmax)
            step = clampedStepCount(abscissa.intervalCount() * (kmax - kmin) / (upper - lower));
    }
    emit abscissaStepChanged(step);
}

void GraphView::updateOrdinatesStep()
{
    unsigned int step = 0;
    for (const PlotAxis& axis : std::as_const(ordinates)) {
        if (!axis.plot || axis.labels().size() <= 1 || axis.plot->values.empty())
            continue;
        const auto [lower, upper] = axis.range();
        step = std::max(step, clampedStepCount((axis.plot->values.max - axis.plot->values.min) * axis.intervalCount() /
                                               (upper - lower)));
    }
    emit ordinatesStepChanged(step);
}
