/*
 * Runs the program inside a test process and plays its user, with command numbers sent to the
 * frame, fields typed into and modal windows answered. A walk is a callback that RunOnceShown or
 * RunOnceAwaited calls from a timer, because RunWindowedApplication holds the caller until the
 * program ends. The screen has to be chosen before Qt starts, and StartSession has to come before
 * the run. Checks on the way append to the caller's list of faults, so a walk can carry on to its
 * end, and EndSession turns that list into the test's result.
 */
#include "tests/shell/program/ProgramWalk.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <set>
#include <string>

#include <unistd.h>

#include "analysis/commands/dmsComDynamics.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/PathSettings.h"
#include "base/VisualSettings.h"
#include "graphics/OSGViewport.h"
#include "model/commands/RunServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/variables/dmsBaseVariable.h"
#include "shell/bars/ProjectBar.h"
#include "shell/desktop/BodyWorker.h"
#include "shell/CommandLine.h"
#include "shell/editors/MainWindow.h"
#include "shell/files/FileTypes.h"
#include "shell/editors/NotepadHost.h"
#include "shell/MekvoraDoc.h"
#include "shell/ProgramSetup.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/WindowedStart.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace program_walk {

bool SaysNotAvailable(const std::string& text)
{
    // The search compares bytes, so the spellings with ё and with е each need their own test. The
    // short stems stop before the word's ending, so that "пока недоступ" takes "пока недоступна"
    // as well as "пока недоступен".
    return text.find("Эта команда в данной версии программы пока недоступна") != std::string::npos ||
           text.find("пока недоступ") != std::string::npos || text.find("ещё не доступ") != std::string::npos ||
           text.find("еще не доступ") != std::string::npos;
}

namespace {

std::filesystem::path screensFolder()
{
    // A variable that is set but empty counts as unset, and the folder fixed at build time is
    // used.
    if (const char* review = std::getenv("MEKVORA_REVIEW_DIR"); review && *review)
        return review;
    return MEKVORA_SCREENS_DIR;
}

}  // namespace

void SavePicture(QWidget& widget, const std::string& name, std::vector<std::string>& faults)
{
    // The image is measured in device pixels and the widget in logical ones. The sizes agree at a
    // device pixel ratio of 1, which the offscreen screens set up here ask for; at a ratio of 2
    // the size check below would report a fault.
    const QImage picture = widget.grab().toImage();
    std::set<QRgb> colours;
    // Every fifth pixel in each direction is enough to tell a drawn window from a blank one: a 100
    // x 50 widget gives 20 x 10 samples. Fewer than four different colours among them counts as
    // empty.
    for (int y = 0; y < picture.height(); y += 5)
        for (int x = 0; x < picture.width(); x += 5)
            colours.insert(picture.pixel(x, y));
    if (picture.size() != widget.size() || colours.size() < 4)
        faults.push_back(name + ": the picture is empty or of another size");
    // The picture is saved even when it failed the checks, so that the faulty one can be looked
    // at.
    std::filesystem::create_directories(screensFolder());
    picture.save(QString::fromStdString((screensFolder() / (name + ".png")).string()));
}

User::User(bool logging, bool escaping)
{
    // A modal window runs an event loop of its own while the walk's code waits in it, and the
    // timer goes on firing in that loop. This is how a window opened by a walk's own call gets its
    // answer. Like any QTimer it needs a running Qt application, so a User is made after
    // StartSession.
    timer_.setInterval(30);
    QObject::connect(&timer_, &QTimer::timeout, [this, logging, escaping] {
        QWidget* top = QApplication::activeModalWidget();
        // A window is answered once: marked, since a later one may take the same address.
        if (!top || top->property("answeredByTheUser").toBool())
            return;
        // The mark is set whether or not an answer follows. A window that comes up while answer is
        // empty is not offered to an answer set later, so a walk sets its answer before the step
        // that opens the window.
        top->setProperty("answeredByTheUser", true);
        auto* box = qobject_cast<QMessageBox*>(top);
        if (box)
            boxes.push_back(box->text().toStdString());
        if (logging)
            std::fprintf(stderr, "modal: %s \"%s\" %s\n", top->metaObject()->className(),
                         top->windowTitle().toStdString().c_str(), box ? box->text().toStdString().c_str() : "");
        // The answer is posted, not called here, so this handler has returned before the answer
        // runs and the timer can serve a further modal window the answer opens. With top as the
        // context, the call is dropped if the window is destroyed first. The function is read from
        // answer when the call runs, so the User must still exist then. A set answer goes before
        // escaping.
        if (answer)
            QTimer::singleShot(0, top, [this, top] { answer(*top); });
        else if (escaping && box)
            QTimer::singleShot(0, box, [box] {
                if (QAbstractButton* escape = box->escapeButton())
                    escape->click();
                else
                    box->done(0);
            });
    });
    timer_.start();
}

void User::Press(QWidget& top, QMessageBox::ButtonRole role)
{
    auto* box = qobject_cast<QMessageBox*>(&top);
    if (!box) {
        if (auto* dialog = qobject_cast<QDialog*>(&top))
            dialog->reject();
        return;
    }
    // The first button of the role is taken, and the loop is left at once because the click may
    // close the box. A box without that role falls through to its escape button, so an answer of
    // NoRole also gets past a box that merely informs.
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == role) {
            button->click();
            return;
        }
    if (QAbstractButton* escape = box->escapeButton())
        escape->click();
    else
        box->done(0);
}

void ExpectNoFaults(const std::vector<std::string>& faults, const std::vector<std::string>& steps)
{
    // All faults go into one expectation, so a failing walk gives a single report with the steps
    // that led there.
    std::string all;
    for (const std::string& fault : faults)
        all += "\n  " + fault;
    std::string done;
    for (const std::string& step : steps)
        done += " " + step + ";";
    EXPECT_TRUE(faults.empty()) << all << "\nsteps:" << done;
}

namespace {

void StartSessionWith(std::vector<std::string>& log, bool welcome)
{
    VisualSettings::instance().main_window_maximized = false;
    VisualSettings::instance().welcome_show = welcome;
    // The observer keeps a reference to the caller's log and writes to it on each entry. The
    // vector must therefore outlive the session, until EndSession takes the observer off.
    MessageLog::instance().setEntryObserver([&log](const LogMessage& entry) { log.push_back(toUtf8(entry.text)); });
    startQt();
}

}  // namespace

void StartSession(std::vector<std::string>& log) { StartSessionWith(log, false); }

void StartWelcomedSession(std::vector<std::string>& log)
{
    PathSettings::instance().recent_files.clear();
    StartSessionWith(log, true);
}

vdFrameWindow* FrameOnTheScreen()
{
    vdFrameWindow* frame = vdFrameWindow::instance();
    // The height is 768 less the 30 pixels that CheckFits allows for a title bar. The frame must
    // exist by now, so this is called from within a walk and not before the run.
    frame->resize(1366, 738);
    QApplication::processEvents();
    return frame;
}

void EndSession(int code, const std::vector<std::string>& faults, const std::vector<std::string>& steps)
{
    // The observer is taken off first, since the log it writes to belongs to the test and may go
    // out of scope soon after this call.
    MessageLog::instance().setEntryObserver(nullptr);
    SetRunServices(nullptr);
    EXPECT_EQ(code, 0);
    ExpectNoFaults(faults, steps);
}

void CheckFits(const std::string& when, std::vector<std::string>& faults)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() == Qt::ToolTip || window->windowType() == Qt::Popup)
            continue;
        const QSize size = window->size();
        // The size here leaves out the window's frame, hence the 30 pixels taken off the height. A
        // window of 1366 x 738 passes and one of 1366 x 739 is a fault. Where the window lies is
        // not looked at; CheckFitsTheScreen does that.
        if (size.width() > 1366 || size.height() > 768 - 30)
            faults.push_back(when + ": " + window->metaObject()->className() + " \"" +
                             window->windowTitle().toStdString() + "\" is " + std::to_string(size.width()) + " x " +
                             std::to_string(size.height()));
    }
}

void CheckFitsTheScreen(const std::string& when, std::vector<std::string>& faults)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() == Qt::ToolTip || window->windowType() == Qt::Popup)
            continue;
        // The frame geometry holds the title bar and borders, so nothing is taken off for them
        // here. The place counts as well as the size: a window 400 wide at x = 1000 on an area
        // 1366 wide runs over the right edge and is a fault.
        const QRect place = window->frameGeometry();
        if (place.width() > area.width() || place.height() > area.height() || !area.contains(place))
            faults.push_back(when + ": " + window->metaObject()->className() + " \"" +
                             window->windowTitle().toStdString() + "\" at " + std::to_string(place.x()) + ", " +
                             std::to_string(place.y()) + " is " + std::to_string(place.width()) + " x " +
                             std::to_string(place.height()) + " on a screen of " + std::to_string(area.width()) +
                             " x " + std::to_string(area.height()));
    }
}

void UseScreen(int width, int height)
{
    // Nothing is done once an application exists, as the platform has been chosen by then. The
    // value must be exactly "offscreen": after this call it carries a configuration file, so a
    // second call changes nothing and SetUpTestSuite leaves the chosen screen in place.
    if (QCoreApplication::instance() || qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    const auto config = std::filesystem::temp_directory_path() /
                        ("mekvora-screen-" + std::to_string(width) + "x" + std::to_string(height) + ".json");
    auto written = config;
    written += "." + std::to_string(::getpid());
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the rename puts it in place.
    std::ofstream(written) << R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": true, )"
                           << R"("screens": [{"name": "s)" << width << R"(", "x": 0, "y": 0, "width": )" << width
                           << R"(, "height": )" << height << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    std::filesystem::rename(written, config);
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(config.string()));
}

vdFrameWindow* FrameFillingTheScreen()
{
    vdFrameWindow* frame = vdFrameWindow::instance();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // resize sets the size without the frame, so the borders are measured as the difference of the
    // two sizes and taken off. With a title bar of 30 pixels and no other border, an area of 1366
    // x 768 gives 1366 x 738. move, in contrast, places the outer corner.
    frame->resize(area.size() - (frame->frameGeometry().size() - frame->size()));
    frame->move(area.topLeft());
    QApplication::processEvents();
    return frame;
}

std::function<void(QWidget&)> ChoosesFile(const QString& file, std::vector<std::string>& faults,
                                          const std::string& when)
{
    // The file and the moment are copied into the answer, but faults is held by reference, as the
    // answer runs later from the event loop. The vector has to outlive the User that holds this
    // answer.
    return [file, &faults, when](QWidget& top) {
        auto* chooser = qobject_cast<QFileDialog*>(&top);
        if (!chooser) {
            faults.push_back(when + ": a " + top.metaObject()->className() +
                             " showed where a file chooser was awaited");
            if (auto* dialog = qobject_cast<QDialog*>(&top))
                dialog->reject();
            return;
        }
        // The name is typed where the chooser's focus is, its name line: a file selected from outside is not
        // put there while the line has the focus.
        chooser->selectFile(file);
        if (auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(file);
        // accept is protected in QFileDialog and public in QDialog, hence the cast. The call is
        // virtual, so the file chooser's own checks of the typed name still run.
        static_cast<QDialog*>(chooser)->accept();
    };
}

std::vector<std::string> PointsOutsideTheView(const std::vector<std::array<double, 3>>& points)
{
    // The viewport of the shown project view (without a drawing context the view shows a notice in its place, and
    // its camera is still the one a context would draw with).
    Mekvora::Graphics::OSGViewport* shown = nullptr;
    bool notice = false;
    if (vdFrameWindow* frame = vdFrameWindow::instance(); frame && frame->mdiClient())
        for (QMdiSubWindow* window : frame->mdiClient()->subWindowList())
            if (window->objectName() == QStringLiteral("ProjectView") && window->isVisible()) {
                if (auto* viewport = window->findChild<Mekvora::Graphics::OSGViewport*>())
                    shown = viewport;
                notice = notice || window->findChild<QWidget*>(QStringLiteral("NoOpenGLText"));
            }
    // Without a drawing context (the offscreen platform) the view says so in place of a picture: nothing is shown
    // that could lie outside it.
    if (!shown)
        return notice ? std::vector<std::string>{} : std::vector<std::string>{"no 3-D view"};
    // The camera looks along the eye's -z: a point is in the picture when its eye x and y lie in the window.
    double left = 0, right = 0, bottom = 0, top = 0;
    // The window is filled in through the four references, in the units of the eye's coordinates.
    shown->ortho_window(left, right, bottom, top);
    const osg::Matrixd view = shown->main_camera()->getViewMatrix();
    std::vector<std::string> outside;
    for (const auto& p : points) {
        // OSG multiplies a row vector from the left, so this order takes the model point into the
        // eye's space, translation included. The projection is orthographic, so x and y are
        // compared with the window without a division by depth. In a window of -2..2 an x of 2.5
        // is reported and an x of exactly 2 is not. Depth is not tested.
        const osg::Vec3d eye = osg::Vec3d(p[0], p[1], p[2]) * view;
        if (eye.x() < left || eye.x() > right || eye.y() < bottom || eye.y() > top)
            outside.push_back("(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
                              ") at " + std::to_string(eye.x()) + ", " + std::to_string(eye.y()) + " in a window of " +
                              std::to_string(left) + ".." + std::to_string(right) + " x " + std::to_string(bottom) +
                              ".." + std::to_string(top));
    }
    return outside;
}

bool WaitFor(const std::function<bool()>& holds, int ms)
{
    QElapsedTimer clock;
    clock.start();
    // The test comes before the clock, so a condition that already holds answers true without any
    // event run, even with a time of 0, and it is tried once more after the last round of events.
    // The time is checked between rounds, so a handler that takes long can stretch the wait beyond
    // ms.
    while (!holds()) {
        if (clock.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

std::string LinesSince(const std::vector<std::string>& log, std::size_t from,
                       std::initializer_list<const char*> leftOut)
{
    std::string lines;
    for (std::size_t i = from; i < log.size(); ++i)
        if (std::none_of(leftOut.begin(), leftOut.end(),
                         [&](const char* text) { return log[i].find(text) != std::string::npos; }))
            lines += log[i] + "\n";
    return lines;
}

void WritePendulumWith(const std::filesystem::path& file, const std::string& added)
{
    std::ifstream in(std::filesystem::path(MEKVORA_EXAMPLES) / "pendulum.mlr", std::ios::binary);
    std::ofstream out(file, std::ios::binary);
    // The bytes are copied unchanged and the added text follows the last of them directly, so it
    // has to bring any line break it needs.
    out << in.rdbuf() << added;
}

double PendulumPeriod(double amplitude, double length)
{
    // I = m d^2 + the central 1e-3 kg m2 and m g d, for m = 1 kg at d = length (the bundled figures at 1 m).
    const double inertia = kPendulumInertia + (length * length - 1);
    const double weightMoment = kPendulumWeightMoment * length;
    // The amplitude is in radians and has to stay below pi. At pi, k is 1 and b starts at 0, and
    // the mean then sinks towards zero, as the true period there is infinite.
    const double k = std::sin(amplitude / 2);
    double a = 1, b = std::sqrt(1 - k * k);
    for (int i = 0; i < 40; ++i) {
        // The new a is kept aside because b still needs the old one. The two means close in on
        // each other within a few rounds, so 40 are ample. At amplitude 0 both stay 1 and the
        // result is 2 pi sqrt(1.001 / 9.80665), about 2.007 s for the bundled length.
        const double next = (a + b) / 2;
        b = std::sqrt(a * b);
        a = next;
    }
    return 4 * std::sqrt(inertia / weightMoment) * M_PI / (2 * a);
}

double ScalarValue(const char* name)
{
    // NaN compares false with any number, so a missing scalar, or an object that is no variable,
    // cannot pass for a value near the expected one. A project must be current.
    double value = std::nan("");
    if (auto* scalar = dynamic_cast<dmsBaseVariable*>(vdManager_5s::Current()->Store()->FindByName(name)))
        scalar->Value(value);
    return value;
}

std::string RunDynamicsFor(vdFrameWindow& frame, const QString& seconds, const std::vector<std::string>& log)
{
    for (auto* bar : frame.findChildren<vdbars::ProjectBar*>())
        if (QLineEdit* field = bar->isVisible() ? bar->field(101) : nullptr) {
            field->setText(seconds);
            // setText alone does not count as the user's editing. The Return key makes the field
            // report its text as entered.
            QTest::keyClick(field, Qt::Key_Return);
        }
    // Taken after the typing, so that lines logged by the change of time are not returned as the
    // run's own. The log must be the one StartSession was given.
    const std::size_t from = log.size();
    frame.action(1204)->trigger();
    // The outcome of the wait is not passed on: after 60 s the lines logged so far are returned,
    // whether or not the run is over.
    WaitFor([] { return !vdShell_0E::Instance()->IsCalculating(); }, 60000);
    return LinesSince(log, from);
}

std::vector<MenuCommand> MenuCommands(vdFrameWindow& frame)
{
    std::vector<MenuCommand> commands;
    std::function<void(QMenu*, const std::string&)> walkMenu = [&](QMenu* menu, const std::string& path) {
        // The signal is sent by hand because the menu is not really opened; handlers that fill or
        // update it on opening run here, before its actions are read. Submenus are walked between
        // this signal and the closing one, as they would be under a user's hand.
        emit menu->aboutToShow();
        for (QAction* item : menu->actions()) {
            if (item->isSeparator())
                continue;
            const std::string text = item->text().remove('&').toStdString();
            if (item->menu()) {
                walkMenu(item->menu(), path + " > " + text);
                continue;
            }
            bool numbered = false;
            const int id = item->data().toInt(&numbered);
            // The window list (45000 and up) and the open projects' entries are windows, not commands.
            if (numbered && id > 0 && id < 45000)
                commands.push_back({id, path + " > " + text});
        }
        emit menu->aboutToHide();
    };
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu())
            walkMenu(top->menu(), top->text().remove('&').toStdString());
    return commands;
}

bool EnabledNow(vdFrameWindow& frame, int id)
{
    // Searches without sending any signal, so menus that do not hold the command stay untouched.
    // The command has to be in the menu already, before it is prepared. The id must not be 0,
    // since an action without a number also reads as 0.
    std::function<bool(QMenu*)> holds = [&](QMenu* menu) {
        for (QAction* item : menu->actions())
            if (item->menu() ? holds(item->menu()) : item->data().toInt() == id)
                return true;
        return false;
    };
    std::function<bool(QMenu*)> enabledIn = [&](QMenu* menu) {
        emit menu->aboutToShow();
        bool enabled = false;
        // The loop does not stop at the first match: one enabled entry is enough when the command
        // stands in the menu twice, and the closing signal is still sent for each menu that was
        // prepared.
        for (QAction* item : menu->actions())
            if (item->menu() ? holds(item->menu()) && enabledIn(item->menu())
                             : item->data().toInt() == id && item->isEnabled())
                enabled = true;
        emit menu->aboutToHide();
        return enabled;
    };
    for (QAction* top : frame.menuBar()->actions())
        if (QMenu* menu = top->menu(); menu && holds(menu))
            return enabledIn(menu);
    return false;
}

MekvoraDoc* DocumentOf(const std::string& path)
{
    vdShell_0E* shell = vdShell_0E::Instance();
    if (!shell)
        return nullptr;
    // The path is compared as text, so it has to be spelled just as the program keeps it.
    // Documents without a manager are passed over.
    for (MekvoraDoc* document : shell->Documents())
        if (document->Manager() && document->Manager()->projectFileText == path)
            return document;
    return nullptr;
}

void EndThroughTheMenu()
{
    if (vdFrameWindow* frame = vdFrameWindow::instance())
        frame->OnFrameCommand(1699);
    QElapsedTimer closing;
    closing.start();
    // The frame is asked for anew on each round, because the events run here may destroy it and a
    // kept pointer would then dangle.
    while (vdFrameWindow::instance() && !vdFrameWindow::instance()->closing() && closing.elapsed() < 5000)
        QApplication::processEvents();
}

void EndTheWalk(User& user, std::vector<std::string>& faults)
{
    // The texts are checked before the program is ended, so boxes that the ending itself brings up
    // are not among them.
    CheckBoxTexts(user.boxes, faults);
    // Set before the command is sent: the question about saving runs its own loop inside that
    // command, and the walk would not get past it without an answer in place.
    user.answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
    EndThroughTheMenu();
}

MainWindow* ShownTextEditor()
{
    notepad::NotepadWindow* window = notepad::NotepadWindowOf(vdManager_5s::Current());
    return window && window->editorWindow() && window->editorWindow()->isVisible() ? window->editorWindow() : nullptr;
}

MainWindow* OpenTextEditor(vdFrameWindow& frame, std::vector<std::string>& faults)
{
    frame.OnFrameCommand(1304);
    QApplication::processEvents();
    MainWindow* window = ShownTextEditor();
    if (!window)
        faults.push_back("the model text editor did not open");
    return window;
}

void TakeTheFirstFunction(QWidget& top)
{
    const QList<QCheckBox*> functions = top.findChildren<QCheckBox*>();
    // A click toggles, so the function is taken if its box starts unchecked.
    if (!functions.isEmpty())
        functions.front()->click();
    for (QPushButton* button : top.findChildren<QPushButton*>())
        if (button->text().remove('&') == QStringLiteral("Принять")) {
            button->click();
            return;
        }
    if (auto* dialog = qobject_cast<QDialog*>(&top))
        dialog->reject();
}

vdFrameWindow* NewProjectFrame(std::vector<std::string>& faults)
{
    vdFrameWindow* frame = vdFrameWindow::instance();
    if (!frame || !vdManager_5s::Current()) {
        faults.push_back("the welcome dialog's Create made no project");
        // The caller gets no frame and has no walk to make, so the program is ended here;
        // otherwise its loop would go on and the test would not return.
        EndThroughTheMenu();
        return nullptr;
    }
    frame->resize(1366, 738);
    QApplication::processEvents();
    return frame;
}

int RunOnceShown(const std::string& path, const std::function<void()>& walk)
{
    bool called = false;
    // The timer is started before the program runs and first fires once some event loop is
    // turning, so Qt has to be started already. The handler holds locals by reference, which is
    // sound because this function does not return before the program ends.
    QTimer waiting;
    waiting.setInterval(100);
    QObject::connect(&waiting, &QTimer::timeout, [&] {
        // The opening lets the loop run while it builds the windows (the first drawing of the view passes the
        // events on): on a busy machine the timer fires in there, with the 1 x 1 service window shown and the
        // project's view made but not yet shown. The walk waits for the program's own loop, which runs once the
        // opening is over, and for the project's view itself.
        vdFrameWindow* frame = vdFrameWindow::instance();
        if (called || QThread::currentThread()->loopLevel() == 0 || !frame || !frame->mdiClient())
            return;
        const auto windows = frame->mdiClient()->subWindowList();
        if (std::none_of(windows.begin(), windows.end(), [](QMdiSubWindow* window) {
                return window->objectName() == QStringLiteral("ProjectView") && window->isVisible();
            }))
            return;
        // Stopped and marked before the walk begins, since the walk runs events itself and the
        // timer would otherwise call it a second time from within. The exit code does not tell
        // whether the walk was called, so a test that needs to know has the walk record it.
        waiting.stop();
        called = true;
        walk();
    });
    waiting.start();
    return RunWindowedApplication(SplitCommandLine(path));
}

int RunOnceAwaited(const std::function<void()>& session, bool& begun, const bool* welcomed)
{
    QTimer waiting;
    waiting.setInterval(100);
    QObject::connect(&waiting, &QTimer::timeout, [&] {
        vdFrameWindow* frame = vdFrameWindow::instance();
        // begun has to be false on entry. welcomed is a pointer so that its value is read afresh
        // on each tick, as the answer to the welcome window sets it during the run. A modal window
        // merely puts the session off until a later tick.
        if (begun || (welcomed != nullptr && !*welcomed) || QApplication::activeModalWidget() || !frame ||
            !frame->isVisible())
            return;
        begun = true;
        waiting.stop();
        session();
    });
    waiting.start();
    return RunWindowedApplication({});
}

void RestoreProgramFileChooser()
{
    setFileChooserHook([](std::string_view fileName, std::string_view, int mode, std::string_view) {
        return ChooseFileByKind(fileName, mode);
    });
}

void ProgramTest::SetUpTestSuite()
{
    // The program is walked on the smallest screen it is made for, 1366 x 768, where the offscreen platform's
    // own screen would be 800 x 800.
    if (!QCoreApplication::instance() && qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        // Test programs run side by side share the file: each writes its own copy and puts it in place in one
        // rename, so that a program starting meanwhile never reads a file another has just emptied.
        const auto config = std::filesystem::temp_directory_path() / "mekvora-screen-1366x768.json";
        auto written = config;
        written += "." + std::to_string(::getpid());
        std::ofstream(written) << R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": true, )"
                               << R"("screens": [{"name": "s1366", "x": 0, "y": 0, "width": 1366, "height": 768, )"
                               << R"("logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        std::filesystem::rename(written, config);
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(config.string()));
    }
    // The program is installed once in a process, as its start installs it: installed again for a later suite,
    // each frame would take the frame's extensions twice (a second set of bars on it, the frame too tall).
    if (shell_)
        return;
    // shell_ is a static member of this base class, so suites of different derived fixtures share
    // the one program, which is kept until the process ends.
    shell_ = new vdShell_0E;
    InstallProgramModel(*shell_, RunServices());
    InstallProgramWindows();
    SetResourceFolder(MEKVORA_BIN_DIR);
}

ShellRunServices& ProgramTest::RunServices()
{
    // A local static, so the reference handed to the installation stays valid for the rest of the
    // process and later calls give the same object.
    static ShellRunServices services{DynamicsMethodIndex};
    return services;
}

QTreeWidgetItem* FindTreeItem(QTreeWidget* tree, const std::function<bool(const QString&)>& takes)
{
    QTreeWidgetItem* found = nullptr;
    std::function<void(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* item) {
        if (!item || found)
            return;
        if (takes(item->text(0))) {
            found = item;
            return;
        }
        // Expanded before its children are counted, so that children added by the expansion are
        // searched too. Once an item is found, the remaining calls return at once and leave their
        // items as they were.
        item->setExpanded(true);
        for (int i = 0; i < item->childCount(); ++i)
            find(item->child(i));
    };
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
        find(tree->topLevelItem(i));
    return found;
}

void CheckBoxTexts(const std::vector<std::string>& boxes, std::vector<std::string>& faults)
{
    for (const std::string& text : boxes)
        if (text.empty() || text.find("@1") != std::string::npos || text.find("@2") != std::string::npos)
            faults.push_back("a message box says \"" + text + "\"");
}

std::function<void(QWidget&)> AddsToTheBoard(const QString& sensor, std::vector<std::string>& faults)
{
    return [sensor, &faults](QWidget& top) {
        auto* tree = top.findChild<QTreeWidget*>(QStringLiteral("tree"));
        QTreeWidgetItem* item = FindTreeItem(tree, [&](const QString& text) { return text == sensor; });
        if (!item) {
            faults.push_back("the board's dialog lists no sensor \"" + Text(sensor) + "\"");
            User::Press(top, QMessageBox::RejectRole);
            return;
        }
        // An answer without a tree has already returned above, since the search of a null tree
        // finds nothing. The item is made both current and selected, so the add button finds it
        // whichever of the two it goes by.
        tree->setCurrentItem(item);
        item->setSelected(true);
        top.findChild<QPushButton*>(QStringLiteral("add"))->click();
        for (auto* box : top.findChildren<QDialogButtonBox*>())
            if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
                ok->click();
    };
}

void RunFromItsMenu(dmsPassport* command)
{
    objmenu::SetPopupHook([](QMenu&) { return 10038; });
    objmenu::ShowObjectPopupMenu(command, "refBook");
    // The hook is taken off straight away, or the next object menu in the process would be
    // answered with 10038 as well.
    objmenu::SetPopupHook({});
    WaitFor([] { return !vdShell_0E::Instance()->IsCalculating(); }, 60000);
}

dmsPassport* LastCommandOf(int method)
{
    dmsPassport* found = nullptr;
    // The loop runs to its end on purpose, so the last match in the store's order wins. Empty
    // places in the list are skipped.
    for (dmsPassport* object : vdManager_5s::Current()->Store()->objectList.Objects())
        if (object && object->MethodCode() == method)
            found = object;
    return found;
}

dmsPassport* Object(const char* name)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    return store && store->Root() ? store->Root()->FindChild(name) : nullptr;
}

void CarryOnBody(const char* body, const std::vector<const char*>& carried, std::vector<std::string>& faults)
{
    vddesk::BodyWorkerDialog* worker = vddesk::BodyWorkerDialog::Instance();
    if (!worker) {
        vddesk::OpenBodyWorkerDialog(Object(body));
        worker = vddesk::BodyWorkerDialog::Instance();
    }
    if (!worker) {
        faults.push_back(std::string("no body worker for ") + body);
        return;
    }
    CheckFits(std::string("the body worker on ") + body, faults);
    // A worker that was already open may stand on another body, so the body is chosen here in both
    // cases before anything is picked.
    worker->SelectBody(Object(body));
    for (const char* name : carried)
        if (!worker->Pick(Object(name)))
            faults.push_back(std::string("the body worker did not put ") + name + " on " + body);
    worker->close();
    QApplication::processEvents();
}

}  // namespace program_walk
