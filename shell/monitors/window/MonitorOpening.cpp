// The open monitors: their sub-windows in the frame, the monitor menu and the openers of graph, table and
// result monitors.
#include "shell/monitors/window/Monitor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QAction>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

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

std::string ChooseArgumentUnitText(const std::string& oldText, const std::string& newText, const Unit& newUnit)
{
    Unit old;
    if (parseUnit(old, oldText) && old.exponents == newUnit.exponents && old.quantityCode == newUnit.quantityCode)
        return oldText;
    return newText;
}

bool ImportTableIntoMonitor(MonitorWindow& window, const std::string& path)
{
    monitor& m = *window.Monitor();
    if (!m.diagram)
        return false;
    vdShell_0E* shell = vdShell_0E::Instance();
    if (shell)
        shell->BeginWaitCursor();
    struct CursorBack {
        vdShell_0E* shell;
        ~CursorBack()
        {
            if (shell)
                shell->EndWaitCursor();
        }
    } cursorBack{shell};
    TableD table;
    saMapFile source(path);
    const std::uint64_t before = messageCount();
    if (!table.Read(source)) {
        // The reader has reported a wrong text itself; a file it could not open is told here (the message
        // names the file).
        if (messageCount() > before)
            showMessageBox(kBoxIconError, nullptr);
        return false;
    }
    const Unit* mine = m.diagram->GetDiagramColumnUnit(0);
    const Unit* theirs = table.ColumnUnit(0);
    const Unit none{};
    const Unit& a = mine ? *mine : none;
    const Unit& b = theirs ? *theirs : none;
    if (a.exponents != b.exponents || a.quantityCode != b.quantityCode) {
        logError(3, 57);
        showMessageBox(kBoxIconError, nullptr);
        return false;
    }
    // The file's names are code-page text; the diagram keeps its names in UTF-8.
    if (table.HasNames())
        for (std::int32_t c = 0; c < table.ValueColumnCount(); ++c)
            table.SetColumnName(c, toUtf8(table.Table::ColumnName(c)));
    TableDiagram& d = *m.diagram;
    UpdateDiagramFromTable(d, table, false, true);
    // The curves not fed from results carry one "*" more for each import.
    const int curves = d.separateAxes ? std::max(d.GetDiagramColumnCount() - 1, 0) : 1;
    auto& tables = d.Tables();
    for (int i = 0; i < curves && static_cast<std::size_t>(i) < tables.size(); ++i) {
        TableD& t = *tables[static_cast<std::size_t>(i)];
        if (!d.IsCurveLive(i) && t.ColumnCount() > 1)
            t.SetColumnName(1, t.ColumnName(1) + "*");
    }
    window.LayOut();
    return true;
}

MonitorWindow* CurrentMonitor() { return gCurrent.data(); }

void SetCurrentMonitor(MonitorWindow* window) { gCurrent = window; }

void CloseProjectMonitors()
{
    vdFrameWindow* frame = vdFrameWindow::instance();
    QMdiArea* area = frame ? frame->mdiClient() : nullptr;
    if (!area)
        return;
    std::vector<MonitorWindow*> closing;
    for (QMdiSubWindow* sub : area->subWindowList())
        if (auto* window = dynamic_cast<MonitorWindow*>(sub->widget()))
            if (!window->Monitor()->manager || window->Monitor()->manager == vdManager_5s::Current())
                closing.push_back(window);
    for (MonitorWindow* window : closing) {
        window->setEnabled(false);
        window->CloseMonitor();
    }
}

void SetMonitorsBackground(std::uint32_t colour)
{
    gBackground = colour & 0xffffff;
    vdFrameWindow* frame = vdFrameWindow::instance();
    QMdiArea* area = frame ? frame->mdiClient() : nullptr;
    if (!area)
        return;
    for (QMdiSubWindow* sub : area->subWindowList()) {
        if (auto* window = dynamic_cast<MonitorWindow*>(sub->widget())) {
            if (monitor* m = window->Monitor(); m->diagram) {
                m->diagram->SetBackgroundColor(static_cast<int>(*gBackground));
                m->Redraw();
            }
        } else if (auto* functions = dynamic_cast<FunctionMonitor*>(sub->widget())) {
            // The function monitors take the same background.
            functions->Canvas().SetBackgroundColor(static_cast<int>(*gBackground));
            functions->Paint();
        }
    }
}

std::uint32_t MonitorsBackground() { return gBackground.value_or(0xffffff); }

std::vector<MonitorWindow*> OpenMonitors()
{
    std::vector<MonitorWindow*> out;
    vdFrameWindow* frame = vdFrameWindow::instance();
    QMdiArea* area = frame ? frame->mdiClient() : nullptr;
    if (!area)
        return out;
    for (QMdiSubWindow* sub : area->subWindowList())
        if (auto* window = dynamic_cast<MonitorWindow*>(sub->widget()))
            if (window->Monitor()->manager == vdManager_5s::Current())
                out.push_back(window);
    return out;
}

QAction* AddWindowPositionItem(QMdiSubWindow* sub, QAction* before)
{
    QMenu* system = sub ? sub->systemMenu() : nullptr;
    if (!system)
        return nullptr;
    // The window's place in the MDI client ("CUSTOMWINSIZE" in its position form: the screen's left, its
    // negated top, then x and y).
    auto* place = new QAction(qt(fromUtf8("Положение окна")), system);
    place->setData(888);
    QObject::connect(place, &QAction::triggered, sub, [sub] {
        const QRect screen = sub->screen() ? sub->screen()->geometry() : QRect();
        objmenu::WindowSizeRequest request{screen.left(), -screen.top(), sub->x(), sub->y()};
        objmenu::CustomWindowSizeDialog dialog(request, sub);
        if (vdwin::runModal(dialog) == QDialog::Accepted)
            sub->move(request.width, request.height);
    });
    system->insertAction(before, place);
    return place;
}

QMdiSubWindow* AddMonitorSubWindow(MonitorWindow* window, QMdiArea* area)
{
    // Wider than tall: half the client's height and 2.5 times that wide; else half its width.
    const QSize client = area->viewport()->size();
    int w = 0;
    int h = 0;
    if (client.width() > client.height()) {
        h = client.height() / 2;
        w = h * 25 / 10;
    } else {
        w = client.width() / 2;
        h = w * 25 / 10;
    }
    QMdiSubWindow* sub = area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The monitor's project hides and shows it with its other windows.
    vdwin::setWindowData(sub, window->Monitor());
    // 888 at the top of the system menu, then a separator.
    if (QMenu* system = sub->systemMenu()) {
        QAction* first = system->actions().isEmpty() ? nullptr : system->actions().first();
        AddWindowPositionItem(sub, first);
        system->insertSeparator(first);
    }
    sub->setWindowTitle(window->windowTitle());
    // A client nearly square gives a side 2.5 times the half of the smaller one that the client cannot hold: the
    // window keeps within the client, so that its border, menu button and scroll bars stay in reach.
    w = std::min(w, client.width());
    h = std::min(h, client.height());
    sub->resize(std::max(w, 200), std::max(h, 120));
    sub->show();
    const QRect placed = sub->geometry();
    const int x = std::max(0, std::min(placed.x(), client.width() - placed.width()));
    const int y = std::max(0, std::min(placed.y(), client.height() - placed.height()));
    if (x != placed.x() || y != placed.y())
        sub->move(x, y);
    return sub;
}

namespace {
bool gMonitorMenu = false;
}  // namespace

void ShowMonitorMenu(bool on)
{
    vdFrameWindow* frame = vdFrameWindow::instance();
    vdShell_0E* shell = vdShell_0E::Instance();
    // The frame may have built its own menu meanwhile (a mode change): the monitors' menu is built again on
    // every activation.
    if (!frame || !shell || (!on && !gMonitorMenu))
        return;
    gMonitorMenu = on;
    frame->BuildMenu(on ? 1010 : shell->MenuId());
}

bool MonitorMenuShown() { return gMonitorMenu; }

MonitorRequest& SharedMonitorRequest()
{
    static MonitorRequest request;
    return request;
}

void MonitorRequest::Reset() { *this = MonitorRequest(); }

namespace monitor_internal {

// The first default curve colour stands out against the monitor background: its complement, unless a channel
// of the background is near the middle.
void AdaptFirstCurveColour()
{
    const std::uint32_t background = MonitorsBackground();
    const int channels[3] = {static_cast<int>(background & 0xff), static_cast<int>((background >> 8) & 0xff),
                             static_cast<int>((background >> 16) & 0xff)};
    for (int c : channels)
        if (c >= 117 && c <= 137)
            return;
    EditableCurveColours().colours[0] = Rgb(255 - channels[0], 255 - channels[1], 255 - channels[2]);
}

QMdiArea* monitorArea()
{
    vdFrameWindow* frame = vdFrameWindow::instance();
    QMdiArea* area = frame ? frame->mdiClient() : nullptr;
    if (!area)
        vdShell_0E::MessageBoxWithCaption(resourceText(16, "Не удалось открыть окно монитора"), kBoxOk | kBoxIconError,
                                          44);
    return area;
}

// The window of a request. A monitor that gets no graphs goes at once unless keep is set (an opener that fills
// its rows itself).
MonitorWindow* openRequested(const MonitorRequest& request, bool keep)
{
    QMdiArea* area = monitorArea();
    if (!area)
        return nullptr;
    auto* window = new MonitorWindow(request.title, request.argumentName, request.names);
    monitor& m = *window->Monitor();
    m.requestedPens = request.pens;
    m.defaultPenWidth = request.defaultPenWidth;
    m.thinning = request.thinning;
    // The monitor activated while the model is fixed becomes the current one and the frame shows the menu of
    // the monitors; another window (or none) activated puts the frame's own menu back.
    static QPointer<QMdiArea> followed;
    if (followed != area) {
        followed = area;
        QObject::connect(area, &QMdiArea::subWindowActivated, area, [](QMdiSubWindow* activated) {
            auto* monitorWindow = activated ? dynamic_cast<MonitorWindow*>(activated->widget()) : nullptr;
            if (monitorWindow && modelFixed()) {
                gCurrent = monitorWindow;
                ShowMonitorMenu(true);
            } else if (!monitorWindow) {
                ShowMonitorMenu(false);
            }
        });
    }
    QMdiSubWindow* sub = AddMonitorSubWindow(window, area);
    // No monitor window stays without its plotting window.
    if (request.plotter && !window->MakePlotter()) {
        sub->close();
        vdShell_0E::MessageBoxWithCaption(resourceText(16, "Не удалось открыть окно монитора"), kBoxOk | kBoxIconError,
                                          44);
        return nullptr;
    }
    if (!window->Monitor()->RebuildGraphs(false) && !keep) {
        sub->close();
        return nullptr;
    }
    if (request.plotter || keep)
        gCurrent = window;
    return window;
}

// A graph monitor opened on a table: column 0 as the abscissae, each value column (not the record column) as
// curve j − 1, the values as stored.
void FeedPlotterFromTable(vdPlotter::Window& plotter, const Table& table)
{
    const std::int64_t rows = table.RowCount();
    const int columns = table.ValueColumnCount();
    std::vector<double> keys;
    keys.reserve(static_cast<std::size_t>(rows));
    for (std::int64_t r = 0; r < rows; ++r)
        keys.push_back(table.Cell(0, r));
    std::vector<std::pair<int, std::vector<double>>> values;
    for (int j = 1; j < columns; ++j) {
        std::vector<double> column;
        column.reserve(static_cast<std::size_t>(rows));
        for (std::int64_t r = 0; r < rows; ++r)
            column.push_back(table.Cell(j, r));
        values.emplace_back(j - 1, std::move(column));
    }
    plotter.addSeveralPoints(keys, values);
}

// A monitor of a table's rows: its diagram made from the request (the names may be no sensors), the table's rows
// put in, the window laid out.
MonitorWindow* openWithTable(const MonitorRequest& request, const TableD& table)
{
    MonitorWindow* window = openRequested(request, true);
    if (!window)
        return nullptr;
    monitor& m = *window->Monitor();
    if (!m.diagram) {
        // No sensor behind the names: the curves are the table's only.
        m.graphsEnabled = false;
        const int n = std::max(table.ColumnCount(), 2);
        std::vector<std::string> names;
        std::vector<Unit> units;
        std::vector<EaselPen> pens;
        const CurveColoursRecord& colours = CurveColours();
        for (int c = 0; c < n; ++c) {
            // The curves take the request's value names, the argument its name.
            const std::string name = c == 0                                      ? request.argumentName
                                     : std::size_t(c - 1) < request.names.size() ? request.names[std::size_t(c - 1)]
                                     : c < table.ColumnCount()                   ? table.Table::ColumnName(c)
                                                                                 : std::string();
            names.push_back(toUtf8(name));
            const Unit* unit = c < table.ColumnCount() ? table.ColumnUnit(c) : nullptr;
            units.push_back(unit ? *unit : Unit{});
            pens.push_back(std::size_t(c) < request.pens.size()
                               ? request.pens[std::size_t(c)]
                               : EaselPen{static_cast<std::int32_t>(colours.colours[c == 0 ? 0 : (c - 1) % 7]),
                                          kPenSolid, request.defaultPenWidth});
        }
        m.diagram = std::make_unique<TableDiagram>(window->Picture(), n, pens, names, units, false, nullptr, false);
        m.diagram->SetBackgroundColor(static_cast<int>(MonitorsBackground()));
        // A graph monitor's axes from the names (the rows follow from the table).
        m.FeedPlotter();
    }
    if (m.diagram->GetDiagramColumnCount() > 0)
        m.diagram->SetColumnName(0, std::string());
    if (table.RowCount() > 0) {
        // Rows of their own where the diagram has none yet, else beside the results' rows.
        TableD rows(table);
        UpdateDiagramFromTable(*m.diagram, rows, m.diagram->MaxRowCount() == 0, true);
    }
    if (m.plotter && table.RowCount() > 0)
        FeedPlotterFromTable(*m.plotter, table);
    window->LayOut();
    return window;
}

}  // namespace monitor_internal

MonitorWindow* OpenObjectsMonitor(const std::vector<std::string>& names, const std::string& title,
                                  const std::string& argumentName)
{
    MonitorRequest request;
    request.names = names;
    request.title = title;
    request.argumentName = argumentName;
    return openRequested(request, false);
}

MonitorWindow* OpenGraphMonitor(const std::vector<std::string>& names, const std::string& argumentName,
                                const std::string& title)
{
    MonitorRequest request;
    request.names = names;
    request.title = title;
    request.argumentName = argumentName;
    request.plotter = true;
    return openRequested(request, false);
}

MonitorWindow* OpenTableMonitor(const TableD& table)
{
    AdaptFirstCurveColour();
    const std::string argument = table.ColumnCount() > 0 ? table.Table::ColumnName(0) : std::string();
    if (!findObject(argument)) {
        logErrorArg(3, 41, argument);
        showMessageBox(kBoxIconInformation, nullptr);
        return nullptr;
    }
    static MonitorRequest request;
    request.Reset();
    const std::string valueColumn = table.ColumnCount() > 1 ? table.Table::ColumnName(1) : std::string();
    request.title = valueColumn;
    request.names = {valueColumn.substr(0, valueColumn.find('('))};
    request.argumentName = argument;
    PenArrays& shared = SharedPens();
    if (shared.pens.size() >= 2) {
        request.pens = {shared.pens[1], shared.pens[0]};
        FreePenArrays();
    }
    return openWithTable(request, table);
}

MonitorWindow* OpenResultMonitor(const std::string& title, bool keepNumber)
{
    AdaptFirstCurveColour();
    MonitorRequest request;
    request.names = {std::string()};
    PenArrays& shared = SharedPens();
    if (shared.pens.size() >= 2) {
        request.pens = {shared.pens[1], shared.pens[0]};
        FreePenArrays();
    }
    // No sensor behind it: an empty diagram of one curve that the caller fills with its tables.
    const TableD empty(2, 0, false);
    MonitorWindow* window = openWithTable(request, empty);
    if (!window)
        return nullptr;
    monitor& m = *window->Monitor();
    if (!title.empty()) {
        // The number is the automatic title's last word (text 18 may have blanks of its own).
        const std::size_t blank = m.title.rfind(' ');
        m.title = keepNumber && blank != std::string::npos ? title + " " + m.title.substr(blank + 1) : title;
        window->setWindowTitle(qt(m.title));
        if (QWidget* outer = window->parentWidget())
            outer->setWindowTitle(qt(m.title));
    }
    gCurrent = window;
    return window;
}

MonitorWindow* OpenMonitorWithTable(const std::string& valueName, const std::string& argumentName, const TableD& table,
                                    bool plotter)
{
    AdaptFirstCurveColour();
    MonitorRequest& request = SharedMonitorRequest();
    request.Reset();
    request.names = {valueName};
    request.argumentName = argumentName;
    request.table = std::make_unique<TableD>(table);
    request.plotter = plotter;
    PenArrays& shared = SharedPens();
    if (shared.pens.size() >= 2) {
        request.pens = {shared.pens[1], shared.pens[0]};
        FreePenArrays();
    }
    MonitorWindow* window = openWithTable(request, *request.table);
    request.Reset();
    return window;
}

}  // namespace vdmon
