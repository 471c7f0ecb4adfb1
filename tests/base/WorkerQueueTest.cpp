/*
 * Runs small jobs through a WorkerQueue and checks what comes back through their futures, how many
 * workers exist and what join guarantees. The jobs capture counters and vectors of the test by
 * reference, so join has to return before those are read or go out of scope. After a join the
 * worker count is 0, and a later add starts a worker again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/WorkerQueue.h"

namespace {

// Jobs that wait for one gate; the gate opens from another thread a little later, so that a join that did not
// wait would come back with jobs still waiting.
struct Gate {
    std::promise<void> opened;
    // A shared future lets one promise release many waiting jobs. The promise must be declared
    // first, because members are initialised in declaration order.
    std::shared_future<void> open = opened.get_future().share();
    std::thread opener;
    // To be called once per gate: a promise can be set only once, and assigning over a thread that
    // is still joinable ends the program.
    void openLater()
    {
        opener = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            opened.set_value();
        });
    }
    // The opener uses this object, and destroying a joinable thread would terminate the program,
    // so it is joined first.
    ~Gate()
    {
        if (opener.joinable())
            opener.join();
    }
};

}  // namespace

TEST(WorkerQueue, JoinWaitsForEveryJobAndNoMoreWorkersRunThanTheLimit)
{
    WorkerQueue queue([] { return std::size_t{3}; });
    Gate gate;
    std::atomic<int> running = 0, most = 0, done = 0;
    std::vector<std::future<int>> results;
    for (int i = 0; i < 12; ++i)
        results.push_back(queue.add([&, i] {
            const int now = ++running;
            // Raises the maximum without a lock. If another job stores 2 while this one tries to
            // put 3 over 1, the exchange fails, seen becomes 2 and the loop tries again; it stops
            // once the stored value is at least now.
            for (int seen = most; seen < now && !most.compare_exchange_weak(seen, now);) {}
            gate.open.wait();
            --running;
            ++done;
            return i * i;
        }));
    // No job can finish while the gate is shut, so all three permitted workers are held here with
    // nine jobs still waiting.
    EXPECT_EQ(queue.workers(), 3u);
    // Must come before the join, which would otherwise wait for ever on jobs stuck at the gate.
    gate.openLater();
    queue.join();
    EXPECT_EQ(done, 12);
    EXPECT_LE(most, 3);
    EXPECT_EQ(queue.workers(), 0u);
    for (int i = 0; i < 12; ++i) {
        // A zero wait only polls, so it shows the result was there when join returned; get alone
        // would hide a late job by blocking.
        ASSERT_EQ(results[i].wait_for(std::chrono::seconds(0)), std::future_status::ready);
        EXPECT_EQ(results[i].get(), i * i);
    }
}

TEST(WorkerQueue, TheQueueServesAgainAfterAJoin)
{
    WorkerQueue queue([] { return std::size_t{4}; });
    EXPECT_EQ(queue.add([] { return 4; }).get(), 4);
    queue.join();
    EXPECT_EQ(queue.workers(), 0u);
    std::future<int> again = queue.add([] { return 5; });
    // The short job may already be over, so the count of 1 needs a worker that stays on after its
    // job until the join.
    EXPECT_EQ(queue.workers(), 1u);
    EXPECT_EQ(again.get(), 5);
    queue.join();
    queue.join();  // a second join finds nothing to wait for
}

TEST(WorkerQueue, AnExceptionComesBackThroughItsJobsFutureAndTheWorkerGoesOn)
{
    WorkerQueue queue([] { return std::size_t{1}; });
    // A single worker takes both jobs, so 7 can arrive only if the throw did not stop it. The
    // return type is spelled out because a body that only throws would be deduced as void.
    std::future<int> refused = queue.add([]() -> int { throw std::runtime_error("refused body"); });
    std::future<int> next = queue.add([] { return 7; });
    queue.join();
    try {
        refused.get();
        ADD_FAILURE() << "no exception came back";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "refused body");
    }
    EXPECT_EQ(next.get(), 7);
}

TEST(WorkerQueue, WithOneWorkerTheJobsRunOneAfterAnotherInTheOrderGivenOffTheCallersThread)
{
    // A limit of 0 counts as one worker.
    for (const std::size_t limit : {std::size_t{1}, std::size_t{0}}) {
        WorkerQueue queue([limit] { return limit; });
        std::mutex mutex;
        std::vector<int> order;
        std::vector<std::thread::id> threads;
        std::atomic<int> running = 0, most = 0;
        // The returned futures are dropped, leaving join as the only wait for these jobs.
        for (int i = 0; i < 20; ++i)
            queue.add([&, i] {
                most = std::max(most.load(), ++running);
                // The pause stretches each job so that a second worker, if there were one, would
                // overlap it and push most above 1.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                {
                    const std::lock_guard lock(mutex);
                    order.push_back(i);
                    threads.push_back(std::this_thread::get_id());
                }
                --running;
            });
        EXPECT_EQ(queue.workers(), 1u) << limit;
        queue.join();
        // Stops here on a wrong size, since the checks below index order and take the front of
        // threads.
        ASSERT_EQ(order.size(), 20u) << limit;
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(order[i], i) << limit;
        EXPECT_EQ(most, 1) << limit;
        for (const std::thread::id id : threads) {
            EXPECT_EQ(id, threads.front()) << limit;
            EXPECT_NE(id, std::this_thread::get_id()) << limit;
        }
    }
}
