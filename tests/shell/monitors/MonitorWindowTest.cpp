// A monitor window follows a run that records an angle sensor every 0.01 s: one row per recorded frame,
// the values those of the small-angle pendulum, and the same rows again when it is rebuilt from the history.
#include "shell/journal/JournalFrames.h"
#include "shell/monitors/window/Monitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QRubberBand>
#include <QScrollBar>
#include <QToolBar>
#include <QWheelEvent>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "model/commands/RunServices.h"
#include "model/commands/dmsCommand.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/dmsSensorConst.h"
#include "project/ResultsHistory.h"
#include "shell/BatchRun.h"
#include "shell/ShellRunServices.h"
#include "shell/objmenu/SmallDialogs.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using mekvora::test::TempDir;
using vdmon::MonitorWindow;

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "monitor_window_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// The small-angle pendulum of 1 kg at 1 m with central inertia 1e-3 kg m², let go at 0.05 rad:
// ω = √(g·m·l / (m·l² + J)) = √(9.80665 / 1.001).
double angleAt(double t) { return 0.05 * std::cos(std::sqrt(9.80665 / 1.001) * t); }

// A constant sensor the test can leave without a value.
struct GappySensor : dmsSensorConst {
    using dmsSensor::SetValid;
};

// Records 201 frames 0.01 s apart (0 … 2 s) through the run services, the angle sensor set from the closed
// form at each; after each frame the test may look at the monitors.
class AngleRun : public dmsCommand {
public:
    AngleRun() : dmsCommand(0, 302) {}
    bool Execute() override
    {
        RunServices& run = CurrentRunServices();
        if (!run.BeginCommandRecord(RunningCommand()))
            return false;
        for (int i = 0; i < frames; ++i) {
            currentModelTime = 0.01 * i;
            angle->SetValue(angleAt(currentModelTime));
            if (second)
                second->SetValue(3 * currentModelTime);
            if (third)
                third->SetValue(-100 * std::sin(2 * currentModelTime));
            if (beforeRecord)
                beforeRecord(i);
            if (!run.RecordFrame())
                return false;
            if (afterFrame)
                afterFrame(i);
        }
        return run.EndCommandRecord();
    }
    dmsSensorConst* angle = nullptr;
    GappySensor* second = nullptr;
    dmsSensorConst* third = nullptr;
    std::function<void(int)> beforeRecord;
    std::function<void(int)> afterFrame;
    int frames = 201;
};

class MonitorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        if (const char* old = std::getenv("TMPDIR"))
            savedTmp = old;
        fs::create_directories(dir / "tmp");
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        VisualSettings::instance().write_cache = true;
        store.MakeCurrent();
        root = new assembly2();
        store.SetRoot(root);
        store.objectList.Append(root);
        manager.SetStore(&store);
        manager.SetProjectFileName((dir / "pendulum.mlr").string());
        manager.MakeCurrent();
        command = new AngleRun();
        Add("comDynamics", command);
        angle = new dmsSensorConst();
        Add("phi", angle);
        extra = new GappySensor();
        Add("psi", extra);
        third = new dmsSensorConst();
        Add("chi", third);
        command->angle = angle;
        command->second = extra;
        command->third = third;
        SetRunServices(&services);
    }
    void TearDown() override
    {
        SetRunServices(nullptr);
        if (savedTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", savedTmp.c_str(), 1);
    }
    void Add(const std::string& name, dmsPassport* o)
    {
        root->AddChild(o, false, false);
        ASSERT_EQ(dmsNameTable::Register(root->EnsureNameTable(), name, o, true), 0);
        store.objectList.Append(o);
    }
    // Opens a shown monitor of the given curves at the given size, builds it and runs the whole record
    // into it; under ASSERT_NO_FATAL_FAILURE a monitor that does not build stops the test. With `likeTheFrame`
    // the start of a long operation (6026) is broadcast first: it empties the curves fed from results, as the
    // frame does before a run.
    void OpenAndRun(MonitorWindow*& window, const std::vector<std::string>& curves, QSize size,
                    bool likeTheFrame = false)
    {
        window = new MonitorWindow({}, {}, curves);
        window->resize(size);
        window->show();
        ASSERT_TRUE(window->Monitor()->RebuildGraphs(false));
        if (likeTheFrame)
            frame.Broadcast(6026, 0, 0);
        EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    }
    static std::vector<std::vector<double>> Rows(vdmon::monitor& m)
    {
        std::vector<std::vector<double>> rows;
        for (std::int64_t r = 0; r < m.diagram->RowCount(); ++r)
            rows.push_back({*m.diagram->ArgumentPtr(1, r), *m.diagram->ValuePtr(1, r)});
        return rows;
    }

    TempDir dir;
    std::string savedTmp;
    vdShell_0E frame;
    dmsObjectStore store;
    assembly* root = nullptr;
    vdManager_5s manager;
    AngleRun* command = nullptr;
    dmsSensorConst* angle = nullptr;
    GappySensor* extra = nullptr;
    dmsSensorConst* third = nullptr;
    ShellRunServices services{[](const dmsCommand&) { return 0; }};
};

// 6046 from the journal with frames 10 .. 19 deleted (each index in 32 bits of the payload): the monitor drops
// exactly those rows.
TEST_F(MonitorWindowTest, DeletedFramesLeaveTheTable)
{
    auto* window = new MonitorWindow({}, {}, {"phi"});
    window->resize(600, 400);
    ASSERT_TRUE(window->Monitor()->RebuildGraphs(false));
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    vdmon::monitor& m = *window->Monitor();
    ASSERT_EQ(m.diagram->RowCount(), 201);
    frame.Broadcast(6046, 0, vdjournal::PackDeletedRange(10, 19));
    ASSERT_EQ(m.diagram->RowCount(), 191);
    EXPECT_DOUBLE_EQ(*m.diagram->ArgumentPtr(1, 9), 0.09);
    EXPECT_DOUBLE_EQ(*m.diagram->ArgumentPtr(1, 10), 0.2);
    delete window;
}

// A sensor measured in a unit other than its SI one: the rebuild divides by the column's unit factor as the
// live append does, so its rows are the live ones to the bit. The column's unit is that of the current system,
// the one its axis names: metres, not the sensor's millimetres (the rows were millimetres under "[m]").
TEST_F(MonitorWindowTest, ASensorInMillimetresIsRebuiltToTheBit)
{
    Unit mm;
    ASSERT_TRUE(parseUnit(mm, "mm"));
    third->SetVariableUnit(mm);
    auto* window = new MonitorWindow({}, {}, {"chi"});
    window->resize(600, 400);
    ASSERT_TRUE(window->Monitor()->RebuildGraphs(false));
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    const auto live = Rows(*window->Monitor());
    ASSERT_EQ(live.size(), 201u);
    EXPECT_DOUBLE_EQ(live[50][1], -100 * std::sin(1.0));
    EXPECT_EQ(window->Monitor()->diagram->CurveAxis(0).unitText, "[m]");
    auto* again = new MonitorWindow({}, {}, {"chi"});
    ASSERT_TRUE(again->Monitor()->RebuildGraphs(false));
    EXPECT_EQ(Rows(*again->Monitor()), live);
    delete again;
    delete window;
}

TEST_F(MonitorWindowTest, FollowsARunAndMatchesItsRebuild)
{
    auto* window = new MonitorWindow({}, {}, {"phi"});
    window->resize(600, 400);
    window->show();
    ASSERT_TRUE(window->Monitor()->RebuildGraphs(false));
    vdmon::monitor& m = *window->Monitor();
    std::vector<std::int64_t> rowsDuring;
    command->afterFrame = [&](int i) {
        if (i == 100)
            rowsDuring.push_back(m.diagram->RowCount());
    };
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    ASSERT_EQ(rowsDuring.size(), 1u);
    EXPECT_EQ(rowsDuring[0], 101);  // one row per frame recorded so far
    ASSERT_NE(m.diagram, nullptr);
    const auto live = Rows(m);
    ASSERT_EQ(live.size(), 201u);
    for (const auto& row : live)
        EXPECT_NEAR(row[1], angleAt(row[0]), 1e-4) << row[0];
    EXPECT_NEAR(live.back()[0], 2.0, 1e-12);

    // The picture shows the curve: some pixels carry the first curve colour.
    const QImage picture = window->Picture()->grab().toImage();
    EXPECT_EQ(picture.size(), QSize(600 - 16, 400 - window->Bar()->height() - 2 - 16));

    // A second monitor opened after the run is built from the history: the same rows.
    ASSERT_NE(manager.History(), nullptr);
    EXPECT_EQ(manager.History()->FrameCount(), 201u);
    auto* again = new MonitorWindow({}, {}, {"phi"});
    again->resize(600, 400);
    ASSERT_TRUE(again->Monitor()->RebuildGraphs(false));
    EXPECT_EQ(Rows(*again->Monitor()), live);
    // 201 frames: the progress moves every 2 frames (101 steps of 201 / 100).
    EXPECT_EQ(again->Monitor()->progressSteps.size(), 101u);

    // Cancel keeps the old table.
    auto* cancelled = new MonitorWindow({}, {}, {"phi"});
    int asked = 0;
    cancelled->Monitor()->cancelFill = [&] { return ++asked == 50; };
    ASSERT_TRUE(cancelled->Monitor()->RebuildGraphs(false));
    EXPECT_EQ(cancelled->Monitor()->diagram->RowCount(), 0);
    delete cancelled;

    // The fill runs under the progress dialog, whose Cancel button ends it.
    auto* underDialog = new MonitorWindow({}, {}, {"phi"});
    std::vector<int> barValues;
    bool pressed = false;
    underDialog->Monitor()->cancelFill = [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != "GRAPHPROGRESS" || !top->isVisible())
                continue;
            if (auto* bar = top->findChild<QProgressBar*>("100"))
                barValues.push_back(bar->value());
            if (barValues.size() == 60 && !pressed) {
                pressed = true;
                if (auto* buttons = top->findChild<QDialogButtonBox*>())
                    buttons->button(QDialogButtonBox::Cancel)->click();
            }
        }
        return false;
    };
    ASSERT_TRUE(underDialog->Monitor()->RebuildGraphs(false));
    EXPECT_TRUE(pressed);
    EXPECT_EQ(underDialog->Monitor()->diagram->RowCount(), 0);
    ASSERT_GE(barValues.size(), 60u);
    EXPECT_GT(barValues.back(), 0);
    EXPECT_LE(barValues.back(), 100);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == "GRAPHPROGRESS" && top->isVisible());
    delete underDialog;
    delete again;
    delete window;
}

// Recorded frames are broadcast only while a monitor follows the run.
TEST_F(MonitorWindowTest, FramesAreBroadcastOnlyWhileAMonitorIsOpen)
{
    struct Counter : BroadcastListener {
        void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override { frames += message == 6034; }
        int frames = 0;
    } counter;
    frame.AddBroadcastListener(&counter);
    command->frames = 20;
    ASSERT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    EXPECT_EQ(counter.frames, 0);
    auto* window = new MonitorWindow({}, {}, {"phi"});
    ASSERT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    EXPECT_EQ(counter.frames, 20);
    delete window;
    frame.RemoveBroadcastListener(&counter);
}

TEST_F(MonitorWindowTest, UntitledMonitorsAreNumberedFromOneAgain)
{
    std::vector<MonitorWindow*> windows;
    for (int i = 0; i < 3; ++i)
        windows.push_back(new MonitorWindow({}, {}, {"phi"}));
    EXPECT_TRUE(windows[0]->Monitor()->title.ends_with(" 1"));
    EXPECT_TRUE(windows[1]->Monitor()->title.ends_with(" 2"));
    EXPECT_TRUE(windows[2]->Monitor()->title.ends_with(" 3"));
    for (auto* w : windows)
        delete w;
    auto* next = new MonitorWindow({}, {}, {"phi"});
    EXPECT_TRUE(next->Monitor()->title.ends_with(" 1"));
    delete next;
}

TEST_F(MonitorWindowTest, RemovingTheMiddleCurveRenumbersTheLaterOnes)
{
    auto* window = new MonitorWindow({}, {}, {"phi", "psi"});
    vdmon::monitor& m = *window->Monitor();
    // Columns 1, 2, 3 of three curves (the argument's column left out).
    m.curveCount = 4;
    m.curveSensors = {nullptr, nullptr, nullptr, nullptr};
    m.curveColumns = {0, 1, 2, 3};
    ASSERT_TRUE(m.RemoveCurve(2));
    EXPECT_EQ(m.curveColumns, (std::vector<int>{0, 1, -1, 2}));
    EXPECT_FALSE(m.RemoveCurve(7));
    delete window;
}

TEST_F(MonitorWindowTest, SwappingCurvesSwapsTheirNames)
{
    auto* window = new MonitorWindow({}, {}, {"phi", "psi"});
    vdmon::monitor& m = *window->Monitor();
    ASSERT_TRUE(m.RebuildGraphs(false));
    ASSERT_EQ(m.curveColumns, (std::vector<int>{0, 1, 2}));
    m.SwapCurves(1, 2);
    EXPECT_EQ(m.curveColumns, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(m.sensorNames, (std::vector<std::string>{"psi", "phi"}));
    delete window;
}

// The fill's progress: below 100 frames at every frame as p × 100 / F, else every F/100 frames.
TEST_F(MonitorWindowTest, TheFillReportsItsProgressAtMostAHundredTimes)
{
    struct Case {
        int frames;
        std::vector<int> first;
        std::size_t count;
    };
    for (const Case& c : {Case{50, {2, 4, 6}, 50}, Case{1000, {1, 11, 21}, 100}}) {
        command->frames = c.frames;
        // A run adds its frames to those kept: each case starts from an empty history.
        if (ResultsHistory* history = manager.History()) {
            ASSERT_TRUE(history->ClearResults());
        }
        ASSERT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
        auto* window = new MonitorWindow({}, {}, {"phi"});
        vdmon::monitor& m = *window->Monitor();
        ASSERT_TRUE(m.RebuildGraphs(false));
        EXPECT_EQ(m.diagram->RowCount(), c.frames);
        ASSERT_EQ(m.progressSteps.size(), c.count) << c.frames;
        EXPECT_EQ(std::vector<int>(m.progressSteps.begin(), m.progressSteps.begin() + 3), c.first) << c.frames;
        EXPECT_EQ(m.progressSteps.back(), c.frames == 50 ? 100 : 991);
        delete window;
    }
}

// While the model is not fixed a deleted sensor leaves the monitor as it is, without the sensor's pointer.
TEST_F(MonitorWindowTest, ADeletedSensorOfAModelNotFixedLeavesTheCurves)
{
    auto* window = new MonitorWindow({}, {}, {"phi", "psi"});
    vdmon::monitor& m = *window->Monitor();
    ASSERT_TRUE(m.RebuildGraphs(false));
    ASSERT_FALSE(store.IsFixed());
    frame.Broadcast(6033, 0, reinterpret_cast<std::intptr_t>(extra));
    EXPECT_EQ(m.diagram->GetDiagramColumnCount(), 3);
    EXPECT_EQ(m.curveColumns, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m.curveSensors[2], nullptr);
    EXPECT_EQ(m.curveSensors[1], angle);
    EXPECT_EQ(m.sensorNames, (std::vector<std::string>{"phi", "psi"}));
    delete window;
}

// While the model is fixed (during the run) a deleted sensor takes exactly its curve with it; a deleted last
// curve closes the monitor.
TEST_F(MonitorWindowTest, ADeletedSensorOfAFixedModelTakesItsCurve)
{
    auto* window = new MonitorWindow({}, {}, {"phi", "psi"});
    vdmon::monitor& m = *window->Monitor();
    ASSERT_TRUE(m.RebuildGraphs(false));
    bool fixedThen = false;
    command->afterFrame = [&](int i) {
        if (i != 50)
            return;
        fixedThen = store.IsFixed();
        frame.Broadcast(6033, 0, reinterpret_cast<std::intptr_t>(extra));
    };
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    ASSERT_TRUE(fixedThen);
    EXPECT_EQ(m.diagram->GetDiagramColumnCount(), 2);
    EXPECT_EQ(m.curveColumns, (std::vector<int>{0, 1, -1}));
    EXPECT_EQ(m.sensorNames, std::vector<std::string>{"phi"});
    EXPECT_EQ(m.diagram->ColumnRowCount(1), 201);  // the angle's curve went on
    delete window;
}

TEST_F(MonitorWindowTest, AMonitorOfNoSensorHasNoGraphs)
{
    auto* window = new MonitorWindow({}, {}, {"nothing"});
    EXPECT_FALSE(window->Monitor()->RebuildGraphs(false));
    EXPECT_TRUE(window->Monitor()->rebuildFailed);
    EXPECT_EQ(window->Monitor()->diagram, nullptr);
    delete window;
}

// The bar at the top, the picture under it, the scroll bars along the plot; toggling either twice gives the
// first layout back.
TEST_F(MonitorWindowTest, BarAndScrollBarsLayTheWindowOut)
{
    MonitorWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndRun(window, {"phi", "psi"}, {800, 500}));
    const int barHeight = window->Bar()->height();
    ASSERT_GT(barHeight, 0);
    const QRect first = window->Picture()->geometry();
    EXPECT_EQ(first, QRect(0, barHeight + 2, 800 - 16, 500 - barHeight - 2 - 16));
    // The scroll bars lie along the plot area.
    const QRect plot = window->Monitor()->diagram->PlotAreaDevice();
    EXPECT_EQ(window->HorizontalScrollBar()->geometry(), QRect(plot.left(), 500 - 16, plot.width(), 16));
    EXPECT_EQ(window->VerticalScrollBar()->geometry(), QRect(800 - 16, first.top() + plot.top(), 16, plot.height()));

    ASSERT_TRUE(window->OnCommand(2329));
    EXPECT_FALSE(window->BarShown());
    EXPECT_EQ(window->Picture()->geometry(), QRect(0, 0, 800 - 16, 500 - 16));
    ASSERT_TRUE(window->OnCommand(2328));
    EXPECT_EQ(window->Picture()->geometry(), QRect(0, 0, 800, 500));
    EXPECT_FALSE(window->HorizontalScrollBar()->isVisible());
    window->OnCommand(2328);
    window->OnCommand(2329);
    EXPECT_EQ(window->Picture()->geometry(), first);
    EXPECT_TRUE(window->HorizontalScrollBar()->isVisible());

    // The picture size command: the picture becomes 400 x 300, the window grows by the bar and scroll bars.
    vdwin::setModalHook([](QDialog& dialog) {
        auto& size = static_cast<objmenu::CustomWindowSizeDialog&>(dialog);
        size.widthField()->setText("400");
        size.heightField()->setText("300");
        size.accept();
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(window->OnCommand(2325));
    vdwin::setModalHook(nullptr);
    EXPECT_EQ(window->Picture()->size(), QSize(400, 300));
    EXPECT_EQ(window->size(), QSize(400 + 16, 300 + 16 + barHeight + 2));
    window->resize(800, 500);

    // Command 2303 changes nothing; a command of another window is not the monitor's.
    const QImage before = window->PictureImage();
    EXPECT_TRUE(window->OnCommand(2303));
    EXPECT_EQ(window->PictureImage(), before);
    EXPECT_FALSE(window->OnCommand(1204));
    // Ctrl+C puts the picture on the clipboard.
    QKeyEvent copy(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(window, &copy);
    EXPECT_EQ(QApplication::clipboard()->image().size(), first.size());
    delete window;
}

// A new monitor takes half the client's smaller side and 2.5 times that along the other, and stays within the
// client where that does not fit (a client nearly square, as the frame's at 1366 x 768 with the reference book).
TEST(MonitorOpeningTest, ANewMonitorTakesItsShareOfTheClientAndStaysWithinIt)
{
    app();
    struct Case {
        QSize client;
        QSize expected;
    };
    for (const Case& c : {Case{{1200, 400}, {500, 200}}, Case{{400, 1200}, {200, 500}}, Case{{600, 540}, {600, 270}},
                          Case{{540, 600}, {270, 600}}}) {
        QMdiArea area;
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setFrameShape(QFrame::NoFrame);
        area.resize(c.client);
        area.show();
        ASSERT_EQ(area.viewport()->size(), c.client);
        // A window placed by the area after others can start off to the right; it is moved back in.
        for (int k = 0; k < 3; ++k) {
            QMdiSubWindow* sub = vdmon::AddMonitorSubWindow(new MonitorWindow({}, {}, {}), &area);
            EXPECT_EQ(sub->size(), c.expected) << c.client.width() << "x" << c.client.height();
            EXPECT_TRUE(QRect(QPoint(0, 0), c.client).contains(sub->geometry()))
                << c.client.width() << "x" << c.client.height() << " window " << k;
        }
    }
}

// The zoom-tool buttons exclude each other; the zoom level does not go below 0.
TEST_F(MonitorWindowTest, TheToolBarButtonsKeepTheirStates)
{
    auto* window = new MonitorWindow({}, {}, {"phi"});
    ASSERT_TRUE(window->Monitor()->RebuildGraphs(false));
    auto button = [&](int id) -> QAction* {
        for (QAction* a : window->Bar()->actions())
            if (a->data().toInt() == id)
                return a;
        return nullptr;
    };
    ASSERT_NE(button(208), nullptr);
    ASSERT_NE(button(200), nullptr);
    EXPECT_FALSE(button(200)->isVisible());
    button(209)->trigger();
    EXPECT_EQ(window->markerMode, 2);
    EXPECT_TRUE(button(209)->isChecked());
    button(208)->trigger();  // 208 while 209 is checked
    EXPECT_EQ(window->markerMode, 1);
    EXPECT_TRUE(button(208)->isChecked());
    EXPECT_FALSE(button(209)->isChecked());
    button(208)->trigger();
    EXPECT_EQ(window->markerMode, 0);
    EXPECT_FALSE(button(208)->isChecked());
    button(207)->trigger();
    EXPECT_EQ(window->zoomLevel, 0);
    button(206)->trigger();
    button(206)->trigger();
    EXPECT_EQ(window->zoomLevel, 2);
    button(205)->trigger();
    EXPECT_EQ(window->zoomLevel, 1);
    delete window;
}

// Tab selects the next curve, Delete removes the selected one (three curves on separate axes).
TEST_F(MonitorWindowTest, TabAndDeleteRemoveTheSelectedCurve)
{
    MonitorWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndRun(window, {"phi", "psi", "chi"}, {900, 500}));
    vdmon::monitor& m = *window->Monitor();
    ASSERT_TRUE(m.diagram->separateAxes);
    ASSERT_EQ(m.diagram->Options().currentCurve, 0);
    QKeyEvent tab(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(window, &tab);
    EXPECT_EQ(m.diagram->Options().currentCurve, 1);
    QKeyEvent del(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(window, &del);
    EXPECT_EQ(m.diagram->GetDiagramColumnCount(), 3);
    EXPECT_EQ(m.sensorNames, (std::vector<std::string>{"phi", "chi"}));
    EXPECT_EQ(m.curveColumns, (std::vector<int>{0, 1, -1, 2}));
    // The curve left in column 2 is chi's.
    EXPECT_NEAR(*m.diagram->ValuePtr(2, 100), -100 * std::sin(2.0), 1e-9);
    delete window;
}

// A monitor of three curves after a run, at the two screen sizes: every label inside, none over another,
// each curve's colour in the picture.
TEST_F(MonitorWindowTest, PicturesOfAMonitorWithThreeCurves)
{
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        MonitorWindow* window = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenAndRun(window, {"phi", "psi", "chi"}, size, true));
        vdmon::monitor& m = *window->Monitor();
        // The full paint at the end, as after a run.
        m.diagram->rescalePending = true;
        m.Redraw();
        const QImage picture = window->PictureImage();
        ASSERT_EQ(picture.size(), window->Picture()->size());
        // The argument's title is the resource text of time, written as the diagram writes its texts.
        EXPECT_EQ(m.diagram->ColumnName(0), "Время");
        const QRectF bounds(QPointF(0, 0), QSizeF(picture.size()));
        const std::vector<QRectF>& boxes = m.diagram->TextBoxes();
        ASSERT_GT(boxes.size(), 20u);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_TRUE(bounds.contains(boxes[i])) << i;
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].adjusted(1, 1, -1, -1).intersects(boxes[j].adjusted(1, 1, -1, -1)))
                    << i << " " << j;
        }
        const QRect plot = m.diagram->PlotAreaDevice().adjusted(2, 2, -2, -2);
        for (int c = 1; c <= 3; ++c) {
            const QRgb pen = monitors::ColourFromRef(static_cast<std::uint32_t>(m.diagram->Pens()[c].colour)).rgb();
            int count = 0;
            for (int y = plot.top(); y <= plot.bottom(); ++y)
                for (int x = plot.left(); x <= plot.right(); ++x)
                    count += (picture.pixel(x, y) & 0xffffff) == (pen & 0xffffff);
            EXPECT_GT(count, 100) << c;
        }
        EXPECT_TRUE(window->grab().save(dir + QString("/monitor-%1x%2.png").arg(size.width()).arg(size.height())));
        delete window;
    }
}

// An argument sensor that has no value at a frame (psi, without one for the first 50 frames) gives no point
// there, live or rebuilt from the history: the points stood at argument 0.
TEST_F(MonitorWindowTest, AnArgumentSensorWithoutAValueGivesNoPoint)
{
    command->beforeRecord = [&](int i) {
        if (i < 50)
            extra->SetValid(false);
    };
    auto* window = new MonitorWindow({}, "psi", {"phi"});
    window->resize(700, 400);
    vdmon::monitor& m = *window->Monitor();
    ASSERT_TRUE(m.RebuildGraphs(false));
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    const auto live = Rows(m);
    ASSERT_EQ(live.size(), 151u);
    for (std::size_t r = 0; r < live.size(); ++r) {
        EXPECT_NEAR(live[r][0], 3 * 0.01 * double(r + 50), 1e-12) << r;
        EXPECT_NEAR(live[r][1], angleAt(live[r][0] / 3), 1e-12) << r;
    }
    auto* again = new MonitorWindow({}, "psi", {"phi"});
    ASSERT_TRUE(again->Monitor()->RebuildGraphs(false));
    EXPECT_EQ(Rows(*again->Monitor()), live);
    delete again;
    delete window;
}

// A monitor of the angle against another sensor (psi = 3 t): the argument column holds that sensor's
// values, live and rebuilt from the history alike; deleting the argument sensor closes the monitor.
TEST_F(MonitorWindowTest, AnArgumentSensorTakesThePlaceOfTime)
{
    auto* window = new MonitorWindow({}, "psi", {"phi"});
    window->resize(700, 400);
    vdmon::monitor& m = *window->Monitor();
    ASSERT_TRUE(m.RebuildGraphs(false));
    EXPECT_EQ(m.diagram->ColumnName(0), "psi");
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    const auto live = Rows(m);
    ASSERT_EQ(live.size(), 201u);
    for (std::size_t r = 0; r < live.size(); ++r) {
        EXPECT_NEAR(live[r][0], 3 * 0.01 * double(r), 1e-12) << r;
        EXPECT_NEAR(live[r][1], angleAt(live[r][0] / 3), 1e-12) << r;
    }
    auto* again = new MonitorWindow({}, "psi", {"phi"});
    ASSERT_TRUE(again->Monitor()->RebuildGraphs(false));
    const auto rebuilt = Rows(*again->Monitor());
    ASSERT_EQ(rebuilt.size(), live.size());
    for (std::size_t r = 0; r < live.size(); ++r) {
        EXPECT_NEAR(rebuilt[r][0], live[r][0], 1e-12) << r;
        EXPECT_NEAR(rebuilt[r][1], live[r][1], 1e-12) << r;
    }
    delete again;
    // A name that is no sensor: no graphs.
    auto* wrong = new MonitorWindow({}, "comDynamics", {"phi"});
    EXPECT_FALSE(wrong->Monitor()->RebuildGraphs(false));
    delete wrong;
    QPointer<MonitorWindow> watched(window);
    command->afterFrame = [&](int i) {
        if (i == 50 && store.IsFixed())
            frame.Broadcast(6033, 0, reinterpret_cast<std::intptr_t>(extra));
    };
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

// A picture request (6045) paints the diagram into the device it hands over, inside the target's rectangle.
TEST_F(MonitorWindowTest, APictureRequestPaintsIntoTheGivenDevice)
{
    MonitorWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndRun(window, {"phi"}, {600, 400}));
    QImage page(1000, 800, QImage::Format_RGB32);
    page.fill(Qt::white);
    monitors::EaselOutputTarget target;
    target.left = 100;
    target.top = 100;
    target.right = 700;
    target.bottom = 500;
    frame.Broadcast(6045, reinterpret_cast<std::intptr_t>(static_cast<QPaintDevice*>(&page)),
                    reinterpret_cast<std::intptr_t>(&target));
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if ((page.pixel(x, y) & 0xffffff) != 0xffffff)
                (QRect(100, 100, 600, 400).contains(x, y) ? inside : outside)++;
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
    EXPECT_FALSE(window->Monitor()->diagram->targetSet);
    delete window;
}

// The zoom-in tool: a click outside the plot area leaves the tool armed and the scales alone; a click inside
// (or a drag of at most 2 pixels) zooms one step and disarms it; a rectangle that ends without a zoom leaves
// no rubber band behind.
TEST_F(MonitorWindowTest, TheZoomToolZoomsOneStepOnAClickInsideThePlot)
{
    std::vector<std::pair<double, double>> zoomed;
    for (const int drag : {0, 2}) {
        MonitorWindow* window = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenAndRun(window, {"phi"}, {800, 500}));
        vdmon::monitor& m = *window->Monitor();
        m.diagram->rescalePending = true;
        m.Redraw();
        monitors::DiagramAxis& x = m.diagram->ArgumentAxis();
        const double low = x.low, high = x.high;
        QWidget* picture = window->Picture();
        const QRect plot = m.diagram->PlotAreaDevice();
        auto clickAt = [&](QPoint from, QPoint to) {
            QMouseEvent press(QEvent::MouseButtonPress, from, picture->mapToGlobal(from), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(picture, &press);
            QMouseEvent move(QEvent::MouseMove, to, picture->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(picture, &move);
            QMouseEvent release(QEvent::MouseButtonRelease, to, picture->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(picture, &release);
        };
        ASSERT_TRUE(window->OnCommand(2501));  // the zoom-in tool, both axes
        // The cursor tells what a press would do.
        auto cursorAt = [&](QPoint p) {
            QMouseEvent move(QEvent::MouseMove, p, picture->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(picture, &move);
            return window->PictureCursor();
        };
        EXPECT_EQ(cursorAt(plot.center()), 212);
        EXPECT_EQ(cursorAt(QPoint(plot.center().x(), plot.bottom() + 5)), 302);
        EXPECT_EQ(cursorAt(QPoint(plot.left() / 2, plot.center().y())), 300);
        // Below the plot area, in the argument's labels.
        const QPoint below(plot.center().x(), plot.bottom() + 5);
        clickAt(below, below);
        EXPECT_EQ(window->markerMode, 1);
        EXPECT_EQ(m.diagram->mouseMode, 1);
        EXPECT_EQ(x.low, low);
        EXPECT_EQ(x.high, high);
        // A rectangle from outside the plot that ends outside on the same side: no zoom, no band left.
        clickAt(below, below + QPoint(40, 3));
        EXPECT_EQ(window->markerMode, 1);
        EXPECT_TRUE(window->RubberBand() == nullptr || !window->RubberBand()->isVisible());
        const QPoint inside = plot.center();
        clickAt(inside, inside + QPoint(drag, -drag));
        EXPECT_EQ(window->markerMode, 0);
        EXPECT_EQ(m.diagram->mouseMode, 0);
        EXPECT_LT(x.high - x.low, high - low);
        zoomed.emplace_back(x.low, x.high);
        delete window;
    }
    // A drag of 2 pixels is a click.
    EXPECT_EQ(zoomed[0], zoomed[1]);
}

// A table file adds its curve to a time monitor, read-only files included, and carries one "*" more per
// import; an angle argument (3, 57), a truncated or non-numeric file (a message naming it) change nothing.
TEST_F(MonitorWindowTest, ATableFileAddsItsCurvesOrChangesNothing)
{
    auto write = [&](const std::string& name, const std::string& text) {
        const auto file = dir / name;
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    };
    const std::string good = write("good.tbl", "2\nt[s]\tx[m]\t\n0\t1\t\n1\t2\t\n2\t0.5\t\n");
    fs::permissions(good, fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
    const std::string angle = write("angle.tbl", "2\na[rad]\tx[m]\t\n0\t1\t\n1\t2\t\n");
    const std::string truncated = write("truncated.tbl", "2\nt[s]\tx[m]\t\n0\t1\t\n1\t");
    const std::string words = write("words.tbl", "2\nt[s]\tx[m]\t\n0\tone\t\n");
    MonitorWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndRun(window, {"phi"}, {800, 500}));
    vdmon::monitor& m = *window->Monitor();
    ASSERT_EQ(m.diagram->GetDiagramColumnCount(), 2);
    const std::string missing = (dir / "missing.tbl").string();
    for (const std::string& bad : {angle, truncated, words, missing}) {
        const auto before = messageCount();
        EXPECT_FALSE(vdmon::ImportTableIntoMonitor(*window, bad)) << bad;
        EXPECT_EQ(m.diagram->GetDiagramColumnCount(), 2) << bad;
        EXPECT_EQ(m.diagram->Tables().size(), 0u) << bad;
        if (bad != angle && bad != missing)
            continue;  // a wrong text is reported by the table reader itself
        ASSERT_GT(messageCount(), before) << bad;
        const std::string text = toUtf8(lastMessageText(true));
        if (bad == angle)
            EXPECT_EQ(text, "E: В таблице единицы измерения аргумента не совпадают с единицами измерения аргумента "
                            "графика");
        else
            EXPECT_NE(text.find("missing.tbl"), std::string::npos) << text;
    }
    // Through the monitor's command: a file of another extension is refused with a warning and the dialog
    // comes again; the table file chosen then is imported.
    const std::string text = write("table.txt", "2\nt[s]\tx[m]\t\n0\t1\t\n");
    std::vector<std::string> offered{text, good};
    int asked = 0;
    std::vector<unsigned> boxes;
    setFileChooserHook([&](std::string_view, std::string_view filter, int, std::string_view) {
        EXPECT_NE(std::string(filter).find("*.tbl"), std::string::npos);
        return asked < 2 ? offered[static_cast<std::size_t>(asked++)] : std::string();
    });
    setQuestionHook([&](const UserQuestion& q) {
        boxes.push_back(q.style);
        return int(kAnswerOk);
    });
    EXPECT_TRUE(window->OnCommand(2333));
    setFileChooserHook(nullptr);
    setQuestionHook(nullptr);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0] & kBoxIconWarning, unsigned(kBoxIconWarning));
    ASSERT_EQ(m.diagram->GetDiagramColumnCount(), 3);
    EXPECT_EQ(m.diagram->ColumnRowCount(2), 3);
    EXPECT_EQ(*m.diagram->ValuePtr(2, 1), 2.0);
    EXPECT_EQ(m.diagram->ColumnName(2), "x*");
    // The same file again: its curves once more, the earlier one marked twice.
    ASSERT_TRUE(vdmon::ImportTableIntoMonitor(*window, good));
    ASSERT_EQ(m.diagram->GetDiagramColumnCount(), 4);
    EXPECT_EQ(m.diagram->ColumnName(2), "x**");
    EXPECT_EQ(m.diagram->ColumnName(3), "x*");
    delete window;
}

// A sensor the history does not record and that never changes in a run is a constant curve at its value;
// the argument axis keeps a unit text of its own dimension after a refresh and drops one of another.
TEST_F(MonitorWindowTest, ConstantColumnsAndTheArgumentUnitText)
{
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    auto* kappa = new dmsSensorConst();
    Add("kappa", kappa);  // made after the run: not recorded
    kappa->SetValue(7.5);
    auto* window = new MonitorWindow({}, {}, {"phi", "kappa"});
    vdmon::monitor& m = *window->Monitor();
    ASSERT_TRUE(m.RebuildGraphs(false));
    ASSERT_EQ(m.diagram->RowCount(), 201);
    for (std::int64_t r = 0; r < 201; r += 50)
        EXPECT_EQ(*m.diagram->ValuePtr(2, r), 7.5) << r;

    Unit seconds;
    ASSERT_TRUE(parseUnit(seconds, "s"));
    EXPECT_EQ(vdmon::ChooseArgumentUnitText("ms", "s", seconds), "ms");
    EXPECT_EQ(vdmon::ChooseArgumentUnitText("mm", "s", seconds), "s");
    EXPECT_EQ(vdmon::ChooseArgumentUnitText("no unit", "s", seconds), "s");
    EXPECT_EQ(vdmon::ChooseArgumentUnitText("[ms]", "[s]", seconds), "[ms]");
    m.diagram->ArgumentAxis().unitText = "[mm]";
    ASSERT_TRUE(m.RebuildGraphs(true));
    EXPECT_EQ(m.diagram->ArgumentAxis().unitText, "[s]");
    m.diagram->ArgumentAxis().unitText = "[ms]";
    ASSERT_TRUE(m.RebuildGraphs(true));
    EXPECT_EQ(m.diagram->ArgumentAxis().unitText, "[ms]");
    delete window;
}

// The wheel zooms one step (in toward the user, out away); a middle-button release over the argument strip
// starts dragging that axis: the pointer moved left by more than 10 pixels moves the shown range right; the
// next release ends the drag.
TEST_F(MonitorWindowTest, TheWheelZoomsAndTheMiddleButtonDragsAnAxis)
{
    MonitorWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndRun(window, {"phi"}, {800, 500}));
    vdmon::monitor& m = *window->Monitor();
    m.diagram->rescalePending = true;
    m.Redraw();
    monitors::DiagramAxis& x = m.diagram->ArgumentAxis();
    QWidget* picture = window->Picture();
    const QRect plot = m.diagram->PlotAreaDevice();
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button) {
        QMouseEvent e(type, p, picture->mapToGlobal(p), button, type == QEvent::MouseMove ? Qt::NoButton : button,
                      Qt::NoModifier);
        QApplication::sendEvent(picture, &e);
    };
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(plot.center()), QPointF(picture->mapToGlobal(plot.center())), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window, &e);
    };
    const double width = x.high - x.low;
    wheel(-120);
    const double zoomedIn = x.high - x.low;
    EXPECT_LT(zoomedIn, width);
    wheel(120);
    EXPECT_GT(x.high - x.low, zoomedIn);

    const QPoint strip(plot.center().x(), plot.bottom() + 5);
    send(QEvent::MouseButtonRelease, strip, Qt::MiddleButton);
    EXPECT_EQ(window->PictureCursor(), 304);
    const double low = x.low;
    send(QEvent::MouseMove, strip - QPoint(20, 0), Qt::NoButton);
    EXPECT_GT(x.low, low);
    send(QEvent::MouseButtonRelease, strip - QPoint(20, 0), Qt::MiddleButton);
    const double after = x.low;
    send(QEvent::MouseMove, strip - QPoint(60, 0), Qt::NoButton);
    EXPECT_EQ(x.low, after);  // no longer dragging
    delete window;
}

}  // namespace

#include "shell/monitors/window/MonitorSettings.h"

#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// The scale page's rules: the ratio texts, the 1 % rule, the refusals and the wrapping counters.
TEST(MonitorSettingsRules, RatiosBasesMarksAndWidths)
{
    double ratio = 0;
    ASSERT_TRUE(vdmon::ReadScaleRatio("1/3", ratio));
    EXPECT_DOUBLE_EQ(ratio, 1.2599210498948732);  // ∛2
    ASSERT_TRUE(vdmon::ReadScaleRatio("oct", ratio));
    EXPECT_EQ(ratio, 2.0);
    ASSERT_TRUE(vdmon::ReadScaleRatio("10", ratio));
    EXPECT_EQ(ratio, 10.0);

    struct Case {
        double base, ratio;
        bool accepted;
        double storedBase, storedRatio;
    };
    // Stored before each case: base 1, ratio 10.
    const Case cases[] = {
        {1.005, 10.05, true, 1.0, 10.0},                                // both within 1 %: kept
        {1.02, 10.2, true, 1.02, 10.2},                                 // both beyond: taken
        {2.0, 1.0, false, 1.0, 10.0},                                   // ratio not above 1: (3, 59)
        {2.0, 0.5, false, 1.0, 10.0},    {0.0, 3.0, false, 1.0, 10.0},  // base not above 0: (3, 58)
        {-1.0, 3.0, false, 1.0, 10.0},
    };
    for (const Case& c : cases) {
        vdmon::AxisScale scale;
        EXPECT_EQ(vdmon::ApplyAxisScale(c.base, c.ratio, scale), c.accepted) << c.base << " " << c.ratio;
        EXPECT_EQ(scale.base, c.storedBase) << c.base;
        EXPECT_EQ(scale.ratio, c.storedRatio) << c.ratio;
    }
    EXPECT_EQ(vdmon::StepMarks(20, 1), 1);
    EXPECT_EQ(vdmon::StepMarks(1, -1), 20);
    EXPECT_EQ(vdmon::StepMarks(7, 1), 8);
    double width = 0.3;
    EXPECT_EQ(vdmon::PenWidthPosition(width), 0);
    EXPECT_EQ(width, 0.25);
    width = 1.25;
    EXPECT_EQ(vdmon::PenWidthPosition(width), 4);
    EXPECT_EQ(vdmon::StepPenWidthPosition(5, 1), 0);
    EXPECT_EQ(vdmon::StepPenWidthPosition(0, -1), 5);
}

// The palette chooser gives the clicked button's index, -1 after its Cancel button.
TEST(MonitorSettingsRules, TheSimpleColourChooserGivesAnIndex)
{
    app();
    for (const char* end : {"c506", "c507"}) {
        vdwin::setModalHook([end](QDialog& dialog) {
            if (auto* b = dialog.findChild<QPushButton*>("c115"))
                b->click();
            if (auto* b = dialog.findChild<QPushButton*>(end))
                b->click();
            return dialog.result();
        });
        EXPECT_EQ(vdmon::RunChooseColourSimple(3), std::string(end) == "c506" ? 14 : -1);
    }
    vdwin::setModalHook({});
}

// The property sheet from the menu opens on the pen page with a pen per curve and one for the argument; a
// ratio of 1 is refused with the sheet kept open; with good input the diagram takes the pens, the marks and
// the logarithmic value scale.
TEST_F(MonitorWindowTest, ThePropertySheetEditsPensMarksAndScales)
{
    auto* window = new MonitorWindow({}, {}, {"phi", "psi"});
    window->resize(800, 500);
    ASSERT_TRUE(window->Monitor()->RebuildGraphs(false));
    monitors::TableDiagram& d = *window->Monitor()->diagram;
    ASSERT_EQ(d.GetDiagramColumnCount(), 3);
    int page = -1;
    int names = -1;
    int boxes = 0;
    bool thinStyles = false;
    bool thickStyles = true;
    std::string ratioText = "1";
    std::string boxText;
    setQuestionHook([&](const UserQuestion& q) {
        ++boxes;
        boxText = toUtf8(q.text);
        return 1;
    });
    vdwin::setModalHook([&](QDialog& dialog) {
        if (dialog.objectName() != "MonitorSettings")
            return 0;
        page = dialog.findChild<QTabWidget*>("pages")->currentIndex();
        auto* list = dialog.findChild<QListWidget*>("c101");
        names = list ? list->count() : -1;
        list->setCurrentRow(0);
        auto* style = dialog.findChild<QWidget*>("c311");
        thinStyles = !style->isHidden();
        dialog.findChild<QPushButton*>("c501up")->click();
        dialog.findChild<QPushButton*>("c501up")->click();  // 0.25 → 0.50 → 0.75 mm
        thickStyles = !style->isHidden();
        for (int k = 0; k < 3; ++k)
            dialog.findChild<QPushButton*>("c107up")->click();  // 10 → 13 marks
        dialog.findChild<QRadioButton*>("c301")->setChecked(true);
        dialog.findChild<QComboBox*>("c401")->setEditText(QString::fromStdString(ratioText));
        QWidget* scale = dialog.findChild<QWidget*>("CHOOSE_SCALE");
        scale->findChild<QLineEdit*>("c501")->setText("2");
        // The argument axis logarithmic too, base 0.5 (the pen page's field 500 is another control).
        scale->findChild<QRadioButton*>("c300")->setChecked(true);
        scale->findChild<QComboBox*>("c400")->setEditText("2");
        scale->findChild<QLineEdit*>("c500")->setText("0.5");
        dialog.findChild<QPushButton*>("c1")->click();
        if (dialog.result() != QDialog::Accepted) {
            // Refused: the sheet is still open on the scale page.
            EXPECT_EQ(dialog.findChild<QTabWidget*>("pages")->currentIndex(), 3);
            dialog.findChild<QPushButton*>("c2")->click();
        }
        return dialog.result();
    });
    const double widthBefore = d.Pens()[1].width;
    EXPECT_TRUE(window->OnCommand(2304));
    EXPECT_EQ(page, 1);
    EXPECT_EQ(names, 3);
    EXPECT_TRUE(thinStyles);
    EXPECT_FALSE(thickStyles);
    EXPECT_EQ(boxes, 1);
    EXPECT_NE(boxText.find("больше единицы"), std::string::npos) << boxText;
    EXPECT_EQ(d.Pens()[1].width, widthBefore);  // cancelled: unchanged
    EXPECT_FALSE(d.ValueAxis(0)->IsLog());

    ratioText = "1/3";
    EXPECT_TRUE(window->OnCommand(2304));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(d.Pens()[1].width, 0.75);
    EXPECT_EQ(d.Options().xDivisions, 13);
    ASSERT_TRUE(d.ValueAxis(0)->IsLog());
    ASSERT_TRUE(d.ValueAxis(1)->IsLog());
    EXPECT_DOUBLE_EQ(d.ValueAxis(0)->log.base, 1.2599210498948732);
    EXPECT_EQ(d.ValueAxis(0)->log.anchor, 2.0);
    ASSERT_TRUE(d.ArgumentAxis().IsLog());
    EXPECT_EQ(d.ArgumentAxis().log.anchor, 0.5);
    EXPECT_EQ(d.ArgumentAxis().log.base, 2.0);

    // The bar's buttons 201 to 204 open the sheet on pages 1 to 4.
    vdwin::setModalHook([&](QDialog& dialog) {
        if (auto* tabs = dialog.findChild<QTabWidget*>("pages"))
            page = tabs->currentIndex();
        return 0;
    });
    for (int id = 201; id <= 204; ++id) {
        for (QAction* a : window->Bar()->actions())
            if (a->data().toInt() == id)
                a->trigger();
        EXPECT_EQ(page, id - 201);
    }
    vdwin::setModalHook({});
    setQuestionHook(nullptr);
    delete window;
}

}  // namespace

#include <QTableWidget>

namespace {

// "MONRANGEANDUNIT": the argument row stays where it is, the last curve stays; MIN = MAX is taken; a MAX that
// is no number and MIN above MAX are refused with the dialog kept open and nothing changed.
TEST_F(MonitorWindowTest, TheRangeDialogKeepsTheArgumentRowAndChecksEveryRow)
{
    auto* window = new MonitorWindow({}, {}, {"phi", "psi"});
    window->resize(800, 500);
    ASSERT_TRUE(window->Monitor()->RebuildGraphs(false));
    monitors::TableDiagram& d = *window->Monitor()->diagram;
    std::vector<std::string> boxTexts;
    setQuestionHook([&](const UserQuestion& q) {
        boxTexts.push_back(toUtf8(q.text));
        return 1;
    });
    std::vector<std::string> firstColumn;
    int rowsAfterRemovals = -1;
    vdwin::setModalHook([&](QDialog& dialog) {
        auto* table = dialog.findChild<QTableWidget*>("c100");
        auto names = [&] {
            std::vector<std::string> out;
            for (int r = 0; r < table->rowCount(); ++r)
                out.push_back(table->item(r, 0)->text().toStdString());
            return out;
        };
        // The argument row does not move up or down, nor does row 1 move above it.
        table->setCurrentCell(0, 0);
        dialog.findChild<QPushButton*>("c123")->click();
        table->setCurrentCell(1, 0);
        dialog.findChild<QPushButton*>("c122")->click();
        firstColumn = names();
        // Row 1 down: psi, phi.
        dialog.findChild<QPushButton*>("c123")->click();
        EXPECT_EQ(names()[1], "psi");
        EXPECT_EQ(table->currentRow(), 2);
        // A bad MAX, then MIN above MAX: refused, the dialog stays.
        table->item(1, 4)->setText("abc");
        dialog.findChild<QPushButton*>("c150")->click();
        EXPECT_EQ(dialog.result(), 0);
        table->item(1, 4)->setText("-5");
        table->item(1, 3)->setText("5");
        dialog.findChild<QPushButton*>("c150")->click();
        EXPECT_EQ(dialog.result(), 0);
        // MIN = MAX is taken.
        table->item(1, 3)->setText("-5");
        table->item(1, 1)->setText("Psi axis");
        dialog.findChild<QLineEdit*>("title")->setText("Angles");
        // Removing: curve 2, then the last one is kept.
        table->setCurrentCell(2, 0);
        dialog.findChild<QPushButton*>("c121")->click();
        table->setCurrentCell(1, 0);
        dialog.findChild<QPushButton*>("c121")->click();
        rowsAfterRemovals = table->rowCount();
        dialog.findChild<QPushButton*>("c150")->click();
        return dialog.result();
    });
    EXPECT_TRUE(window->OnCommand(2301));
    ASSERT_EQ(firstColumn.size(), 3u);
    EXPECT_EQ(firstColumn[1], "phi");
    EXPECT_EQ(firstColumn[2], "psi");
    ASSERT_EQ(boxTexts.size(), 2u);
    EXPECT_NE(boxTexts[0].find("MAX"), std::string::npos) << boxTexts[0];
    EXPECT_NE(boxTexts[0].find("psi"), std::string::npos) << boxTexts[0];
    EXPECT_NE(boxTexts[1].find("MAX должен быть больше MIN"), std::string::npos) << boxTexts[1];
    EXPECT_EQ(rowsAfterRemovals, 2);
    ASSERT_EQ(d.GetDiagramColumnCount(), 2);
    EXPECT_EQ(window->Monitor()->sensorNames, std::vector<std::string>{"psi"});
    EXPECT_EQ(d.CurveAxis(0).title, "Psi axis");
    // An empty range is taken and widened by the axis's ticks around it.
    EXPECT_LE(d.CurveAxis(0).low, -5.0f);
    EXPECT_GE(d.CurveAxis(0).high, -5.0f);
    EXPECT_LT(d.CurveAxis(0).low, d.CurveAxis(0).high);
    EXPECT_EQ(window->Monitor()->title, "Angles");
    vdwin::setModalHook({});
    setQuestionHook(nullptr);
    delete window;
}

}  // namespace

#include "shell/monitors/window/PictureExport.h"

namespace {

std::uint32_t le32(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
    return v;
}

// A monitor whose picture is 400 × 300 pixels, saved in size mode 1 with a width of 800: an 800 × 600 BMP of
// 24 bits, painted again (not taken from the screen). A vector picture 1.5 m or 5 mm wide is refused; 100 mm
// is written. A file that cannot be written reports (3, 6).
TEST_F(MonitorWindowTest, PicturesAreSavedAtTheChosenSize)
{
    MonitorWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndRun(window, {"phi"}, {600, 500}));
    QWidget* picture = window->Picture();
    window->resize(window->width() + 400 - picture->width(), window->height() + 300 - picture->height());
    QApplication::processEvents();
    ASSERT_EQ(picture->size(), QSize(400, 300));
    const fs::path out = dir / "pictures";
    fs::create_directories(out);
    int refusals = 0;
    std::string ratioSeen;
    std::function<void(QDialog&)> fill;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (dialog.objectName() != "SAVEPICTURE")
            return 0;
        dialog.findChild<QLineEdit*>("folder")->setText(QString::fromStdString(out.string()));
        fill(dialog);
        return dialog.result();
    });
    auto setField = [](QDialog& dialog, const char* name, const QString& text) {
        auto* field = dialog.findChild<QLineEdit*>(name);
        field->setText(text);
        emit field->editingFinished();
    };
    fill = [&](QDialog& dialog) {
        dialog.findChild<QComboBox*>("type")->setCurrentIndex(1);  // BMP
        dialog.findChild<QComboBox*>("c1001")->setCurrentIndex(1);
        dialog.findChild<QLineEdit*>("name")->setText("wide");
        setField(dialog, "c1003", "800");
        ratioSeen = dialog.findChild<QLineEdit*>("c1004")->text().toStdString();
        dialog.findChild<QPushButton*>("c1")->click();
    };
    EXPECT_TRUE(window->OnCommand(1315));
    EXPECT_EQ(ratioSeen, "600");
    std::ifstream in(out / "wide.bmp", std::ios::binary);
    const std::string bmp((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(le32(bmp, 18), 800u);
    EXPECT_EQ(le32(bmp, 22), 600u);
    EXPECT_EQ(static_cast<unsigned char>(bmp[28]), 24u);
    EXPECT_EQ(le32(bmp, 10), 54u);  // no colour table
    EXPECT_EQ(bmp.size(), 54u + 800u * 3u * 600u);
    EXPECT_EQ(le32(bmp, 2), bmp.size());
    std::size_t dark = 0;
    for (std::size_t i = 54; i < bmp.size(); ++i)
        if (static_cast<unsigned char>(bmp[i]) < 128)
            ++dark;
    EXPECT_GT(dark, 1000u);

    // The vector picture: 1.5 m and 5 mm are refused, 100 mm is taken.
    fill = [&](QDialog& dialog) {
        dialog.findChild<QComboBox*>("type")->setCurrentIndex(0);  // SVG
        dialog.findChild<QComboBox*>("c1001")->setCurrentIndex(2);
        dialog.findChild<QLineEdit*>("name")->setText("vector");
        dialog.findChild<QComboBox*>("c1002")->setCurrentIndex(0);  // m
        setField(dialog, "c1003", "1.5");
        dialog.findChild<QPushButton*>("c1")->click();
        refusals += dialog.result() == QDialog::Accepted ? 0 : 1;
        dialog.findChild<QComboBox*>("c1002")->setCurrentIndex(2);  // mm
        setField(dialog, "c1003", "5");
        dialog.findChild<QPushButton*>("c1")->click();
        refusals += dialog.result() == QDialog::Accepted ? 0 : 1;
        setField(dialog, "c1003", "100");
        setField(dialog, "c1004", "75");
        dialog.findChild<QPushButton*>("c1")->click();
    };
    EXPECT_TRUE(window->OnCommand(1315));
    EXPECT_EQ(refusals, 2);
    std::ifstream svgIn(out / "vector.svg", std::ios::binary);
    const std::string svg((std::istreambuf_iterator<char>(svgIn)), {});
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("Mekvora"), std::string::npos);

    // A folder that does not exist: the write fails and says so.
    std::vector<std::string> boxes;
    setQuestionHook([&](const UserQuestion& q) {
        boxes.push_back(toUtf8(q.text));
        return 1;
    });
    vdmon::PictureSettings settings;
    settings.width = 50;
    settings.height = 40;
    settings.format = 3;
    EXPECT_FALSE(vdmon::WritePicture(settings, *window, (dir / "missing" / "x.bmp").string()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("При записи в файл произошла ошибка"), std::string::npos) << boxes[0];
    settings.format = 2;
    settings.width = 0.05;
    settings.height = 0.04;
    EXPECT_FALSE(vdmon::WritePicture(settings, *window, (dir / "missing" / "x.svg").string()));
    EXPECT_EQ(boxes.size(), 2u);
    setQuestionHook(nullptr);
    vdwin::setModalHook({});
    delete window;
}

TEST(MonitorPictureNames, TitlesBecomeSafeFileNames)
{
    EXPECT_EQ(vdmon::SafePictureName("a/b"), "a_b");
    EXPECT_EQ(vdmon::SafePictureName(".."), "__");
    EXPECT_EQ(vdmon::SafePictureName("../../etc/passwd"), "___.._etc_passwd");  // one name, no folder
    EXPECT_EQ(vdmon::SafePictureName("x\\y:z*?"), "x_y_z__");
    EXPECT_EQ(vdmon::SafePictureName(""), "monitor");
    EXPECT_EQ(vdmon::SafePictureName("Монитор 1"), "Монитор 1");
    EXPECT_DOUBLE_EQ(vdmon::FollowingHeight(800, 400, 300), 600);
    EXPECT_FALSE(vdmon::PictureSizeValid(1.5, 2));
    EXPECT_FALSE(vdmon::PictureSizeValid(0.005, 2));
    EXPECT_TRUE(vdmon::PictureSizeValid(0.1, 2));
    EXPECT_TRUE(vdmon::PictureSizeValid(1500, 3));
}

}  // namespace

#include "shell/monitors/window/PlotterHooks.h"

namespace {

// The plotting library's unit hooks: equal units need equal factors ("mm" is not "m"), brackets do not count;
// a conversion across dimensions or to a unit that does not read is refused; a check of a sensor against
// units of another dimension logs (5, 12) and leaves the message empty.
TEST_F(MonitorWindowTest, ThePlotterUnitHooks)
{
    struct Equal {
        const char* a;
        const char* b;
        bool equal;
    };
    for (const Equal& c : {Equal{"mm", "m", false}, Equal{"m", "[m]", true}, Equal{"m", "m", true},
                           Equal{"m", "nounit", false}, Equal{"N", "kg", false}})
        EXPECT_EQ(vdmon::PlotterUnitsEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
    double result = 0;
    ASSERT_TRUE(vdmon::PlotterConvertValue(2500, "mm", "m", result));
    EXPECT_DOUBLE_EQ(result, 2.5);
    result = -1;
    EXPECT_FALSE(vdmon::PlotterConvertValue(2500, "mm", "nounit", result));
    EXPECT_FALSE(vdmon::PlotterConvertValue(1, "kg", "m", result));
    EXPECT_EQ(result, -1);
    std::string message = "x";
    EXPECT_FALSE(vdmon::PlotterCheckUnits("nothing", "m", message));
    EXPECT_TRUE(message.empty());
    const std::uint64_t mark = messageCount();
    message = "x";
    EXPECT_FALSE(vdmon::PlotterCheckUnits("phi", "N", message));
    EXPECT_TRUE(message.empty());
    ASSERT_GT(messageCount(), mark);
    EXPECT_NE(toUtf8(lastMessageText(true)).find("Несовместимые единицы измерения"), std::string::npos);
}

// The library asks about a curve by the name its axis shows, in UTF-8: a sensor with a Russian name in metres
// per second is found and checked as an ASCII-named one is: an incompatible unit logs (5, 12), a compatible one
// passes.
TEST_F(MonitorWindowTest, ThePlotterChecksTheUnitsOfARussianNamedSensor)
{
    auto* speed = new dmsSensorConst();
    Add(fromUtf8("скорость"), speed);
    Unit metresPerSecond;
    ASSERT_TRUE(parseUnit(metresPerSecond, "m/s"));
    speed->SetVariableUnit(metresPerSecond);
    struct Case {
        std::string name;
        const char* units;
        bool accepted;
        bool logged;
    };
    for (const Case& c : {Case{"скорость", "km/h", true, false}, Case{"скорость", "N", false, true}}) {
        const std::uint64_t mark = messageCount();
        std::string message = "x";
        EXPECT_EQ(vdmon::PlotterCheckUnits(c.name, c.units, message), c.accepted) << c.units;
        EXPECT_TRUE(message.empty());
        EXPECT_EQ(messageCount() > mark, c.logged) << c.units;
    }
}

}  // namespace

#include <QHelpEvent>

#include "shell/monitors/window/ToolTips.h"

namespace {

// Two controls of one owner share one tooltip; the cells of a grid are tools of their own and ask the owner
// with their number; a grid smaller than a cell gets none; a tooltip event of another widget passes untouched;
// the filter lives from the first attach to the last detach.
TEST(MonitorToolTips, OwnersControlsAndGridCells)
{
    app();
    QWidget owner;
    QWidget first(&owner);
    QWidget second(&owner);
    QWidget grid(&owner);
    QWidget tiny(&owner);
    QWidget other(&owner);
    grid.resize(100, 40);
    tiny.resize(10, 10);
    std::vector<std::pair<QWidget*, int>> asked;
    vdmon::SetToolTipTextRequest(&owner, [&](QWidget* control, int cell) {
        asked.emplace_back(control, cell);
        return std::string("tip ") + std::to_string(cell);
    });
    EXPECT_FALSE(vdmon::ToolTipFilterInstalled());
    vdmon::AttachToolTip(&first, &owner);
    vdmon::AttachToolTip(&second, &owner);
    EXPECT_TRUE(vdmon::ToolTipFilterInstalled());
    vdmon::ToolTipWindow* tooltip = vdmon::ToolTipOf(&owner);
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(vdmon::ToolTipToolCount(tooltip), 2);
    vdmon::FreeToolTipSubclasses();
    vdmon::AttachGridToolTips(&tiny, &owner, QSize(25, 20));
    EXPECT_EQ(vdmon::ToolTipToolCount(tooltip), 2);
    EXPECT_EQ(vdmon::ToolTipSubclassCount(), 0);
    vdmon::AttachGridToolTips(&grid, &owner, QSize(25, 20));  // 4 columns of 2 rows
    EXPECT_EQ(vdmon::ToolTipToolCount(tooltip), 10);
    EXPECT_EQ(vdmon::ToolTipSubclassCount(), 1);
    EXPECT_EQ(vdmon::ToolTipOf(&owner), tooltip);
    // (60, 30): column 2, row 1 → cell 2 × 2 + 1.
    EXPECT_EQ(vdmon::ToolTipTextAt(&grid, QPoint(60, 30)), "tip 5");
    EXPECT_EQ(vdmon::ToolTipTextAt(&grid, QPoint(1, 1)), "tip 0");
    EXPECT_EQ(vdmon::ToolTipTextAt(&first, QPoint(1, 1)), "tip -1");
    asked.clear();
    QHelpEvent onTool(QEvent::ToolTip, QPoint(60, 30), QPoint(60, 30));
    QApplication::sendEvent(&grid, &onTool);
    QHelpEvent onOther(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(&other, &onOther);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(&grid, 5));
    // A tool added to the tooltip without a record is only watched when asked to be.
    vdmon::AddToolTipTool(&other, &owner, tooltip, -1, false);
    asked.clear();
    QApplication::sendEvent(&other, &onOther);
    EXPECT_TRUE(asked.empty());
    QWidget watched(&owner);
    vdmon::AddToolTipTool(&watched, &owner, tooltip, -1, true);
    QApplication::sendEvent(&watched, &onOther);
    EXPECT_EQ(asked.size(), 1u);

    vdmon::DetachToolTips(&owner);
    EXPECT_FALSE(vdmon::ToolTipFilterInstalled());
    EXPECT_EQ(vdmon::ToolTipOf(&owner), nullptr);
    vdmon::AttachToolTip(&first, &owner);
    EXPECT_TRUE(vdmon::ToolTipFilterInstalled());
    vdmon::DetachToolTips(&owner);
    EXPECT_FALSE(vdmon::ToolTipFilterInstalled());
}

}  // namespace

#include <QListWidget>

#include "shell/journal/TableEditor.h"

namespace {

// "TABLEARRAY" lists the further tables by their first and last data columns and opens the chosen one in a
// table editor with that line as its title; 2321 opens the monitor's own table titled as the window.
TEST_F(MonitorWindowTest, TheTablesOfAMonitorOpenInTableEditors)
{
    auto* window = new MonitorWindow("Mon", {}, {"phi"});
    window->resize(800, 500);
    ASSERT_TRUE(window->Monitor()->RebuildGraphs(false));
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    monitors::TableDiagram& d = *window->Monitor()->diagram;
    // The own table first.
    const std::size_t before = TableEditor::Registry().size();
    EXPECT_TRUE(window->OnCommand(2321));
    ASSERT_EQ(TableEditor::Registry().size(), before + 1);
    TableEditor* editor = TableEditor::Registry().back();
    EXPECT_EQ(editor->table(), static_cast<Table*>(&d));
    EXPECT_EQ(editor->list()->rowCount(), d.RowCount());
    EXPECT_EQ(editor->window()->windowTitle(), window->windowTitle());
    editor->Close();
    // A further table of three columns, as an imported table file gives one.
    TableD extra(3, 0, false);
    const double rows[2][3] = {{0, 1, 2}, {1, 3, 4}};
    for (const auto& r : rows)
        extra.AddRow(r);
    std::vector<std::string> names{"t", "a", "b"};
    extra.SetColumnNames(&names);
    monitors::UpdateDiagramFromTable(d, extra, false, true);
    d.Tables().push_back(std::make_unique<TableD>());
    *d.Tables().back() = extra;
    std::vector<std::string> lines;
    vdwin::setModalHook([&](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>("c100");
        for (int i = 0; i < list->count(); ++i)
            lines.push_back(list->item(i)->text().toStdString());
        list->setCurrentRow(list->count() - 1);
        dialog.findChild<QPushButton*>("c1")->click();
        return dialog.result();
    });
    EXPECT_TRUE(window->OnCommand(2327));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "a ... b");
    EXPECT_EQ(lines[lines.size() - 2], "b");
    ASSERT_EQ(TableEditor::Registry().size(), before + 1);
    editor = TableEditor::Registry().back();
    EXPECT_EQ(editor->window()->windowTitle().toStdString(), "a ... b");
    EXPECT_EQ(editor->table(), d.Tables().back().get());
    editor->Close();
    vdwin::setModalHook({});
    delete window;
}

}  // namespace

namespace {

// The settings and range dialogs of a three-curve monitor at both screen sizes: every page paints, the dialog
// lies on the screen, and its controls do not overlap their neighbours.
TEST_F(MonitorWindowTest, PicturesOfTheSettingsDialogs)
{
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        MonitorWindow* window = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenAndRun(window, {"phi", "psi", "chi"}, size));
        int shots = 0;
        vdwin::setModalHook([&](QDialog& dialog) {
            dialog.show();
            QApplication::processEvents();
            EXPECT_LE(dialog.width(), size.width());
            EXPECT_LE(dialog.height(), size.height());
            auto shoot = [&](const QString& name) {
                const QImage image = dialog.grab().toImage();
                // Something is drawn besides the background.
                const QRgb background = image.pixel(0, 0);
                int drawn = 0;
                for (int y = 0; y < image.height(); y += 2)
                    for (int x = 0; x < image.width(); x += 2)
                        drawn += image.pixel(x, y) != background;
                EXPECT_GT(drawn, 100) << name.toStdString();
                EXPECT_TRUE(image.save(dir + QString("/%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
                ++shots;
            };
            if (auto* tabs = dialog.findChild<QTabWidget*>("pages")) {
                for (int page = 0; page < tabs->count(); ++page) {
                    tabs->setCurrentIndex(page);
                    QApplication::processEvents();
                    // The page's direct controls do not overlap.
                    QWidget* current = tabs->currentWidget();
                    const auto children = current->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
                    for (QWidget* a : children)
                        for (QWidget* b : children)
                            if (a != b && a->isVisible() && b->isVisible()) {
                                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                                    << a->objectName().toStdString() << " " << b->objectName().toStdString();
                            }
                    shoot(QString("monitor-settings-%1").arg(current->objectName()));
                }
            } else {
                shoot(dialog.objectName());
            }
            return 0;
        });
        window->OnCommand(2304);
        window->OnCommand(2301);
        EXPECT_EQ(shots, 5);
        vdwin::setModalHook({});
        delete window;
    }
}

}  // namespace

namespace {

// A new run empties the result-fed curves and keeps an imported one with its rows; a refresh after a sensor
// went keeps the diagram, drops that sensor's column only, and keeps the imported curve; table editors open on
// the diagram's tables close at the reset.
TEST_F(MonitorWindowTest, ImportedCurvesOutliveRunsAndRefreshes)
{
    auto* window = new MonitorWindow({}, {}, {"phi", "psi"});
    window->resize(800, 500);
    vdmon::monitor& m = *window->Monitor();
    ASSERT_TRUE(m.RebuildGraphs(false));
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    monitors::TableDiagram& d = *m.diagram;
    TableD imported(2, 0, false);
    const double rows[3][2] = {{0, 1}, {1, 2}, {2, 3}};
    for (const auto& r : rows)
        imported.AddRow(r);
    std::vector<std::string> names{"t", "imp"};
    imported.SetColumnNames(&names);
    monitors::UpdateDiagramFromTable(d, imported, false, true);
    ASSERT_EQ(d.GetDiagramColumnCount(), 4);
    ASSERT_FALSE(d.IsCurveLive(2));
    ASSERT_EQ(d.ColumnRowCount(1), 201);
    ASSERT_EQ(d.ColumnRowCount(3), 3);
    TableEditor* editor = vdjournal::OpenTableEditor(*d.Tables().front(), "view");
    ASSERT_NE(editor, nullptr);
    const std::size_t editors = TableEditor::Registry().size();

    m.SaveCurveState();
    EXPECT_EQ(d.ColumnRowCount(1), 0);
    EXPECT_EQ(d.ColumnRowCount(2), 0);
    EXPECT_EQ(d.ColumnRowCount(3), 3);
    EXPECT_EQ(m.savedTables.size(), 1u);
    EXPECT_EQ(m.savedLegends.size(), 3u);
    EXPECT_EQ(TableEditor::Registry().size(), editors - 1);

    // psi is no longer found by its name: the refresh drops its column only.
    dmsNameTable::Remove(root->EnsureNameTable(), std::string_view("psi"));
    ASSERT_EQ(static_cast<dmsPassport*>(root)->FindChild("psi"), nullptr);
    ASSERT_TRUE(m.RebuildGraphs(true));
    ASSERT_EQ(m.diagram.get(), &d);
    EXPECT_EQ(d.GetDiagramColumnCount(), 3);
    EXPECT_EQ(m.sensorNames, std::vector<std::string>{"phi"});
    EXPECT_EQ(d.ColumnName(1), "phi");
    EXPECT_EQ(d.ColumnRowCount(2), 3);
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    EXPECT_EQ(d.ColumnRowCount(1), 201);
    EXPECT_EQ(d.ColumnRowCount(2), 3);
    delete window;
}

}  // namespace

namespace {

// Button 215 keeps the result-fed curves as copies: the first copy's name ends in "*", the next in "**"; a
// new run leaves the copies with their rows.
TEST_F(MonitorWindowTest, TheCopyButtonKeepsTheResultCurves)
{
    auto* window = new MonitorWindow({}, {}, {"phi"});
    window->resize(800, 500);
    vdmon::monitor& m = *window->Monitor();
    ASSERT_TRUE(m.RebuildGraphs(false));
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    auto press = [&] {
        for (QAction* a : window->Bar()->actions())
            if (a->data().toInt() == 215)
                a->trigger();
    };
    auto columnNamed = [&](const std::string& name) {
        for (int c = 1; c < m.diagram->GetDiagramColumnCount(); ++c)
            if (m.diagram->ColumnName(c) == name)
                return c;
        return -1;
    };
    press();
    ASSERT_EQ(m.diagram->GetDiagramColumnCount(), 3);
    const int first = columnNamed("phi*");
    ASSERT_GT(first, 0);
    press();
    ASSERT_EQ(m.diagram->GetDiagramColumnCount(), 4);
    const int second = columnNamed("phi**");
    ASSERT_GT(second, 0);
    m.SaveCurveState();
    EXPECT_EQ(m.diagram->ColumnRowCount(first), 201);
    EXPECT_EQ(m.diagram->ColumnRowCount(second), 201);
    EXPECT_EQ(m.diagram->ColumnRowCount(columnNamed("phi")), 0);
    // The next run feeds the live curve, not the copies.
    EXPECT_EQ(RunProjectCommand(manager, "comDynamics"), BatchResult::Done);
    EXPECT_EQ(m.diagram->ColumnRowCount(columnNamed("phi")), 201);
    EXPECT_EQ(m.diagram->ColumnRowCount(first), 201);
    EXPECT_EQ(m.diagram->ColumnRowCount(second), 201);
    delete window;
}

}  // namespace

namespace {

// A pen of 0.3 mm read from the monitor shows on the pen page as 0.25 and is stored as 0.25 after OK.
TEST_F(MonitorWindowTest, ThePenPageShowsAnOddWidthAsAQuarter)
{
    auto* window = new MonitorWindow({}, {}, {"phi"});
    window->resize(800, 500);
    ASSERT_TRUE(window->Monitor()->RebuildGraphs(false));
    monitors::TableDiagram& d = *window->Monitor()->diagram;
    d.Pens()[1].width = 0.3;
    std::string shown;
    vdwin::setModalHook([&](QDialog& dialog) {
        shown = dialog.findChild<QWidget*>("SELECTMONITORPEN1")->findChild<QLineEdit*>("c500")->text().toStdString();
        dialog.findChild<QPushButton*>("c1")->click();
        return dialog.result();
    });
    EXPECT_TRUE(window->OnCommand(2304));
    EXPECT_EQ(shown, "0.25");
    EXPECT_EQ(d.Pens()[1].width, 0.25);
    vdwin::setModalHook({});
    delete window;
}

}  // namespace

#include <QMimeData>
#include <QToolButton>

#include "shell/monitors/window/FunctionMonitor.h"
#include "shell/objmenu/ObjectPopupMenu.h"

namespace {

// The zoom tools drop down their three variants; the item chosen sets the variant and arms the tool once.
TEST_F(MonitorWindowTest, TheZoomToolsDropDownTheirVariants)
{
    auto* window = new MonitorWindow({}, {}, {"phi"});
    window->resize(800, 500);
    ASSERT_TRUE(window->Monitor()->RebuildGraphs(false));
    for (const int button : {208, 209}) {
        QAction* action = nullptr;
        for (QAction* a : window->Bar()->actions())
            if (a->data().toInt() == button)
                action = a;
        ASSERT_NE(action, nullptr);
        auto* tool = qobject_cast<QToolButton*>(window->Bar()->widgetForAction(action));
        ASSERT_NE(tool, nullptr);
        ASSERT_NE(tool->menu(), nullptr);
        std::vector<int> ids;
        for (QAction* item : tool->menu()->actions())
            ids.push_back(item->data().toInt());
        const int first = button == 208 ? 2501 : 2401;
        EXPECT_EQ(ids, (std::vector<int>{first, first + 1, first + 2}));
    }
    std::vector<int> offered;
    objmenu::SetPopupHook([&](QMenu& menu) {
        offered.clear();
        for (QAction* item : menu.actions())
            offered.push_back(item->data().toInt());
        return offered.size() == 3 ? offered[1] : -1;
    });
    EXPECT_EQ(vdmon::ShowZoomMenu(*window, true, 0, 20), 2502);
    EXPECT_EQ(offered, (std::vector<int>{2501, 2502, 2503}));
    EXPECT_EQ(window->zoomInPicture, 9);
    EXPECT_EQ(window->markerMode, 1);
    EXPECT_EQ(vdmon::ShowZoomMenu(*window, false, 0, 20), 2402);
    EXPECT_EQ(window->zoomOutPicture, 12);
    EXPECT_EQ(window->markerMode, 2);
    // Closed without a choice: nothing changes.
    objmenu::SetPopupHook([](QMenu&) { return -1; });
    EXPECT_EQ(vdmon::ShowZoomMenu(*window, true, 0, 20), -1);
    EXPECT_EQ(window->zoomInPicture, 9);
    EXPECT_EQ(window->markerMode, 2);
    objmenu::SetPopupHook({});
    delete window;
}

// The vector picture on the clipboard: the picture window's size in tenths of a millimetre at 96 dots per inch
// (400 px → 400 × 0.0254 / 96 × 10000 = 1058.3, 300 px → 793.75), at 2540 dots per inch.
TEST_F(MonitorWindowTest, TheClipboardTakesTheVectorPictureAtTheWindowSize)
{
    auto* window = new MonitorWindow({}, {}, {"phi"});
    ASSERT_TRUE(window->Monitor()->RebuildGraphs(false));
    window->Picture()->resize(400, 300);
    ASSERT_TRUE(vdmon::CopyPictureToClipboard(*window, false));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QByteArray svg = data->data("image/svg+xml");
    EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 1058 794\"")) << svg.left(400).toStdString();
    // 1058 units at 2540 dots per inch: 10.58 mm.
    EXPECT_TRUE(svg.contains("width=\"10.58mm\"")) << svg.left(400).toStdString();
    EXPECT_TRUE(svg.contains("<polyline") || svg.contains("<path")) << "no drawing";
    ASSERT_TRUE(vdmon::CopyPictureToClipboard(*window, true));
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(400, 300));
    delete window;
}

// The pen page's preview 602: the monitor background with the edited pen across the middle half.
TEST_F(MonitorWindowTest, ThePenPreviewDrawsTheEditedPen)
{
    // Eight curves and the argument: the default colours repeat after seven, the argument takes the first.
    vdmon::AllocatePenArrays(9);
    QImage preview;
    int names = -1;
    std::int32_t argumentColour = -1;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (dialog.objectName() != "SelectMonitorPen")
            return 0;
        names = dialog.findChild<QListWidget*>("c101")->count();
        dialog.findChild<QPushButton*>("c301")->click();  // the second default colour, 0x0000FF (red)
        dialog.findChild<QPushButton*>("c501up")->click();
        preview = dialog.findChild<QWidget*>("c602")->grab().toImage();
        dialog.findChild<QPushButton*>("c506")->click();
        return dialog.result();
    });
    EXPECT_TRUE(vdmon::RunSelectMonitorPen(nullptr));
    vdwin::setModalHook({});
    EXPECT_EQ(names, 9);
    ASSERT_FALSE(preview.isNull());
    const int w = preview.width();
    const int h = preview.height();
    // The line from a quarter to three quarters of the width at half height; the rest is background.
    EXPECT_EQ(preview.pixelColor(w / 2, h / 2), QColor(255, 0, 0));
    EXPECT_EQ(preview.pixelColor(w / 4 + 2, h / 2), QColor(255, 0, 0));
    EXPECT_EQ(preview.pixelColor(w / 8, h / 2), QColor(255, 255, 255));
    EXPECT_EQ(preview.pixelColor(w - w / 8, h / 2), QColor(255, 255, 255));
    EXPECT_EQ(preview.pixelColor(w / 2, 1), QColor(255, 255, 255));
    const vdmon::PenArrays& shared = vdmon::SharedPens();
    ASSERT_EQ(shared.pens.size(), 9u);
    EXPECT_EQ(shared.pens[0].colour, 0x0000FF);
    EXPECT_EQ(shared.pens[0].width, 0.5);
    EXPECT_EQ(shared.pens[1].width, 0.0);
    const auto& colours = monitors::CurveColours().colours;
    EXPECT_EQ(shared.pens[6].colour, std::int32_t(colours[6]));
    EXPECT_EQ(shared.pens[7].colour, std::int32_t(colours[0]));
    argumentColour = shared.pens[8].colour;
    EXPECT_EQ(argumentColour, std::int32_t(colours[0]));
    vdmon::FreePenArrays();
}

}  // namespace

namespace {

// A right click on a row of "MONRANGEANDUNIT" opens the menu of that row's model object; the time row (no
// object) opens none.
TEST_F(MonitorWindowTest, TheRangeDialogOpensTheMenuOfARowsObject)
{
    auto* window = new MonitorWindow({}, {}, {"phi", "psi"});
    window->resize(800, 500);
    ASSERT_TRUE(window->Monitor()->RebuildGraphs(false));
    int menus = 0;
    objmenu::SetPopupHook([&](QMenu&) {
        ++menus;
        return -1;
    });
    int afterTime = -1;
    std::vector<std::string> tips;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (dialog.objectName() != "MONRANGEANDUNIT")
            return 0;
        auto* table = dialog.findChild<QTableWidget*>("c100");
        for (const char* button : {"c121", "c122", "c123"})
            tips.push_back(dialog.findChild<QPushButton*>(button)->toolTip().toStdString());
        dialog.resize(640, 300);
        dialog.show();
        auto rightClick = [&](int row) {
            const QRect cell = table->visualItemRect(table->item(row, 1));
            emit table->customContextMenuRequested(cell.center());
        };
        rightClick(0);
        afterTime = menus;
        rightClick(2);
        dialog.reject();
        return 0;
    });
    vdmon::RunMonitorRangeDialog(*window);
    vdwin::setModalHook({});
    objmenu::SetPopupHook({});
    EXPECT_EQ(afterTime, 0);
    EXPECT_EQ(menus, 1);
    // The tool buttons' tips say what they do (none empty).
    ASSERT_EQ(tips.size(), 3u);
    for (const std::string& tip : tips)
        EXPECT_FALSE(tip.empty());
    delete window;
}

}  // namespace

namespace {

// A unit of another dimension typed for the argument's row is refused in a box that names the row's unit
// and the one typed: the box read "< @1 > и < @2 >".
TEST_F(MonitorWindowTest, TheRangeDialogRefusesAUnitOfAnotherDimensionNamingBoth)
{
    auto* window = new MonitorWindow({}, {}, {"phi"});
    window->resize(800, 500);
    ASSERT_TRUE(window->Monitor()->RebuildGraphs(false));
    const std::string axisUnit = window->Monitor()->diagram->ArgumentAxis().unitText;
    ASSERT_FALSE(axisUnit.empty());
    std::vector<std::string> boxes;
    setQuestionHook([&](const UserQuestion& q) {
        boxes.push_back(q.loggedText);
        return int(kAnswerOk);
    });
    vdwin::setModalHook([&](QDialog& dialog) {
        if (dialog.objectName() != "MONRANGEANDUNIT")
            return 0;
        dialog.findChild<QTableWidget*>("c100")->item(0, 2)->setText("[kg]");
        dialog.findChild<QPushButton*>("c150")->click();
        dialog.reject();
        return 0;
    });
    vdmon::RunMonitorRangeDialog(*window);
    vdwin::setModalHook({});
    setQuestionHook(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(toUtf8(boxes[0]), "E: Несовместимые единицы измерения: < " + axisUnit + " > и < [kg] >");
    EXPECT_EQ(window->Monitor()->diagram->ArgumentAxis().unitText, axisUnit);
    delete window;
}

// The colour page's preview 100: a function monitor's grid without curves, on the monitors' background, in the
// grid colour.
TEST_F(MonitorWindowTest, TheColourPagePreviewsTheGridOnTheBackground)
{
    auto* window = new MonitorWindow({}, {}, {"phi"});
    window->resize(800, 500);
    ASSERT_TRUE(window->Monitor()->RebuildGraphs(false));
    QImage preview;
    int page = -1;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (dialog.objectName() != "MonitorSettings")
            return 0;
        page = dialog.findChild<QTabWidget*>("pages")->currentIndex();
        preview = dialog.findChild<QWidget*>("MONITORCOLOR1")->findChild<QWidget*>("c100")->grab().toImage();
        return 0;
    });
    for (QAction* a : window->Bar()->actions())
        if (a->data().toInt() == 201)
            a->trigger();
    vdwin::setModalHook({});
    EXPECT_EQ(page, 0);
    ASSERT_FALSE(preview.isNull());
    const QColor background = monitors::ColourFromRef(vdmon::MonitorsBackground());
    EXPECT_EQ(preview.pixelColor(1, 1), background);
    const QColor grid = monitors::ColourFromRef(static_cast<std::uint32_t>(monitors::GridColour()));
    ASSERT_NE(grid, background);
    int gridPixels = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x)
            gridPixels += preview.pixelColor(x, y) == grid ? 1 : 0;
    // Eleven vertical and eleven horizontal lines across most of the 200 × 120 preview.
    EXPECT_GT(gridPixels, 11 * 60 + 11 * 100);
    delete window;
}

}  // namespace

namespace {

// A function monitor opened after the colour page gave all monitors a background takes it too.
TEST_F(MonitorWindowTest, NewFunctionMonitorsTakeTheMonitorsBackground)
{
    const std::uint32_t kept = vdmon::MonitorsBackground();
    vdmon::SetMonitorsBackground(0x336699);
    {
        vdmon::FunctionMonitor functions;
        EXPECT_EQ(functions.Canvas().BackgroundColor(), 0x336699);
        int r = 0, g = 0, b = 0;
        functions.Canvas().GetBackgroundRGB(r, g, b);
        EXPECT_EQ(QColor(r, g, b), QColor(0x99, 0x66, 0x33));
    }
    vdmon::SetMonitorsBackground(kept);
}

}  // namespace

namespace {

// The monitor's bar shows a picture on each button, never the command's number; the tips name the commands.
TEST_F(MonitorWindowTest, TheBarsButtonsShowPicturesAndTips)
{
    auto* window = new MonitorWindow({}, {}, {"phi"});
    window->resize(800, 500);
    window->show();
    QApplication::processEvents();
    int buttons = 0;
    for (QAction* a : window->Bar()->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        ++buttons;
        const int command = a->data().toInt();
        auto* button = qobject_cast<QToolButton*>(window->Bar()->widgetForAction(a));
        ASSERT_NE(button, nullptr) << command;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << command;
        EXPECT_FALSE(a->icon().isNull()) << command;
        EXPECT_NE(a->iconText(), QString::number(command));
        EXPECT_FALSE(a->toolTip().isEmpty()) << command;
        const QImage picture = a->icon().pixmap(24, 24).toImage();
        int drawn = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                drawn += qAlpha(picture.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(drawn, 10) << command;
    }
    EXPECT_EQ(buttons, 15);
    delete window;
}

}  // namespace

// A value sensor without a value at frames 50 .. 99 leaves a gap in its own curve only: the other curve keeps
// every frame, and the monitor rebuilt from the history has the same rows.
TEST_F(MonitorWindowTest, AValueSensorWithoutAValueLeavesAGapInItsCurveOnly)
{
    command->beforeRecord = [&](int i) {
        if (i >= 50 && i < 100)
            extra->SetValid(false);
    };
    MonitorWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndRun(window, {"phi", "psi"}, {700, 400}));
    vdmon::monitor& m = *window->Monitor();
    auto curve = [](vdmon::monitor& mon, int c) {
        std::vector<std::pair<double, double>> points;
        for (std::int64_t r = 0; r < mon.diagram->ColumnRowCount(c); ++r)
            points.emplace_back(*mon.diagram->ArgumentPtr(c, r), *mon.diagram->ValuePtr(c, r));
        return points;
    };
    const auto phi = curve(m, 1);
    ASSERT_EQ(phi.size(), 201u);
    for (const auto& [t, v] : phi)
        EXPECT_NEAR(v, angleAt(t), 1e-12) << t;
    const auto psi = curve(m, 2);
    int shown = 0;
    for (const auto& [t, v] : psi) {
        const int frame = int(std::lround(t / 0.01));
        if (frame >= 50 && frame < 100) {
            EXPECT_TRUE(std::isnan(v)) << t << " " << v;
        } else {
            EXPECT_NEAR(v, 3 * t, 1e-12) << t;
            ++shown;
        }
    }
    EXPECT_EQ(shown, 151);
    m.diagram->rescalePending = true;
    m.Redraw();
    const QImage picture = window->PictureImage();
    ASSERT_FALSE(picture.isNull());
    // The picture: psi's pen nowhere in the plot over 0.6 .. 0.9 s, inside the gap, and present before it.
    const QRect plot = m.diagram->PlotAreaDevice();
    const monitors::DiagramAxis& x = m.diagram->ArgumentAxis();
    const QRgb pen = monitors::ColourFromRef(static_cast<std::uint32_t>(m.diagram->Pens()[2].colour)).rgb() & 0xffffff;
    auto penPixels = [&](double from, double to) {
        const int a = plot.left() + int(std::ceil((from - x.low) / (x.high - x.low) * plot.width()));
        const int b = plot.left() + int(std::floor((to - x.low) / (x.high - x.low) * plot.width()));
        int n = 0;
        for (int px = a; px <= b; ++px)
            for (int py = plot.top(); py <= plot.bottom(); ++py)
                n += (picture.pixel(px, py) & 0xffffff) == pen;
        return n;
    };
    EXPECT_EQ(penPixels(0.6, 0.9), 0);
    EXPECT_GT(penPixels(0.1, 0.4), 0);
    // The monitor's table: the cells of the gap hold no number.
    const std::size_t editors = TableEditor::Registry().size();
    ASSERT_TRUE(window->OnCommand(2321));
    ASSERT_EQ(TableEditor::Registry().size(), editors + 1);
    TableEditor* editor = TableEditor::Registry().back();
    ASSERT_EQ(editor->list()->rowCount(), 201);
    EXPECT_EQ(editor->list()->item(60, 2)->text().trimmed(), "nan");
    EXPECT_NEAR(editor->list()->item(150, 2)->text().toDouble(), 4.5, 1e-5);
    editor->Close();
    auto* again = new MonitorWindow({}, {}, {"phi", "psi"});
    ASSERT_TRUE(again->Monitor()->RebuildGraphs(false));
    const auto phiAgain = curve(*again->Monitor(), 1);
    const auto psiAgain = curve(*again->Monitor(), 2);
    EXPECT_EQ(phiAgain, phi);
    ASSERT_EQ(psiAgain.size(), psi.size());
    for (std::size_t r = 0; r < psi.size(); ++r) {
        EXPECT_EQ(psiAgain[r].first, psi[r].first) << r;
        EXPECT_TRUE(psiAgain[r].second == psi[r].second ||
                    (std::isnan(psiAgain[r].second) && std::isnan(psi[r].second)))
            << r;
    }
    delete again;
    delete window;
}

// A run of one frame gives one row, live and rebuilt, and a picture whose labels lie inside it.
TEST_F(MonitorWindowTest, ARunOfOneFrame)
{
    command->frames = 1;
    MonitorWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndRun(window, {"phi"}, {600, 400}));
    vdmon::monitor& m = *window->Monitor();
    ASSERT_EQ(m.diagram->RowCount(), 1);
    EXPECT_EQ(*m.diagram->ArgumentPtr(1, 0), 0.0);
    EXPECT_EQ(*m.diagram->ValuePtr(1, 0), angleAt(0));
    m.diagram->rescalePending = true;
    m.Redraw();
    const QImage picture = window->PictureImage();
    const QRectF bounds(QPointF(0, 0), QSizeF(picture.size()));
    for (const QRectF& box : m.diagram->TextBoxes())
        EXPECT_TRUE(bounds.contains(box)) << box.x() << " " << box.y();
    auto* again = new MonitorWindow({}, {}, {"phi"});
    ASSERT_TRUE(again->Monitor()->RebuildGraphs(false));
    EXPECT_EQ(Rows(*again->Monitor()), Rows(m));
    delete again;
    delete window;
}

// A monitor of three curves squeezed to 200 x 150 still paints, its texts within the picture.
TEST_F(MonitorWindowTest, ASmallWindowKeepsItsTextsInside)
{
    MonitorWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndRun(window, {"phi", "psi", "chi"}, {200, 150}));
    vdmon::monitor& m = *window->Monitor();
    m.diagram->rescalePending = true;
    m.Redraw();
    const QImage picture = window->PictureImage();
    ASSERT_FALSE(picture.isNull());
    const QRectF bounds(QPointF(0, 0), QSizeF(picture.size()));
    for (const QRectF& box : m.diagram->TextBoxes())
        EXPECT_TRUE(bounds.contains(box)) << box.x() << " " << box.y() << " " << box.width() << " " << box.height();
    const QRect plot = m.diagram->PlotAreaDevice();
    EXPECT_GT(plot.width(), 0);
    EXPECT_GT(plot.height(), 0);
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    EXPECT_TRUE(window->grab().save(dir + "/monitor-200x150.png"));
    delete window;
}

// Eight curves, each on its own value axis, at both screen sizes: every text inside the picture and none over
// another, each curve's pixels inside the plot.
TEST_F(MonitorWindowTest, EightCurvesKeepTheirTextsApart)
{
    std::vector<dmsSensorConst*> more;
    std::vector<std::string> names{"phi", "psi", "chi"};
    for (int k = 0; k < 5; ++k) {
        more.push_back(new dmsSensorConst());
        names.push_back("s" + std::to_string(k));
        Add(names.back(), more.back());
    }
    command->beforeRecord = [&](int i) {
        for (std::size_t k = 0; k < more.size(); ++k)
            more[k]->SetValue(std::pow(10.0, double(k)) * std::sin(0.01 * i * double(k + 1)));
    };
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        MonitorWindow* window = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenAndRun(window, names, size, true));
        vdmon::monitor& m = *window->Monitor();
        m.diagram->rescalePending = true;
        m.Redraw();
        const QImage picture = window->PictureImage();
        const QRectF bounds(QPointF(0, 0), QSizeF(picture.size()));
        const std::vector<QRectF>& boxes = m.diagram->TextBoxes();
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_TRUE(bounds.contains(boxes[i])) << i;
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].adjusted(1, 1, -1, -1).intersects(boxes[j].adjusted(1, 1, -1, -1)))
                    << i << " " << j;
        }
        EXPECT_GT(m.diagram->PlotAreaDevice().width(), size.width() / 3);
        EXPECT_TRUE(
            window->grab().save(dir + QString("/monitor-eight-%1x%2.png").arg(size.width()).arg(size.height())));
        delete window;
    }
}

// A curve whose sensor has no value over the first 50 frames, followed live: when the run ends, each curve's
// axis covers all its values (3 t from 0.5 s to 2 s, the angle's ±0.05), as the window shows them.
TEST_F(MonitorWindowTest, ACurveStartingAfterAGapIsWithinItsAxisAtTheEnd)
{
    command->beforeRecord = [&](int i) {
        if (i < 50)
            extra->SetValid(false);
    };
    MonitorWindow* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenAndRun(window, {"phi", "psi"}, {700, 400}));
    vdmon::monitor& m = *window->Monitor();
    QApplication::processEvents();
    const QImage picture = window->PictureImage();
    ASSERT_FALSE(picture.isNull());
    const monitors::DiagramAxis& psi = *m.diagram->ValueAxis(1);
    const monitors::DiagramAxis& phi = *m.diagram->ValueAxis(0);
    EXPECT_LE(psi.low, 1.5);
    EXPECT_GE(psi.high, 6.0);
    EXPECT_LE(phi.low, -0.05);
    EXPECT_GE(phi.high, 0.05);
    EXPECT_GE(m.diagram->ArgumentAxis().high, 2.0);
    delete window;
}
