// Results kept over the runs of one project in the real frame, with the small pendulum of the results tests
// (1 kg at 1 m let go at 0.05 rad, 2 s at 0.01 s: 201 frames a run).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <QApplication>
#include <QPushButton>

#include "base/MessageLog.h"
#include "flexbody/dmsFlexBody.h"
#include "flexbody/ui/ModeShapeView.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/results/FlexModeViewer.h"
#include "model/core/RealTimePacing.h"
#include "model/core/StoreDisposal.h"
#include "model/core/dmsObjectStore.h"
#include "project/ResultsHistory.h"
#include "shell/files/ModelReload.h"
#include "shell/journal/JournalCommands.h"
#include "shell/journal/JournalWindow.h"
#include "shell/results/ResultCommands.h"
#include "shell/results/ResultReplay.h"
#include "shell/vdManager_5s.h"
#include "solver/atoms/Part.h"
#include "tests/shell/platform/FrameFixture.h"

namespace {

// A clock that moves only when the pacing naps: a paced replay takes no wall time and its waits add up exactly.
struct NapClock : PacingClock {
    double now = 1000.0;
    double napped = 0.0;
    // Wall time that every reading of the clock costs (a frame takes that long to draw).
    double tick = 0.0;
    double Now() override { return now += tick; }
    void Nap(double seconds) override
    {
        const double step = seconds > 0 ? seconds : 1e-7;
        now += step;
        napped += step;
    }
};

class ResultsOverReruns : public FrameFixture {
protected:
    void SetUp() override
    {
        SetPacingClock(&clock);
        pacingTolerance = 1e-9;
        MakeFrame();
        AnswerQuestionsYes();
        vdresults::InstallResultCommands();
        const auto copy = dir.path() / "pendulum-board.mlr";
        std::filesystem::copy_file(std::filesystem::path(RESULTS_TEST_DATA) / "pendulum-board.mlr", copy,
                                   std::filesystem::copy_options::overwrite_existing);
        OpenThroughMenu(fromUtf8(copy.string()));
        ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
        frame->action(1201)->trigger();
    }
    void TearDown() override
    {
        SetPacingClock(nullptr);
        pacingTolerance = -1.0;
        FrameFixture::TearDown();
    }
    void Run() { frame->action(1204)->trigger(); }
    ResultsHistory* History() const { return vdManager_5s::Current()->History(); }
    NapClock clock;
};

// The replay's host over the current project's history: the frames announced and the messages shown.
struct ReplayProbe : vdreplay::ReplayHost {
    ResultsHistory* History() override { return vdManager_5s::Current()->History(); }
    std::int64_t RangeEnd() override { return rangeEnd; }
    std::int64_t RangeStart() override { return rangeStart; }
    void GoToRangeStart() override { History()->SeekFrame(static_cast<std::uint64_t>(rangeStart)); }
    void Broadcast(unsigned message, std::intptr_t wParam, std::intptr_t) override
    {
        if (message == 6035)
            frames.push_back(static_cast<int>(wParam));
    }
    bool StopRequested() override { return false; }
    int ShowLastMessage(unsigned) override
    {
        codes.push_back(MessageLog::instance().entries().back().code);
        return 6;
    }
    bool ReadScale(double& value) override
    {
        value = 1.0;
        return true;
    }
    std::int64_t rangeStart = 0;
    std::int64_t rangeEnd = -1;
    std::vector<int> frames;
    std::vector<int> codes;
};

// The link's centre (-L sin φ, 0, -L cos φ) with φ = φ0 cos ωt, ω² = m g L / (I + m L²) = 9.81 / 1.001; the
// small-swing form is within 2e-4 m over the 2 s.
void ExpectLinkAt(const dmsObjectStore& store, double t, const char* how)
{
    const auto* arm = dynamic_cast<const Part*>(store.FindByName("arm"));
    ASSERT_NE(arm, nullptr) << how;
    const Vector3 centre{-std::sin(0.05), 0.0, -std::cos(0.05)};
    const double phi = 0.05 * std::cos(std::sqrt(9.81 / 1.001) * t);
    const Vector3 shown = arm->globalFrame().toGlobal(centre);
    EXPECT_NEAR(currentModelTime, t, 1e-9) << how;
    EXPECT_NEAR(shown.x, -std::sin(phi), 2e-4) << how;
    EXPECT_NEAR(shown.z, -std::cos(phi), 2e-4) << how;
}

// The model read again from its text while the runs' results are kept (a saved change of the model's text or of a
// file it reads brings it up to date so): the history shows its frames in the objects read anew. It held the store the
// model was read out of, which goes with the reading, and restored the next frame into freed objects.
TEST_F(ResultsOverReruns, AModelReadAgainShowsTheKeptFramesInItsNewObjects)
{
    Run();
    Run();
    ASSERT_NE(History(), nullptr);
    ASSERT_EQ(History()->FrameCount(), 402u);
    vdManager_5s& manager = *vdManager_5s::Current();
    const dmsObjectStore* before = manager.Store();
    // A project with edits is brought up to date through its own text.
    manager.SetModified(true);
    bool done = false;
    ASSERT_TRUE(ReloadOrUpdateAfterChange(manager, done, false, false)) << OutputText();
    ASSERT_TRUE(done) << OutputText();
    ASSERT_NE(manager.Store(), before);
    ResultsHistory* history = History();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->FrameCount(), 402u);
    // The second run went on from where the first stopped: its frames are at 2 s, 2.01 s, … 4 s.
    ASSERT_TRUE(history->LoadFrameTimes());
    EXPECT_EQ(history->FrameTime(200), 2.0);
    EXPECT_NEAR(history->FrameTime(201), 2.0, 1e-12);
    EXPECT_NEAR(history->FrameTime(401), 4.0, 1e-9);
    // Frame 150 of the first run and frame 37 of the second.
    for (const auto& [frame, t] : {std::pair<std::uint64_t, double>{150, 1.5}, {201 + 37, 2.37}}) {
        history->SeekFrame(frame);
        std::int32_t kind = 0;
        ASSERT_TRUE(history->ShowFrame(kind)) << frame << "\n" << OutputText();
        ExpectLinkAt(*manager.Store(), t, "shown");
    }
    std::vector<std::vector<double>> values;
    std::vector<double> times;
    history->CollectSensorHistories({"twice"}, values, times);
    ASSERT_EQ(times.size(), 402u);
    EXPECT_NEAR(times[250], 2.49, 1e-9);
    EXPECT_NEAR(values[0][250], 0.1 * std::cos(std::sqrt(9.81 / 1.001) * 2.49), 4e-4);
    // A run of the model read anew records its frames after the kept ones, from the new objects.
    frame->action(1201)->trigger();
    Run();
    ASSERT_EQ(History(), history);
    ASSERT_EQ(history->FrameCount(), 603u) << OutputText();
    history->frameTimes.clear();
    const double start = history->FrameTime(402);
    EXPECT_NEAR(history->FrameTime(602) - start, 2.0, 1e-9);
    history->SeekFrame(602);
    std::int32_t kind = 0;
    ASSERT_TRUE(history->ShowFrame(kind));
    EXPECT_NEAR(currentModelTime, start + 2.0, 1e-9);
}

// A run that went on from a frame chosen in the journal leaves a journal whose times go back where it begins: 0 to
// 2 s, then 0.37 s to 2.37 s. Replayed against the clock, each run plays at its own pace: every frame is shown in
// order and the waits add up to the two runs' 4 s. The replay looked for the next frame due after 2 s among the
// second run's frames and jumped from the end of the first run to 2.01 s in the second, leaving out 164 of its
// frames; over a range ending in the second run it found no room for the replay and refused it.
TEST_F(ResultsOverReruns, APacedReplayPlaysEachRunOfTheJournalAtItsOwnPace)
{
    Run();
    vdjournal::InstallJournalCommands();
    frame->action(1115)->trigger();
    vdjournal::JournalWindow* journal = vdjournal::JournalWindowInstance();
    ASSERT_NE(journal, nullptr);
    const std::unique_ptr<vdjournal::JournalWindow> closing(journal);
    journal->trackbar()->setValue(37);
    ASSERT_NEAR(currentModelTime, 0.37, 1e-9);
    Run();
    ResultsHistory& history = *History();
    ASSERT_EQ(history.FrameCount(), 402u);
    history.frameTimes.clear();
    ASSERT_NEAR(history.FrameTime(201), 0.37, 1e-9);

    auto machine = std::make_unique<vdTimeMach_5s>();
    {
        ReplayProbe whole;
        history.SeekFrame(0);
        clock.napped = 0;
        EXPECT_TRUE(vdreplay::ReplayResults(whole));
        EXPECT_TRUE(whole.codes.empty()) << ::testing::PrintToString(whole.codes);
        ASSERT_EQ(whole.frames.size(), 402u);
        for (int i = 0; i < 402; ++i)
            EXPECT_EQ(whole.frames[static_cast<std::size_t>(i)], i);
        EXPECT_NEAR(clock.napped, 4.0, 1e-3);
        EXPECT_NEAR(currentModelTime, 2.37, 1e-9);
    }
    {
        // From 1.5 s in the first run to 0.86 s in the second (0.5 s and 0.49 s), each frame drawn in some 0.1 ms:
        // room for a paced replay.
        ReplayProbe range;
        range.rangeStart = 150;
        range.rangeEnd = 250;
        history.SeekFrame(150);
        clock.tick = 1e-4;
        EXPECT_TRUE(vdreplay::ReplayResults(range));
        clock.tick = 0;
        EXPECT_TRUE(range.codes.empty()) << ::testing::PrintToString(range.codes);
        ASSERT_EQ(range.frames.size(), 101u);
        for (int i = 0; i < 101; ++i)
            EXPECT_EQ(range.frames[static_cast<std::size_t>(i)], 150 + i);
    }
}

// A mode-shape display that notes what it is asked, and whether its body's project still held the body then.
struct NotedDisplay : Mekvora::FlexBody::IModeShapeView {
    explicit NotedDisplay(std::vector<std::string>& calls) : calls_(calls) {}
    void start(std::uint64_t) override
    {
        running_ = true;
        calls_.push_back("start");
    }
    void stop() override
    {
        running_ = false;
        calls_.push_back("stop");
    }
    void showStill(std::uint64_t) override { calls_.push_back("still"); }
    bool isRunning() const override { return running_; }
    void showUndeformed() override { calls_.push_back("undeformed"); }

private:
    std::vector<std::string>& calls_;
    bool running_ = false;
};

// A flexible body's mode-shape viewer draws on the body itself (the animation's timer runs on it): when the
// project's objects go (the model read again, or the project closed), the viewer stops and closes before they
// go. It stayed open, and its next step or its closing drew on a body that was no more.
TEST_F(ResultsOverReruns, AModeViewerClosesBeforeItsBodyGoes)
{
    std::vector<std::string> calls;
    Mekvora::FlexBody::SetModeShapeViewFactory(
        [&calls](dmsFlexBody&) { return std::make_unique<NotedDisplay>(calls); });
    vdManager_5s& manager = *vdManager_5s::Current();
    for (const char* how : {"read again", "closed"}) {
        SCOPED_TRACE(how);
        calls.clear();
        dmsFlexBody body;
        ASSERT_TRUE(objmenu::RunObjectCommandFor(10062, &body));
        ASSERT_TRUE(vdresp::IsModeViewerOpen(&body));
        QPointer<vdresp::dlgViewMode> viewer;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<vdresp::dlgViewMode*>(top); found && found->isVisible())
                viewer = found;
        ASSERT_TRUE(viewer);
        if (std::string(how) == "read again") {
            manager.SetModified(true);
            bool done = false;
            ASSERT_TRUE(ReloadOrUpdateAfterChange(manager, done, false, false)) << OutputText();
            ASSERT_TRUE(done);
        } else {
            manager.ClearModified();
            frame->OnFrameCommand(1111);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(vdresp::IsModeViewerOpen(&body));
        EXPECT_TRUE(viewer.isNull());
        EXPECT_EQ(calls, (std::vector<std::string>{"stop", "undeformed"}));
    }
    Mekvora::FlexBody::SetModeShapeViewFactory({});
}

}  // namespace

// The model read again several times over: each store read anew gets the history's lists wherever the allocator puts
// it. The third store sat where the first had been freed (the history took it for the first one and kept its lists
// uncollected: the frame was refused).
TEST_F(ResultsOverReruns, AModelReadAgainAndAgainShowsTheKeptFramesEachTime)
{
    Run();
    ASSERT_NE(History(), nullptr);
    vdManager_5s& manager = *vdManager_5s::Current();
    for (int round = 0; round < 6; ++round) {
        manager.SetModified(true);
        bool done = false;
        ASSERT_TRUE(ReloadOrUpdateAfterChange(manager, done, false, false)) << OutputText();
        ASSERT_TRUE(done) << OutputText();
        JoinStoreDisposal();
        ResultsHistory* history = History();
        ASSERT_NE(history, nullptr);
        history->SeekFrame(150);
        std::int32_t kind = 0;
        ASSERT_TRUE(history->ShowFrame(kind)) << round << "\n" << OutputText();
        ExpectLinkAt(*manager.Store(), 1.5, "shown");
    }
}
