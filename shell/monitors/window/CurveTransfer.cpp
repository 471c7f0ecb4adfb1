/*
 * Carries copies of curve tables from one monitor window to another. StartCurveTransfer collects
 * the tables and MakeCurveTransfer keeps them in the single transfer that can exist at a time. An
 * event filter on the application then passes pointer and key events to CurveTransferCursor and
 * DropCurveTransfer. A negative code is a drag that lasts while its key and the left button are
 * held; a positive one stays until it is dropped or cancelled. CancelCurveTransfer ends both sorts
 * by freeing the tables, removing the filter and restoring the cursor.
 */
#include "shell/monitors/window/CurveTransfer.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "base/MessageLog.h"
#include "model/tables/Table.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/platform/FrameWindow.h"
#include "shell/vdShell_0E.h"

namespace vdmon {
using namespace monitors;

namespace {

struct Transfer {
    // Owned copies, so the source may change or close before the drop.
    std::vector<std::unique_ptr<TableD>> tables;
    // Becomes null when the window is destroyed, so it has to be tested before use at the drop.
    QPointer<MonitorWindow> source;
    // Serves only to recognise a drop onto the source itself and is not dereferenced, as the
    // diagram may be gone by then.
    TableDiagram* sourceDiagram = nullptr;
    int code = 0;
};

// A null pointer means that no transfer is under way.
std::unique_ptr<Transfer>& current()
{
    static std::unique_ptr<Transfer> transfer;
    return transfer;
}

// True while one override cursor of ours lies on Qt's stack, so that each set is matched by one
// restore.
bool cursorShown = false;

MonitorWindow* monitorOf(QWidget* window);

// The monitor whose window, frame or child the widget is (the MDI child under the pointer).
MonitorWindow* monitorUnder(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* m = dynamic_cast<MonitorWindow*>(w))
            return m;
        // The frame of an MDI child is a parent of its content, so a pointer on the frame has to
        // look down to the inner widget.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return dynamic_cast<MonitorWindow*>(sub->widget());
    }
    return nullptr;
}

// While a transfer lives, the pointer over any window of the program keeps or ends it (a drag whose key or
// button is let go ends), and a left-button release drops it onto the MDI child under the pointer: a monitor
// takes it, any other window cancels it. A monitor's picture handles the pointer itself.
class TransferWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWidgetType() || !current())
            return false;
        MonitorWindow* monitor = monitorUnder(widget);
        QWidget* picture = monitor ? monitor->Picture() : nullptr;
        // Skipping the picture and its children keeps one event from being handled both here and
        // there.
        if (picture && (widget == picture || picture->isAncestorOf(widget)))
            return false;
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            CurveTransferCursor(mouse->modifiers(), mouse->buttons());
            break;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The released key is up, whatever state the event reports.
            Qt::KeyboardModifiers keys = key->modifiers();
            if (key->key() == Qt::Key_Control)
                keys &= ~Qt::ControlModifier;
            else if (key->key() == Qt::Key_Shift)
                keys &= ~Qt::ShiftModifier;
            CurveTransferCursor(keys, QGuiApplication::mouseButtons());
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A menu's own release chose the transfer command.
            if (mouse->button() == Qt::LeftButton && !qobject_cast<QMenu*>(widget))
                DropCurveTransfer(monitor ? static_cast<QWidget*>(monitor) : widget);
            break;
        }
        default: break;
        }
        // The event is only observed and still reaches its widget.
        return false;
    }
};

TransferWatch* watch = nullptr;

void watchWindows(bool on)
{
    if (on && !watch && qApp) {
        watch = new TransferWatch;
        qApp->installEventFilter(watch);
    } else if (!on && watch) {
        qApp->removeEventFilter(watch);
        // A drop or a lost drag ends the transfer from inside this object's own eventFilter, so
        // deletion waits until control is back in the event loop.
        watch->deleteLater();
        watch = nullptr;
    }
}

void showCursor(int code)
{
    const int c = code < 0 ? -code : code;
    // Override cursors stack up, and this runs on every mouse move, so the previous one is taken
    // off first.
    if (cursorShown)
        QApplication::restoreOverrideCursor();
    QApplication::setOverrideCursor(QCursor(c == 2334 || c == 2335 ? Qt::DragCopyCursor : Qt::DragMoveCursor));
    cursorShown = true;
}

// A drag holds while its key or the left button is down.
bool dragHeld(int code, Qt::KeyboardModifiers keys, Qt::MouseButtons buttons)
{
    // Meant for negative codes: -2334 is held with Control, any other with Shift.
    const Qt::KeyboardModifier key = -code == 2334 ? Qt::ControlModifier : Qt::ShiftModifier;
    return (keys & key) && (buttons & Qt::LeftButton);
}

MonitorWindow* monitorOf(QWidget* window)
{
    // The climb stops at the MDI frame, so a frame passed in gives null; the event filter resolves
    // frames with monitorUnder before it drops.
    for (QWidget* w = window; w; w = w->parentWidget()) {
        if (auto* m = dynamic_cast<MonitorWindow*>(w))
            return m;
        if (qobject_cast<QMdiSubWindow*>(w))
            break;
    }
    return nullptr;
}

}  // namespace

int CountMonitorsWithData()
{
    vdFrameWindow* frame = vdFrameWindow::instance();
    QMdiArea* area = frame ? frame->mdiClient() : nullptr;
    if (!area)
        return 0;
    int count = 0;
    // A window counts only if it has a diagram whose column 0 holds rows.
    for (QMdiSubWindow* sub : area->subWindowList())
        if (auto* window = dynamic_cast<MonitorWindow*>(sub->widget()))
            if (window->Monitor() && window->Monitor()->diagram && window->Monitor()->diagram->ColumnRowCount(0) > 0)
                ++count;
    return count;
}

void CancelCurveTransfer()
{
    // Destroys the tables, so a Transfer pointer taken earlier is dangling after this call.
    // Without a transfer the whole function changes nothing.
    current().reset();
    watchWindows(false);
    if (cursorShown) {
        QApplication::restoreOverrideCursor();
        cursorShown = false;
    }
}

int CurveTransferCode() { return current() ? current()->code : 0; }

void MakeCurveTransfer(std::vector<std::unique_ptr<TableD>> tables, MonitorWindow* source, int code,
                       Qt::KeyboardModifiers keys, Qt::MouseButtons buttons)
{
    CancelCurveTransfer();
    auto transfer = std::make_unique<Transfer>();
    for (const auto& table : tables) {
        auto copy = std::make_unique<TableD>();
        *copy = *table;
        transfer->tables.push_back(std::move(copy));
    }
    transfer->source = source;
    transfer->sourceDiagram = source && source->Monitor() ? source->Monitor()->diagram.get() : nullptr;
    transfer->code = code;
    current() = std::move(transfer);
    // Only -2334 and -2336 exist as drags, and the key and button must already be down; otherwise
    // the transfer ends before a cursor or filter is set up.
    if (code < 0 && ((-code != 2334 && -code != 2336) || !dragHeld(code, keys, buttons))) {
        CancelCurveTransfer();
        return;
    }
    showCursor(code);
    watchWindows(true);
}

void StartCurveTransfer(MonitorWindow* window, int code, Qt::KeyboardModifiers keys, Qt::MouseButtons buttons)
{
    if (!window || !window->Monitor() || !window->Monitor()->diagram)
        return;
    TableDiagram& d = *window->Monitor()->diagram;
    // The stored curve number may lie outside the present curves, so it is clamped; a diagram
    // without curves gives 0.
    const int c = std::clamp<int>(d.Options().currentCurve, 0, std::max(d.CurveCount() - 1, 0));
    const int kind = code < 0 ? -code : code;
    std::vector<std::unique_ptr<TableD>> tables;
    if (kind == 2334 || kind == 2336) {
        auto table = std::make_unique<TableD>();
        // Curve c sits in column c + 1 because column 0 holds the arguments. The extracted table
        // has the curve in column 1, which takes the axis title as its name.
        d.ExtractColumnTable(*table, c + 1, false);
        table->SetColumnName(1, d.CurveAxis(c).title);
        tables.push_back(std::move(table));
    } else if (d.Tables().empty()) {
        // With no separate tables the diagram itself is the table, and only its TableD part is
        // copied.
        auto table = std::make_unique<TableD>();
        *table = static_cast<const TableD&>(d);
        if (table->ColumnCount() > 1)
            table->SetColumnName(1, d.CurveAxis(c).title);
        tables.push_back(std::move(table));
    } else {
        for (std::size_t i = 0; i < d.Tables().size(); ++i) {
            auto table = std::make_unique<TableD>();
            *table = *d.Tables()[i];
            // Tables can outnumber curves; the surplus ones use the last axis. With 3 tables and 2
            // curves, table 2 gets axis 1.
            const DiagramAxis& axis = d.CurveAxis(std::min<int>(int(i), std::max(d.CurveCount() - 1, 0)));
            for (int col = 1; col < table->ColumnCount(); ++col)
                table->SetColumnName(col, axis.title);
            tables.push_back(std::move(table));
        }
    }
    MakeCurveTransfer(std::move(tables), window, code, keys, buttons);
}

bool CurveTransferCursor(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons)
{
    Transfer* t = current().get();
    if (!t)
        return false;
    // Only drags depend on keys and buttons; a transfer with a positive code passes through and
    // just refreshes its cursor.
    if ((t->code == -2334 || t->code == -2336) && !dragHeld(t->code, keys, buttons)) {
        CancelCurveTransfer();
        return false;
    }
    showCursor(t->code);
    return true;
}

bool DropCurveTransfer(QWidget* window)
{
    // The result is false only when the argument units do not match; a cancelled drop also returns
    // true.
    MonitorWindow* target = monitorOf(window);
    if (!target) {
        CancelCurveTransfer();
        return true;
    }
    Transfer* t = current().get();
    if (!t)
        return true;
    TableDiagram* d = target->Monitor() ? target->Monitor()->diagram.get() : nullptr;
    // A graph monitor has no diagram to take the curves.
    if (!d || target->Plotter() || d == t->sourceDiagram || t->tables.empty()) {
        CancelCurveTransfer();
        return true;
    }
    const Unit none{};
    const Unit* theirs = t->tables.front()->ColumnUnit(0);
    const Unit* mine = d->GetDiagramColumnUnit(0);
    // Only the exponents of the two argument columns are compared, and a column without a unit
    // counts as a default Unit. The test comes before any table is added, so a refused drop leaves
    // the target as it was.
    if ((theirs ? *theirs : none).exponents != (mine ? *mine : none).exponents) {
        logError(3, 57);
        showMessageBox(kBoxIconError, nullptr);
        CancelCurveTransfer();
        return false;
    }
    for (auto& table : t->tables)
        UpdateDiagramFromTable(*d, *table, false, true);
    const int kind = t->code < 0 ? -t->code : t->code;
    MonitorWindow* source = t->source.data();
    // Kind 2336 moves one curve, so it leaves the source only after the target has taken its copy.
    // The monitor is told the column number, c + 1, and the diagram the curve number, c.
    if (kind == 2336 && source && source->Monitor() && source->Monitor()->diagram) {
        monitor& m = *source->Monitor();
        TableDiagram& s = *m.diagram;
        const int c = s.Options().currentCurve;
        m.RemoveCurve(c + 1);
        s.RemoveCurve(c);
        // With separate axes and just the argument column left there is nothing more to show, so
        // the window closes instead of being rebuilt.
        if (s.separateAxes && s.GetDiagramColumnCount() <= 1)
            source->CloseMonitor();
        else
            ResetColumns(s);
    } else if (kind == 2337 && source) {
        // Kind 2337 moves the whole content, so the source window goes as well.
        source->CloseMonitor();
    }
    target->LayOut();
    // Comes last because the code and the tables read above belong to the transfer that this
    // destroys.
    CancelCurveTransfer();
    return true;
}

}  // namespace vdmon
