// A new user's first session with the whole program: the frame made as the program makes it (the same
// installation, the same windowed start with a model on the command line), then every command of its menus in
// turn, as the menus show them, each modal window on top answered (a message box by its escape button, any other
// dialog by its OK, then by its Cancel if it stays). No command may crash, leave the program unable to start a
// run, or answer that it is not available in this version, except those the program leaves unbuilt on purpose.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/commands/dmsComDynamics.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "model/commands/RunServices.h"
#include "model/core/EditingServices.h"
#include "model/core/dmsObjectStore.h"
#include "shell/CommandLine.h"
#include "shell/FrameProjects.h"
#include "shell/MekvoraDoc.h"
#include "shell/ProgramSetup.h"
#include "shell/ShellRunServices.h"
#include "shell/desktop/Desktop.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/WindowedStart.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/shell/program/ProgramWalk.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace program_walk;

// Commands that end the program or its only project; the walk runs them last or not at all.
const std::set<int> kEnding{1113, 1699};

// Answers the modal window on top, over and over: a message box by its escape button (its No when discarding),
// a file dialog by Cancel, any other dialog by its OK the first time and by Cancel after that.
class ModalAnswerer {
public:
    ModalAnswerer()
    {
        timer_.setInterval(40);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start();
    }

    void Answer()
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        QWidget* top = QApplication::activeModalWidget();
        if (!top)
            return;
        auto& [watched, tries] = tries_[top];
        if (watched != top) {
            watched = top;
            tries = 0;
        }
        ++tries;
        if (auto* box = qobject_cast<QMessageBox*>(top)) {
            if (tries == 1)
                seen.push_back(box->text().toStdString());
            QAbstractButton* button = nullptr;
            if (discard)
                for (QAbstractButton* candidate : box->buttons())
                    if (box->buttonRole(candidate) == QMessageBox::NoRole ||
                        box->buttonRole(candidate) == QMessageBox::DestructiveRole)
                        button = candidate;
            if (!button)
                button = box->escapeButton();
            if (!button)
                button = box->defaultButton();
            if (!button && !box->buttons().isEmpty())
                button = box->buttons().first();
            if (button && tries < 4)
                later(button, [button] { button->click(); });
            else
                later(box, [box] { box->done(0); });
            return;
        }
        auto* dialog = qobject_cast<QDialog*>(top);
        if (!dialog) {
            later(top, [top] { top->close(); });
            return;
        }
        if (tries == 1)
            dialogs.push_back(dialog->metaObject()->className() + std::string(" \"") +
                              dialog->windowTitle().toStdString() + "\"");
        // The system's file and printer dialogs are cancelled: they would write outside the test.
        const bool system = qobject_cast<QFileDialog*>(dialog) || dialog->inherits("QPrintDialog") ||
                            dialog->inherits("QPageSetupDialog");
        if (system || tries >= 2) {
            later(dialog, [dialog, n = tries] { n > 4 ? dialog->done(QDialog::Rejected) : dialog->reject(); });
            return;
        }
        for (auto* buttons : dialog->findChildren<QDialogButtonBox*>())
            if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok); ok && ok->isVisible() && ok->isEnabled()) {
                later(ok, [ok] { ok->click(); });
                return;
            }
        for (auto* button : dialog->findChildren<QPushButton*>())
            if (button->isDefault() && button->isVisible() && button->isEnabled()) {
                later(button, [button] { button->click(); });
                return;
            }
        later(dialog, [dialog] { dialog->accept(); });
    }

    std::vector<std::string> seen;
    std::vector<std::string> dialogs;
    bool discard = false;

private:
    // The answer is given from the loop, after this timer's call has returned: an answer that opens another
    // modal window (a nested loop) must find the timer free to answer that one too.
    template <class Answer>
    static void later(QObject* target, Answer answer)
    {
        QTimer::singleShot(0, target, std::move(answer));
    }

    QTimer timer_;
    std::map<QWidget*, std::pair<QPointer<QWidget>, int>> tries_;
};

class MenuWalk : public program_walk::ProgramTest {};

}  // namespace

TEST_F(MenuWalk, EveryMenuCommandOfAFirstSessionWorksOrSaysHonestlyWhyNot)
{
    mekvora::test::TempDir dir;
    const fs::path copy = dir.path() / "fourbar-solids.mlr";
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / "fourbar-solids.mlr", copy);
    const std::string path = fromUtf8(copy.string());
    VisualSettings::instance().main_window_maximized = false;

    std::vector<std::string> log;
    MessageLog::instance().setEntryObserver([&](const LogMessage& entry) { log.push_back(toUtf8(entry.text)); });
    std::vector<std::string> faults;
    std::vector<std::string> walked;
    std::vector<std::string> left;
    bool started = false;
    bool ended = false;

    // The walk starts once the program waits for its user: the model's view is shown (the opening may let the
    // loop run before that).
    // The application the frame's start makes (it makes it once), so that the test's timers run in it.
    startQt();
    // From the start: a box of the opening is answered too.
    ModalAnswerer answerer;
    const auto walk = [&] {
        started = true;
        QElapsedTimer clock;
        clock.start();
        vdFrameWindow* frame = vdFrameWindow::instance();
        if (!frame || !vdManager_5s::Current()) {
            faults.push_back("the model did not open");
            return;
        }
        const std::string modelPath = vdManager_5s::Current()->projectFileText;

        // The walked project is the current one again, open in edit or research mode as the pass wants.
        const auto backToTheProject = [&](const std::string& after) {
            if (!DocumentOf(modelPath)) {
                if (after.find("Закрыть проект") == std::string::npos)
                    faults.push_back(after + ": the project was closed");
                OpenProjectFile(path);
                if (vdFrameWindow* now = vdFrameWindow::instance())
                    now->OpenNewProjectWindows();
            }
            if (MekvoraDoc* document = DocumentOf(modelPath);
                document && vdManager_5s::Current() != document->Manager())
                vdFrameWindow::instance()->OnFrameCommand(document->Number());
        };
        // What a command may not leave behind: the frame gone or locked, an edit lock, a run or calculation state.
        const auto checkState = [&](const std::string& after) {
            vdFrameWindow* now = vdFrameWindow::instance();
            vdShell_0E* shell = vdShell_0E::Instance();
            if (!now || !shell) {
                faults.push_back(after + ": the frame is gone");
                return false;
            }
            if (!now->isEnabled())
                faults.push_back(after + ": the frame stays disabled");
            if (!shell->CanEditModel())
                faults.push_back(after + ": an editing lock stays");
            if (IsModalActive() && !vddesk::Desktop::Instance())
                faults.push_back(after + ": the flag of an open edit stays set");
            if (shell->IsCalculating() || shell->RunState() > 1 || RunInProgress())
                faults.push_back(after + ": a run state stays (" + std::to_string(shell->RunState()) + ")");
            return true;
        };
        // A run of the model starts and ends, in time, from research mode.
        const auto checkRun = [&](const std::string& after) {
            vdFrameWindow* now = vdFrameWindow::instance();
            const std::size_t asked = log.size();
            // Asked whether to save the changed project first, the user says no.
            answerer.discard = true;
            now->OnFrameCommand(1201);
            answerer.discard = false;
            if (!vdManager_5s::Current() || !vdManager_5s::Current()->Store() ||
                !vdManager_5s::Current()->Store()->IsFixed()) {
                std::string said;
                for (std::size_t i = asked; i < log.size(); ++i)
                    said += " | " + log[i];
                vdManager_5s* manager = vdManager_5s::Current();
                said += std::string(" | 1201 ") + (EnabledNow(*now, 1201) ? "enabled" : "grey") +
                        (manager ? " | project " + manager->projectFileText : " | no project") +
                        (manager && manager->Store() ? "" : " | no store");
                faults.push_back(after + ": research mode cannot be entered" + said);
                return;
            }
            if (!EnabledNow(*now, 1204)) {
                faults.push_back(after + ": Расчёт > Динамика is grey in research mode");
                return;
            }
            const std::size_t from = log.size();
            bool overdue = false;
            QTimer watchdog;
            watchdog.setSingleShot(true);
            QObject::connect(&watchdog, &QTimer::timeout, [&] {
                overdue = true;
                SetStopRequested(true);
            });
            watchdog.start(30000);
            now->OnFrameCommand(1204);
            watchdog.stop();
            const bool completed = std::any_of(log.begin() + long(from), log.end(), [](const std::string& line) {
                return line.find("I: Расчёт по команде comDynamics завершён") != std::string::npos;
            });
            if (overdue)
                faults.push_back(after + ": the run did not end within 30 s");
            else if (!completed)
                faults.push_back(after + ": the run did not complete");
        };

        checkRun("the first run");
        for (const int mode : {1210, 1201}) {
            frame->OnFrameCommand(mode);
            const std::vector<MenuCommand> commands = MenuCommands(*frame);
            std::string lastMenu;
            std::string previous = "the pass's start";
            for (const MenuCommand& command : commands) {
                if (kEnding.count(command.id))
                    continue;
                backToTheProject(previous);
                frame = vdFrameWindow::instance();
                if (!frame)
                    return;
                // Each menu walked, a run must still start and end.
                const std::string menu = command.path.substr(0, command.path.find(" > "));
                if (menu != lastMenu && !lastMenu.empty())
                    checkRun("after the menu " + lastMenu);
                lastMenu = menu;
                // The pass's mode again (some commands switch it), then the command if its menu offers it.
                if (vdManager_5s::Current() && vdManager_5s::Current()->Store() &&
                    vdManager_5s::Current()->Store()->IsFixed() != (mode == 1201))
                    frame->OnFrameCommand(mode);
                if (!EnabledNow(*frame, command.id))
                    continue;
                const std::string name = command.path + " (" + std::to_string(command.id) + ")";
                previous = name;
                walked.push_back(name);
                // Which command a crash came from.
                std::fprintf(stderr, "walking %s at %.1f s\n", name.c_str(), double(clock.elapsed()) / 1000);
                const QWidgetList windowsBefore = QApplication::topLevelWidgets();
                const std::size_t boxesBefore = answerer.seen.size();
                const std::size_t logBefore = log.size();
                // A command that goes on (a replay in a loop) is stopped as its user stops it: with the stop
                // command, if that is offered.
                bool stopping = false;
                QTimer patience;
                patience.setInterval(10000);
                QObject::connect(&patience, &QTimer::timeout, [&] {
                    vdFrameWindow* now = vdFrameWindow::instance();
                    if (!stopping && now && EnabledNow(*now, 1212)) {
                        left.push_back(name + ": goes on until Расчёт > Остановить расчёт");
                        stopping = true;
                        now->action(1212)->trigger();
                        return;
                    }
                    faults.push_back(name + (stopping ? ": does not stop with Расчёт > Остановить расчёт"
                                                      : ": goes on and offers no stop"));
                    patience.stop();
                    SetStopRequested(true);
                });
                patience.start();
                frame->action(command.id)->trigger();
                patience.stop();
                // Let deferred work (queued slots, deleted windows, opening windows) run.
                for (int i = 0; i < 5; ++i)
                    QApplication::processEvents();
                if (!kUnbuiltOnPurpose.count(command.id)) {
                    for (std::size_t i = boxesBefore; i < answerer.seen.size(); ++i)
                        if (SaysNotAvailable(answerer.seen[i]))
                            faults.push_back(name + ": box \"" + answerer.seen[i] + "\"");
                    for (std::size_t i = logBefore; i < log.size(); ++i)
                        if (SaysNotAvailable(log[i]))
                            faults.push_back(name + ": log \"" + log[i] + "\"");
                }
                // The object editor and the windows of their own a command opened are closed again, as their
                // user would close them.
                if (vddesk::Desktop::Instance()) {
                    left.push_back(name + ": the object editor");
                    vddesk::Desktop::Close();
                }
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (window->isVisible() && !windowsBefore.contains(window) && window != frame &&
                        !qobject_cast<QMenu*>(window)) {
                        left.push_back(name + ": " + window->metaObject()->className() + " \"" +
                                       window->windowTitle().toStdString() + "\"");
                        window->close();
                    }
                for (int i = 0; i < 3; ++i)
                    QApplication::processEvents();
                if (!checkState(name))
                    return;
            }
            backToTheProject("the pass's end");
            checkRun("the pass's end");
        }
        // The program ends through its menu; changed projects are not saved.
        answerer.discard = true;
        ended = true;
        // The frame closes through the loop; the answerer must live while it asks.
        EndThroughTheMenu();
    };
    const int code = RunOnceShown(path, walk);
    MessageLog::instance().setEntryObserver(nullptr);
    SetRunServices(nullptr);

    EXPECT_TRUE(started);
    EXPECT_TRUE(ended);
    EXPECT_EQ(code, 0);
    EXPECT_GT(walked.size(), 100u) << walked.size();
    const auto lines = [](const std::vector<std::string>& texts) {
        std::string all;
        for (const std::string& text : texts)
            all += "\n  " + text;
        return all;
    };
    std::fprintf(stderr, "windows left open:%s\n", lines(left).c_str());
    EXPECT_TRUE(faults.empty()) << lines(faults) << "\nboxes:" << lines(answerer.seen)
                                << "\ndialogs:" << lines(answerer.dialogs);
}
