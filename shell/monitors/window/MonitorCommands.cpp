// The monitor window's commands: the command handler, the context menu and the keys.
#include "shell/monitors/window/Monitor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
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

namespace {

// Shared by every monitor window and built on first use. It stays empty until
// SetMonitorCommandHandler fills it, so OnCommand tests it before calling.
MonitorCommandHandler& commandHandler()
{
    static MonitorCommandHandler handler;
    return handler;
}

// MakeMenu reads this list each time it builds a menu, so a new list shows from the next menu on.
std::vector<std::pair<int, std::string>>& handlerItems()
{
    static std::vector<std::pair<int, std::string>> items;
    return items;
}

}  // namespace

// Both values are replaced, not merged with the earlier ones. An item whose id has its own case in
// OnCommand, or lies in its zoom ranges, runs that command and does not reach the handler.
void SetMonitorCommandHandler(MonitorCommandHandler handler, std::vector<std::pair<int, std::string>> menuItems)
{
    commandHandler() = std::move(handler);
    handlerItems() = std::move(menuItems);
}

// The menu actions and the copy keys end here. True means the id was taken, even if nothing
// happened because there is no diagram or the user cancelled. False comes back when no case
// matches and no handler is installed; otherwise the handler's own answer is returned.
bool MonitorWindow::OnCommand(int id)
{
    monitor& m = *monitor_;
    switch (id) {
    case 2301:
        gCurrent = this;
        if (RunMonitorRangeDialog(*this))
            updateScrollBars();
        return true;
    case 2302:
        if (vdShell_0E* shell = vdShell_0E::Instance())
            shell->Broadcast(6041, 0, 0);
        return true;
    // Taken without any action, so this id does not fall through to the installed handler.
    case 2303: return true;
    case 2304:
        // From the menu: the sheet opens on the pen page.
        if (RunMonitorPropertySheet(*this, 0))
            updateScrollBars();
        return true;
    case 1315: SaveMonitorPicture(*this); return true;
    case 2321:
        // The diagram's own table in a table editor titled as the window (nothing for a table of no columns);
        // the diagram's names are UTF-8.
        if (m.diagram)
            vdjournal::OpenTableEditor(static_cast<Table&>(*m.diagram), fromUtf8(windowTitle().toStdString()), nullptr,
                                       ColumnNameText::Utf8);
        return true;
    case 2327:
        if (m.diagram)
            RunTableArrayDialog(*this);
        return true;
    case 2326: SaveAllMonitorPictures(); return true;
    case 2334:
    case 2335:
    case 2336:
    case 2337:
        // Tested here as well as in MakeMenu, because the id may arrive without the menu. The four
        // ids share one start, which receives the id and the keys and mouse buttons held at this
        // moment.
        if (CountMonitorsWithData() >= 2)
            StartCurveTransfer(this, id, QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons());
        return true;
    case 2319: CloseMonitor(); return true;
    case 2320: CloseProjectMonitors(); return true;
    case 2324: CopyPictureToClipboard(*this, true); return true;
    case 2328:
        scrollBarsHidden_ = !scrollBarsHidden_;
        LayOut();
        return true;
    case 2329:
        barHidden_ = !barHidden_;
        LayOut();
        return true;
    case 2333: {
        // A table file chosen in the file dialog; another extension is refused (message 22) and the dialog
        // comes again.
        vdShell_0E* shell = vdShell_0E::Instance();
        if (!shell || !m.diagram)
            return true;
        std::string title, filterName, wrong;
        shell->LoadMessage(25, title);
        shell->LoadMessage(26, filterName);
        // The loop ends when the choice is empty or a table file has been imported.
        for (;;) {
            const std::string chosen = shell->ChooseFile({}, filterName + "|*.tbl", 1, title);
            if (chosen.empty())
                return true;
            // Only the last extension counts and case is ignored: "DATA.TBL" gives ".tbl" and
            // passes, "data.tbl.txt" gives ".txt" and is refused.
            std::string extension = std::filesystem::path(toUtf8(chosen)).extension().string();
            // The unsigned char parameter matters: std::tolower is undefined for negative values
            // other than EOF, and bytes of non-ASCII text are negative where char is signed.
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (extension == ".tbl") {
                ImportTableIntoMonitor(*this, chosen);
                return true;
            }
            QApplication::beep();
            vdShell_0E::MessageBoxWithCaption(shell->LoadMessage(22, wrong), kBoxOk | kBoxIconWarning, 25);
        }
    }
    case 2325: {
        // The picture's size in pixels; the window grows by the scroll bars and the bar around it.
        objmenu::WindowSizeRequest request{picture_->width(), picture_->height(), picture_->width(),
                                           picture_->height()};
        objmenu::CustomWindowSizeDialog dialog(request, this);
        if (vdwin::runModal(dialog) != QDialog::Accepted || request.width < 1 || request.height < 1)
            return true;
        int w = request.width;
        int h = request.height;
        // From here w and h stand for this whole widget, not the picture alone. Bars that are
        // hidden take no room and are not added.
        if (!scrollBarsHidden_) {
            w += kScrollBarSize;
            h += kScrollBarSize;
        }
        if (!barHidden_)
            h += bar_->sizeHint().height() + 2;
        QWidget* outer = outerWindow();
        // The difference between the outer window and this widget is the frame, and it is kept.
        // With an outer width of 420, a widget width of 400 and w = 600, the outer window becomes
        // 420 - 400 + 600 = 620 wide.
        outer->resize(outer->width() - width() + w, outer->height() - height() + h);
        return true;
    }
    case 2338:
        if (m.diagram) {
            m.diagram->RememberScales();
            m.Redraw();
            updateScrollBars();
        }
        return true;
    case 2339:
        // The same condition enables the menu entry; with neither remembered scales nor a saved
        // zoom there is nothing to swap.
        if (m.diagram && (m.diagram->homeScales || m.diagram->zoomSaved)) {
            m.diagram->ToggleRememberedScales();
            m.Redraw();
            updateScrollBars();
        }
        return true;
    default: break;
    }
    // The zoom tools of the drop-down menus: 2501-2503 zoom in, 2401-2403 zoom out.
    if ((id >= 2501 && id <= 2503) || (id >= 2401 && id <= 2403)) {
        // The range test above leaves two groups, so one comparison tells them apart. The offset
        // in the group picks the picture: 2502 gives 9, 2402 gives 12.
        if (id >= 2501)
            zoomInPicture = 8 + (id - 2501);
        else
            zoomOutPicture = 11 + (id - 2401);
        // While a rectangle is dragged only the variant changes.
        if (m.diagram && (m.diagram->mouseMode == 3 || m.diagram->mouseMode == 4))
            return true;
        // Set even without a diagram; a diagram, if present, takes the same mode.
        markerMode = id >= 2501 ? 1 : 2;
        if (m.diagram)
            m.diagram->mouseMode = markerMode;
        updateToolBar();
        return true;
    }
    if (commandHandler())
        return commandHandler()(*this, id);
    return false;
}

// Built anew from the present state for each opening, so check marks and greyed entries need no
// later updating. The caller must see to the deletion, or the parent does it when it is destroyed.
QMenu* MonitorWindow::MakeMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName("MonitorMenu");
    // Literals here are UTF-8 and go through the code page before qt. The id is captured by value
    // because the action outlives this call. The action is returned so that the caller can disable
    // it or make it checkable.
    auto add = [&](int id, const char* text) {
        QAction* action = menu->addAction(qt(fromUtf8(text)));
        action->setData(id);
        QObject::connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        return action;
    };
    add(2301, "Диапазоны и единицы...");
    add(2302, "Обновить");
    add(2304, "Свойства...");
    menu->addSeparator();
    add(2324, "Копировать рисунок");
    add(2325, "Размер рисунка...");
    add(1315, "Сохранить рисунок...");
    add(2321, "Таблица...");
    add(2327, "Добавленные таблицы...")->setEnabled(monitor_->diagram && !monitor_->diagram->Tables().empty());
    add(2326, "Сохранить рисунки всех мониторов...");
    add(2333, "Добавить таблицу из файла...");
    menu->addSeparator();
    if (!handlerItems().empty()) {
        for (const auto& [id, text] : handlerItems()) {
            QAction* action = menu->addAction(qt(text));
            action->setData(id);
            // The init capture copies the id: C++17 does not allow a plain capture of a structured
            // binding, and the copy stays valid if the item list is replaced while the menu is
            // open.
            QObject::connect(action, &QAction::triggered, this, [this, id = id] { OnCommand(id); });
        }
        menu->addSeparator();
    }
    QAction* scrolls = add(2328, "Полосы прокрутки");
    scrolls->setCheckable(true);
    // The flag stores "hidden" while the mark means "shown", hence the negation.
    scrolls->setChecked(!scrollBarsHidden_);
    QAction* bar = add(2329, "Панель инструментов");
    bar->setCheckable(true);
    bar->setChecked(!barHidden_);
    menu->addSeparator();
    add(2338, "Запомнить шкалы");
    QAction* swap = add(2339, "Запомненные шкалы");
    swap->setCheckable(true);
    swap->setEnabled(monitor_->diagram && (monitor_->diagram->homeScales || monitor_->diagram->zoomSaved));
    // The entry may be enabled but unchecked, when there are home scales and no saved zoom.
    swap->setChecked(monitor_->diagram && monitor_->diagram->zoomSaved);
    menu->addSeparator();
    // The transfers need a second monitor with rows.
    const bool transfers = CountMonitorsWithData() >= 2 && monitor_->diagram;
    const char* transferTexts[4] = {"Копировать текущую кривую", "Копировать все кривые", "Перенести текущую кривую",
                                    "Перенести все кривые"};
    // The order of the texts must follow the command ids: k = 2 is 2336, moving the current curve.
    for (int k = 0; k < 4; ++k)
        add(2334 + k, transferTexts[k])->setEnabled(transfers);
    menu->addSeparator();
    add(2319, "Закрыть");
    add(2320, "Закрыть все мониторы");
    // A minimised monitor offers only closing.
    const QWidget* outer = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Inside an MDI area it is the subwindow that gets minimised, so its state is asked first.
    // This pass must stay last, since an entry added after it would remain enabled.
    if ((outer ? outer : this)->isMinimized())
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->data().toInt() != 2319 && action->data().toInt() != 2320)
                action->setEnabled(false);
    return menu;
}

void MonitorWindow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = MakeMenu(this);
    // popup returns at once, so the menu cannot live on the stack and deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void MonitorWindow::keyReleaseEvent(QKeyEvent* event)
{
    monitor& m = *monitor_;
    const bool control = event->modifiers() & Qt::ControlModifier;
    // The copy keys and Escape are handled before the diagram test, so they also work in a monitor
    // without one.
    if (control && (event->key() == Qt::Key_Insert || event->key() == Qt::Key_C)) {
        OnCommand(2324);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        CancelCurveTransfer();
        return;
    }
    if (!m.diagram) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    TableDiagram& d = *m.diagram;
    switch (event->key()) {
    case Qt::Key_Tab:
        // The count includes the argument column, so more than 2 means at least two curves. With
        // fewer the key is swallowed without effect.
        if (d.separateAxes && d.GetDiagramColumnCount() > 2) {
            d.SelectNextCurve(nullptr);
            m.Redraw();
        }
        return;
    case Qt::Key_Delete:
        // The same limit keeps Delete from removing the last curve.
        if (d.separateAxes && d.GetDiagramColumnCount() > 2) {
            // Curves count from 0 but the monitor's columns have the argument at 0, hence the + 1
            // below. The index is read once so that both removals mean the same curve.
            const int current = d.Options().currentCurve;
            // Unbinds the sensor and shifts the later columns, matching the diagram's removal that
            // follows. Deleting curve 0 of two sets column 1 to -1 and turns column 2 into 1, so
            // AppendPoint still writes each value to its own curve. A column without a sensor is
            // not found here, and only the diagram changes.
            m.RemoveCurve(current + 1);
            d.RemoveCurve(current);
            m.Redraw();
            updateScrollBars();
        }
        return;
    default: QWidget::keyReleaseEvent(event);
    }
}

}  // namespace vdmon
