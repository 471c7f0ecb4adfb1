// The result windows on the real frame with a small pendulum (1 kg at 1 m, 2 s at 0.01 s: 201 frames):
// the time machine paces the run and the replay on an injected clock, the board follows the run, and the
// stored frames are deleted and thinned.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QSpinBox>
#include <QHeaderView>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "model/core/EditingServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "project/ResultsHistory.h"
#include "shell/BackgroundTask.h"
#include "shell/bars/ProjectBar.h"
#include "shell/desktop/CellEditor.h"
#include "shell/journal/JournalCommands.h"
#include "shell/journal/JournalWindow.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/objmenu/TimeMachine.h"
#include "shell/results/Board.h"
#include "model/variables/dmsSensor.h"
#include "shell/results/ResultCommands.h"
#include "shell/results/ResultReplay.h"
#include "shell/results/ResultThinning.h"
#include "shell/vdManager_5s.h"
#include "solver/atoms/Part.h"
#include "tests/shell/platform/FrameFixture.h"

namespace {

// A clock that moves only when the pacing naps: a paced run takes no wall time and its waits add up exactly.
struct InjectedClock : PacingClock {
    double now = 1000.0;
    double napped = 0.0;
    // Wall time that every reading of the clock costs (0: the calculation takes no time).
    double tick = 0.0;
    double Now() override { return now += tick; }
    void Nap(double seconds) override
    {
        const double step = seconds > 0 ? seconds : 1e-7;
        now += step;
        napped += step;
    }
};

QString screensDir()
{
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    std::filesystem::create_directories(dir.toStdString());
    return dir;
}

// Every control inside the window's rectangle and of a size that shows it.
void ExpectNothingClipped(QWidget& window)
{
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&window) || child->parentWidget() != &window)
            continue;
        const QRect r = child->geometry();
        EXPECT_TRUE(window.rect().contains(r)) << child->objectName().toStdString();
        EXPECT_GE(r.width(), child->minimumSizeHint().width() > 0 ? 1 : 0);
    }
}

class ResultsFrame : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        // Questions are answered Yes (a new run may drop the stored frames of the last one).
        AnswerQuestionsYes();
        vdresults::InstallResultCommands();
        // Scale texts are read as the model's scalars.
        SetTypedValueParser(&ParseTypedValueText);
        SetPacingClock(&clock);
        pacingTolerance = 1e-9;
        const auto copy = dir.path() / "pendulum-board.mlr";
        std::filesystem::copy_file(std::filesystem::path(RESULTS_TEST_DATA) / "pendulum-board.mlr", copy,
                                   std::filesystem::copy_options::overwrite_existing);
        OpenThroughMenu(fromUtf8(copy.string()));
        ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
        frame->action(1201)->trigger();
    }
    void TearDown() override
    {
        if (vdtime::OpenTimeMachine())
            delete vdtime::OpenTimeMachine();
        SetPacingClock(nullptr);
        pacingTolerance = -1.0;
        playbackSpeedFactor = 1.0;
        FrameFixture::TearDown();
    }
    void Run() { frame->action(1204)->trigger(); }
    ResultsHistory* History() const { return vdManager_5s::Current()->History(); }
    vdtime::TimeMachineWindow* OpenMachine()
    {
        frame->action(1322)->trigger();
        return vdtime::OpenTimeMachine();
    }
    InjectedClock clock;
};

// Notes the load bar at every recorded frame of a run.
struct LoadProbe : BroadcastListener {
    void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override
    {
        if (message == 6034 && window)
            loads.push_back(window->LoadBar()->value());
    }
    vdtime::TimeMachineWindow* window = nullptr;
    std::vector<int> loads;
};

TEST_F(ResultsFrame, TheTimeMachinePacesTheRunByItsScale)
{
    // Without a time machine the run is not paced.
    Run();
    EXPECT_EQ(clock.napped, 0.0);
    ASSERT_NE(History(), nullptr);
    EXPECT_EQ(History()->FrameCount(), 201u);

    vdtime::TimeMachineWindow* window = OpenMachine();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ScaleField()->text(), "1.0");
    EXPECT_TRUE(window->IsCompact());
    EXPECT_EQ(window->ViewButton()->text(), ">>");
    EXPECT_TRUE(shell->IsCommandChecked(1322));
    for (double scale : {1.0, 2.0}) {
        window->ScaleField()->setText(QString::number(scale, 'f', 1));
        LoadProbe probe;
        probe.window = window;
        shell->AddBroadcastListener(&probe);
        // A monitor-free run broadcasts its frames only to followers: the board counts as one.
        vdboard::BoardWindow* board = vdboard::OpenObjectsBoard({"angle"}, "");
        clock.napped = 0;
        Run();
        shell->RemoveBroadcastListener(&probe);
        board->CloseBoard();
        // b = model time x scale: 2 s of model time wait 2 s (4 s at scale 2) less the no-time calculation.
        EXPECT_NEAR(clock.napped, 2.0 * scale, 0.02) << scale;
        ASSERT_GE(probe.loads.size(), 100u);
        // The bar shows each step's share of the allotted time; the run ended with the bars at 0.
        EXPECT_EQ(window->LoadBar()->value(), 0);
        EXPECT_FALSE(window->ScaleField()->isReadOnly());
    }
    // With calculating time the load bar moves between frames.
    {
        window->ScaleField()->setText(QStringLiteral("1.0"));
        LoadProbe probe;
        probe.window = window;
        shell->AddBroadcastListener(&probe);
        vdboard::BoardWindow* board = vdboard::OpenObjectsBoard({"angle"}, "");
        clock.tick = 0.0005;
        Run();
        clock.tick = 0;
        shell->RemoveBroadcastListener(&probe);
        board->CloseBoard();
        std::set<int> distinct(probe.loads.begin(), probe.loads.end());
        EXPECT_GE(distinct.size(), 2u);
        EXPECT_GT(*distinct.rbegin(), 0);
    }
    // The window closes by the same command; the pacing ends with it.
    frame->action(1322)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(CurrentTimeMachine(), nullptr);
    EXPECT_FALSE(shell->IsCommandChecked(1322));
}

TEST_F(ResultsFrame, ABadScaleRefusesTheRun)
{
    vdtime::TimeMachineWindow* window = OpenMachine();
    ASSERT_NE(window, nullptr);
    const struct {
        const char* text;
        bool message;
    } cases[] = {{"abc", true}, {"2 [m]", true}, {"0", true}, {"-1", true}, {"", false}};
    for (const auto& c : cases) {
        boxes.clear();
        window->ScaleField()->setText(QString::fromUtf8(c.text));
        double scale = 0;
        EXPECT_FALSE(vdtime::ReadTimeScale(scale)) << c.text;
        EXPECT_EQ(!boxes.empty(), c.message) << c.text;
        // The run is refused: nothing is recorded.
        Run();
        EXPECT_TRUE(!History() || History()->FrameCount() == 0) << c.text;
    }
    for (const char* text : {"0", "-1", "2 [m]"}) {
        double scale = 0;
        EXPECT_EQ(vdtime::ReadScaleText(text, scale) == vdtime::ScaleReading::Taken, false);
        EXPECT_EQ(MessageLog::instance().entries().back().code, 36) << text;
    }
    double scale = 0;
    // A scalar of the model with a unit (rad) is no scale.
    EXPECT_EQ(vdtime::ReadScaleText("phi0", scale), vdtime::ScaleReading::NotDimensionless);
    EXPECT_EQ(vdtime::ReadScaleText("1.5", scale), vdtime::ScaleReading::Taken);
    EXPECT_EQ(scale, 1.5);
    // An expression of the model's scalars that comes out dimensionless is a scale, one with a unit is refused;
    // either way the objects made for the text go again: each paced run reads the field anew, and the model
    // grew by the expression's parts at every run.
    const auto objects = vdManager_5s::Current()->Store()->objectList.Size();
    const struct {
        const char* text;
        vdtime::ScaleReading reading;
        double value;
    } expressions[] = {{"0.5 * 3", vdtime::ScaleReading::Taken, 1.5},
                       {"phi0 / (0.01 [rad])", vdtime::ScaleReading::Taken, 5.0},
                       {"2 * phi0 / (0.01 [rad]) + 0.5", vdtime::ScaleReading::Taken, 10.5},
                       {"phi0 / (0.01 [m])", vdtime::ScaleReading::NotDimensionless, 0.0},
                       {"0.5 - 3", vdtime::ScaleReading::OutOfRange, 0.0}};
    for (const auto& e : expressions) {
        scale = 0;
        EXPECT_EQ(vdtime::ReadScaleText(e.text, scale), e.reading) << e.text;
        if (e.reading == vdtime::ScaleReading::Taken) {
            EXPECT_NEAR(scale, e.value, 1e-12) << e.text;
        }
        EXPECT_EQ(vdManager_5s::Current()->Store()->objectList.Size(), objects) << e.text;
    }
    // The model still runs, paced by a scale of the model's own scalar.
    window->ScaleField()->setText(QStringLiteral("phi0 / (0.05 [rad])"));
    Run();
    EXPECT_EQ(History()->FrameCount(), 201u);
}

TEST_F(ResultsFrame, TheLoadBarsFollowTheirFormula)
{
    const struct {
        double a, b;
        int lag, load;
    } cases[] = {{0.5, 1.0, 0, 50}, {2.0, 1.0, 50, 100}, {1.0, 0.0, 0, 100}, {0.0, 0.0, 0, 0}, {0.25, 1.0, 0, 25}};
    for (const auto& c : cases) {
        const vdtime::LoadBars bars = vdtime::LoadFor(c.a, c.b, 1e-10);
        EXPECT_EQ(bars.lag, c.lag) << c.a << " " << c.b;
        EXPECT_EQ(bars.load, c.load) << c.a << " " << c.b;
    }
}

// The replay's host over the current project's history: broadcasts and messages are noted.
struct TestReplayHost : vdreplay::ReplayHost {
    ResultsHistory* History() override { return vdManager_5s::Current()->History(); }
    std::int64_t RangeEnd() override { return rangeEnd; }
    void GoToRangeStart() override
    {
        History()->SeekFrame(0);
        ++rangeStarts;
    }
    int FastStep() override { return step; }
    void Broadcast(unsigned message, std::intptr_t wParam, std::intptr_t) override
    {
        frames.push_back({message, static_cast<int>(wParam)});
        if (closeAfter >= 0 && static_cast<int>(frames.size()) == closeAfter && closeMachine)
            closeMachine();
    }
    bool StopRequested() override { return false; }
    int ShowLastMessage(unsigned style) override
    {
        codes.push_back(MessageLog::instance().entries().back().code);
        styles.push_back(style);
        return answer;
    }
    bool ReadScale(double& value) override
    {
        value = scale;
        return scaleOk;
    }
    std::int64_t rangeEnd = -1;
    int step = 1;
    int rangeStarts = 0;
    double scale = 1.0;
    bool scaleOk = true;
    int closeAfter = -1;
    std::function<void()> closeMachine;
    int answer = 6;
    std::vector<std::pair<unsigned, int>> frames;
    std::vector<int> codes;
    std::vector<unsigned> styles;
};

TEST_F(ResultsFrame, TheReplayWalksTheStoredFrames)
{
    Run();
    ASSERT_EQ(History()->FrameCount(), 201u);
    {
        // Paced: every frame in order, each announced as 6035; 2 s of model time waited at scale 1.
        auto machine = std::make_unique<vdTimeMach_5s>();
        TestReplayHost host;
        clock.napped = 0;
        EXPECT_TRUE(vdreplay::ReplayResults(host)) << ::testing::PrintToString(host.codes);
        ASSERT_EQ(host.frames.size(), 201u);
        for (int i = 0; i < 201; ++i)
            EXPECT_EQ(host.frames[static_cast<std::size_t>(i)], (std::pair<unsigned, int>{6035, i}));
        EXPECT_NEAR(clock.napped, 2.0, 1e-3);
        EXPECT_TRUE(host.codes.empty());
        EXPECT_EQ(shell->RunState(), 1);
    }
    {
        // Four frames with the window open are too few; a refused scale runs nothing.
        vdTimeMach_5s machine;
        TestReplayHost few;
        few.rangeEnd = 3;
        History()->SeekFrame(0);
        EXPECT_FALSE(vdreplay::ReplayResults(few));
        EXPECT_EQ(few.codes, std::vector<int>{34});
        EXPECT_TRUE(few.frames.empty());
        TestReplayHost refused;
        refused.scaleOk = false;
        History()->SeekFrame(0);
        EXPECT_FALSE(vdreplay::ReplayResults(refused));
        EXPECT_TRUE(refused.frames.empty());
    }
    {
        // Closing the window mid-replay ends the replay at the next step.
        auto machine = std::make_unique<vdTimeMach_5s>();
        TestReplayHost host;
        host.closeAfter = 10;
        host.closeMachine = [&] { machine.reset(); };
        History()->SeekFrame(0);
        EXPECT_TRUE(vdreplay::ReplayResults(host));
        EXPECT_EQ(host.frames.size(), 10u);
    }
    {
        // Without the window: every 50th frame and the last one.
        TestReplayHost fast;
        fast.step = 50;
        History()->SeekFrame(0);
        clock.napped = 0;
        EXPECT_TRUE(vdreplay::ReplayResults(fast));
        EXPECT_EQ(clock.napped, 0.0);
        const std::vector<std::pair<unsigned, int>> expected{
            {6035, 50}, {6035, 100}, {6035, 150}, {6035, 200}, {6035, 200}};
        EXPECT_EQ(fast.frames, expected);
    }
}

// The link swings as φ(t) = φ0 cos ωt with ω² = m g L / (I + m L²) = 9.81 / 1.001 (small swings: the period's
// growth by φ0² / 16 moves the bob by under 1e-4 m in 2 s), so its centre is at (-L sin φ, 0, -L cos φ). Every
// stored frame the user walks to puts the link back where the run had it at that time: by the trackbar, the
// first and last frame commands and the end of a replay.
TEST_F(ResultsFrame, AChosenFramePutsTheLinkWhereTheRunHadIt)
{
    const auto* arm = dynamic_cast<const Part*>(vdManager_5s::Current()->Store()->FindByName("arm"));
    ASSERT_NE(arm, nullptr);
    const double omega = std::sqrt(9.81 / 1.001);
    // The centre as the model gives it, in the link's own frame (the link's frame is the world's at the design pose).
    const Vector3 centre{-std::sin(0.05), 0.0, -std::cos(0.05)};
    auto swing = [omega](double t) {
        const double phi = 0.05 * std::cos(omega * t);
        return Vector3{-std::sin(phi), 0.0, -std::cos(phi)};
    };
    // The link's centre at every output frame of the run, by its model time.
    struct Recorder : BroadcastListener {
        void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override
        {
            if (message == 6034)
                at[static_cast<int>(std::lround(currentModelTime / 0.01))] = part->globalFrame().toGlobal(centre);
        }
        const Part* part = nullptr;
        Vector3 centre;
        std::map<int, Vector3> at;
    } recorder;
    recorder.centre = centre;
    recorder.part = arm;
    shell->AddBroadcastListener(&recorder);
    vdboard::BoardWindow* board = vdboard::OpenObjectsBoard({"angle"}, "");
    Run();
    board->CloseBoard();
    shell->RemoveBroadcastListener(&recorder);
    ASSERT_EQ(History()->FrameCount(), 201u);
    ASSERT_TRUE(recorder.at.count(37) && recorder.at.count(150) && recorder.at.count(200));

    auto expectAt = [&](int frame, const char* how) {
        EXPECT_NEAR(currentModelTime, frame * 0.01, 1e-9) << how;
        const Vector3 shown = arm->globalFrame().toGlobal(centre);
        const Vector3 closed = swing(frame * 0.01);
        EXPECT_NEAR(shown.x, closed.x, 2e-4) << how << " frame " << frame;
        EXPECT_NEAR(shown.z, closed.z, 2e-4) << how << " frame " << frame;
        if (recorder.at.count(frame)) {
            const Vector3 run = recorder.at[frame];
            EXPECT_NEAR(shown.x, run.x, 1e-12) << how << " frame " << frame;
            EXPECT_NEAR(shown.z, run.z, 1e-12) << how << " frame " << frame;
        }
    };
    vdjournal::InstallJournalCommands();
    frame->action(1115)->trigger();
    vdjournal::JournalWindow* journal = vdjournal::JournalWindowInstance();
    ASSERT_NE(journal, nullptr);
    const std::unique_ptr<vdjournal::JournalWindow> closing(journal);
    for (int k : {37, 150, 0, 200, 37}) {
        journal->trackbar()->setValue(k);
        expectAt(k, "trackbar");
    }
    frame->action(546)->trigger();
    expectAt(0, "first frame");
    frame->action(547)->trigger();
    expectAt(200, "last frame");
    // A replay from the first frame ends with the last one shown.
    frame->action(546)->trigger();
    frame->OnFrameCommand(1206);
    expectAt(200, "replay");
}

// The time machine's own command closes it during a paced replay of the stored frames (the command stays
// offered meanwhile): the window goes and the replay ends at its next step instead of pacing all 2 s.
TEST_F(ResultsFrame, TheTimeMachinesCommandClosesItDuringAReplay)
{
    Run();
    ASSERT_EQ(History()->FrameCount(), 201u);
    ASSERT_NE(OpenMachine(), nullptr);
    struct Closer : BroadcastListener {
        void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override
        {
            if (message != 6035)
                return;
            if (++shown == 20) {
                offered = frame->action(1322)->isEnabled();
                frame->action(1322)->trigger();
            }
        }
        vdFrameWindow* frame = nullptr;
        int shown = 0;
        bool offered = false;
    } closer;
    closer.frame = frame;
    History()->SeekFrame(0);
    clock.napped = 0;
    shell->AddBroadcastListener(&closer);
    frame->OnFrameCommand(1206);
    shell->RemoveBroadcastListener(&closer);
    QApplication::processEvents();
    EXPECT_TRUE(closer.offered);
    EXPECT_EQ(vdtime::OpenTimeMachine(), nullptr);
    EXPECT_EQ(CurrentTimeMachine(), nullptr);
    EXPECT_FALSE(shell->IsCommandChecked(1322));
    EXPECT_LT(closer.shown, 25);
    EXPECT_LT(clock.napped, 0.5);
    EXPECT_EQ(shell->RunState(), 1);
}

TEST_F(ResultsFrame, TheReplayAsksAndRefusesWhatItCannotShow)
{
    Run();
    ASSERT_EQ(History()->FrameCount(), 201u);
    {
        // 2 s at scale 1000 wait 10 s per step: asked (Yes/No, style 36) before the first wait; No ends it.
        vdTimeMach_5s machine;
        TestReplayHost host;
        host.scale = 1000;
        host.answer = 7;
        History()->SeekFrame(0);
        EXPECT_TRUE(vdreplay::ReplayResults(host));
        EXPECT_EQ(host.codes, std::vector<int>{37});
        EXPECT_EQ(host.styles, std::vector<unsigned>{36});
        EXPECT_EQ(host.frames.size(), 1u);
    }
    {
        // Drawing one frame takes half a second: the 2 s of the replay leave room for at most four redraws.
        vdTimeMach_5s machine;
        TestReplayHost host;
        clock.tick = 0.5;
        History()->SeekFrame(0);
        EXPECT_TRUE(vdreplay::ReplayResults(host));
        clock.tick = 0;
        EXPECT_EQ(host.codes, std::vector<int>{35});
        EXPECT_EQ(host.rangeStarts, 1);
    }
    {
        // No stored frames left: (3,13).
        ASSERT_TRUE(vdresults::DeleteResultFrameRange(*History(), 0, 200));
        EXPECT_EQ(History()->FrameCount(), 0u);
        TestReplayHost host;
        EXPECT_FALSE(vdreplay::ReplayResults(host));
        EXPECT_EQ(host.codes, std::vector<int>{13});
        EXPECT_TRUE(host.frames.empty());
    }
}

TEST_F(ResultsFrame, TheReplayCommandPlaysTheStoredFrames)
{
    Run();
    ASSERT_EQ(History()->FrameCount(), 201u);
    ASSERT_TRUE(vdManager_5s::Current()->Store()->IsFixed());
    struct Frames : BroadcastListener {
        void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t) override
        {
            if (message == 6035 || message == 6036)
                shown.push_back(static_cast<int>(wParam));
        }
        std::vector<int> shown;
    } heard;
    shell->AddBroadcastListener(&heard);
    frame->OnFrameCommand(1206);
    shell->RemoveBroadcastListener(&heard);
    // Without a time machine every frame after the first is shown, and the last once more.
    ASSERT_GE(heard.shown.size(), 200u);
    EXPECT_EQ(heard.shown.back(), 200);
    EXPECT_EQ(shell->RunState(), 1);
    // The project bar's view step 50: frames 50, 100, 150, 200 and the last once more.
    auto* bar = frame->findChild<vdbars::ProjectBar*>();
    if (!bar)
        bar = new vdbars::ProjectBar(frame);
    bar->settings().viewStep = 50;
    heard.shown.clear();
    History()->SeekFrame(0);
    shell->AddBroadcastListener(&heard);
    frame->OnFrameCommand(1206);
    shell->RemoveBroadcastListener(&heard);
    bar->settings().viewStep = 1;
    std::vector<int> numbers;
    for (int n : heard.shown)
        if (numbers.empty() || numbers.back() != n || n == 200)
            numbers.push_back(n);
    EXPECT_EQ(numbers.back(), 200);
    EXPECT_LE(heard.shown.size(), 8u) << ::testing::PrintToString(heard.shown);
}

TEST_F(ResultsFrame, AReplayOfFramesWithoutTimeIsRefused)
{
    Run();
    ResultsHistory& history = *History();
    ASSERT_EQ(history.FrameCount(), 201u);
    ASSERT_TRUE(history.LoadFrameTimes());
    // Most frames keep the time of the one before: the events of a run that does not move on.
    std::fill(history.frameTimes.begin(), history.frameTimes.end(), 0.5);
    vdTimeMach_5s machine;
    TestReplayHost host;
    history.SeekFrame(0);
    EXPECT_FALSE(vdreplay::ReplayResults(host));
    EXPECT_EQ(host.codes, std::vector<int>{38});
    EXPECT_EQ(host.rangeStarts, 1);
}

TEST_F(ResultsFrame, TheBoardFollowsTheRun)
{
    vdboard::BoardWindow* board = vdboard::OpenObjectsBoard({"angle", "twice", "weight"}, "");
    ASSERT_NE(board, nullptr);
    QTableWidget* list = board->List();
    ASSERT_EQ(list->rowCount(), 3);
    auto* sub = qobject_cast<QMdiSubWindow*>(board->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->width(), 250);
    // Room for four rows of the item height besides the header and the frame.
    EXPECT_GE(board->height(), list->horizontalHeader()->sizeHint().height() + 4 * list->rowHeight(0));
    EXPECT_EQ(list->item(2, 1)->text(), "  9.8100e+00");
    EXPECT_FALSE(list->item(0, 0)->icon().isNull());
    // Each column's title fits its column, and the three fit the board's width (the unit column's title was
    // cut to "д. изм" on a sixth of it).
    int widths = 0;
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(list->columnWidth(c), list->horizontalHeader()->sectionSizeHint(c)) << c;
        widths += list->columnWidth(c);
    }
    EXPECT_LE(widths, list->viewport()->width());

    struct ValueProbe : BroadcastListener {
        void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override
        {
            if (message == 6034)
                texts.push_back(list->item(0, 1)->text().toStdString());
        }
        QTableWidget* list = nullptr;
        std::vector<std::string> texts;
    } probe;
    probe.list = list;
    shell->AddBroadcastListener(&probe);
    Run();
    shell->RemoveBroadcastListener(&probe);
    ASSERT_GE(probe.texts.size(), 200u);
    // The board's refresh runs before or after the probe's: at least the values change from frame to frame.
    int changes = 0;
    for (std::size_t i = 1; i < probe.texts.size(); ++i)
        changes += probe.texts[i] != probe.texts[i - 1];
    EXPECT_GT(changes, 150);

    // A length unit on the force row is refused with (5,12) and the row keeps its unit; kN is taken.
    auto* weight = static_cast<dmsSensor*>(list->item(2, 0)->data(Qt::UserRole).value<void*>());
    const QString unit = list->item(2, 2)->text();
    EXPECT_FALSE(vdboard::SetBoardRowUnit(board->Board(), weight, "m", 2));
    EXPECT_EQ(MessageLog::instance().entries().back().group, 5);
    EXPECT_EQ(MessageLog::instance().entries().back().code, 12);
    EXPECT_EQ(list->item(2, 2)->text(), unit);
    EXPECT_TRUE(vdboard::SetBoardRowUnit(board->Board(), weight, "kN", 2));
    EXPECT_EQ(list->item(2, 1)->text(), "  9.8100e-03");
    EXPECT_EQ(list->item(2, 2)->text(), "kN");

    // The number format for every row: fixed, width 8, 2 digits.
    vdwin::setModalHook([](QDialog& dialog) {
        if (dialog.objectName() != "dmsDigitalFormat")
            return int(QDialog::Rejected);
        dialog.findChild<QCheckBox*>("fixed")->setChecked(true);
        dialog.findChild<QSpinBox*>("width")->setValue(8);
        dialog.findChild<QSpinBox*>("precision")->setValue(2);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(board->OnFrameCommand(2421));
    EXPECT_EQ(list->item(1, 1)->text().size(), 8);
    EXPECT_EQ(list->item(2, 1)->text(), "    0.01");
    vdboard::ApplyBoardFormat(board->Board(), vdboard::ValueFormat{});
    // The copy: three blank-separated columns per line, one line per sensor.
    const std::string text = vdboard::BoardText(board->Board());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_NE(text.find("weight   9.8100e-03 kN\n"), std::string::npos) << text;
    ASSERT_TRUE(board->CopyToClipboard());
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), toUtf8(text));
    // The same from the system menu's first item.
    QApplication::clipboard()->clear();
    ASSERT_NE(sub->systemMenu(), nullptr);
    QAction* copy = sub->systemMenu()->actions().front();
    EXPECT_EQ(copy->data().toInt(), 777);
    EXPECT_TRUE(sub->systemMenu()->actions()[1]->isSeparator());
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), toUtf8(text));

    // A right click on a row's name opens its object's menu.
    int menus = 0;
    objmenu::SetPopupHook([&](QMenu&) {
        ++menus;
        return -1;
    });
    const QPoint nameCell(list->columnViewportPosition(0) + 5, list->rowViewportPosition(1) + 3);
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, nameCell);
    QTest::mouseClick(list->viewport(), Qt::RightButton, {},
                      QPoint(list->columnViewportPosition(1) + 5, list->rowViewportPosition(1) + 3));
    objmenu::SetPopupHook(nullptr);
    EXPECT_EQ(menus, 1);
    // A click right of the last column is in no column.
    const int right = list->columnViewportPosition(2) + list->columnWidth(2) + 5;
    EXPECT_EQ(vdboard::HitTestBoard(board->Board(), QPoint(right, 2)).first, -1);
    EXPECT_EQ(vdboard::HitTestBoard(board->Board(), QPoint(2, 2)), (std::pair<int, int>{0, 0}));

    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        frame->resize(size);
        QApplication::processEvents();
        const QImage picture = sub->grab().toImage();
        picture.save(screensDir() + QStringLiteral("/board-%1x%2.png").arg(size.width()).arg(size.height()));
        ExpectNothingClipped(*board);
    }
}

// After the run the recorded frames are shown one by one, as the journal's track bar does: the board shows the
// angle of the frame chosen, 0.05 cos(ω t) with ω = √(g m l / (m l² + J)) = √(9.80665 / 1.001) rad/s, the doubled
// angle twice that, and the constant weight unchanged.
TEST_F(ResultsFrame, TheBoardShowsTheChosenFramesValues)
{
    Run();
    ASSERT_EQ(History()->FrameCount(), 201u) << OutputText();
    frame->action(1213)->trigger();
    ASSERT_TRUE(vdManager_5s::Current()->resultsView) << ::testing::PrintToString(boxes);
    vdboard::BoardWindow* board = vdboard::OpenObjectsBoard({"angle", "twice", "weight"}, "");
    ASSERT_NE(board, nullptr);
    QTableWidget* list = board->List();
    ASSERT_EQ(list->rowCount(), 3);
    const double omega = std::sqrt(9.80665 / 1.001);
    for (const int k : {0, 37, 100, 163, 200, 5}) {
        int kind = 0;
        ASSERT_TRUE(vdjournal::ShowJournalFrame(k, kind)) << k;
        vdjournal::AnnounceJournalFrame(kind, k);
        const double t = 0.01 * k;
        const double angle = 0.05 * std::cos(omega * t);
        const double shown = list->item(0, 1)->text().toDouble();
        EXPECT_NEAR(shown, angle, 1e-4 + 5e-4 * std::abs(angle)) << "frame " << k;
        EXPECT_NEAR(list->item(1, 1)->text().toDouble(), 2 * shown, 1e-4 * std::abs(shown) + 1e-7) << "frame " << k;
        EXPECT_EQ(list->item(2, 1)->text(), "  9.8100e+00") << "frame " << k;
    }
}

// 888 after the board's copy item and separator moves the board to the place typed in "CUSTOMWINSIZE".
TEST_F(ResultsFrame, TheSystemMenuPlacesTheBoard)
{
    vdboard::BoardWindow* board = vdboard::OpenObjectsBoard({"angle"}, "");
    ASSERT_NE(board, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(board->parentWidget());
    ASSERT_NE(sub, nullptr);
    const QList<QAction*> items = sub->systemMenu()->actions();
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items[0]->data().toInt(), 777);
    EXPECT_TRUE(items[1]->isSeparator());
    QAction* place = items[2];
    EXPECT_EQ(place->data().toInt(), 888);
    const QSize before = sub->size();
    vdwin::setModalHook([](QDialog& dialog) {
        if (dialog.objectName() != "CUSTOMWINSIZE")
            return 0;
        dialog.findChild<QLineEdit*>("field100")->setText("30");
        dialog.findChild<QLineEdit*>("field101")->setText("40");
        dialog.accept();
        return dialog.result();
    });
    place->trigger();
    EXPECT_EQ(sub->pos(), QPoint(30, 40));
    EXPECT_EQ(sub->size(), before);
    // Cancelled: the board stays where it is.
    vdwin::setModalHook([](QDialog&) { return int(QDialog::Rejected); });
    place->trigger();
    EXPECT_EQ(sub->pos(), QPoint(30, 40));
}

// A CGS project's board: a 1 kg slider on 1000 N/m let go unstretched, z = -(m g / k)(1 - cos(ω t)) with
// ω = √(k / m), shown in centimetres at the frame chosen, and in millimetres once "mm" is typed for its row. The
// displacement's unit is made up of others and names no quantity: the millimetres were refused with (5,12) as
// incompatible with "[cm]", though both are lengths. A time typed for a length is refused.
TEST_F(ResultsFrame, ACgsBoardShowsCentimetresAndTakesMillimetres)
{
    const auto copy = dir.path() / "hanging-mass-cgs.mlr";
    std::filesystem::copy_file(std::filesystem::path(RESULTS_TEST_DATA) / "../monitors/hanging-mass-cgs.mlr", copy,
                               std::filesystem::copy_options::overwrite_existing);
    OpenThroughMenu(fromUtf8(copy.string()));
    frame->action(1201)->trigger();
    Run();
    ASSERT_EQ(History()->FrameCount(), 201u) << OutputText();
    frame->action(1213)->trigger();
    vdboard::BoardWindow* board = vdboard::OpenObjectsBoard({"z", "gap"}, "");
    ASSERT_NE(board, nullptr);
    QTableWidget* list = board->List();
    ASSERT_EQ(list->rowCount(), 2);
    int kind = 0;
    ASSERT_TRUE(vdjournal::ShowJournalFrame(100, kind));
    vdjournal::AnnounceJournalFrame(kind, 100);
    const double centimetres = -100 * 9.80665 / 1000 * (1 - std::cos(std::sqrt(1000.0) * 0.1));
    EXPECT_NEAR(list->item(0, 1)->text().toDouble(), centimetres, 1e-3);
    EXPECT_EQ(list->item(0, 2)->text().trimmed(), "[cm]");
    EXPECT_EQ(list->item(1, 1)->text(), "  5.0000e-01");
    EXPECT_EQ(list->item(1, 2)->text(), "[cm]");

    auto sensorOf = [list](int row) {
        return static_cast<dmsSensor*>(list->item(row, 0)->data(Qt::UserRole).value<void*>());
    };
    for (int row : {0, 1})
        EXPECT_TRUE(vdboard::SetBoardRowUnit(board->Board(), sensorOf(row), "mm", row)) << row;
    EXPECT_NEAR(list->item(0, 1)->text().toDouble(), 10 * centimetres, 1e-2);
    EXPECT_EQ(list->item(0, 2)->text(), "mm");
    EXPECT_EQ(list->item(1, 1)->text(), "  5.0000e+00");
    EXPECT_FALSE(vdboard::SetBoardRowUnit(board->Board(), sensorOf(0), "s", 0));
    EXPECT_EQ(MessageLog::instance().entries().back().group, 5);
    EXPECT_EQ(MessageLog::instance().entries().back().code, 12);
    EXPECT_EQ(list->item(0, 2)->text(), "mm");
}

// The unit cell of a board row is edited in place: it takes a unit in brackets, as a number's unit is written in
// the model text. A length in brackets is taken as typed; a time is refused with the typed text quoted as it is
// ("[ [s] ]") and a bare "mm" is no unit to the model text; both leave the cell as it was.
TEST_F(ResultsFrame, TheBoardUnitCellTakesAUnitInBrackets)
{
    const auto copy = dir.path() / "hanging-mass-cgs.mlr";
    std::filesystem::copy_file(std::filesystem::path(RESULTS_TEST_DATA) / "../monitors/hanging-mass-cgs.mlr", copy,
                               std::filesystem::copy_options::overwrite_existing);
    OpenThroughMenu(fromUtf8(copy.string()));
    vdboard::BoardWindow* board = vdboard::OpenObjectsBoard({"gap"}, "");
    ASSERT_NE(board, nullptr);
    QTableWidget* list = board->List();
    ASSERT_EQ(list->rowCount(), 1);
    ASSERT_EQ(list->item(0, 2)->text(), "[cm]");
    const struct {
        const char* typed;
        bool taken;
        const char* cell;
        const char* box;  // what the refusal shows
    } cases[] = {
        {"[s]", false, "[cm]", "E: Некорректно определена единица [ [s] ]"},
        {"mm", false, "[cm]", nullptr},
        {"[mm]", true, "[mm]", nullptr},
        {"[m]", true, "[m]", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QPoint cell = list->visualRect(list->model()->index(0, 2)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
        QLineEdit* input = vddesk::InlineInputBox();
        ASSERT_NE(input, nullptr);
        input->setText(QString::fromUtf8(c.typed));
        boxes.clear();
        EXPECT_EQ(vddesk::CommitInlineInput(), c.taken);
        EXPECT_EQ(list->item(0, 2)->text().toStdString(), c.cell);
        EXPECT_EQ(boxes.size(), c.taken ? 0u : 1u);
        if (c.box && !boxes.empty()) {
            EXPECT_EQ(boxes.back(), c.box);
        }
        if (vddesk::InlineInputBox())
            QTest::keyClick(vddesk::InlineInputBox(), Qt::Key_Escape);
        QApplication::processEvents();
    }
}

// A name bound to another sensor is shown as "name=target"; the value is the target's.
TEST_F(ResultsFrame, ABoundNameShowsItsTarget)
{
    auto* root = static_cast<dmsPassport*>(vdManager_5s::Current()->Store()->Root());
    dmsPassport* twice = root->FindChild("twice");
    dmsPassport* weight = root->FindChild("weight");
    ASSERT_TRUE(twice && weight);
    twice->BindDirect(weight);
    vdboard::BoardWindow* board = vdboard::OpenObjectsBoard({"twice", "weight"}, "");
    ASSERT_NE(board, nullptr);
    QTableWidget* list = board->List();
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(0, 0)->text(), "twice=weight");
    EXPECT_EQ(list->item(0, 1)->text(), "  9.8100e+00");
    EXPECT_EQ(list->item(1, 0)->text(), "weight");
    board->CloseBoard();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    twice->BindDirect(nullptr);
}

// A board over three names whose second finds no object shows two rows; the second row is the third entry's,
// and its refresh keeps that entry's unit (kN: the weight m g = 9.81 N shows 9.8100e-03) and format.
TEST_F(ResultsFrame, ARowAfterAMissingNameKeepsItsEntrysUnitAndFormat)
{
    vdboard::BoardWindow* board = vdboard::OpenObjectsBoard({"angle", "nothing", "weight"}, "");
    ASSERT_NE(board, nullptr);
    QTableWidget* list = board->List();
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(1, 0)->text(), "weight");
    auto* weight = static_cast<dmsSensor*>(list->item(1, 0)->data(Qt::UserRole).value<void*>());
    ASSERT_NE(weight, nullptr);
    ASSERT_TRUE(vdboard::SetBoardRowUnit(board->Board(), weight, "kN", 1));
    EXPECT_EQ(list->item(1, 1)->text(), "  9.8100e-03");
    vdboard::ValueFormat fixed;
    fixed.fixed = true;
    fixed.width = 8;
    fixed.precision = 5;
    vdboard::ApplyBoardFormat(board->Board(), fixed);
    vdboard::RefreshBoardValues(board->Board());
    EXPECT_EQ(list->item(1, 1)->text(), " 0.00981");
    EXPECT_EQ(list->item(1, 2)->text(), "kN");
    EXPECT_EQ(board->Board().formats[2].precision, 5);
    EXPECT_EQ(board->Board().sensors[1], nullptr);
    board->CloseBoard();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ResultsFrame, ADeletedSensorLeavesTheBoard)
{
    // In the design state the model is not fixed.
    frame->action(1210)->trigger();
    dmsObjectStore* store = vdManager_5s::Current()->Store();
    ASSERT_FALSE(store->IsFixed());
    dmsPassport* angle = static_cast<dmsPassport*>(store->Root())->FindChild("angle");
    ASSERT_NE(angle, nullptr);
    vdboard::BoardWindow* two = vdboard::OpenObjectsBoard({"angle", "weight"}, "two");
    QPointer<vdboard::BoardWindow> one = vdboard::OpenObjectsBoard({"angle"}, "");
    ASSERT_TRUE(one && two);
    // Not fixed: the row stays, only the pointer goes.
    one->OnBroadcast(6033, 0, reinterpret_cast<std::intptr_t>(angle));
    EXPECT_EQ(one->List()->rowCount(), 1);
    EXPECT_EQ(one->Board().sensors[0], nullptr);
    // Fixed: the board of the only sensor closes, the other loses the row.
    ASSERT_TRUE(store->FixModel());
    one->OnBroadcast(6033, 0, reinterpret_cast<std::intptr_t>(angle));
    two->OnBroadcast(6033, 0, reinterpret_cast<std::intptr_t>(angle));
    store->ReleaseModel();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(one.isNull());
    EXPECT_EQ(two->List()->rowCount(), 1);
    EXPECT_EQ(two->List()->item(0, 0)->text(), "weight");
}

TEST_F(ResultsFrame, StoredFramesAreDeletedAndThinned)
{
    Run();
    ResultsHistory& history = *History();
    ASSERT_EQ(history.FrameCount(), 201u);
    ASSERT_TRUE(history.LoadFrameTimes());
    const std::vector<double> times = history.frameTimes;
    // 5 .. 5 deletes frame 5 only; 6 .. 5 deletes nothing and shows frame 0.
    EXPECT_TRUE(vdresults::DeleteResultFrameRange(history, 5, 5));
    ASSERT_EQ(history.FrameCount(), 200u);
    EXPECT_EQ(history.FrameTime(4), times[4]);
    EXPECT_EQ(history.FrameTime(5), times[6]);
    EXPECT_TRUE(vdresults::DeleteResultFrameRange(history, 6, 5));
    EXPECT_EQ(history.FrameCount(), 200u);
    EXPECT_EQ(history.currentFrame, 0u);
    // A step of 0 or not below the frame count deletes nothing.
    for (std::uint32_t step : {0u, 200u, 500u}) {
        boxes.clear();
        EXPECT_FALSE(vdresults::ThinResultFrames(history, step, true));
        EXPECT_EQ(MessageLog::instance().entries().back().code, 50);
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_EQ(history.FrameCount(), 200u);
    }
    // Thinning by 50 keeps 0, 50, 100, 150 and the last frame; the monitors hear 6046.
    struct Heard : BroadcastListener {
        void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t) override
        {
            if (message == 6046)
                steps.push_back(static_cast<int>(wParam));
        }
        std::vector<int> steps;
    } heard;
    shell->AddBroadcastListener(&heard);
    const std::vector<double> before = history.frameTimes;
    EXPECT_TRUE(vdresults::ThinResultFrames(history, 50, true));
    shell->RemoveBroadcastListener(&heard);
    ASSERT_EQ(history.FrameCount(), 5u);
    const std::size_t kept[] = {0, 50, 100, 150, 199};
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ(history.FrameTime(k), before[kept[k]]);
    EXPECT_EQ(heard.steps, std::vector<int>{1});
}

// Cancel from the progress dialog while the worker thins (when it is still up): the call returns once the
// worker has ended, and the journal is whole.
TEST_F(ResultsFrame, AThinningOnTheWorkerCanBeCancelledAndLeavesAWholeJournal)
{
    Run();
    ResultsHistory& history = *History();
    ASSERT_EQ(history.FrameCount(), 201u);
    SetBackgroundThreadsEnabledForTesting(true);
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "DELPOINTS_PROGRESS" && top->isVisible())
                if (auto* cancel = top->findChild<QPushButton*>("cancel"))
                    cancel->click();
    });
    vdresults::ThinResultFrames(history, 2, true);
    SetBackgroundThreadsEnabledForTesting(false);
    // The removal does not look at the stop: the journal is whole, on frame 0, either thinned or as it was.
    EXPECT_TRUE(history.FrameCount() == 101u || history.FrameCount() == 201u) << history.FrameCount();
    EXPECT_EQ(history.currentFrame, 0u);
    ASSERT_TRUE(history.LoadFrameTimes());
    EXPECT_EQ(history.FrameTime(history.FrameCount() - 1), 2.0);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "DELPOINTS_PROGRESS") {
            EXPECT_FALSE(top->isVisible());
        }
}

TEST(ThinnedFrames, PlainAndEventFrames)
{
    std::vector<double> ten(10);
    for (std::size_t i = 0; i < ten.size(); ++i)
        ten[i] = 0.1 * static_cast<double>(i);
    EXPECT_EQ(vdresults::ThinnedFrameList(ten, 3, true), (std::vector<std::uint64_t>{1, 2, 4, 5, 7, 8}));
    // Frames 4 and 5 were recorded at one event (equal within 1e-8): they stay unless thinned plainly.
    std::vector<double> events = ten;
    events[5] = events[4] + 1e-9;
    EXPECT_EQ(vdresults::ThinnedFrameList(events, 3, false), (std::vector<std::uint64_t>{1, 2, 7, 8}));
    EXPECT_EQ(vdresults::ThinnedFrameList(events, 3, true), (std::vector<std::uint64_t>{1, 2, 4, 5, 7, 8}));
    EXPECT_TRUE(vdresults::ThinnedFrameList(ten, 0, true).empty());
    EXPECT_TRUE(vdresults::ThinnedFrameList({0.0, 1.0}, 1, true).empty());
}

// Going back to design (6029) closes the window and ends the pacing; the next entry into the results (6028)
// opens it again with the scale text and the place it had. Closed by the user, it stays closed.
TEST_F(ResultsFrame, TheTimeMachineClosedByLeavingTheResultsReopensOnReturn)
{
    vdtime::TimeMachineWindow* window = OpenMachine();
    ASSERT_NE(window, nullptr);
    window->ScaleField()->setText(QStringLiteral("2.5"));
    window->move(137, 91);
    const QPoint place = window->pos();
    frame->action(1210)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(vdtime::OpenTimeMachine(), nullptr);
    EXPECT_EQ(CurrentTimeMachine(), nullptr);
    EXPECT_FALSE(shell->IsCommandChecked(1322));

    frame->action(1201)->trigger();
    QApplication::processEvents();
    window = vdtime::OpenTimeMachine();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(CurrentTimeMachine(), nullptr);
    EXPECT_EQ(window->ScaleField()->text(), "2.5");
    EXPECT_EQ(window->pos(), place);
    EXPECT_TRUE(shell->IsCommandChecked(1322));
    double scale = 0;
    EXPECT_TRUE(vdtime::ReadTimeScale(scale));
    EXPECT_EQ(scale, 2.5);

    // Closed by its own command, a return to the results leaves it closed.
    frame->action(1322)->trigger();
    QApplication::processEvents();
    ASSERT_EQ(vdtime::OpenTimeMachine(), nullptr);
    frame->action(1210)->trigger();
    frame->action(1201)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(vdtime::OpenTimeMachine(), nullptr);
}

TEST_F(ResultsFrame, TheTimeMachineLayouts)
{
    vdtime::TimeMachineWindow* window = OpenMachine();
    ASSERT_NE(window, nullptr);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        frame->resize(size);
        for (bool compact : {true, false}) {
            if (window->IsCompact() != compact)
                window->ToggleCompactView();
            QApplication::processEvents();
            EXPECT_EQ(window->ViewButton()->text(), compact ? ">>" : "<<");
            EXPECT_TRUE(window->ScaleField()->isVisible());
            EXPECT_EQ(window->LoadBar()->isVisible(), !compact);
            // The scale row is whole in both forms.
            EXPECT_LE(window->ViewButton()->geometry().bottom(), window->height());
            EXPECT_LE(window->ScaleField()->geometry().bottom(), window->height());
            const QImage picture = window->grab().toImage();
            EXPECT_GT(picture.height(), 10);
            picture.save(screensDir() + QStringLiteral("/timemachine-%1-%2x%3.png")
                                            .arg(compact ? "compact" : "expanded")
                                            .arg(size.width())
                                            .arg(size.height()));
            ExpectNothingClipped(*window);
        }
    }
    // The compact form is lower than the expanded one.
    window->ToggleCompactView();
    const int h1 = window->height();
    window->ToggleCompactView();
    EXPECT_NE(h1, window->height());
}

}  // namespace

// The time machine open beside the journal, driven by keys: the arrows step the trackbar a frame on and back, Page
// Down and Page Up jump a page back and on, End and Home to the last and first frame; each puts the link where the
// swing φ(t) = φ0 cos ωt (above) had it at the frame's time and the status line shows that time. The run started then
// (paced by the time machine, on the test's clock) goes on from the frame shown for its 2 s, along the same swing. The
// pictures of the time machine beside the journal at both screen sizes go to the screens folder.
TEST_F(ResultsFrame, TheTimeMachineBesideTheJournalStepsJumpsAndTheRunGoesOnFromTheFrameShown)
{
    const auto* arm = dynamic_cast<const Part*>(vdManager_5s::Current()->Store()->FindByName("arm"));
    ASSERT_NE(arm, nullptr);
    const double omega = std::sqrt(9.81 / 1.001);
    const Vector3 centre{-std::sin(0.05), 0.0, -std::cos(0.05)};
    auto expectOnTheSwing = [&](double t, const char* how) {
        const double phi = 0.05 * std::cos(omega * t);
        const Vector3 shown = arm->globalFrame().toGlobal(centre);
        EXPECT_NEAR(shown.x, -std::sin(phi), 2e-4) << how << " at " << t;
        EXPECT_NEAR(shown.z, -std::cos(phi), 2e-4) << how << " at " << t;
    };
    auto statusShows = [&](double t) {
        const QString text = QString::number(t, 'f', 10);
        for (QLabel* label : frame->statusBar()->findChildren<QLabel*>())
            if (label->text().contains(text))
                return true;
        return false;
    };
    Run();
    ASSERT_EQ(History()->FrameCount(), 201u);
    vdtime::TimeMachineWindow* machine = OpenMachine();
    ASSERT_NE(machine, nullptr);
    vdjournal::InstallJournalCommands();
    frame->action(1115)->trigger();
    vdjournal::JournalWindow* journal = vdjournal::JournalWindowInstance();
    ASSERT_NE(journal, nullptr);
    const std::unique_ptr<vdjournal::JournalWindow> closing(journal);
    QSlider* bar = journal->trackbar();
    bar->setValue(100);
    bar->setFocus();
    struct Key {
        Qt::Key key;
        int frame;
    };
    const int page = bar->pageStep();
    for (const Key k :
         {Key{Qt::Key_Right, 101}, Key{Qt::Key_Left, 100}, Key{Qt::Key_Left, 99}, Key{Qt::Key_PageDown, 99 - page},
          Key{Qt::Key_PageUp, 99}, Key{Qt::Key_End, 200}, Key{Qt::Key_Home, 0}, Key{Qt::Key_Right, 1}}) {
        QTest::keyClick(bar, k.key);
        ASSERT_EQ(bar->value(), std::min(k.frame, 200));
        const double t = bar->value() * 0.01;
        EXPECT_NEAR(currentModelTime, t, 1e-9);
        expectOnTheSwing(t, "key");
        EXPECT_TRUE(statusShows(t)) << t;
    }
    // A jump into the middle, then the run.
    bar->setValue(37);
    ASSERT_NEAR(currentModelTime, 0.37, 1e-9);
    // The expanded form shows the bars.
    if (machine->IsCompact())
        machine->ToggleCompactView();
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        frame->resize(size);
        journal->resize(size.width() / 2, journal->height());
        QApplication::processEvents();
        for (QWidget* window : {static_cast<QWidget*>(machine), static_cast<QWidget*>(journal)}) {
            const QImage picture = window->grab().toImage();
            EXPECT_GT(picture.height(), 10);
            EXPECT_TRUE(picture.save(screensDir() + QStringLiteral("/%1-at-frame-37-%2x%3.png")
                                                        .arg(window == machine ? "timemachine" : "journal")
                                                        .arg(size.width())
                                                        .arg(size.height())));
        }
    }
    Run();
    EXPECT_NEAR(currentModelTime, 2.37, 1e-9) << OutputText();
    expectOnTheSwing(2.37, "run from frame 37");
    ASSERT_EQ(History()->FrameCount(), 402u);
    History()->frameTimes.clear();
    EXPECT_NEAR(History()->FrameTime(201), 0.37, 1e-9);
    EXPECT_NEAR(History()->FrameTime(401), 2.37, 1e-9);
}
