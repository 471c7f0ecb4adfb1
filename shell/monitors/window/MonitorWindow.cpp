// The monitor window: its building, the picture and scroll bars laid out, closing and the frame's broadcasts.
#include "shell/monitors/window/Monitor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolBar>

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

MonitorWindow::MonitorWindow(const std::string& title, const std::string& argumentName,
                             const std::vector<std::string>& names, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("Monitor");
    picture_ = new MonitorPicture(this);
    monitor_ = std::make_unique<monitor>(picture_, title, argumentName, names);
    picture_->owner = monitor_.get();
    setWindowTitle(qt(monitor_->title));
    setFocusPolicy(Qt::StrongFocus);
    makeBar();
    hScroll_ = new QScrollBar(Qt::Horizontal, this);
    hScroll_->setObjectName("MonitorHScroll");
    vScroll_ = new QScrollBar(Qt::Vertical, this);
    vScroll_->setObjectName("MonitorVScroll");
    QObject::connect(hScroll_, &QScrollBar::valueChanged, this, [this](int value) {
        if (settingScroll_ || !monitor_->diagram)
            return;
        monitor_->diagram->ScrollArgumentTo(value);
        monitor_->Redraw();
        updateScrollBars();
    });
    // The vertical bar runs top down; the diagram's value positions count from the bottom.
    QObject::connect(vScroll_, &QScrollBar::valueChanged, this, [this](int value) {
        if (settingScroll_ || !monitor_->diagram)
            return;
        monitor_->diagram->ScrollValueTo(vScroll_->maximum() + vScroll_->minimum() - value);
        monitor_->Redraw();
        updateScrollBars();
    });
    monitor_->afterRedraw = [this] {
        placeScrollBars();
        updateToolBar();
    };
    gCurrent = this;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddBroadcastListener(this);
    AddRunFollower();
}

MonitorWindow::~MonitorWindow()
{
    RemoveRunFollower();
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
    picture_->owner = nullptr;
    monitor_->afterRedraw = nullptr;
    vdwin::dropWindowData(parentWidget(), monitor_.get());
}

QWidget* MonitorWindow::Picture() const { return picture_; }

void MonitorWindow::resizeEvent(QResizeEvent*) { LayOut(); }

namespace {
PlotterWindowMaker& PlotterMaker()
{
    static PlotterWindowMaker maker;
    return maker;
}
}  // namespace

void SetPlotterWindowMaker(PlotterWindowMaker maker) { PlotterMaker() = std::move(maker); }

bool MonitorWindow::MakePlotter()
{
    InstallPlotterHooks();
    vdPlotter::Window* window = PlotterMaker() ? PlotterMaker()(this) : vdPlotter::Window::create(this);
    if (!window)
        return false;
    if (monitor_->plotter)
        vdPlotter::Window::destroy(monitor_->plotter);
    monitor_->plotter = window;
    bar_->hide();
    picture_->hide();
    hScroll_->hide();
    vScroll_->hide();
    window->setVisible(true);
    LayOut();
    monitor_->FeedPlotter();
    return true;
}

void MonitorWindow::LayOut()
{
    const int w = width();
    const int h = height();
    if (monitor_->plotter) {
        if (QWidget* view = monitor_->plotter->view())
            view->setGeometry(0, 0, w, h);
        return;
    }
    int y = 0;
    if (!barHidden_) {
        const int barHeight = bar_->sizeHint().height();
        bar_->setGeometry(0, 0, w, barHeight);
        bar_->show();
        y = barHeight + 2;
    } else {
        bar_->hide();
    }
    int pw = w;
    int ph = h - y;
    if (!scrollBarsHidden_) {
        pw -= kScrollBarSize;
        ph -= kScrollBarSize;
    }
    hScroll_->setVisible(!scrollBarsHidden_);
    vScroll_->setVisible(!scrollBarsHidden_);
    picture_->setGeometry(0, y, std::max(pw, 1), std::max(ph, 1));
    monitor_->Redraw();
}

void MonitorWindow::placeScrollBars()
{
    if (scrollBarsHidden_ || !monitor_->diagram)
        return;
    // Along the plot area: under it at the bottom of the window, and right of it at the window's right edge.
    const QRect plot = monitor_->diagram->PlotAreaDevice();
    const int y = picture_->y();
    hScroll_->setGeometry(plot.left(), height() - kScrollBarSize, std::max(plot.width(), 1), kScrollBarSize);
    vScroll_->setGeometry(width() - kScrollBarSize, y + plot.top(), kScrollBarSize, std::max(plot.height(), 1));
    updateScrollBars();
}

void MonitorWindow::updateScrollBars()
{
    if (!monitor_->diagram)
        return;
    TableDiagram& d = *monitor_->diagram;
    settingScroll_ = true;
    int pos, max, min, page, step;
    d.ArgumentScrollState(pos, max, min, page, step);
    hScroll_->setRange(min, std::max(min, max - std::max(page, 1) + 1));
    hScroll_->setPageStep(std::max(page, 1));
    hScroll_->setSingleStep(std::max(step, 1));
    hScroll_->setValue(pos);
    d.ValueScrollState(pos, max, min, page, step);
    vScroll_->setRange(min, std::max(min, max - std::max(page, 1) + 1));
    vScroll_->setPageStep(std::max(page, 1));
    vScroll_->setSingleStep(std::max(step, 1));
    vScroll_->setValue(vScroll_->maximum() + vScroll_->minimum() - pos);
    settingScroll_ = false;
}

QImage MonitorWindow::PictureImage() const
{
    if (monitor_->diagram && !monitor_->diagram->BackingImage().isNull())
        return monitor_->diagram->BackingImage().copy();
    return picture_->grab().toImage();
}

QWidget* MonitorWindow::outerWindow()
{
    // Inside the MDI area the sub-window shows and hides, frame and all.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

void MonitorWindow::CloseMonitor()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->close();
    } else {
        setAttribute(Qt::WA_DeleteOnClose);
        close();
    }
}

void MonitorWindow::OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    monitor& m = *monitor_;
    // Another project's broadcasts are not this monitor's.
    if (m.manager && vdManager_5s::Current() != m.manager)
        return;
    switch (message) {
    case 6024:
    case 6028:
    case 6030:
        if (message == 6028 && !wParam) {
            outerWindow()->show();
            ShowMonitorMenu(true);
        }
        if (!m.RebuildGraphs(m.diagram != nullptr))
            CloseMonitor();
        break;
    case 6026:
    case 6029:
        if (!m.graphsEnabled)
            break;
        m.SaveCurveState();
        if (message == 6029) {
            if (m.closeOnBroadcast)
                CloseMonitor();
            else if (!wParam)
                outerWindow()->hide();
        }
        break;
    case 6025: CloseMonitor(); break;
    case 6033: {
        auto* object = reinterpret_cast<dmsPassport*>(lParam);
        if (!object || !m.diagram)
            break;
        for (std::size_t i = 0; i < m.curveSensors.size(); ++i) {
            if (m.curveSensors[i] != object)
                continue;
            const int column = m.curveColumns[i];
            if (!modelFixed()) {
                // The monitor stays as it is; only the pointer goes, a later build resolves the names again.
                m.curveSensors[i] = nullptr;
                break;
            }
            if (i == 0 || m.diagram->GetDiagramColumnCount() <= 2) {
                CloseMonitor();
                return;
            }
            m.RemoveCurve(column);
            if (column > 0) {
                m.diagram->RemoveCurve(column - 1);
                m.Redraw();
            }
            break;
        }
        break;
    }
    case 6035:
    case 6036:
        // While recorded results are viewed, the frame marker moves to the frame wParam; outside that view 6036
        // adds a point as 6034 does.
        if (!modelFixed() || !m.diagram)
            break;
        if (m.manager && m.manager->resultsView) {
            m.diagram->DrawValueCursor(static_cast<std::int64_t>(wParam));
            if (picture_)
                picture_->update();
            break;
        }
        if (message == 6035)
            break;
        m.AppendPoint();
        break;
    case 6034:
        // Frames replayed in the results view are no new points, nor is a model state shown without a recorded
        // frame (a condition change's solve, the mode animation's phases): the rows stay those of the stored
        // frames, as a rebuild has them.
        if (!modelFixed() || (m.manager && m.manager->resultsView) || wParam != kRecordedFrame)
            break;
        // The first frame of a history that was empty (its results were deleted since the last run): the rows
        // of the earlier runs are no longer the history's, and the run's points start the table afresh.
        if (message == 6034 && m.diagram && m.diagram->RowCount() > 0 && m.manager)
            if (ResultsHistory* history = m.manager->History();
                history && history->enabled && history->FrameCount() == 1)
                m.SaveCurveState();
        m.AppendPoint();
        break;
    case 6041: m.ObjectChanged(reinterpret_cast<dmsPassport*>(lParam)); break;
    case 6045:
        // A picture of the diagram into another device (page composer, printer): wParam the device, lParam
        // the output target record.
        if (m.diagram && wParam && lParam) {
            m.diagram->SetOutputTarget(*reinterpret_cast<const EaselOutputTarget*>(lParam), 96.0);
            m.diagram->Paint(reinterpret_cast<QPaintDevice*>(wParam));
            m.diagram->ClearOutputTarget();
        }
        break;
    case 6046:
        // Rows of a monitor of tables are no stored frames.
        if (!m.graphsEnabled)
            break;
        if (wParam) {
            m.SaveCurveState();
            m.diagram.reset();
            m.RebuildGraphs(false);
        } else if (m.diagram) {
            // The first and the last deleted frame, 32 bits each, as the journal packs them.
            const auto [first, last] = vdjournal::UnpackDeletedRange(lParam);
            m.diagram->DeleteRecordRange(first, last);
            m.Redraw();
        }
        break;
    default: break;
    }
}

}  // namespace vdmon
