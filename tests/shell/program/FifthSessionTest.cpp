// A user's fifth session with the whole program, started without a project: the welcome dialog's Create makes
// a new project, and a closed-loop four-bar is built in the windows only (points, vectors, bodies with their
// masses, two hinges, a ball and a sliding hinge that close the loop, the crank driven through a direct motion
// at 1 rad/s, a sensor of the rocker's angle). The run from the command's object menu; the rocker's angle in a
// monitor against the four-bar's closed form, Freudenstein's equation; the monitor's table exported through the
// table editor to a "*.tbl" file, read against the table text format to the byte; the results view with the
// player's controls: the first frame, play, the stop that pauses, a step on the journal, the time machine's
// scale (a zero scale refused, a quarter taken), play to the end, the board of the rocker's angle and the 3-D
// view following each frame. The project saved as a packed project with its results, the program ended,
// started again, the project opened from the welcome dialog's recent list and its results shown again as
// they were stored. Then the examples program's window, as that program shows the example named on its
// command line: the crank-slider selected, its project copied into a folder the user picks, and the copy
// opened in the program and run, its slider against the crank-slider's closed form. Every window shown fits
// the 1366 x 768 screen; pictures of the steps at 1366 x 768 and 1920 x 1080 go to the build's artifacts as
// win6-*.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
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
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "graphics/OSGViewport.h"
#include "Libs/ProjectExamples/Utility/ExamplesBrowserUtility.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsModelLists.h"
#include "model/core/dmsObjectStore.h"
#include "model/vocabulary/dmsDictionary.h"
#include "project/PathText.h"
#include "project/ResultsHistory.h"
#include "PrePostUI/dlgs/settings/DynamicsDialog.h"
#include "shell/bars/TypeBar.h"
#include "shell/desktop/BodyWorker.h"
#include "shell/desktop/Desktop.h"
#include "shell/files/WelcomeDialog.h"
#include "shell/journal/JournalWindow.h"
#include "shell/journal/TableEditor.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/ExpressionDialog.h"
#include "shell/objmenu/FunctionDialog.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/PictureMenu.h"
#include "shell/objmenu/TimeMachine.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/WindowedStart.h"
#include "shell/results/Board.h"
#include "shell/tree/GroundDialog.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/shell/program/ProgramWalk.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace program_walk;

// The four-bar in the x-z plane, its hinges about y: the ground pivots A (0, 0) and D (2, 0), the crank pin B
// (0.3, 0.4) and the rocker's ball C (2, 1), in metres as (x, z).
constexpr double kCrank = 0.5;                // a = |AB|
constexpr double kRocker = 1.0;               // c = |DC|
constexpr double kGround = 2.0;               // d = |AD|
constexpr double kCouplerSquared = 3.25;      // b^2 = |BC|^2 = 1.7^2 + 0.6^2
constexpr double kCrankStart = 0.9272952180;  // atan2(0.4, 0.3)
constexpr double kRockerStart = M_PI / 2;
constexpr double kRunTime = 7.0;
// The crank swings about its start by 0.6 rad, once in the run: the motion holds its hinge's turn about +y
// to kSwing sin(kRate t), and a right-handed turn about +y by g takes a direction at angle phi from x towards
// z to phi - g.
constexpr double kSwing = 0.6;
constexpr double kRate = 2 * M_PI / kRunTime;

double CrankAngleAt(double t) { return kCrankStart - kSwing * std::sin(kRate * t); }

// Freudenstein's equation of the four-bar, K1 cos t4 - K2 cos t2 + K3 = cos(t2 - t4), with K1 = d/a,
// K2 = d/c and K3 = (a^2 - b^2 + c^2 + d^2)/(2 a c), solved for the rocker's angle t4 (from AD): it is
// P cos t4 + Q sin t4 = R with P = K1 - cos t2, Q = -sin t2, R = K2 cos t2 - K3; of its two roots the one
// nearest the given angle (the assembly the mechanism keeps).
double RockerAngle(double crank, double near)
{
    const double k1 = kGround / kCrank, k2 = kGround / kRocker;
    const double k3 =
        (kCrank * kCrank - kCouplerSquared + kRocker * kRocker + kGround * kGround) / (2 * kCrank * kRocker);
    const double p = k1 - std::cos(crank), q = -std::sin(crank), r = k2 * std::cos(crank) - k3;
    const double base = std::atan2(q, p), spread = std::acos(std::clamp(r / std::hypot(p, q), -1.0, 1.0));
    const auto wrap = [](double a) { return std::remainder(a, 2 * M_PI); };
    const double one = wrap(base + spread), other = wrap(base - spread);
    return std::abs(wrap(one - near)) < std::abs(wrap(other - near)) ? one : other;
}

// The rocker's angle at time t, followed from the start so that the same assembly is kept.
double RockerAngleAt(double t)
{
    double angle = kRockerStart;
    const int steps = std::max(1, int(std::ceil(t / 0.01)));
    for (int i = 1; i <= steps; ++i)
        angle = RockerAngle(CrankAngleAt(t * i / steps), angle);
    return angle;
}

std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The value a board shows for the sensor: a row is the name, blanks, the value, a blank and the unit.
double BoardValue(const std::string& sensor)
{
    std::string rows;
    for (vdboard::BoardWindow* board : vdboard::OpenBoards())
        rows += toUtf8(vdboard::BoardText(board->Board()));
    if (const auto at = rows.find(sensor); at != std::string::npos)
        if (const auto blank = rows.find(' ', at); blank != std::string::npos)
            return std::strtod(rows.c_str() + blank, nullptr);
    return std::nan("");
}

// The shown frame of the results, -1 without results.
long long ShownFrame()
{
    vdManager_5s* manager = vdManager_5s::Current();
    ResultsHistory* history = manager ? manager->History() : nullptr;
    return history ? static_cast<long long>(history->currentFrame) : -1;
}

long long FrameCount()
{
    vdManager_5s* manager = vdManager_5s::Current();
    ResultsHistory* history = manager ? manager->History() : nullptr;
    return history ? static_cast<long long>(history->FrameCount()) : -1;
}

double ShownTime()
{
    vdManager_5s* manager = vdManager_5s::Current();
    ResultsHistory* history = manager ? manager->History() : nullptr;
    return history ? history->FrameTime(history->currentFrame) : std::nan("");
}

// A picture of the project view's 3-D drawing, its window brought to the front as the user picks it among the
// windows; a null image where the view has no drawing context (the offscreen platform) or no view shows.
QImage ViewPicture(const std::string& name, std::vector<std::string>& faults)
{
    if (vdFrameWindow* frame = vdFrameWindow::instance(); frame && frame->mdiClient())
        for (QMdiSubWindow* window : frame->mdiClient()->subWindowList())
            if (window->objectName() == QStringLiteral("ProjectView") && window->isVisible() &&
                !window->findChild<QWidget*>(QStringLiteral("NoOpenGLText")))
                if (auto* viewport = window->findChild<Mekvora::Graphics::OSGViewport*>();
                    viewport && viewport->context()) {
                    frame->mdiClient()->setActiveSubWindow(window);
                    QApplication::processEvents();
                    viewport->update();
                    QApplication::processEvents();
                    SavePicture(*window, name, faults);
                    return viewport->grabFramebuffer();
                }
    return {};
}

class FifthSession : public ProgramTest {};

}  // namespace

// The examples program's window as that program shows the example named on its command line: the crank-slider
// chosen in its list, its details read, its project copied into a folder the user picks (the message names the
// example and the folder made); the copied model then opened from the program's file menu, run from its
// command's object menu,
// and the slider's place read against the crank-slider's closed form x = r cos(phi) + sqrt(l^2 - r^2 sin^2(phi))
// with r = 0.08 m and l = 0.24 m.
TEST_F(FifthSession, TheCrankSliderCopiedFromTheExamplesProgramOpensAndRunsInTheProgram)
{
    mekvora::test::TempDir dir;
    std::vector<std::string> log;
    std::vector<std::string> faults;
    std::vector<std::string> steps;
    StartSession(log);

    steps.push_back("the examples program's window");
    const QString metadata = QStringLiteral(MEKVORA_BIN_DIR "/vdDataBase/examples/CrankSlider/CrankSlider.json");
    std::vector<std::string> messages;
    QString asked;
    auto& hooks = vd::window::ExamplesBrowserHooks::current();
    hooks.chooseFolder = [&](QWidget*, const QString& caption, const QString&) {
        asked = caption;
        return QString::fromStdString(dir.path().string());
    };
    hooks.message = [&](QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
                        QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        messages.push_back(Text(title) + ": " + Text(text));
        return QMessageBox::Ok;
    };
    {
        GeneratedExamples::ExamplesLibrary library;
        ExamplesBrowserUtility window(library, {QStringLiteral("ExamplesBrowser"), metadata});
        window.show();
        QApplication::processEvents();
        auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
        QTreeWidgetItem* item = FindTreeItem(
            tree, [](const QString& text) { return text == QString::fromUtf8("Кривошипно-ползунный механизм"); });
        if (!item) {
            faults.push_back("the examples program's list does not show the crank-slider");
        } else {
            tree->setCurrentItem(item);
            item->setSelected(true);
            QApplication::processEvents();
            QTest::qWait(200);
            CheckFitsTheScreen("the examples program's window", faults);
            SavePicture(window, "win6-examples-program", faults);
            const auto shown = [&](const char* label) {
                auto* field = window.findChild<QLabel*>(QString::fromLatin1(label));
                return field ? Text(field->text()) : std::string("(none)");
            };
            if (shown("exampleTitle") != "Кривошипно-ползунный механизм" || shown("l_dirName") != "CrankSlider" ||
                shown("l_time") != "5[s]")
                faults.push_back("the examples program shows the crank-slider as \"" + shown("exampleTitle") +
                                 "\" in \"" + shown("l_dirName") + "\", " + shown("l_time"));
            auto* download = window.findChild<QPushButton*>(QStringLiteral("downloadButton"));
            if (!download || !download->isEnabled()) {
                faults.push_back("the examples program offers no copy of the crank-slider's project");
            } else {
                steps.push_back("copy the project");
                download->click();
                QApplication::processEvents();
                if (asked != QString::fromUtf8("Выберите папку для сохранения проекта"))
                    faults.push_back("the folder chooser asked \"" + Text(asked) + "\"");
                const std::string said = "Успешно: Проект \"Кривошипно-ползунный механизм\" успешно сохранен\nв папке: "
                                         "CrankSlider";
                if (messages.size() != 1 || messages.front() != said)
                    faults.push_back("copying the project said " + std::to_string(messages.size()) + " things: \"" +
                                     (messages.empty() ? std::string() : messages.front()) + "\"");
            }
        }
        window.close();
        QApplication::processEvents();
    }
    hooks = {};

    // The copy opened in the program, run, and the slider against its closed form.
    const fs::path copied = dir.path() / "CrankSlider" / "CrankSlider.mlr";
    if (!fs::exists(copied)) {
        faults.push_back("the copied project holds no model");
        EndSession(0, faults, steps);
        return;
    }
    User user(true);
    const std::string copiedCore = projectstorage::PathToAnsi(copied);
    setFileChooserHook([&](std::string_view, std::string_view, int, std::string_view) { return copiedCore; });
    const auto walk = [&] {
        steps.push_back("the copy opened from the file menu");
        vdFrameWindow* frame = FrameOnTheScreen();
        frame->OnFrameCommand(1101);
        if (!vdManager_5s::Current() || vdManager_5s::Current()->projectFileText != copiedCore) {
            faults.push_back("the file menu did not open the copied example:\n" + LinesSince(log, 0));
            EndThroughTheMenu();
            return;
        }
        QApplication::processEvents();
        SavePicture(*frame, "win6-example-opened-1366x768", faults);
        user.answer = [](QWidget& top) { User::Press(top, QMessageBox::YesRole); };
        frame->OnFrameCommand(1201);
        WaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
        user.answer = nullptr;
        const std::size_t from = log.size();
        RunFromItsMenu(Object("run"));
        const std::string lines = LinesSince(log, from);
        if (lines.find("I: Время расчета: ") == std::string::npos || lines.find("E: ") != std::string::npos)
            faults.push_back("the copied example's run is not said to be over as it should:\n" + lines);
        vdmon::MonitorWindow window({}, {}, {"angle", "position"});
        window.resize(600, 400);
        window.show();
        if (!window.Monitor()->RebuildGraphs(false) || !window.Monitor()->diagram ||
            window.Monitor()->diagram->CurveCount() != 2) {
            faults.push_back("the monitor of the crank's angle and the slider's place shows no graphs");
        } else {
            QApplication::processEvents();
            SavePicture(window, "win6-example-monitor", faults);
            monitors::TableDiagram& diagram = *window.Monitor()->diagram;
            const double r = 0.08, l = 0.24;
            double worst = 0;
            const std::int64_t rows = diagram.RowCount();
            for (std::int64_t i = 0; i < rows; ++i) {
                const double phi = *diagram.ValuePtr(1, i), x = *diagram.ValuePtr(2, i);
                const double s = std::sin(phi);
                worst = std::max(worst, std::abs(x - (r * std::cos(phi) + std::sqrt(l * l - r * r * s * s))));
            }
            std::fprintf(stderr, "the copied crank-slider: %lld points, off the closed form by %s m at most\n",
                         static_cast<long long>(rows), Number(worst).c_str());
            if (rows < 40 || worst > 1e-6)
                faults.push_back("the copied crank-slider's " + std::to_string(rows) +
                                 " points are off the closed form by up to " + Number(worst) + " m");
        }
        window.close();
        user.answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        EndThroughTheMenu();
    };
    // The program started without a project, as from its icon; the walk begins once its frame shows.
    bool begun = false;
    const int code = RunOnceAwaited(walk, begun);
    RestoreProgramFileChooser();
    EXPECT_TRUE(begun);
    EndSession(code, faults, steps);
}

TEST_F(FifthSession, AFourBarBuiltRunPlayedExportedSavedWithItsResultsAndReopened)
{
    mekvora::test::TempDir dir;
    const fs::path saved = dir.path() / "четырёхзвенник.mpp";
    const std::string savedCore = projectstorage::PathToAnsi(saved);
    // The model text, saved when research mode first asks for it.
    const fs::path text = dir.path() / "четырёхзвенник.mlr";
    const fs::path exported = dir.path() / "угол коромысла.tbl";
    std::string chosenFile = projectstorage::PathToAnsi(text);

    std::vector<std::string> log;
    std::vector<std::string> faults;
    std::vector<std::string> steps;
    StartWelcomedSession(log);
    auto user = std::make_unique<User>(true);
    setFileChooserHook([&](std::string_view, std::string_view, int, std::string_view) { return chosenFile; });

    // The class the user picks in the class menu, read by its caption as the menu's hint shows it.
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    int wantedType = 0;
    int wantedMethod = 0;
    std::string wantedClass;
    objmenu::SetPicturePopupHook([&](objmenu::PicturePopup& popup) {
        QString wanted = QString::fromStdString(toUtf8(dictionary->GetClassCaption(wantedType, wantedMethod)));
        if (wanted.isEmpty())
            wanted = QString::fromStdString(wantedClass);
        for (int i = 0; i < popup.count(); ++i) {
            popup.hover(i);
            if (popup.hintText() == wanted && popup.button(i))
                return popup.button(i)->objectName().remove(QStringLiteral("pictureItem")).toInt();
        }
        faults.push_back("the class menu of type " + std::to_string(wantedType) + " offers no \"" +
                         wanted.toStdString() + "\"");
        return -1;
    });

    // A new object: its type pressed on the type bar, the new-object button, its class from the menu, its name
    // and values typed into the editor's cells, finished. A keyword names the class; an empty one with a
    // method code the class of that method (the expression classes have no keyword).
    const auto make = [&](int type, const char* keyword, const char* name,
                          const std::vector<std::pair<int, std::string>>& values, int method = 0) -> dmsPassport* {
        steps.push_back(std::string("make ") + name);
        user->answer = [&faults, name](QWidget& top) {
            faults.push_back(std::string("making ") + name + " opened " + top.metaObject()->className() + " \"" +
                             top.windowTitle().toStdString() + "\"");
            User::Press(top, QMessageBox::RejectRole);
        };
        const int classMethod = method ? method : dictionary->FindClassMethod(keyword, type);
        if (type == typecode::COMMAND) {
            const std::size_t from = log.size();
            vdFrameWindow::instance()->action(3019)->trigger();
            QApplication::processEvents();
            vd::window::DynamicsDialog* dialog = ShownWindow<vd::window::DynamicsDialog>();
            if (!dialog) {
                faults.push_back("the new dynamics command opened no settings dialog");
                return nullptr;
            }
            CheckFits("the dynamics command's dialog", faults);
            dialog->commandField()->setText(QString::fromUtf8(name));
            const auto fields = vd::window::DynamicsDialog::slotFields(classMethod);
            for (const auto& [cell, text] : values)
                if (cell < static_cast<int>(fields.size()) && dialog->field(fields[cell]))
                    dialog->field(fields[cell])->setText(QString::fromUtf8(text));
                else
                    faults.push_back(std::string("the dynamics dialog has no field ") + std::to_string(cell));
            dialog->acceptButton()->click();
            QApplication::processEvents();
            if (ShownWindow<vd::window::DynamicsDialog>())
                faults.push_back("the dynamics dialog refused its values");
            if (LinesSince(log, from).find("E: ") != std::string::npos)
                faults.push_back(std::string("making the command ") + name + " said:\n" + LinesSince(log, from));
            dmsPassport* made = Object(name);
            if (!made)
                faults.push_back(std::string(name) + " is not in the model:\n" + LinesSince(log, 0));
            return made;
        }
        vdbars::TypeBar* bar = vdbars::InstalledTypeBar();
        QToolButton* typeButton = bar ? bar->button(type) : nullptr;
        if (!typeButton || !bar->button(419)) {
            faults.push_back(std::string("the type bar has no button for ") + name);
            return nullptr;
        }
        if (!typeButton->isChecked())
            typeButton->click();
        wantedType = type;
        wantedMethod = classMethod;
        wantedClass = keyword;
        if (type == typecode::SENSOR ? classMethod == methodcode::SCALAR_EXPRSN
                                     : type == typecode::FUNCTION && keyword[0] == 0) {
            // An expression (a function's body with its argument) is typed into its own dialog, which opens in
            // place of the editor.
            const std::string text = values.empty() ? std::string() : values.front().second;
            const std::string argument = values.size() > 1 ? values[1].second : std::string();
            QTimer::singleShot(50, [&faults, &log, name, text, argument] {
                QDialog* open = objmenu::CurrentEditDialog();
                auto* expression = dynamic_cast<objmenu::ExpressionDialog*>(open);
                auto* function = dynamic_cast<objmenu::FunctionDialog*>(open);
                if (!expression && !function) {
                    faults.push_back(std::string("the new ") + name + " opened no dialog for its expression");
                    return;
                }
                CheckFits(std::string("the expression dialog of ") + name, faults);
                // A new object's dialog proposes a name of its own, no stand-in for one.
                const QString proposed = expression ? expression->nameField()->text() : function->nameField()->text();
                if (proposed.isEmpty() || proposed.contains('[') || proposed.contains('@'))
                    faults.push_back(std::string("the dialog of the new ") + name + " proposes the name \"" +
                                     Text(proposed) + "\"");
                SavePicture(*open, std::string("win6-expression-") + name, faults);
                if (expression) {
                    expression->nameField()->setText(QString::fromUtf8(name));
                    expression->editor()->setPlainText(QString::fromUtf8(text));
                } else {
                    function->nameField()->setText(QString::fromUtf8(name));
                    function->argumentField(0)->setText(QString::fromUtf8(argument));
                    function->body()->setPlainText(QString::fromUtf8(text));
                }
                if (!(expression ? expression->Accept() : function->Accept())) {
                    faults.push_back(std::string("the dialog refused \"") + text + "\" for " + name + ":\n" +
                                     LinesSince(log, log.size() > 3 ? log.size() - 3 : 0));
                    if (expression)
                        expression->Cancel();
                    else
                        function->Cancel();
                }
            });
            bar->button(419)->click();
            QApplication::processEvents();
            while (vddesk::Desktop::Instance() && vddesk::Desktop::Instance()->Top())
                vddesk::Desktop::Instance()->CancelCommand();
            dmsPassport* made = Object(name);
            if (!made)
                faults.push_back(std::string(name) + " is not in the model");
            return made;
        }
        bar->button(419)->click();
        QApplication::processEvents();
        vddesk::Desktop* desk = vddesk::Desktop::Instance();
        if (!desk || !desk->Top()) {
            faults.push_back(std::string("the new-object button opened no editor for ") + name + ":\n" +
                             LinesSince(log, log.size() > 3 ? log.size() - 3 : 0));
            return nullptr;
        }
        if (desk->Top()->object->MethodCode() != classMethod)
            faults.push_back(std::string("the editor holds another class than the one chosen for ") + name);
        CheckFits(std::string("the editor on ") + name, faults);
        desk->nameEdit()->setText(QString::fromUtf8(name));
        desk->nameEdit()->setModified(true);
        for (const auto& [cell, text] : values) {
            if (!desk->SelectParameter(cell)) {
                faults.push_back(std::string(name) + ": no cell " + std::to_string(cell));
                continue;
            }
            desk->valueEdit()->setText(QString::fromUtf8(text));
            desk->valueEdit()->setModified(true);
            if (!desk->ApplyParameterText(cell))
                faults.push_back(std::string(name) + ": cell " + std::to_string(cell) + " refused \"" + text + "\":\n" +
                                 LinesSince(log, log.size() > 3 ? log.size() - 3 : 0));
        }
        if (!desk->FinishCommand())
            faults.push_back(std::string(name) + " did not finish:\n" +
                             LinesSince(log, log.size() > 5 ? log.size() - 5 : 0));
        while (vddesk::Desktop::Instance() && vddesk::Desktop::Instance()->Top())
            vddesk::Desktop::Instance()->CancelCommand();
        QApplication::processEvents();
        dmsPassport* made = Object(name);
        if (!made)
            faults.push_back(std::string(name) + " is not in the model");
        return made;
    };
    const auto pictures = [&](const std::string& step) {
        vdFrameWindow* frame = vdFrameWindow::instance();
        frame->resize(1920, 1050);
        QApplication::processEvents();
        SavePicture(*frame, "win6-" + step + "-1920x1080", faults);
        frame->resize(1366, 738);
        QApplication::processEvents();
        CheckFits(step, faults);
        SavePicture(*frame, "win6-" + step + "-1366x768", faults);
    };
    // Research mode, the ground asked for and the base picked in its dialog; other questions answered Yes.
    const auto research = [&](const char* ground) {
        steps.push_back("research mode");
        user->answer = [ground](QWidget& top) {
            auto* dialog = qobject_cast<vdtree::GroundDialog*>(&top);
            if (!dialog) {
                User::Press(top, QMessageBox::YesRole);
                return;
            }
            QTreeWidgetItem* item =
                FindTreeItem(dialog->tree(), [ground](const QString& text) { return text == ground; });
            if (item)
                dialog->tree()->setCurrentItem(item);
            dialog->accept();
        };
        vdFrameWindow::instance()->OnFrameCommand(1201);
        WaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
        user->answer = nullptr;
        if (!dmsObjectStore::Current() || !dmsObjectStore::Current()->IsFixed())
            faults.push_back("research mode did not begin:\n" + LinesSince(log, 0));
    };
    // The run of the command from its object menu; whether its end was said as it should be.
    const auto run = [&](const char* command, const std::string& when) {
        steps.push_back("run " + when);
        const std::size_t from = log.size();
        if (!objmenu::RunObjectCommandFor(10038, Object(command)))
            faults.push_back("the command's object menu did not run it " + when);
        WaitFor([] { return !vdShell_0E::Instance()->IsCalculating(); }, 60000);
        const std::string lines = LinesSince(log, from);
        if (lines.find("I: Время расчета: ") == std::string::npos || lines.find("E: ") != std::string::npos ||
            lines.find("остановлен") != std::string::npos) {
            faults.push_back("the run " + when + " is not said to be over as it should:\n" + lines);
            return false;
        }
        return true;
    };
    // The board of the rocker's angle against the closed form at the shown frame's time.
    // The board's names whole where the board has the room: a list three times as wide as the names need gives
    // its name column at least that.
    const auto boardNamesWhole = [&](const std::string& when) {
        for (vdboard::BoardWindow* board : vdboard::OpenBoards())
            if (auto* list = board->findChild<QTableWidget*>(QStringLiteral("boardList")); list && list->rowCount()) {
                const int needed = static_cast<QAbstractItemView*>(list)->sizeHintForColumn(0);
                if (list->viewport()->width() >= 3 * needed && list->columnWidth(0) < needed)
                    faults.push_back(when + ": the board's " + std::to_string(list->viewport()->width()) +
                                     " pixels give the names " + std::to_string(list->columnWidth(0)) +
                                     " pixels, they need " + std::to_string(needed) + ": \"" +
                                     Text(list->item(0, 0)->text()) + "\" is cut short");
            }
    };
    const auto boardFollows = [&](const std::string& when) {
        const double t = ShownTime(), shown = BoardValue("rockerAngle"), expected = RockerAngleAt(t);
        std::fprintf(stderr, "%s: frame %lld of %lld at %s s, the board %s, the closed form %s\n", when.c_str(),
                     ShownFrame(), FrameCount(), Number(t).c_str(), Number(shown).c_str(), Number(expected).c_str());
        if (!(std::abs(shown - expected) < 1e-3))
            faults.push_back(when + ": at " + Number(t) + " s the board shows the rocker at " + Number(shown) +
                             " rad, the closed form " + Number(expected) + " rad");
    };

    // The first start: the four-bar built, run, looked at, exported, played, saved.
    double storedRows = 0;
    const auto build = [&] {
        vdFrameWindow* frame = NewProjectFrame(faults);
        if (!frame)
            return;

        const auto point = [&](const char* name, double x, double z) {
            make(typecode::BASE_POINT, "point", name, {{0, Number(x) + " [m]"}, {1, "0 [m]"}, {2, Number(z) + " [m]"}});
        };
        const auto vector = [&](const char* name, const char* x, const char* y, const char* z) {
            make(typecode::BASE_VECTOR, "vector", name, {{0, x}, {1, y}, {2, z}});
        };
        const auto link = [&](const char* body, const char* centre, const char* node, const char* mass,
                              std::vector<const char*> carried) {
            make(typecode::BASE_NODE, "node", node, {{0, centre}, {1, "0 [rad]"}, {2, "0 [rad]"}, {3, "0 [rad]"}});
            make(typecode::dmsMIC, "massNode", mass, {{0, node}, {1, "1 [kg]"}, {2, "rod"}});
            make(typecode::BODY, "body", body, {});
            carried.insert(carried.end(), {centre, node, mass});
            CarryOnBody(body, carried, faults);
        };
        point("A", 0, 0);
        point("D", kGround, 0);
        point("B", 0.3, 0.4);
        point("C", 2, 1);
        point("crankCentre", 0.15, 0.2);
        point("couplerCentre", 1.15, 0.7);
        point("rockerCentre", 2, 0.5);
        vector("axis", "0", "1", "0");
        vector("ex", "1", "0", "0");
        vector("up", "0", "0", "1");
        vector("down", "0", "0", "-1");
        vector("crankDir", "0.6", "0", "0.8");
        make(typecode::TENSOR, "mainTensor", "rod", {{0, "0.05 [kg m2]"}, {1, "0.05 [kg m2]"}, {2, "0.05 [kg m2]"}});
        make(typecode::BODY, "body", "base", {});
        CarryOnBody("base", {"A", "D", "axis", "ex"}, faults);
        link("crank", "crankCentre", "crankCm", "crankMass", {"B", "crankDir"});
        link("coupler", "couplerCentre", "couplerCm", "couplerMass", {"C"});
        link("rocker", "rockerCentre", "rockerCm", "rockerMass", {"up"});
        make(typecode::JOINT, "rotational", "crankPin", {{0, "base"}, {1, "crank"}, {2, "A"}, {3, "axis"}});
        make(typecode::JOINT, "rotational", "couplerPin", {{0, "crank"}, {1, "coupler"}, {2, "B"}, {3, "axis"}});
        make(typecode::JOINT, "spherical", "ball", {{0, "coupler"}, {1, "rocker"}, {2, "C"}});
        make(typecode::JOINT, "cylindrical", "rockerPin", {{0, "base"}, {1, "rocker"}, {2, "D"}, {3, "axis"}});
        make(typecode::SENSOR, "angleVV", "crankAngle", {{0, "crankDir"}, {1, "ex"}});
        make(typecode::FUNCTION, "", "crankTurn",
             {{0, Number(kSwing) + " [rad] * sin(" + Number(kRate) + " [rad/s] * #t)"}, {1, "t[s]"}},
             methodcode::DEFINE);
        make(typecode::MOTION, "ideal2", "turn", {{0, "crankTurn"}, {1, "crankPin.gamma"}, {2, "time"}});
        make(typecode::SENSOR, "angleVV", "rockerAngle", {{0, "up"}, {1, "ex"}});
        make(typecode::GRAVITY, "parallel", "earth", {{0, "down"}});
        make(typecode::COMMAND, "constRK4", "run", {{0, Number(kRunTime)}, {1, "0.001"}});
        user->answer = nullptr;
        pictures("built");

        research("base");
        if (!run("run", "of the four-bar")) {
            EndThroughTheMenu();
            return;
        }
        pictures("run");

        // The rocker's angle in a monitor, point by point against Freudenstein's equation.
        steps.push_back("monitor");
        vdmon::MonitorWindow window({}, {}, {"rockerAngle"});
        window.resize(600, 400);
        window.show();
        if (!window.Monitor()->RebuildGraphs(false) || !window.Monitor()->diagram) {
            faults.push_back("the monitor of the rocker's angle shows no graph");
        } else {
            QApplication::processEvents();
            CheckFits("the monitor", faults);
            SavePicture(window, "win6-monitor", faults);
            monitors::TableDiagram& diagram = *window.Monitor()->diagram;
            const Table& table = diagram;
            double worst = 0, at = 0, lowest = 10, highest = -10;
            for (std::int64_t r = 0; r < diagram.RowCount(); ++r) {
                const double t = *diagram.ArgumentPtr(1, r), angle = *diagram.ValuePtr(1, r);
                if (std::abs(angle - RockerAngleAt(t)) > worst) {
                    worst = std::abs(angle - RockerAngleAt(t));
                    at = t;
                }
                lowest = std::min(lowest, angle);
                highest = std::max(highest, angle);
            }
            std::fprintf(stderr,
                         "monitor: %lld points, the rocker between %s and %s rad, off the closed form by %s "
                         "rad at most (at %s s)\n",
                         static_cast<long long>(diagram.RowCount()), Number(lowest).c_str(), Number(highest).c_str(),
                         Number(worst).c_str(), Number(at).c_str());
            if (diagram.RowCount() < 100 || worst > 1e-4)
                faults.push_back("the monitor's " + std::to_string(diagram.RowCount()) +
                                 " points of the rocker's angle are off Freudenstein's equation by up to " +
                                 Number(worst) + " rad (at " + Number(at) + " s)");
            storedRows = double(diagram.RowCount());

            // Its table in the table editor, exported: the file holds the head line, the column count, the
            // headers and a line per row in the table's number format, as the table text format lays them out.
            steps.push_back("export");
            window.OnCommand(2321);
            QApplication::processEvents();
            TableEditor* editor = TableEditor::Registry().empty() ? nullptr : TableEditor::Registry().back();
            if (!editor || !editor->window() || !editor->window()->isVisible()) {
                faults.push_back("the monitor's table command opened no table editor");
            } else {
                CheckFits("the table editor", faults);
                SavePicture(*editor->window(), "win6-table-editor", faults);
                chosenFile = projectstorage::PathToAnsi(exported);
                const std::size_t from = log.size();
                if (!editor->Export() || !fs::exists(exported)) {
                    faults.push_back("the table editor's export wrote no file:\n" + LinesSince(log, from));
                } else {
                    // The header of a column is its name and its label; a label of one word "[u]" may be
                    // written in the form the reader gives it back, "[u ]", so that the file reads back as it was.
                    std::string expected = "//" + editor->textLines().front() + "\n";
                    std::string readBack = expected;
                    expected += std::to_string(table.ValueColumnCount()) + "\n";
                    readBack += std::to_string(table.ValueColumnCount()) + "\n";
                    for (std::int32_t c = 0; c < table.ValueColumnCount(); ++c) {
                        const std::string label = table.ColumnLabel(c);
                        std::string again = label;
                        if (again.size() > 2 && again.back() == ']' && again.find(' ') == std::string::npos)
                            again.insert(again.size() - 1, " ");
                        expected += fromUtf8(table.ColumnName(c)) + (label.empty() ? " [ ]" : label) + "\t";
                        readBack += fromUtf8(table.ColumnName(c)) + (label.empty() ? " [ ]" : again) + "\t";
                    }
                    std::string rows;
                    for (std::int64_t r = 0; r < table.RowCount(); ++r) {
                        rows += "\n";
                        for (std::int32_t c = 0; c < table.ValueColumnCount(); ++c) {
                            char cell[64];
                            std::snprintf(cell, sizeof cell, "%13.5e", table.Cell(c, r));
                            rows += std::string(cell) + "\t";
                        }
                    }
                    expected += rows;
                    readBack += rows;
                    const std::string written = ReadAll(exported);
                    if (written != expected && written != readBack) {
                        std::size_t differs = 0;
                        while (differs < written.size() && differs < expected.size() &&
                               written[differs] == expected[differs])
                            ++differs;
                        faults.push_back(
                            "the exported table differs from the table text format at byte " + std::to_string(differs) +
                            ": written \"" + toUtf8(written.substr(differs > 40 ? differs - 40 : 0, 120)) +
                            "\", expected \"" + toUtf8(expected.substr(differs > 40 ? differs - 40 : 0, 120)) + "\"");
                    }
                    std::fprintf(stderr, "exported table, head:\n%s\n",
                                 toUtf8(written.substr(0, std::min<std::size_t>(written.size(), 200))).c_str());
                }
                chosenFile = savedCore;
                editor->Close();
                QApplication::processEvents();
            }
        }
        window.close();
        QApplication::processEvents();

        // The results view and the player: the first frame, play, the stop that pauses it, a step, the time
        // machine's scale, play to the end; the board and the 3-D view follow every frame shown.
        steps.push_back("results view");
        frame->OnFrameCommand(1213);
        QApplication::processEvents();
        if (FrameCount() < 100) {
            faults.push_back("the results view shows " + std::to_string(FrameCount()) + " frames of the run");
        } else {
            user->answer = AddsToTheBoard(QStringLiteral("rockerAngle"), faults);
            frame->OnFrameCommand(1312);
            user->answer = nullptr;
            QApplication::processEvents();
            CheckFits("the board", faults);
            boardNamesWhole("the board beside the project's view");
            frame->OnFrameCommand(547);
            QApplication::processEvents();
            if (ShownFrame() != FrameCount() - 1)
                faults.push_back("the last-frame button shows frame " + std::to_string(ShownFrame()));
            boardFollows("the last frame");
            frame->OnFrameCommand(546);
            QApplication::processEvents();
            if (ShownFrame() != 0)
                faults.push_back("the first-frame button shows frame " + std::to_string(ShownFrame()));
            boardFollows("the first frame");
            pictures("first-frame");
            // The mechanism shows whole in the 3-D view; with a drawing context its picture is kept to see it move.
            for (const std::string& outside :
                 PointsOutsideTheView({{0, 0, 0}, {kGround, 0, 0}, {0.3, 0, 0.4}, {2, 0, 1}}))
                faults.push_back("the 3-D view does not show the four-bar's " + outside);
            const QImage firstView = ViewPicture("win6-view-first-frame", faults);

            // The time machine: a zero scale is refused with its message, a quarter is taken.
            steps.push_back("time machine");
            frame->OnFrameCommand(1322);
            QApplication::processEvents();
            vdtime::TimeMachineWindow* machine = vdtime::OpenTimeMachine();
            if (!machine || !machine->isVisible()) {
                faults.push_back("the time machine did not open");
            } else {
                CheckFits("the time machine", faults);
                SavePicture(*machine, "win6-time-machine", faults);
                machine->ScaleField()->setText(QStringLiteral("0"));
                user->answer = [&](QWidget& top) { User::Press(top, QMessageBox::AcceptRole); };
                const std::size_t from = log.size();
                frame->OnFrameCommand(1206);
                WaitFor([] { return !vdShell_0E::Instance()->IsCalculating(); }, 5000);
                user->answer = nullptr;
                if (LinesSince(log, from).find("E: Некорректно задан масштаб показа") == std::string::npos ||
                    ShownFrame() != 0)
                    faults.push_back("a zero scale was not refused:\n" + LinesSince(log, from));
                machine->ScaleField()->setText(QStringLiteral("0.25"));
            }

            // Play, and the stop that pauses the replay where it is.
            steps.push_back("play and pause");
            // (The replay may run on the interface's own thread, pumping its events: the stop is pressed from a
            // timer once the replay is well under way.)
            QTimer stopper;
            stopper.setInterval(10);
            bool stopped = false;
            QObject::connect(&stopper, &QTimer::timeout, [&] {
                if (stopped || ShownFrame() < FrameCount() / 4)
                    return;
                stopped = true;
                if (!EnabledNow(*frame, 1212))
                    faults.push_back("the stop is not enabled while the replay runs");
                frame->OnFrameCommand(1212);
            });
            stopper.start();
            frame->OnFrameCommand(1206);
            WaitFor([&] { return stopped && !vdShell_0E::Instance()->IsCalculating(); }, 20000);
            stopper.stop();
            const long long paused = ShownFrame();
            WaitFor([] { return false; }, 300);
            if (vdShell_0E::Instance()->IsCalculating() || paused <= 0 || paused >= FrameCount() - 1 ||
                ShownFrame() != paused)
                faults.push_back("the stop did not pause the replay: frame " + std::to_string(paused) + ", then " +
                                 std::to_string(ShownFrame()) + " of " + std::to_string(FrameCount()));
            boardFollows("the paused replay");
            QApplication::processEvents();
            const QImage pausedView = ViewPicture("win6-view-paused", faults);
            std::fprintf(stderr, "3-D view pictures: %s\n", firstView.isNull() ? "none (no drawing context)" : "taken");
            if (!firstView.isNull() && !pausedView.isNull()) {
                if (pausedView == firstView)
                    faults.push_back("the 3-D view did not follow the replay: its picture at frame " +
                                     std::to_string(ShownFrame()) + " is that of the first frame");
            }
            pictures("paused");
            boardNamesWhole("the board of the paused replay");

            // A step on the journal: the next frame.
            steps.push_back("step");
            frame->OnFrameCommand(1115);
            QApplication::processEvents();
            vdjournal::JournalWindow* journal = vdjournal::JournalWindowInstance();
            if (!journal || !journal->isVisible()) {
                faults.push_back("the journal did not open in the results view");
            } else {
                CheckFits("the journal", faults);
                SavePicture(*journal, "win6-journal", faults);
                const long long before = ShownFrame();
                journal->Step(1);
                QApplication::processEvents();
                if (ShownFrame() != before + 1)
                    faults.push_back("a step on the journal went from frame " + std::to_string(before) + " to " +
                                     std::to_string(ShownFrame()));
                if (journal->counter()->text() != QStringLiteral("%1/%2").arg(ShownFrame() + 1).arg(FrameCount()))
                    faults.push_back("the journal's counter reads \"" + Text(journal->counter()->text()) +
                                     "\" at frame " + std::to_string(ShownFrame()));
                boardFollows("the step");
            }

            // Play on to the end: the replay ends by itself at the last frame.
            steps.push_back("play to the end");
            frame->OnFrameCommand(1206);
            if (!WaitFor([] { return !vdShell_0E::Instance()->IsCalculating(); }, 30000)) {
                faults.push_back("the replay did not end by itself");
                frame->OnFrameCommand(1212);
                WaitFor([] { return !vdShell_0E::Instance()->IsCalculating(); }, 5000);
            }
            if (ShownFrame() != FrameCount() - 1)
                faults.push_back("the replay ended at frame " + std::to_string(ShownFrame()) + " of " +
                                 std::to_string(FrameCount()));
            boardFollows("the end of the replay");
            if (vdtime::OpenTimeMachine())
                frame->OnFrameCommand(1322);
            if (vdjournal::JournalWindowInstance())
                frame->OnFrameCommand(1115);
            QApplication::processEvents();
            pictures("replayed");
        }

        // Saved as a packed project with its results, and the program ended.
        steps.push_back("save with results");
        chosenFile = savedCore;
        const std::size_t savedFrom = log.size();
        frame->OnFrameCommand(1105);
        if (LinesSince(log, savedFrom).find("E: ") != std::string::npos)
            faults.push_back("saving with results said:\n" + LinesSince(log, savedFrom));
        if (!fs::exists(saved))
            faults.push_back("saving with results wrote no file:\n" + LinesSince(log, 0));
        user->answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        EndThroughTheMenu();
    };

    bool welcomed = false;
    user->answer = [&](QWidget& top) {
        auto* welcome = qobject_cast<vd::window::WelcomeDialog*>(&top);
        if (!welcome) {
            User::Press(top, QMessageBox::RejectRole);
            return;
        }
        welcomed = true;
        user->answer = nullptr;
        welcome->form().button_create->click();
    };
    const auto once = [&](const std::function<void()>& session, bool& begun) {
        return RunOnceAwaited(session, begun, &welcomed);
    };
    bool built = false;
    EXPECT_EQ(once(build, built), 0);

    // The second start: the packed project from the welcome dialog's recent list, its results shown again.
    steps.push_back("reopen from the welcome dialog");
    startQt();
    user = std::make_unique<User>(true);
    welcomed = false;
    bool listed = false;
    user->answer = [&](QWidget& top) {
        auto* welcome = qobject_cast<vd::window::WelcomeDialog*>(&top);
        if (!welcome) {
            User::Press(top, QMessageBox::RejectRole);
            return;
        }
        welcomed = true;
        SavePicture(*welcome, "win6-welcome-recent", faults);
        bool& found = listed;
        std::vector<std::string>& noted = faults;
        user->answer = nullptr;
        QComboBox* list = welcome->form().file_list;
        for (int i = 0; i < list->count(); ++i)
            if (list->itemText(i).contains(QString::fromUtf8("четырёхзвенник.mlr"))) {
                found = true;
                list->setCurrentIndex(i);
            }
        if (!found) {
            noted.push_back("the welcome dialog's recent list does not hold the saved project");
            welcome->reject();
            return;
        }
        welcome->form().button_open->click();
    };
    // The rocker's angle of the last run in a monitor against Freudenstein's equation; the number of its points.
    const auto closedForm = [&](const std::string& when) -> double {
        vdmon::MonitorWindow window({}, {}, {"rockerAngle"});
        window.resize(600, 400);
        window.show();
        if (!window.Monitor()->RebuildGraphs(false) || !window.Monitor()->diagram) {
            faults.push_back(when + ": the monitor of the rocker's angle shows no graph");
            return 0;
        }
        QApplication::processEvents();
        monitors::TableDiagram& diagram = *window.Monitor()->diagram;
        double worst = 0, at = 0;
        for (std::int64_t r = 0; r < diagram.RowCount(); ++r) {
            const double t = *diagram.ArgumentPtr(1, r), angle = *diagram.ValuePtr(1, r);
            if (std::abs(angle - RockerAngleAt(t)) > worst) {
                worst = std::abs(angle - RockerAngleAt(t));
                at = t;
            }
        }
        if (diagram.RowCount() < 100 || worst > 1e-4)
            faults.push_back(when + ": the monitor's " + std::to_string(diagram.RowCount()) +
                             " points of the rocker's angle are off Freudenstein's equation by up to " + Number(worst) +
                             " rad (at " + Number(at) + " s)");
        return double(diagram.RowCount());
    };
    const auto reopened = [&] {
        vdFrameWindow* frame = vdFrameWindow::instance();
        frame->resize(1366, 738);
        QApplication::processEvents();
        if (!vdManager_5s::Current() || vdManager_5s::Current()->projectFileText != projectstorage::PathToAnsi(text)) {
            faults.push_back("the recent list did not open the saved model:\n" + LinesSince(log, 0));
            EndThroughTheMenu();
            return;
        }
        for (const char* name : {"crankPin", "couplerPin", "ball", "rockerPin", "turn", "rockerAngle", "run"})
            if (!Object(name))
                faults.push_back(std::string("the reopened project has no ") + name);
        // A model text keeps no results: they are made again by a run, the same as before.
        pictures("reopened");
        research("base");
        if (run("run", "after reopening") && closedForm("the run after reopening") != storedRows)
            faults.push_back("the run after reopening recorded another number of points");

        // The packed project opened from the file menu, with the results it was saved with.
        steps.push_back("open the packed project");
        user->answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        chosenFile = savedCore;
        frame->OnFrameCommand(1101);
        WaitFor([&] { return vdManager_5s::Current() && vdManager_5s::Current()->projectFileText == savedCore; },
                10000);
        user->answer = nullptr;
        if (!vdManager_5s::Current() || vdManager_5s::Current()->projectFileText != savedCore) {
            faults.push_back("the file menu did not open the packed project:\n" + LinesSince(log, 0));
        } else {
            frame->OnFrameCommand(1213);
            QApplication::processEvents();
            if (FrameCount() != storedRows) {
                faults.push_back("the packed project shows " + std::to_string(FrameCount()) +
                                 " frames of results, it was saved with " + Number(storedRows) + ":\n" +
                                 LinesSince(log, 0));
            } else {
                user->answer = AddsToTheBoard(QStringLiteral("rockerAngle"), faults);
                frame->OnFrameCommand(1312);
                user->answer = nullptr;
                QApplication::processEvents();
                frame->OnFrameCommand(547);
                QApplication::processEvents();
                boardFollows("the packed project's last frame");
                if (closedForm("the packed project's results") != storedRows)
                    faults.push_back("the packed project's monitor shows another number of points");
            }
            pictures("packed-results");
        }
        user->answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        EndThroughTheMenu();
    };
    bool again = false;
    EXPECT_EQ(once(reopened, again), 0);
    EXPECT_TRUE(listed);

    objmenu::SetPicturePopupHook({});
    MessageLog::instance().setEntryObserver(nullptr);
    RestoreProgramFileChooser();
    SetRunServices(nullptr);
    ExpectNoFaults(faults, steps);
}
