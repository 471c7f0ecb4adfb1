/*
 * Starts workers on demand and feeds them from one queue; mutex_ guards the queue, the busy count
 * and the stop request, and run() lets go of it while a job executes.
 */
#include "base/WorkerQueue.h"

#include <algorithm>

WorkerQueue::WorkerQueue(std::function<std::size_t()> limit) : limit_(std::move(limit)) {}

WorkerQueue::~WorkerQueue() { join(); }

void WorkerQueue::push(std::function<void()> job)
{
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        const std::size_t limit = std::max<std::size_t>(1, limit_ ? limit_() : 1);
        // The new job is already counted in queue_: with one idle worker 1 < 1 + 0 fails and that
        // worker takes it; with it busy 1 < 1 + 1 allows another.
        if (threads_.size() < limit && threads_.size() < queue_.size() + busy_)
            threads_.emplace_back([this] { run(); });
    }
    ready_.notify_one();
}

void WorkerQueue::join()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
    stopping_ = false;
}

void WorkerQueue::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;  // joining with nothing left
            job = std::move(queue_.front());
            queue_.pop_front();
            ++busy_;
        }
        job();
        const std::lock_guard lock(mutex_);
        --busy_;
    }
}
