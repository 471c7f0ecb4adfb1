// A new user's first session with the whole program, started as the program starts without a file: the welcome
// dialog, a new project saved, closed and opened again from the recent list, an example opened and run and its
// run stopped, the output window's lines, and the end of the program with a change not saved (asked; Cancel
// keeps the program and the project as they were). Every window shown fits a 1366 x 768 screen; pictures of the
// frame and the welcome dialog go to the build's artifacts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "analysis/commands/dmsComDynamics.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "project/PathText.h"
#include "shell/FrameProjects.h"
#include "shell/MekvoraDoc.h"
#include "shell/bars/ProjectBar.h"
#include "shell/desktop/Desktop.h"
#include "shell/files/WelcomeDialog.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/OutputWindow.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/WindowedStart.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/shell/program/ProgramWalk.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace program_walk;

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every window on the screen fits a 1366 x 768 screen (a title bar of 30 pixels above it).
void checkFits(const std::string& when, std::vector<std::string>& faults)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() == Qt::ToolTip || window->windowType() == Qt::Popup)
            continue;
        const QSize size = window->size();
        if (size.width() > 1366 || size.height() > 768 - 30 || window->minimumWidth() > 1366 ||
            window->minimumHeight() > 738)
            faults.push_back(when + ": " + window->metaObject()->className() + " \"" +
                             window->windowTitle().toStdString() + "\" is " + std::to_string(size.width()) + " x " +
                             std::to_string(size.height()));
    }
}

class FirstSession : public ProgramTest {};

}  // namespace

TEST_F(FirstSession, WelcomeNewProjectSaveReopenExampleRunStopAndEndWithAnUnsavedChange)
{
    mekvora::test::TempDir dir;
    const fs::path folder = dir.path() / "Мои проекты";
    fs::create_directories(folder);
    const fs::path example = folder / "fourbar.mlr";
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / "fourbar.mlr", example);
    const fs::path saved = folder / "первый проект.mlr";
    const std::string savedCore = projectstorage::PathToAnsi(saved);
    const std::string exampleCore = projectstorage::PathToAnsi(example);

    std::vector<std::string> log;
    std::vector<std::string> faults;
    std::vector<std::string> steps;
    StartWelcomedSession(log);
    User user;
    // The file dialogs answer with the file the step names.
    std::string chooserAnswer;
    setFileChooserHook([&](std::string_view, std::string_view, int, std::string_view) { return chooserAnswer; });

    const auto session = [&] {
        vdFrameWindow* frame = NewProjectFrame(faults);
        if (!frame)
            return;
        checkFits("the new project", faults);
        SavePicture(*frame, "first-session-new-project-1366x768", faults);

        // The file menu as it opens, with its pictures.
        for (QAction* top : frame->menuBar()->actions())
            if (QMenu* menu = top->menu(); menu && top->text().remove('&') == QString::fromUtf8("Файл")) {
                emit menu->aboutToShow();
                menu->popup(frame->mapToGlobal(QPoint(0, frame->menuBar()->height())));
                QApplication::processEvents();
                checkFits("the file menu", faults);
                SavePicture(*menu, "first-session-file-menu", faults);
                menu->hide();
            }

        // The new project saved under a name of the user's (Save with no file asks for one).
        steps.push_back("save");
        chooserAnswer = savedCore;
        frame->OnFrameCommand(1104);
        if (!fs::exists(saved))
            faults.push_back("saving the new project wrote no file");
        else if (vdManager_5s::Current()->IsModified())
            faults.push_back("the saved project is still marked changed");
        const std::string savedText = readAll(saved);

        // Closed, and opened again from the recent list of the file menu (its newest entry, 1131).
        steps.push_back("close and reopen");
        frame->OnFrameCommand(1111);
        if (vdManager_5s::Current())
            faults.push_back("closing the only project left a project");
        frame->OnFrameCommand(1131);
        if (!vdManager_5s::Current() || vdManager_5s::Current()->projectFileText != savedCore)
            faults.push_back("the recent list did not open the saved project");
        else if (readAll(saved) != savedText)
            faults.push_back("opening the saved project changed its file");

        // An example opened beside it, in research mode, run and stopped.
        steps.push_back("example");
        chooserAnswer = exampleCore;
        frame->OnFrameCommand(1101);
        if (!vdManager_5s::Current() || vdManager_5s::Current()->projectFileText != exampleCore) {
            faults.push_back("the example did not open");
            EndThroughTheMenu();
            return;
        }
        frame->OpenNewProjectWindows();
        if (vdShell_0E::Instance()->DocumentCount() != 2)
            faults.push_back("two projects are not open side by side");
        frame->OnFrameCommand(1201);
        assembly* root = vdManager_5s::Current()->Store()->Root();
        if (!root || !dynamic_cast<dmsComDynamics*>(root->FindChild("comDynamics"))) {
            faults.push_back("research mode gave the example no dynamics command");
            EndThroughTheMenu();
            return;
        }
        // The user types a long interval into the project bar and presses Enter.
        QApplication::processEvents();
        QList<vdbars::ProjectBar*> bars;
        for (auto* bar : frame->findChildren<vdbars::ProjectBar*>())
            if (bar->isVisible())
                bars.push_back(bar);
        // (A test program that installs the windows more than once has a bar for each installation.)
        QLineEdit* endTime = bars.empty() ? nullptr : bars.front()->field(101);
        for (auto* bar : bars)
            if (QLineEdit* field = bar->field(101)) {
                field->setText(QStringLiteral("1000"));
                QTest::keyClick(field, Qt::Key_Return);
            }
        if (!endTime) {
            faults.push_back("research mode shows no end-time field in the project bar (bars " +
                             std::to_string(bars.size()) + ", type " +
                             std::to_string(bars.empty() ? -1 : bars.front()->barType()) + ", fixed " +
                             std::to_string(vdManager_5s::Current()->Store()->IsFixed()) + ")");
        }
        steps.push_back("run and stop");
        const std::size_t runFrom = log.size();
        QTimer::singleShot(500, [&] {
            checkFits("during the run", faults);
            if (vdFrameWindow* now = vdFrameWindow::instance())
                now->action(1212)->trigger();
        });
        // Unstopped, the run would go on for its thousand seconds: that it ended at all, said to be stopped and
        // not complete (below), is the stop's work, however long a loaded machine took over it.
        frame->action(1204)->trigger();
        std::string runLines;
        for (std::size_t i = runFrom; i < log.size(); ++i)
            runLines += log[i] + "\n";
        const std::string output = OutputWindow::instance() && OutputWindow::instance()->textControl()
                                       ? OutputWindow::instance()->textControl()->toPlainText().toStdString()
                                       : std::string();
        std::fprintf(stderr, "run lines:\n%s", runLines.c_str());
        if (runLines.find("comDynamics") == std::string::npos)
            faults.push_back("the run logged no line of its command:\n" + runLines);
        // Stopped, it is said to be stopped, not complete.
        if (runLines.find("I: Расчёт по команде comDynamics остановлен") == std::string::npos ||
            runLines.find("I: Расчёт по команде comDynamics завершён") != std::string::npos)
            faults.push_back("the stopped run is not said to be stopped:\n" + runLines);
        if (output.find("comDynamics") == std::string::npos)
            faults.push_back("the output window shows no line of the run");
        if (vdShell_0E::Instance()->RunState() != 1 || vdShell_0E::Instance()->IsCalculating())
            faults.push_back("the stopped run left a run state");
        SavePicture(*frame, "first-session-stopped-run-1366x768", faults);
        frame->resize(1920, 1050);
        QApplication::processEvents();
        SavePicture(*frame, "first-session-stopped-run-1920x1080", faults);
        frame->resize(1366, 738);

        // The object editor on the crank: first at the bottom left of the client area, then where it was left.
        steps.push_back("object editor");
        frame->OnFrameCommand(1210);
        QApplication::processEvents();
        dmsPassport* crank = vdManager_5s::Current()->Store()->Root()->FindChild("crank");
        vddesk::EditInDesktop(crank);
        QApplication::processEvents();
        vddesk::Desktop* desk = vddesk::Desktop::Instance();
        if (!desk || !desk->isVisible()) {
            faults.push_back("the object editor did not open on the crank");
        } else {
            checkFits("the object editor", faults);
            QMdiArea* client = frame->mdiClient();
            const QPoint corner = client->mapToGlobal(QPoint(0, client->height()));
            const QRect place = desk->frameGeometry();
            // (Too wide to stand there within the screen, it goes to the screen's left edge.)
            const int screenRight = desk->screen()->geometry().right();
            const int left = corner.x() + place.width() - 1 <= screenRight ? corner.x() : 0;
            if (place.left() != left || place.top() + place.height() != corner.y() || place.right() > screenRight)
                faults.push_back("the object editor does not stand at the client area's bottom left corner: " +
                                 std::to_string(place.left()) + ", " + std::to_string(place.bottom() + 1) + " for " +
                                 std::to_string(corner.x()) + ", " + std::to_string(corner.y()) + " (size " +
                                 std::to_string(place.width()) + " x " + std::to_string(place.height()) + ", screen " +
                                 std::to_string(desk->screen()->geometry().width()) + ")");
            SavePicture(*desk, "first-session-object-editor", faults);
            const QPoint moved = desk->pos() + QPoint(120, -80);
            desk->move(moved);
            desk->CancelCommand();
            QApplication::processEvents();
            if (vddesk::Desktop::Instance())
                faults.push_back("Cancel did not close the object editor");
            vddesk::EditInDesktop(crank);
            QApplication::processEvents();
            if (!vddesk::Desktop::Instance() || vddesk::Desktop::Instance()->pos() != moved)
                faults.push_back("the object editor did not open again where it was left");
            // Its close button does not close it while the crank is open in it: it says why.
            const std::size_t said = log.size();
            if (vddesk::Desktop* again = vddesk::Desktop::Instance())
                again->close();
            QApplication::processEvents();
            bool told = false;
            for (std::size_t i = said; i < log.size(); ++i)
                told = told || log[i].find("Нельзя закрывать редактор объектов") != std::string::npos;
            if (!vddesk::Desktop::Instance() || !vddesk::Desktop::Instance()->isVisible() || !told)
                faults.push_back("the object editor's close button did not keep it open with its message");
            if (vddesk::Desktop* again = vddesk::Desktop::Instance())
                again->CancelCommand();
            QApplication::processEvents();
        }

        // A change not saved: the end of the program asks, and Cancel keeps everything.
        steps.push_back("end with a change, cancelled");
        vdManager_5s::Current()->SetModified(true);
        const std::size_t objects = vdManager_5s::Current()->Store()->objectList.Objects().size();
        const std::string exampleText = readAll(example);
        const std::size_t asked = user.boxes.size();
        user.answer = [](QWidget& top) { User::Press(top, QMessageBox::RejectRole); };
        frame->OnFrameCommand(1699);
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        if (user.boxes.size() == asked)
            faults.push_back("ending with a change did not ask");
        if (!vdFrameWindow::instance() || vdFrameWindow::instance()->closing() ||
            !vdFrameWindow::instance()->isVisible())
            faults.push_back("Cancel did not keep the program");
        else if (vdShell_0E::Instance()->DocumentCount() != 2 || !vdManager_5s::Current() ||
                 !vdManager_5s::Current()->IsModified() ||
                 vdManager_5s::Current()->Store()->objectList.Objects().size() != objects)
            faults.push_back("Cancel did not keep the projects and the change");
        if (readAll(example) != exampleText)
            faults.push_back("Cancel wrote the example's file");
        // The same through the window's close button.
        const std::size_t askedAgain = user.boxes.size();
        if (vdFrameWindow* now = vdFrameWindow::instance())
            now->close();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        if (user.boxes.size() == askedAgain)
            faults.push_back("the close button did not ask about the change");
        if (!vdFrameWindow::instance() || !vdFrameWindow::instance()->isVisible() ||
            vdShell_0E::Instance()->DocumentCount() != 2 || !vdManager_5s::Current() ||
            !vdManager_5s::Current()->IsModified())
            faults.push_back("Cancel after the close button did not keep the program and its projects");

        // The end, not saving.
        steps.push_back("end");
        user.answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        EndThroughTheMenu();
        if (readAll(example) != exampleText)
            faults.push_back("ending without saving wrote the example's file");
    };

    // The welcome dialog: it fits, its picture is taken, and Create makes the project; then the session.
    bool welcomed = false;
    user.answer = [&](QWidget& top) {
        auto* welcome = qobject_cast<vd::window::WelcomeDialog*>(&top);
        if (!welcome) {
            User::Press(top, QMessageBox::RejectRole);
            return;
        }
        welcomed = true;
        checkFits("the welcome dialog", faults);
        SavePicture(*welcome, "first-session-welcome", faults);
        user.answer = nullptr;
        welcome->form().button_create->click();
    };
    // The session begins once the program waits for its user: no modal window, the frame shown.
    bool begun = false;
    const int code = RunOnceAwaited(session, begun, &welcomed);
    MessageLog::instance().setEntryObserver(nullptr);
    RestoreProgramFileChooser();
    SetRunServices(nullptr);

    EXPECT_TRUE(welcomed);
    EXPECT_EQ(code, 0);
    ExpectNoFaults(faults, steps);
}
