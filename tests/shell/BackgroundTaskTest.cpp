// The background task runner, with threads off (inline) and on (a worker while the frame's thread handles its
// messages): the end message, the current task, the cooperative pause, the stop and the destruction.
#include "shell/BackgroundTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "shell/vdShell_0E.h"

namespace {

using namespace std::chrono_literals;

struct EndRecorder : TaskNotifyTarget {
    std::vector<bool> results;
    std::vector<std::thread::id> threads;
    void OnTaskEnded(bool result) override
    {
        results.push_back(result);
        threads.push_back(std::this_thread::get_id());
    }
};

struct Listener : BroadcastListener {
    std::vector<unsigned> messages;
    std::vector<std::thread::id> threads;
    void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override
    {
        messages.push_back(message);
        threads.push_back(std::this_thread::get_id());
    }
};

class BackgroundTaskTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { SetBackgroundThreadsEnabledForTesting(GetParam()); }
    void TearDown() override
    {
        SetBackgroundThreadsEnabledForTesting(false);
        SetStopRequested(false);
    }
    vdShell_0E frame;
};

}  // namespace

TEST_P(BackgroundTaskTest, RunGivesTheResultAndSendsTheEndMessageOnTheFrameThread)
{
    EndRecorder end;
    std::thread::id ranOn;
    int value = 0;
    BackgroundTask task(
        [&ranOn](void* data) {
            ranOn = std::this_thread::get_id();
            *static_cast<int*>(data) = 42;
            return true;
        },
        &value);
    EXPECT_EQ(task.UsesThread(), GetParam());
    EXPECT_TRUE(task.Run(&end, true));
    EXPECT_EQ(value, 42);
    ASSERT_EQ(end.results, std::vector<bool>{true});
    EXPECT_EQ(end.threads[0], std::this_thread::get_id());
    EXPECT_EQ(ranOn == std::this_thread::get_id(), !GetParam());
    EXPECT_EQ(BackgroundTask::Current(), nullptr);
    EXPECT_FALSE(frame.IsCalculating());
}

TEST_P(BackgroundTaskTest, WorkerBroadcastsReachTheListenersOnTheFrameThread)
{
    Listener listener;
    frame.AddBroadcastListener(&listener);
    BackgroundTask task([this](void*) {
        for (int i = 0; i < 20; ++i)
            frame.Broadcast(6034, 0, 0);
        return true;
    });
    EXPECT_TRUE(task.Run(nullptr, true));
    ASSERT_EQ(listener.messages.size(), 20u);
    for (std::thread::id id : listener.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    frame.RemoveBroadcastListener(&listener);
}

TEST_P(BackgroundTaskTest, StopCurrentTaskEndsTheCalculation)
{
    std::atomic<bool> started{false};
    std::atomic<int> steps{0};
    BackgroundTask task([&](void*) {
        started = true;
        // A calculation reads the stop flag between its steps.
        while (!StopRequested() && steps < 2'000'000) {
            ++steps;
            std::this_thread::sleep_for(50us);
        }
        return !StopRequested();
    });
    if (!GetParam()) {
        // Inline: nothing runs beside the caller, so no task is current and a stop asks nothing of it.
        StopCurrentTask();
        EXPECT_FALSE(StopRequested());
        SUCCEED();
        return;
    }
    EXPECT_FALSE(task.Run(nullptr, false));
    while (!started)
        std::this_thread::yield();
    EXPECT_EQ(BackgroundTask::Current(), &task);
    EXPECT_TRUE(frame.IsCalculating());
    // The stop comes back once the worker has returned from its calculation, whose steps would otherwise go
    // on for minutes: the task is no longer the current one then.
    StopCurrentTask();
    EXPECT_NE(BackgroundTask::Current(), &task);
    task.WaitPumping();
    EXPECT_TRUE(task.Finished());
    EXPECT_FALSE(task.result());
    EXPECT_LT(steps.load(), 2'000'000);
    EXPECT_FALSE(StopRequested());  // the request is cleared once the worker has ended
    EXPECT_EQ(BackgroundTask::Current(), nullptr);
}

TEST_P(BackgroundTaskTest, PauseIsCooperativeAndResumeGoesOn)
{
    if (!GetParam())
        GTEST_SKIP() << "an inline task has no worker to pause";
    std::atomic<int> steps{0};
    std::atomic<bool> release{false};
    BackgroundTask task([&](void*) {
        while (!release) {
            BackgroundTask::PausePoint();
            ++steps;
            std::this_thread::sleep_for(100us);
        }
        return true;
    });
    task.Run(nullptr, false);
    while (steps < 10)
        std::this_thread::yield();
    EXPECT_TRUE(task.Suspend());
    // The worker reaches its pause point: a hold is granted once it waits there, and the pause outlasts it.
    ASSERT_TRUE(task.HoldAtPausePoint(60s));
    task.ReleaseHold();
    const int paused = steps;
    std::this_thread::sleep_for(50ms);
    EXPECT_LE(steps - paused, 1);
    EXPECT_TRUE(task.IsSuspended());
    EXPECT_TRUE(task.Resume());
    while (steps < paused + 10)
        std::this_thread::yield();
    release = true;
    task.WaitPumping();
    EXPECT_TRUE(task.result());
}

// The frame pauses a running calculation only from its own thread and only while one runs; while a worker runs
// the frame's thread is not free, another thread is.
TEST_P(BackgroundTaskTest, TheFrameSuspendsACalculationOnlyWhileOneRunsAndFromItsThread)
{
    if (!GetParam())
        GTEST_SKIP() << "an inline task has no worker to pause";
    EXPECT_FALSE(frame.SuspendCalculation(nullptr));
    EXPECT_TRUE(frame.IsFrameThreadFree());
    EXPECT_FALSE(frame.IsWaitingForTask());
    std::atomic<int> steps{0};
    std::atomic<bool> release{false};
    BackgroundTask task([&](void*) {
        while (!release) {
            BackgroundTask::PausePoint();
            ++steps;
            std::this_thread::sleep_for(100us);
        }
        return true;
    });
    task.Run(nullptr, false);
    while (steps < 10)
        std::this_thread::yield();
    EXPECT_FALSE(frame.IsFrameThreadFree());
    EXPECT_TRUE(frame.IsWaitingForTask());
    bool freeElsewhere = false;
    bool suspendedElsewhere = true;
    std::thread other([&] {
        freeElsewhere = frame.IsFrameThreadFree();
        suspendedElsewhere = frame.SuspendCalculation(&task);
    });
    other.join();
    EXPECT_TRUE(freeElsewhere);
    EXPECT_FALSE(suspendedElsewhere);
    EXPECT_FALSE(task.IsSuspended());
    // Without a task there is nothing to pause, and the answer is the thread's.
    EXPECT_TRUE(frame.SuspendCalculation(nullptr));
    EXPECT_FALSE(task.IsSuspended());
    EXPECT_TRUE(frame.SuspendCalculation(&task));
    EXPECT_TRUE(task.IsSuspended());
    ASSERT_TRUE(task.HoldAtPausePoint(60s));
    task.ReleaseHold();
    const int paused = steps;
    std::this_thread::sleep_for(50ms);
    EXPECT_LE(steps - paused, 1);
    frame.ResumeCalculation(&task);
    EXPECT_FALSE(task.IsSuspended());
    while (steps < paused + 10)
        std::this_thread::yield();
    release = true;
    task.WaitPumping();
    EXPECT_TRUE(frame.IsFrameThreadFree());
    frame.ResumeCalculation(nullptr);
}

TEST_P(BackgroundTaskTest, AHoldKeepsTheWorkerAtItsPausePointUntilReleased)
{
    std::atomic<int> steps{0};
    std::atomic<bool> release{false};
    BackgroundTask task([&](void*) {
        while (!release) {
            BackgroundTask::PausePoint();
            ++steps;
            std::this_thread::sleep_for(100us);
        }
        return true;
    });
    if (!GetParam()) {
        // Inline there is no worker: nothing writes while the frame reads.
        EXPECT_TRUE(task.HoldAtPausePoint(1ms));
        task.ReleaseHold();
        return;
    }
    task.Run(nullptr, false);
    while (steps < 10)
        std::this_thread::yield();
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(task.HoldAtPausePoint(60s));
        const int held = steps;
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(steps, held) << round;
        task.ReleaseHold();
        while (steps < held + 5)
            std::this_thread::yield();
    }
    // A pause by Suspend outlasts a hold.
    task.Suspend();
    ASSERT_TRUE(task.HoldAtPausePoint(60s));
    task.ReleaseHold();
    const int paused = steps;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(steps, paused);
    task.Resume();
    release = true;
    task.WaitPumping();
    EXPECT_TRUE(task.result());
    // With the worker gone a hold has nothing to wait for.
    EXPECT_TRUE(task.HoldAtPausePoint(1ms));
    task.ReleaseHold();
}

TEST_P(BackgroundTaskTest, AHoldOnAWorkerThatNeverPausesGivesUpAndLeavesItRunning)
{
    if (!GetParam())
        GTEST_SKIP() << "an inline task has no worker to hold";
    std::atomic<int> steps{0};
    std::atomic<bool> pausing{false};
    std::atomic<bool> release{false};
    BackgroundTask task([&](void*) {
        while (!release) {
            if (pausing)
                BackgroundTask::PausePoint();
            ++steps;
            std::this_thread::sleep_for(100us);
        }
        return true;
    });
    task.Run(nullptr, false);
    while (steps < 10)
        std::this_thread::yield();
    EXPECT_FALSE(task.HoldAtPausePoint(20ms));
    // The hold was given up: a pause point reached afterwards does not stop the worker.
    pausing = true;
    const int before = steps;
    while (steps < before + 10)
        std::this_thread::yield();
    release = true;
    task.WaitPumping();
    EXPECT_TRUE(task.result());
}

// A worker waiting for a broadcast it handed to the frame's thread writes nothing: a hold asked for by a call
// the frame handles first (the drawing following the run) is granted at once, not after its time runs out,
// and the worker goes on only after the release.
TEST_P(BackgroundTaskTest, AWorkerWaitingForItsBroadcastIsHeldAtOnce)
{
    if (!GetParam())
        GTEST_SKIP() << "an inline task has no worker to hold";
    std::atomic<int> steps{0};
    std::vector<bool> granted;
    std::vector<int> stepsWhileHeld;
    BackgroundTask* running = nullptr;
    Listener listener;
    frame.AddBroadcastListener(&listener);
    BackgroundTask task([&](void*) {
        for (int i = 0; i < 5; ++i) {
            ++steps;
            frame.PostCall([&] {
                const int before = steps;
                const bool held = running->HoldAtPausePoint(10s);
                granted.push_back(held);
                std::this_thread::sleep_for(5ms);
                stepsWhileHeld.push_back(steps - before);
                if (held)
                    running->ReleaseHold();
            });
            frame.Broadcast(6034, 0, 0);
        }
        return true;
    });
    running = &task;
    EXPECT_TRUE(task.Run(nullptr, true));
    EXPECT_EQ(granted, std::vector<bool>(5, true));
    EXPECT_EQ(stepsWhileHeld, std::vector<int>(5, 0));
    EXPECT_EQ(listener.messages.size(), 5u);
    frame.RemoveBroadcastListener(&listener);
}

TEST_P(BackgroundTaskTest, DestroyingARunningTaskWaitsWithoutDeadlock)
{
    // The worker keeps sending messages to the frame's thread while the owner destroys the task: the
    // destructor handles them until the worker has returned.
    Listener listener;
    frame.AddBroadcastListener(&listener);
    std::atomic<bool> returned{false};
    {
        BackgroundTask task([&](void*) {
            for (int i = 0; i < 50; ++i) {
                frame.Broadcast(6034, 0, 0);
                std::this_thread::sleep_for(200us);
            }
            returned = true;
            return true;
        });
        task.Run(nullptr, false);
    }
    EXPECT_TRUE(returned);
    EXPECT_EQ(listener.messages.size(), 50u);
    frame.RemoveBroadcastListener(&listener);
}

TEST_P(BackgroundTaskTest, TwoTasksSideBySideLeaveTheEarlierCurrentWhenTheLaterEnds)
{
    if (!GetParam()) {
        SUCCEED();
        return;
    }
    // The first task calculates until it is stopped (its steps alone would take minutes); the second ends once
    // it is let go.
    std::atomic<bool> firstStarted{false}, secondGo{false};
    std::atomic<int> steps{0};
    BackgroundTask first([&](void*) {
        firstStarted = true;
        while (!StopRequested() && steps < 2'000'000) {
            ++steps;
            std::this_thread::sleep_for(50us);
        }
        return !StopRequested();
    });
    BackgroundTask second([&](void*) {
        while (!secondGo)
            std::this_thread::sleep_for(100us);
        return true;
    });
    first.Run(nullptr, false);
    while (!firstStarted)
        std::this_thread::yield();
    second.Run(nullptr, false);
    EXPECT_EQ(BackgroundTask::Current(), &second);
    secondGo = true;
    second.WaitPumping();
    ASSERT_TRUE(second.Finished());
    EXPECT_TRUE(second.result());
    // The first still calculates: the frame says so and its stop command reaches it.
    ASSERT_TRUE(first.Running());
    EXPECT_EQ(BackgroundTask::Current(), &first);
    EXPECT_TRUE(frame.IsCalculating());
    StopCurrentTask();
    first.WaitPumping();
    EXPECT_TRUE(first.Finished());
    EXPECT_FALSE(first.result());
    EXPECT_LT(steps.load(), 2'000'000);
    EXPECT_EQ(BackgroundTask::Current(), nullptr);
    EXPECT_FALSE(frame.IsCalculating());
}

TEST_P(BackgroundTaskTest, AFinishedTaskWhoseWorkerIsStillHeldIsNotRunAgain)
{
    if (!GetParam()) {
        SUCCEED();
        return;
    }
    // After a run without waiting the worker has returned but its handle is still held: a second Run must not
    // call the work again (each run uses a new task); it answers with the result of the run it had.
    EndRecorder end;
    int calls = 0;
    BackgroundTask task([&calls](void*) {
        ++calls;
        return calls == 1;
    });
    task.Run(&end, false);
    task.WaitPumping();
    ASSERT_TRUE(task.Finished());
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(task.Run(&end, false));
    EXPECT_TRUE(task.Run(&end, true));
    task.WaitPumping();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(end.results, std::vector<bool>{true});
    EXPECT_TRUE(task.result());
    EXPECT_EQ(BackgroundTask::Current(), nullptr);
    EXPECT_FALSE(frame.IsCalculating());
}

INSTANTIATE_TEST_SUITE_P(Threads, BackgroundTaskTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("On") : std::string("Off"); });

TEST(BackgroundTask, ATaskMadeOffTheFrameThreadRunsInline)
{
    vdShell_0E frame;
    SetBackgroundThreadsEnabledForTesting(true);
    bool usesThread = true;
    std::thread::id ranOn, maker;
    std::thread other([&] {
        maker = std::this_thread::get_id();
        BackgroundTask task([&ranOn](void*) {
            ranOn = std::this_thread::get_id();
            return true;
        });
        usesThread = task.UsesThread();
        task.Run(nullptr, true);
    });
    other.join();
    SetBackgroundThreadsEnabledForTesting(false);
    EXPECT_FALSE(usesThread);
    EXPECT_EQ(ranOn, maker);
}
