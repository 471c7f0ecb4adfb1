// A new user's analyses of a bundled example from the windows: the pendulum opened (with a sensor of its hinge
// angle and a condition on it added to the copy); a dynamic run from the menu, its sensor plotted against time in
// a monitor, the plot's table of values and the journal; the static equilibrium from the list of all commands,
// read on a board of sensor values, and the journal's thumb let go at a turning point; a normal modes command
// made from the new-command menu, run from its command list, with its frequency table and its mode shape viewer;
// a parametric study, a Monte Carlo study, two optimisations, a boundary problem and a condition change typed
// into their dialogs in plain numbers; a vibration response; and a long study stopped from the menu. What the
// windows show is checked against the pendulum's closed forms: its period and its turning angle, its
// small-oscillation frequency where it stands, its rest hanging straight down. Every window fits the 1366 x 768
// screen the walk runs on; no message box says "@1" or nothing; pictures go to the build's artifacts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "model/core/dmsObjectStore.h"
#include "model/variables/dmsBaseVariable.h"
#include "plotter/GraphView.h"
#include "plotter/PlotData.h"
#include "plotter/PlotterWindow.h"
#include "plotter/ValuesTable.h"
#include "project/PathText.h"
#include "shell/journal/JournalWindow.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/results/Board.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/ProgressWindow.h"
#include "shell/platform/QtStartup.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/shell/program/ProgramWalk.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace program_walk;

// Presses the command dialog's "Да". A dialog that stays open refused its input: the fault says what its error
// window says, and the dialog is cancelled.
void acceptCommandDialog(QDialog& dialog, const std::string& what, std::vector<std::string>& faults)
{
    // The name is copied before the click because accepting may close the dialog. From then on the
    // dialog is looked up again by this name, and the reference passed in is not touched.
    const QString name = dialog.objectName();
    if (auto* accept = dialog.findChild<QPushButton*>(QStringLiteral("button_accept")))
        accept->click();
    QApplication::processEvents();
    // No shown dialog of that name means the input was accepted, and the function returns without
    // a fault. A dialog still on the screen is the only sign of a refusal used here, so the name
    // must be the dialog's own and not shared with another open window.
    QDialog* left = ShownWindow<QDialog>(name);
    if (!left)
        return;
    std::string said;
    if (QDialog* error = ShownWindow<QDialog>(QStringLiteral("ErrorDialog"))) {
        for (QPlainTextEdit* text : error->findChildren<QPlainTextEdit*>())
            said += Text(text->toPlainText());
        // QPlainTextEdit and QTextEdit are separate Qt classes, neither derived from the other, so
        // the text of the error window has to be gathered with two searches.
        for (QTextEdit* text : error->findChildren<QTextEdit*>())
            said += Text(text->toPlainText());
        // The error window goes first, then the dialog behind it is rejected. Leaving either open
        // would put it over the windows that the next steps check and photograph. The walk goes on
        // after the fault, and the caller finds out on its own whether the command reached the
        // model.
        error->close();
    }
    faults.push_back(what + " refused its input: " + said);
    left->reject();
    QApplication::processEvents();
}

// Makes a command from the new-command menu (1210): the command of the given menu entry, its dialog left open.
void newCommand(vdFrameWindow& frame, int entry)
{
    // The two commands go in this order, with the events handled after each one, so that whatever
    // 1210 sets in motion is done before the entry is sent. The dialog is still open on return,
    // and the caller has to fill it and close it.
    frame.OnFrameCommand(1210);
    QApplication::processEvents();
    frame.OnFrameCommand(entry);
    QApplication::processEvents();
}

// Shows the command list (1201), as a user does before a run, and answers the model's last command of the method.
dmsPassport* listedCommandOf(vdFrameWindow& frame, int method)
{
    // The step is needed after a command dialog was accepted: 1201 takes the walk out of editing
    // and back to research mode, where commands are run. The answer is the last command of the
    // method, so when a dialog was refused an older command of the same method can come back. The
    // long study at the end compares pointers for that reason.
    frame.OnFrameCommand(1201);
    QApplication::processEvents();
    return LastCommandOf(method);
}

// Picks the entry the hook answers from the command's object menu and answers the model's scalar of the name
// after it, NaN when there is none.
double valueAfterMenuEntry(dmsPassport* command, const objmenu::PopupHook& hook, const char* name)
{
    // The hook stands in for the user's choice in the popup: it receives the menu and returns the
    // id of the entry to pick. It is set for this one popup and taken away at once, because it may
    // refer to the caller's locals and would otherwise also answer the next menu.
    objmenu::SetPopupHook(hook);
    objmenu::ShowObjectPopupMenu(command, "refBook");
    objmenu::SetPopupHook({});
    // The events are handled before the scalar is read, so that work the menu entry has queued is
    // done by then. The callers test the answer as !(difference < tolerance), which is also true
    // for NaN, so a missing scalar counts as a fault.
    QApplication::processEvents();
    return ScalarValue(name);
}

// The file a line names as "< name.ext >", the extension of three letters found at `at`.
std::string fileNamedAt(const std::string& lines, std::size_t at)
{
    // The position given is that of the extension's dot, and the lines must hold "< " somewhere
    // before it. Four characters from the dot, the dot and three letters, end the name. In "<
    // a.tbl >" the dot is at 3 and "< " at 0, so five characters from position 2 are taken:
    // "a.tbl".
    const auto open = lines.rfind("< ", at);
    return lines.substr(open + 2, at + 4 - open - 2);
}

std::string readAll(const std::string& file)
{
    // Opened as binary so that the bytes arrive unchanged, line ends included. A file that cannot
    // be opened gives an empty string and no error, so a caller that needs content has to check
    // what it got.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Prints the file the lines name with the extension, the first one, for the test's log.
void printFileNamedAt(const std::string& lines, const char* extension)
{
    // Lines without the extension print nothing and raise no fault: this is help for reading the
    // log, not a check.
    if (const auto at = lines.find(extension); at != std::string::npos) {
        const std::string file = fileNamedAt(lines, at);
        const std::string text = readAll(file);
        std::fprintf(stderr, "%s:\n%s\n", file.c_str(), text.c_str());
    }
}

// The object menu's entries with their ids, greyed ones marked, for the test's log.
void printMenuItems(QMenu& menu)
{
    // The id printed is the action's data, the same number a popup hook returns to pick the entry.
    // The log therefore shows which ids a menu offered when a hard-coded one such as 1074 or 10038
    // stops working.
    for (QAction* item : menu.actions())
        std::fprintf(stderr, "  menu item %d \"%s\" %s\n", item->data().toInt(), Text(item->text()).c_str(),
                     item->isEnabled() ? "" : "(grey)");
}

// The id of the object menu's enabled "Применить найденные значения", 0 when it has none.
int applyEntry(QMenu& menu)
{
    // The entry is found by its text and not by its id, so the wording here must match the menu's
    // exactly. A greyed entry is passed over and gives 0, the same answer the hooks in the walk
    // return when they pick nothing.
    for (QAction* item : menu.actions())
        if (item->text() == QStringLiteral("Применить найденные значения") && item->isEnabled())
            return item->data().toInt();
    return 0;
}

// The plotting window of the monitor: its axes titled with their units, its ranges covering the curve, and the
// curve itself the pendulum's swing: 5 s of it, 30 degrees either way, with the period of the closed form.
void checkPlot(QWidget& frame, std::vector<std::string>& faults)
{
    // Called twice in the walk, at both frame sizes, and it looks the windows up afresh each time.
    // A missing window or curve ends the check early, since what follows reads through these
    // pointers. The later findings are only collected, so one call can report several faults.
    const QList<PlotterWindow*> plotters = frame.findChildren<PlotterWindow*>();
    if (plotters.isEmpty() || !plotters.front()->graph()) {
        faults.push_back("the monitor shows no plotting window");
        return;
    }
    GraphView& graph = *plotters.front()->graph();
    std::fprintf(stderr, "abscissa \"%s\" [%s] %g..%g\n", Text(graph.abscissa.title()).c_str(),
                 Text(graph.abscissa.units()).c_str(), graph.abscissa.range().first, graph.abscissa.range().second);
    for (const PlotAxis& axis : graph.ordinates)
        std::fprintf(stderr, "ordinate \"%s\" [%s] %g..%g\n", Text(axis.title()).c_str(), Text(axis.units()).c_str(),
                     axis.range().first, axis.range().second);
    Plot* plot = graph.plotAt(0);
    // The graph must hold one ordinate and one plot with points. The keys are reached through a
    // pointer and may be absent, while the values are a member of the plot, which is why only the
    // keys are tested for null.
    if (graph.ordinates.size() != 1 || !plot || !plot->keys || plot->keys->empty()) {
        faults.push_back("the plotting window has no curve of the sensor");
        return;
    }
    const KeyCoordVector& keys = *plot->keys;
    const KeyCoordVector& values = plot->values;
    std::fprintf(stderr, "curve of %zu points: t %g..%g [%s], value %g..%g [%s]\n", keys.size(), keys.min, keys.max,
                 Text(keys.displayUnits()).c_str(), values.min, values.max, Text(values.displayUnits()).c_str());
    if (graph.abscissa.title().isEmpty() || graph.abscissa.units().isEmpty())
        faults.push_back("the time axis has no title or no units");
    if (!graph.ordinates.front().title().contains(QStringLiteral("angle")) || graph.ordinates.front().units().isEmpty())
        faults.push_back("the sensor's axis is not titled with the sensor and its units");
    // The slack absorbs rounding at the ends of the range: for a curve from 0 to 5 it is 5e-9, and
    // for spans below 1 it stays at 1e-9. The last condition refuses an axis collapsed to a single
    // value, which could otherwise pass for a flat curve.
    const auto covers = [](std::pair<double, double> range, double low, double high) {
        const double slack = 1e-9 * std::max(1.0, std::abs(high - low));
        return range.first <= low + slack && range.second >= high - slack && range.second > range.first;
    };
    if (!covers(graph.abscissa.range(), keys.min, keys.max))
        faults.push_back("the time axis does not cover the curve");
    if (!covers(graph.ordinates.front().range(), values.min, values.max))
        faults.push_back("the sensor's axis does not cover the curve");
    // Seconds and radians or degrees: the run's 5 s and the swing of 60 degrees from one side to the other.
    const bool degrees = values.displayUnits().contains(QStringLiteral("deg")) ||
                         values.displayUnits().contains(QStringLiteral("°")) ||
                         values.displayUnits().contains(QStringLiteral("град"));
    // Only the difference between the extremes is compared, so it does not matter where the sensor
    // has its zero. Shown in degrees, a curve from -60 to 0 gives 60 * pi / 180 = 1.0472, which is
    // pi / 3. Shown in radians the factor is 1.
    const double swing = (values.max - values.min) * (degrees ? M_PI / 180 : 1);
    if (std::abs(keys.max - 5) > 0.01 || std::abs(keys.min) > 0.01)
        faults.push_back("the curve does not span the run's 0 to 5 s: " + std::to_string(keys.min) + " to " +
                         std::to_string(keys.max));
    if (std::abs(swing - M_PI / 3) > 0.01)
        faults.push_back("the curve does not swing 60 degrees: " + std::to_string(swing) + " rad");
    // The period: the times the angle passes its middle value going up, interpolated between the points.
    const double middle = (values.max + values.min) / 2;
    // The curve starts at an extreme, so it passes its middle upwards three quarters of a period
    // after the start and once per period from then on. With a period near 2.042 s that is at
    // about 1.53 s and 3.57 s, two passes within the 5 s run.
    std::vector<double> ups;
    for (std::size_t i = 1; i < keys.size() && i < values.size(); ++i)
        if (values.coords[i - 1] < middle && values.coords[i] >= middle) {
            // Linear interpolation between the points on either side of the middle. With the
            // middle at -0.5236, a point of -0.54 at 1.50 s and one of -0.50 at 1.52 s, the share
            // is 0.0164 / 0.04 = 0.41 and the pass is at 1.5082 s. The divisor cannot be zero,
            // because the earlier value lies below the middle and the later one does not. A point
            // exactly on the middle is counted once.
            const double share = (middle - values.coords[i - 1]) / (values.coords[i] - values.coords[i - 1]);
            ups.push_back(keys.coords[i - 1] + share * (keys.coords[i] - keys.coords[i - 1]));
        }
    if (ups.size() < 2) {
        faults.push_back("the curve shows no whole swing");
        return;
    }
    // N upward passes enclose N - 1 whole periods, which is why at least two are required above.
    // Taking the first and the last pass spreads the interpolation error over the periods between
    // them.
    const double period = (ups.back() - ups.front()) / double(ups.size() - 1);
    // The closed form is taken at the real amplitude of 30 degrees, where the period is longer
    // than for small oscillations. The 0.5 percent allowed below is about 0.01 s, less than the
    // roughly 0.035 s between the two, so a small-oscillation period would not pass.
    const double expected = PendulumPeriod(M_PI / 6);
    std::fprintf(stderr, "period %.6f s, closed form %.6f s\n", period, expected);
    if (std::abs(period - expected) > 0.005 * expected)
        faults.push_back("the plotted period is " + std::to_string(period) + " s, the closed form " +
                         std::to_string(expected) + " s");
}

// The plotting window's table of values, opened by its tool button: a row per point, the time and the angle;
// at the first turning point, half the closed-form period after the start, the pendulum stands at -60 degrees,
// -1.047198 rad (30 degrees on the other side of the vertical).
void checkValuesTable(QWidget& frame, std::vector<std::string>& faults)
{
    PlotterWindow* plotter = frame.findChild<PlotterWindow*>();
    QToolButton* button = nullptr;
    // A missing plotting window gives an empty list here, the button stays null and the check
    // below returns before the plotter is used. The button is known by its tooltip, so a change to
    // that text has to be made here too.
    for (QToolButton* each : plotter ? plotter->findChildren<QToolButton*>() : QList<QToolButton*>())
        if (each->toolTip() == QStringLiteral("Show table of values"))
            button = each;
    if (!button || !button->isEnabled()) {
        faults.push_back("the plotting window offers no table of values");
        return;
    }
    button->click();
    QApplication::processEvents();
    if (plotter->openTableDialogs().isEmpty()) {
        faults.push_back("the table of values did not open");
        return;
    }
    PlotGroupValuesTableDialog& table = *plotter->openTableDialogs().front();
    CheckFits("the table of values", faults);
    SavePicture(table, "analysis-session-values-table", faults);
    // The cells are read from the table's model as the text a user sees, not from the curve's own
    // data, so the formatting of the numbers is checked along with the values.
    QAbstractItemModel& rows = *table.model();
    std::fprintf(stderr, "values table: %d rows, %d columns: \"%s\", \"%s\"\n", rows.rowCount(), rows.columnCount(),
                 Text(rows.headerData(0, Qt::Horizontal).toString()).c_str(),
                 Text(rows.headerData(1, Qt::Horizontal).toString()).c_str());
    // The pendulum is let go at rest at one end of its swing, so it stands at the other end half a
    // period later, about 1.02118 s after the start.
    const double half = PendulumPeriod(M_PI / 6) / 2;
    int nearest = -1;
    // The start value is larger than the distance of a row in a 5 s run can be, so the first row
    // replaces it. With no rows the index stays at -1, which is caught below before a cell is
    // read.
    double distance = 1e9;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const double t = rows.index(r, 0).data().toString().toDouble();
        if (std::abs(t - half) < distance) {
            distance = std::abs(t - half);
            nearest = r;
        }
    }
    if (nearest < 0 || rows.columnCount() < 2) {
        faults.push_back("the table of values holds no rows of the run");
    } else {
        const QString time = rows.index(nearest, 0).data().toString();
        const QString angle = rows.index(nearest, 1).data().toString();
        std::fprintf(stderr, "values table at the turning point: %s s, %s\n", Text(time).c_str(), Text(angle).c_str());
        // The time is checked as well as the angle: the nearest row must lie within 1e-5 s of the
        // turning point, so a coarse table without a point there is a fault. The angle is about
        // -1.047198, hence the sum with pi / 3. A cell that is not a plain number converts to 0
        // and fails too.
        if (distance > 1e-5 || std::abs(angle.toDouble() + M_PI / 3) > 1e-4)
            faults.push_back("the table of values shows " + Text(angle) + " at " + Text(time) +
                             " s; the closed form -1.047198 rad at " + std::to_string(half) + " s");
    }
    table.close();
    QApplication::processEvents();
}

// The results of the parametric study in their new monitor: the hinge angle after the static equilibrium
// against the initial angle, 0.2, 0.4 and 0.6 rad. The pendulum hangs straight down at rest whatever its
// start, so the hinge turns back by the initial angle: y = -x at every point.
void checkSweepTable(QWidget& frame, int windowsBefore, std::vector<std::string>& faults)
{
    // The window count passed in has to be taken before the results menu is opened. Only a count
    // that has grown since then shows that the study opened a window of its own, as the monitor of
    // the dynamic run is already among the subwindows.
    auto* client = frame.findChild<QMdiArea*>();
    const QList<QMdiSubWindow*> windows = client ? client->subWindowList() : QList<QMdiSubWindow*>();
    if (int(windows.size()) <= windowsBefore) {
        faults.push_back("the parametric study's results opened no window");
        return;
    }
    // (The monitor window is no Qt meta-object class of its own: it is found by its C++ type.)
    vdmon::MonitorWindow* shown = dynamic_cast<vdmon::MonitorWindow*>(windows.back()->widget());
    // Qt lists subwindows in the order they were created, so the last one is the newest. The
    // monitor may be the subwindow's direct widget or lie deeper inside it. The descendants are
    // tried only while nothing has been found.
    for (QWidget* child : windows.back()->findChildren<QWidget*>())
        if (!shown)
            shown = dynamic_cast<vdmon::MonitorWindow*>(child);
    if (!shown || !shown->Monitor() || !shown->Monitor()->diagram) {
        faults.push_back("the parametric study's results are not in a monitor");
        return;
    }
    monitors::TableDiagram& table = *shown->Monitor()->diagram;
    std::fprintf(stderr, "sweep table \"%s\": %d columns\n", Text(windows.back()->windowTitle()).c_str(),
                 table.GetDiagramColumnCount());
    for (int c = 0; c < table.GetDiagramColumnCount(); ++c) {
        std::fprintf(stderr, "  column %d \"%s\" label \"%s\" factor %g:", c, toUtf8(table.ColumnName(c)).c_str(),
                     toUtf8(table.DiagramColumnLabel(c)).c_str(), table.DisplayFactor(c));
        // Column 0 is the argument, and its values are read through the column they belong to,
        // here column 1. The other columns are functions with values of their own. A null pointer
        // marks a cell that cannot be read and is left out of the printout.
        for (std::int64_t r = 0; r < table.ColumnRowCount(c); ++r)
            if (double* value = c == 0 ? table.ArgumentPtr(1, r) : table.ValuePtr(c, r))
                std::fprintf(stderr, " %g", *value);
        std::fprintf(stderr, "\n");
    }
    // Two columns in all: the argument and one function of it. Once this has passed, the loop
    // below can rely on three rows, though it still tests each pointer.
    if (table.GetDiagramColumnCount() != 2 || table.ColumnRowCount(1) != 3) {
        faults.push_back("the parametric study's table has not one column of three points");
        return;
    }
    for (std::int64_t r = 0; r < 3; ++r) {
        const double* x = table.ArgumentPtr(1, r);
        const double* y = table.ValuePtr(1, r);
        // The rows give 0.2, 0.4 and 0.6. In the second row start is 0.4, the argument must be 0.4
        // within 1e-6, and the value must be -0.4, so that value plus start is zero within 1e-4.
        // Both are multiplied by their column's display factor before they are compared with
        // radians.
        const double start = 0.2 * double(r + 1);
        if (!x || !y || std::abs(*x * table.DisplayFactor(0) - start) > 1e-6 ||
            std::abs(*y * table.DisplayFactor(1) + start) > 1e-4)
            faults.push_back("point " + std::to_string(r + 1) + " of the parametric study is " +
                             (x ? std::to_string(*x) : "-") + ", " + (y ? std::to_string(*y) : "-") +
                             "; the closed form " + std::to_string(start) + ", " + std::to_string(-start) + " rad");
    }
}

// Adds nothing to the shared fixture. It gives the walk a test suite name of its own.
class AnalysisSession : public ProgramTest {};

}  // namespace

// One long walk through a single session, and its steps lean on each other. The monitor and the
// journal need the dynamic run, the board opened for the static equilibrium is read again in the
// journal and condition steps, and the studies use commands that are already in the model.
// Findings go into a list of faults instead of ending the test, so a failed step does not hide the
// later ones.
TEST_F(AnalysisSession, PendulumDynamicsPlotModesAndJournalFromTheWindows)
{
    // Declared first and so destroyed last, which keeps the folder in place for as long as the
    // other objects of this test exist.
    mekvora::test::TempDir dir;
    const fs::path model = dir.path() / "pendulum.mlr";
    // The condition is written switched off, so it does not hold the hinge in the dynamic run or
    // at the equilibrium. It lies ready for the condition change step, which switches it on and
    // gives it another value.
    WritePendulumWith(model,
                      "\nsensor angle = hinge.gamma;\ncondition hold = sensorValue(angle, 0 [rad], work = off:);\n");

    // The log grows while the session runs. A step notes its size beforehand and later reads only
    // what was added, so a message of an earlier step cannot be taken for its own.
    std::vector<std::string> log;
    StartSession(log);
    std::vector<std::string> faults;
    // Each step adds its name before it starts, so the last name in the list tells how far the
    // walk came if it breaks off.
    std::vector<std::string> steps;
    User user(true, true);

    // The walk is handed to RunOnceShown at the end. It captures by reference, so faults, steps,
    // log and user must live until that call has returned.
    const auto walk = [&] {
        vdFrameWindow* frame = FrameOnTheScreen();
        CheckFits("the opened example", faults);

        // Research mode, a run of 5 s typed into the project bar, and the dynamics from the menu.
        steps.push_back("dynamics");
        frame->OnFrameCommand(1201);
        QApplication::processEvents();
        // Kept for longer than this run: after the normal modes the log is printed from this mark
        // once more, covering the steps from the dynamics on. Some blocks further down declare a
        // runFrom of their own, which hides this one only inside them.
        const std::size_t runFrom = log.size();
        const std::string runLines = RunDynamicsFor(*frame, QStringLiteral("5"), log);
        std::fprintf(stderr, "run lines:\n%s", runLines.c_str());
        if (runLines.find("I: Расчёт по команде comDynamics завершён") == std::string::npos)
            faults.push_back("the dynamic run is not said to be complete:\n" + runLines);
        SavePicture(*frame, "analysis-session-dynamics-1366x768", faults);

        // The sensor against time in a monitor of the plotting window.
        steps.push_back("monitor");
        // The handler has to be in place before the command is sent, because the dialog is
        // answered while OnFrameCommand is still running. A window with another name is rejected
        // if it is a dialog, so it cannot hold up the walk.
        user.answer = [&](QWidget& top) {
            if (top.objectName() != QStringLiteral("MonitorDialog")) {
                if (auto* dialog = qobject_cast<QDialog*>(&top))
                    dialog->reject();
                return;
            }
            CheckFits("the monitor dialog", faults);
            SavePicture(top, "analysis-session-monitor-dialog", faults);
            auto* tree = top.findChild<QTreeWidget*>(QStringLiteral("c103"));
            QTreeWidgetItem* sensor =
                FindTreeItem(tree, [](const QString& text) { return text.contains(QStringLiteral("angle")); });
            if (!sensor) {
                faults.push_back("the monitor dialog lists no sensor \"angle\"");
                static_cast<QDialog&>(top).reject();
                return;
            }
            // The current item and the selection are two separate things in Qt's item views. Both
            // are set, as a user's click on the row would do.
            tree->setCurrentItem(sensor);
            sensor->setSelected(true);
            top.findChild<QPushButton*>(QStringLiteral("c108"))->click();
            top.findChild<QCheckBox*>(QStringLiteral("c500"))->setChecked(true);
            top.findChild<QPushButton*>(QStringLiteral("c1"))->click();
        };
        frame->OnFrameCommand(1311);
        // Taken away as soon as the command has returned. Left in place, it would reject the
        // dialogs of later steps, since none of them is the monitor's.
        user.answer = nullptr;
        QApplication::processEvents();
        for (QMdiSubWindow* window : frame->mdiClient()->subWindowList())
            std::fprintf(stderr, "child: %s \"%s\" %s\n", window->objectName().toUtf8().constData(),
                         window->windowTitle().toUtf8().constData(),
                         window->widget() ? window->widget()->metaObject()->className() : "");
        CheckFits("the monitor", faults);
        SavePicture(*frame, "analysis-session-monitor-1366x768", faults);
        checkPlot(*frame, faults);
        checkValuesTable(*frame, faults);
        // The same curve is checked again in a larger frame, so a resize that spoils the axes or
        // loses the plot is noticed. The heights are 30 pixels below the screen heights in the
        // picture names: 1050 for 1080, and 738 for 768 below.
        frame->resize(1920, 1050);
        QApplication::processEvents();
        SavePicture(*frame, "analysis-session-monitor-1920x1080", faults);
        checkPlot(*frame, faults);
        // Back to the small size before the walk goes on, because the later windows are checked
        // and pictured on the 1366 x 768 screen.
        frame->resize(1366, 738);
        QApplication::processEvents();

        // The journal of the run: its first and last times, its frames, and a frame chosen on its trackbar.
        steps.push_back("journal");
        frame->OnFrameCommand(1115);
        QApplication::processEvents();
        vdjournal::JournalWindow* journal = vdjournal::JournalWindowInstance();
        if (!journal || !journal->isVisible()) {
            faults.push_back("the journal did not open after the run");
        } else {
            CheckFits("the journal", faults);
            SavePicture(*journal, "analysis-session-journal", faults);
            std::fprintf(stderr, "journal: first \"%s\" last \"%s\" counter \"%s\" frames %d, bar %d..%d\n",
                         Text(journal->firstField()->text()).c_str(), Text(journal->lastField()->text()).c_str(),
                         Text(journal->counter()->text()).c_str(), journal->frameList()->count(),
                         journal->trackbar()->minimum(), journal->trackbar()->maximum());
            for (int i = 0; i < journal->frameList()->count() && i < 5; ++i)
                std::fprintf(stderr, "  frame \"%s\"\n", Text(journal->frameList()->itemText(i)).c_str());
            // With the loop above this prints the first five and the last three frames. The max
            // keeps the start from going negative for a list of fewer than three. In a list
            // shorter than eight some frames appear twice: with four frames, the last three are
            // repeated.
            for (int i = std::max(0, journal->frameList()->count() - 3); i < journal->frameList()->count(); ++i)
                std::fprintf(stderr, "  frame \"%s\"\n", Text(journal->frameList()->itemText(i)).c_str());
        }
        SavePicture(*frame, "analysis-session-journal-1366x768", faults);

        // The static equilibrium, chosen in the list of all commands and run there, and its hinge angle read on
        // a board of sensor values: the pendulum hangs straight down, so the hinge has turned back by the
        // initial 30 degrees, -0.523599 rad.
        steps.push_back("static equilibrium");
        const std::size_t staticFrom = log.size();
        // The list of all commands is recognised by its child named "commands". A dialog without
        // such a list is rejected, so a window that appears during the run is dismissed as well,
        // as the handler stays set until the calculation has ended.
        user.answer = [&](QWidget& top) {
            auto* list = top.findChild<QListWidget*>(QStringLiteral("commands"));
            if (!list) {
                if (auto* dialog = qobject_cast<QDialog*>(&top))
                    dialog->reject();
                return;
            }
            CheckFits("the list of all commands", faults);
            SavePicture(top, "analysis-session-all-commands", faults);
            // The match is exact, so a command whose name only contains this text is not taken for
            // it. The same name is looked up later in the command choosers of the studies.
            const QList<QListWidgetItem*> found =
                list->findItems(QStringLiteral("comStaticEquilibrium"), Qt::MatchExactly);
            auto* run = top.findChild<QPushButton*>(QStringLiteral("button102"));
            if (found.isEmpty() || !run || !run->isEnabled()) {
                faults.push_back("the list of all commands offers no static equilibrium to run");
                static_cast<QDialog&>(top).reject();
                return;
            }
            list->setCurrentItem(found.front());
            found.front()->setSelected(true);
            run->click();
        };
        frame->OnFrameCommand(3011);
        // The command can return while the calculation is still going on, so the walk waits up to
        // 60 s for it. The outcome of the wait is not tested here: a run that did not happen shows
        // in the log lines checked below.
        WaitFor([] { return !vdShell_0E::Instance()->IsCalculating(); }, 60000);
        user.answer = nullptr;
        const std::string staticLines = LinesSince(log, staticFrom);
        std::fprintf(stderr, "static lines:\n%s", staticLines.c_str());
        if (staticLines.find("статического равновесия") == std::string::npos)
            faults.push_back("the static equilibrium did not run:\n" + staticLines);
        // The board's dialog opens only after the equilibrium has been found. Here the tree item
        // must read exactly "angle", where the monitor dialog accepted a text that contains it.
        user.answer = [&](QWidget& top) {
            auto* tree = top.findChild<QTreeWidget*>(QStringLiteral("tree"));
            QTreeWidgetItem* sensor =
                FindTreeItem(tree, [](const QString& text) { return text == QStringLiteral("angle"); });
            if (!sensor) {
                faults.push_back("the board's dialog lists no sensor \"angle\"");
                static_cast<QDialog&>(top).reject();
                return;
            }
            tree->setCurrentItem(sensor);
            sensor->setSelected(true);
            top.findChild<QPushButton*>(QStringLiteral("add"))->click();
            SavePicture(top, "analysis-session-board-dialog", faults);
            // The dialog may hold more than one button box. Asking a box for its Ok button gives
            // null when it has none, so only a box that has one is clicked.
            for (auto* box : top.findChildren<QDialogButtonBox*>())
                if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
                    ok->click();
        };
        frame->OnFrameCommand(1312);
        user.answer = nullptr;
        QApplication::processEvents();
        CheckFits("the board", faults);
        SavePicture(*frame, "analysis-session-static-board-1366x768", faults);
        {
            // The text of the open boards is joined, and the first "angle" in it is read. That
            // works for as long as the sensor stands on one board, which is also what the journal
            // and condition steps count on.
            std::string rows;
            for (vdboard::BoardWindow* board : vdboard::OpenBoards())
                rows += toUtf8(vdboard::BoardText(board->Board()));
            std::fprintf(stderr, "board:\n%s\n", rows.c_str());
            double shown = std::nan("");
            // A row is the name, blanks, the value, a blank and the unit.
            if (const auto at = rows.find("angle"); at != std::string::npos)
                if (const auto blank = rows.find(' ', at); blank != std::string::npos)
                    shown = std::strtod(rows.c_str() + blank, nullptr);
            // Written as "not smaller" and not as "greater", because a comparison with NaN is
            // false. When the board has no row for the sensor, shown is still NaN and the fault is
            // reported.
            if (!(std::abs(shown + M_PI / 6) < 1e-4))
                faults.push_back("the board shows the hinge at rest at \"" + rows +
                                 "\", the closed form -0.523599 rad");
        }

        // Back in the journal of the dynamic run, the thumb let go at its first turning point: the model and the
        // board follow it to -60 degrees, -1.047198 rad.
        steps.push_back("journal frame");
        // The journal was opened after the dynamic run and must still be there, although an
        // equilibrium has been calculated since. If it has closed, that is a fault of its own and
        // the step is left out.
        if (vdjournal::JournalWindow* journal = vdjournal::JournalWindowInstance(); journal && journal->isVisible()) {
            // The frames read "104)  1.0211794e+00[s]": the one nearest the closed-form half period.
            const double half = PendulumPeriod(M_PI / 6) / 2;
            int turning = -1;
            double distance = 1e9;
            for (int i = 0; i < journal->frameList()->count(); ++i) {
                const QString item = journal->frameList()->itemText(i);
                // What follows the bracket is cut at the "[" and trimmed: "104)  1.0211794e+00[s]"
                // becomes "1.0211794e+00", that is 1.0211794. The frame number in front has to go
                // first, or the text would not convert.
                const double t = item.mid(item.indexOf(')') + 1).section('[', 0, 0).trimmed().toDouble();
                if (std::abs(t - half) < distance) {
                    distance = std::abs(t - half);
                    turning = i;
                }
            }
            // A frame is close enough only within 1e-5 s. Otherwise the index is withdrawn, so
            // that a merely nearest frame is not compared with the turning angle.
            if (distance > 1e-5)
                turning = -1;
            if (turning < 0) {
                faults.push_back("the journal lists no frame at the first turning point");
            } else {
                // Setting the slider's value moves the thumb but does not amount to letting it go,
                // so EndTrack is called as well. The index of the frame in the list serves as the
                // thumb's position, which relies on the bar having one step per frame.
                journal->trackbar()->setValue(turning);
                journal->EndTrack(turning);
                QApplication::processEvents();
                std::string rows;
                for (vdboard::BoardWindow* board : vdboard::OpenBoards())
                    rows += toUtf8(vdboard::BoardText(board->Board()));
                std::fprintf(stderr, "journal frame %s: board %s\n",
                             Text(journal->frameList()->itemText(turning)).c_str(), rows.c_str());
                double shown = std::nan("");
                if (const auto at = rows.find("angle"); at != std::string::npos)
                    if (const auto blank = rows.find(' ', at); blank != std::string::npos)
                        shown = std::strtod(rows.c_str() + blank, nullptr);
                // The tolerance is wider than on the board at rest, 1e-3 against 1e-4. As above, a
                // board that could not be read leaves NaN and is reported.
                if (!(std::abs(shown + M_PI / 3) < 1e-3))
                    faults.push_back("at the journal's first turning point the board shows \"" + rows +
                                     "\", the closed form -1.047198 rad");
            }
        } else {
            faults.push_back("the journal is no longer open after the static equilibrium");
        }

        // Normal modes: made from the new-command menu, accepted in its dialog, run from the command list.
        steps.push_back("normal modes");
        newCommand(*frame, 3047);
        QDialog* modesDialog = nullptr;
        // The dialog is not looked up by name: visible dialogs at the top level are accepted, the
        // last one in the list is kept, and its class and title go to the log. The wait of up to 3
        // s allows for a dialog that appears late.
        WaitFor(
            [&] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                        modesDialog = dialog;
                return modesDialog != nullptr;
            },
            3000);
        if (!modesDialog) {
            faults.push_back("the new normal modes command opened no dialog");
        } else {
            std::fprintf(stderr, "modes dialog: %s \"%s\"\n", modesDialog->metaObject()->className(),
                         Text(modesDialog->windowTitle()).c_str());
            CheckFits("the normal modes dialog", faults);
            SavePicture(*modesDialog, "analysis-session-normal-modes-dialog", faults);
            if (auto* accept = modesDialog->findChild<QPushButton*>(QStringLiteral("button_accept")))
                accept->click();
            QApplication::processEvents();
        }
        // Back to research mode: the changed project asks to be saved; Cancel keeps the edit mode.
        user.answer = [&](QWidget& top) {
            // Only message boxes are answered here. The Cancel button is recognised by its role
            // and not by its text, so the translation of the label does not matter. The roles are
            // printed first, in case a button has another role than expected.
            auto* box = qobject_cast<QMessageBox*>(&top);
            if (!box)
                return;
            for (QAbstractButton* button : box->buttons())
                std::fprintf(stderr, "  button \"%s\" role %d%s\n", Text(button->text()).c_str(),
                             int(box->buttonRole(button)), button == box->escapeButton() ? " (escape)" : "");
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::RejectRole) {
                    button->click();
                    return;
                }
            // Reached when the box has no button of that role. It is closed anyway, as an open box
            // would stop the walk.
            box->done(0);
        };
        frame->OnFrameCommand(1201);
        QApplication::processEvents();
        std::fprintf(stderr, "after Cancel: fixed %d\n", int(vdManager_5s::Current()->Store()->IsFixed()));
        // A fixed store is the sign of research mode. After Cancel it must still be open for
        // editing, which shows that the mode was not changed behind the question.
        if (vdManager_5s::Current()->Store()->IsFixed())
            faults.push_back("Cancel of the question to save did not keep the edit mode");
        // Now the same question is answered with No, the button of NoRole, so the mode changes
        // without the project being saved. This has to follow the Cancel, which left the walk in
        // edit mode with the question still to come.
        user.answer = [&](QWidget& top) {
            if (auto* box = qobject_cast<QMessageBox*>(&top))
                for (QAbstractButton* button : box->buttons())
                    if (box->buttonRole(button) == QMessageBox::NoRole) {
                        button->click();
                        return;
                    }
        };
        frame->OnFrameCommand(1201);
        QApplication::processEvents();
        user.answer = [&](QWidget& top) {
            if (auto* list = top.findChild<QListWidget*>(QStringLiteral("commands"))) {
                std::fprintf(stderr, "command list of %d\n", list->count());
                SavePicture(top, "analysis-session-command-list", faults);
                if (list->count() > 0) {
                    // The command just made is expected at the end of the list, so the last row is
                    // taken. An empty list has no such row and falls through to the rejection
                    // below.
                    list->setCurrentRow(list->count() - 1);
                    list->item(list->count() - 1)->setSelected(true);
                    if (auto* run = top.findChild<QPushButton*>(QStringLiteral("button102")); run && run->isEnabled()) {
                        // The handler replaces itself before it presses Run, because the window
                        // shown next belongs to the run and not to the list. In the new handler
                        // the window is pictured, its table is printed and, if it is a dialog, it
                        // is rejected.
                        user.answer = [&](QWidget& next) {
                            std::fprintf(stderr, "after run: %s \"%s\"\n", next.metaObject()->className(),
                                         Text(next.windowTitle()).c_str());
                            CheckFits("a window of the modes", faults);
                            SavePicture(next, "analysis-session-modes-window", faults);
                            if (auto* table = next.findChild<QTableWidget*>())
                                for (int r = 0; r < table->rowCount(); ++r)
                                    for (int c = 0; c < table->columnCount(); ++c)
                                        std::fprintf(stderr, "  [%d,%d] %s\n", r, c,
                                                     table->item(r, c) ? Text(table->item(r, c)->text()).c_str() : "-");
                            if (auto* dialog = qobject_cast<QDialog*>(&next))
                                dialog->reject();
                        };
                        run->click();
                        return;
                    }
                    faults.push_back("the command list's Run is not enabled");
                }
            }
            if (auto* dialog = qobject_cast<QDialog*>(&top))
                dialog->reject();
        };
        frame->OnFrameCommand(3048);
        WaitFor([] { return !vdShell_0E::Instance()->IsCalculating(); }, 60000);
        // The end of the calculation does not mean that its windows are already up. Several rounds
        // are made because handling one event may post further ones.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        user.answer = nullptr;
        for (QMdiSubWindow* window : frame->mdiClient()->subWindowList())
            std::fprintf(stderr, "child: %s \"%s\"\n", window->objectName().toUtf8().constData(),
                         window->windowTitle().toUtf8().constData());
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                std::fprintf(stderr, "top: %s \"%s\"\n", window->metaObject()->className(),
                             Text(window->windowTitle()).c_str());
        const std::string lines = LinesSince(log, runFrom);
        std::fprintf(stderr, "lines:\n%s", lines.c_str());

        // The frequency table from the command's object menu.
        steps.push_back("frequency table");
        // The command is fetched by its method, not by its name, because the name was left to the
        // program when the dialog was accepted. A refused dialog shows up here, as no command of
        // that method is in the model then.
        dmsPassport* modes = LastCommandOf(5557);
        if (!modes) {
            faults.push_back("the accepted normal modes command is not in the model");
        } else {
            std::vector<std::string> shownFrequencies;
            // The hook prints the menu and picks 1074, the table of frequencies. With 1075 the
            // same menu opens the mode shape viewer below.
            objmenu::SetPopupHook([&](QMenu& menu) {
                printMenuItems(menu);
                return 1074;
            });
            user.answer = [&](QWidget& top) {
                CheckFits("the frequency table", faults);
                SavePicture(top, "analysis-session-frequency-table", faults);
                if (auto* table = top.findChild<QTableWidget*>()) {
                    for (int c = 0; c < table->columnCount(); ++c)
                        std::fprintf(stderr, "  column \"%s\"\n",
                                     table->horizontalHeaderItem(c)
                                         ? Text(table->horizontalHeaderItem(c)->text()).c_str()
                                         : "-");
                    // The cells are collected row by row, so the one expected mode gives three
                    // texts: two frequencies and the damping. Two modes would give six, and a
                    // table that did not open leaves the list empty.
                    for (int r = 0; r < table->rowCount(); ++r)
                        for (int c = 0; c < table->columnCount(); ++c) {
                            const std::string cell = table->item(r, c) ? Text(table->item(r, c)->text()) : "-";
                            std::fprintf(stderr, "  [%d,%d] %s\n", r, c, cell.c_str());
                            shownFrequencies.push_back(cell);
                        }
                }
                if (auto* dialog = qobject_cast<QDialog*>(&top))
                    dialog->reject();
            };
            objmenu::ShowObjectPopupMenu(modes, "refBook");
            objmenu::SetPopupHook({});
            QApplication::processEvents();
            user.answer = nullptr;
            // One mode, undamped: the pendulum linearised where it stands, at its initial 30 degrees, has the
            // stiffness m g d cos 30 about the hinge, f = sqrt(m g d cos 30 / I) / 2 pi = 0.463584 Hz.
            const double expected =
                std::sqrt(kPendulumWeightMoment * std::cos(M_PI / 6) / kPendulumInertia) / (2 * M_PI);
            // The count is tested before the cells are read by index. It also covers the cases
            // where no window or no table was shown.
            if (shownFrequencies.size() != 3)
                faults.push_back("the normal modes command showed no frequency table of one mode");
            else if (std::abs(std::stod(shownFrequencies[0]) - expected) > 2e-6 ||
                     std::abs(std::stod(shownFrequencies[1]) - expected) > 2e-6 ||
                     std::abs(std::stod(shownFrequencies[2])) > 1e-9)
                faults.push_back("the frequency table shows " + shownFrequencies[0] + ", " + shownFrequencies[1] +
                                 ", " + shownFrequencies[2] + "; the closed form " + std::to_string(expected) +
                                 " Hz without damping");

            // The mode shape viewer: one mode of that frequency, its animation started and the viewer closed;
            // the command's results stay offered afterwards.
            steps.push_back("mode shapes");
            objmenu::SetPopupHook([](QMenu&) { return 1075; });
            objmenu::ShowObjectPopupMenu(modes, "refBook");
            objmenu::SetPopupHook({});
            QApplication::processEvents();
            // This viewer does not have to be answered before the menu returns. It stays open
            // beside the walk, and so it is looked up by name and worked through its buttons
            // instead of through user.answer.
            QDialog* viewer = ShownWindow<QDialog>(QStringLiteral("dlgViewFreqResults"));
            if (!viewer) {
                faults.push_back("the mode shape viewer did not open");
            } else {
                CheckFits("the mode shape viewer", faults);
                SavePicture(*viewer, "analysis-session-mode-shapes", faults);
                auto* count = viewer->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
                auto* damped = viewer->findChild<QLineEdit*>(QStringLiteral("lineEdit_1"));
                auto* undamped = viewer->findChild<QLineEdit*>(QStringLiteral("lineEdit_2"));
                std::fprintf(stderr, "mode viewer: %s modes, %s Hz, %s Hz, run state %d\n",
                             count ? Text(count->text()).c_str() : "-", damped ? Text(damped->text()).c_str() : "-",
                             undamped ? Text(undamped->text()).c_str() : "-", vdShell_0E::Instance()->RunState());
                // The viewer shows three decimals, so the closed form is rounded the same way and
                // compared as text: 0.463584 becomes "0.464". Both the damped and the undamped
                // field must show it, as this pendulum has no damping.
                const QString shown = QString::number(expected, 'f', 3);
                if (!count || count->text() != QStringLiteral("1") || !damped || damped->text() != shown || !undamped ||
                    undamped->text() != shown)
                    faults.push_back("the mode shape viewer does not show the one mode of " + Text(shown) + " Hz");
                if (auto* start = viewer->findChild<QPushButton*>(QStringLiteral("pushButton_1")))
                    start->click();
                // Waits with the event loop running, so that the animation can move for a fifth of
                // a second before the picture is taken and the viewer is closed in the middle of
                // it.
                QTest::qWait(200);
                SavePicture(*frame, "analysis-session-mode-shapes-1366x768", faults);
                if (auto* close = viewer->findChild<QPushButton*>(QStringLiteral("pushButton_2")))
                    close->click();
                QApplication::processEvents();
                if (ShownWindow<QDialog>(QStringLiteral("dlgViewFreqResults")))
                    faults.push_back("the mode shape viewer's Закрыть did not close it");
                // The walk expects 1 whenever nothing is running, here and after the stopped
                // study. Another value would mean that closing the viewer left the shell in the
                // state of the animation.
                if (vdShell_0E::Instance()->RunState() != 1)
                    faults.push_back("the closed mode shape viewer left the run state " +
                                     std::to_string(vdShell_0E::Instance()->RunState()));
                bool offered = false;
                // This hook only looks: it notes whether the frequency table is still offered and
                // enabled, and returns 0 so that nothing is picked.
                objmenu::SetPopupHook([&](QMenu& menu) {
                    for (QAction* item : menu.actions())
                        offered = offered || (item->data().toInt() == 1074 && item->isEnabled());
                    return 0;
                });
                objmenu::ShowObjectPopupMenu(modes, "refBook");
                objmenu::SetPopupHook({});
                if (!offered)
                    faults.push_back("after the mode shape viewer the command's results are no longer offered");
            }
        }

        // A parametric study: the initial angle swept over 0.2, 0.4 and 0.6 rad (plain numbers, in the units of
        // the project's SI system), the hinge angle recorded after the static equilibrium, typed into the
        // sweep's dialog as a user types them into its cells.
        steps.push_back("parametric study");
        // Stays in place while the dialog is filled and accepted, because the changed project
        // raises the question to save when listedCommandOf asks for research mode. The No button
        // lets the mode change without writing the file.
        user.answer = [&](QWidget& top) {
            if (auto* box = qobject_cast<QMessageBox*>(&top))
                for (QAbstractButton* button : box->buttons())
                    if (box->buttonRole(button) == QMessageBox::NoRole) {
                        button->click();
                        return;
                    }
        };
        newCommand(*frame, 3014);
        QDialog* sweepDialog = ShownWindow<QDialog>(QStringLiteral("dlgCommandParametric"));
        if (!sweepDialog) {
            faults.push_back("the new parametric study opened no dialog");
        } else {
            CheckFits("the parametric study's dialog", faults);
            auto* input = sweepDialog->findChild<QAbstractItemView*>(QStringLiteral("input"));
            auto* output = sweepDialog->findChild<QAbstractItemView*>(QStringLiteral("output"));
            auto* chooser = sweepDialog->findChild<QComboBox*>(QStringLiteral("outCommand"));
            if (!input || !output || !chooser) {
                faults.push_back("the parametric study's dialog lacks its tables or its command chooser");
            } else {
                // The row has to be added before its cells are set, as an index into an empty
                // model is not valid.
                sweepDialog->findChild<QAbstractButton*>(QStringLiteral("inputAdd"))->click();
                const QStringList cells{QStringLiteral("phi0"), QStringLiteral("0.2"), QStringLiteral("0.4"),
                                        QStringLiteral("3")};
                // The cells are set from left to right with the edit role, the way a cell editor
                // hands over its text. From 0.2, 0.4 and 3 the study makes the points 0.2, 0.4 and
                // 0.6 that checkSweepTable expects, so 0.4 is not the upper end of the sweep.
                for (int c = 0; c < cells.size(); ++c)
                    input->model()->setData(input->model()->index(0, c), cells[c], Qt::EditRole);
                sweepDialog->findChild<QAbstractButton*>(QStringLiteral("outputAdd"))->click();
                output->model()->setData(output->model()->index(0, 0), QStringLiteral("angle"), Qt::EditRole);
                QStringList commands;
                for (int i = 0; i < chooser->count(); ++i)
                    commands << chooser->itemText(i);
                std::fprintf(stderr, "sweep commands: %s\n", Text(commands.join(", ")).c_str());
                const int statics = chooser->findText(QStringLiteral("comStaticEquilibrium"));
                if (statics < 0)
                    faults.push_back("the parametric study does not offer the static equilibrium: " +
                                     Text(commands.join(", ")));
                // Without the wanted command the fault is already noted, and the last command
                // offered is chosen so that the dialog can still be accepted and the walk goes on.
                chooser->setCurrentIndex(statics >= 0 ? statics : chooser->count() - 1);
                for (int r = 0; r < input->model()->rowCount(); ++r)
                    for (int c = 0; c < input->model()->columnCount(); ++c)
                        std::fprintf(stderr, "  input [%d,%d] \"%s\" tip \"%s\"\n", r, c,
                                     Text(input->model()->index(r, c).data().toString()).c_str(),
                                     Text(input->model()->index(r, c).data(Qt::ToolTipRole).toString()).c_str());
                SavePicture(*sweepDialog, "analysis-session-parametric-dialog", faults);
            }
            acceptCommandDialog(*sweepDialog, "the parametric study's dialog", faults);
        }
        dmsPassport* sweep = listedCommandOf(*frame, 5563);
        if (!sweep) {
            faults.push_back("the accepted parametric study is not in the model");
        } else {
            std::vector<std::string> items;
            int results = 0;
            // The popup is used twice. This first hook starts the study with entry 10038, and a
            // second one opens its results when the run is over. The menu is built anew for the
            // second popup, and the results entry must be enabled by then.
            objmenu::SetPopupHook([&](QMenu& menu) {
                printMenuItems(menu);
                return 10038;
            });
            const std::size_t runFrom = log.size();
            objmenu::ShowObjectPopupMenu(sweep, "refBook");
            WaitFor([] { return !vdShell_0E::Instance()->IsCalculating(); }, 60000);
            const std::string lines = LinesSince(log, runFrom);
            std::fprintf(stderr, "sweep lines:\n%s", lines.c_str());
            objmenu::SetPopupHook([&](QMenu& menu) {
                printMenuItems(menu);
                // The results entry is recognised by a word in its text, in either case of
                // letters. The test of results keeps the first match. When there is none, 0 is
                // returned, nothing opens, and checkSweepTable reports that no window was added.
                for (QAction* item : menu.actions())
                    if (item->text().contains(QStringLiteral("результат"), Qt::CaseInsensitive) && item->isEnabled() &&
                        !results)
                        results = item->data().toInt();
                return results;
            });
            user.answer = [&](QWidget& top) {
                std::fprintf(stderr, "sweep viewer: %s \"%s\"\n", top.metaObject()->className(),
                             Text(top.windowTitle()).c_str());
                CheckFits("the parametric study's results", faults);
                SavePicture(top, "analysis-session-parametric-results", faults);
                // The sensor as the function of the swept angle, accepted.
                for (QListWidget* list : top.findChildren<QListWidget*>())
                    for (int i = 0; i < list->count(); ++i)
                        std::fprintf(stderr, "  list %s item \"%s\" flags %d\n",
                                     list->objectName().toUtf8().constData(), Text(list->item(i)->text()).c_str(),
                                     int(list->item(i)->flags()));
                TakeTheFirstFunction(top);
            };
            // Has to be counted before the menu is opened, because accepting the viewer there
            // already creates the monitor window that checkSweepTable looks for.
            const int monitorsBefore = int(frame->mdiClient()->subWindowList().size());
            objmenu::ShowObjectPopupMenu(sweep, "refBook");
            objmenu::SetPopupHook({});
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
            user.answer = nullptr;
            for (QMdiSubWindow* window : frame->mdiClient()->subWindowList())
                std::fprintf(stderr, "child: %s \"%s\"\n", window->objectName().toUtf8().constData(),
                             window->windowTitle().toUtf8().constData());
            SavePicture(*frame, "analysis-session-parametric-1366x768", faults);
            checkSweepTable(*frame, monitorsBefore, faults);
        }

        // A Monte Carlo study: the initial angle drawn from the uniform law on 0.2 to 0.6 rad in 5 runs, the
        // hinge angle recorded after the static equilibrium. Whatever the draws, each run's pendulum hangs
        // straight down: its hinge has turned back by its drawn angle, y = -x in every run.
        steps.push_back("Monte Carlo");
        newCommand(*frame, 3000);
        QDialog* carloDialog = ShownWindow<QDialog>(QStringLiteral("dlgCommandMonteCarlo"));
        if (!carloDialog) {
            faults.push_back("the new Monte Carlo study opened no dialog");
        } else {
            CheckFits("the Monte Carlo dialog", faults);
            auto* input = carloDialog->findChild<QAbstractItemView*>(QStringLiteral("table_input"));
            auto* output = carloDialog->findChild<QAbstractItemView*>(QStringLiteral("table_output"));
            auto* chooser = carloDialog->findChild<QComboBox*>(QStringLiteral("run_command"));
            auto* runs = carloDialog->findChild<QSpinBox*>(QStringLiteral("n_calc"));
            if (!input || !output || !chooser) {
                faults.push_back("the Monte Carlo dialog lacks its tables or its command chooser");
            } else {
                carloDialog->findChild<QAbstractButton*>(QStringLiteral("button_input_append"))->click();
                // Column 0 names the scalar, and columns 2 and 3 take the bounds of the draw.
                // Column 1 is set with a number where the others get text.
                input->model()->setData(input->model()->index(0, 0), QStringLiteral("phi0"), Qt::EditRole);
                input->model()->setData(input->model()->index(0, 1), 0, Qt::EditRole);
                input->model()->setData(input->model()->index(0, 2), QStringLiteral("0.2"), Qt::EditRole);
                input->model()->setData(input->model()->index(0, 3), QStringLiteral("0.6"), Qt::EditRole);
                carloDialog->findChild<QAbstractButton*>(QStringLiteral("button_output_append"))->click();
                output->model()->setData(output->model()->index(0, 0), QStringLiteral("angle"), Qt::EditRole);
                chooser->setCurrentIndex(chooser->findText(QStringLiteral("comStaticEquilibrium")));
                // The number of runs is the one field that may be missing without a fault at this
                // point. The check of the log for the fifth of five runs would then show it.
                if (runs)
                    runs->setValue(5);
                for (int r = 0; r < input->model()->rowCount(); ++r)
                    for (int c = 0; c < input->model()->columnCount(); ++c)
                        std::fprintf(stderr, "  input [%d,%d] \"%s\" tip \"%s\"\n", r, c,
                                     Text(input->model()->index(r, c).data().toString()).c_str(),
                                     Text(input->model()->index(r, c).data(Qt::ToolTipRole).toString()).c_str());
                SavePicture(*carloDialog, "analysis-session-monte-carlo-dialog", faults);
            }
            acceptCommandDialog(*carloDialog, "the Monte Carlo dialog", faults);
        }
        dmsPassport* carlo = listedCommandOf(*frame, 5564);
        if (carlo) {
            int results = 0;
            objmenu::SetPopupHook([&](QMenu&) { return 10038; });
            const std::size_t runFrom = log.size();
            objmenu::ShowObjectPopupMenu(carlo, "refBook");
            WaitFor([] { return !vdShell_0E::Instance()->IsCalculating(); }, 60000);
            const std::string lines = LinesSince(log, runFrom);
            std::fprintf(stderr, "Monte Carlo lines:\n%s", lines.c_str());
            // The line names both the step and the total, so finding it shows that the study was
            // set to five runs and that it reached the last one.
            if (lines.find("Расчет шага < 5 > из < 5 >") == std::string::npos)
                faults.push_back("the Monte Carlo study did not make its 5 runs:\n" + lines);
            // Its results file: the drawn angle and the angle at rest of every run.
            if (const auto at = lines.find(".mcr"); at != std::string::npos) {
                const std::string file = fileNamedAt(lines, at);
                const std::string text = readAll(file);
                std::fprintf(stderr, "%s:\n%s\n", file.c_str(), text.c_str());
                // After a heading, a line per run: its number, its state, the drawn angle in degrees (the
                // scalar's unit) and the hinge angle in radians.
                std::istringstream rows(text);
                std::string row;
                int count = 0;
                while (std::getline(rows, row)) {
                    std::vector<std::string> fields;
                    std::istringstream split(row);
                    for (std::string field; std::getline(split, field, ';');)
                        fields.push_back(field);
                    // (The heading line names the columns.)
                    if (fields.size() < 4 || fields[0].empty() ||
                        fields[0].find_first_not_of("0123456789") != std::string::npos)
                        continue;
                    ++count;
                    // The two angles come in different units, so the drawn one is converted first.
                    // A line "3;okay;22.9183;-0.4" gives 22.9183 * pi / 180 = 0.4 for the draw and
                    // -0.4 at rest, and their sum is zero as required.
                    const double drawn = std::atof(fields[2].c_str()) * M_PI / 180;
                    const double rest = std::atof(fields[3].c_str());
                    // The bounds are widened by 1e-6 for the digits lost when the angle was
                    // written as text. The sum of both angles is allowed 1e-5 for the same loss
                    // and for the solver's own error.
                    if (fields[1] != "okay" || drawn < 0.2 - 1e-6 || drawn > 0.6 + 1e-6 ||
                        std::abs(rest + drawn) > 1e-5)
                        faults.push_back("Monte Carlo run \"" + row +
                                         "\" is not a draw in 0.2 to 0.6 rad at rest at "
                                         "minus its drawn angle");
                }
                if (count != 5)
                    faults.push_back("the Monte Carlo results file holds " + std::to_string(count) + " runs, not 5");
            } else {
                faults.push_back("the Monte Carlo study wrote no results file");
            }
            // The results file has been read by now, so what follows concerns the viewer alone:
            // the results entry is found by its text, the window is checked for its size and its
            // first function is accepted.
            objmenu::SetPopupHook([&](QMenu& menu) {
                printMenuItems(menu);
                for (QAction* item : menu.actions())
                    if (item->text().contains(QStringLiteral("результат"), Qt::CaseInsensitive) && item->isEnabled() &&
                        !results)
                        results = item->data().toInt();
                return results;
            });
            user.answer = [&](QWidget& top) {
                std::fprintf(stderr, "Monte Carlo viewer: %s \"%s\"\n", top.metaObject()->className(),
                             Text(top.windowTitle()).c_str());
                CheckFits("the Monte Carlo results", faults);
                SavePicture(top, "analysis-session-monte-carlo-results", faults);
                TakeTheFirstFunction(top);
            };
            objmenu::ShowObjectPopupMenu(carlo, "refBook");
            objmenu::SetPopupHook({});
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
            user.answer = nullptr;
            for (QMdiSubWindow* window : frame->mdiClient()->subWindowList())
                std::fprintf(stderr, "child: %s \"%s\"\n", window->objectName().toUtf8().constData(),
                             window->windowTitle().toUtf8().constData());
            SavePicture(*frame, "analysis-session-monte-carlo-1366x768", faults);
        } else {
            faults.push_back("the accepted Monte Carlo study is not in the model");
        }

        // An optimisation by the Hooke-Jeeves method: the initial angle between 0.2 and 0.6 rad (plain numbers)
        // that makes the hinge angle at rest smallest. That angle is minus the initial one, so the optimum lies on
        // the upper bound: x = 0.6 rad, y = -0.6 rad.
        steps.push_back("optimisation");
        newCommand(*frame, 3012);
        if (QDialog* optimiser = ShownWindow<QDialog>(QStringLiteral("dlgCommandHookeJeeves"))) {
            CheckFits("the optimisation dialog", faults);
            auto* input = optimiser->findChild<QAbstractItemView*>(QStringLiteral("input"));
            auto* chooser = optimiser->findChild<QComboBox*>(QStringLiteral("outCommand"));
            auto* output = optimiser->findChild<QLineEdit*>(QStringLiteral("output"));
            auto* add = optimiser->findChild<QAbstractButton*>(QStringLiteral("inputAdd"));
            if (!input || !chooser || !output || !add) {
                faults.push_back("the optimisation dialog lacks its table, its sensor or its command chooser");
            } else {
                add->click();
                for (int c = 0; c < input->model()->columnCount(); ++c)
                    std::fprintf(stderr, "  optimisation column \"%s\"\n",
                                 Text(input->model()->headerData(c, Qt::Horizontal).toString()).c_str());
                // The last two cells are the bounds, 0.2 and 0.6 rad. The optimum lies on the
                // upper one, so a dialog that mixed up the two or misread their unit would lead to
                // another angle.
                const QStringList cells{QStringLiteral("phi0"), QStringLiteral("0.3"), QStringLiteral("1"),
                                        QStringLiteral("0.2"), QStringLiteral("0.6")};
                for (int c = 0; c < cells.size() && c < input->model()->columnCount(); ++c)
                    input->model()->setData(input->model()->index(0, c), cells[c], Qt::EditRole);
                output->setText(QStringLiteral("angle"));
                // setText changes the field but does not emit editingFinished, which Qt sends when
                // the user leaves the field. The signal is raised by hand so that the dialog takes
                // in the sensor's name as if it had been typed.
                emit output->editingFinished();
                chooser->setCurrentIndex(chooser->findText(QStringLiteral("comStaticEquilibrium")));
                if (auto* minimum = optimiser->findChild<QAbstractButton*>(QStringLiteral("extremumMin")))
                    minimum->click();
                SavePicture(*optimiser, "analysis-session-optimisation-dialog", faults);
            }
            acceptCommandDialog(*optimiser, "the optimisation dialog", faults);
        } else {
            faults.push_back("the new optimisation opened no dialog");
        }
        dmsPassport* optimisation = listedCommandOf(*frame, 5565);
        if (optimisation) {
            const std::size_t runFrom = log.size();
            RunFromItsMenu(optimisation);
            const std::string lines = LinesSince(log, runFrom, {"Пересоздание", "Время расчета", "Решение задачи"});
            std::fprintf(stderr, "optimisation lines:\n%s", lines.c_str());
            if (lines.find("найдена оптимальная точка") == std::string::npos)
                faults.push_back("the optimisation found no optimum:\n" + lines);
            printFileNamedAt(lines, ".tbl");
            // The found value applied to the model from the command's menu: the initial angle becomes 0.6 rad.
            const double found = valueAfterMenuEntry(
                optimisation,
                [&](QMenu& menu) {
                    printMenuItems(menu);
                    return 1067;
                },
                "phi0");
            std::fprintf(stderr, "applied phi0 %.9g\n", found);
            // The tolerance can be this tight because the optimum is the bound itself and not a
            // point approached step by step. A missing scalar gives NaN and fails as well.
            if (!(std::abs(found - 0.6) < 1e-6))
                faults.push_back("the applied optimum gives the initial angle " + std::to_string(found) +
                                 " rad, the closed form 0.6 rad");
        } else {
            faults.push_back("the accepted optimisation is not in the model");
        }

        // A complex optimisation of the same, the hinge angle at rest held at -0.5 rad or above by a constraint
        // typed in plain numbers: the smallest angle at rest allowed is then -0.5 rad, so x = 0.5 rad.
        steps.push_back("complex optimisation");
        newCommand(*frame, 3041);
        if (QDialog* complex = ShownWindow<QDialog>(QStringLiteral("dlgCommandOptimizeComplex"))) {
            CheckFits("the complex optimisation dialog", faults);
            const auto table = [&](const char* name) {
                return complex->findChild<QAbstractItemView*>(QString::fromLatin1(name));
            };
            const auto press = [&](const char* name) {
                if (auto* button = complex->findChild<QAbstractButton*>(QString::fromLatin1(name)))
                    button->click();
                else
                    faults.push_back(std::string("the complex optimisation dialog has no button ") + name);
            };
            // Writes into the last row, so the matching add button has to be pressed first. A
            // missing table is passed over without a fault, and cells beyond the last column are
            // dropped.
            const auto fill = [&](QAbstractItemView* view, const QStringList& cells) {
                for (int c = 0; view && c < cells.size() && c < view->model()->columnCount(); ++c)
                    view->model()->setData(view->model()->index(view->model()->rowCount() - 1, c), cells[c],
                                           Qt::EditRole);
            };
            press("inputAdd");
            fill(table("input"), {QStringLiteral("phi0"), QStringLiteral("0.3"), QStringLiteral("1"),
                                  QStringLiteral("0.2"), QStringLiteral("0.6")});
            press("outputAdd");
            fill(table("output"), {QStringLiteral("angle"), QStringLiteral("1")});
            if (QAbstractItemView* output = table("output"))
                output->model()->setData(output->model()->index(0, 2), 0, Qt::EditRole);
            press("boundAdd");
            // The hinge angle at rest is held between -0.5 and 0 rad. As it is minus the initial
            // angle, the range 0.2 to 0.6 allowed for phi0 is cut to 0.2 to 0.5, and the smallest
            // angle at rest belongs to 0.5.
            fill(table("bounds"), {QStringLiteral("angle"), QStringLiteral("-0.5"), QStringLiteral("0")});
            if (auto* chooser = complex->findChild<QComboBox*>(QStringLiteral("outCommand")))
                chooser->setCurrentIndex(chooser->findText(QStringLiteral("comStaticEquilibrium")));
            for (const char* name : {"input", "output", "bounds"})
                if (QAbstractItemView* view = table(name))
                    for (int r = 0; r < view->model()->rowCount(); ++r)
                        for (int c = 0; c < view->model()->columnCount(); ++c)
                            std::fprintf(stderr, "  %s [%d,%d] \"%s\" tip \"%s\"\n", name, r, c,
                                         Text(view->model()->index(r, c).data().toString()).c_str(),
                                         Text(view->model()->index(r, c).data(Qt::ToolTipRole).toString()).c_str());
            SavePicture(*complex, "analysis-session-complex-dialog", faults);
            acceptCommandDialog(*complex, "the complex optimisation dialog", faults);
        } else {
            faults.push_back("the new complex optimisation opened no dialog");
        }
        dmsPassport* complexCommand = listedCommandOf(*frame, 5566);
        if (complexCommand) {
            const std::size_t runFrom = log.size();
            RunFromItsMenu(complexCommand);
            const std::string lines = LinesSince(log, runFrom, {"Пересоздание", "Время расчета", "Решение задачи"});
            std::fprintf(stderr, "complex optimisation lines:\n%s", lines.c_str());
            printFileNamedAt(lines, ".tbl");
            const double found = valueAfterMenuEntry(
                complexCommand, [&](QMenu& menu) { return applyEntry(menu); }, "phi0");
            std::fprintf(stderr, "complex applied phi0 %.9g\n", found);
            // The search closes in on the constraint, so 0.01 is allowed. Neither the 0.6 rad
            // applied by the previous step nor the model's first 30 degrees, 0.5236 rad, lies that
            // close to 0.5, so a menu pick that applied nothing is noticed.
            if (!(std::abs(found - 0.5) < 0.01))
                faults.push_back("the complex optimisation's applied optimum gives the initial angle " +
                                 std::to_string(found) + " rad, the closed form 0.5 rad");
        } else {
            faults.push_back("the accepted complex optimisation is not in the model");
        }

        // A boundary problem: the initial angle between 0.2 and 0.6 rad for which the hinge angle at rest is
        // -0.4 rad within 0.001 (plain numbers). The angle at rest is minus the initial one: x = 0.4 rad.
        steps.push_back("boundary problem");
        newCommand(*frame, 3020);
        if (QDialog* boundary = ShownWindow<QDialog>(QStringLiteral("dlgCommandBoundProblem"))) {
            CheckFits("the boundary problem dialog", faults);
            const auto table = [&](const char* name) {
                return boundary->findChild<QAbstractItemView*>(QString::fromLatin1(name));
            };
            // Here the add button is pressed by the same helper that fills the row, so one call
            // makes one row. A missing table is a fault, and a missing button then leaves no new
            // row to write to.
            const auto fill = [&](const char* view, const char* add, const QStringList& cells) {
                if (auto* button = boundary->findChild<QAbstractButton*>(QString::fromLatin1(add)))
                    button->click();
                QAbstractItemView* shown = table(view);
                if (!shown) {
                    faults.push_back(std::string("the boundary problem dialog has no table ") + view);
                    return;
                }
                for (int c = 0; c < cells.size() && c < shown->model()->columnCount(); ++c)
                    shown->model()->setData(shown->model()->index(shown->model()->rowCount() - 1, c), cells[c],
                                            Qt::EditRole);
            };
            fill("input", "inputAdd",
                 {QStringLiteral("phi0"), QStringLiteral("0.3"), QStringLiteral("1"), QStringLiteral("0.2"),
                  QStringLiteral("0.6")});
            fill("output", "outputAdd", {QStringLiteral("angle"), QStringLiteral("-0.4"), QStringLiteral("0.001")});
            if (auto* chooser = boundary->findChild<QComboBox*>(QStringLiteral("outCommand")))
                chooser->setCurrentIndex(chooser->findText(QStringLiteral("comStaticEquilibrium")));
            SavePicture(*boundary, "analysis-session-boundary-dialog", faults);
            acceptCommandDialog(*boundary, "the boundary problem dialog", faults);
        } else {
            faults.push_back("the new boundary problem opened no dialog");
        }
        dmsPassport* boundaryCommand = listedCommandOf(*frame, 5567);
        if (boundaryCommand) {
            const std::size_t runFrom = log.size();
            RunFromItsMenu(boundaryCommand);
            const std::string lines = LinesSince(log, runFrom, {"Пересоздание", "Время расчета", "Решение задачи"});
            std::fprintf(stderr, "boundary problem lines:\n%s", lines.c_str());
            const double found = valueAfterMenuEntry(
                boundaryCommand,
                [&](QMenu& menu) {
                    printMenuItems(menu);
                    return applyEntry(menu);
                },
                "phi0");
            std::fprintf(stderr, "boundary applied phi0 %.9g\n", found);
            // The problem accepts an angle at rest within 0.001 of -0.4, so the initial angle may
            // be off by as much, and twice that is allowed. The 0.5 and 0.6 rad of the
            // optimisations before lie far outside.
            if (!(std::abs(found - 0.4) < 0.002))
                faults.push_back("the boundary problem's applied solution gives the initial angle " +
                                 std::to_string(found) + " rad, the closed form 0.4 rad");
        } else {
            faults.push_back("the accepted boundary problem is not in the model");
        }

        // A change of the model's state: the condition on the hinge angle switched on in the condition change's
        // dialog with the value -0.3 typed in a plain number, run; the board then shows the hinge at -0.3 rad.
        steps.push_back("condition change");
        newCommand(*frame, 3005);
        if (QDialog* change = ShownWindow<QDialog>(QStringLiteral("dlgCommandCondition"))) {
            CheckFits("the condition change dialog", faults);
            auto* conditions = change->findChild<QAbstractItemView*>(QStringLiteral("conditions"));
            // The one condition to be listed is the one written into the model before the session.
            // Without a row there is nothing to switch on, and the dialog is accepted as it
            // stands.
            if (!conditions || conditions->model()->rowCount() < 1) {
                faults.push_back("the condition change dialog lists no condition");
            } else {
                QAbstractItemModel* rows = conditions->model();
                for (int c = 0; c < rows->columnCount(); ++c)
                    std::fprintf(stderr, "  condition column \"%s\"\n",
                                 Text(rows->headerData(c, Qt::Horizontal).toString()).c_str());
                // The condition is switched on through the check state of column 0 and gets its
                // value in column 2. The value differs from the 0 rad it was written with, so the
                // board can tell the typed number from the old one.
                rows->setData(rows->index(0, 0), Qt::Checked, Qt::CheckStateRole);
                rows->setData(rows->index(0, 2), QStringLiteral("-0.3"), Qt::EditRole);
                for (int c = 0; c < rows->columnCount(); ++c)
                    std::fprintf(stderr, "  condition [0,%d] \"%s\" tip \"%s\"\n", c,
                                 Text(rows->index(0, c).data().toString()).c_str(),
                                 Text(rows->index(0, c).data(Qt::ToolTipRole).toString()).c_str());
            }
            SavePicture(*change, "analysis-session-condition-dialog", faults);
            acceptCommandDialog(*change, "the condition change dialog", faults);
        } else {
            faults.push_back("the new condition change opened no dialog");
        }
        frame->OnFrameCommand(1201);
        QApplication::processEvents();
        dmsPassport* changeCommand = nullptr;
        // The loop runs on after a match, so the last command of the method is kept. Internal
        // objects with the same method code are passed over, as they are not the command made in
        // the dialog.
        for (dmsPassport* object : vdManager_5s::Current()->Store()->objectList.Objects())
            if (object && object->MethodCode() == 5554 && !object->IsInternal())
                changeCommand = object;
        if (changeCommand) {
            const std::size_t runFrom = log.size();
            RunFromItsMenu(changeCommand);
            // Handled before the board is read, so that it can catch up with the changed model.
            // The board is still the one opened in the static equilibrium step.
            QApplication::processEvents();
            const std::string lines = LinesSince(log, runFrom);
            std::string rows;
            for (vdboard::BoardWindow* board : vdboard::OpenBoards())
                rows += toUtf8(vdboard::BoardText(board->Board()));
            std::fprintf(stderr, "condition change lines:\n%sboard: %s\n", lines.c_str(), rows.c_str());
            double shown = std::nan("");
            if (const auto at = rows.find("angle"); at != std::string::npos)
                if (const auto blank = rows.find(' ', at); blank != std::string::npos)
                    shown = std::strtod(rows.c_str() + blank, nullptr);
            // The hinge would stand near -0.4 rad at the rest position of the boundary problem's
            // solution and at 0 at the start, so only the typed condition brings it to -0.3.
            if (!(std::abs(shown + 0.3) < 1e-4))
                faults.push_back("after the condition change the board shows \"" + rows + "\", the condition -0.3 rad");
        } else {
            faults.push_back("the accepted condition change is not in the model");
        }

        // A linear vibration response of the hinge angle at 0.4 and 0.5 Hz, its frequencies typed with their unit:
        // accepted, run, and its amplitude response chosen in a dialog that fits.
        steps.push_back("vibration response");
        newCommand(*frame, 3049);
        // A dialog that did not open raises no fault here. The command is then missing from the
        // model, and that is reported further down.
        if (QDialog* vibration = ShownWindow<QDialog>(QStringLiteral("dlgCommandVibration"))) {
            CheckFits("the vibration response dialog", faults);
            if (auto* add = vibration->findChild<QAbstractButton*>(QStringLiteral("button_output_append")))
                add->click();
            if (auto* view = vibration->findChild<QAbstractItemView*>(QStringLiteral("table_output")))
                view->model()->setData(view->model()->index(0, 0), QStringLiteral("angle"), Qt::EditRole);
            if (auto* frequencies = vibration->findChild<QLineEdit*>(QStringLiteral("frequencies"))) {
                // Here the unit is typed with each number, unlike the plain numbers of the studies
                // above. The two frequencies lie on either side of the 0.463584 Hz found by the
                // normal modes. As with the optimisation's sensor, the signal has to be raised by
                // hand afterwards.
                frequencies->setText(QStringLiteral("0.4 [Hz], 0.5 [Hz]"));
                emit frequencies->editingFinished();
            }
            acceptCommandDialog(*vibration, "the vibration response dialog", faults);
        }
        dmsPassport* response = listedCommandOf(*frame, 5558);
        if (response) {
            const std::size_t from = log.size();
            RunFromItsMenu(response);
            bool written = false;
            // The line is searched for from the mark on, as an earlier command may have reported
            // written results in the same words.
            for (std::size_t i = from; i < log.size(); ++i)
                written = written || log[i].find("успешно записаны") != std::string::npos;
            if (!written)
                faults.push_back("the vibration response wrote no results");
            bool chosen = false;
            objmenu::SetPopupHook([](QMenu&) { return 1076; });
            // That the handler was called at all is the proof that the choice opened, which the
            // flag records. The choice is then cancelled, so no plot is added to the frame.
            user.answer = [&](QWidget& top) {
                chosen = true;
                CheckFits("the amplitude response's choice", faults);
                SavePicture(top, "analysis-session-amplitude-response-choice", faults);
                if (auto* dialog = qobject_cast<QDialog*>(&top))
                    dialog->reject();
            };
            objmenu::ShowObjectPopupMenu(response, "refBook");
            objmenu::SetPopupHook({});
            user.answer = nullptr;
            if (!chosen)
                faults.push_back("the vibration response's amplitude response opened no choice");
        } else {
            faults.push_back("the accepted vibration response is not in the model");
        }

        // A long study stopped by the user: the initial angle swept over 2000 points, each a dynamic run of 5 s.
        // While it runs the frame shows it and offers the stop; stopped, it ends before its last point and says
        // it was stopped.
        steps.push_back("long study stopped");
        newCommand(*frame, 3014);
        if (QDialog* longDialog = ShownWindow<QDialog>(QStringLiteral("dlgCommandParametric"))) {
            auto* input = longDialog->findChild<QAbstractItemView*>(QStringLiteral("input"));
            auto* output = longDialog->findChild<QAbstractItemView*>(QStringLiteral("output"));
            auto* chooser = longDialog->findChild<QComboBox*>(QStringLiteral("outCommand"));
            longDialog->findChild<QAbstractButton*>(QStringLiteral("inputAdd"))->click();
            const QStringList cells{QStringLiteral("phi0"), QStringLiteral("0.2"), QStringLiteral("0.4"),
                                    QStringLiteral("2000")};
            for (int c = 0; c < cells.size(); ++c)
                input->model()->setData(input->model()->index(0, c), cells[c], Qt::EditRole);
            longDialog->findChild<QAbstractButton*>(QStringLiteral("outputAdd"))->click();
            output->model()->setData(output->model()->index(0, 0), QStringLiteral("angle"), Qt::EditRole);
            chooser->setCurrentIndex(chooser->findText(QStringLiteral("run")));
            acceptCommandDialog(*longDialog, "the long parametric study's dialog", faults);
        }
        dmsPassport* longSweep = listedCommandOf(*frame, 5563);
        // If the new dialog was refused, the last command of this method is still the study of
        // three points. It would end before it could be stopped, so the pointer is compared with
        // the earlier study's.
        if (longSweep && longSweep != sweep) {
            bool running = false, stopOffered = false;
            std::string status;
            // Once the study has begun its points: what the frame shows, then the stop from the menu.
            QTimer watch;
            watch.setInterval(50);
            // The timer fires from the event loop, so it can act only while the study lets events
            // through. That is also what a user needs to reach the stop, and a study that blocked
            // the windows would leave both flags false.
            QObject::connect(&watch, &QTimer::timeout, [&] {
                bool begun = false;
                // Goes from the newest line to the oldest, since the line wanted is near the end
                // of a growing log. Waiting for the third point makes sure that the study is among
                // its points and not still preparing.
                for (std::size_t i = log.size(); i-- > 0 && !begun;)
                    begun = log[i].find("Расчет шага < 3 > из < 2000 >") != std::string::npos;
                if (!begun)
                    return;
                // Stopped first of all, because the checks and the picture below may let events
                // through. A second timeout in between would take another picture and send the
                // stop twice.
                watch.stop();
                running = vdShell_0E::Instance()->IsCalculating();
                stopOffered = EnabledNow(*frame, 1212);
                if (ProgressWindow* progress = ProgressWindow::instance())
                    for (int i = 0; i < progress->partCount(); ++i)
                        if (QLabel* part = progress->part(i))
                            status += Text(part->text()) + " | ";
                CheckFits("during the long study", faults);
                SavePicture(*frame, "analysis-session-long-study-running-1366x768", faults);
                // The menu's own action is triggered, as a click on the entry would do, where the
                // other steps send the command number straight to the frame.
                frame->action(1212)->trigger();
            });
            watch.start();
            const std::size_t runFrom = log.size();
            objmenu::SetPopupHook([](QMenu&) { return 10038; });
            objmenu::ShowObjectPopupMenu(longSweep, "refBook");
            objmenu::SetPopupHook({});
            const bool ended = WaitFor([] { return !vdShell_0E::Instance()->IsCalculating(); }, 120000);
            // For a study that ended or ran out of time before its third point was seen: the timer
            // must not fire later and stop some other run.
            watch.stop();
            const std::string lines =
                LinesSince(log, runFrom, {"Расчет шага", "Время расчета", "Событие", "Решение задачи", "Пересоздание"});
            std::fprintf(stderr, "long study: running %d, stop offered %d, status \"%s\"\nlines:\n%s", int(running),
                         int(stopOffered), status.c_str(), lines.c_str());
            bool last = false;
            // Reads the log itself and not the lines gathered above, because the step lines are
            // among the texts handed to LinesSince there.
            for (std::size_t i = runFrom; i < log.size(); ++i)
                last = last || log[i].find("Расчет шага < 2000 > из < 2000 >") != std::string::npos;
            if (!running || !stopOffered)
                faults.push_back("the long study's run is not shown with its stop offered");
            // Two ways to fail: the wait of 120 s ran out, or the last of the 2000 points was
            // calculated although the stop had been sent.
            if (!ended || last)
                faults.push_back("the stopped long study ran on to its end");
            if (vdShell_0E::Instance()->RunState() != 1)
                faults.push_back("the stopped long study left the run state " +
                                 std::to_string(vdShell_0E::Instance()->RunState()));
        } else {
            faults.push_back("the long parametric study is not in the model");
        }

        // Done after the last step, so that the boxes gathered during the whole walk are looked
        // at, and before the program is closed.
        CheckBoxTexts(user.boxes, faults);
        // Closing the program may ask about the changed project. No leaves it unsaved, a box
        // without that button is closed with 0, and a dialog is rejected, so nothing can keep the
        // program from ending. The handler captures nothing and may therefore outlive the walk.
        user.answer = [](QWidget& top) {
            if (auto* box = qobject_cast<QMessageBox*>(&top)) {
                for (QAbstractButton* button : box->buttons())
                    if (box->buttonRole(button) == QMessageBox::NoRole) {
                        button->click();
                        return;
                    }
                box->done(0);
            } else if (auto* dialog = qobject_cast<QDialog*>(&top)) {
                dialog->reject();
            }
        };
        EndThroughTheMenu();
    };
    // The call comes back when the program has ended, with its exit code. The code, the faults and
    // the names of the steps are then handed over together to be judged.
    const int code = RunOnceShown(projectstorage::PathToAnsi(model), walk);
    EndSession(code, faults, steps);
}
