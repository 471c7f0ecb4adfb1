// The pump of a run on the frame's thread: the messages that fell due during a stretch of computation are
// handled before the output step's status asks the views to paint, and once more after a pass that painted
// slowly, so that the interface never waits for a computation and a paint together. Between output steps the
// computation's points let the frame handle its timers and paints, never the user's input or posted messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/ComputationPump.h"
#include "shell/ShellRunServices.h"
#include "shell/vdShell_0E.h"

namespace {

using namespace std::chrono_literals;

class RunPumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FrameWindowHooks hooks;
        // A pass over the frame's messages; a paint asked for by the status is done in it and takes 30 ms.
        hooks.processEvents = [this](bool) {
            log.push_back(frame.PumpingInComputation() ? "events without input" : "events");
            if (paint_pending) {
                paint_pending = false;
                std::this_thread::sleep_for(30ms);
                log.push_back("paint");
            }
        };
        hooks.updateRunStatus = [this] {
            log.push_back("status");
            paint_pending = paint_asked;
        };
        frame.InstallWindowHooks(std::move(hooks));
        // A pass now, then a stretch of computation longer than the pump's interval.
        services.PumpMessages();
        std::this_thread::sleep_for(30ms);
        log.clear();
    }

    vdShell_0E frame;
    ShellRunServices services{[](const dmsCommand&) { return 0; }};
    std::vector<std::string> log;
    bool paint_pending = false;
    bool paint_asked = true;
};

using Log = std::vector<std::string>;

TEST_F(RunPumpTest, AnOutputStepHandlesWhatFellDueBeforeItsStatusPaintsAndAgainAfterASlowPaint)
{
    services.SyncAnimationTime();
    services.UpdateRunStatus();
    services.PumpMessages();
    EXPECT_EQ(log, (Log{"events", "status", "events", "paint", "events"}));
}

TEST_F(RunPumpTest, AQuickPassIsNotRepeated)
{
    paint_asked = false;
    // A loaded machine may take the thread away in the middle of the pass, which then was not quick and is
    // rightly repeated: the step is tried again until its pass took less than the pump's interval.
    for (int attempt = 0; attempt < 50; ++attempt) {
        services.SyncAnimationTime();
        services.UpdateRunStatus();
        const auto began = std::chrono::steady_clock::now();
        services.PumpMessages();
        const bool quick = std::chrono::steady_clock::now() - began < 20ms;
        if (quick) {
            EXPECT_EQ(log, (Log{"events", "status", "events"}));
            return;
        }
        EXPECT_LE(log.size(), 4u);
        std::this_thread::sleep_for(30ms);
        log.clear();
    }
    FAIL() << "no pass of fifty took less than 20 ms";
}

TEST_F(RunPumpTest, AStatusOutsideAnOutputStepDoesNotPump)
{
    // A reform that changes the model time updates the status in the middle of a step.
    services.UpdateRunStatus();
    EXPECT_EQ(log, (Log{"status"}));
}

// A stretch of computation of the given length on this thread, its points as close together as a solver's.
int computeFor(std::chrono::milliseconds length)
{
    const auto end = std::chrono::steady_clock::now() + length;
    int points = 0;
    while (std::chrono::steady_clock::now() < end) {
        ComputationPump::Point();
        ++points;
    }
    return points;
}

// Computes on this thread, its points as close together as a solver's, until `done` holds or a minute has passed.
template <class Done>
void computeUntil(Done done)
{
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!done() && std::chrono::steady_clock::now() < end)
        ComputationPump::Point();
}

TEST_F(RunPumpTest, AComputationBetweenOutputStepsLetsTheFrameHandleTimersAndPaintsButNotInputOrPostedMessages)
{
    frame.SetRunState(6);  // a dynamics run on this thread
    bool posted_ran = false;
    frame.PostCall([&] { posted_ran = true; });
    // A pass is due every 20 ms: the computation goes on until it has seen a few, however little of the time a
    // loaded machine gives it, and a frame that waited for the whole stretch sees none in a minute.
    const auto passesSoFar = [this] { return std::count(log.begin(), log.end(), std::string("events without input")); };
    computeUntil([&] { return passesSoFar() >= 3; });
    const auto passes = passesSoFar();
    EXPECT_GE(passes, 3) << "the frame waited for the whole stretch";
    EXPECT_EQ(passes, static_cast<long>(log.size())) << "a pass from inside a computation took the user's input";
    EXPECT_FALSE(posted_ran) << "a posted message was delivered inside the computation";
    // The output step's pump delivers what was held.
    log.clear();
    services.SyncAnimationTime();
    services.UpdateRunStatus();
    services.PumpMessages();
    EXPECT_TRUE(posted_ran);
    EXPECT_EQ(log.front(), "events");
    frame.SetRunState(1);
}

TEST_F(RunPumpTest, NoComputationOutsideARunOrOnAnotherThreadPumps)
{
    // Outside a run (the model being fixed, a form's solve) the user could close the project under it.
    frame.SetRunState(1);
    computeFor(100ms);
    EXPECT_TRUE(log.empty());
    // A worker's computation never handles the frame's events.
    frame.SetRunState(6);
    std::thread worker([] { computeFor(100ms); });
    worker.join();
    EXPECT_TRUE(log.empty());
    // Nor does a computation started by a handler inside a pass of the frame's messages.
    frame.PostCall([] { computeFor(100ms); });
    frame.PumpMessages(false);
    EXPECT_EQ(log, (Log{"events"}));
    frame.SetRunState(1);
}

}  // namespace
