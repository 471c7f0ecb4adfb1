// The evaluation team: every item of a job goes to exactly one thread, whatever the count, chunk, helpers and
// shares, each thread starting on its own share and helping with another's from its back, also when jobs follow each
// other closely (the helpers still waiting for the next) or after a pause (asleep), and the loops take the thread
// count of OpenMP.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/EvaluationTeam.h"
#include "tests/support/ScopedThreads.h"

namespace {

using Mekvora::EvaluationTeam;

using Threads = mekvora::test::ScopedThreads;

// A job that counts each item's visits.
struct Counting {
    std::vector<std::atomic<int>> visits;
    explicit Counting(std::size_t n) : visits(n) {}
    static void Body(void* context, std::size_t begin, std::size_t end)
    {
        auto& self = *static_cast<Counting*>(context);
        for (std::size_t k = begin; k < end; ++k)
            self.visits[k].fetch_add(1, std::memory_order_relaxed);
    }
    // The first item not visited exactly once, or the count.
    std::size_t FirstWrong() const
    {
        for (std::size_t k = 0; k < visits.size(); ++k)
            if (visits[k].load() != 1)
                return k;
        return visits.size();
    }
};

TEST(EvaluationTeam, EveryItemGoesToExactlyOneThread)
{
    struct Case {
        std::size_t count;
        std::size_t chunk;
        int helpers;
    };
    for (const Case c : {Case{1, 1, 3}, Case{5, 7, 3}, Case{64, 1, 1}, Case{1000, 32, 3}, Case{1001, 32, 3},
                         Case{1000, 5000, 3}, Case{999, 7, 0}, Case{0, 4, 3}}) {
        Counting job(c.count);
        EvaluationTeam::Instance().Run(c.helpers, c.count, c.chunk, &Counting::Body, &job);
        EXPECT_EQ(job.FirstWrong(), c.count) << c.count << " items, chunk " << c.chunk << ", " << c.helpers;
    }
}

// Shares given by the caller: every item still goes to exactly one thread, with shares empty, uneven or holding
// everything, and with bounds that would leave items out or hand them out twice (which the team does not take).
TEST(EvaluationTeam, GivenSharesHandEachItemToExactlyOneThread)
{
    struct Case {
        std::size_t count;
        std::size_t chunk;
        std::vector<std::size_t> bounds;  // helpers + 2 of them
    };
    const std::vector<Case> cases = {
        {1000, 7, {0, 10, 500, 990, 1000}},
        {1000, 32, {0, 0, 0, 0, 1000}},
        {1000, 32, {0, 1000, 1000, 1000, 1000}},
        {999, 5, {0, 333, 333, 999}},
        {64, 1, {0, 63, 64}},
        {5, 7, {0, 1, 2, 3, 5}},
        {1000, 16, {0, 600, 400, 900, 1000}},
        {1000, 16, {0, 250, 500, 750, 900}},
        {1000, 16, {5, 250, 500, 750, 1000}},
    };
    for (const Case& c : cases) {
        const int helpers = static_cast<int>(c.bounds.size()) - 2;
        Counting job(c.count);
        EvaluationTeam::Instance().Run(helpers, c.count, c.chunk, c.bounds.data(), &Counting::Body, &job);
        EXPECT_EQ(job.FirstWrong(), c.count) << c.count << " items, bounds up to " << c.bounds.back();
        // The same through the loop helper on as many threads.
        std::vector<std::atomic<int>> visits(c.count);
        Mekvora::ForEachChunk(c.count, helpers + 1, c.bounds.data(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k)
                visits[k].fetch_add(1);
        });
        for (std::size_t k = 0; k < c.count; ++k)
            ASSERT_EQ(visits[k].load(), 1) << c.count << " items, bounds up to " << c.bounds.back() << ", item " << k;
    }
}

// Each thread takes its first chunk at the start of its own share: every first chunk waits until all four threads
// have entered the job, so none can take another's share before that one has started on it.
TEST(EvaluationTeam, EachThreadStartsOnTheShareItWasGiven)
{
    struct Starts {
        int id = 0;
        std::atomic<int> entered{0};
        std::mutex mutex;
        std::vector<std::size_t> firsts;
        static void Body(void* context, std::size_t begin, std::size_t)
        {
            auto& self = *static_cast<Starts*>(context);
            // Each thread's first chunk of this job only (a job of another round may stand at the same address).
            thread_local int seen = -1;
            if (seen == self.id)
                return;
            seen = self.id;
            {
                const std::lock_guard<std::mutex> lock(self.mutex);
                self.firsts.push_back(begin);
            }
            self.entered.fetch_add(1);
            const auto start = std::chrono::steady_clock::now();
            while (self.entered.load() < 4 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
                std::this_thread::yield();
        }
    };
    const std::vector<std::size_t> bounds = {0, 10, 300, 310, 400};
    for (int round = 0; round < 3; ++round) {
        Starts starts;
        starts.id = round;
        EvaluationTeam::Instance().Run(3, 400, 1, bounds.data(), &Starts::Body, &starts);
        std::sort(starts.firsts.begin(), starts.firsts.end());
        EXPECT_EQ(starts.firsts, std::vector<std::size_t>(bounds.begin(), bounds.end() - 1)) << round;
    }
}

// A thread that has done its own share helps with another's from its back, with the items the owner would have come
// to last: the caller's first chunk waits until the helper, its own share done, has taken three chunks of the
// caller's. Those are the caller's last three in falling order, and the caller goes on from its front until it
// meets the helper, so that each of them did one run of the caller's share.
TEST(EvaluationTeam, AThreadHelpingAnotherTakesThatSharesLastItemsFirst)
{
    struct Taken {
        std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> helped{0};
        std::mutex mutex;
        std::vector<std::size_t> helperChunks;  // the helper's chunks of the caller's share, in the order taken
        std::vector<int> byCaller = std::vector<int>(64, -1);
        static void Body(void* context, std::size_t begin, std::size_t end)
        {
            auto& self = *static_cast<Taken*>(context);
            const bool caller = std::this_thread::get_id() == self.caller;
            for (std::size_t k = begin; k < end; ++k)
                self.byCaller[k] = caller ? 1 : 0;
            if (!caller && begin < 32) {
                const std::lock_guard<std::mutex> lock(self.mutex);
                self.helperChunks.push_back(begin);
                self.helped.fetch_add(1);
            }
            const auto start = std::chrono::steady_clock::now();
            while (caller && begin == 0 && self.helped.load() < 3 &&
                   std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
                std::this_thread::yield();
        }
    };
    const std::vector<std::size_t> bounds = {0, 32, 64};
    for (int round = 0; round < 3; ++round) {
        Taken taken;
        EvaluationTeam::Instance().Run(1, 64, 4, bounds.data(), &Taken::Body, &taken);
        ASSERT_GE(taken.helperChunks.size(), 3u) << round;
        EXPECT_EQ(std::vector<std::size_t>(taken.helperChunks.begin(), taken.helperChunks.begin() + 3),
                  (std::vector<std::size_t>{28, 24, 20}))
            << round;
        EXPECT_TRUE(std::all_of(taken.byCaller.begin() + 32, taken.byCaller.end(), [](int c) { return c == 0; }))
            << round;
        // The caller's share: a run of the caller's items from its front, then the helper's to its end.
        const auto firstHelped = std::find(taken.byCaller.begin(), taken.byCaller.begin() + 32, 0);
        EXPECT_TRUE(std::all_of(taken.byCaller.begin(), firstHelped, [](int c) { return c == 1; })) << round;
        EXPECT_TRUE(std::all_of(firstHelped, taken.byCaller.begin() + 32, [](int c) { return c == 0; })) << round;
        EXPECT_EQ(firstHelped - taken.byCaller.begin(), 32 - 4 * static_cast<int>(taken.helperChunks.size())) << round;
    }
}

// Thousands of jobs one after the other with changing helper counts: a helper that took a chunk of a job already
// closed, or wrote into the next one's items, would count an item twice or leave one out.
TEST(EvaluationTeam, JobsInQuickSuccessionAreEachDoneWhole)
{
    std::vector<Counting> jobs;
    jobs.reserve(3000);
    for (int k = 0; k < 3000; ++k)
        jobs.emplace_back(static_cast<std::size_t>(50 + k % 200));
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        const int helpers = static_cast<int>(k % 4);
        EvaluationTeam::Instance().Run(helpers, jobs[k].visits.size(), 1 + k % 9, &Counting::Body, &jobs[k]);
    }
    for (std::size_t k = 0; k < jobs.size(); ++k)
        ASSERT_EQ(jobs[k].FirstWrong(), jobs[k].visits.size()) << "job " << k;
}

// Teams that grow from job to job while the helpers of the last job may still be leaving it (each team starts
// without threads and is asked for more helpers at every job of a round): every job is still done whole.
TEST(EvaluationTeam, ATeamGrowingWhileItsHelpersLeaveDoesEachJobWhole)
{
    for (int round = 0; round < 40; ++round) {
        EvaluationTeam team;
        for (const int helpers : {1, 3, 2, 5, 7, 0, 6, 7}) {
            Counting job(static_cast<std::size_t>(64 + 37 * helpers));
            team.Run(helpers, job.visits.size(), 1 + static_cast<std::size_t>(round % 5), &Counting::Body, &job);
            ASSERT_EQ(job.FirstWrong(), job.visits.size()) << "round " << round << ", " << helpers << " helpers";
        }
    }
}

// After a pause far longer than the helpers wait before they sleep, a job is still shared: each of its four items
// waits until two threads have entered the job, which only a helper that woke lets happen.
TEST(EvaluationTeam, SleepingHelpersWakeForTheNextJob)
{
    struct Meeting {
        int round = 0;
        std::atomic<int> entered{0};
        std::atomic<bool> met{false};
        static void Body(void* context, std::size_t, std::size_t)
        {
            auto& self = *static_cast<Meeting*>(context);
            // Each thread counts itself once a round.
            thread_local int counted = -1;
            if (counted != self.round) {
                counted = self.round;
                self.entered.fetch_add(1);
            }
            const auto start = std::chrono::steady_clock::now();
            while (self.entered.load() < 2 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
                std::this_thread::yield();
            if (self.entered.load() >= 2)
                self.met.store(true);
        }
    };
    for (int round = 0; round < 3; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Meeting meeting;
        meeting.round = round;
        EvaluationTeam::Instance().Run(3, 4, 1, &Meeting::Body, &meeting);
        EXPECT_TRUE(meeting.met.load()) << round;
    }
}

// The loops take OpenMP's thread count: min(threads, n / 16) above 64 items, one up to 64; inside a chunk the
// team's size is known, 1 outside.
TEST(EvaluationTeam, LoopsTakeTheOpenMpThreadCount)
{
    struct Case {
        int threads;
        std::size_t items;
        int team;
    };
    for (const Case c : {Case{4, 64, 1}, Case{4, 65, 4}, Case{4, 1000, 4}, Case{1, 1000, 1}, Case{8, 100, 6}}) {
        const Threads scope(c.threads);
        EXPECT_EQ(Mekvora::TeamLoopThreadCount(c.items), c.team) << c.threads << " " << c.items;
        std::atomic<int> largest{0};
        std::vector<std::atomic<int>> visits(c.items);
        Mekvora::ForEachChunk(c.items, [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k)
                visits[k].fetch_add(1);
            int seen = largest.load();
            const int team = EvaluationTeam::CurrentTeamSize();
            while (team > seen && !largest.compare_exchange_weak(seen, team)) {}
        });
        for (std::size_t k = 0; k < c.items; ++k)
            ASSERT_EQ(visits[k].load(), 1) << c.items << " item " << k;
        EXPECT_EQ(largest.load(), c.team) << c.threads << " " << c.items;
    }
    EXPECT_EQ(EvaluationTeam::CurrentTeamSize(), 1);
}

// A loop takes no more threads than it has chunks of its smallest size: 100 items in chunks of at least 32 are four
// chunks, so four threads where eight would be asked for; every item is visited once.
TEST(EvaluationTeam, ALoopTakesNoMoreThreadsThanChunks)
{
    struct Case {
        int threads;
        std::size_t items;
        std::size_t smallestChunk;
        int team;
    };
    for (const Case c : {Case{8, 100, 32, 4}, Case{8, 96, 32, 3}, Case{8, 100, 4, 6}, Case{2, 100, 32, 2},
                         Case{8, 65, 64, 2}, Case{8, 65, 100, 1}}) {
        const Threads scope(c.threads);
        std::atomic<int> largest{0};
        std::vector<std::atomic<int>> visits(c.items);
        Mekvora::ForEachChunk(
            c.items,
            [&](std::size_t begin, std::size_t end) {
                for (std::size_t k = begin; k < end; ++k)
                    visits[k].fetch_add(1);
                int seen = largest.load();
                const int team = EvaluationTeam::CurrentTeamSize();
                while (team > seen && !largest.compare_exchange_weak(seen, team)) {}
            },
            c.smallestChunk);
        for (std::size_t k = 0; k < c.items; ++k)
            ASSERT_EQ(visits[k].load(), 1) << c.items << " item " << k;
        EXPECT_EQ(largest.load(), c.team) << c.threads << " " << c.items << " " << c.smallestChunk;
    }
}

// Inside a caller-only scope every loop the thread starts runs on it alone, each item once, also a loop handed an
// explicit thread count and shares; the scopes nest, one made off changes nothing, and another thread's loops are
// left to the team.
TEST(EvaluationTeam, ACallerOnlyScopeKeepsTheThreadsLoopsOnIt)
{
    const Threads scope(4);
    const std::thread::id caller = std::this_thread::get_id();
    // The most threads one of the loop's chunks saw (the caller's own chunks see 1 outside a job), and whether a
    // chunk ran elsewhere than on the caller.
    const auto run = [&](std::size_t items, int threads, const std::size_t* shares) {
        std::vector<std::atomic<int>> visits(items);
        std::atomic<int> largest{0};
        std::atomic<bool> elsewhere{false};
        Mekvora::ForEachChunk(items, threads, shares, [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k)
                visits[k].fetch_add(1);
            if (std::this_thread::get_id() != caller)
                elsewhere.store(true);
            int seen = largest.load();
            const int team = EvaluationTeam::CurrentTeamSize();
            while (team > seen && !largest.compare_exchange_weak(seen, team)) {}
        });
        for (std::size_t k = 0; k < items; ++k)
            EXPECT_EQ(visits[k].load(), 1) << items << " item " << k;
        return std::pair{largest.load(), elsewhere.load()};
    };
    const std::vector<std::size_t> shares = {0, 100, 500, 900, 1000};
    {
        const Mekvora::CallerOnlyLoops off(false);
        EXPECT_FALSE(Mekvora::CallerOnlyLoops::Active());
        EXPECT_EQ(Mekvora::TeamLoopThreadCount(1000), 4);
        EXPECT_EQ(run(1000, 4, shares.data()).first, 4);
    }
    {
        const Mekvora::CallerOnlyLoops outer;
        {
            const Mekvora::CallerOnlyLoops inner;
            EXPECT_EQ(Mekvora::TeamLoopThreadCount(1000), 1);
        }
        EXPECT_TRUE(Mekvora::CallerOnlyLoops::Active());
        EXPECT_EQ(Mekvora::TeamLoopThreadCount(1000), 1);
        EXPECT_EQ(Mekvora::ForEachChunkThreads(1000), 1);
        EXPECT_EQ(run(1000, 4, shares.data()), (std::pair{1, false}));
        EXPECT_EQ(run(1000, 4, nullptr), (std::pair{1, false}));
        bool elsewhereActive = true;
        std::thread other([&] { elsewhereActive = Mekvora::CallerOnlyLoops::Active(); });
        other.join();
        EXPECT_FALSE(elsewhereActive);
    }
    EXPECT_FALSE(Mekvora::CallerOnlyLoops::Active());
    EXPECT_EQ(Mekvora::TeamLoopThreadCount(1000), 4);
    EXPECT_EQ(run(1000, 4, nullptr).first, 4);
}

// Profiled, each loop (by its body) counts its jobs, items and the helpers asked, also a loop on one thread, and
// its times add up: the caller's own share and waits lie within its time in the loop.
TEST(EvaluationTeam, AProfileCountsEachLoopsJobsAndItems)
{
    EvaluationTeam& team = EvaluationTeam::Instance();
    team.StartProfile();
    Counting a(1000);
    for (int k = 0; k < 10; ++k) {
        Counting job(1000);
        team.Run(3, job.visits.size(), 16, &Counting::Body, &job);
    }
    {
        const Threads scope(1);
        std::vector<std::atomic<int>> visits(300);
        Mekvora::ForEachChunk(visits.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k)
                visits[k].fetch_add(1);
        });
    }
    team.StopProfile();
    team.Run(2, a.visits.size(), 16, &Counting::Body, &a);
    const auto profile = team.Profile();
    ASSERT_EQ(profile.size(), 2u);
    const auto& runs = profile[0].body == &Counting::Body ? profile[0] : profile[1];
    const auto& single = profile[0].body == &Counting::Body ? profile[1] : profile[0];
    EXPECT_EQ(runs.jobs, 10u);
    EXPECT_EQ(runs.items, 10000u);
    EXPECT_EQ(runs.helpersAsked, 30u);
    EXPECT_LE(runs.helpersJoined, 30u);
    EXPECT_LE(runs.own + runs.waitChunks + runs.waitHelpers, runs.wall * (1 + 1e-9) + 1e-6);
    EXPECT_EQ(single.jobs, 1u);
    EXPECT_EQ(single.items, 300u);
    EXPECT_EQ(single.helpersAsked, 0u);
    EXPECT_EQ(a.FirstWrong(), a.visits.size());
}

}  // namespace
