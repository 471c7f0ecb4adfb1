#include "shell/BackgroundTask.h"

#include <optional>
#include <vector>

#include "base/VisualSettings.h"
#include "shell/vdShell_0E.h"

namespace {

std::atomic<BackgroundTask*> g_current{nullptr};
// The threaded tasks whose workers run, in the order they were started: the current task is the last one, and
// when it ends the one started before it that still runs becomes current again.
std::mutex g_runningMutex;
std::vector<BackgroundTask*> g_running;
std::optional<bool> g_threadsEnabled;
std::atomic<bool> g_workersHeldAtStart{false};
std::mutex g_threadsMutex;
// The task whose worker runs on this thread (its pause point waits on it).
thread_local BackgroundTask* t_workerTask = nullptr;

// Handles the frame's messages once, waiting for one when asked; without a frame there is nothing to handle.
void pumpFrame(bool block)
{
    if (vdShell_0E* frame = vdShell_0E::Instance())
        frame->PumpMessages(block);
}

void wakeFrame()
{
    if (vdShell_0E* frame = vdShell_0E::Instance())
        frame->WakeFrame();
}

void beginRunning(BackgroundTask* task)
{
    std::lock_guard lock(g_runningMutex);
    std::erase(g_running, task);
    g_running.push_back(task);
    g_current.store(task);
}

void endRunning(BackgroundTask* task)
{
    std::lock_guard lock(g_runningMutex);
    std::erase(g_running, task);
    g_current.store(g_running.empty() ? nullptr : g_running.back());
}

}  // namespace

BackgroundTask* BackgroundTask::Current() { return g_current.load(); }

bool BackgroundTask::OnWorkerThread() { return t_workerTask != nullptr; }

bool BackgroundThreadsEnabled()
{
    std::lock_guard lock(g_threadsMutex);
    if (!g_threadsEnabled)
        g_threadsEnabled = VisualSettings::instance().multi_threaded;
    return *g_threadsEnabled;
}

void SetWorkersHeldAtStartForTesting(bool held) { g_workersHeldAtStart.store(held); }

void SetBackgroundThreadsEnabledForTesting(bool enabled)
{
    std::lock_guard lock(g_threadsMutex);
    g_threadsEnabled = enabled;
}

bool IsOnFrameThread()
{
    if (!BackgroundThreadsEnabled())
        return true;
    const vdShell_0E* frame = vdShell_0E::Instance();
    return !frame || frame->OnFrameThread();
}

BackgroundTask::BackgroundTask(Callback callback, void* userData, int priority)
    : callback_(std::move(callback)), userData_(userData), priority_(priority)
{
    const vdShell_0E* frame = vdShell_0E::Instance();
    usesThread_ = BackgroundThreadsEnabled() && (!frame || frame->OnFrameThread());
}

BackgroundTask::~BackgroundTask()
{
    // The worker may be handing a message to the frame's thread: wait handling messages, never blocked.
    while (running_.load())
        pumpFrame(true);
    JoinWorker();
    endRunning(this);
}

void BackgroundTask::JoinWorker()
{
    if (worker_.joinable())
        worker_.join();
}

void BackgroundTask::ThreadMain()
{
    t_workerTask = this;
    bool value = false;
    try {
        value = callback_ ? callback_(userData_) : false;
    } catch (...) {
        value = false;
    }
    result_.store(value);
    {
        std::lock_guard lock(pauseMutex_);
        callbackReturned_ = true;
    }
    parkedChanged_.notify_all();
    if (notify_) {
        vdShell_0E* frame = vdShell_0E::Instance();
        TaskNotifyTarget* target = notify_;
        if (frame)
            frame->CallOnFrameThread([target, value] { target->OnTaskEnded(value); });
        else
            target->OnTaskEnded(value);
    }
    t_workerTask = nullptr;
    endRunning(this);
    done_.store(true);
    running_.store(false);
    wakeFrame();
}

bool BackgroundTask::Run(TaskNotifyTarget* notify, bool wait)
{
    notify_ = notify;
    if (!usesThread_) {
        const bool value = callback_ ? callback_(userData_) : false;
        result_.store(value);
        if (notify_)
            notify_->OnTaskEnded(value);
        return value;
    }
    // A task whose worker is still held (running, or returned after a run without waiting) is not run again:
    // each run uses a new task. A waiting Run waits for that worker and lets it go, and answers with the
    // result of the run it had.
    if (worker_.joinable()) {
        if (wait) {
            while (running_.load())
                pumpFrame(true);
            JoinWorker();
        }
        return result_.load();
    }
    waitForCompletion_ = wait;
    {
        std::lock_guard lock(pauseMutex_);
        callbackReturned_ = false;
        parked_ = false;
        holdRequested_ = g_workersHeldAtStart.load();
    }
    done_.store(false);
    running_.store(true);
    beginRunning(this);
    try {
        worker_ = std::thread([this] { ThreadMain(); });
    } catch (const std::system_error&) {
        // No thread to be had: the work runs here, without the end message.
        running_.store(false);
        endRunning(this);
        const bool value = callback_ ? callback_(userData_) : false;
        result_.store(value);
        return value;
    }
    if (!wait)
        return result_.load();
    while (running_.load())
        pumpFrame(true);
    JoinWorker();
    return result_.load();
}

void BackgroundTask::WaitPumping()
{
    if (!usesThread_ || !running_.load()) {
        pumpFrame(false);
        return;
    }
    while (running_.load())
        pumpFrame(true);
}

bool BackgroundTask::Suspend()
{
    BackgroundTask* task = running_.load() ? this : Current();
    if (task) {
        std::lock_guard lock(task->pauseMutex_);
        task->suspended_.store(true);
    }
    return true;
}

bool BackgroundTask::Resume()
{
    BackgroundTask* task = suspended_.load() || running_.load() ? this : Current();
    if (task) {
        {
            std::lock_guard lock(task->pauseMutex_);
            task->suspended_.store(false);
        }
        task->pauseChanged_.notify_all();
    }
    return true;
}

void BackgroundTask::PausePoint()
{
    BackgroundTask* task = t_workerTask;
    if (!task)
        return;
    std::unique_lock lock(task->pauseMutex_);
    if (!task->suspended_.load() && !task->holdRequested_)
        return;
    task->parked_ = true;
    task->parkedChanged_.notify_all();
    task->pauseChanged_.wait(lock, [task] { return !task->suspended_.load() && !task->holdRequested_; });
    task->parked_ = false;
}

void BackgroundTask::BeginFrameWait()
{
    BackgroundTask* task = t_workerTask;
    if (!task)
        return;
    {
        std::lock_guard lock(task->pauseMutex_);
        task->parked_ = true;
    }
    task->parkedChanged_.notify_all();
}

void BackgroundTask::EndFrameWait()
{
    BackgroundTask* task = t_workerTask;
    if (!task)
        return;
    std::unique_lock lock(task->pauseMutex_);
    task->pauseChanged_.wait(lock, [task] { return !task->holdRequested_; });
    task->parked_ = false;
}

bool BackgroundTask::HoldAtPausePoint(std::chrono::milliseconds timeout)
{
    if (!usesThread_ || !running_.load())
        return true;
    std::unique_lock lock(pauseMutex_);
    holdRequested_ = true;
    if (parkedChanged_.wait_for(lock, timeout, [this] { return parked_ || callbackReturned_; }))
        return true;
    holdRequested_ = false;
    lock.unlock();
    pauseChanged_.notify_all();
    return false;
}

void BackgroundTask::ReleaseHold()
{
    {
        std::lock_guard lock(pauseMutex_);
        holdRequested_ = false;
    }
    pauseChanged_.notify_all();
}

void StopCurrentTask()
{
    BackgroundTask* task = BackgroundTask::Current();
    vdShell_0E* frame = vdShell_0E::Instance();
    if (!task) {
        // An inline run reads the stop flag between its steps.
        if (frame && frame->RunState() > 1)
            SetStopRequested(true);
        return;
    }
    if (!task->Running())
        return;
    // A paused worker could never see the request.
    task->Resume();
    const FrameWindowHooks* hooks = frame ? &frame->WindowHooks() : nullptr;
    if (hooks && hooks->enableWindows)
        hooks->enableWindows(false);
    if (frame)
        frame->BeginWaitCursor();
    SetStopRequested(true);
    // The task is read only while it is still the current one: its owner may let it go once it has ended.
    while (frame && frame->OnFrameThread() && BackgroundTask::Current() == task && task->Running())
        frame->PumpMessages(true);
    SetStopRequested(false);
    if (frame)
        frame->EndWaitCursor();
    if (hooks && hooks->enableWindows)
        hooks->enableWindows(true);
}
