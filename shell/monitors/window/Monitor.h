// The result monitor: an MDI child of the frame that shows chosen sensors of the model against model time.
// Its graphs are never stored: it rebuilds them from the model and the project's results history when it
// opens and after a run, and grows them one point per recorded frame while a run goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QWidget>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMouseEvent;
class QWheelEvent;
class QRubberBand;
class QScrollBar;
class QToolBar;

#include "base/Unit.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/vdShell_0E.h"

class ResultsHistory;
class dmsPassport;
namespace vdPlotter {
class Window;
}
class vdManager_5s;

namespace vdmon {

// The object behind a monitor window: its sensors, the diagram of the last build and the counters that
// number untitled monitors. The window belongs to the project current when it was made (`manager`): it hears
// only that project's broadcasts and goes and comes with it.
class monitor : public vdWindow {
public:
    // title empty: "<text 18> <n>", n counting the live monitors' creations from 1 again once none is left;
    // a title equal to text 274 or 275 gets a blank and the next number of its own counter (never reset).
    // argumentName empty: the curves are drawn against model time, else against that sensor.
    monitor(QWidget* pictureWindow, const std::string& title, const std::string& argumentName,
            const std::vector<std::string>& names);
    ~monitor();
    monitor(const monitor&) = delete;
    monitor& operator=(const monitor&) = delete;

    static int LiveCount();
    // The monitor's window takes the broadcasts itself.
    const MessageTableEntry* MessageMap() const override { return nullptr; }
    int WindowKind() const override { return 1; }

    // Resolves the sensors again and makes or keeps the diagram; with a history and no refresh, fills it
    // from the stored frames. False when no sensor is left (the window then closes).
    bool RebuildGraphs(bool refresh);
    // Empties the result-fed curves for a new run, keeping the diagram and what the user set on it.
    void SaveCurveState();
    // A broadcast 6041 of a changed object: when it is one of the curve sensors, the graphs are rebuilt.
    void ObjectChanged(dmsPassport* object);
    // One point of the running calculation: the argument (time or its sensor) and the current sensor values.
    void AppendPoint();
    // The curve whose column equals column loses its sensor and name; later columns move down by one.
    bool RemoveCurve(int column);
    void SwapCurves(int a, int b);
    dmsPassport* FindSensor(int column) const;
    void Redraw();

    std::string title;
    std::string argumentName;
    std::vector<std::string> sensorNames;
    int curveCount = 0;
    std::vector<dmsPassport*> curveSensors;
    std::vector<int> curveColumns;
    std::unique_ptr<monitors::TableDiagram> diagram;
    QWidget* pictureWindow = nullptr;
    bool rebuildFailed = false;
    bool graphsEnabled = true;
    bool closeOnBroadcast = false;
    // The progress of the last fill from the history: the positions sent to the progress bar.
    std::vector<int> progressSteps;
    // Asked between frames of a fill; true cancels it (the diagram keeps its previous rows).
    std::function<bool()> cancelFill;
    // Called after every redraw (the window places its scroll bars along the new plot area).
    std::function<void()> afterRedraw;
    // What SaveCurveState keeps for the next refresh: the legend of each value column (emptied for a sensor that
    // is gone, whose column the refresh then drops) and copies of the tables not fed from results.
    std::vector<std::string> savedLegends;
    std::vector<std::unique_ptr<TableD>> savedTables;
    // The pens and table flags the first diagram is made with (from the creation request).
    std::vector<monitors::EaselPen> requestedPens;
    double defaultPenWidth = 0;
    bool thinning = false;
    // A graph monitor draws in a plotting window of the plotting library; its diagram only holds the rows.
    vdPlotter::Window* plotter = nullptr;
    // Gives the plotting window the axes of the monitor's columns and all the diagram's rows.
    void FeedPlotter();
};

// Rows of the history's stored frames, one per frame: column 0 the frame's model time divided by
// rowDivisors[0], column j the recorded value of columnNames[j - 1] divided by rowDivisors[j] (0 where not
// recorded or not valid); a monitor passes its columns' unit factors, which its live append divides by.
// progress receives p × 100 / F at every frame when F < 100, else p every F/100 frames; a true answer of
// cancel ends the fill and leaves the diagram's rows as they were. The history's current frame is kept.
// With an argument name, column 0 is that sensor's recorded value instead of the time.
void FillDiagramFromResults(ResultsHistory& history, const std::vector<std::string>& columnNames,
                            const std::vector<double>& rowDivisors, monitors::TableDiagram& diagram,
                            const std::function<void(int)>& progress, const std::function<bool()>& cancel,
                            const std::string& argumentName = {});

// What an opener hands a new monitor: its curve names, argument, title, pens (pen 0 the argument's; empty: the
// default colours at the default width), a table of rows to start with, and whether it is a graph monitor.
struct MonitorRequest {
    std::vector<std::string> names;
    std::string argumentName;
    std::string title;
    std::vector<monitors::EaselPen> pens;
    std::unique_ptr<TableD> table;
    double defaultPenWidth = 0;
    bool plotter = false;
    // The record-column and thinning flags of the new diagram (check box 400 of "MonitorDialog").
    bool thinning = false;
    void Reset();
};
// The request "MonitorDialog" and OpenMonitorWithTable fill.
MonitorRequest& SharedMonitorRequest();

class MonitorPicture;

// The "Monitor" MDI child: the tool bar at the top, the picture under it, the two scroll bars along the
// plot area, and the broadcasts of the run.
class MonitorWindow : public QWidget, public BroadcastListener {
public:
    MonitorWindow(const std::string& title, const std::string& argumentName, const std::vector<std::string>& names,
                  QWidget* parent = nullptr);
    ~MonitorWindow() override;

    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;
    monitor* Monitor() const { return monitor_.get(); }
    // Makes this a graph monitor: a plotting window fills it in place of the bar, picture and scroll bars. False
    // when the library makes no window.
    bool MakePlotter();
    vdPlotter::Window* Plotter() const { return monitor_->plotter; }
    QWidget* Picture() const;
    QToolBar* Bar() const { return bar_; }
    QScrollBar* HorizontalScrollBar() const { return hScroll_; }
    QScrollBar* VerticalScrollBar() const { return vScroll_; }
    bool BarShown() const { return !barHidden_; }
    bool ScrollBarsShown() const { return !scrollBarsHidden_; }
    // The window goes away through its MDI area (or by itself without one).
    void CloseMonitor();
    // A command of the monitor's menu or tool bar; false when the command is not the monitor's.
    bool OnCommand(int id);
    // The monitor menu with the states of its items (the right-button popup).
    QMenu* MakeMenu(QWidget* parent);
    // Places the bar, the picture and the scroll bars in the client area and redraws.
    void LayOut();
    // The picture as an image (what the clipboard receives).
    QImage PictureImage() const;
    // The mouse on the picture: the zoom tools with their rubber band (a press and release within 2 pixels
    // is a click: one zoom step when inside the plot area), double clicks that fit an axis.
    void PictureMouse(const QMouseEvent& event);
    QRubberBand* RubberBand() const { return rubberBand_; }
    // The tool cursor for the last pointer position (resource ids: 212 zoom in, 215 zoom out, 300 over a
    // value axis, 302 over the argument axis; 0 the arrow).
    int PictureCursor() const;

    // Tool bar state: the zoom level (205-207), the pointer tool (208 zoom in: 1, 209 zoom out: 2) and the
    // two display flags (211, 212).
    int zoomLevel = 0;
    int markerMode = 0;
    // The zoom tools' variants (the pictures of the drop-down items): 8 / 11 both axes, 9 / 12 the argument,
    // 10 / 13 the values.
    int zoomInPicture = 8;
    int zoomOutPicture = 11;
    bool displayFlag1 = false;
    bool commonScale = false;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Tab selects the next curve instead of moving the focus.
    bool focusNextPrevChild(bool) override { return false; }
    // The wheel zooms one step: in when turned toward the user, out when turned away.
    void wheelEvent(QWheelEvent* event) override;

private:
    QWidget* outerWindow();
    void makeBar();
    void barCommand(int id);
    void updateScrollBars();
    void placeScrollBars();
    // One step of an axis or plot drag (middle button) toward the pointer.
    void dragStep(const QPoint& at);
    // The steps of PictureMouse. A curve transfer under way carried or dropped (true when the event was its).
    bool carryCurveTransfer(const QMouseEvent& event);
    // A left press with Ctrl (copy) or Shift (move) that starts a curve transfer.
    bool startCurveTransfer(const QMouseEvent& event);
    // A left press: the curve of the axis strip under it made current, the armed zoom box started.
    void pressOnPicture(monitors::TableDiagram& d, const QPoint& at);
    // The pointer moving: a drag step, the tool cursor, the rubber band of a zoom box.
    void followPointer(monitors::TableDiagram& d, const QPoint& at);
    // A middle release: starts or ends the drag of the axis or the plot under the pointer.
    void toggleAxisDrag(monitors::TableDiagram& d, const QPoint& at);
    // A left release with a zoom box: the zoom of the tool's variant, or the tool left armed.
    void finishZoomBox(monitors::TableDiagram& d, const QPoint& at);
    // A left double click on an axis strip: that axis fitted to its data.
    void fitAxisUnder(monitors::TableDiagram& d, const QPoint& at);
    void updateToolBar();
    MonitorPicture* picture_ = nullptr;
    QToolBar* bar_ = nullptr;
    QScrollBar* hScroll_ = nullptr;
    QScrollBar* vScroll_ = nullptr;
    bool barHidden_ = false;
    bool scrollBarsHidden_ = false;
    bool settingScroll_ = false;
    QRubberBand* rubberBand_ = nullptr;
    QPoint pressPosition_;
    QPoint lastPoint_;
    // Drag state: i >= 0 value axis i, -1 the argument axis, kPanning the plot area, kIdle none.
    static constexpr int kPanning = -2;
    static constexpr int kIdle = -3;
    int dragState_ = kIdle;
    // Copies of the result-fed curves made by button 215 so far.
    int copies_ = 0;
    std::unique_ptr<monitor> monitor_;
};

// The drop-down menus of the zoom tools (bar buttons 208 and 209): zoom in 2501-2503 (pictures 8-10), zoom out
// 2401-2403 (pictures 11-13), each item the monitor's command. ShowZoomMenu tracks one at the window's point
// (x, y) and carries out the item chosen; it returns that item (-1: none).
QMenu* MakeZoomMenu(MonitorWindow& window, bool zoomIn, QWidget* parent);
int ShowZoomMenu(MonitorWindow& window, bool zoomIn, int x, int y);

// The unit text the argument axis shows after a refresh: the old text while it parses into a unit of the
// new unit's dimension (exponents and quantity), else the new text.
std::string ChooseArgumentUnitText(const std::string& oldText, const std::string& newText, const Unit& newUnit);

// Adds the curves of a table file (".tbl") to a monitor that has its diagram. The file is only read. False,
// with the message shown and the monitor unchanged, when the file does not read or its argument is measured
// otherwise than the monitor's (3, 57). Curves not fed from results get a "*" more on their names.
bool ImportTableIntoMonitor(MonitorWindow& window, const std::string& path);

// The current monitor: the one created, activated or used last (null once its window is gone).
MonitorWindow* CurrentMonitor();
void SetCurrentMonitor(MonitorWindow* window);
// A graph monitor of the named sensors against the argument sensor (time when it names none) in the frame's
// MDI area. Null when it gets no graphs or the plotting window cannot be made (then no monitor window stays
// and message 16 is shown).
MonitorWindow* OpenGraphMonitor(const std::vector<std::string>& names, const std::string& argumentName,
                                const std::string& title);
// Makes the plotting window of a graph monitor inside its monitor window: the library's window unless another
// maker is set (null restores it); a maker that returns null stands for a window that does not open.
using PlotterWindowMaker = std::function<vdPlotter::Window*(QWidget* parent)>;
void SetPlotterWindowMaker(PlotterWindowMaker maker);
// Closes every monitor of the current project (and any without a project manager).
void CloseProjectMonitors();
// Gives every monitor the background colour (0x00BBGGRR) and redraws it.
void SetMonitorsBackground(std::uint32_t colour);
// The background a new monitor takes: the one given to all of them, else white.
std::uint32_t MonitorsBackground();

// Puts item 888 ("Положение окна") into the sub-window's system menu before `before` (at the end when null):
// it moves the window to the place typed in "CUSTOMWINSIZE". Null when the window has no system menu.
QAction* AddWindowPositionItem(QMdiSubWindow* sub, QAction* before);
// Adds the monitor to the MDI area at the size monitors open with (wider than tall) and shows it.
QMdiSubWindow* AddMonitorSubWindow(MonitorWindow* window, QMdiArea* area);
// The monitors of the current project open in the frame.
std::vector<MonitorWindow*> OpenMonitors();
// A monitor of the named sensors (full dotted names) against time in the frame's MDI area; null when it
// gets no graphs (message 16 when the window cannot be made).
// With an argument name the curves are drawn against that sensor.
MonitorWindow* OpenObjectsMonitor(const std::vector<std::string>& names, const std::string& title,
                                  const std::string& argumentName = {});
// A monitor of result tables in the frame's MDI area, titled with title (code-page text): the value columns
// of each table as curves against its column 0, the first table's columns sharing its argument, each further
// table's curves with their own; where a table carries a diagram settings record (a spectrum's bars), every
// table's curves stand on their own argument and keep it. Columns without a label show their unit. The
// monitor takes the tables over; no run or stored frame changes its curves.
// Null without a window: no table with rows, or no MDI area (message 16).
MonitorWindow* OpenTablesMonitor(std::vector<std::unique_ptr<TableD>> tables, const std::string& title);
// The new-monitor dialog ("MonitorDialog"): values and argument picked from the model tree (sensors only), a
// title, pens, the thinning option and the plotting-window flag; a monitor of the chosen values (none: null).
MonitorWindow* RunMonitorDialog();
// A monitor of a table whose column 0 names a model object (else (3, 41) shown, null): titled by column 1's
// name, its curve named by that name up to a "(", the table's rows in the diagram; it becomes current.
MonitorWindow* OpenTableMonitor(const TableD& table);
// A monitor for a result view's tables: one curve without a name over an empty argument, no sensors behind it;
// titled title when given, with keepNumber followed by the number of the automatic title. It becomes current.
MonitorWindow* OpenResultMonitor(const std::string& title, bool keepNumber);
// A monitor of the value against the argument with a copy of the table's rows; null when no window is made.
// With plotter, a graph monitor: its plotting window gets the table's rows as stored (column 0 the abscissae,
// each value column a curve).
MonitorWindow* OpenMonitorWithTable(const std::string& valueName, const std::string& argumentName, const TableD& table,
                                    bool plotter = false);
// The commands of a monitor that the result views carry out (the spectrum dialogs: 2330-2332, 2340): the
// handler answers whether it took the command. Its commands appear in the monitor's menu once installed.
using MonitorCommandHandler = std::function<bool(MonitorWindow& window, int id)>;
void SetMonitorCommandHandler(MonitorCommandHandler handler, std::vector<std::pair<int, std::string>> menuItems);

// The frame's menu of the monitors (1010) while a monitor is active, else the frame's own menu.
void ShowMonitorMenu(bool on);
bool MonitorMenuShown();

// The frame's commands of the monitors that exist.
void InstallMonitorCommands();

}  // namespace vdmon
