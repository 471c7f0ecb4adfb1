// A run continued from a frame of the journal in the program's frame. A body let fall on a vertical slide from
// rest at 0 s: s(t) = -g t² / 2, v(t) = -g t, g = 9.80665 m/s². The run of "comDynamics" lasts 1 s in frames of
// 0.01 s; a frame chosen in the journal puts the model back at its time, and the next run goes on from there
// along the same parabola, also when the model was released and fixed again in between (a new run driver, whose
// integrator has not run yet).
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QToolButton>
#include <QMessageBox>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "model/core/ParameterVariation.h"
#include "model/core/RealTimePacing.h"
#include "model/variables/dmsSensor.h"
#include "model/core/dmsObjectStore.h"
#include "project/ResultsHistory.h"
#include "shell/journal/JournalCommands.h"
#include "shell/journal/JournalWindow.h"
#include "shell/ShellRunServices.h"
#include "shell/vdManager_5s.h"
#include "solver/core/RunDriver.h"
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTreeWidget>

#include "tests/shell/platform/FrameFixture.h"
#include "tests/support/SliderText.h"

using namespace vdjournal;

namespace {

constexpr double g = 9.80665;

const std::string kFallingBody =
    testmodels::SliderAlongZ("sensor s = slide.s;\nsensor v = transVelocity(base, ez, slider, centre);\n"
                             "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                             "set ground = base;\n");

// A 1 kg slider on a vertical slide held by a spring of stiffness k (a scalar of the model) and free length 0.4 m
// from the ground point 0.5 m below it, no gravity: from rest it swings about the free length,
// s(t) = -0.1 (1 - cos ω t) m, ω = √k rad/s.
const std::string kSwing =
    "scalar k = 4 [N/m];\n" +
    testmodels::SliderAlongZ("force K = spring(base, anchor, slider, centre, k, s0 = 0.4 [m]);\n"
                             "sensor s = slide.s;\nsensor v = transVelocity(base, ez, slider, centre);\n"
                             "set ground = base;\n");

}  // namespace

class FrameContinuationTest : public FrameFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenAndRun()); }
    // Opens the falling body (or the swing), switches to research mode and runs "comDynamics" once.
    void OpenAndRun(bool swing = false)
    {
        // As in a fresh program: the first run starts at the model time as it stands.
        currentModelTime = 0;
        MakeFrame();
        InstallJournalCommands();
        // Questions are answered Yes (a new run may drop the stored frames of the last one).
        AnswerQuestionsYes();
        const auto path = dir.path() / "model.mlr";
        std::ofstream(path) << (swing ? kSwing : kFallingBody);
        OpenThroughMenu(fromUtf8(path.string()));
        ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
        frame->action(1201)->trigger();
        ASSERT_TRUE(Store().IsFixed()) << OutputText();
        frame->action(1204)->trigger();
        ASSERT_NE(History(), nullptr);
        ASSERT_EQ(History()->FrameCount(), 101u) << OutputText();
        ASSERT_NEAR(currentModelTime, 1, 1e-9);
    }
    void TearDown() override
    {
        delete JournalWindowInstance();
        FrameFixture::TearDown();
    }
    static dmsObjectStore& Store() { return *vdManager_5s::Current()->Store(); }
    static ResultsHistory* History() { return vdManager_5s::Current()->History(); }
    static double Sensor(const char* name)
    {
        auto* sensor = dynamic_cast<dmsSensor*>(Store().FindByName(name));
        double value = NAN;
        if (!sensor || !sensor->Value(value))
            return NAN;
        return value;
    }
    // The slider where the parabola has it at time t.
    static void ExpectOnTheParabola(double t)
    {
        EXPECT_NEAR(Sensor("s"), -g * t * t / 2, 1e-9) << t;
        EXPECT_NEAR(Sensor("v"), -g * t, 1e-9) << t;
    }
    // The journal opened and the frame chosen on its trackbar.
    void ChooseFrame(int index)
    {
        if (!JournalWindowInstance())
            frame->action(1115)->trigger();
        JournalWindow* window = JournalWindowInstance();
        ASSERT_NE(window, nullptr);
        window->trackbar()->setValue(index);
    }

    // The model released and fixed again with its journal kept, as the analyses that run it again and again do
    // (taken back to editing through the menu, the project drops its journal): a new run driver.
    void FixAgain()
    {
        Store().ReleaseModel();
        ASSERT_TRUE(Store().FixModel()) << OutputText();
        ASSERT_GE(History()->FrameCount(), 101u);
    }
    // Frame 40 (0.4 s) chosen in the journal, then "comDynamics" run again: it ends at 1.4 s on the parabola, its
    // frames from 0.4 s to 1.4 s; a run after it goes on from its end.
    void ContinueFromFrame40()
    {
        ASSERT_NO_FATAL_FAILURE(ChooseFrame(40));
        ASSERT_NEAR(currentModelTime, 0.4, 1e-9);
        ExpectOnTheParabola(0.4);
        delete JournalWindowInstance();
        frame->action(1204)->trigger();
        EXPECT_NEAR(currentModelTime, 1.4, 1e-9) << OutputText();
        ExpectOnTheParabola(1.4);
        ResultsHistory* history = History();
        ASSERT_NE(history, nullptr);
        ASSERT_FALSE(history->entries.empty());
        const ResultEntry& last = history->entries.back();
        ASSERT_EQ(last.frameCount, 101u);
        history->frameTimes.clear();
        EXPECT_NEAR(history->FrameTime(last.firstFrame), 0.4, 1e-9);
        EXPECT_NEAR(history->FrameTime(last.firstFrame + last.frameCount - 1), 1.4, 1e-9);
        frame->action(1204)->trigger();
        EXPECT_NEAR(currentModelTime, 2.4, 1e-9);
        ExpectOnTheParabola(2.4);
    }
};

TEST_F(FrameContinuationTest, ARunAfterAFrameChosenGoesOnFromTheFramesTime) { ContinueFromFrame40(); }

TEST_F(FrameContinuationTest, ARunAfterAFrameChosenInAModelFixedAgainGoesOnFromTheFramesTime)
{
    ASSERT_NO_FATAL_FAILURE(FixAgain());
    ContinueFromFrame40();
}

// The first and the last frame through the project bar's commands: the run goes on from 0 s (the run again) and
// from 1 s (the run's own end).
TEST_F(FrameContinuationTest, TheFirstAndTheLastFrame)
{
    ASSERT_NO_FATAL_FAILURE(FixAgain());
    frame->action(546)->trigger();
    ASSERT_NEAR(currentModelTime, 0, 1e-12);
    frame->action(1204)->trigger();
    EXPECT_NEAR(currentModelTime, 1, 1e-9);
    ExpectOnTheParabola(1);
    frame->action(547)->trigger();
    ASSERT_NEAR(currentModelTime, 1, 1e-9);
    ASSERT_NO_FATAL_FAILURE(FixAgain());
    frame->action(547)->trigger();
    ASSERT_NEAR(currentModelTime, 1, 1e-9);
    frame->action(1204)->trigger();
    EXPECT_NEAR(currentModelTime, 2, 1e-9);
    ExpectOnTheParabola(2);
}

// After the run, its last frame (1 s) deleted in the journal: the frame before it (0.99 s) is shown and the next run
// goes on from there, 0.99 s to 1.99 s on the parabola; the journal then holds the first run's 100 frames and the
// new run's 101. Thinning by 2 shows frame 0 and the run after it goes from 0 s to 1 s.
TEST_F(FrameContinuationTest, DeletingAndThinningAfterARun)
{
    vdwin::setModalHook([](QDialog& dialog) {
        if (auto* ask = qobject_cast<ThinStepDialog*>(&dialog)) {
            ask->edit()->setText(QStringLiteral("2"));
            return int(QDialog::Accepted);
        }
        if (qobject_cast<QMessageBox*>(&dialog))
            return int(QMessageBox::Yes);
        return int(QDialog::Accepted);
    });
    ASSERT_NO_FATAL_FAILURE(ChooseFrame(100));
    JournalWindowInstance()->DeleteJournalFrame();
    ASSERT_EQ(History()->FrameCount(), 100u);
    EXPECT_NEAR(currentModelTime, 0.99, 1e-9);
    ExpectOnTheParabola(0.99);
    frame->action(1204)->trigger();
    EXPECT_NEAR(currentModelTime, 1.99, 1e-9) << OutputText();
    ExpectOnTheParabola(1.99);
    ASSERT_EQ(History()->entries.size(), 2u);
    EXPECT_EQ(History()->entries.front().frameCount, 100u);
    EXPECT_EQ(History()->entries.back().frameCount, 101u);
    ASSERT_NE(JournalWindowInstance(), nullptr);
    EXPECT_EQ(JournalWindowInstance()->frameList()->count(), 201);
    JournalWindowInstance()->ThinJournal();
    EXPECT_NEAR(currentModelTime, 0, 1e-12);
    delete JournalWindowInstance();
    frame->action(1204)->trigger();
    EXPECT_NEAR(currentModelTime, 1, 1e-9) << OutputText();
    ExpectOnTheParabola(1);
}

// In a model fixed again (a new run driver, which goes by the time a shown frame hands it), frame 40 (0.4 s) chosen in
// the journal, the frame of 0.39 s damaged in the results cache (a byte of it changed, so its control sum fails), and
// frame 40 deleted: the frame before it cannot be read, so the model stays at frame 0 (0 s, at rest), which the
// deletion loaded, and the journal stands there. The next run goes on from 0 s and ends at 1 s on the parabola, not
// from the 0.4 s of the deleted frame, which would end it at 1.4 s with the slider only g / 2 below its start.
TEST_F(FrameContinuationTest, AFrameThatCannotBeReadAfterADeletionLeavesTheNextRunAtFrameZerosTime)
{
    vdwin::setModalHook([](QDialog& dialog) {
        if (qobject_cast<QMessageBox*>(&dialog))
            return int(QMessageBox::Yes);
        return int(QDialog::Accepted);
    });
    ASSERT_NO_FATAL_FAILURE(FixAgain());
    ASSERT_NO_FATAL_FAILURE(ChooseFrame(40));
    ASSERT_NEAR(currentModelTime, 0.4, 1e-9);
    // Frame 39 begins with its model time; it is the only place of the cache holding those eight bytes, as they are
    // stored or with their nibbles swapped.
    History()->frameTimes.clear();
    const double t39 = History()->FrameTime(39);
    ASSERT_NEAR(t39, 0.39, 1e-9);
    std::string plain(8, '\0');
    std::memcpy(plain.data(), &t39, 8);
    std::string swapped = plain;
    for (char& c : swapped)
        c = static_cast<char>(((static_cast<unsigned char>(c) << 4) | (static_cast<unsigned char>(c) >> 4)) & 0xFF);
    const std::string cache = vdManager_5s::Current()->CachePath();
    std::string bytes;
    {
        std::ifstream in(cache, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::size_t> found;
    for (const std::string* pattern : {&plain, &swapped})
        for (std::size_t at = bytes.find(*pattern); at != std::string::npos; at = bytes.find(*pattern, at + 1))
            found.push_back(at);
    ASSERT_EQ(found.size(), 1u) << cache;
    {
        std::fstream out(cache, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(found.front() + 7));
        out.put(static_cast<char>(bytes[found.front() + 7] ^ 0x01));
    }
    JournalWindowInstance()->DeleteJournalFrame();
    ASSERT_EQ(History()->FrameCount(), 100u);
    EXPECT_NEAR(currentModelTime, 0, 1e-12);
    ExpectOnTheParabola(0);
    EXPECT_EQ(JournalWindowInstance()->trackbar()->value(), 0);
    EXPECT_EQ(History()->currentFrame, 0u);
    frame->action(1204)->trigger();
    EXPECT_NEAR(currentModelTime, 1, 1e-9) << OutputText();
    ExpectOnTheParabola(1);
}

// The results view left for research mode (1201): the model goes back to where the run left it, the last frame at
// 1 s, and the run after it goes on from 1 s to 2 s on the parabola, its first frame at 1 s. Also after a frame was
// chosen in the view's journal (0.4 s), and in a model fixed again (its new integrator stands at 0 s).
class LeavingTheResultsView : public FrameContinuationTest,
                              public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(LeavingTheResultsView, TheNextRunGoesOnFromTheLastFrame)
{
    const auto [fixAgain, chooseFrame] = GetParam();
    if (fixAgain) {
        ASSERT_NO_FATAL_FAILURE(FixAgain());
    }
    frame->action(1213)->trigger();
    ASSERT_TRUE(vdManager_5s::Current()->resultsView) << OutputText();
    ASSERT_NEAR(currentModelTime, 0, 1e-12);
    if (chooseFrame) {
        ASSERT_NO_FATAL_FAILURE(ChooseFrame(40));
        ASSERT_NEAR(currentModelTime, 0.4, 1e-9);
        delete JournalWindowInstance();
    }
    frame->action(1201)->trigger();
    ASSERT_FALSE(vdManager_5s::Current()->resultsView);
    ASSERT_NEAR(currentModelTime, 1, 1e-9);
    ExpectOnTheParabola(1);
    frame->action(1204)->trigger();
    EXPECT_NEAR(currentModelTime, 2, 1e-9) << OutputText();
    // The state belongs to the time the run gives it.
    ExpectOnTheParabola(currentModelTime);
    ResultsHistory* history = History();
    const ResultEntry& last = history->entries.back();
    ASSERT_EQ(last.frameCount, 101u);
    history->frameTimes.clear();
    EXPECT_NEAR(history->FrameTime(last.firstFrame), 1, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeavingTheResultsView, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                             return std::string(std::get<0>(info.param) ? "FixedAgain" : "SameDriver") +
                                    (std::get<1>(info.param) ? "FrameChosen" : "NoFrameChosen");
                         });

// The model edited in research mode between the runs: the spring's stiffness k changed from 4 to 16 N/m the way
// the analyses and the value edits change a parameter of a fixed model (the calculation ended, the model released,
// the value set, the model fixed again for calculation). Frame 40 chosen then puts the slider back where it was at
// 0.4 s on the swing of ω = 2 rad/s; its stiffness stays the new one, since a frame holds the run-time state of the
// objects and not their parameters. The run goes on from 0.4 s from the frame's state at ω' = 4 rad/s:
// s(t) = -0.1 + (s₀ + 0.1) cos ω' (t - 0.4) + v₀ / ω' sin ω' (t - 0.4). RK4 at 0.01 s stays within 1e-7 m of both.
class EditedModelContinuation : public FrameContinuationTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenAndRun(true)); }
};

TEST_F(EditedModelContinuation, TheRunFromAFrameGoesOnWithTheNewValue)
{
    const double omega = 2, changed = 4, t0 = 0.4;
    const double s0 = -0.1 * (1 - std::cos(omega * t0)), v0 = -0.1 * omega * std::sin(omega * t0);
    EXPECT_NEAR(Sensor("s"), -0.1 * (1 - std::cos(omega)), 1e-7);
    dmsPassport* k = Store().FindByName("k");
    ASSERT_NE(k, nullptr);
    ASSERT_TRUE(ApplyVariedValues({k}, {changed * changed}, true)) << OutputText();
    ASSERT_TRUE(Store().IsFixed()) << OutputText();
    ASSERT_NE(History(), nullptr);
    ASSERT_GE(History()->FrameCount(), 41u);
    ASSERT_NO_FATAL_FAILURE(ChooseFrame(40));
    ASSERT_NEAR(currentModelTime, t0, 1e-9);
    EXPECT_NEAR(Sensor("s"), s0, 1e-7);
    EXPECT_NEAR(Sensor("v"), v0, 1e-7);
    delete JournalWindowInstance();
    frame->action(1204)->trigger();
    const double t = currentModelTime;
    EXPECT_NEAR(t, t0 + 1, 1e-9) << OutputText();
    EXPECT_NEAR(Sensor("s"),
                -0.1 + (s0 + 0.1) * std::cos(changed * (t - t0)) + v0 / changed * std::sin(changed * (t - t0)), 1e-7);
    EXPECT_NEAR(Sensor("v"), -(s0 + 0.1) * changed * std::sin(changed * (t - t0)) + v0 * std::cos(changed * (t - t0)),
                1e-7);
}

// The journal open while "comDynamics" runs a second time, from 1 s to 2 s: at the frame of 1.5 s, or at the run's
// last frame, the user chooses the first frame in it (a key on the trackbar or on the frame list, or the project
// bar's first frame), the input arriving while the run hands the frame its messages. A calculation keeps the
// journal's frames away from its model: the model stays where the run has it, the run's frames stay on the parabola
// s = -g t² / 2, v = -g t, the run ends at 2 s with the model there, and the run after it goes on from 2 s to 3 s.
namespace {

// A key pressed and released on a widget, as the window system hands it in.
void PressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// The journal's spin button that steps one frame back.
void StepBack()
{
    const QList<QToolButton*> buttons =
        JournalWindowInstance()->findChild<QWidget*>(QStringLiteral("104"))->findChildren<QToolButton*>();
    buttons.at(1)->click();
}

}  // namespace

class JournalDuringRun : public FrameContinuationTest {
protected:
    // Hands in the user's input once the run has recorded its frame at the given time, as the pump of the run's
    // output step delivers it (it follows the run as a monitor does, so that each recorded frame is announced to
    // it), and notes where the model stands right after it.
    struct MidRunInput : BroadcastListener {
        std::function<void()> input;
        double at = 0;
        bool given = false;
        double timeAfter = NAN, sAfter = NAN;
        void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t) override
        {
            if (message != 6034 || wParam != kRecordedFrame || given || std::abs(currentModelTime - at) > 1e-9)
                return;
            given = true;
            input();
            timeAfter = currentModelTime;
            sAfter = Sensor("s");
        }
    };
    void RunWithInput(const std::function<void()>& input, double at)
    {
        frame->action(1115)->trigger();
        JournalWindow* window = JournalWindowInstance();
        ASSERT_NE(window, nullptr);
        window->trackbar()->setValue(100);
        ASSERT_NEAR(currentModelTime, 1, 1e-9);
        MidRunInput watcher;
        watcher.input = input;
        watcher.at = at;
        vdShell_0E::Instance()->AddBroadcastListener(&watcher);
        AddRunFollower();
        frame->action(1204)->trigger();
        RemoveRunFollower();
        vdShell_0E::Instance()->RemoveBroadcastListener(&watcher);
        ASSERT_TRUE(watcher.given);
        EXPECT_NEAR(watcher.timeAfter, at, 1e-9);
        EXPECT_NEAR(watcher.sAfter, -g * at * at / 2, 1e-9);
        EXPECT_NEAR(currentModelTime, 2, 1e-9) << OutputText();
        ExpectOnTheParabola(2);
        // The window shows the run's frames now: 202 of them, the last at 2 s.
        ASSERT_EQ(JournalWindowInstance(), window);
        EXPECT_TRUE(window->trackbar()->isEnabled());
        EXPECT_EQ(window->trackbar()->maximum(), 201);
        EXPECT_EQ(window->frameList()->count(), 202);
        // Its list on the runs' output grid of 0.01 s: the first run's frames at 0 .. 1 s, the second run's at
        // 1 .. 2 s (its first frame repeats the time the first run ended at).
        for (int k = 0; k < window->frameList()->count(); ++k) {
            const std::string text = window->frameList()->itemText(k).toStdString();
            const std::size_t close = text.find(')');
            ASSERT_NE(close, std::string::npos) << text;
            EXPECT_EQ(std::stoi(text.substr(0, close)), k + 1) << text;
            const double expected = k <= 100 ? 0.01 * k : 1 + 0.01 * (k - 101);
            EXPECT_NEAR(std::strtod(text.c_str() + close + 1, nullptr), expected, 1e-7) << text;
        }
        EXPECT_NEAR(std::strtod(window->lastField()->text().toStdString().c_str(), nullptr), 2, 1e-7);
        // The run's own frames, read back: every one on the parabola at its time.
        ResultsHistory* history = History();
        ASSERT_EQ(history->entries.size(), 2u);
        EXPECT_EQ(history->entries.front().frameCount, 101u);
        const ResultEntry& run = history->entries.back();
        ASSERT_EQ(run.frameCount, 101u);
        for (std::uint64_t k = run.firstFrame; k < run.firstFrame + run.frameCount; ++k) {
            history->SeekFrame(k);
            std::int32_t kind = 0;
            ASSERT_TRUE(history->ShowFrame(kind)) << k;
            const double t = currentModelTime;
            ASSERT_NEAR(t, 1 + 0.01 * static_cast<double>(k - run.firstFrame), 1e-9) << k;
            ASSERT_NEAR(Sensor("s"), -g * t * t / 2, 1e-9) << t;
            ASSERT_NEAR(Sensor("v"), -g * t, 1e-9) << t;
        }
        // The model back where the run left it (the last frame), and a run after it.
        window->trackbar()->setValue(201);
        ASSERT_NEAR(currentModelTime, 2, 1e-9);
        delete JournalWindowInstance();
        frame->action(1204)->trigger();
        EXPECT_NEAR(currentModelTime, 3, 1e-9) << OutputText();
        ExpectOnTheParabola(3);
    }
};

struct MidRunChoice {
    const char* name;
    std::function<void(vdFrameWindow*)> input;
    double at;
};

void PrintTo(const MidRunChoice& choice, std::ostream* out) { *out << choice.name; }

class JournalChoiceDuringRun : public JournalDuringRun, public ::testing::WithParamInterface<MidRunChoice> {};

TEST_P(JournalChoiceDuringRun, LeavesTheRunsModelAlone)
{
    vdFrameWindow* window = frame;
    RunWithInput([&] { GetParam().input(window); }, GetParam().at);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, JournalChoiceDuringRun,
    ::testing::Values(
        MidRunChoice{"TrackbarMidRun",
                     [](vdFrameWindow*) { PressKey(JournalWindowInstance()->trackbar(), Qt::Key_Home); }, 1.5},
        MidRunChoice{"TrackbarAtTheLastFrame",
                     [](vdFrameWindow*) { PressKey(JournalWindowInstance()->trackbar(), Qt::Key_Home); }, 2.0},
        MidRunChoice{"ListMidRun", [](vdFrameWindow*) { PressKey(JournalWindowInstance()->frameList(), Qt::Key_Home); },
                     1.5},
        MidRunChoice{"ListAtTheLastFrame",
                     [](vdFrameWindow*) { PressKey(JournalWindowInstance()->frameList(), Qt::Key_Home); }, 2.0},
        MidRunChoice{"FirstFrameCommandAtTheLastFrame", [](vdFrameWindow* f) { f->action(546)->trigger(); }, 2.0},
        MidRunChoice{"SpinAtTheLastFrame", [](vdFrameWindow*) { StepBack(); }, 2.0},
        // Deleting the shown frame (the first run's last) answered Yes: the journal's frames stay as the runs
        // recorded them.
        MidRunChoice{"DeletionMidRun", [](vdFrameWindow*) { JournalWindowInstance()->button(106)->click(); }, 1.5}),
    [](const ::testing::TestParamInfo<MidRunChoice>& info) { return std::string(info.param.name); });

// The same on a worker thread: the run goes on there while the frame's thread handles the user's input (the frame
// of 1.5 s is announced to the frame's thread, which the worker waits for).
TEST_F(JournalDuringRun, OnAWorkerTheTrackbarLeavesTheRunsModelAlone)
{
    struct Threads {
        Threads() { SetBackgroundThreadsEnabledForTesting(true); }
        ~Threads() { SetBackgroundThreadsEnabledForTesting(false); }
    } threads;
    RunWithInput([] { PressKey(JournalWindowInstance()->trackbar(), Qt::Key_Home); }, 1.5);
}
