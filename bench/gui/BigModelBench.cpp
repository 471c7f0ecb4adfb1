// A big model used in the windows as a user uses it: a chain of N hinged links, each with a spring from the
// ground and a sensor (scripts/big-model writes it), opened in the program's frame and walked through the
// reference book, the object editor on one link, a monitor of one sensor during a run, a board of every sensor,
// a second run with the board open and the save of the project. Each step's wall and CPU time is printed, so
// that sizes can be compared step by step (what grows faster than the model). One size per process:
//   QT_QPA_PLATFORM=offscreen build/bin/mekvora_big_model_bench 3000 [chain|grid]
// (under Xvfb with QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 the 3-D view draws as well).
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/MessageLog.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "shell/CommandLine.h"
#include "shell/desktop/Desktop.h"
#include "shell/objmenu/ObjectLists.h"
#include "shell/platform/FrameWindow.h"
#include "shell/results/Board.h"
#include "shell/tree/ReferenceTree.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/shell/program/ProgramWalk.h"

namespace fs = std::filesystem;
using namespace program_walk;

namespace {

double ThreadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Times one step on the interface thread: wall and CPU seconds, and the peak resident size after it.
void Step(int n, const char* name, const std::function<void()>& step)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu = ThreadCpu();
    step();
    QApplication::processEvents();
    std::printf("N=%d %-22s wall %8.3f s  ui cpu %8.3f s  peak %ld MB\n", n, name, wall.nsecsElapsed() * 1e-9,
                ThreadCpu() - cpu, PeakKb() / 1024);
    std::fflush(stdout);
}

// The board's dialog: the model's branch chosen and added, which lists every sensor under it, then Ok.
void AddEverySensor(QWidget& top)
{
    auto* dialog = qobject_cast<objmenu::ObjectListDialog*>(&top);
    QTreeWidget* tree = dialog ? dialog->tree() : nullptr;
    if (!tree || tree->topLevelItemCount() == 0) {
        User::Press(top, QMessageBox::RejectRole);
        return;
    }
    tree->setCurrentItem(tree->topLevelItem(0));
    QElapsedTimer adding;
    adding.start();
    dialog->add();
    std::printf("board dialog: %d listed in %.3f s\n", dialog->list() ? dialog->list()->count() : -1,
                adding.nsecsElapsed() * 1e-9);
    dialog->accept();
}

// The monitor's dialog: the sensor of the first link plotted.
void PlotFirstSensor(QWidget& top)
{
    if (top.objectName() != QStringLiteral("MonitorDialog")) {
        User::Press(top, QMessageBox::RejectRole);
        return;
    }
    auto* sensors = top.findChild<QTreeWidget*>(QStringLiteral("c103"));
    QTreeWidgetItem* sensor = FindTreeItem(sensors, [](const QString& text) { return text == QStringLiteral("Z1"); });
    if (sensor) {
        sensors->setCurrentItem(sensor);
        sensor->setSelected(true);
        if (auto* add = top.findChild<QPushButton*>(QStringLiteral("c108")))
            add->click();
    }
    if (auto* ok = top.findChild<QPushButton*>(QStringLiteral("c1")))
        ok->click();
}

// The program installed as the walks install it (their fixture's start, reached without a test).
struct ProgramStart : ProgramTest {
    static void Install() { SetUpTestSuite(); }
};

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    const fs::path folder = fs::temp_directory_path() / ("mekvora_big_model_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("APPDATA", folder.c_str(), 1);
    const fs::path model = folder / "big.mlr";
    // "grid" puts the links in rows of about the square root of N, so that large sizes keep short chains.
    const std::string shape = argc > 2 ? argv[2] : "chain";
    const std::string script = std::string(MEKVORA_SOURCE_DIR) + "/scripts/big-model " + std::to_string(n) + " " +
                               shape + " > " + model.string();
    if (std::system(script.c_str()) != 0) {
        std::fprintf(stderr, "the model was not written\n");
        return 1;
    }
    // The program's start as the walks take it, without their test framework's checks.
    ProgramStart::Install();
    std::vector<std::string> log;
    StartSession(log);

    QElapsedTimer opening;
    opening.start();
    const double openingCpu = ThreadCpu();
    const int code = RunOnceShown(model.string(), [&] {
        std::printf("N=%d %-22s wall %8.3f s  ui cpu %8.3f s  peak %ld MB\n", n, "open (view shown)",
                    opening.nsecsElapsed() * 1e-9, ThreadCpu() - openingCpu, PeakKb() / 1024);
        vdFrameWindow* frame = FrameOnTheScreen();
        User user(std::getenv("BIG_BENCH_LOG") != nullptr);
        dmsObjectStore* store = vdManager_5s::Current()->Store();
        const std::string middle = "L" + std::to_string((n + 1) / 2);

        Step(n, "reference book hidden", [&] { frame->OnFrameCommand(2205); });
        Step(n, "reference book shown", [&] { frame->OnFrameCommand(2205); });
        Step(n, "tree: locate a link", [&] {
            for (auto* tree : frame->findChildren<vdtree::ReferenceTree*>())
                if (tree->isVisible())
                    if (QTreeWidgetItem* item = tree->LocateObjectItem(store->FindByName(middle)))
                        tree->setCurrentItem(item);
        });
        Step(n, "tree: rename a point", [&] {
            dmsPassport* point = store->FindByName("C" + std::to_string((n + 1) / 2));
            for (auto* tree : frame->findChildren<vdtree::ReferenceTree*>())
                if (QTreeWidgetItem* item = tree->isVisible() && point ? tree->LocateObjectItem(point) : nullptr) {
                    tree->setFocus();
                    tree->setCurrentItem(item);
                    QTest::keyClick(tree, Qt::Key_F2);
                    QApplication::processEvents();
                    if (auto* label = tree->findChild<QLineEdit*>()) {
                        label->setText(QStringLiteral("renamed"));
                        QTest::keyClick(label, Qt::Key_Return);
                    }
                }
        });
        std::printf("N=%d renamed: %s\n", n, store->FindByName("renamed") ? "yes" : "no");
        Step(n, "model text editor", [&] { frame->OnFrameCommand(1304); });
        Step(n, "model text editor shut", [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && window->inherits("MainWindow"))
                    window->close();
        });
        Step(n, "object editor opened", [&] { vddesk::EditInDesktop(store->Root()->FindChild(middle)); });
        Step(n, "object editor cancelled", [&] {
            if (vddesk::Desktop* desk = vddesk::Desktop::Instance())
                desk->CancelCommand();
        });
        // Dialogs over the whole model, opened and closed again.
        for (const auto& [name, id] : {std::pair{"project filter", 1415}, std::pair{"model bodies", 1402},
                                       std::pair{"mass and inertia", 1429}, std::pair{"model statistics", 1426}}) {
            Step(n, name, [&, id = id] {
                user.answer = [](QWidget& top) { User::Press(top, QMessageBox::RejectRole); };
                frame->OnFrameCommand(id);
                QApplication::processEvents();
                user.answer = nullptr;
            });
        }
        Step(n, "research mode", [&] {
            user.answer = [](QWidget& top) { User::Press(top, QMessageBox::YesRole); };
            frame->OnFrameCommand(1201);
            QApplication::processEvents();
            user.answer = nullptr;
        });
        Step(n, "monitor of one sensor", [&] {
            user.answer = PlotFirstSensor;
            frame->OnFrameCommand(1311);
            QApplication::processEvents();
            user.answer = nullptr;
        });
        Step(n, "run with the monitor", [&] { RunFromItsMenu(store->Root()->FindChild("run")); });
        Step(n, "board of every sensor", [&] {
            user.answer = AddEverySensor;
            frame->OnFrameCommand(1312);
            QApplication::processEvents();
            user.answer = nullptr;
        });
        int rows = 0;
        for (vdboard::BoardWindow* board : vdboard::OpenBoards())
            if (board->Board().listView)
                rows = std::max(rows, board->Board().listView->rowCount());
        std::printf("N=%d board rows %d (%d boards)\n", n, rows, int(vdboard::OpenBoards().size()));
        for (vdboard::BoardWindow* board : vdboard::OpenBoards())
            for (std::size_t i = 0; i < board->Board().names.size() && i < 4; ++i)
                std::printf("  %s\n", board->Board().names[i].c_str());
        Step(n, "run with the board", [&] {
            user.answer = [](QWidget& top) { User::Press(top, QMessageBox::YesRole); };
            RunFromItsMenu(store->Root()->FindChild("run"));
            user.answer = nullptr;
        });
        Step(n, "results journal", [&] { frame->OnFrameCommand(1115); });
        Step(n, "time machine", [&] { frame->OnFrameCommand(1322); });
        // The save of the model: back in edit mode (the results are not asked for), the model marked changed.
        user.answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        Step(n, "edit mode", [&] { frame->OnFrameCommand(1210); });
        Step(n, "save", [&] {
            vdManager_5s::Current()->SetModified(true);
            frame->OnFrameCommand(1128);
        });
        user.answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        Step(n, "end", [&] { EndThroughTheMenu(); });
    });
    std::printf("exit code %d\n", code);
    for (const std::string& line : log)
        if (line.rfind("E: ", 0) == 0)
            std::printf("  %s\n", line.c_str());
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return code;
}
