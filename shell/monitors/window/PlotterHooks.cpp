#include "shell/monitors/window/PlotterHooks.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "plotter/Callbacks.h"
#include "plotter/Window.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"
#include "shell/vdManager_5s.h"

namespace vdmon {

namespace {

bool hasProject() { return vdManager_5s::Current() && vdManager_5s::Current()->Store(); }

}  // namespace

bool PlotterUnitsEqual(const std::string& units1, const std::string& units2)
{
    Unit a;
    Unit b;
    if (!parseUnit(a, units1) || !parseUnit(b, units2))
        return false;
    return a.exponents == b.exponents && a.factor == b.factor;
}

bool PlotterConvertValue(double value, const std::string& fromUnits, const std::string& toUnits, double& result)
{
    if (!hasProject())
        return false;
    Unit to;
    Unit from;
    if (!parseUnit(to, toUnits) || !parseUnit(from, fromUnits) || to.factor == 0)
        return false;
    if (from.exponents != to.exponents)
        return false;
    result = value * from.factor / to.factor;
    return true;
}

bool PlotterCheckUnits(const std::string& name, const std::string& units, std::string& message)
{
    message.clear();
    dmsObjectStore* store = hasProject() ? vdManager_5s::Current()->Store() : nullptr;
    assembly* root = store ? store->Root() : nullptr;
    // The library names the curve in UTF-8, as its fields show it; the model keeps its names in the code page.
    dmsPassport* object = root ? static_cast<dmsPassport*>(root)->FindChild(fromUtf8(name)) : nullptr;
    if (!object)
        return false;
    Unit parsed;
    if (!parseUnit(parsed, units)) {
        notifyLastMessage();
        return false;
    }
    Unit own;
    const bool hasUnit = object->GetUnit(own);
    if (hasUnit && own.exponents == parsed.exponents)
        return true;
    std::string ownText;
    std::string parsedText;
    if (hasUnit)
        formatUnit(own, ownText);
    formatUnit(parsed, parsedText);
    logError(5, 12);
    addMessageArg(ownText);
    addMessageArg(parsedText);
    notifyLastMessage();
    return false;
}

void PlotterResizeRequest(vdPlotter::Window* window, int width, int height)
{
    QWidget* view = window ? window->view() : nullptr;
    QWidget* parent = view ? view->parentWidget() : nullptr;
    if (!parent)
        return;
    // The frame around the client area keeps its size.
    QWidget* outer =
        parent->parentWidget() && parent->parentWidget()->inherits("QMdiSubWindow") ? parent->parentWidget() : parent;
    outer->resize(width + (outer->width() - parent->width()), height + (outer->height() - parent->height()));
}

namespace {

// The library's dialogs are child windows of its plotting window, which sits inside the frame: a Qt window
// follows the enabled state of its parent, so with the frame disabled they would open disabled and could be
// neither used nor closed. While the frame's windows are disabled for a library dialog, every dialog that shows
// (the library's own and the message boxes it opens from them) is enabled as it appears.
class LibraryDialogsKeeper : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow() && !dialog->isEnabled())
                dialog->setEnabled(true);
        return false;
    }
};

struct LibraryModalState {
    int depth = 0;
    LibraryDialogsKeeper* keeper = nullptr;
};

LibraryModalState& libraryModal()
{
    static LibraryModalState state;
    return state;
}

}  // namespace

void PlotterModalDialogOpening()
{
    LibraryModalState& state = libraryModal();
    if (state.depth++ == 0 && qApp) {
        state.keeper = new LibraryDialogsKeeper;
        state.keeper->setParent(qApp);
        qApp->installEventFilter(state.keeper);
    }
    for (QWidget* top : QApplication::topLevelWidgets())
        if (!top->inherits("QDialog"))
            top->setEnabled(false);
}

void PlotterModalDialogClosed()
{
    LibraryModalState& state = libraryModal();
    if (state.depth > 0 && --state.depth == 0 && state.keeper) {
        delete state.keeper;
        state.keeper = nullptr;
    }
    for (QWidget* top : QApplication::topLevelWidgets())
        top->setEnabled(true);
}

vdPlotter::Window* PlotterCreateGraphWindow(const std::string& argumentName, const std::string& curveName)
{
    // A graph monitor over an empty table: the library fills the graph itself, so the names need not be the
    // model's.
    MonitorWindow* kept = CurrentMonitor();
    vdFrameWindow* frame = vdFrameWindow::instance();
    QMdiArea* area = frame ? frame->mdiClient() : nullptr;
    vdPlotter::Window* plotter = nullptr;
    if (area) {
        auto* window = new MonitorWindow({}, argumentName, {curveName});
        window->Monitor()->graphsEnabled = false;
        QMdiSubWindow* sub = AddMonitorSubWindow(window, area);
        if (window->MakePlotter()) {
            plotter = window->Plotter();
            plotter->recreateAxes(argumentName, {}, {}, {curveName}, {std::string()});
        } else {
            sub->close();
        }
    }
    if (!plotter) {
        std::string text;
        if (vdShell_0E* shell = vdShell_0E::Instance())
            shell->LoadMessage(16, text);
        vdShell_0E::MessageBoxWithCaption(text, kBoxOk | kBoxIconError, 44);
    }
    SetCurrentMonitor(kept);
    return plotter;
}

void InstallPlotterHooks()
{
    using vdPlotter::Callbacks;
    Callbacks::setModalDialogAboutToOpenFuncPtr(&PlotterModalDialogOpening);
    Callbacks::setModalDialogClosedFuncPtr(&PlotterModalDialogClosed);
    Callbacks::setWindowResizeRequestFuncPtr(&PlotterResizeRequest);
    Callbacks::setIsCorrectUnitsFuncPtr(&PlotterCheckUnits);
    Callbacks::setConvertValueToNewUnitsFuncPtr(&PlotterConvertValue);
    Callbacks::setAreUnitsEqualFuncPtr(&PlotterUnitsEqual);
    Callbacks::setCreateSingleGraphWindowFuncPtr(&PlotterCreateGraphWindow);
}

}  // namespace vdmon
