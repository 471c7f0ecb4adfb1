// The pump of a run on the frame's thread: the messages that fell due during a stretch of computation are
// handled before the output step's status asks the views to paint, and once more after a pass that painted
// slowly, so that the interface never waits for a computation and a paint together.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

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
            log.push_back("events");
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
    services.SyncAnimationTime();
    services.UpdateRunStatus();
    services.PumpMessages();
    EXPECT_EQ(log, (Log{"events", "status", "events"}));
}

TEST_F(RunPumpTest, AStatusOutsideAnOutputStepDoesNotPump)
{
    // A reform that changes the model time updates the status in the middle of a step.
    services.UpdateRunStatus();
    EXPECT_EQ(log, (Log{"status"}));
}

}  // namespace
