// What the walks through the whole program's windows share: the frame's menu commands as the menus show them,
// whether one is enabled now, the walked project's document, the commands left unbuilt on purpose and the
// program's "not available" answers, and the fixture that installs the program as its start does.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "model/core/dmsPassport.h"
#include "shell/ShellRunServices.h"

class MainWindow;
class MekvoraDoc;
class QTreeWidget;
class QTreeWidgetItem;
class vdFrameWindow;
class vdShell_0E;

namespace program_walk {

// The commands the program answers "not available" by design: the stored-results comparison and the
// revert-to-saved family have no window of their own.
inline const std::set<int> kUnbuiltOnPurpose{1103, 1116, 1122, 1123};

inline std::string Text(const QString& text) { return text.toStdString(); }

// A shown top-level window of the class and object name (any name when none is given), null when none shows.
template <class Window>
Window* ShownWindow(const QString& objectName = {})
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<Window*>(window);
            found && found->isVisible() && (objectName.isEmpty() || found->objectName() == objectName))
            return found;
    return nullptr;
}

// Whether a text is the program's answer that something is not available in this version.
bool SaysNotAvailable(const std::string& text);

// The tree's first item, depth first, whose first column the test takes, null when there is none (or no tree);
// the items looked into on the way are expanded, as a user opens them.
QTreeWidgetItem* FindTreeItem(QTreeWidget* tree, const std::function<bool(const QString&)>& takes);

// Saves a picture of the widget for a person to look at, in the build's artifacts (or MEKVORA_REVIEW_DIR), with
// its simple checks: its size and more than a few colours; a picture that fails them adds a fault.
void SavePicture(QWidget& widget, const std::string& name, std::vector<std::string>& faults);

// The user's answers to modal windows: the current answer is given to whichever modal window is on top, from the
// loop, once a window; the texts of the message boxes are kept. A logging user writes each window to the test's
// log; one that escapes leaves a message box by its escape button while no answer is set.
class User {
public:
    explicit User(bool logging = false, bool escaping = false);

    // Presses the box's button of the given role, else its escape button; a dialog that is no box is rejected.
    static void Press(QWidget& top, QMessageBox::ButtonRole role);

    std::function<void(QWidget&)> answer;
    std::vector<std::string> boxes;

private:
    QTimer timer_;
};

// Each message box text kept that is empty or still holds a placeholder ("@1", "@2") adds a fault.
void CheckBoxTexts(const std::vector<std::string>& boxes, std::vector<std::string>& faults);

// The answer to the board's dialog (opened by 1312) that adds the sensor of the given name to the board and
// accepts; a dialog that lists no such sensor adds a fault and is cancelled.
std::function<void(QWidget&)> AddsToTheBoard(const QString& sensor, std::vector<std::string>& faults);

// The walk found no fault; else the faults are listed, a line each, with the steps walked.
void ExpectNoFaults(const std::vector<std::string>& faults, const std::vector<std::string>& steps);

struct MenuCommand {
    int id;
    std::string path;  // "Файл > Открыть проект..." for the report
};

// Starts a user's session as the walks take it: the main window not maximised and no welcome window, the log's
// entries kept in log as they come, a line each, and Qt started.
void StartSession(std::vector<std::string>& log);
// As StartSession, but a first start: the welcome window shown and no recent files listed.
void StartWelcomedSession(std::vector<std::string>& log);

// The program's frame sized to the 1366 x 768 screen less its title bar, the events of that let through.
vdFrameWindow* FrameOnTheScreen();

// Ends the session the program ran, given its exit code: the log no longer kept and no run services left; the
// program ended with 0 and the walk found no fault.
void EndSession(int code, const std::vector<std::string>& faults, const std::vector<std::string>& steps);

// Every window on the screen fits a 1366 x 768 screen (a title bar of 30 pixels above it); each that does not adds
// a fault, said with the moment given.
void CheckFits(const std::string& when, std::vector<std::string>& faults);

// The object of this name in the current model's root; null when there is none.
dmsPassport* Object(const char* name);

// The body worker that opens on a new body (opened on it when not shown): the objects the body carries picked into
// it. What it does not take, and a worker too big for the screen, add faults.
void CarryOnBody(const char* body, const std::vector<const char*>& carried, std::vector<std::string>& faults);

// Every shown window fits the primary screen's available area, its frame included; each that does not adds a
// fault, said with the moment given.
void CheckFitsTheScreen(const std::string& when, std::vector<std::string>& faults);

// Sets the offscreen platform's screen, before the program's installation would set its own 1366 x 768 one.
void UseScreen(int width, int height);

// The frame as a user leaves it: filling the primary screen's available area, its title bar and borders included.
vdFrameWindow* FrameFillingTheScreen();

// The user's answer to a file chooser: the file typed in and the chooser accepted; anything else is rejected and
// adds a fault, said with the moment given.
std::function<void(QWidget&)> ChoosesFile(const QString& file, std::vector<std::string>& faults,
                                          const std::string& when);

// Points of the model that the current project's shown 3-D view does not show inside its window, each said as
// "(x, y, z)"; a frame with no shown 3-D view answers "no 3-D view", one whose view has no drawing context (the
// offscreen platform) nothing.
std::vector<std::string> PointsOutsideTheView(const std::vector<std::array<double, 3>>& points);

// Gives the program its own file chooser back (the file dialogs of its kinds of file), as its start installs it,
// after a walk answered the choosers itself: a later walk in the same process then meets the program's dialogs.
void RestoreProgramFileChooser();

// Lets the loop run until the test holds, at most the given time; whether it holds.
bool WaitFor(const std::function<bool()>& holds, int ms);

// The lines logged from the index on, a line each, but those holding any of the texts left out.
std::string LinesSince(const std::vector<std::string>& log, std::size_t from,
                       std::initializer_list<const char*> leftOut = {});

// Writes the bundled pendulum example to the file, the model text given added at its end.
void WritePendulumWith(const std::filesystem::path& file, const std::string& added);

// The bundled pendulum's closed forms: a 1 kg mass node 1 m from the hinge with 1e-3 kg m2 about its own centre.
constexpr double kPendulumInertia = 1.001;         // I about the hinge, kg m2
constexpr double kPendulumWeightMoment = 9.80665;  // m g d, N m

// The pendulum's period at an amplitude: 4 sqrt(I / (m g d)) K(sin(amplitude / 2)), K by the arithmetic-geometric
// mean; the bundled pendulum's 1 kg link, its centre `length` metres from the hinge (1 m as bundled).
double PendulumPeriod(double amplitude, double length = 1);

// The value of the current model's scalar of the name in SI units, NaN when there is none.
double ScalarValue(const char* name);

// Types the run's time into the shown project bar and runs the dynamics from the menu; returns the lines logged
// by the run once it is over (at most 60 s).
std::string RunDynamicsFor(vdFrameWindow& frame, const QString& seconds, const std::vector<std::string>& log);

// Runs the command from its object menu (10038) and lets the loop run until the run ends, at most 60 s.
void RunFromItsMenu(dmsPassport* command);

// The model's last command of the method, null when it has none.
dmsPassport* LastCommandOf(int method);

// The frame's menus as they show: each menu and submenu is prepared as it would open, then its commands listed.
std::vector<MenuCommand> MenuCommands(vdFrameWindow& frame);

// Whether the command is enabled as its menu shows it now: the top menu that holds it is prepared as it opens.
bool EnabledNow(vdFrameWindow& frame, int id);

// The document of the walked project: the one whose file is the given one.
MekvoraDoc* DocumentOf(const std::string& path);

// Ends the program through its menu (1699) and lets the loop run until the frame closes, at most 5 s.
void EndThroughTheMenu();

// The walk's last step: the message boxes' texts kept by the user checked, then the program ended through its menu,
// its question to save the changed project answered No.
void EndTheWalk(User& user, std::vector<std::string>& faults);

// The current project's model text editor when it shows, null when it does not.
MainWindow* ShownTextEditor();

// Opens the model text editor from the menu (1304) and lets the loop run; null, with a fault, when it does not show.
MainWindow* OpenTextEditor(vdFrameWindow& frame, std::vector<std::string>& faults);

// The answer to a results window that takes its first function: its first check box clicked, then "Принять"
// pressed; a window with no such button is rejected.
void TakeTheFirstFunction(QWidget& top);

// The frame of the project the welcome dialog's Create made, sized to 1366 x 738 with the events run; none where
// Create made no project (the fault logged and the program ended through its menu).
vdFrameWindow* NewProjectFrame(std::vector<std::string>& faults);

// Runs the program windowed on the model file, as its start does, and calls walk once, from the program's own
// loop when the project's view shows (the opening lets the loop run before that); returns the program's exit
// code.
int RunOnceShown(const std::string& path, const std::function<void()>& walk);

// Runs the program windowed without a project, as from its icon, and calls session once, when the program waits for
// its user: no modal window, the frame shown, and the welcome window answered where `welcomed` is given. `begun`
// tells whether the session began; returns the program's exit code.
int RunOnceAwaited(const std::function<void()>& session, bool& begun, const bool* welcomed = nullptr);

// The program installed as its start installs it, once for the walks of a test program.
class ProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();

    static inline vdShell_0E* shell_ = nullptr;
    static ShellRunServices& RunServices();
};

}  // namespace program_walk
