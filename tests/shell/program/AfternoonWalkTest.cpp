// An engineer's first afternoon with the whole program, started without a project: the welcome dialog's Create
// makes a new project; a pendulum held by a horizontal spring is built in the windows only, each object made from
// the type bar's new-object command and the class chosen in its class menu, its values typed into the object
// editor's cells, the bodies given their points in the body worker; research mode asks for the ground; the run
// from the command's object menu, its end message, and a monitor of the angle sensor read against the small-angle
// period 2 pi sqrt(I / (m g L + k L^2)); the spring's stiffness changed in the editor and the run again following
// the new closed form; the project saved, the program ended, started again and the project opened from the
// welcome dialog's recent list with every object, the command and the changed stiffness. Every window fits the
// 1366 x 768 screen; pictures of the steps at 1366 x 768 and 1920 x 1080 go to the build's artifacts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsModelLists.h"
#include "model/core/dmsObjectStore.h"
#include "model/vocabulary/dmsDictionary.h"
#include "project/PathText.h"
#include "PrePostUI/dlgs/settings/DynamicsDialog.h"
#include "shell/bars/FramePanels.h"
#include "shell/bars/TypeBar.h"
#include "shell/desktop/BodyWorker.h"
#include "shell/desktop/Desktop.h"
#include "shell/files/WelcomeDialog.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/PictureMenu.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/WindowedStart.h"
#include "shell/tree/GroundDialog.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/shell/program/ProgramWalk.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace program_walk;

// The pendulum: a 1 kg bob 1 m below the hinge (1e-3 kg m2 about its own centre), let go 0.02 rad out, a
// horizontal spring from the bob to a ground point 5 m away, free at the hanging position.
constexpr double kG = 9.80665;
constexpr double kLength = 1.0;
constexpr double kInertia = 1.0 * kLength * kLength + 1e-3;
constexpr double kStart = 0.02;

// The small-angle period of the swing with the spring's stiffness k: the weight and the spring (whose stretch is
// L theta to first order) give the restoring moment (m g L + k L^2) theta.
double SmallAnglePeriod(double k)
{
    return 2 * M_PI * std::sqrt(kInertia / (1.0 * kG * kLength + k * kLength * kLength));
}

std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

// The period of the monitored sensor's swing: the mean time between its upward passes of the middle value (linear
// between frames); -1 without two passes.
double MonitoredPeriod(vdmon::MonitorWindow& window, double middle)
{
    vdmon::monitor& m = *window.Monitor();
    if (!m.diagram)
        return -1;
    std::vector<double> crossings;
    for (std::int64_t r = 1; r < m.diagram->RowCount(); ++r) {
        const double t0 = *m.diagram->ArgumentPtr(1, r - 1), t1 = *m.diagram->ArgumentPtr(1, r);
        const double a0 = *m.diagram->ValuePtr(1, r - 1), a1 = *m.diagram->ValuePtr(1, r);
        if (a0 < middle && a1 >= middle)
            crossings.push_back(t0 + (middle - a0) / (a1 - a0) * (t1 - t0));
    }
    return crossings.size() < 2 ? -1 : (crossings.back() - crossings.front()) / double(crossings.size() - 1);
}

class AfternoonWalk : public ProgramTest {};

}  // namespace

TEST_F(AfternoonWalk, APendulumWithASpringBuiltInTheWindowsRunChangedSavedAndReopenedFromTheWelcomeDialog)
{
    mekvora::test::TempDir dir;
    const fs::path saved = dir.path() / "маятник с пружиной.mlr";
    const std::string savedCore = projectstorage::PathToAnsi(saved);

    std::vector<std::string> log;
    std::vector<std::string> faults;
    std::vector<std::string> steps;
    StartWelcomedSession(log);
    // The user answers modal windows from a timer of the running program: a new one for each start.
    auto user = std::make_unique<User>(true);
    setFileChooserHook([&](std::string_view, std::string_view, int, std::string_view) { return savedCore; });

    // The class the user picks in the class menu, read by its caption as the menu's hint shows it.
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    int classMenus = 0;
    int wantedType = 0;
    std::string wantedClass;
    objmenu::SetPicturePopupHook([&](objmenu::PicturePopup& popup) {
        ++classMenus;
        QString wanted = QString::fromStdString(
            toUtf8(dictionary->GetClassCaption(wantedType, dictionary->FindClassMethod(wantedClass, wantedType))));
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
    // and values typed into the editor's cells, finished.
    const auto make = [&](int type, const char* keyword, const char* name,
                          const std::vector<std::pair<int, std::string>>& values) -> dmsPassport* {
        steps.push_back(std::string("make ") + name);
        // No modal window is expected on the way: one that opens is a fault, and is closed.
        user->answer = [&faults, name](QWidget& top) {
            faults.push_back(std::string("making ") + name + " opened " + top.metaObject()->className() + " \"" +
                             top.windowTitle().toStdString() + "\"");
            User::Press(top, QMessageBox::RejectRole);
        };
        vdbars::TypeBar* bar = vdbars::InstalledTypeBar();
        if (type == typecode::COMMAND) {
            // Commands are not on the type bar: a new dynamics command from the run menu.
            vdFrameWindow::instance()->action(3019)->trigger();
            QApplication::processEvents();
            // Its own settings dialog opens: the name, the interval and the step typed in, accepted.
            vd::window::DynamicsDialog* dialog = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<vd::window::DynamicsDialog*>(window); found && found->isVisible())
                    dialog = found;
            if (!dialog) {
                faults.push_back("the new dynamics command opened no settings dialog");
                return nullptr;
            }
            CheckFits("the dynamics command's dialog", faults);
            SavePicture(*dialog, "walk-dynamics-dialog", faults);
            dialog->commandField()->setText(QString::fromUtf8(name));
            const auto fields = vd::window::DynamicsDialog::slotFields(dictionary->FindClassMethod(keyword, type));
            for (const auto& [cell, text] : values)
                if (cell < static_cast<int>(fields.size()) && dialog->field(fields[cell]))
                    dialog->field(fields[cell])->setText(QString::fromUtf8(text));
                else
                    faults.push_back(std::string("the dynamics dialog has no field ") + std::to_string(cell));
            dialog->acceptButton()->click();
            QApplication::processEvents();
            if (dialog && dialog->isVisible())
                faults.push_back("the dynamics dialog refused its values");
            dmsPassport* made = Object(name);
            if (!made)
                faults.push_back(std::string(name) + " is not in the model:\n" + LinesSince(log, 0));
            return made;
        } else {
            QToolButton* typeButton = bar ? bar->button(type) : nullptr;
            if (!typeButton || !bar->button(419)) {
                faults.push_back(std::string("the type bar has no button for ") + keyword);
                return nullptr;
            }
            if (!typeButton->isChecked())
                typeButton->click();
            if (!bar->button(419)->isEnabled()) {
                faults.push_back(std::string("the new-object button is disabled for ") + keyword);
                return nullptr;
            }
            wantedType = type;
            wantedClass = keyword;
            bar->button(419)->click();
            QApplication::processEvents();
        }
        vddesk::Desktop* desk = vddesk::Desktop::Instance();
        if (!desk || !desk->Top()) {
            faults.push_back(std::string("the new-object button opened no editor for ") + name + ":\n" +
                             LinesSince(log, log.size() > 3 ? log.size() - 3 : 0));
            return nullptr;
        }
        if (desk->Top()->object->MethodCode() != dictionary->FindClassMethod(keyword, type))
            faults.push_back(std::string("the editor holds another class than the chosen ") + keyword);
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
                faults.push_back(std::string(name) + ": cell " + std::to_string(cell) + " refused \"" + text + "\"");
        }
        if (!desk->FinishCommand())
            faults.push_back(std::string(name) + " did not finish:\n" + LinesSince(log, 0));
        while (vddesk::Desktop::Instance() && vddesk::Desktop::Instance()->Top())
            vddesk::Desktop::Instance()->CancelCommand();
        QApplication::processEvents();
        dmsPassport* made = Object(name);
        if (!made)
            faults.push_back(std::string(name) + " is not in the model");
        return made;
    };
    // The run of the command from its object menu; its lines.
    const auto run = [&](const std::string& when) {
        steps.push_back("run " + when);
        const std::size_t from = log.size();
        if (!objmenu::RunObjectCommandFor(10038, Object("run")))
            faults.push_back("the run command's object menu did not run it " + when);
        WaitFor([] { return !vdShell_0E::Instance()->IsCalculating(); }, 60000);
        const std::string lines = LinesSince(log, from);
        // The run's end message is its time; an error or a stop is said otherwise.
        if (lines.find("I: Время расчета: ") == std::string::npos || lines.find("E: ") != std::string::npos ||
            lines.find("остановлен") != std::string::npos)
            faults.push_back("the run " + when + " is not said to be over as it should:\n" + lines);
    };
    // The monitor of the angle sensor, its pictures, and the period it shows.
    const auto period = [&](const std::string& picture) {
        vdmon::MonitorWindow window({}, {}, {"phi"});
        window.resize(600, 400);
        window.show();
        if (!window.Monitor()->RebuildGraphs(false)) {
            faults.push_back("the monitor of the angle sensor shows no graph");
            return -1.0;
        }
        QApplication::processEvents();
        CheckFits("the monitor", faults);
        SavePicture(window, picture, faults);
        return MonitoredPeriod(window, std::atan2(1.0, 0.0));
    };
    // The run, and the period its monitor shows against the closed form of a spring of k N/m.
    const auto runWithTheClosedForm = [&](const std::string& when, const std::string& picture, double k) {
        run(when);
        const double got = period(picture);
        if (std::abs(got - SmallAnglePeriod(k)) > 2e-4 * SmallAnglePeriod(k))
            faults.push_back("the period " + when + " is " + Number(got) + " s, the closed form " +
                             Number(SmallAnglePeriod(k)) + " s");
    };
    const auto pictures = [&](const std::string& step) {
        vdFrameWindow* frame = vdFrameWindow::instance();
        frame->resize(1920, 1050);
        QApplication::processEvents();
        SavePicture(*frame, "walk-" + step + "-1920x1080", faults);
        frame->resize(1366, 738);
        QApplication::processEvents();
        CheckFits(step, faults);
        SavePicture(*frame, "walk-" + step + "-1366x768", faults);
    };

    const auto build = [&] {
        vdFrameWindow* frame = NewProjectFrame(faults);
        if (!frame)
            return;
        pictures("new-project");

        const double x = kLength * std::sin(kStart), z = -kLength * std::cos(kStart);
        const std::string m = " [m]";
        make(typecode::BASE_POINT, "point", "pivot", {{0, "0 [m]"}, {1, "0 [m]"}, {2, "0 [m]"}});
        make(typecode::BASE_VECTOR, "vector", "axis", {{0, "0"}, {1, "1"}, {2, "0"}});
        make(typecode::BASE_POINT, "point", "centre", {{0, Number(x) + m}, {1, "0 [m]"}, {2, Number(z) + m}});
        make(typecode::BASE_POINT, "point", "anchor", {{0, "5 [m]"}, {1, "0 [m]"}, {2, Number(-kLength) + m}});
        make(typecode::BASE_VECTOR, "vector", "rodDir", {{0, Number(x)}, {1, "0"}, {2, Number(z)}});
        make(typecode::BASE_VECTOR, "vector", "side", {{0, "1"}, {1, "0"}, {2, "0"}});
        make(typecode::BASE_NODE, "node", "cm", {{0, "centre"}, {1, "0 [rad]"}, {2, "0 [rad]"}, {3, "0 [rad]"}});
        make(typecode::TENSOR, "mainTensor", "inertia",
             {{0, "1e-3 [kg m2]"}, {1, "1e-3 [kg m2]"}, {2, "1e-3 [kg m2]"}});
        make(typecode::dmsMIC, "massNode", "bob", {{0, "cm"}, {1, "1 [kg]"}, {2, "inertia"}});
        make(typecode::BODY, "body", "base", {});
        CarryOnBody("base", {"pivot", "anchor", "side"}, faults);
        make(typecode::BODY, "body", "arm", {});
        CarryOnBody("arm", {"centre", "cm", "bob", "rodDir"}, faults);
        make(typecode::JOINT, "rotational", "hinge", {{0, "base"}, {1, "arm"}, {2, "pivot"}, {3, "axis"}});
        make(typecode::FORCE, "spring", "holder",
             {{0, "base"}, {1, "anchor"}, {2, "arm"}, {3, "centre"}, {4, "10 [N/m]"}, {6, "5 [m]"}});
        make(typecode::BASE_VECTOR, "vector", "down", {{0, "0"}, {1, "0"}, {2, "-1"}});
        make(typecode::GRAVITY, "parallel", "earth", {{0, "down"}});
        make(typecode::SENSOR, "angleVV", "phi", {{0, "rodDir"}, {1, "side"}});
        make(typecode::COMMAND, "constRK4", "run", {{0, "8"}, {1, "0.001"}});
        user->answer = nullptr;
        if (classMenus == 0)
            faults.push_back("the new-object button never offered the classes of a type");
        // The new objects changed the project (a project without a file yet has no file name to mark in the title).
        if (!vdManager_5s::Current()->IsModified())
            faults.push_back("the built project is not marked changed");
        pictures("built");

        // Research mode asks for the ground: the user picks the base in its dialog.
        steps.push_back("research mode");
        user->answer = [](QWidget& top) {
            auto* ground = qobject_cast<vdtree::GroundDialog*>(&top);
            if (!ground) {
                User::Press(top, QMessageBox::YesRole);
                return;
            }
            QTreeWidgetItem* item = FindTreeItem(ground->tree(), [](const QString& text) { return text == "base"; });
            if (item)
                ground->tree()->setCurrentItem(item);
            ground->accept();
        };
        frame->OnFrameCommand(1201);
        WaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
        user->answer = nullptr;
        if (!dmsObjectStore::Current()->IsFixed() ||
            dmsObjectStore::Current()->modelLists.GetGround() != Object("base"))
            faults.push_back("research mode did not take the base as the ground:\n" + LinesSince(log, 0));

        runWithTheClosedForm("with 10 N/m", "walk-monitor-10", 10);
        pictures("first-run");

        // The stiffness typed anew in the spring's editor, in edit mode, and the run again.
        steps.push_back("stiffness");
        frame->OnFrameCommand(1210);
        vddesk::EditInDesktop(Object("holder"));
        if (vddesk::Desktop* desk = vddesk::Desktop::Instance(); desk && desk->SelectParameter(4)) {
            CheckFits("the spring's editor", faults);
            desk->valueEdit()->setText(QStringLiteral("40 [N/m]"));
            desk->valueEdit()->setModified(true);
            if (!desk->ApplyParameterText(4) || !desk->FinishCommand())
                faults.push_back("the spring's new stiffness was refused:\n" + LinesSince(log, 0));
        } else {
            faults.push_back("the spring did not open in the editor");
        }
        // Research mode again asks whether to save the changed project first: not now.
        user->answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        frame->OnFrameCommand(1201);
        WaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
        user->answer = nullptr;
        if (!dmsObjectStore::Current()->IsFixed())
            faults.push_back("research mode after the change did not begin:\n" + LinesSince(log, 0));
        runWithTheClosedForm("with 40 N/m", "walk-monitor-40", 40);
        pictures("second-run");

        // Saved under the user's name, and the program ended.
        steps.push_back("save");
        frame->OnFrameCommand(1210);
        frame->OnFrameCommand(1128);
        if (!fs::exists(saved))
            faults.push_back("saving wrote no file:\n" + LinesSince(log, 0));
        else if (vdManager_5s::Current()->IsModified())
            faults.push_back("the saved project is still marked changed");
        user->answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        EndThroughTheMenu();
    };

    // The first start: the welcome dialog's Create.
    bool welcomed = false;
    user->answer = [&](QWidget& top) {
        auto* welcome = qobject_cast<vd::window::WelcomeDialog*>(&top);
        if (!welcome) {
            User::Press(top, QMessageBox::RejectRole);
            return;
        }
        welcomed = true;
        CheckFits("the welcome dialog", faults);
        SavePicture(*welcome, "walk-welcome", faults);
        user->answer = nullptr;
        welcome->form().button_create->click();
    };
    const auto once = [&](const std::function<void()>& session, bool& begun) {
        return RunOnceAwaited(session, begun, &welcomed);
    };
    bool built = false;
    EXPECT_EQ(once(build, built), 0);
    EXPECT_TRUE(welcomed);

    // The second start: the saved project chosen from the welcome dialog's recent list.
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
        SavePicture(*welcome, "walk-welcome-recent", faults);
        // Clearing the answer destroys this closure: what the rest of it writes is taken first.
        bool& found = listed;
        std::vector<std::string>& noted = faults;
        user->answer = nullptr;
        QComboBox* list = welcome->form().file_list;
        for (int i = 0; i < list->count(); ++i)
            if (list->itemText(i).contains(QString::fromUtf8("маятник с пружиной"))) {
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
    const auto reopened = [&] {
        vdFrameWindow* frame = vdFrameWindow::instance();
        frame->resize(1366, 738);
        QApplication::processEvents();
        if (!vdManager_5s::Current() || vdManager_5s::Current()->projectFileText != savedCore) {
            faults.push_back("the recent list did not open the saved project");
            EndThroughTheMenu();
            return;
        }
        pictures("reopened");
        for (const char* name : {"pivot", "axis", "centre", "anchor", "rodDir", "side", "cm", "inertia", "bob", "base",
                                 "arm", "hinge", "holder", "down", "earth", "phi", "run"})
            if (!Object(name))
                faults.push_back(std::string("the reopened project has no ") + name);
        if (dmsObjectStore::Current()->modelLists.GetGround() != Object("base"))
            faults.push_back("the reopened project lost its ground");
        // The kept stiffness: the run follows the closed form of 40 N/m.
        user->answer = [](QWidget& top) { User::Press(top, QMessageBox::YesRole); };
        frame->OnFrameCommand(1201);
        WaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
        user->answer = nullptr;
        runWithTheClosedForm("after reopening", "walk-monitor-reopened", 40);
        user->answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        EndThroughTheMenu();
    };
    bool again = false;
    EXPECT_EQ(once(reopened, again), 0);
    EXPECT_TRUE(welcomed);
    EXPECT_TRUE(listed);

    objmenu::SetPicturePopupHook({});
    MessageLog::instance().setEntryObserver(nullptr);
    RestoreProgramFileChooser();
    SetRunServices(nullptr);
    ExpectNoFaults(faults, steps);
}
