#include "shell/UpdateSection.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/BackgroundTask.h"
#include "shell/vdShell_0E.h"

namespace {

struct Queued {
    unsigned message;
    std::intptr_t wParam;
    std::intptr_t lParam;
};

struct Section {
    std::mutex mutex;
    std::condition_variable changed;
    int shares = 0;
    bool held = false;
    bool replaying = false;
    std::thread::id holder;
    std::vector<Queued> queue;
};

Section& section()
{
    static Section instance;
    return instance;
}

// The DeliverNow objects alive on this thread.
thread_local int t_deliveringNow = 0;

}  // namespace

namespace UpdateSection {

void Create()
{
    Section& s = section();
    std::lock_guard lock(s.mutex);
    ++s.shares;
}

void Destroy()
{
    Section& s = section();
    std::lock_guard lock(s.mutex);
    if (s.shares == 0)
        return;
    if (--s.shares == 0) {
        s.queue.clear();
        s.held = false;
        s.replaying = false;
        s.holder = {};
        s.changed.notify_all();
    }
}

bool Exists()
{
    Section& s = section();
    std::lock_guard lock(s.mutex);
    return s.shares > 0;
}

void Wait()
{
    Section& s = section();
    vdShell_0E* frame = vdShell_0E::Instance();
    if (!BackgroundThreadsEnabled() || !frame || !frame->IsCalculating())
        return;
    std::unique_lock lock(s.mutex);
    if (s.shares == 0 || s.holder == std::this_thread::get_id())
        return;
    const bool onFrameThread = frame->OnFrameThread();
    while (s.shares > 0 && (s.held || s.replaying)) {
        if (!onFrameThread) {
            s.changed.wait(lock);
            continue;
        }
        // The frame's thread keeps handling its messages while it waits.
        lock.unlock();
        frame->PumpMessages(false);
        lock.lock();
        if (s.held || s.replaying)
            s.changed.wait_for(lock, std::chrono::milliseconds(5));
    }
}

void Begin()
{
    Section& s = section();
    std::unique_lock lock(s.mutex);
    if (s.shares == 0)
        return;
    const auto me = std::this_thread::get_id();
    s.changed.wait(lock, [&] { return !(s.replaying && s.holder != std::thread::id{} && s.holder != me); });
    s.held = true;
    if (!s.replaying && s.holder == std::thread::id{})
        s.holder = me;
}

void End()
{
    Section& s = section();
    std::unique_lock lock(s.mutex);
    if (s.shares == 0)
        return;
    s.held = false;
    s.changed.notify_all();
    if (s.holder != std::this_thread::get_id())
        return;
    if (!s.queue.empty()) {
        s.replaying = true;
        std::vector<Queued> queued;
        queued.swap(s.queue);
        lock.unlock();
        if (vdShell_0E* frame = vdShell_0E::Instance())
            for (const Queued& entry : queued)
                frame->BroadcastPost(entry.message, entry.wParam, reinterpret_cast<const void*>(entry.lParam));
        lock.lock();
        s.replaying = false;
    }
    s.holder = {};
    s.changed.notify_all();
}

DeliverNow::DeliverNow() { ++t_deliveringNow; }

DeliverNow::~DeliverNow() { --t_deliveringNow; }

bool InSection()
{
    if (t_deliveringNow > 0)
        return false;
    Section& s = section();
    std::lock_guard lock(s.mutex);
    return s.shares > 0 && !s.replaying && s.held && s.holder == std::this_thread::get_id();
}

bool Queue(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    Section& s = section();
    std::lock_guard lock(s.mutex);
    if (s.shares == 0 || s.replaying)
        return false;
    s.queue.push_back({message, wParam, lParam});
    return true;
}

std::size_t QueuedCount()
{
    Section& s = section();
    std::lock_guard lock(s.mutex);
    return s.queue.size();
}

}  // namespace UpdateSection
