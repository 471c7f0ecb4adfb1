// The monitor picture under the mouse: zooming, panning and dragging the axes, the wheel and the tool cursors.
#include "shell/monitors/window/Monitor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QApplication>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>

#include <cctype>
#include <filesystem>
#include <optional>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/saFile.h"
#include "model/variables/dmsSensor.h"
#include "project/ResultsHistory.h"
#include "shell/monitors/core/CurveSet.h"
#include "shell/journal/TableEditor.h"
#include "shell/monitors/window/CurveTransfer.h"
#include "shell/monitors/window/FunctionMonitor.h"
#include "shell/monitors/window/MonitorSettings.h"
#include "shell/monitors/window/PictureExport.h"
#include "shell/monitors/window/PlotterHooks.h"
#include "plotter/Window.h"
#include "shell/journal/JournalFrames.h"
#include "shell/objmenu/ObjectLists.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/objmenu/SmallDialogs.h"
#include "shell/tree/ObjectImages.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/ShellRunServices.h"
#include "shell/StoreHistoryModel.h"
#include "shell/vdManager_5s.h"
#include "shell/monitors/window/MonitorInternal.h"

namespace vdmon {
using namespace monitors;
using namespace monitor_internal;

namespace {
// Stand-ins for the tool cursors of the resource library.
Qt::CursorShape CursorShape(int resource)
{
    switch (resource) {
    case 212: return Qt::CrossCursor;         // zoom in
    case 215: return Qt::PointingHandCursor;  // zoom out
    case 300: return Qt::SizeVerCursor;       // over a value axis strip
    case 302: return Qt::SizeHorCursor;       // over the argument strip
    case 211: return Qt::SizeAllCursor;       // panning
    case 303: return Qt::SplitVCursor;        // dragging a value axis
    case 304: return Qt::SplitHCursor;        // dragging the argument axis
    default: return Qt::ArrowCursor;
    }
}
}  // namespace

void MonitorWindow::dragStep(const QPoint& at)
{
    TableDiagram& d = *monitor_->diagram;
    int pos, max, min, page, step;
    bool moved = false;
    auto horizontal = [&](int threshold) {
        d.ArgumentScrollState(pos, max, min, page, step);
        if (at.x() < lastPoint_.x() - threshold && pos < max - page + 1) {
            d.ScrollArgumentRight();
            moved = true;
        } else if (at.x() > lastPoint_.x() + threshold && pos > 0) {
            d.ScrollArgumentLeft();
            moved = true;
        }
    };
    // The pointer's y counts down the picture, the values' up.
    auto vertical = [&](int threshold) {
        d.ValueScrollState(pos, max, min, page, step);
        if (at.y() < lastPoint_.y() - threshold && pos < max - page + 1) {
            d.ScrollCurrentValuesDown();
            moved = true;
        } else if (at.y() > lastPoint_.y() + threshold && pos > 0) {
            d.ScrollCurrentValuesUp();
            moved = true;
        }
    };
    if (dragState_ >= 0) {
        // One axis: the current curve's only.
        const bool all = !d.Options().currentCurveOnly;
        if (all)
            d.ToggleCurrentCurveOnly(false);
        vertical(d.ClassifyY(lastPoint_.y()) != 0 ? 0 : 10);
        if (all)
            d.ToggleCurrentCurveOnly(false);
    } else if (dragState_ == -1) {
        horizontal(d.ClassifyX(lastPoint_.x()) != 0 ? 0 : 10);
    } else if (dragState_ == kPanning) {
        const int threshold = d.IsInPlotArea(lastPoint_.x(), lastPoint_.y()) ? 10 : 0;
        horizontal(threshold);
        const bool only = d.Options().currentCurveOnly;
        if (only)
            d.ToggleCurrentCurveOnly(false);
        vertical(threshold);
        if (only)
            d.ToggleCurrentCurveOnly(false);
    }
    if (moved) {
        lastPoint_ = at;
        updateScrollBars();
        picture_->update();
    }
}

void MonitorWindow::wheelEvent(QWheelEvent* event)
{
    if (!monitor_->diagram)
        return;
    TableDiagram& d = *monitor_->diagram;
    d.SetBoxStart(lastPoint_.x(), lastPoint_.y());
    d.SetBoxEnd(lastPoint_.x(), lastPoint_.y());
    if (event->angleDelta().y() <= 0)
        d.ZoomInStep();
    else
        d.ZoomOutStep();
    updateScrollBars();
    picture_->update();
    event->accept();
}

int MonitorWindow::PictureCursor() const
{
    const TableDiagram* d = monitor_->diagram.get();
    if (!d)
        return 0;
    if (dragState_ >= 0)
        return 303;
    if (dragState_ == kPanning)
        return 211;
    if (dragState_ == -1)
        return 304;
    if (d->mouseMode == 3)
        return 212;
    if (d->mouseMode == 4)
        return 215;
    if (d->IsInPlotArea(lastPoint_.x(), lastPoint_.y()))
        return d->mouseMode == 1 ? 212 : (d->mouseMode == 2 ? 215 : 0);
    const int hit = d->AxisStripAt(lastPoint_.x(), lastPoint_.y());
    return hit >= 0 ? 300 : (hit == -1 ? 302 : 0);
}

bool MonitorWindow::carryCurveTransfer(const QMouseEvent& event)
{
    // A curve transfer: carried while the pointer moves, dropped by a left-button release onto the monitor under
    // the pointer.
    if (CurveTransferCode() == 0)
        return false;
    if (event.type() == QEvent::MouseMove) {
        CurveTransferCursor(event.modifiers(), event.buttons());
        return true;
    }
    if (event.type() == QEvent::MouseButtonRelease && event.button() == Qt::LeftButton) {
        // A drag ends over another window than the one that took the press; a menu transfer ends with a
        // click on the target.
        QWidget* under = CurveTransferCode() < 0 ? QApplication::widgetAt(event.globalPosition().toPoint()) : nullptr;
        DropCurveTransfer(under ? under : picture_);
        return true;
    }
    return false;
}

bool MonitorWindow::startCurveTransfer(const QMouseEvent& event)
{
    if (event.type() != QEvent::MouseButtonPress || event.button() != Qt::LeftButton ||
        !(event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
        return false;
    gCurrent = this;
    StartCurveTransfer(this, event.modifiers() & Qt::ControlModifier ? -2334 : -2336, event.modifiers(),
                       event.buttons());
    return true;
}

void MonitorWindow::pressOnPicture(monitors::TableDiagram& d, const QPoint& at)
{
    gCurrent = this;
    dragState_ = kIdle;
    const int hit = d.AxisStripAt(at.x(), at.y());
    if (hit >= 0) {
        d.SelectCurve(hit, nullptr, true);
        updateScrollBars();
    }
    if (markerMode == 1 || markerMode == 2) {
        pressPosition_ = at;
        d.SetBoxStart(at.x(), at.y());
        d.mouseMode = markerMode + 2;
    }
}

void MonitorWindow::followPointer(monitors::TableDiagram& d, const QPoint& at)
{
    if (dragState_ != kIdle) {
        dragStep(at);
        return;
    }
    lastPoint_ = at;
    picture_->setCursor(CursorShape(PictureCursor()));
    if (d.mouseMode != 3 && d.mouseMode != 4)
        return;
    // The rubber band between the press and the pointer, inside the plot area.
    const QRect plot = d.PlotAreaDevice();
    auto clamp = [&plot](QPoint p) {
        return QPoint(std::clamp(p.x(), plot.left(), plot.right()), std::clamp(p.y(), plot.top(), plot.bottom()));
    };
    const QRect band = QRect(clamp(pressPosition_), clamp(at)).normalized();
    if (!rubberBand_)
        rubberBand_ = new QRubberBand(QRubberBand::Rectangle, picture_);
    if (band.width() > 1 && band.height() > 1) {
        rubberBand_->setGeometry(band);
        rubberBand_->show();
    } else {
        rubberBand_->hide();
    }
}

void MonitorWindow::toggleAxisDrag(monitors::TableDiagram& d, const QPoint& at)
{
    // A middle-button release starts the drag of the axis (or of the plot) under the pointer, the
    // next one ends it.
    if (dragState_ != kIdle) {
        dragState_ = kIdle;
        updateScrollBars();
        return;
    }
    lastPoint_ = at;
    const int hit = d.AxisStripAt(at.x(), at.y());
    dragState_ = hit >= -1 ? hit : kIdle;
    if (hit >= 0) {
        d.SelectCurve(hit, nullptr, true);
        picture_->update();
    }
    if (d.IsInPlotArea(at.x(), at.y()))
        dragState_ = kPanning;
}

void MonitorWindow::finishZoomBox(monitors::TableDiagram& d, const QPoint& at)
{
    const bool zoomIn = d.mouseMode == 3;
    // On each axis the press lay inside the plot, or the pointer went to another side of it.
    const bool xOk = d.ClassifyX(pressPosition_.x()) == 0 || d.ClassifyX(at.x()) != d.ClassifyX(pressPosition_.x());
    const bool yOk = d.ClassifyY(pressPosition_.y()) == 0 || d.ClassifyY(at.y()) != d.ClassifyY(pressPosition_.y());
    const bool draggedX = std::abs(at.x() - pressPosition_.x()) > 2;
    const bool draggedY = std::abs(at.y() - pressPosition_.y()) > 2;
    const int picture = zoomIn ? zoomInPicture : zoomOutPicture;
    const int variant = picture - (zoomIn ? 8 : 11);  // 0 both axes, 1 the argument, 2 the values
    const bool dragged = variant == 0 ? draggedX && draggedY : (variant == 1 ? draggedX : draggedY);
    const bool click = !draggedX && !draggedY && d.IsInPlotArea(at.x(), at.y());
    if (rubberBand_)
        rubberBand_->hide();
    if (!xOk || !yOk || (!dragged && !click)) {
        // No zoom: the tool stays armed.
        d.mouseMode = zoomIn ? 1 : 2;
        return;
    }
    d.SetBoxEnd(at.x(), at.y());
    if (dragged) {
        if (variant == 1)
            zoomIn ? d.ZoomInBoxX() : d.ZoomOutBoxX();
        else if (variant == 2)
            zoomIn ? d.ZoomInBoxY() : d.ZoomOutBoxY();
        else
            zoomIn ? d.ZoomInBox() : d.ZoomOutBox();
    } else if (variant == 1) {
        zoomIn ? d.ZoomArgumentIn() : d.ZoomArgumentOut();
    } else if (variant == 2) {
        DiagramOptions& o = d.Options();
        o.currentCurveOnly = !o.currentCurveOnly;
        zoomIn ? d.ZoomValuesIn(!o.currentCurveOnly) : d.ZoomValuesOut(!o.currentCurveOnly);
        o.currentCurveOnly = !o.currentCurveOnly;
    } else {
        zoomIn ? d.ZoomInStep() : d.ZoomOutStep();
    }
    // A zoom tool serves one zoom.
    d.mouseMode = 0;
    markerMode = 0;
    updateToolBar();
    updateScrollBars();
    picture_->update();
}

void MonitorWindow::fitAxisUnder(monitors::TableDiagram& d, const QPoint& at)
{
    const int hit = d.AxisStripAt(at.x(), at.y());
    if (hit >= 0)
        d.FitCurrentCurve();
    else if (hit == -1)
        d.FitArgument();
    else
        return;
    updateScrollBars();
    picture_->update();
}

void MonitorWindow::PictureMouse(const QMouseEvent& event)
{
    if (carryCurveTransfer(event))
        return;
    if (!monitor_->diagram)
        return;
    if (startCurveTransfer(event))
        return;
    TableDiagram& d = *monitor_->diagram;
    const QPoint at = event.position().toPoint();
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        if (event.button() == Qt::LeftButton)
            pressOnPicture(d, at);
        return;
    case QEvent::MouseMove: followPointer(d, at); return;
    case QEvent::MouseButtonRelease:
        if (event.button() == Qt::MiddleButton) {
            toggleAxisDrag(d, at);
            return;
        }
        dragState_ = kIdle;
        if (event.button() == Qt::LeftButton && (d.mouseMode == 3 || d.mouseMode == 4))
            finishZoomBox(d, at);
        return;
    case QEvent::MouseButtonDblClick:
        if (event.button() == Qt::LeftButton)
            fitAxisUnder(d, at);
        return;
    default: return;
    }
}

}  // namespace vdmon
