// A few worker threads for jobs handed over one at a time. A job starts a worker of its own while fewer run than
// the limit and than there are jobs queued or running; the workers take the jobs in the order given. A job's
// result, or the exception it threw, comes back through its future, and its worker goes on with the next job.
// `join` lets the workers finish every job queued and ends them; the queue can be used again after it. The queue
// belongs to one thread: that thread adds the jobs and joins.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

class WorkerQueue {
public:
    // limit gives the number of workers at the most; it is asked at each job, and one worker is always allowed.
    explicit WorkerQueue(std::function<std::size_t()> limit);
    ~WorkerQueue();
    WorkerQueue(const WorkerQueue&) = delete;
    WorkerQueue& operator=(const WorkerQueue&) = delete;

    template <class Job>
    std::future<std::invoke_result_t<Job&>> add(Job job)
    {
        using Result = std::invoke_result_t<Job&>;
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
        std::future<Result> result = task->get_future();
        push([task] { (*task)(); });
        return result;
    }

    // Waits for every job queued, then ends the workers.
    void join();
    // The workers running now.
    std::size_t workers() const { return threads_.size(); }

private:
    void push(std::function<void()> job);
    void run();

    std::function<std::size_t()> limit_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
};
