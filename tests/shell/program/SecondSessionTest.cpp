// A new user's second session with the whole program: the pendulum example opened (with sensors of its hinge
// angle, its turning rate and the bob's sideways place added to the copy); the calculation settings, the
// program settings, the unit system and the integration parameters each opened from the menu, a value changed,
// accepted, the run made and the dialog opened again to see the value kept; the plotting window of two sensors
// with its axes, logarithmic scale, zoom, grid, table of values, options and image; a linear vibration
// response with its amplitude and phase characteristics read in their monitors against the closed form of the
// linearised pendulum. Every window fits the 1366 x 768 screen the walk runs on; pictures of each window at
// 1366 x 768 and 1920 x 1080 go to the build's artifacts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "base/VisualSettings.h"
#include "model/core/RealTimePacing.h"
#include "model/core/dmsObjectStore.h"
#include "model/writer/ModelTextWriter.h"
#include "plotter/GraphView.h"
#include "plotter/OptionsDialog.h"
#include "plotter/PlotData.h"
#include "plotter/PlotterWindow.h"
#include "plotter/SaveImageDialog.h"
#include "plotter/ValuesTable.h"
#include "project/PathText.h"
#include "project/ResultsHistory.h"
#include "shell/journal/JournalWindow.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/platform/FrameWindow.h"
#include "shell/results/Board.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/shell/program/ProgramWalk.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace program_walk;

// Pictures of a window at both screen sizes: as it opens on the 1366 x 768 screen, and with the frame spread
// over a 1920 x 1080 one (a dialog keeps its own size; the frame's children follow the frame).
void picturesOf(QWidget& window, const std::string& name, std::vector<std::string>& faults)
{
    // Three pictures would be too few names for the artifacts: two are written in either case,
    // since a window outside the frame is saved again at its own size under the 1920x1080 name.
    SavePicture(window, name + "-1366x768", faults);
    // window() gives the top-level window that holds the widget, so this holds for the frame
    // itself and for whatever stands inside it, such as a monitor or a plotting window. A dialog
    // is its own top-level window and takes the other branch.
    if (vdFrameWindow* frame = vdFrameWindow::instance(); frame && window.window() == frame) {
        // Both heights lie 30 below the screen's (1080 - 1050 and 768 - 738). The events are run
        // after each resize so that the children are laid out anew before the picture is taken or
        // the walk goes on.
        frame->resize(1920, 1050);
        QApplication::processEvents();
        SavePicture(window, name + "-1920x1080", faults);
        // The frame goes back to the small size before returning, because the steps that follow
        // check that their windows fit the 1366 x 768 screen and take positions inside the frame.
        frame->resize(1366, 738);
        QApplication::processEvents();
    } else {
        SavePicture(window, name + "-1920x1080", faults);
    }
}

// Runs the frame command that opens a modal dialog and hands the dialog to `inside` once it shows.
void withModal(vdFrameWindow& frame, int id, User& user, const std::function<void(QDialog&)>& inside,
               std::vector<std::string>& faults, const std::string& what)
{
    // Shared with the handler below by reference, like `inside`, `faults` and `what`. The handler
    // is therefore taken out of `user` before this function returns; left in place it would refer
    // to locals that are gone.
    bool opened = false;
    user.answer = [&](QWidget& top) {
        auto* dialog = qobject_cast<QDialog*>(&top);
        // A QMessageBox is a QDialog too, so the cast alone would take a question shown before the
        // dialog for the dialog itself. Such a box is accepted and the handler goes on waiting for
        // the real one.
        if (!dialog || qobject_cast<QMessageBox*>(&top)) {
            User::Press(top, QMessageBox::AcceptRole);
            return;
        }
        // (The answer stays in place while it runs: a window opened from the dialog gets the press above.)
        if (opened) {
            User::Press(top, QMessageBox::AcceptRole);
            return;
        }
        // Set before `inside` runs, not after: `inside` may click a button that brings up another
        // window, and this handler is then entered again while the first call is still on the
        // stack. With the flag still false the second window would be handed to `inside` as well.
        opened = true;
        inside(*dialog);
        // `inside` has to close the dialog through its own buttons. One that is still visible is a
        // fault, for instance when a button was not found or the input was refused, and it is
        // rejected here so that the modal call that shows it can return and the walk can go on.
        if (dialog->isVisible()) {
            faults.push_back(what + " stayed open after its buttons");
            dialog->reject();
        }
    };
    // The dialog is modal, so the handler does its whole work inside this call. What `inside` read
    // or changed is settled when the next line runs.
    frame.OnFrameCommand(id);
    QApplication::processEvents();
    user.answer = nullptr;
    // Still false when nothing but message boxes came up, or nothing at all. The steps after it
    // run all the same and add their own faults.
    if (!opened)
        faults.push_back(what + " did not open");
}

// The frames the journal of the last run lists, the journal opened from the menu (1115) when it is not shown;
// -1 when it does not open.
int journalFrames(vdFrameWindow& frame)
{
    // The instance may be null or hidden, and both cases lead to the menu command. A journal that
    // is already shown is left alone.
    vdjournal::JournalWindow* journal = vdjournal::JournalWindowInstance();
    if (!journal || !journal->isVisible()) {
        frame.OnFrameCommand(1115);
        QApplication::processEvents();
        // Asked for again, as the pointer taken before the command may have been null.
        journal = vdjournal::JournalWindowInstance();
    }
    // The -1 keeps a journal that did not open apart from one that lists no frames, which gives 0.
    // A caller that subtracts two counts has to deal with the -1 first, as the walk does with
    // std::max before its second run.
    return journal && journal->isVisible() ? journal->frameList()->count() : -1;
}

// The monitor windows of the frame's client area, in their order.
std::vector<vdmon::MonitorWindow*> monitorWindows(vdFrameWindow& frame)
{
    // subWindowList() gives the windows in the order of their creation unless told otherwise, so
    // back() of the result is the monitor opened last. The steps below count the monitors before a
    // command, count them again after it and then read the new one from back().
    std::vector<vdmon::MonitorWindow*> found;
    for (QMdiSubWindow* window : frame.mdiClient()->subWindowList()) {
        // The monitor is either the sub-window's own widget or stands somewhere below it. The
        // first one found wins, so a sub-window adds at most one entry and the counts compared by
        // the walk are counts of windows.
        vdmon::MonitorWindow* shown = dynamic_cast<vdmon::MonitorWindow*>(window->widget());
        for (QWidget* child : window->findChildren<QWidget*>())
            if (!shown)
                shown = dynamic_cast<vdmon::MonitorWindow*>(child);
        if (shown)
            found.push_back(shown);
    }
    return found;
}

// The argument of the largest value of the diagram's curve (column c) above the argument `above`, the middle of
// the points that hold it (a bar of a spectrum is drawn as its two ends); NaN when the curve has no point there.
// The arguments are taken in SI units (the stored numbers times the display factor).
double argumentOfPeak(monitors::TableDiagram& table, int c, double above)
{
    // Starting from minus infinity lets a curve of negative values have a peak too. A value that
    // is NaN is neither greater than nor equal to `best` and so takes no part.
    double best = -INFINITY, sum = 0;
    int count = 0;
    for (std::int64_t r = 0; r < table.ColumnRowCount(c); ++r) {
        const double* x = table.ArgumentPtr(c, r);
        const double* y = table.ValuePtr(c, r);
        // The argument is compared after the display factor, in the same units as `above`. The
        // walk passes 0.2 Hz, which leaves out the constant part of the curve at 0 Hz and the
        // lowest bins, where a curve's mean value could outweigh its swing.
        if (!x || !y || *x * table.DisplayFactor(0) <= above)
            continue;
        // A new maximum clears the sum, and the test after it is then true for the same point and
        // counts it. With points (0.4, 2), (0.5, 7), (0.6, 7) and (0.7, 1) the sum restarts at
        // 0.5, takes 0.6 as well, and the result is 1.1 / 2 = 0.55.
        if (*y > best) {
            best = *y;
            sum = 0;
            count = 0;
        }
        // Exact equality is meant: the two ends of a bar hold the same stored number, not two
        // results that merely lie close together.
        if (*y == best) {
            sum += *x * table.DisplayFactor(0);
            ++count;
        }
    }
    // The NaN makes the callers' tests fail, because they are written as !(|peak - expected| <=
    // tolerance) and a comparison with NaN is false. A curve without points is thus reported as a
    // wrong peak.
    return count ? sum / count : NAN;
}

// Adds a row to the dialog's table of the given name by its add button and types the cells into it, as many as
// the table has columns for.
void addRow(QDialog& dialog, const char* view, const char* add, const QStringList& cells)
{
    // The dialog must hold a button and a view under the given object names. The click comes
    // first, since the cells are written into the last row of the table, which is the one the
    // button has just added.
    dialog.findChild<QAbstractButton*>(QString::fromLatin1(add))->click();
    auto* shown = dialog.findChild<QAbstractItemView*>(QString::fromLatin1(view));
    // The cells go in through the model with the edit role, the way an editor of the table hands
    // over its text, so the dialog gets plain strings such as "0.2". Cells beyond the last column
    // are dropped.
    for (int c = 0; c < cells.size() && c < shown->model()->columnCount(); ++c)
        shown->model()->setData(shown->model()->index(shown->model()->rowCount() - 1, c), cells[c], Qt::EditRole);
}

// The current model written as model text.
std::string modelText()
{
    // Used to compare the model before and after a dialog is accepted unchanged: equal texts mean
    // that accepting it rewrote nothing.
    std::ostringstream out;
    modeltext::WriteRootModelText(out, false);
    return out.str();
}

// Adds nothing to the program fixture. It gives the four tests below a suite of their own.
class SecondSession : public ProgramTest {};

}  // namespace

// One long walk through a single run of the program, so its steps depend on each other: the three
// runs of 5 s give the 15 s the spectra are taken from, the plotting window leads to the monitor
// the transforms start from, and the return to the start comes after everything that needs
// results. A fault is noted and the walk goes on where it can, so one run may report several. The
// settings it changes are put back after the program has ended.
TEST_F(SecondSession, SettingsDialogsPlotsAndFrequencyViewsOfThePendulum)
{
    // Holds the model, and later the saved image, and has to outlive the run of the program.
    mekvora::test::TempDir dir;
    const fs::path model = dir.path() / "pendulum.mlr";
    // The names "angle" and "x" given here are used again below: in the tree of the monitor
    // dialog, on the board, and in the name "angle*" of the filtered curve. Renaming a sensor
    // means renaming it there too.
    WritePendulumWith(model, "\nsensor angle = hinge.gamma;\nvector ex = vector(1, 0, 0);\n"
                             "sensor x = bodyDisplacement(base, pivot, ex, arm, centre);\n");

    // The log is filled while the program runs, and the lines of a run are read back from it, so
    // it is declared outside the walk and outlives it.
    std::vector<std::string> log;
    StartSession(log);
    // Faults are collected and not asserted on the spot. A fatal assertion would leave the lambda
    // it stands in, and the program would stay open with the end of the walk not reached.
    // EndSession gets the faults together with the names of the steps reached.
    std::vector<std::string> faults;
    std::vector<std::string> steps;
    User user(true, true);
    // The settings the walk changes go back as they were for the walks after it.
    const CalcSettings settingsAtStart = calcSettings();
    // A copy by value, like the one above it: instance() is the object the dialogs change, and a
    // reference to it would follow those changes.
    const VisualSettings visualAtStart = VisualSettings::instance();

    // Called by RunOnceShown once the program shows its window. It captures everything by
    // reference, which holds because the run ends before the test function does.
    const auto walk = [&] {
        vdFrameWindow* frame = FrameOnTheScreen();
        CheckFits("the opened example", faults);
        frame->OnFrameCommand(1201);
        QApplication::processEvents();

        // The calculation settings: the iteration limit of the position problem changed from 16 to 20 and the
        // band in which an event is taken to have happened widened from 1e-6 to 0.1. The pendulum turns every
        // half period, at n T / 2 with T the closed-form period at 30 degrees: with the default band a run
        // reports its turning points there (as the runs of the other walks do), with the wide one noticeably
        // later. Then the default is typed back and kept.
        steps.push_back("calculation settings");
        // For the 1 m pendulum the small-swing period is about 2.01 s, and at 30 degrees it is
        // longer by about 1.7 %, so T is about 2.04 s and `half` about 1.02 s. The frequencies and
        // the filter's three periods further down come from the same closed form.
        const double half = PendulumPeriod(M_PI / 6) / 2;
        // Selecting the old text first makes the typed keys replace it instead of adding to it.
        // Key clicks pass the field's validator and send its editing signals, as a user's typing
        // does, which setText would not do in full.
        const auto typeInto = [](QDialog& dialog, const char* name, const QString& text) {
            auto* field = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
            if (field) {
                field->selectAll();
                QTest::keyClicks(field, text);
            }
            return field != nullptr;
        };
        withModal(
            *frame, 1425, user,
            [&](QDialog& dialog) {
                CheckFits("the calculation settings", faults);
                picturesOf(dialog, "second-session-calc-settings", faults);
                std::fprintf(stderr, "calc settings \"%s\" %d x %d\n", Text(dialog.windowTitle()).c_str(),
                             dialog.width(), dialog.height());
                // Three fields are read before anything is typed: the limit in use, the default
                // shown beside it, and the event band. The texts are compared and not the numbers,
                // so the way the dialog writes a small value ("1e-06") is part of the check.
                auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("NLT_maxIter"));
                auto* shownDefault = dialog.findChild<QLineEdit*>(QStringLiteral("default_NLT_maxIter"));
                auto* band = dialog.findChild<QLineEdit*>(QStringLiteral("precisionP"));
                if (!field || !shownDefault || field->text() != QStringLiteral("16") ||
                    shownDefault->text() != QStringLiteral("16") || !band || band->text() != QStringLiteral("1e-06"))
                    faults.push_back("the calculation settings do not show the iteration limit 16 and the event "
                                     "band 1e-06");
                // Whether a field was found is not looked at here. A value that was not typed
                // shows up when the accepted settings are compared after the dialog has closed.
                typeInto(dialog, "NLT_maxIter", QStringLiteral("20"));
                typeInto(dialog, "precisionP", QStringLiteral("0.1"));
                // Without this button the dialog stays visible, and withModal reports that and
                // closes it.
                if (auto* accept = dialog.findChild<QPushButton*>(QStringLiteral("button_accept")))
                    accept->click();
            },
            faults, "the calculation settings");
        // The comparison with 0.1 is exact. It holds when the typed text is read to the nearest
        // double, which is also what the literal stands for.
        if (calcSettings().NLT_maxIter != 20 || calcSettings().precisionP != 0.1)
            faults.push_back("the accepted calculation settings hold the iteration limit " +
                             std::to_string(calcSettings().NLT_maxIter) + " and the event band " +
                             std::to_string(calcSettings().precisionP));
        // The time of the first turning point the lines report, NaN when none.
        const auto firstTurning = [](const std::string& lines) {
            // The search and the length use the same literal, so the number is looked for right
            // behind the phrase in bytes, whatever its letters take up. strtod stops at the first
            // character that does not belong to the number, which leaves the unit out.
            const auto at = lines.find("произошло в момент времени ");
            return at == std::string::npos
                       ? std::nan("")
                       : std::strtod(lines.c_str() + at + std::strlen("произошло в момент времени "), nullptr);
        };
        // The first run, from 0 to 5 s, made with the wide band. Its lines are kept for two
        // checks: that the run ended, and where it reports the first turning point.
        const std::string wideLines = RunDynamicsFor(*frame, QStringLiteral("5"), log);
        std::fprintf(stderr, "run with the wide band:\n%s", wideLines.c_str());
        if (wideLines.find("завершён") == std::string::npos)
            faults.push_back("the run after the calculation settings did not end:\n" + wideLines);
        // Written as !(... > 0.01) and not as <= so that NaN counts as a fault too: a run that
        // reports no turning point has not shown the effect of the band. With the closed form at
        // about 1.02 s, a report between about 1.01 and 1.03 s means that the wide band did not
        // reach the solver.
        if (!(std::abs(firstTurning(wideLines) - half) > 0.01))
            faults.push_back("with the event band of 0.1 the first turning point is still reported at " +
                             std::to_string(firstTurning(wideLines)) + " s, the closed form " + std::to_string(half) +
                             " s");
        // The dialog is opened afresh, so what it shows was read from the settings held by the
        // program and not left over in the fields of the first one.
        withModal(
            *frame, 1425, user,
            [&](QDialog& dialog) {
                auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("NLT_maxIter"));
                auto* band = dialog.findChild<QLineEdit*>(QStringLiteral("precisionP"));
                if (!field || field->text() != QStringLiteral("20") || !band || band->text() != QStringLiteral("0.1"))
                    faults.push_back("reopened, the calculation settings show the iteration limit \"" +
                                     (field ? Text(field->text()) : std::string("-")) + "\" and the event band \"" +
                                     (band ? Text(band->text()) : std::string("-")) + "\", not 20 and 0.1");
                // Only the band goes back to its default. The iteration limit stays at 20, and the
                // third opening checks that it was not reset along with the band.
                typeInto(dialog, "precisionP", QStringLiteral("1e-6"));
                dialog.findChild<QPushButton*>(QStringLiteral("button_accept"))->click();
            },
            faults, "the reopened calculation settings");
        if (calcSettings().precisionP != 1e-6)
            faults.push_back("the event band typed back is held as " + std::to_string(calcSettings().precisionP));
        // Counted before the second run so that its frames can be told from those of the first.
        // The call also opens the journal when it is not shown. A journal that does not open
        // counts as 0 here, not as -1, which would shift the difference by one.
        const int framesBeforeTheSecondRun = std::max(journalFrames(*frame), 0);
        const std::string secondLines = RunDynamicsFor(*frame, QStringLiteral("5"), log);
        if (secondLines.find("завершён") == std::string::npos)
            faults.push_back("the second run did not end:\n" + secondLines);
        // The band typed back serves the run that goes on from 5 s with the model still built: its first turning
        // point is the fifth half period, 5 T / 2 (the wide band placed it at 5.31 s).
        std::fprintf(stderr, "run with the band typed back:\n%s", secondLines.c_str());
        // The half periods fall at about 1.02, 2.04, 3.06, 4.08 and 5.10 s, so the first one after
        // 5 s is the fifth. The negated form again turns a run without a turning point into a
        // fault.
        if (!(std::abs(firstTurning(secondLines) - 5 * half) < 0.01))
            faults.push_back("with the event band typed back to 1e-6 the first turning point of the run from 5 s is "
                             "reported at " +
                             std::to_string(firstTurning(secondLines)) +
                             " s, the closed form 5 T / 2 = " + std::to_string(5 * half) + " s");
        // This time the dialog is left through its reject button, so the settings for the runs
        // that follow are those accepted before. The band typed as "1e-6" has to come back as
        // "1e-06", the form in which the dialog writes the number it holds.
        withModal(
            *frame, 1425, user,
            [&](QDialog& dialog) {
                auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("NLT_maxIter"));
                auto* band = dialog.findChild<QLineEdit*>(QStringLiteral("precisionP"));
                if (!field || field->text() != QStringLiteral("20") || !band || band->text() != QStringLiteral("1e-06"))
                    faults.push_back("reopened again, the calculation settings do not keep the iteration limit 20 "
                                     "and the event band 1e-06");
                dialog.findChild<QPushButton*>(QStringLiteral("button_reject"))->click();
            },
            faults, "the calculation settings opened a third time");

        // The program settings: autosave every 30 seconds in place of 5.
        steps.push_back("program settings");
        withModal(
            *frame, 1424, user,
            [&](QDialog& dialog) {
                CheckFits("the program settings", faults);
                picturesOf(dialog, "second-session-program-settings", faults);
                auto* interval = dialog.findChild<QLineEdit*>(QStringLiteral("auto_save_interval"));
                std::fprintf(stderr, "program settings \"%s\" %d x %d, interval \"%s\"\n",
                             Text(dialog.windowTitle()).c_str(), dialog.width(), dialog.height(),
                             interval ? Text(interval->text()).c_str() : "-");
                // A missing field is not reported here but by the two checks that follow, on the
                // held value and on the reopened dialog.
                if (interval) {
                    interval->selectAll();
                    QTest::keyClicks(interval, QStringLiteral("30"));
                }
                // The dialog is accepted by the Ok of a standard button box or, when it is still
                // open after that, by a plain button labelled "Да". The ampersand is taken out
                // first because it marks the keyboard shortcut in the label and is not part of the
                // visible word.
                for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
                    if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
                        ok->click();
                for (QPushButton* button : dialog.findChildren<QPushButton*>())
                    if (dialog.isVisible() && button->text().remove('&') == QStringLiteral("Да"))
                        button->click();
            },
            faults, "the program settings");
        // Read from the settings object, which shows that the value was accepted. The reopened
        // dialog after it shows that it is also read back.
        if (VisualSettings::instance().auto_save_interval != 30)
            faults.push_back("the accepted program settings hold the autosave interval " +
                             std::to_string(VisualSettings::instance().auto_save_interval));
        withModal(
            *frame, 1424, user,
            [&](QDialog& dialog) {
                auto* interval = dialog.findChild<QLineEdit*>(QStringLiteral("auto_save_interval"));
                if (!interval || interval->text() != QStringLiteral("30"))
                    faults.push_back("reopened, the program settings show the autosave interval \"" +
                                     (interval ? Text(interval->text()) : std::string("-")) + "\", not 30");
                // Closed by reject, so that looking at the dialog a second time stores nothing.
                dialog.reject();
            },
            faults, "the reopened program settings");

        // The integration parameters of the project's dynamics: an output every second step.
        steps.push_back("integration parameters");
        // At this point the journal holds the first two runs.
        const int framesBefore = journalFrames(*frame);
        // The second run wrote a frame at every step and serves as the measure for the next one.
        // At 5 s and a step of 0.01 s that is about 500 frames, plus those at the turning points.
        const int framesOfTheSecondRun = framesBefore - framesBeforeTheSecondRun;
        withModal(
            *frame, 1408, user,
            [&](QDialog& dialog) {
                CheckFits("the integration parameters", faults);
                picturesOf(dialog, "second-session-integration-parameters", faults);
                std::fprintf(stderr, "integration \"%s\" %s %d x %d\n", Text(dialog.windowTitle()).c_str(),
                             dialog.metaObject()->className(), dialog.width(), dialog.height());
                // The names and texts of the fields go to the error output, so that the log of a
                // failed walk shows what the dialog held. Nothing is decided by them.
                for (QLineEdit* field : dialog.findChildren<QLineEdit*>())
                    std::fprintf(stderr, "  %s \"%s\" %s\n", Text(field->objectName()).c_str(),
                                 Text(field->text()).c_str(), field->isEnabled() ? "" : "(grey)");
                if (auto* step = dialog.findChild<QLineEdit*>(QStringLiteral("outStep"))) {
                    step->selectAll();
                    QTest::keyClicks(step, QStringLiteral("2"));
                }
                // If no button box offers an Ok the dialog stays open, and withModal notes that as
                // the fault.
                for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
                    if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
                        ok->click();
            },
            faults, "the integration parameters");
        // The third run of the walk in spite of the variable's name: it goes on from 10 s to 15 s.
        // The spectra below count on these 15 s for the width of their bins.
        const std::string secondRun = RunDynamicsFor(*frame, QStringLiteral("5"), log);
        std::fprintf(stderr, "second run:\n%s", secondRun.c_str());
        // The journal holds the frames of the runs since the start, 5 s each at a step of 0.01 s: a frame every
        // step (and one before and after each turning point) in the one before, every second step in this one.
        const int framesAfter = journalFrames(*frame);
        std::fprintf(stderr, "journal frames %d, then %d\n", framesBefore, framesAfter);
        // An output at every second step should give about half the frames, and the limit of three
        // quarters leaves room for the extra ones at the turning points. With 500 frames in the
        // run before, the bound is 375: about 250 pass and another 500 do not. The two tests for
        // more than 0 catch a journal that did not open or a run that wrote nothing.
        if (!(framesOfTheSecondRun > 0 && framesAfter - framesBefore > 0 &&
              framesAfter - framesBefore < framesOfTheSecondRun * 3 / 4))
            faults.push_back("an output every second step added " + std::to_string(framesAfter - framesBefore) +
                             " frames to the journal, the run of every step before it " +
                             std::to_string(framesOfTheSecondRun));
        withModal(
            *frame, 1408, user,
            [&](QDialog& dialog) {
                auto* step = dialog.findChild<QLineEdit*>(QStringLiteral("outStep"));
                if (!step || step->text() != QStringLiteral("2"))
                    faults.push_back("reopened, the integration parameters show the output step \"" +
                                     (step ? Text(step->text()) : std::string("-")) + "\", not 2");
                dialog.reject();
            },
            faults, "the reopened integration parameters");

        // The plotting window of the hinge angle and the bob's sideways place: two ordinate axes.
        steps.push_back("plot of two sensors");
        // Message boxes on the way are accepted, and the dialog is known by its object name. Its
        // controls have numbered names: the tree c103 lists the sensors, c108 takes the selected
        // one, c1 accepts.
        user.answer = [&](QWidget& top) {
            if (top.objectName() != QStringLiteral("MonitorDialog")) {
                User::Press(top, QMessageBox::AcceptRole);
                return;
            }
            auto* tree = top.findChild<QTreeWidget*>(QStringLiteral("c103"));
            // The order matters: the angle is added first and becomes ordinate 0, the bob's place
            // becomes ordinate 1. The plot, the logarithmic axis and the table of values are all
            // read by these positions.
            for (const QString& name : {QStringLiteral("angle"), QStringLiteral("x")}) {
                QTreeWidgetItem* sensor = FindTreeItem(tree, [&](const QString& text) { return text == name; });
                if (!sensor) {
                    faults.push_back("the monitor dialog lists no sensor \"" + Text(name) + "\"");
                    continue;
                }
                // The old selection is cleared first, so that the click on c108 takes one sensor
                // and not the previous one again.
                tree->clearSelection();
                tree->setCurrentItem(sensor);
                sensor->setSelected(true);
                top.findChild<QPushButton*>(QStringLiteral("c108"))->click();
            }
            SavePicture(top, "second-session-monitor-dialog", faults);
            top.findChild<QCheckBox*>(QStringLiteral("c500"))->setChecked(true);
            top.findChild<QPushButton*>(QStringLiteral("c1"))->click();
        };
        frame->OnFrameCommand(1311);
        user.answer = nullptr;
        QApplication::processEvents();
        PlotterWindow* plotter = nullptr;
        // A window counts when it is visible and has a graph with exactly two ordinate axes. The
        // two sensors drawn on one shared axis would leave `plotter` null and be reported.
        for (PlotterWindow* each : frame->findChildren<PlotterWindow*>())
            if (each->isVisible() && each->graph() && each->graph()->ordinates.size() == 2)
                plotter = each;
        if (!plotter) {
            // The options, the zoom, the table, the image, the spectra and the filter all work on
            // this window, so without it they are left out as a whole and the walk goes on with
            // the unit system.
            faults.push_back("the monitor of two sensors shows no plotting window of two ordinate axes");
        } else {
            GraphView& graph = *plotter->graph();
            picturesOf(*frame, "second-session-plot-two-axes", faults);
            // The bound of 2 matches the number of axes the window was chosen by. An axis may
            // still be without a curve, and then NaN is printed for its values.
            for (int i = 0; i < 2; ++i) {
                const Plot* plot = graph.plotAt(i);
                std::fprintf(stderr, "ordinate %d \"%s\" [%s] %g..%g, curve %g..%g\n", i,
                             Text(graph.ordinates[i].title()).c_str(), Text(graph.ordinates[i].units()).c_str(),
                             graph.ordinates[i].range().first, graph.ordinates[i].range().second,
                             plot ? plot->values.min : NAN, plot ? plot->values.max : NAN);
            }
            // The bob swings 30 degrees either side of the vertical: x = -L sin(angle) runs over -0.5 .. 0.5 m.
            if (const Plot* bob = graph.plotAt(1);
                !bob || std::abs(bob->values.min + 0.5) > 1e-3 || std::abs(bob->values.max - 0.5) > 1e-3)
                faults.push_back("the bob's sideways place is not plotted over -0.5 .. 0.5 m");

            // The second axis made logarithmic in the options dialog opened from the tool bar.
            steps.push_back("plot options");
            // The handler has to be in place before the tool button is clicked, since the dialog
            // is dealt with during that click and the handler is taken out right after it.
            user.answer = [&](QWidget& top) {
                auto* options = qobject_cast<OptionsDialog*>(&top);
                if (!options) {
                    User::Press(top, QMessageBox::AcceptRole);
                    return;
                }
                CheckFits("the plot options", faults);
                picturesOf(top, "second-session-plot-options", faults);
                // Index 1 is the ordinate of the bob's place. The page for the axis is filled from
                // its settings, so the scale box is read after the selection and not before.
                options->selectAxis(1);
                QApplication::processEvents();
                QComboBox* scale = options->axes.scaleTypeComboBox;
                for (int i = 0; scale && i < scale->count(); ++i)
                    std::fprintf(stderr, "  scale kind %d \"%s\"\n", i, Text(scale->itemText(i)).c_str());
                // Entry 1 is the logarithmic kind. The kinds are printed above it, so that a
                // changed order of the list can be seen in the log.
                if (scale && scale->count() > 1)
                    scale->setCurrentIndex(1);
                QApplication::processEvents();
                SavePicture(top, "second-session-plot-options-logarithmic", faults);
                options->buttonBox->button(QDialogButtonBox::Ok)->click();
            };
            plotter->button(1)->click();
            user.answer = nullptr;
            QApplication::processEvents();
            std::fprintf(stderr, "after options: ordinate 1 scale kind %d\n", graph.ordinateSettings(1).scaleKind);
            // Kind 0 is the scale the axis had before, so a value other than 0 shows that the
            // choice was carried from the dialog into the graph.
            if (graph.ordinateSettings(1).scaleKind == 0)
                faults.push_back("the logarithmic scale chosen in the options did not reach the axis");
            picturesOf(*frame, "second-session-plot-logarithmic", faults);

            // A finer grid, then a zoom step in at the middle of the grid.
            steps.push_back("grid and zoom");
            // A copy of the range, taken before the grid and the wheel are touched, so that the
            // comparison below is with the axis as it was.
            const auto before = graph.abscissa.range();
            plotter->button(4)->click();
            QApplication::processEvents();
            // The same point is needed in three systems of coordinates: the graph's own, the
            // screen's for the cursor and for the event's global position, and the plotting
            // window's, since that window is the one the event is sent to.
            const QPoint centre = graph.gridRect.center();
            QCursor::setPos(graph.mapToGlobal(centre));
            const QPoint inWindow = graph.mapTo(plotter, centre);
            // An angle of 120 is one notch of a usual wheel, and the positive sign means a turn
            // away from the user, which zooms in here. The event is sent directly and handled
            // before sendEvent returns, so it can live on the stack.
            QWheelEvent wheel(QPointF(inWindow), QPointF(plotter->mapToGlobal(inWindow)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(plotter, &wheel);
            QApplication::processEvents();
            // A zoom step in makes the span of the time axis smaller. The spans are compared and
            // not the ends, as both ends may move.
            const auto after = graph.abscissa.range();
            std::fprintf(stderr, "abscissa %g..%g, zoomed %g..%g\n", before.first, before.second, after.first,
                         after.second);
            // (Where the platform does not move the cursor the wheel is not over the grid.)
            if (QCursor::pos() == graph.mapToGlobal(centre) &&
                !(after.second - after.first < before.second - before.first))
                faults.push_back("a turn of the wheel over the grid did not narrow the time axis");
            picturesOf(*frame, "second-session-plot-zoomed", faults);
            plotter->button(3)->click();
            // The full range is brought back before the next steps, so the zoom does not carry
            // over into their pictures.
            graph.autoScale();
            QApplication::processEvents();

            // The table of values: at the start the bob stands at x = -0.5 m.
            steps.push_back("values table");
            plotter->button(2)->click();
            QApplication::processEvents();
            if (plotter->openTableDialogs().isEmpty()) {
                faults.push_back("the table of values did not open");
            } else {
                // The table opened by the click is the front one of the window's open tables. It
                // stays open without blocking the walk, so it is read here directly and not
                // through the handler.
                PlotGroupValuesTableDialog& table = *plotter->openTableDialogs().front();
                CheckFits("the table of values", faults);
                picturesOf(table, "second-session-values-table", faults);
                QAbstractItemModel& rows = *table.model();
                for (int c = 0; c < rows.columnCount(); ++c)
                    std::fprintf(stderr, "  column \"%s\": %s\n",
                                 Text(rows.headerData(c, Qt::Horizontal).toString()).c_str(),
                                 Text(rows.index(0, c).data().toString()).c_str());
                // Column 0 is the time, column 1 the angle, column 2 the bob's place, and row 0
                // the start. The displayed text is turned back into a number; a text that is no
                // number gives 0, which lies 0.5 from the expected value and so counts as a fault.
                if (rows.columnCount() < 3 || std::abs(rows.index(0, 2).data().toString().toDouble() + 0.5) > 1e-6)
                    faults.push_back("the table of values does not show the bob at -0.5 m at the start");
                table.close();
                QApplication::processEvents();
            }

            // The picture saved through its dialog into a file of the user's.
            steps.push_back("save image");
            // The file name is in Cyrillic letters, so the step also shows that a path outside
            // ASCII passes through the dialog's text field and on to the file.
            const fs::path image = dir.path() / "график.png";
            user.answer = [&](QWidget& top) {
                auto* save = qobject_cast<SaveImageDialog*>(&top);
                if (!save) {
                    User::Press(top, QMessageBox::AcceptRole);
                    return;
                }
                CheckFits("the save image dialog", faults);
                picturesOf(top, "second-session-save-image", faults);
                save->pathEdit()->setText(QString::fromStdString(image.string()));
                for (QDialogButtonBox* box : save->findChildren<QDialogButtonBox*>())
                    if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
                        ok->click();
                // A dialog that is still open after its Ok has refused the path. Its buttons are
                // printed to show which other way it offers.
                if (save->isVisible())
                    for (QPushButton* button : save->findChildren<QPushButton*>())
                        std::fprintf(stderr, "  save button \"%s\"\n", Text(button->text()).c_str());
            };
            // The method is called by its name through Qt's meta-object system. A wrong name is
            // not noticed by the compiler; the call would do nothing, and the test for the file
            // below would fail. In the same thread the call is direct, so the dialog is dealt with
            // before it returns.
            QMetaObject::invokeMethod(plotter, "saveGraphViewImage");
            user.answer = nullptr;
            QApplication::processEvents();
            // That the file exists is not enough: it has to be readable as an image, so an empty
            // or broken file is a fault too.
            if (!fs::exists(image) || QImage(QString::fromStdString(image.string())).isNull())
                faults.push_back("the saved image is not a picture");

            // The spectra of both curves from the monitor's Fourier transform: the swing's own frequency, 1 / T
            // with T the closed-form period at 30 degrees, stands out (within a bin, 1 / 15 s for the three
            // runs' 15 s).
            steps.push_back("Fourier transform");
            // The monitor is found as the one that holds the plotting window. The pointer is used
            // by all the transforms and filters below, so this monitor has to stay open until they
            // are done.
            vdmon::MonitorWindow* monitor = nullptr;
            for (vdmon::MonitorWindow* each : monitorWindows(*frame))
                if (each->isAncestorOf(plotter))
                    monitor = each;
            // The monitors opened by the steps stay open and their number grows, so every step
            // takes its own count just before its command and compares with that.
            const std::size_t monitorsBefore = monitorWindows(*frame).size();
            // Tells a transform whose dialog did not come up from one whose dialog came up but
            // opened nothing.
            bool asked = false;
            // Any window other than the expected dialog is printed with its text and accepted. A
            // message that explains a refusal can then be read in the log.
            user.answer = [&](QWidget& top) {
                if (top.objectName() != QStringLiteral("FOURIER_T")) {
                    std::fprintf(stderr, "Fourier: %s \"%s\"\n", top.metaObject()->className(),
                                 qobject_cast<QMessageBox*>(&top)
                                     ? Text(qobject_cast<QMessageBox*>(&top)->text()).c_str()
                                     : Text(top.windowTitle()).c_str());
                    User::Press(top, QMessageBox::AcceptRole);
                    return;
                }
                asked = true;
                CheckFits("the Fourier transform", faults);
                picturesOf(top, "second-session-fourier", faults);
                top.findChild<QPushButton*>(QStringLiteral("c104"))->click();
                top.findChild<QPushButton*>(QStringLiteral("c1"))->click();
                // The dialog closes when it takes its settings. One that is still visible has
                // refused them, and it is rejected so that the monitor's command can return.
                if (top.isVisible()) {
                    faults.push_back("the Fourier transform of the monitor's curves was refused");
                    static_cast<QDialog&>(top).reject();
                }
            };
            if (!monitor)
                faults.push_back("the plotting window stands in no monitor window");
            else
                monitor->OnCommand(2331);
            user.answer = nullptr;
            QApplication::processEvents();
            const std::vector<vdmon::MonitorWindow*> opened = monitorWindows(*frame);
            std::fprintf(stderr, "Fourier: asked %d, monitors %zu then %zu\n", int(asked), monitorsBefore,
                         opened.size());
            // The transform opens two monitors. The one created last, taken from back(), holds the
            // spectra in which the peak is looked for.
            if (!asked || opened.size() != monitorsBefore + 2) {
                faults.push_back("the Fourier transform did not open its two monitors");
            } else {
                picturesOf(*frame, "second-session-spectra", faults);
                monitors::TableDiagram& spectra = *opened.back()->Monitor()->diagram;
                for (int c = 0; c < spectra.GetDiagramColumnCount(); ++c)
                    std::fprintf(stderr, "  spectrum column %d \"%s\" label \"%s\" rows %lld\n", c,
                                 spectra.ColumnName(c).c_str(), spectra.DiagramColumnLabel(c).c_str(),
                                 static_cast<long long>(spectra.ColumnRowCount(c)));
                // About 0.49 Hz for a period of about 2.04 s. The spectrum has values at multiples
                // of 1 / 15 Hz, about 0.067 Hz, so the peak can stand beside the true frequency by
                // up to one bin.
                const double expected = 1 / PendulumPeriod(M_PI / 6);
                for (int c = 1; c < spectra.GetDiagramColumnCount() && c < 3; ++c) {
                    // Column 0 is the argument, so the curves start at 1. A peak from about 0.42
                    // to 0.56 Hz is accepted.
                    const double peak = argumentOfPeak(spectra, c, 0.2);
                    std::fprintf(stderr, "  spectrum %d peaks at %g Hz, 1/T %g Hz\n", c, peak, expected);
                    if (!(std::abs(peak - expected) <= 1.0 / 15))
                        faults.push_back("the spectrum of curve " + std::to_string(c) + " peaks at " +
                                         std::to_string(peak) + " Hz, the closed form " + std::to_string(expected) +
                                         " Hz");
                }
                // Three columns are the frequencies and one spectrum for the angle and one for the
                // bob's place. The loop above is bounded by the real number of columns and by 3,
                // so it can run before this test.
                if (spectra.GetDiagramColumnCount() != 3)
                    faults.push_back("the spectra are not one for each of the two curves");
            }

            // The spectrum by frequency bands as the dialog offers it (root mean square, the transform's own
            // bins): its largest band holds the swing's frequency too.
            steps.push_back("band spectrum");
            // A flag of its own for the band spectrum, which is asked for twice; it is cleared
            // again before the second time.
            bool bandsAsked = false;
            user.answer = [&](QWidget& top) {
                if (top.objectName() != QStringLiteral("FOURIER_S")) {
                    std::fprintf(stderr, "band spectrum: %s \"%s\"\n", top.metaObject()->className(),
                                 qobject_cast<QMessageBox*>(&top)
                                     ? Text(qobject_cast<QMessageBox*>(&top)->text()).c_str()
                                     : Text(top.windowTitle()).c_str());
                    User::Press(top, QMessageBox::AcceptRole);
                    return;
                }
                bandsAsked = true;
                CheckFits("the band spectrum", faults);
                picturesOf(top, "second-session-band-spectrum-dialog", faults);
                // The options that are already chosen are printed but not changed: this step takes
                // the dialog as it is offered.
                for (QRadioButton* radio : top.findChildren<QRadioButton*>())
                    if (radio->isChecked())
                        std::fprintf(stderr, "  band option %s \"%s\"\n", Text(radio->objectName()).c_str(),
                                     Text(radio->text()).c_str());
                top.findChild<QPushButton*>(QStringLiteral("c1"))->click();
                if (top.isVisible()) {
                    faults.push_back("the band spectrum of the monitor's curve was refused");
                    static_cast<QDialog&>(top).reject();
                }
            };
            const std::size_t beforeBands = monitorWindows(*frame).size();
            // Without a monitor the command is not sent, the flag stays false, and the test below
            // reports the step.
            if (monitor)
                monitor->OnCommand(2332);
            user.answer = nullptr;
            QApplication::processEvents();
            const std::vector<vdmon::MonitorWindow*> withBands = monitorWindows(*frame);
            // The band spectrum opens one monitor, where the Fourier transform before it opened
            // two.
            if (!bandsAsked || withBands.size() != beforeBands + 1) {
                faults.push_back("the band spectrum opened no monitor");
            } else {
                picturesOf(*frame, "second-session-band-spectrum", faults);
                monitors::TableDiagram& bands = *withBands.back()->Monitor()->diagram;
                for (int c = 0; c < bands.GetDiagramColumnCount(); ++c)
                    std::fprintf(stderr, "  band column %d \"%s\" label \"%s\" rows %lld\n", c,
                                 bands.ColumnName(c).c_str(), bands.DiagramColumnLabel(c).c_str(),
                                 static_cast<long long>(bands.ColumnRowCount(c)));
                const double expected = 1 / PendulumPeriod(M_PI / 6);
                // A diagram without a curve gives NaN, and the negated comparison below turns that
                // into a fault.
                const double peak = bands.GetDiagramColumnCount() > 1 ? argumentOfPeak(bands, 1, 0.2) : NAN;
                std::fprintf(stderr, "  band spectrum peaks at %g Hz, 1/T %g Hz\n", peak, expected);
                if (!(std::abs(peak - expected) <= 1.0 / 15))
                    faults.push_back("the band spectrum peaks at " + std::to_string(peak) + " Hz, the closed form " +
                                     std::to_string(expected) + " Hz");
            }

            // The same on the linear scale of bands the dialog offers (bands of 1 / 15 s from 1 / 15 s on),
            // its settings accepted as shown.
            steps.push_back("band spectrum on a linear scale");
            bandsAsked = false;
            bool scaleShown = false;
            // Two dialogs belong to this step: FOURIER_S, where the scale is chosen, and
            // SPECTR_TYPE1 with the settings of the scale. The handler tells them apart by name
            // and not by their order, so it also works when the second comes up while a click in
            // the first is still running.
            user.answer = [&](QWidget& top) {
                if (top.objectName() == QStringLiteral("SPECTR_TYPE1")) {
                    scaleShown = true;
                    CheckFits("the linear scale of bands", faults);
                    picturesOf(top, "second-session-linear-bands", faults);
                    for (QLineEdit* field : top.findChildren<QLineEdit*>())
                        std::fprintf(stderr, "  linear bands %s \"%s\"\n", Text(field->objectName()).c_str(),
                                     Text(field->text()).c_str());
                    // The scale's settings are accepted as they stand, so a refusal means that the
                    // dialog does not accept its own proposal.
                    top.findChild<QPushButton*>(QStringLiteral("c1"))->click();
                    if (top.isVisible()) {
                        faults.push_back("the linear scale of bands refused its own settings");
                        static_cast<QDialog&>(top).reject();
                    }
                    return;
                }
                if (top.objectName() != QStringLiteral("FOURIER_S")) {
                    std::fprintf(stderr, "linear bands: %s \"%s\"\n", top.metaObject()->className(),
                                 qobject_cast<QMessageBox*>(&top)
                                     ? Text(qobject_cast<QMessageBox*>(&top)->text()).c_str()
                                     : Text(top.windowTitle()).c_str());
                    User::Press(top, QMessageBox::AcceptRole);
                    return;
                }
                bandsAsked = true;
                // The radio button c321 chooses the linear scale. It has to be clicked before c1,
                // which accepts the dialog.
                top.findChild<QRadioButton*>(QStringLiteral("c321"))->click();
                top.findChild<QPushButton*>(QStringLiteral("c1"))->click();
                if (top.isVisible()) {
                    faults.push_back("the band spectrum on the linear scale was refused");
                    static_cast<QDialog&>(top).reject();
                }
            };
            const std::size_t beforeLinear = monitorWindows(*frame).size();
            if (monitor)
                monitor->OnCommand(2332);
            user.answer = nullptr;
            QApplication::processEvents();
            const std::vector<vdmon::MonitorWindow*> withLinear = monitorWindows(*frame);
            // Both flags are needed: a dialog accepted without showing the scale's settings would
            // have made a spectrum on some other scale, and the peak alone might not show it.
            if (!bandsAsked || !scaleShown || withLinear.size() != beforeLinear + 1) {
                faults.push_back("the band spectrum on a linear scale opened no monitor");
            } else {
                picturesOf(*frame, "second-session-band-spectrum-linear", faults);
                monitors::TableDiagram& bands = *withLinear.back()->Monitor()->diagram;
                for (int c = 0; c < bands.GetDiagramColumnCount(); ++c)
                    std::fprintf(stderr, "  linear band column %d \"%s\" label \"%s\" rows %lld\n", c,
                                 bands.ColumnName(c).c_str(), bands.DiagramColumnLabel(c).c_str(),
                                 static_cast<long long>(bands.ColumnRowCount(c)));
                const double expected = 1 / PendulumPeriod(M_PI / 6);
                const double peak = bands.GetDiagramColumnCount() > 1 ? argumentOfPeak(bands, 1, 0.2) : NAN;
                std::fprintf(stderr, "  linear band spectrum peaks at %g Hz, 1/T %g Hz\n", peak, expected);
                if (!(std::abs(peak - expected) <= 1.0 / 15))
                    faults.push_back("the band spectrum on a linear scale peaks at " + std::to_string(peak) +
                                     " Hz, the closed form " + std::to_string(expected) + " Hz");

                // Its kind changed in the spectrum's own scale dialog from the root mean square to the mean
                // square: every band's value is squared, the bands stay, the window's title names the new kind.
                steps.push_back("spectrum scale");
                // The values are copied out before the kind is changed. The diagram is asked for
                // again afterwards, so this copy is what the old values are known by.
                std::vector<std::pair<double, double>> rms;
                for (std::int64_t r = 0; r < bands.ColumnRowCount(1); ++r)
                    if (const double* x = bands.ArgumentPtr(1, r), *y = bands.ValuePtr(1, r); x && y)
                        rms.emplace_back(*x, *y);
                vdmon::MonitorWindow& spectrumWindow = *withLinear.back();
                // Inside the frame the title is carried by the sub-window around the monitor, so
                // the parent's title is read when there is a parent and the monitor's own
                // otherwise.
                const QWidget* titled = spectrumWindow.parentWidget() ? spectrumWindow.parentWidget() : &spectrumWindow;
                const QString titleBefore = titled->windowTitle();
                bool scaleAsked = false;
                user.answer = [&](QWidget& top) {
                    if (top.objectName() != QStringLiteral("CHAHGE_SPECTR_SCALE")) {
                        User::Press(top, QMessageBox::AcceptRole);
                        return;
                    }
                    scaleAsked = true;
                    CheckFits("the spectrum scale", faults);
                    picturesOf(top, "second-session-spectrum-scale", faults);
                    // c312 chooses the mean square, c1 accepts. The root mean square was the kind
                    // the dialog had offered when the bands were made.
                    top.findChild<QRadioButton*>(QStringLiteral("c312"))->click();
                    top.findChild<QPushButton*>(QStringLiteral("c1"))->click();
                    if (top.isVisible()) {
                        faults.push_back("the spectrum scale refused the mean square");
                        static_cast<QDialog&>(top).reject();
                    }
                };
                spectrumWindow.OnCommand(2330);
                user.answer = nullptr;
                QApplication::processEvents();
                monitors::TableDiagram& squared = *spectrumWindow.Monitor()->diagram;
                std::fprintf(stderr, "  spectrum title \"%s\", then \"%s\"; %zu rows, then %lld\n",
                             Text(titleBefore).c_str(), Text(titled->windowTitle()).c_str(), rms.size(),
                             static_cast<long long>(squared.ColumnRowCount(1)));
                // The bands must be as many as before; otherwise the comparison by row number
                // would mean nothing. The loop stops at the first band that differs.
                bool same = scaleAsked && squared.ColumnRowCount(1) == std::int64_t(rms.size());
                for (std::size_t r = 0; same && r < rms.size(); ++r) {
                    const double* x = squared.ArgumentPtr(1, std::int64_t(r));
                    const double* y = squared.ValuePtr(1, std::int64_t(r));
                    // The argument may differ by 1e-12 of its size, or by 1e-12 when it is below
                    // 1. The value may differ by 1e-9 of the square: a root mean square of 0.2 has
                    // to become 0.04 within 4e-11. The inner lower limit keeps the allowance above
                    // zero for bands that are nearly empty.
                    same = x && y && std::abs(*x - rms[r].first) <= 1e-12 * std::max(1.0, std::abs(rms[r].first)) &&
                           std::abs(*y - rms[r].second * rms[r].second) <=
                               1e-9 * std::max(1e-12, rms[r].second * rms[r].second);
                }
                if (!same)
                    faults.push_back("the mean square of the spectrum is not the square of its root mean square band "
                                     "by band");
                if (titled->windowTitle() == titleBefore)
                    faults.push_back("the spectrum's window title \"" + Text(titleBefore) +
                                     "\" does not follow the new kind");
                picturesOf(*frame, "second-session-spectrum-mean-square", faults);
            }

            // The frequency filter on the hinge angle over three whole periods (bins of 1 / 3T, the swing's
            // frequency on the third): a pass band about the swing's frequency keeps the swing, 60 degrees from one
            // side to the other, 1.047 rad (its first harmonic alone, within 1 %); a band above it leaves only the
            // odd harmonics of a 30-degree swing, under 0.01 rad.
            const auto filtered = [&](const QString& low, const QString& high) {
                // Stays NaN when the filter opens no monitor, and the two tests on the swing then
                // fail as well, because both are written in the negated form.
                double swing = NAN;
                bool asked = false;
                user.answer = [&](QWidget& top) {
                    if (top.objectName() != QStringLiteral("FREQ_FILTER_SETUP")) {
                        std::fprintf(stderr, "filter: %s \"%s\"\n", top.metaObject()->className(),
                                     qobject_cast<QMessageBox*>(&top)
                                         ? Text(qobject_cast<QMessageBox*>(&top)->text()).c_str()
                                         : Text(top.windowTitle()).c_str());
                        User::Press(top, QMessageBox::AcceptRole);
                        return;
                    }
                    asked = true;
                    CheckFits("the frequency filter", faults);
                    picturesOf(top, "second-session-frequency-filter", faults);
                    // Over three whole periods, from a turning point to a turning point, the curve goes on
                    // smoothly where the transform takes it round to its start.
                    top.findChild<QRadioButton*>(QStringLiteral("c151"))->click();
                    // Six half periods are three periods, about 6.12 s. Twelve digits keep the end
                    // of the interval on the turning point far more closely than a step of the
                    // run.
                    const QString threePeriods = QString::number(6 * half, 'g', 12) + QStringLiteral(" [s]");
                    // c160 and c161 are the start and the end of the interval in time, c173 and
                    // c174 the lower and the upper edge of the pass band. A field that is not
                    // there is passed over.
                    for (const auto& [id, text] :
                         {std::pair{"c160", QStringLiteral("0 [s]")}, std::pair{"c161", threePeriods},
                          std::pair{"c173", low}, std::pair{"c174", high}})
                        if (auto* field = top.findChild<QLineEdit*>(QString::fromLatin1(id))) {
                            // setText does not send editingFinished, the signal a user's leaving
                            // the field would send, so it is sent by hand for the dialog to take
                            // the text over.
                            field->setFocus();
                            field->setText(text);
                            emit field->editingFinished();
                        }
                    if (auto* range = top.findChild<QPushButton*>(QStringLiteral("c172")))
                        range->click();
                    for (QLabel* label : top.findChildren<QLabel*>())
                        if (label->objectName().startsWith(QStringLiteral("c17")))
                            std::fprintf(stderr, "  filter %s \"%s\"\n", Text(label->objectName()).c_str(),
                                         Text(label->text()).c_str());
                    top.findChild<QPushButton*>(QStringLiteral("c1"))->click();
                    if (top.isVisible()) {
                        faults.push_back("the frequency filter refused the band " + Text(low) + " .. " + Text(high));
                        static_cast<QDialog&>(top).reject();
                    }
                };
                const std::size_t before = monitorWindows(*frame).size();
                if (monitor)
                    monitor->OnCommand(2340);
                user.answer = nullptr;
                QApplication::processEvents();
                const std::vector<vdmon::MonitorWindow*> after = monitorWindows(*frame);
                // The dialog, the new monitor and its diagram are checked in this order, and the
                // diagram is read only when all three are there.
                if (!asked || after.size() != before + 1 || !after.back()->Monitor()->diagram) {
                    faults.push_back("the frequency filter " + Text(low) + " .. " + Text(high) + " opened no monitor");
                    return swing;
                }
                monitors::TableDiagram& curve = *after.back()->Monitor()->diagram;
                // The swing is the distance between the largest and the smallest value, taken in
                // radians through the display factor, so a constant offset left by the filter does
                // not count.
                double lo = INFINITY, hi = -INFINITY;
                for (std::int64_t r = 0; curve.GetDiagramColumnCount() > 1 && r < curve.ColumnRowCount(1); ++r)
                    if (const double* y = curve.ValuePtr(1, r)) {
                        lo = std::min(lo, *y * curve.DisplayFactor(1));
                        hi = std::max(hi, *y * curve.DisplayFactor(1));
                    }
                swing = hi - lo;
                std::fprintf(stderr, "  filtered \"%s\" over %s .. %s: %lld points, swing %g rad\n",
                             curve.GetDiagramColumnCount() > 1 ? curve.ColumnName(1).c_str() : "-", Text(low).c_str(),
                             Text(high).c_str(),
                             static_cast<long long>(curve.GetDiagramColumnCount() > 1 ? curve.ColumnRowCount(1) : 0),
                             swing);
                // The filtered curve carries the name of its sensor with an asterisk. The count of
                // columns is tested first, since column 1 need not exist.
                if (curve.GetDiagramColumnCount() < 2 || curve.ColumnName(1) != "angle*")
                    faults.push_back("the filtered curve is not named \"angle*\"");
                return swing;
            };
            steps.push_back("frequency filter");
            // With bins of about 0.163 Hz the swing stands on the third, at about 0.49 Hz. The
            // band from 0.3 to 0.7 Hz holds the bins at about 0.33, 0.49 and 0.65 Hz and leaves
            // out the constant part.
            const double kept = filtered(QStringLiteral("0.3"), QStringLiteral("0.7"));
            picturesOf(*frame, "second-session-filtered", faults);
            // The lower edge of 1 Hz lies above the swing's own frequency and below its third
            // harmonic, at about 1.47 Hz.
            const double left = filtered(QStringLiteral("1"), QStringLiteral("50"));
            // From -30 to 30 degrees is pi / 3, about 1.0472 rad, and the allowance of 1 % is
            // about 0.0105 rad.
            if (!(std::abs(kept - M_PI / 3) < 0.01 * M_PI / 3))
                faults.push_back("the pass band about the swing's frequency leaves a swing of " + std::to_string(kept) +
                                 " rad, the closed form 1.047 rad");
            if (!(left < 0.01))
                faults.push_back("the band above the swing's frequency leaves a swing of " + std::to_string(left) +
                                 " rad");
        }

        // The unit system: millimetres for lengths; the board then shows the bob's sideways place at the
        // start, -L sin 30 = -0.5 m, as -500 mm.
        steps.push_back("unit system");
        withModal(
            *frame, 1407, user,
            [&](QDialog& dialog) {
                CheckFits("the unit system", faults);
                picturesOf(dialog, "second-session-unit-system", faults);
                auto* system = dialog.findChild<QComboBox*>(QStringLiteral("unitSystem"));
                auto* length = dialog.findChild<QComboBox*>(QStringLiteral("length"));
                std::fprintf(stderr, "unit system \"%s\" %d x %d: %s, length %s\n", Text(dialog.windowTitle()).c_str(),
                             dialog.width(), dialog.height(), system ? Text(system->currentText()).c_str() : "-",
                             length ? Text(length->currentText()).c_str() : "-");
                // findText gives -1 when the list has no "mm". The box is then left without a
                // choice, and the board and the reopened dialog show that millimetres were not
                // taken.
                if (length)
                    length->setCurrentIndex(length->findText(QStringLiteral("mm")));
                if (auto* accept = dialog.findChild<QPushButton*>(QStringLiteral("acceptButton")))
                    accept->click();
            },
            faults, "the unit system");
        // Back to the start: the program asks whether to leave the state the runs reached, and the user agrees.
        user.answer = [&](QWidget& top) {
            std::fprintf(stderr, "start asks \"%s\"\n",
                         qobject_cast<QMessageBox*>(&top) ? Text(qobject_cast<QMessageBox*>(&top)->text()).c_str()
                                                          : "");
            User::Press(top, QMessageBox::YesRole);
        };
        // The question comes up during this command, and the handler set above answers it. The
        // results are deleted here, so every step that reads curves of the runs has to come
        // before.
        frame->OnFrameCommand(3010);
        // The return to the start goes on after the command has returned. Reading the history or
        // opening the board before the shell has stopped calculating could still meet the old
        // state.
        WaitFor([] { return !vdShell_0E::Instance()->IsCalculating(); }, 60000);
        user.answer = nullptr;
        // What the question said goes: the results of the runs are deleted and the model's time is back at 0.
        {
            // The manager and its history may both be null. No history counts as no frames, which
            // is what the step expects.
            const vdManager_5s* manager = vdManager_5s::Current();
            const ResultsHistory* history = manager ? manager->History() : nullptr;
            const std::uint64_t left = history ? history->FrameCount() : 0;
            std::fprintf(stderr, "after the start: %llu frames, model time %g\n", static_cast<unsigned long long>(left),
                         currentModelTime);
            // The time is compared with 0 exactly: the start is a set value and not the end of an
            // integration.
            if (left != 0 || currentModelTime != 0)
                faults.push_back("after \"Начальное положение\" the results keep " + std::to_string(left) +
                                 " frames and the model time is " + std::to_string(currentModelTime) + " s");
        }
        // The handler made here adds the sensor x in the dialog that the next command opens. The
        // order with the return to the start matters, since the board is expected to show the
        // start value of x.
        user.answer = AddsToTheBoard(QStringLiteral("x"), faults);
        frame->OnFrameCommand(1312);
        user.answer = nullptr;
        QApplication::processEvents();
        {
            // The texts of all open boards are joined, so the step does not depend on which of
            // them took the sensor.
            std::string rows;
            for (vdboard::BoardWindow* board : vdboard::OpenBoards())
                rows += toUtf8(vdboard::BoardText(board->Board()));
            std::fprintf(stderr, "board in millimetres:\n%s\n", rows.c_str());
            picturesOf(*frame, "second-session-board-millimetres", faults);
            double shown = std::nan("");
            // The number is read from behind the letter of the row that starts with "x "; strtod
            // passes over the blanks before it and stops at the unit, so a row such as "x   -500
            // mm" gives -500. Without such a row the value stays NaN and is reported.
            if (const auto at = rows.find("x "); at != std::string::npos)
                shown = std::strtod(rows.c_str() + at + 1, nullptr);
            // The place of -0.5 m has to be shown as -500, and the unit has to be there as well:
            // the right number with the wrong unit is a fault too.
            if (!(std::abs(shown + 500) < 1e-6) || rows.find("mm") == std::string::npos)
                faults.push_back("in millimetres the board shows the bob's start at \"" + rows +
                                 "\", the closed form -500 mm");
        }
        withModal(
            *frame, 1407, user,
            [&](QDialog& dialog) {
                auto* system = dialog.findChild<QComboBox*>(QStringLiteral("unitSystem"));
                auto* length = dialog.findChild<QComboBox*>(QStringLiteral("length"));
                // With one unit changed the system is no longer the one it started from, so the
                // dialog has to name it as the user's own, "Пользовательская", and still show the
                // millimetres.
                if (!system || system->currentText() != QStringLiteral("Пользовательская") || !length ||
                    length->currentText() != QStringLiteral("mm"))
                    faults.push_back("reopened, the unit system shows \"" +
                                     (system ? Text(system->currentText()) : std::string("-")) +
                                     "\" with lengths in \"" +
                                     (length ? Text(length->currentText()) : std::string("-")) + "\"");
                dialog.reject();
            },
            faults, "the reopened unit system");

        // Done before the last handler is set, so it covers the boxes of the walk and not the
        // questions asked while the program closes.
        CheckBoxTexts(user.boxes, faults);
        // Answers what the program asks while it closes: a question gets its No, a box without
        // such a button is closed with 0, any other dialog is rejected. The handler captures
        // nothing, so it stays valid when a window comes up after the walk has returned.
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
    const int code = RunOnceShown(projectstorage::PathToAnsi(model), walk);
    // The settings and the unit system are global to the process and would otherwise reach the
    // tests that run after this one. They are put back before the session is closed and its faults
    // are reported.
    calcSettings() = settingsAtStart;
    VisualSettings::instance() = visualAtStart;
    selectUnitSystem("SI");
    EndSession(code, faults, steps);
}

// The frequency views of a spring-mass: m = 1 kg on a translational joint along z, k = 100 N/m, c = 0.2 N s/m,
// the spring's preload of 1 N standing for the harmonic force F = 1 N. The vibration response's amplitude
// characteristic is F / sqrt((k - m w^2)^2 + (c w)^2), shown against the angular frequency w = 2 pi f in its
// linear form and against lg f in decibels from the first frequency; the normal mode is sqrt(k / m) / 2 pi =
// 1.591549 Hz undamped, its damped frequency sqrt(k / m - (c / 2m)^2) / 2 pi = 1.591470 Hz; the mode shape's
// animation runs and its viewer closes.
TEST_F(SecondSession, FrequencyViewsOfASpringMass)
{
    // Holds the model and is declared first, so it is removed after everything that uses it.
    mekvora::test::TempDir dir;
    const fs::path model = dir.path() / "пружина.mlr";
    // The stream is a temporary and is closed at the end of this statement, so the file is
    // complete before the program opens it. Its Cyrillic name takes the path through the
    // conversion done by PathToAnsi.
    std::ofstream(model, std::ios::binary)
        << "set modelName = \"spring\";\nset units = SI;\n"
           "body base = body();\nbody slider = body();\npoint anchor = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ez = vector(0, 0, 1);\nbody base < (anchor, ez);\npoint centre = point(0 [m], 0 [m], 0.5 [m]);\n"
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
           "MIP m = massNode(cm, 1 [kg], inertia);\nbody slider < (centre, cm, m);\n"
           "joint slide = translational(base, slider, centre, ez);\n"
           "force K = springTrans(base, anchor, ez, slider, centre, 100 [N/m], F01 = 1 [N]);\n"
           "scalar cd = 0.2 [N s/m];\nforce D = damperTrans(base, anchor, ez, slider, centre, cd);\n"
           "sensor x = bodyDisplacement(base, anchor, ez, slider, centre);\n"
           "scalar fa = 1 [Hz];\nscalar fb = 1.5 [Hz];\nscalar fc = 1.59 [Hz];\nscalar fd = 1.6 [Hz];\n"
           "scalar fe = 2 [Hz];\n"
           "command vib = vibrationResponse(list(x), list(fa, fb, fc, fd, fe), freqDamping = yesDamping:);\n"
           "command modes = normalModes(freqDamping = yesDamping:);\nset ground = base;\n";

    std::vector<std::string> log;
    StartSession(log);
    std::vector<std::string> faults;
    std::vector<std::string> steps;
    User user(true, true);
    // With m = 1, k = 100, c = 0.2 and F = 1 put in. At 1 Hz, w is 6.283 and the result 1 /
    // hypot(60.52, 1.257), about 0.01652 m. At 1.59 Hz the first term nearly vanishes, the damping
    // alone limits the answer, and the result is about 0.498 m.
    const auto amplitude = [](double f) {
        const double w = 2 * M_PI * f;
        return 1.0 / std::hypot(100 - w * w, 0.2 * w);
    };
    // The same five frequencies, in the same order, as fa to fe in the model text. The loops below
    // pair them with the rows of the diagrams and of the results file by position.
    const double frequencies[] = {1, 1.5, 1.59, 1.6, 2};

    const auto walk = [&] {
        vdFrameWindow* frame = FrameOnTheScreen();
        frame->OnFrameCommand(1201);
        QApplication::processEvents();
        dmsObjectStore* store = vdManager_5s::Current()->Store();
        dmsPassport* vib = store->FindByName("vib");
        dmsPassport* modes = store->FindByName("modes");
        // Nothing below makes sense without the two commands. The program is still closed through
        // its menu, since RunOnceShown has to return before the fault can be reported.
        if (!vib || !modes) {
            faults.push_back("the spring-mass has no vibration response or normal modes command");
            EndThroughTheMenu();
            return;
        }

        // The vibration response run from its object menu.
        steps.push_back("vibration response");
        // The place in the log where this command's lines begin, so that lines from the opening of
        // the model are not searched for the file name.
        const std::size_t from = log.size();
        RunFromItsMenu(vib);
        const std::string vibrationLines = LinesSince(log, from);
        std::fprintf(stderr, "vibration lines:\n%s", vibrationLines.c_str());
        std::string resultsFile;
        // The lines name the results file between "< " and " >". The end is found first and the
        // beginning looked for backwards from it, so an earlier "<" does not disturb. For "< a.tbl
        // >" `open` is 0 and `at` is 3, and the part of length 3 + 4 - 0 - 2 = 5 from position 2
        // is "a.tbl".
        if (const auto at = vibrationLines.find(".tbl >"); at != std::string::npos) {
            const auto open = vibrationLines.rfind("< ", at);
            resultsFile = vibrationLines.substr(open + 2, at + 4 - open - 2);
        }
        // A file that cannot be read gives an empty text, and the count of its rows further down
        // reports that.
        std::ifstream results(resultsFile, std::ios::binary);
        const std::string resultsText{std::istreambuf_iterator<char>(results), std::istreambuf_iterator<char>()};
        std::fprintf(stderr, "%s:\n%s\n", resultsFile.c_str(), resultsText.c_str());

        // Its amplitude characteristic in linear form against the angular frequency.
        const auto amplitudeResponse = [&](const std::function<void(QDialog&)>& choose) -> monitors::TableDiagram* {
            // Used twice with different choices. `choose` has to close the dialog; the result is
            // taken from the monitor that is there after the command and was not there before.
            const std::size_t before = monitorWindows(*frame).size();
            bool asked = false;
            user.answer = [&](QWidget& top) {
                auto* dialog = qobject_cast<QDialog*>(&top);
                if (!dialog || qobject_cast<QMessageBox*>(&top)) {
                    User::Press(top, QMessageBox::AcceptRole);
                    return;
                }
                asked = true;
                CheckFits("the amplitude response's choice", faults);
                choose(*dialog);
            };
            // The hook answers for the popup menu: it gives back the number of the item to take,
            // 1076 for the amplitude response. It is removed right after the menu, or later menus
            // would be answered with the same number.
            objmenu::SetPopupHook([](QMenu&) { return 1076; });
            objmenu::ShowObjectPopupMenu(vib, "refBook");
            objmenu::SetPopupHook({});
            user.answer = nullptr;
            QApplication::processEvents();
            const std::vector<vdmon::MonitorWindow*> after = monitorWindows(*frame);
            if (!asked || after.size() != before + 1 || !after.back()->Monitor()->diagram) {
                faults.push_back("the amplitude response opened no monitor");
                return nullptr;
            }
            // The diagram still belongs to its monitor window. The pointer is good while that
            // window stays open, and the walk closes none of them before its end.
            return after.back()->Monitor()->diagram.get();
        };
        monitors::TableDiagram* linear = amplitudeResponse([&](QDialog& dialog) {
            picturesOf(dialog, "second-session-amplitude-choice", faults);
            for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
                std::fprintf(stderr, "  choice \"%s\"%s\n", Text(button->text()).c_str(),
                             button->isChecked() ? " (checked)" : "");
            // In all three groups the button with the number 2 is chosen. Together they give the
            // amplitude in linear form, on a linear axis, over the angular frequency; the values
            // read below would not fit the closed form otherwise.
            dialog.findChild<QButtonGroup*>(QStringLiteral("characteristicScale"))->button(2)->click();
            dialog.findChild<QButtonGroup*>(QStringLiteral("argumentScale"))->button(2)->click();
            dialog.findChild<QButtonGroup*>(QStringLiteral("argumentUnits"))->button(2)->click();
            dialog.findChild<QPushButton*>(QStringLiteral("accept"))->click();
        });
        if (linear) {
            picturesOf(*frame, "second-session-amplitude-linear", faults);
            for (int c = 0; c < linear->GetDiagramColumnCount(); ++c)
                std::fprintf(stderr, "  column %d label \"%s\" factor %g\n", c, linear->DiagramColumnLabel(c).c_str(),
                             linear->DisplayFactor(c));
            // One column for the argument and one for the curve, with a row for each frequency.
            // This test also guards the loop below, which reads five rows without asking for their
            // number again.
            if (linear->GetDiagramColumnCount() != 2 || linear->ColumnRowCount(1) != 5) {
                faults.push_back("the linear amplitude response is not one column of five frequencies");
            } else {
                // The results file: a line per frequency, its number, the frequency in Hz and the amplitude in
                // metres with six decimals.
                std::istringstream lines(resultsText);
                std::string line;
                std::vector<std::array<double, 3>> written;
                while (std::getline(lines, line)) {
                    // A line counts when it begins with three numbers, so headings and empty lines
                    // drop out without the layout of the file being known here.
                    std::array<double, 3> row{};
                    if (std::sscanf(line.c_str(), "%lf %lf %lf", &row[0], &row[1], &row[2]) == 3)
                        written.push_back(row);
                }
                if (written.size() != 5)
                    faults.push_back("the vibration response's results file holds " + std::to_string(written.size()) +
                                     " frequencies, not 5:\n" + resultsText);
                for (std::int64_t r = 0; r < 5; ++r) {
                    // The stored numbers times the display factors are SI values: rad/s for the
                    // argument and metres for the amplitude, whatever units the monitor shows.
                    const double w = *linear->ArgumentPtr(1, r) * linear->DisplayFactor(0);
                    const double a = *linear->ValuePtr(1, r) * linear->DisplayFactor(1);
                    // The size is tested first, since the file may hold fewer rows than the
                    // diagram. The file has six decimals, so rounding alone can shift its
                    // amplitude by up to 5e-7 m, and that is the allowance.
                    if (std::size_t(r) < written.size() &&
                        (std::abs(written[r][1] - frequencies[r]) > 1e-12 || std::abs(written[r][2] - a) > 5e-7))
                        faults.push_back("the monitor shows " + std::to_string(a) + " m at " +
                                         std::to_string(frequencies[r]) + " Hz, the results file " +
                                         std::to_string(written[r][2]) + " m at " + std::to_string(written[r][1]) +
                                         " Hz");
                    std::fprintf(stderr, "  w %.9g rad/s, amplitude %.9g m\n", w, a);
                    // The amplitude is compared relative to its size, as it grows from about 0.017
                    // m at 1 Hz to about 0.5 m near the resonance. One absolute limit would be too
                    // loose for the first or too strict for the second.
                    if (std::abs(w - 2 * M_PI * frequencies[r]) > 1e-9 ||
                        std::abs(a - amplitude(frequencies[r])) > 1e-6 * amplitude(frequencies[r]))
                        faults.push_back("the linear amplitude response shows " + std::to_string(a) + " m at " +
                                         std::to_string(w) + " rad/s, the closed form " +
                                         std::to_string(amplitude(frequencies[r])) + " m at " +
                                         std::to_string(2 * M_PI * frequencies[r]) + " rad/s");
                }
            }
        }
        // And in decibels from the first frequency against lg f, as the dialog offers it first.
        monitors::TableDiagram* decibels = amplitudeResponse(
            [&](QDialog& dialog) { dialog.findChild<QPushButton*>(QStringLiteral("accept"))->click(); });
        // The second diagram comes from the same results, so a difference between the two views
        // would lie in the conversion and not in the calculation.
        if (decibels) {
            picturesOf(*frame, "second-session-amplitude-decibels", faults);
            if (decibels->GetDiagramColumnCount() != 2 || decibels->ColumnRowCount(1) != 5) {
                faults.push_back("the amplitude response in decibels is not one column of five frequencies");
            } else {
                for (std::int64_t r = 0; r < 5; ++r) {
                    const double lg = *decibels->ArgumentPtr(1, r) * decibels->DisplayFactor(0);
                    const double db = *decibels->ValuePtr(1, r) * decibels->DisplayFactor(1);
                    // Decibels relative to the first frequency, so the first row is 0 dB at lg 1 =
                    // 0. At 2 Hz the amplitude is about 0.01725 m against 0.01652 m, which gives
                    // about 0.38 dB at lg 2 = 0.301.
                    const double expected = 20 * std::log10(amplitude(frequencies[r]) / amplitude(1));
                    std::fprintf(stderr, "  lg f %.9g, %.9g dB\n", lg, db);
                    if (std::abs(lg - std::log10(frequencies[r])) > 1e-9 || std::abs(db - expected) > 1e-5)
                        faults.push_back("the amplitude response shows " + std::to_string(db) + " dB at lg f " +
                                         std::to_string(lg) + ", the closed form " + std::to_string(expected) +
                                         " dB at " + std::to_string(std::log10(frequencies[r])));
                }
            }
        }

        // The normal modes: run, their table of frequencies and the animation of the mode shape.
        steps.push_back("normal modes");
        // The command is run first: its table and its viewer, opened from the same object menu
        // below, show the results of this run.
        RunFromItsMenu(modes);
        std::vector<std::string> cells;
        // The cells are copied out while the table is on the screen, since it is closed at the end
        // of the handler and compared after that.
        user.answer = [&](QWidget& top) {
            CheckFits("the frequency table", faults);
            picturesOf(top, "second-session-frequency-table", faults);
            if (auto* table = top.findChild<QTableWidget*>()) {
                for (int c = 0; c < table->columnCount(); ++c)
                    std::fprintf(stderr, "  column \"%s\"\n",
                                 table->horizontalHeaderItem(c) ? Text(table->horizontalHeaderItem(c)->text()).c_str()
                                                                : "-");
                // Filled row by row, so that one mode gives three cells in the order of the
                // columns. An empty place is kept as "-" and does not shift the ones after it.
                for (int r = 0; r < table->rowCount(); ++r)
                    for (int c = 0; c < table->columnCount(); ++c)
                        cells.push_back(table->item(r, c) ? Text(table->item(r, c)->text()) : "-");
            }
            User::Press(top, QMessageBox::RejectRole);
        };
        objmenu::SetPopupHook([](QMenu&) { return 1074; });
        objmenu::ShowObjectPopupMenu(modes, "refBook");
        objmenu::SetPopupHook({});
        user.answer = nullptr;
        QApplication::processEvents();
        for (const std::string& cell : cells)
            std::fprintf(stderr, "  cell \"%s\"\n", cell.c_str());
        // The square root of k / m = 100 is 10 rad/s.
        const double undamped = 10 / (2 * M_PI);
        // c / 2m is 0.1, and its square, 0.01, is taken from 100. The two frequencies differ by
        // about 8e-5 Hz, well above the 2e-6 Hz allowed below, so they cannot be mistaken for one
        // another.
        const double damped = std::sqrt(100 - 0.01) / (2 * M_PI);
        // A row is the undamped frequency, the damped one and the relative damping c / 2 sqrt(k m) = 0.01.
        if (cells.size() != 3 || std::abs(std::stod(cells[0]) - undamped) > 2e-6 ||
            std::abs(std::stod(cells[1]) - damped) > 2e-6 || std::abs(std::stod(cells[2]) - 0.01) > 1e-6)
            faults.push_back("the frequency table does not show the one mode of " + std::to_string(damped) + " Hz, " +
                             std::to_string(undamped) + " Hz undamped, damping 0.01");

        objmenu::SetPopupHook([](QMenu&) { return 1075; });
        objmenu::ShowObjectPopupMenu(modes, "refBook");
        objmenu::SetPopupHook({});
        QApplication::processEvents();
        // The viewer does not block the program, so it is looked up among the shown windows after
        // the menu has returned, and not caught by a handler.
        QDialog* viewer = ShownWindow<QDialog>(QStringLiteral("dlgViewFreqResults"));
        if (!viewer) {
            faults.push_back("the mode shape viewer did not open");
        } else {
            CheckFits("the mode shape viewer", faults);
            picturesOf(*viewer, "second-session-mode-shapes", faults);
            for (QLineEdit* field : viewer->findChildren<QLineEdit*>())
                std::fprintf(stderr, "  viewer %s \"%s\"\n", Text(field->objectName()).c_str(),
                             Text(field->text()).c_str());
            // Three decimals are enough to tell the fields apart: 1.591470 is written as 1.591 and
            // 1.591549 as 1.592, so exchanged fields would be noticed.
            auto* shownDamped = viewer->findChild<QLineEdit*>(QStringLiteral("lineEdit_1"));
            auto* shownUndamped = viewer->findChild<QLineEdit*>(QStringLiteral("lineEdit_2"));
            if (!shownDamped || shownDamped->text() != QString::number(damped, 'f', 3) || !shownUndamped ||
                shownUndamped->text() != QString::number(undamped, 'f', 3))
                faults.push_back("the mode shape viewer does not show the mode of " + std::to_string(damped) + " Hz");
            if (auto* start = viewer->findChild<QPushButton*>(QStringLiteral("pushButton_1")))
                start->click();
            // Keeps the events running for 200 ms, so that the animation moves before the frame's
            // picture is taken. A plain sleep would stop it as well.
            QTest::qWait(200);
            picturesOf(*frame, "second-session-mode-animation", faults);
            if (auto* close = viewer->findChild<QPushButton*>(QStringLiteral("pushButton_2")))
                close->click();
            QApplication::processEvents();
            // Looked up again by name: a viewer that is gone from the screen is not found, whether
            // it was hidden or deleted.
            if (ShownWindow<QDialog>(QStringLiteral("dlgViewFreqResults")))
                faults.push_back("the mode shape viewer's Закрыть did not close it");
        }

        EndTheWalk(user, faults);
    };
    const int code = RunOnceShown(projectstorage::PathToAnsi(model), walk);
    EndSession(code, faults, steps);
}

// A parametric study of the pendulum over two parameters, its initial angle (10, 20 and 30 degrees: from 10 over
// a span of 20) and its length (1 and 1.5 m), each point brought to rest by the static equilibrium; its final results
// viewed against each parameter in turn. At rest the pendulum hangs straight down whatever its length, so the hinge has
// turned back by the initial angle: one curve per length, each -phi0 in radians at phi0; or one curve per angle, flat
// over the lengths. The columns hold the numbers in the units they show (degrees for the angle).
TEST_F(SecondSession, FinalResultsOfATwoParameterStudy)
{
    // Outlives the run of the program, which reads the model from it.
    mekvora::test::TempDir dir;
    const fs::path model = dir.path() / "pendulum.mlr";
    // The lists belong together by position: the parameters, their first values, their spans and
    // the numbers of points. phi0 takes 10, 10 + 20 / 2 and 10 + 20, that is 10, 20 and 30
    // degrees; L takes 1 and 1 + 0.5 m. The study has 3 x 2 = 6 points.
    WritePendulumWith(model, "\nsensor angle = hinge.gamma;\n"
                             "command sweep = parametricSweep(list(phi0, L), list(10 [deg], 1 [m]), "
                             "list(20 [deg], 0.5 [m]), list(3, 2), list(angle), comStaticEquilibrium);\n");

    std::vector<std::string> log;
    StartSession(log);
    std::vector<std::string> faults;
    std::vector<std::string> steps;
    User user(true, true);

    const auto walk = [&] {
        vdFrameWindow* frame = FrameOnTheScreen();
        frame->OnFrameCommand(1201);
        QApplication::processEvents();
        dmsPassport* sweep = vdManager_5s::Current()->Store()->FindByName("sweep");
        // Without the study there is nothing to look at. The program is closed all the same, so
        // that the run returns and the fault is reported.
        if (!sweep) {
            faults.push_back("the model has no parametric study");
            EndThroughTheMenu();
            return;
        }
        steps.push_back("run");
        const std::size_t from = log.size();
        RunFromItsMenu(sweep);
        const std::string lines = LinesSince(log, from, {"Пересоздание", "Время расчета", "Решение задачи"});
        std::fprintf(stderr, "sweep lines:\n%s", lines.c_str());

        // The final results against the parameter of the given name.
        std::string sensorName;
        // Opens the final results against one parameter and gives back their diagram, or null
        // after noting a fault. The handler also stores the name under which the sensor is
        // offered, and the expected names of all curves below are built from it, so this has to
        // run before they are compared.
        const auto finalResults = [&](const QString& argument) -> monitors::TableDiagram* {
            const std::size_t before = monitorWindows(*frame).size();
            user.answer = [&](QWidget& top) {
                auto* dialog = qobject_cast<QDialog*>(&top);
                if (!dialog || qobject_cast<QMessageBox*>(&top)) {
                    User::Press(top, QMessageBox::AcceptRole);
                    return;
                }
                CheckFits("the final results' choice", faults);
                picturesOf(top, "second-session-sweep-choice-" + Text(argument), faults);
                // The one sensor of the study, offered by the name of the joint's angle that "angle" names.
                const QList<QCheckBox*> functions = dialog->findChildren<QCheckBox*>();
                for (QCheckBox* box : functions)
                    std::fprintf(stderr, "  function \"%s\"\n", Text(box->text()).c_str());
                if (functions.size() != 1) {
                    faults.push_back("the final results do not offer the study's one sensor");
                } else {
                    functions.front()->setChecked(true);
                    sensorName = Text(functions.front()->text());
                }
                // The argument is chosen by its visible name. When no radio button carries it the
                // fault is noted and the dialog is still accepted with the argument it had.
                bool chosen = false;
                for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
                    if (radio->text() == argument) {
                        radio->click();
                        chosen = true;
                    }
                if (!chosen)
                    faults.push_back("the final results offer no argument \"" + Text(argument) + "\"");
                // The button is found by its label without the shortcut mark. The return after the
                // click keeps the accepted dialog from being rejected by the last line, which
                // serves a dialog without such a button.
                for (QPushButton* button : dialog->findChildren<QPushButton*>())
                    if (button->text().remove('&') == QStringLiteral("Принять")) {
                        button->click();
                        return;
                    }
                dialog->reject();
            };
            objmenu::SetPopupHook([](QMenu&) { return 1064; });
            objmenu::ShowObjectPopupMenu(sweep, "refBook");
            objmenu::SetPopupHook({});
            user.answer = nullptr;
            QApplication::processEvents();
            const std::vector<vdmon::MonitorWindow*> after = monitorWindows(*frame);
            // No flag for the dialog is needed here: a dialog that did not come up, or was
            // rejected, opens no monitor, and the count shows it.
            if (after.size() != before + 1 || !after.back()->Monitor()->diagram) {
                faults.push_back("the final results against " + Text(argument) + " opened no monitor");
                return nullptr;
            }
            picturesOf(*frame, "second-session-sweep-final-" + Text(argument), faults);
            monitors::TableDiagram* table = after.back()->Monitor()->diagram.get();
            for (int c = 0; c < table->GetDiagramColumnCount(); ++c) {
                std::fprintf(stderr, "  column %d \"%s\" label \"%s\" factor %g:", c, table->ColumnName(c).c_str(),
                             table->DiagramColumnLabel(c).c_str(), table->DisplayFactor(c));
                // Column 0 has no values of its own; its numbers are read as the arguments that
                // belong to curve 1.
                for (std::int64_t r = 0; r < table->ColumnRowCount(c); ++r)
                    if (double* value = c == 0 ? table->ArgumentPtr(1, r) : table->ValuePtr(c, r))
                        std::fprintf(stderr, " %g", *value);
                std::fprintf(stderr, "\n");
            }
            return table;
        };

        steps.push_back("final results against the angle");
        if (monitors::TableDiagram* table = finalResults(QStringLiteral("phi0"))) {
            // One curve for each value of the other parameter, which the name gives with six
            // decimals and its unit.
            const std::string names[] = {sensorName + "(L = 1.000000 [m])", sensorName + "(L = 1.500000 [m])"};
            // The argument and two lengths. The curves are read by fixed numbers below, so a
            // different count ends the check here.
            if (table->GetDiagramColumnCount() != 3) {
                faults.push_back("against the angle the final results are not a curve for each of the two lengths");
            } else {
                for (int c = 1; c < 3; ++c) {
                    if (table->ColumnName(c) != names[c - 1])
                        faults.push_back("a curve against the angle is named \"" + table->ColumnName(c) + "\", not \"" +
                                         names[c - 1] + "\"");
                    // The loop runs over the three expected points and not over those present, so
                    // a curve that is too short is a fault at the point it lacks.
                    for (std::int64_t r = 0; r < 3; ++r) {
                        const double* x = table->ArgumentPtr(c, r);
                        const double* y = table->ValuePtr(c, r);
                        const double degrees = 10.0 * double(r + 1);
                        // The argument is in degrees as stored, the value in radians. The second
                        // point, for instance, has to lie at 20 and -0.349066. Adding the expected
                        // angle to the value tests the minus sign as well.
                        if (r >= table->ColumnRowCount(c) || !x || !y || std::abs(*x - degrees) > 1e-9 ||
                            std::abs(*y + degrees * M_PI / 180) > 1e-4)
                            faults.push_back("point " + std::to_string(r + 1) + " of curve " + names[c - 1] +
                                             " is not at " + std::to_string(degrees) + " deg, " +
                                             std::to_string(-degrees * M_PI / 180) + " rad");
                    }
                }
            }
        }
        steps.push_back("final results against the length");
        if (monitors::TableDiagram* table = finalResults(QStringLiteral("L"))) {
            // The argument and three angles: the same six points as before, with the roles of the
            // parameters exchanged.
            if (table->GetDiagramColumnCount() != 4) {
                faults.push_back("against the length the final results are not a curve for each of the three angles");
            } else {
                for (int c = 1; c < 4; ++c) {
                    const double degrees = 10.0 * c;
                    char name[128];
                    // %f writes six decimals, so the second curve ends in "(phi0 = 20.000000
                    // [deg])".
                    std::snprintf(name, sizeof name, "%s(phi0 = %f [deg])", sensorName.c_str(), degrees);
                    if (table->ColumnName(c) != name)
                        faults.push_back("a curve against the length is named \"" + table->ColumnName(c) +
                                         "\", not \"" + name + "\"");
                    for (std::int64_t r = 0; r < 2; ++r) {
                        const double* x = table->ArgumentPtr(c, r);
                        const double* y = table->ValuePtr(c, r);
                        // The lengths are 1 and 1.5 m for r = 0 and 1. The value does not depend
                        // on r: the curve has to be flat at minus its own angle.
                        if (r >= table->ColumnRowCount(c) || !x || !y || std::abs(*x - (1 + 0.5 * double(r))) > 1e-9 ||
                            std::abs(*y + degrees * M_PI / 180) > 1e-4)
                            faults.push_back("point " + std::to_string(r + 1) + " of curve " + name + " is not at " +
                                             std::to_string(1 + 0.5 * double(r)) + " m, " +
                                             std::to_string(-degrees * M_PI / 180) + " rad");
                    }
                }
            }
        }

        // The trajectories against time: a curve for each of the six points, named by the point's values; each
        // ends at rest, at minus its initial angle.
        steps.push_back("trajectories");
        {
            const std::size_t before = monitorWindows(*frame).size();
            user.answer = [&](QWidget& top) {
                auto* dialog = qobject_cast<QDialog*>(&top);
                if (!dialog || qobject_cast<QMessageBox*>(&top)) {
                    User::Press(top, QMessageBox::AcceptRole);
                    return;
                }
                CheckFits("the trajectories' choice", faults);
                picturesOf(top, "second-session-sweep-trajectories-choice", faults);
                // The one sensor is ticked, and the time is chosen as the argument by its visible
                // name. The dialog is then accepted through a button known by its object name.
                for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
                    box->setChecked(true);
                for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
                    if (radio->text() == QStringLiteral("time"))
                        radio->click();
                dialog->findChild<QPushButton*>(QStringLiteral("accept"))->click();
            };
            objmenu::SetPopupHook([](QMenu&) { return 1066; });
            objmenu::ShowObjectPopupMenu(sweep, "refBook");
            objmenu::SetPopupHook({});
            user.answer = nullptr;
            QApplication::processEvents();
            const std::vector<vdmon::MonitorWindow*> after = monitorWindows(*frame);
            if (after.size() != before + 1 || !after.back()->Monitor()->diagram) {
                faults.push_back("the trajectories opened no monitor");
            } else {
                picturesOf(*frame, "second-session-sweep-trajectories", faults);
                monitors::TableDiagram& table = *after.back()->Monitor()->diagram;
                std::vector<std::string> names;
                for (int c = 1; c < table.GetDiagramColumnCount(); ++c) {
                    names.push_back(table.ColumnName(c));
                    // For an empty curve `last` is -1 and no value is read; the null pointer then
                    // counts as a fault below.
                    const std::int64_t last = table.ColumnRowCount(c) - 1;
                    const double* y = last >= 0 ? table.ValuePtr(c, last) : nullptr;
                    std::fprintf(stderr, "  trajectory \"%s\": %lld rows, last %g\n", table.ColumnName(c).c_str(),
                                 static_cast<long long>(last + 1), y ? *y : NAN);
                    // The name holds the point's angle: "...(phi0=20.000000[deg],L=...)".
                    const auto at = names.back().find("phi0=");
                    // The 5 is the length of "phi0=", and strtod stops at the bracket of the unit,
                    // so "(phi0=20.000000[deg],L=..." gives 20. A name without the angle gives
                    // NaN, which the negated test reports.
                    const double degrees =
                        at == std::string::npos ? NAN : std::strtod(names.back().c_str() + at + 5, nullptr);
                    if (!y || !(std::abs(*y + degrees * M_PI / 180) < 1e-4))
                        faults.push_back("the trajectory \"" + names.back() + "\" does not end at minus its angle");
                }
                std::vector<std::string> expected;
                // Two lengths and three angles give the six names. They are written without
                // blanks, unlike the names of the final results, where the equals sign and the
                // unit are set off.
                for (const char* length : {"1.000000", "1.500000"})
                    for (const char* degrees : {"10.000000", "20.000000", "30.000000"})
                        expected.push_back(sensorName + "(phi0=" + degrees + "[deg],L=" + length + "[m])");
                // Both lists are sorted, so the order of the curves does not matter, while a
                // missing, a doubled or an extra curve still makes them differ.
                std::sort(names.begin(), names.end());
                std::sort(expected.begin(), expected.end());
                if (names != expected)
                    faults.push_back("the trajectories are not the six points named by their values");
            }
        }

        EndTheWalk(user, faults);
    };
    const int code = RunOnceShown(projectstorage::PathToAnsi(model), walk);
    EndSession(code, faults, steps);
}

// A parametric study and a Monte Carlo study typed into their dialogs from the new-command menu, as a user types
// them (the initial angle over 0.2 to 0.6 rad in plain numbers, the hinge angle at rest recorded), accepted,
// and opened again from the command's menu: each dialog shows what was typed, the plain numbers with the units
// of the SI system they were taken in. (The parametric study showed "[1]" in every value cell, and its "Да" then
// refused the study.)
TEST_F(SecondSession, StudyDialogsShowWhatWasTypedWhenOpenedAgain)
{
    // Outlives the run; the program opens the model from here.
    mekvora::test::TempDir dir;
    const fs::path model = dir.path() / "pendulum.mlr";
    WritePendulumWith(model, "\nsensor angle = hinge.gamma;\n");

    std::vector<std::string> log;
    StartSession(log);
    std::vector<std::string> faults;
    std::vector<std::string> steps;
    User user(true, true);

    // The cells of a dialog's table, a row a line, cells separated by " | ".
    const auto cellsOf = [](QAbstractItemView* view) {
        std::string text;
        // A view that was not found gives an empty text, which then differs from what was typed
        // and is reported by the comparison.
        for (int r = 0; view && r < view->model()->rowCount(); ++r) {
            for (int c = 0; c < view->model()->columnCount(); ++c)
                text += (c ? " | " : "") + Text(view->model()->index(r, c).data().toString());
            text += "\n";
        }
        return text;
    };
    // Opens the command's own dialog through the edit item of its object menu, for which the hook
    // gives back 10006. The dialog does not block, so it is looked up by name once the events have
    // run. Null means that the fault has been noted already.
    const auto reopen = [&](dmsPassport* command, const QString& name) -> QDialog* {
        objmenu::SetPopupHook([](QMenu&) { return 10006; });
        objmenu::ShowObjectPopupMenu(command, "refBook");
        objmenu::SetPopupHook({});
        QApplication::processEvents();
        QDialog* dialog = ShownWindow<QDialog>(name);
        if (!dialog)
            faults.push_back("the command's Редактировать opened no " + Text(name));
        return dialog;
    };

    const auto walk = [&] {
        vdFrameWindow* frame = FrameOnTheScreen();
        // Stays in place for the whole typing: a question that comes up on the way is answered
        // with No. It captures nothing and so depends on no local of the steps.
        user.answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };

        steps.push_back("parametric study typed");
        frame->OnFrameCommand(1210);
        QApplication::processEvents();
        frame->OnFrameCommand(3014);
        QApplication::processEvents();
        // Kept outside the block because the comparison with the reopened dialog comes later.
        std::string typedSweep;
        if (QDialog* sweep = ShownWindow<QDialog>(QStringLiteral("dlgCommandParametric"))) {
            auto* input = sweep->findChild<QAbstractItemView*>(QStringLiteral("input"));
            auto* output = sweep->findChild<QAbstractItemView*>(QStringLiteral("output"));
            auto* chooser = sweep->findChild<QComboBox*>(QStringLiteral("outCommand"));
            sweep->findChild<QAbstractButton*>(QStringLiteral("inputAdd"))->click();
            // The columns are the parameter, its first value, its span and the number of points,
            // so the angle takes 0.2, 0.4 and 0.6 rad.
            const QStringList cells{QStringLiteral("phi0"), QStringLiteral("0.2"), QStringLiteral("0.4"),
                                    QStringLiteral("3")};
            for (int c = 0; c < cells.size(); ++c)
                input->model()->setData(input->model()->index(0, c), cells[c], Qt::EditRole);
            sweep->findChild<QAbstractButton*>(QStringLiteral("outputAdd"))->click();
            output->model()->setData(output->model()->index(0, 0), QStringLiteral("angle"), Qt::EditRole);
            chooser->setCurrentIndex(chooser->findText(QStringLiteral("comStaticEquilibrium")));
            // Read back from the tables before the dialog is accepted. This text is the measure
            // for the reopened dialog and has no units yet, since the cells show what was typed.
            typedSweep = cellsOf(input) + cellsOf(output) + Text(chooser->currentText());
            std::fprintf(stderr, "sweep typed:\n%s\n", typedSweep.c_str());
            picturesOf(*sweep, "second-session-sweep-typed", faults);
            sweep->findChild<QPushButton*>(QStringLiteral("button_accept"))->click();
            QApplication::processEvents();
            // The dialog closes when it takes the study, so finding it still on the screen means a
            // refusal.
            if (ShownWindow<QDialog>(QStringLiteral("dlgCommandParametric")))
                faults.push_back("the parametric study's dialog refused what was typed");
        } else {
            faults.push_back("the new parametric study opened no dialog");
        }
        // The accepted study is looked for in the model by the number of its kind and taken as the
        // last one of it.
        if (dmsPassport* command = LastCommandOf(5563)) {
            if (QDialog* again = reopen(command, QStringLiteral("dlgCommandParametric"))) {
                auto* chooser = again->findChild<QComboBox*>(QStringLiteral("outCommand"));
                const std::string shown = cellsOf(again->findChild<QAbstractItemView*>(QStringLiteral("input"))) +
                                          cellsOf(again->findChild<QAbstractItemView*>(QStringLiteral("output"))) +
                                          (chooser ? Text(chooser->currentText()) : std::string());
                std::fprintf(stderr, "sweep shown again:\n%s\n", shown.c_str());
                picturesOf(*again, "second-session-sweep-reopened", faults);
                // The plain numbers, taken in the SI system's units, come back with them.
                std::string expected = typedSweep;
                // The 9 is the length of "0.2 | 0.4", two cells with the separator of cellsOf. The
                // row "phi0 | 0.2 | 0.4 | 3" becomes "phi0 | 0.2 [rad] | 0.4 [rad] | 3": the
                // number of points has no unit. The searched text has to be there, as replace
                // throws when its position is npos.
                expected.replace(expected.find("0.2 | 0.4"), 9, "0.2 [rad] | 0.4 [rad]");
                if (shown != expected)
                    faults.push_back("opened again, the parametric study shows\n" + shown + "\nnot what was typed\n" +
                                     expected);
                // "Да" on what it shows takes it.
                again->findChild<QPushButton*>(QStringLiteral("button_accept"))->click();
                QApplication::processEvents();
                // A refused dialog is noted and then closed, so that it does not stay on the
                // screen during the next study.
                if (QDialog* left = ShownWindow<QDialog>(QStringLiteral("dlgCommandParametric"))) {
                    faults.push_back("opened again and accepted as shown, the parametric study was refused");
                    left->reject();
                    QApplication::processEvents();
                }
            }
        } else {
            faults.push_back("the accepted parametric study is not in the model");
        }

        steps.push_back("Monte Carlo typed");
        frame->OnFrameCommand(3000);
        QApplication::processEvents();
        std::string typedCarlo;
        if (QDialog* carlo = ShownWindow<QDialog>(QStringLiteral("dlgCommandMonteCarlo"))) {
            auto* input = carlo->findChild<QAbstractItemView*>(QStringLiteral("table_input"));
            auto* output = carlo->findChild<QAbstractItemView*>(QStringLiteral("table_output"));
            auto* chooser = carlo->findChild<QComboBox*>(QStringLiteral("run_command"));
            auto* runs = carlo->findChild<QSpinBox*>(QStringLiteral("n_calc"));
            carlo->findChild<QAbstractButton*>(QStringLiteral("button_input_append"))->click();
            input->model()->setData(input->model()->index(0, 0), QStringLiteral("phi0"), Qt::EditRole);
            // Column 1 is given the number 0 and not a text. What the cell then shows goes into
            // the typed text like the others, so the reopened dialog has to show the same choice.
            input->model()->setData(input->model()->index(0, 1), 0, Qt::EditRole);
            input->model()->setData(input->model()->index(0, 2), QStringLiteral("0.2"), Qt::EditRole);
            input->model()->setData(input->model()->index(0, 3), QStringLiteral("0.6"), Qt::EditRole);
            carlo->findChild<QAbstractButton*>(QStringLiteral("button_output_append"))->click();
            output->model()->setData(output->model()->index(0, 0), QStringLiteral("angle"), Qt::EditRole);
            chooser->setCurrentIndex(chooser->findText(QStringLiteral("comStaticEquilibrium")));
            if (runs)
                runs->setValue(5);
            // The number of runs stands outside the tables and is added at the end, so it is
            // compared along with the cells.
            typedCarlo = cellsOf(input) + cellsOf(output) + Text(chooser->currentText()) + " " +
                         (runs ? std::to_string(runs->value()) : std::string("-"));
            std::fprintf(stderr, "Monte Carlo typed:\n%s\n", typedCarlo.c_str());
            picturesOf(*carlo, "second-session-monte-carlo-typed", faults);
            carlo->findChild<QPushButton*>(QStringLiteral("button_accept"))->click();
            QApplication::processEvents();
            if (ShownWindow<QDialog>(QStringLiteral("dlgCommandMonteCarlo")))
                faults.push_back("the Monte Carlo dialog refused what was typed");
        } else {
            faults.push_back("the new Monte Carlo study opened no dialog");
        }
        if (dmsPassport* command = LastCommandOf(5564)) {
            if (QDialog* again = reopen(command, QStringLiteral("dlgCommandMonteCarlo"))) {
                auto* chooser = again->findChild<QComboBox*>(QStringLiteral("run_command"));
                auto* runs = again->findChild<QSpinBox*>(QStringLiteral("n_calc"));
                const std::string shown =
                    cellsOf(again->findChild<QAbstractItemView*>(QStringLiteral("table_input"))) +
                    cellsOf(again->findChild<QAbstractItemView*>(QStringLiteral("table_output"))) +
                    (chooser ? Text(chooser->currentText()) : std::string()) + " " +
                    (runs ? std::to_string(runs->value()) : std::string("-"));
                std::fprintf(stderr, "Monte Carlo shown again:\n%s\n", shown.c_str());
                picturesOf(*again, "second-session-monte-carlo-reopened", faults);
                std::string expected = typedCarlo;
                // As with the parametric study, but here the second number is the upper end and
                // not a span: "0.2 | 0.6" gets the unit at both places.
                expected.replace(expected.find("0.2 | 0.6"), 9, "0.2 [rad] | 0.6 [rad]");
                if (shown != expected)
                    faults.push_back("opened again, the Monte Carlo study shows\n" + shown + "\nnot what was typed\n" +
                                     expected);
                // Closed without accepting: for this study the step ends with the comparison of
                // what is shown.
                again->findChild<QPushButton*>(QStringLiteral("button_reject"))->click();
                QApplication::processEvents();
            }
        } else {
            faults.push_back("the accepted Monte Carlo study is not in the model");
        }

        // A boundary problem: the initial angle from 0.3 rad with a scale of 1 between 0.2 and 0.6 rad for the
        // hinge angle at rest of -0.4 rad within 0.001, typed in plain numbers.
        steps.push_back("boundary problem typed");
        frame->OnFrameCommand(3020);
        QApplication::processEvents();
        std::string typedBoundary;
        if (QDialog* boundary = ShownWindow<QDialog>(QStringLiteral("dlgCommandBoundProblem"))) {
            // The cells are the parameter, its first value, its scale, and the lower and the upper
            // bound.
            addRow(*boundary, "input", "inputAdd",
                   {QStringLiteral("phi0"), QStringLiteral("0.3"), QStringLiteral("1"), QStringLiteral("0.2"),
                    QStringLiteral("0.6")});
            // The sensor, the value wanted and the allowed deviation. At rest the hinge angle is
            // minus the initial one, so -0.4 rad belongs to an initial angle of 0.4 rad, inside
            // the bounds.
            addRow(*boundary, "output", "outputAdd",
                   {QStringLiteral("angle"), QStringLiteral("-0.4"), QStringLiteral("0.001")});
            auto* chooser = boundary->findChild<QComboBox*>(QStringLiteral("outCommand"));
            chooser->setCurrentIndex(chooser->findText(QStringLiteral("comStaticEquilibrium")));
            typedBoundary = cellsOf(boundary->findChild<QAbstractItemView*>(QStringLiteral("input"))) +
                            cellsOf(boundary->findChild<QAbstractItemView*>(QStringLiteral("output")));
            std::fprintf(stderr, "boundary typed:\n%s\n", typedBoundary.c_str());
            boundary->findChild<QPushButton*>(QStringLiteral("button_accept"))->click();
            QApplication::processEvents();
            if (ShownWindow<QDialog>(QStringLiteral("dlgCommandBoundProblem")))
                faults.push_back("the boundary problem's dialog refused what was typed");
        } else {
            faults.push_back("the new boundary problem opened no dialog");
        }
        if (dmsPassport* command = LastCommandOf(5567)) {
            if (QDialog* again = reopen(command, QStringLiteral("dlgCommandBoundProblem"))) {
                const std::string shown = cellsOf(again->findChild<QAbstractItemView*>(QStringLiteral("input"))) +
                                          cellsOf(again->findChild<QAbstractItemView*>(QStringLiteral("output")));
                std::fprintf(stderr, "boundary shown again:\n%s\n", shown.c_str());
                picturesOf(*again, "second-session-boundary-reopened", faults);
                // The plain numbers of angles, taken in the SI system's radians, come back with their unit.
                std::string expected = typedBoundary;
                // The replaced text is 19 characters long. The scale between the angles is a plain
                // number and has to come back without a unit, which is why the four cells are
                // replaced as one piece.
                expected.replace(expected.find("0.3 | 1 | 0.2 | 0.6"), 19, "0.3 [rad] | 1 | 0.2 [rad] | 0.6 [rad]");
                // 12 characters: the wanted angle and its allowed deviation are both angles, so
                // both get the unit.
                expected.replace(expected.find("-0.4 | 0.001"), 12, "-0.4 [rad] | 0.001 [rad]");
                if (shown != expected)
                    faults.push_back("opened again, the boundary problem shows\n" + shown + "\nnot what was typed\n" +
                                     expected);
                // "Да" on what it shows takes it and leaves the model as it was.
                const std::string written = modelText();
                again->findChild<QPushButton*>(QStringLiteral("button_accept"))->click();
                QApplication::processEvents();
                // The model is compared only when the dialog has closed. An empty text is a fault
                // of its own, since two empty texts would be equal and prove nothing.
                if (QDialog* left = ShownWindow<QDialog>(QStringLiteral("dlgCommandBoundProblem"))) {
                    faults.push_back("opened again and accepted as shown, the boundary problem was refused");
                    left->reject();
                    QApplication::processEvents();
                } else if (const std::string after = modelText(); written.empty() || after != written) {
                    faults.push_back(
                        "opened again and accepted as shown, the boundary problem changed the model from\n" + written +
                        "\nto\n" + after);
                }
            }
        } else {
            faults.push_back("the accepted boundary problem is not in the model");
        }

        // A complex optimisation: the initial angle as above, the hinge angle at rest with a weight of 1 to be
        // made smallest, bounded to -0.5 .. 0 rad, typed in plain numbers.
        steps.push_back("complex optimisation typed");
        frame->OnFrameCommand(3041);
        QApplication::processEvents();
        // The order in which the tables are joined. The typed and the shown text both go through
        // this list, so their rows stand in the same order.
        const char* complexTables[] = {"input", "output", "bounds"};
        std::string typedComplex;
        if (QDialog* complex = ShownWindow<QDialog>(QStringLiteral("dlgCommandOptimizeComplex"))) {
            addRow(*complex, "input", "inputAdd",
                   {QStringLiteral("phi0"), QStringLiteral("0.3"), QStringLiteral("1"), QStringLiteral("0.2"),
                    QStringLiteral("0.6")});
            // Two of the row's cells are typed here. The third takes a number and not a text, and
            // addRow passes texts, so it is set separately below.
            addRow(*complex, "output", "outputAdd", {QStringLiteral("angle"), QStringLiteral("1")});
            auto* output = complex->findChild<QAbstractItemView*>(QStringLiteral("output"));
            // The row was added just above and is the first of the table, hence row 0.
            output->model()->setData(output->model()->index(0, 2), 0, Qt::EditRole);
            addRow(*complex, "bounds", "boundAdd",
                   {QStringLiteral("angle"), QStringLiteral("-0.5"), QStringLiteral("0")});
            auto* chooser = complex->findChild<QComboBox*>(QStringLiteral("outCommand"));
            chooser->setCurrentIndex(chooser->findText(QStringLiteral("comStaticEquilibrium")));
            // Joined after the last cell is set and before the dialog is accepted, so the text
            // holds all three tables as they were typed.
            for (const char* name : complexTables)
                typedComplex += cellsOf(complex->findChild<QAbstractItemView*>(QString::fromLatin1(name)));
            std::fprintf(stderr, "complex typed:\n%s\n", typedComplex.c_str());
            complex->findChild<QPushButton*>(QStringLiteral("button_accept"))->click();
            QApplication::processEvents();
            if (ShownWindow<QDialog>(QStringLiteral("dlgCommandOptimizeComplex")))
                faults.push_back("the complex optimisation's dialog refused what was typed");
        } else {
            faults.push_back("the new complex optimisation opened no dialog");
        }
        if (dmsPassport* command = LastCommandOf(5566)) {
            if (QDialog* again = reopen(command, QStringLiteral("dlgCommandOptimizeComplex"))) {
                std::string shown;
                for (const char* name : complexTables)
                    shown += cellsOf(again->findChild<QAbstractItemView*>(QString::fromLatin1(name)));
                std::fprintf(stderr, "complex shown again:\n%s\n", shown.c_str());
                picturesOf(*again, "second-session-complex-reopened", faults);
                // The plain numbers of angles, taken in the SI system's radians, come back with their unit.
                std::string expected = typedComplex;
                // The same four cells as in the boundary problem, again with the scale left
                // without a unit.
                expected.replace(expected.find("0.3 | 1 | 0.2 | 0.6"), 19, "0.3 [rad] | 1 | 0.2 [rad] | 0.6 [rad]");
                // The 8 characters "-0.5 | 0" stand in the row of the bounds. A bound of 0 gets
                // its unit too, while the weight of 1 in the output table stays plain.
                expected.replace(expected.find("-0.5 | 0"), 8, "-0.5 [rad] | 0 [rad]");
                if (shown != expected)
                    faults.push_back("opened again, the complex optimisation shows\n" + shown +
                                     "\nnot what was typed\n" + expected);
                // "Да" on what it shows takes it and leaves the model as it was.
                const std::string written = modelText();
                again->findChild<QPushButton*>(QStringLiteral("button_accept"))->click();
                QApplication::processEvents();
                if (QDialog* left = ShownWindow<QDialog>(QStringLiteral("dlgCommandOptimizeComplex"))) {
                    faults.push_back("opened again and accepted as shown, the complex optimisation was refused");
                    left->reject();
                    QApplication::processEvents();
                } else if (const std::string after = modelText(); written.empty() || after != written) {
                    faults.push_back("opened again and accepted as shown, the complex optimisation changed the model "
                                     "from\n" +
                                     written + "\nto\n" + after);
                }
            }
        } else {
            faults.push_back("the accepted complex optimisation is not in the model");
        }

        EndTheWalk(user, faults);
    };
    // The walk's commands go into the copy in the temporary directory, so the example itself is
    // not touched.
    const int code = RunOnceShown(projectstorage::PathToAnsi(model), walk);
    EndSession(code, faults, steps);
}
