// The frame driven as a person drives it, offscreen: opening a project from the menu, the menus swapped, the
// output lines and the tree of objects; the direct dynamics run from the menu with its progress, threads off
// and on, and its stop; the accelerator keys; the bad inputs; the layout at two screen sizes.
#include "graphics/SceneView.h"
#include "FrameFixture.h"

#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QMdiSubWindow>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <map>
#include <stdexcept>
#include <set>
#include <tuple>
#include <vector>

#include <QRegularExpression>

#include "base/ComputationPump.h"
#include "base/PathSettings.h"
#include "model/core/assembly.h"
#include "project/ResultsHistory.h"
#include "model/core/dmsObjectStore.h"
#include "shell/BackgroundTask.h"
#include "shell/platform/WindowedStart.h"
#include "shell/platform/vdMenuItem.h"
#include "shell/CommandLine.h"
#include "shell/MekvoraDoc.h"
#include "shell/vdManager_5s.h"

namespace {

using Clock = std::chrono::steady_clock;

QStringList menuTitles(QMenuBar* bar)
{
    QStringList titles;
    for (QAction* action : bar->actions())
        titles << action->text();
    return titles;
}

QStringList treeNames(QTreeWidget* tree)
{
    QStringList names;
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
        for (int i = 0; i < tree->topLevelItem(g)->childCount(); ++i)
            names << tree->topLevelItem(g)->child(i)->text(0);
    return names;
}

dmsComDynamics* defaultDynamics()
{
    vdManager_5s* manager = vdManager_5s::Current();
    assembly* root = manager && manager->Store() ? manager->Store()->Root() : nullptr;
    return root ? dynamic_cast<dmsComDynamics*>(root->FindChild("comDynamics")) : nullptr;
}

std::filesystem::path screensFolder()
{
    if (const char* review = std::getenv("MEKVORA_REVIEW_DIR"); review && *review)
        return review;
    return MEKVORA_SCREENS_DIR;
}

// Whether the block of the output window that holds the text is coloured so.
bool lineHasColour(QTextEdit* text, const QString& needle, const QColor& colour)
{
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
        if (!block.text().contains(needle))
            continue;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(needle))
                return it.fragment().charFormat().foreground().color() == colour;
    }
    return false;
}

}  // namespace

class FrameTest : public FrameFixture {};

TEST_F(FrameTest, OpensAProjectFromTheMenu)
{
    MakeFrame();
    EXPECT_EQ(shell->MenuId(), 1000);
    EXPECT_EQ(frame->menuBar()->actions().size(), 4);
    EXPECT_FALSE(frame->action(1204)->isEnabled());

    const std::string path = ExampleCopy("fourbar.mlr");
    OpenThroughMenu(path);
    ASSERT_EQ(shell->DocumentCount(), 1u);
    // The menu of a project (the window menu at position 7), the caption naming the file.
    EXPECT_EQ(shell->MenuId(), 1001);
    const QStringList titles = menuTitles(frame->menuBar());
    ASSERT_EQ(titles.size(), 9);
    EXPECT_EQ(titles[7], QStringLiteral("&Окна"));
    EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral("fourbar.mlr"))) << frame->windowTitle().toStdString();
    // The open line in the output window.
    EXPECT_NE(OutputText().find("I: Открытие проекта <" + toUtf8(path) + ">"), std::string::npos) << OutputText();
    // The tree lists the moving links and the four joints.
    const QStringList names = treeNames(frame->objectTree()->tree());
    for (const char* name : {"crank", "coupler", "rocker", "crankPin", "couplerPin", "ball", "rockerPin"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    // One expanded group per type in the order the store first holds it, its objects in the store's order.
    {
        std::vector<int> types;
        std::map<int, QStringList> rows;
        for (const dmsPassport* object : vdManager_5s::Current()->Store()->objectList.Objects()) {
            if (!object || !object->RawName())
                continue;
            if (!rows.count(object->TypeCode()))
                types.push_back(object->TypeCode());
            rows[object->TypeCode()] << QString::fromStdString(toUtf8(object->GetName()));
        }
        QTreeWidget* tree = frame->objectTree()->tree();
        ASSERT_EQ(tree->topLevelItemCount(), static_cast<int>(types.size()));
        for (int g = 0; g < tree->topLevelItemCount(); ++g) {
            const QTreeWidgetItem* group = tree->topLevelItem(g);
            EXPECT_EQ(group->data(0, Qt::UserRole).toInt(), types[static_cast<std::size_t>(g)]);
            EXPECT_TRUE(group->isExpanded()) << g;
            QStringList shown;
            for (int i = 0; i < group->childCount(); ++i)
                shown << group->child(i)->text(0);
            EXPECT_EQ(shown, rows[types[static_cast<std::size_t>(g)]]) << g;
        }
    }
    // The project view shows the project's scene.
    ASSERT_FALSE(frame->mdiClient()->subWindowList().isEmpty());
    EXPECT_NE(frame->findChild<Mekvora::Graphics::SceneView*>(), nullptr);
    EXPECT_EQ(frame->findChild<QLabel*>(QStringLiteral("ProjectViewPlaceholder")), nullptr);

    // Closing the project gives the menu of no project back and empties the tree.
    frame->action(1111)->trigger();
    EXPECT_EQ(shell->DocumentCount(), 0u);
    EXPECT_EQ(shell->MenuId(), 1000);
    EXPECT_EQ(frame->objectTree()->tree()->topLevelItemCount(), 0);
    EXPECT_NE(OutputText().find("I: Закрыт проект <"), std::string::npos);
}

TEST_F(FrameTest, MissingFileOrBadModelLeavesNoProjectAndRedLines)
{
    MakeFrame();
    OpenThroughMenu(fromUtf8((dir.path() / "nothing.mlr").string()));
    EXPECT_EQ(shell->DocumentCount(), 0u);
    EXPECT_EQ(vdManager_5s::Current(), nullptr);
    EXPECT_TRUE(lineHasColour(OutputWindow::instance()->textControl(), QStringLiteral("E: Файл не существует"),
                              QColor(255, 0, 0)))
        << OutputText();

    const auto bad = dir.path() / "bad.mlr";
    std::ofstream(bad) << "body crank = body(;\nthis is no model\n";
    OpenThroughMenu(fromUtf8(bad.string()));
    EXPECT_EQ(shell->DocumentCount(), 0u);
    EXPECT_EQ(shell->MenuId(), 1000);
    bool red = false;
    for (QTextBlock block = OutputWindow::instance()->textControl()->document()->begin(); block.isValid();
         block = block.next())
        red = red || (block.text().contains(QStringLiteral("] E: ")) && block.text().contains(QStringLiteral("bad")));
    EXPECT_TRUE(red) << OutputText();
}

TEST_F(FrameTest, AFileThatCannotBeReadIsReportedAndLeavesNoProject)
{
    // A model file without read permission. Where that does not keep the program out (run as the superuser),
    // a file that opens but whose reading fails stands in for it: the kernel's file of a process's page
    // marks takes writes only.
    MakeFrame();
    std::filesystem::path file = dir.path() / "закрытый файл.mlr";
    std::filesystem::copy_file(std::filesystem::path(MEKVORA_EXAMPLES) / "pendulum.mlr", file);
    std::filesystem::permissions(file, std::filesystem::perms::none);
    if (std::ifstream probe(file, std::ios::binary); probe && probe.get() != EOF) {
        file = dir.path() / "не читается.mlr";
        std::error_code error;
        std::filesystem::create_symlink("/proc/self/clear_refs", file, error);
        std::ifstream other(file, std::ios::binary);
        if (error || !other || (other.get(), !other.bad()))
            GTEST_SKIP() << "no file here refuses to be read";
    }
    OpenThroughMenu(fromUtf8(file.string()));
    EXPECT_EQ(shell->DocumentCount(), 0u);
    EXPECT_EQ(vdManager_5s::Current(), nullptr);
    const std::string expected = "E: Невозможно открыть файл <" + file.string() + ">";
    EXPECT_TRUE(
        lineHasColour(OutputWindow::instance()->textControl(), QString::fromStdString(expected), QColor(255, 0, 0)))
        << OutputText();
    // Nothing that cannot be opened joins the recent projects.
    EXPECT_TRUE(PathSettings::instance().recent_files.empty() ||
                PathSettings::instance().recent_files.back() != fromUtf8(file.string()));
}

TEST_F(FrameTest, TheSameFileUnderAnotherSpellingIsTheProjectOpenAlready)
{
    // A project open from its file is not opened a second time when the file is named another way: through a
    // ".." step, a doubled slash or a link. Two projects of one file would each write it over the other's.
    MakeFrame();
    const std::filesystem::path folder = dir.path() / "модели и папки";
    std::filesystem::create_directories(folder / "вложенная");
    const std::filesystem::path file = folder / "маятник.mlr";
    std::filesystem::copy_file(std::filesystem::path(MEKVORA_EXAMPLES) / "pendulum.mlr", file);
    std::filesystem::create_symlink(file, dir.path() / "ссылка.mlr");
    OpenThroughMenu(fromUtf8(file.string()));
    ASSERT_EQ(shell->DocumentCount(), 1u) << OutputText();
    vdManager_5s* first = vdManager_5s::Current();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 2u) << OutputText();
    for (const std::string& spelling : {(folder / "вложенная" / ".." / "маятник.mlr").string(),
                                        folder.string() + "//маятник.mlr", (dir.path() / "ссылка.mlr").string()}) {
        OpenThroughMenu(fromUtf8(spelling));
        EXPECT_EQ(shell->DocumentCount(), 2u) << spelling;
        EXPECT_EQ(vdManager_5s::Current(), first) << spelling;
        frame->OnFrameCommand(shell->Documents().back()->Number());
    }
}

TEST_F(FrameTest, MissingResourcesShowTheResourceErrorAndEmptyTexts)
{
    vdwin::resourceLibrary().Unload();
    mekvora::test::TempDir empty;
    SetResourceFolder(empty.path().string());
    MakeFrame(false);
    SetResourceFolder({});
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), "Resource error");
    EXPECT_EQ(shell->LoadResourceString(127), "");
    std::string text = "x";
    shell->LoadMessageArgs(127, text, {});
    EXPECT_EQ(text, "");
    EXPECT_EQ(boxes.back(), "\nDMS_Message: The message is not found: 127");
    EXPECT_EQ(frame->menuBar()->actions().size(), 0);
}

TEST_F(FrameTest, AFailedStartUpEndsWithANonZeroCodeAfterItsBox)
{
    // Without the frame object the frame window cannot be made: the box, then the end, no loop.
    startQt();
    vdwin::setModalHook([this](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            boxes.push_back(box->text().toStdString());
        return int(QMessageBox::Ok);
    });
    EXPECT_NE(RunWindowedApplication(CommandLine{}), 0);
    EXPECT_EQ(vdFrameWindow::instance(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Невозможно инициализировать программу MEKVORA!\nCreateWindow for Frame");
    EXPECT_EQ(StartupFailureCount(), 0);
}

TEST_F(FrameTest, TheCommandLineOpensItsProjectAndTheLoopEndsWithTheFrame)
{
    startQt();
    shell = std::make_unique<vdShell_0E>();
    SetRunServices(&runServices);
    vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
    VisualSettings::instance().main_window_maximized = false;
    for (const bool hide : {false, true}) {
        const std::string path = ExampleCopy("fourbar.mlr");
        const CommandLine line = SplitCommandLine(hide ? "^" + path + "[HIDE]" : path);
        QString caption;
        int views = -1;
        std::size_t documents = 0;
        QTimer::singleShot(0, [&] {
            vdFrameWindow* window = vdFrameWindow::instance();
            caption = window->windowTitle();
            documents = shell->DocumentCount();
            views = 0;
            for (QMdiSubWindow* sub : window->mdiClient()->subWindowList())
                views += sub->objectName() == QStringLiteral("ProjectView") ? 1 : 0;
            window->close();
        });
        EXPECT_EQ(RunWindowedApplication(line), 0);
        EXPECT_TRUE(caption.contains(QStringLiteral("fourbar.mlr"))) << caption.toStdString();
        EXPECT_EQ(documents, 1u);
        EXPECT_EQ(views, hide ? 0 : 1) << hide;
        EXPECT_EQ(vdFrameWindow::instance(), nullptr);
        EXPECT_EQ(shell->DocumentCount(), 0u);  // closing the frame closed the project
        startQt();
        vdwin::resourceLibrary().Load(MEKVORA_BIN_DIR);
    }
}

TEST(FramePlacement, SavedGeometryIsKeptInBounds)
{
    EXPECT_EQ(SavedFramePlacement(-8, 0, 300, 800), QRect(0, 0, 500, 800));
    EXPECT_EQ(SavedFramePlacement(1, 5, 501, 500), QRect(1, 5, 501, 500));
    EXPECT_EQ(SavedFramePlacement(40, -3, 1200, 900), QRect(40, 0, 1200, 900));
}

// On its screen the frame is no larger than the free area less 32 pixels for a title, the title's room above it.
TEST(FramePlacement, TheFrameOpensInsideItsScreen)
{
    const struct {
        QRect place, area, expected;
    } cases[] = {
        // Saved on a larger screen, opened on 1366x768.
        {{200, 100, 2600, 1500}, {0, 0, 1366, 768}, {0, 32, 1366, 736}},
        // The default size on 1920x1080: kept, moved under the title's room.
        {{0, 0, 1000, 700}, {0, 0, 1920, 1080}, {0, 32, 1000, 700}},
        // On a second screen right of the first: kept as it is.
        {{2000, 50, 800, 600}, {1920, 0, 1366, 768}, {2000, 50, 800, 600}},
        // Beyond the right and bottom edges: moved in.
        {{5000, 900, 800, 600}, {0, 0, 1920, 1080}, {1120, 480, 800, 600}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FramePlacementOnScreen(c.place, c.area), c.expected) << c.place.x() << "," << c.place.y();
}

TEST_F(FrameTest, ClosingKeepsThePlaceAndRefusesWhileARunGoesOn)
{
    MakeFrame();
    frame->setGeometry(30, 40, 900, 650);
    shell->SetRunState(6);
    EXPECT_FALSE(frame->close());  // no prompt while a calculation runs
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(frame->isVisible());
    shell->SetRunState(1);
    EXPECT_TRUE(frame->close());
    const VisualSettings& settings = VisualSettings::instance();
    EXPECT_EQ(settings.main_window_width, 900);
    EXPECT_EQ(settings.main_window_height, 650);
    EXPECT_FALSE(settings.main_window_maximized);
}

TEST_F(FrameTest, EachAcceleratorKeyFiresItsCommand)
{
    MakeFrame();
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    std::vector<int> fired;
    frame->SetCommandObserver([&fired](int id) {
        fired.push_back(id);
        return true;
    });
    const auto& keys = vdwin::resourceLibrary().Accelerators(99);
    ASSERT_GE(keys.size(), 10u);
    for (const auto& [key, id] : keys) {
        shell->SetCommandEnabled(id, true);
        fired.clear();
        QTest::keySequence(frame, QKeySequence(QString::fromStdString(key)));
        EXPECT_EQ(fired, std::vector<int>{id}) << key;
    }
    frame->SetCommandObserver(nullptr);
}

// The frame's keys fire their commands also while a window of the work area (the project's 3-D view) has the
// focus: Ctrl+W (close the project) did nothing there, as the window's own menu took it as well and Qt dropped
// the key as ambiguous.
TEST_F(FrameTest, EachAcceleratorKeyFiresItsCommandFromAWindowOfTheWorkArea)
{
    MakeFrame();
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    QMdiSubWindow* view = frame->mdiClient()->activeSubWindow();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->widget(), nullptr);
    view->widget()->setFocus();
    QApplication::processEvents();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    ASSERT_TRUE(view->isAncestorOf(focused));
    std::vector<int> fired;
    frame->SetCommandObserver([&fired](int id) {
        fired.push_back(id);
        return true;
    });
    for (const auto& [key, id] : vdwin::resourceLibrary().Accelerators(99)) {
        shell->SetCommandEnabled(id, true);
        fired.clear();
        QTest::keySequence(focused, QKeySequence(QString::fromStdString(key)));
        EXPECT_EQ(fired, std::vector<int>{id}) << key;
    }
    frame->SetCommandObserver(nullptr);
}

class FrameRunTest : public FrameFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { SetBackgroundThreadsEnabledForTesting(GetParam()); }
    void TearDown() override
    {
        FrameFixture::TearDown();
        SetBackgroundThreadsEnabledForTesting(false);
    }
};

TEST_P(FrameRunTest, MenuRunShowsItsProgressAndRecordsItsResults)
{
    MakeFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 1u);
    frame->action(1201)->trigger();
    ASSERT_TRUE(frame->action(1204)->isEnabled());
    dmsComDynamics* dynamics = defaultDynamics();
    ASSERT_NE(dynamics, nullptr);
    // Long enough (about a second here) for the interface's timer to look at the bar several times.
    dynamics->params.interval = 4.0;
    dynamics->params.step = dynamics->params.constantStep = 0.0002;
    dynamics->params.outputStep = 20;

    std::vector<int> seen;
    std::vector<QString> times;
    int ticks = 0;
    QTimer probe;
    probe.setInterval(50);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++ticks;
        ProgressWindow* progress = frame->progress();
        if (progress->progressBar()) {
            seen.push_back(progress->progressBar()->value());
            times.push_back(progress->part(1)->text());
        }
    });
    probe.start();
    frame->action(1204)->trigger();
    probe.stop();

    EXPECT_EQ(shell->RunState(), 1);
    EXPECT_EQ(RunInProgress(), nullptr);
    EXPECT_EQ(frame->progress()->lastDrawnPercent(), 100);
    ASSERT_GE(seen.size(), 2u) << "ticks " << ticks;
    EXPECT_GE(ticks, 3);  // the interface's timer kept firing through the run
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i], seen[i - 1]);
    // The model time as the status shows it: fixed form with ten digits below 99 s, the unit after it.
    for (const QString& time : times)
        EXPECT_TRUE(time.contains(QRegularExpression(QStringLiteral("^ *\\d+\\.\\d{10}")))) << time.toStdString();
    EXPECT_NE(OutputText().find("I: Расчёт по команде comDynamics завершён"), std::string::npos) << OutputText();
    const std::string cache = vdManager_5s::Current()->CachePath();
    ASSERT_FALSE(cache.empty());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(toUtf8(cache))));
}

TEST_P(FrameRunTest, StopEndsALongRunAtItsNextStepAndKeepsTheProject)
{
    MakeFrame();
    const std::string path = ExampleCopy("fourbar.mlr");
    OpenThroughMenu(path);
    frame->action(1201)->trigger();
    dmsComDynamics* dynamics = defaultDynamics();
    ASSERT_NE(dynamics, nullptr);
    dynamics->params.interval = 1000.0;
    dynamics->params.step = dynamics->params.constantStep = 0.0005;

    // The stop comes while the run records its frames. A worker is held at its pause point meanwhile, so that the
    // frames counted then are all it recorded before the stop.
    bool stopped = false;
    std::uint64_t framesAtStop = 0;
    QTimer stopper;
    stopper.setSingleShot(true);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        BackgroundTask* task = BackgroundTask::Current();
        const bool held = task && task->UsesThread() && task->HoldAtPausePoint(std::chrono::seconds(60));
        const ResultsHistory* history = vdManager_5s::Current() ? vdManager_5s::Current()->History() : nullptr;
        framesAtStop = history ? history->FrameCount() : 0;
        stopped = true;
        frame->action(1212)->trigger();
        if (held)
            task->ReleaseHold();
    });
    stopper.start(400);
    frame->action(1204)->trigger();
    ASSERT_TRUE(stopped) << "the stop never came: the run did not let the interface work";
    // The run ends at its next step, not after its thousand seconds: a frame more at most.
    const ResultsHistory* history = vdManager_5s::Current() ? vdManager_5s::Current()->History() : nullptr;
    ASSERT_NE(history, nullptr);
    EXPECT_GT(framesAtStop, 0u);
    EXPECT_LE(history->FrameCount(), framesAtStop + 1);
    EXPECT_EQ(shell->RunState(), 1);
    EXPECT_FALSE(StopRequested());
    ASSERT_NE(vdManager_5s::Current(), nullptr);
    EXPECT_EQ(shell->DocumentCount(), 1u);
    EXPECT_GT(frame->objectTree()->tree()->topLevelItemCount(), 0);
    EXPECT_NE(OutputText().find("comDynamics"), std::string::npos);
}

// Run services that note where the computation between two output steps begins (the output step's pump is over)
// and ends (the next output step shows its status).
struct OutputStepRunServices : ShellRunServices {
    using ShellRunServices::ShellRunServices;
    void UpdateRunStatus() override
    {
        ends.push_back(Clock::now());
        ShellRunServices::UpdateRunStatus();
    }
    void PumpMessages() override
    {
        ShellRunServices::PumpMessages();
        starts.push_back(Clock::now());
    }
    std::vector<Clock::time_point> starts, ends;
};

// A chain of bodies hanging from the first one by rotational joints: every step solves a few thousand equations.
std::string chainModel(int bodies)
{
    std::string text = "set modelName = \"chain\";\nset units = SI;\nvector axis = vector(0, 1, 0);\n"
                       "tensor rod = mainTensor(0.001 [kg m2], 0.001 [kg m2], 0.001 [kg m2]);\n";
    for (int i = 1; i <= bodies; ++i) {
        const std::string n = std::to_string(i);
        text += "point C" + n + " = point(" + std::to_string((i - 0.5) * 0.1) + " [m], 0 [m], 0 [m]);\n";
        text += "node N" + n + " = node(C" + n + ", 0 [rad], 0 [rad], 0 [rad]);\n";
        text += "MIP M" + n + " = massNode(N" + n + ", 1 [kg], rod);\n";
        text += "point P" + n + " = point(" + std::to_string(i * 0.1) + " [m], 0 [m], 0 [m]);\n";
        text += "body L" + n + " = body();\nbody L" + n + " < (C" + n + ", N" + n + ", M" + n + ", P" + n + ");\n";
        if (i > 1)
            text += "joint J" + n + " = rotational(L" + std::to_string(i - 1) + ", L" + n + ", P" +
                    std::to_string(i - 1) + ", axis);\n";
    }
    // The end of the chain: how far it fell.
    text += "vector ez = vector(0, 0, 1);\nsensor tip = bodyDisplacement(L1, C1, ez, L" + std::to_string(bodies) +
            ", P" + std::to_string(bodies) + ");\n";
    return text + "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = L1;\n";
}

TEST_F(FrameTest, AnInlineRunLetsATimerFireWhileItComputesAStep)
{
    SetBackgroundThreadsEnabledForTesting(false);
    MakeFrame();
    OutputStepRunServices noting;
    SetRunServices(&noting);
    const auto file = dir / "chain.mlr";
    // Bodies and steps enough that the computation between the output steps takes well over the 200 ms asked below
    // (fifty steps of a chain of 1,000 links: twenty took under 200 ms on a fast host).
    mekvora::test::writeFile(file, chainModel(1000));
    OpenThroughMenu(fromUtf8(file.string()));
    frame->action(1201)->trigger();
    dmsComDynamics* dynamics = defaultDynamics();
    ASSERT_NE(dynamics, nullptr);
    dynamics->params.interval = 0.05;
    dynamics->params.step = dynamics->params.constantStep = 0.001;
    dynamics->params.outputStep = 1;

    // A timer that is due at every pass over the frame's events: each pass the computation lets happen fires it,
    // whatever the phase of a timer of its own period would have been against the pump's.
    std::vector<Clock::time_point> ticks;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] { ticks.push_back(Clock::now()); });
    probe.start();
    frame->action(1204)->trigger();
    probe.stop();
    SetRunServices(&runServices);
    EXPECT_NE(OutputText().find("I: Расчёт по команде comDynamics завершён"), std::string::npos) << OutputText();
    // The stretches of computation between output steps, and the ticks that fell into them.
    ASSERT_GE(noting.starts.size(), 5u);
    Clock::duration computing{};
    std::ptrdiff_t inside = 0;
    for (std::size_t i = 0; i < noting.starts.size(); ++i) {
        const auto next = std::find_if(noting.ends.begin(), noting.ends.end(),
                                       [&](Clock::time_point t) { return t > noting.starts[i]; });
        if (next == noting.ends.end())
            break;
        computing += *next - noting.starts[i];
        inside += std::count_if(ticks.begin(), ticks.end(),
                                [&](Clock::time_point t) { return t > noting.starts[i] && t < *next; });
    }
    const auto length = std::chrono::duration_cast<std::chrono::milliseconds>(computing).count();
    ASSERT_GE(length, 200) << "too little computation between the output steps to tell";
    // The pump passes every 20 ms, so the timer fires again and again in 200 ms of computation. Ticks are counted
    // strictly inside the stretches between output steps (a 20 ms timer, missed by passes that came just before it
    // fell due, was seen to give two in 248 ms on a busy host); none would be a run that never lets the timer fire.
    EXPECT_GE(inside, 2) << "ticks " << inside << " in " << length << " ms of computation";
    EXPECT_EQ(shell->RunState(), 1);

    // The passes leave the computation alone: the same run without them records the same values, bit for bit.
    auto tipSeries = [this] {
        frame->action(1201)->trigger();  // the sensors are read from the fixed model
        std::vector<ResultsHistory::SensorSeries> series = {{"tip", {}}};
        std::vector<double> times;
        ResultsHistory* history = vdManager_5s::Current()->History();
        EXPECT_TRUE(history && history->ReadSensorSeries(series, times));
        return series[0].values;
    };
    const std::vector<double> pumped = tipSeries();
    ASSERT_EQ(pumped.size(), 51u);
    EXPECT_LT(pumped.back(), -1e-3);  // the tip fell
    struct WithoutPump {
        ComputationPump::Pump kept = ComputationPump::Installed();
        WithoutPump() { ComputationPump::Install(nullptr); }
        ~WithoutPump() { ComputationPump::Install(kept); }
    };
    std::optional<WithoutPump> withoutPump{std::in_place};
    ASSERT_NE(withoutPump->kept, nullptr);
    frame->action(1111)->trigger();
    ASSERT_EQ(shell->DocumentCount(), 0u);
    OpenThroughMenu(fromUtf8(file.string()));
    frame->action(1201)->trigger();
    dynamics = defaultDynamics();
    ASSERT_NE(dynamics, nullptr);
    dynamics->params.interval = 0.05;
    dynamics->params.step = dynamics->params.constantStep = 0.001;
    dynamics->params.outputStep = 1;
    frame->action(1204)->trigger();
    withoutPump.reset();
    EXPECT_EQ(tipSeries(), pumped);
}

// Run services whose recording fails with an exception in the middle of the run.
struct ThrowingRunServices : ShellRunServices {
    using ShellRunServices::ShellRunServices;
    bool RecordFrame() override
    {
        if (++frames == 5)
            throw std::runtime_error("recording failed");
        return ShellRunServices::RecordFrame();
    }
    int frames = 0;
};

TEST_P(FrameRunTest, AnExceptionOfTheRunIsCaughtAtTheTaskEdge)
{
    MakeFrame();
    ThrowingRunServices throwing;
    SetRunServices(&throwing);
    const std::string path = ExampleCopy("fourbar.mlr");
    std::ifstream before(std::filesystem::path(toUtf8(path)), std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    OpenThroughMenu(path);
    frame->action(1201)->trigger();
    ASSERT_TRUE(frame->action(1204)->isEnabled());
    frame->action(1204)->trigger();
    SetRunServices(&runServices);
    EXPECT_NE(OutputText().find("E: Расчёт прерван ошибкой: recording failed"), std::string::npos) << OutputText();
    EXPECT_EQ(shell->RunState(), 1);
    EXPECT_EQ(RunInProgress(), nullptr);
    EXPECT_EQ(shell->DocumentCount(), 1u);
    ASSERT_NE(vdManager_5s::Current(), nullptr);
    std::ifstream after(std::filesystem::path(toUtf8(path)), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), original);
}

INSTANTIATE_TEST_SUITE_P(Threads, FrameRunTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("On") : std::string("Off"); });

class FrameLayoutTest : public FrameFixture, public ::testing::WithParamInterface<QSize> {};

TEST_P(FrameLayoutTest, BarsOutputTreeAndViewDoNotOverlapAndTextsFit)
{
    MakeFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    const QSize size = GetParam();
    frame->resize(size);
    frame->show();
    QApplication::processEvents();

    auto rectOf = [this](QWidget* w) { return QRect(w->mapTo(frame, QPoint(0, 0)), w->size()); };
    QDockWidget* outputDock = OutputWindow::instance()->dockWindow();
    ASSERT_NE(outputDock, nullptr);
    const std::vector<std::pair<const char*, QRect>> parts = {
        {"menu", rectOf(frame->menuBar())},   {"bar", rectOf(frame->projectBar())},
        {"output", rectOf(outputDock)},       {"tree", rectOf(frame->objectTree()->dock())},
        {"view", rectOf(frame->mdiClient())}, {"status", rectOf(frame->statusBar())},
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_FALSE(parts[i].second.isEmpty()) << parts[i].first;
        EXPECT_TRUE(frame->rect().contains(parts[i].second)) << parts[i].first;
        for (std::size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(parts[i].second.intersects(parts[j].second)) << parts[i].first << " / " << parts[j].first;
    }
    // Menu titles and status parts show their whole text.
    for (QAction* action : frame->menuBar()->actions()) {
        const QRect place = frame->menuBar()->actionGeometry(action);
        const int needed = frame->menuBar()->fontMetrics().horizontalAdvance(QString(action->text()).remove('&'));
        EXPECT_GE(place.width(), needed) << action->text().toStdString();
        EXPECT_TRUE(frame->menuBar()->rect().contains(place)) << action->text().toStdString();
    }
    for (int index : {0, 1}) {
        QLabel* label = frame->progress()->part(index);
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << index;
    }

    // The picture of the window for a person to look at, and its simple checks.
    const QImage picture = frame->grab().toImage();
    ASSERT_EQ(picture.size(), size);
    const auto folder = screensFolder();
    std::filesystem::create_directories(folder);
    const QString file = QString::fromStdString(
        (folder / ("frame-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png")).string());
    EXPECT_TRUE(picture.save(file));
    // Not one colour: the bars, the text and the view differ from each other.
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 8u);
    // The tree's dock shows its names: dark text pixels inside its area.
    const QRect tree = rectOf(frame->objectTree()->tree());
    int dark = 0;
    for (int y = tree.top(); y < tree.bottom(); ++y)
        for (int x = tree.left(); x < tree.right(); ++x)
            dark += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 50);
}

INSTANTIATE_TEST_SUITE_P(Screens, FrameLayoutTest, ::testing::Values(QSize(1366, 768), QSize(1920, 1080)),
                         [](const auto& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

// Every request to disable the frame's windows nests in one count: a message box, a Qt dialog's request or a
// wait inside a longer disable leaves the windows off, and only the last enable gives them back. Setting the
// count aside lets the windows be used; putting it back turns them off again.
TEST_F(FrameTest, WindowDisableRequestsNestInTheFramesCount)
{
    MakeFrame();
    ASSERT_EQ(shell->WindowsDisableCount(), 0u);
    EXPECT_EQ(shell->EnableWindows(false), 1);
    EXPECT_FALSE(frame->isEnabled());
    // A box shown meanwhile.
    vdShell_0E::ShowText("x", 0, "");
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_EQ(shell->WindowsDisableCount(), 1u);
    // A Qt dialog's request, and the hook that file dialogs and waits call.
    EXPECT_EQ(vdwin::enableWindows(false), 2);
    shell->WindowHooks().enableWindows(false);
    EXPECT_EQ(shell->WindowsDisableCount(), 3u);
    shell->WindowHooks().enableWindows(true);
    EXPECT_EQ(vdwin::enableWindows(true), 1);
    EXPECT_FALSE(frame->isEnabled());
    // Set aside and put back.
    unsigned saved = 0;
    EXPECT_TRUE(shell->SuspendWindowsDisable(saved));
    EXPECT_EQ(saved, 1u);
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_TRUE(shell->ResumeWindowsDisable(saved));
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_EQ(shell->EnableWindows(true), 0);
    EXPECT_TRUE(frame->isEnabled());
    // An enable too many changes nothing.
    EXPECT_EQ(shell->EnableWindows(true), 0);
    EXPECT_TRUE(frame->isEnabled());
}

// The menus show the pictures of the project bar's buttons beside the items they share with the bar; the menu of
// the runs (it holds 3010) keeps plain items.
TEST_F(FrameTest, MenusShowTheBarsPicturesExceptTheRunMenu)
{
    MakeFrame();
    // The project bar the panels install: buttons that carry their image indexes.
    auto* bar = new QToolBar(frame);
    bar->setObjectName(QStringLiteral("ProjectBarTypes"));
    for (const auto& [command, image] :
         {std::pair{1101, 1}, std::pair{2201, 3}, std::pair{1201, 10}, std::pair{1204, 13}}) {
        QAction* button = bar->addAction(QString::number(command));
        button->setData(command);
        bar->widgetForAction(button)->setProperty(kBarImageProperty, image);
    }
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    ASSERT_EQ(shell->MenuId(), 1001);
    QMenu* file = nullptr;
    QMenu* view = nullptr;
    QMenu* runs = nullptr;
    for (QAction* top : frame->menuBar()->actions()) {
        if (QMenu* menu = top->menu()) {
            for (QAction* item : menu->actions()) {
                const int id = item->data().toInt();
                if (id == 1101)
                    file = menu;
                if (id == 2201)
                    view = menu;
                if (id == 3010)
                    runs = menu;
            }
        }
    }
    ASSERT_TRUE(file && view && runs);
    const auto pictured = [](QMenu* menu, int id) {
        for (QAction* item : menu->actions())
            if (item->data().toInt() == id)
                if (const vdMenuItem* look = vdMenuItem::Of(item))
                    return look->HasImage();
        return false;
    };
    EXPECT_TRUE(pictured(file, 1101));
    EXPECT_TRUE(pictured(view, 2201));
    for (const auto& [menu, command, image] : {std::tuple{file, 1101, 1}, std::tuple{view, 2201, 3}})
        for (QAction* item : menu->actions())
            if (item->data().toInt() == command)
                if (const auto* look = dynamic_cast<const vdMenuItemBitmap*>(vdMenuItem::Of(item))) {
                    EXPECT_EQ(look->imageIndex(), image) << command;
                }
    // 1201 and 1204 are bar buttons too, but their menu holds 3010.
    EXPECT_FALSE(pictured(runs, 1201));
    EXPECT_FALSE(pictured(runs, 1204));
}

// The window menu lists the MDI children after its own items, the active one checked; choosing one activates it;
// the list follows the windows.
TEST_F(FrameTest, TheWindowMenuListsTheChildWindows)
{
    MakeFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    QMenu* menu = frame->windowMenu();
    ASSERT_NE(menu, nullptr);
    QMdiArea* client = frame->mdiClient();
    for (const char* title : {"first", "second"}) {
        auto* child = new QWidget;
        child->setWindowTitle(QString::fromLatin1(title));
        client->addSubWindow(child)->show();
    }
    // The workbench's service window (1 x 1, it only takes the broadcasts) is no window of the user's: chosen, it
    // filled the work area with a blank window.
    const QList<QMdiSubWindow*> all = client->subWindowList();
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : all)
        if (window->objectName() != QStringLiteral("MessageHandling"))
            windows.push_back(window);
    ASSERT_EQ(all.size(), windows.size() + 1) << "the project's view comes with its service window";
    ASSERT_GE(windows.size(), 3);
    client->setActiveSubWindow(windows.front());
    emit menu->aboutToShow();
    const auto listed = [menu] {
        std::vector<QAction*> items;
        for (QAction* item : menu->actions())
            if (item->data().toInt() >= 45000)
                items.push_back(item);
        return items;
    };
    std::vector<QAction*> items = listed();
    ASSERT_EQ(items.size(), static_cast<std::size_t>(windows.size()));
    for (int i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(items[i]->data().toInt(), 45000 + all.indexOf(windows[i]));
        // A project's view names its project: several projects each have one.
        const QString project =
            windows[i]->objectName() == QStringLiteral("ProjectView") ? QStringLiteral(" - fourbar.mlr") : QString();
        EXPECT_EQ(items[i]->text(), QStringLiteral("&%1 %2%3").arg(i + 1).arg(windows[i]->windowTitle(), project));
        EXPECT_EQ(items[i]->isChecked(), i == 0) << i;
    }
    items.back()->trigger();
    EXPECT_EQ(client->activeSubWindow(), windows.back());
    items = listed();
    ASSERT_EQ(items.size(), static_cast<std::size_t>(windows.size()));
    EXPECT_TRUE(items.back()->isChecked());
    EXPECT_FALSE(items.front()->isChecked());
    // A closed window leaves the list.
    windows.back()->close();
    QApplication::processEvents();
    emit menu->aboutToShow();
    EXPECT_EQ(listed().size(), static_cast<std::size_t>(windows.size() - 1));
}

// The window menu's arrangements: side by side (1522) and top to bottom (1526) share the work area among the
// user's windows in columns and in rows, the cascade (1521) steps them from the top left corner and the icons'
// arrangement (1523) lines the minimised ones up along the bottom. The workbench's 1 x 1 service window takes no
// share: it kept a third of the area blank, "top to bottom" tiled as "side by side" and the icons stayed put.
TEST_F(FrameTest, TheWindowArrangementsShareTheAreaAmongTheUsersWindows)
{
    MakeFrame();
    frame->resize(1200, 800);
    frame->show();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    QMdiArea* client = frame->mdiClient();
    for (const char* title : {"first", "second"}) {
        auto* child = new QWidget;
        child->setWindowTitle(QString::fromLatin1(title));
        client->addSubWindow(child)->show();
    }
    QMdiSubWindow* service = nullptr;
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : client->subWindowList()) {
        if (window->objectName() == QStringLiteral("MessageHandling"))
            service = window;
        else
            windows.push_back(window);
    }
    ASSERT_NE(service, nullptr);
    ASSERT_EQ(windows.size(), 3);
    for (QMdiSubWindow* window : windows)
        window->showNormal();
    QApplication::processEvents();
    const QSize area = client->viewport()->size();
    ASSERT_GT(area.width(), 600);
    ASSERT_GT(area.height(), 300);
    const auto serviceStaysTiny = [&](const char* when) {
        EXPECT_LE(service->width(), 1) << when;
        EXPECT_LE(service->height(), 1) << when;
    };

    frame->OnFrameCommand(1522);
    QApplication::processEvents();
    std::set<int> lefts;
    for (QMdiSubWindow* window : windows) {
        EXPECT_EQ(window->y(), 0) << "side by side";
        EXPECT_EQ(window->height(), area.height()) << "side by side";
        EXPECT_NEAR(window->width(), area.width() / 3, 2) << "side by side";
        lefts.insert(window->x());
    }
    EXPECT_EQ(lefts.size(), 3u);
    serviceStaysTiny("side by side");

    frame->OnFrameCommand(1526);
    QApplication::processEvents();
    std::set<int> tops;
    for (QMdiSubWindow* window : windows) {
        EXPECT_EQ(window->x(), 0) << "top to bottom";
        EXPECT_EQ(window->width(), area.width()) << "top to bottom";
        EXPECT_NEAR(window->height(), area.height() / 3, 2) << "top to bottom";
        tops.insert(window->y());
    }
    EXPECT_EQ(tops.size(), 3u);
    serviceStaysTiny("top to bottom");

    frame->OnFrameCommand(1521);
    QApplication::processEvents();
    std::vector<QPoint> corners;
    for (QMdiSubWindow* window : client->subWindowList(QMdiArea::StackingOrder))
        if (window != service)
            corners.push_back(window->pos());
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_EQ(corners.front(), QPoint(0, 0)) << "the cascade starts at the top left corner";
    for (std::size_t i = 1; i < corners.size(); ++i) {
        EXPECT_GT(corners[i].x(), corners[i - 1].x());
        EXPECT_GT(corners[i].y(), corners[i - 1].y());
    }
    serviceStaysTiny("cascade");

    windows[0]->showMinimized();
    windows[1]->showMinimized();
    QApplication::processEvents();
    windows[0]->move(300, 100);
    windows[1]->move(200, 150);
    frame->OnFrameCommand(1523);
    QApplication::processEvents();
    const QRect first = windows[0]->geometry();
    const QRect second = windows[1]->geometry();
    EXPECT_EQ(first.bottom(), area.height() - 1);
    EXPECT_EQ(second.bottom(), area.height() - 1);
    EXPECT_EQ(std::min(first.left(), second.left()), 0);
    EXPECT_FALSE(first.intersects(second));
    serviceStaysTiny("icons");
}

// Two projects, each with its view: choosing a view in the window menu makes its project the current one (the
// tree and the title follow), and choosing a project in the project menu brings its view to the front. The
// window menu names each view's project.
TEST_F(FrameTest, TheViewInFrontAndTheCurrentProjectGoTogether)
{
    MakeFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    vdManager_5s* fourbar = vdManager_5s::Current();
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    vdManager_5s* pendulum = vdManager_5s::Current();
    ASSERT_NE(fourbar, nullptr);
    ASSERT_NE(pendulum, nullptr);
    ASSERT_NE(fourbar, pendulum);
    QMdiArea* client = frame->mdiClient();
    QMenu* menu = frame->windowMenu();
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    // The project left behind hides its view: the list names the current project's view only.
    int views = 0;
    for (QAction* item : menu->actions()) {
        if (item->data().toInt() < 45000)
            continue;
        EXPECT_FALSE(item->text().endsWith(QStringLiteral(" - fourbar.mlr"))) << item->text().toStdString();
        if (item->text().endsWith(QStringLiteral(" - pendulum.mlr")))
            ++views;
    }
    ASSERT_EQ(views, 1) << "the current project's view is listed with its project's name";
    // The project menu's entry of the four-bar makes it current with its view in front.
    for (MekvoraDoc* document : shell->Documents())
        if (document->Manager() == fourbar)
            frame->OnFrameCommand(document->Number());
    QApplication::processEvents();
    EXPECT_EQ(vdManager_5s::Current(), fourbar);
    EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral("fourbar"))) << frame->windowTitle().toStdString();
    ASSERT_NE(client->currentSubWindow(), nullptr);
    EXPECT_EQ(client->currentSubWindow()->objectName(), QStringLiteral("ProjectView"));
    emit menu->aboutToShow();
    for (QAction* item : menu->actions())
        if (item->data().toInt() >= 45000 && item->isChecked()) {
            EXPECT_TRUE(item->text().endsWith(QStringLiteral(" - fourbar.mlr"))) << item->text().toStdString();
        }
    // The tree shows the four-bar's objects.
    EXPECT_TRUE(treeNames(frame->objectTree()->tree()).contains(QStringLiteral("crankPin")));

    // The project menu's entry of the pendulum brings the pendulum's view to the front.
    for (MekvoraDoc* document : shell->Documents())
        if (document->Manager() == pendulum)
            frame->OnFrameCommand(document->Number());
    QApplication::processEvents();
    EXPECT_EQ(vdManager_5s::Current(), pendulum);
    QMdiSubWindow* active = client->activeSubWindow();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->objectName(), QStringLiteral("ProjectView"));
    emit menu->aboutToShow();
    for (QAction* item : menu->actions())
        if (item->data().toInt() >= 45000 && item->isChecked()) {
            EXPECT_TRUE(item->text().endsWith(QStringLiteral(" - pendulum.mlr"))) << item->text().toStdString();
        }
}
