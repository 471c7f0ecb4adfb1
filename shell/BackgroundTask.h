// BackgroundTask: runs one long calculation either inline or on a worker thread of its own while the frame's
// thread goes on handling its messages. The frame reaches the running task through CurrentBackgroundTask to
// pause, resume and stop it. Pausing is cooperative (the worker waits at its next pause point), stopping is
// the shell's stop flags, and every wait of the frame's thread handles messages instead of blocking them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// Message sent to the notify window when the callback has returned (wParam: its result).
inline constexpr unsigned kMsgTaskEnded = 6058;

// Receives message 6058 of a task; the windowed frame adapts its windows to it. Its handler runs on the
// frame's thread.
class TaskNotifyTarget {
public:
    virtual ~TaskNotifyTarget() = default;
    virtual void OnTaskEnded(bool result) = 0;
};

class BackgroundTask {
public:
    using Callback = std::function<bool(void* userData)>;

    // A worker thread is used only when background threads are enabled and the task is made on the frame's
    // thread; otherwise every Run is inline.
    BackgroundTask(Callback callback, void* userData = nullptr, int priority = 0);
    // Waits (handling the frame's messages) until a running worker has returned; never leaves it running.
    ~BackgroundTask();
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Runs the callback once. Inline runs return its result; a waiting threaded run handles messages until
    // the worker is done and returns the result; a run without waiting returns at once (result valid after
    // 6058 or Finished()). A task whose worker is still held is not run again.
    bool Run(TaskNotifyTarget* notify = nullptr, bool wait = true);
    // Handles frame messages until the worker has finished (one round when there is no worker).
    void WaitPumping();
    // Pause and resume: of this task's worker, else of the current task's; true in every case.
    bool Suspend();
    bool Resume();

    // Holds the worker at its next pause point so that the frame's thread may read what the calculation
    // writes (the drawing follows a run this way). True once the worker waits there, has returned or there is
    // none; false, with the hold given up, when it did not get there within the time. Every true answer is
    // followed by ReleaseHold; a pause by Suspend outlasts the hold.
    bool HoldAtPausePoint(std::chrono::milliseconds timeout);
    void ReleaseHold();
    bool UsesThread() const { return usesThread_; }
    bool Finished() const { return done_.load(); }
    bool Running() const { return running_.load(); }
    bool IsSuspended() const { return suspended_.load(); }
    bool result() const { return result_.load(); }

    // Called by a calculation on the worker between its steps: waits here while its task is paused.
    static void PausePoint();
    // Around a worker's wait for the frame's thread (a message handed over): the worker writes nothing while
    // it waits, so a hold asked for meanwhile is granted at once, and the worker goes on only once it is
    // released. Nothing happens on other threads.
    static void BeginFrameWait();
    static void EndFrameWait();

    // Whether the caller is the worker thread of a task.
    static bool OnWorkerThread();

    // The task whose worker was started last and has not finished (when it finishes, the one started before it
    // that still runs); null when none.
    static BackgroundTask* Current();

private:
    void ThreadMain();
    void JoinWorker();

    Callback callback_;
    void* userData_ = nullptr;
    int priority_ = 0;
    bool usesThread_ = false;
    std::atomic<bool> result_{false};
    TaskNotifyTarget* notify_ = nullptr;
    bool waitForCompletion_ = true;
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> done_{false};
    std::atomic<bool> suspended_{false};
    std::mutex pauseMutex_;
    std::condition_variable pauseChanged_;
    // Guarded by pauseMutex_: the frame's hold, the worker waiting at its pause point, the callback returned.
    bool holdRequested_ = false;
    bool parked_ = false;
    bool callbackReturned_ = false;
    std::condition_variable parkedChanged_;
};

// Stops the worker of the current task: sets the stop flags and handles messages until it has returned,
// with the frame's windows disabled meanwhile. With an inline task it only asks the calculation to stop.
void StopCurrentTask();
// Whether tasks may use worker threads: the "multi_threaded" switch of the visual settings, read once.
bool BackgroundThreadsEnabled();
// Tests switch threads on or off without the settings file; the next call of BackgroundThreadsEnabled sees it.
void SetBackgroundThreadsEnabledForTesting(bool enabled);
// Tests make every worker started while this is on park at its first pause point until ReleaseHold (a worker
// parked stays parked when it is switched off), so that what a worker does before a test can hold it does not
// depend on how fast the threads run.
void SetWorkersHeldAtStartForTesting(bool held);
// Whether the caller runs on the frame's thread (every caller counts as such while threads are off).
bool IsOnFrameThread();
