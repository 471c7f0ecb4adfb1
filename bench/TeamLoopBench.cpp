// The evaluation team's loops on work that shares nothing between threads: what a loop of a thousand items gains on
// more threads on this machine before any data of the program moves between processors. Each item works on its own
// cache lines (as an atom or a pair of the solver's loops does); a job is one loop over all items, as long on one
// thread as the solver's per-atom loops (a few microseconds) or its pair evaluation (some tens). The counters give
// the time of a job, the speed-up over one thread, and from the team's profile the members' time inside their
// chunks against one thread's (above 1: the same items cost more on more threads: chunks taken from another
// member's share move its items' lines between caches, and a member slowed by another program holds the loop).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cstddef>
#include <vector>

#include "base/EvaluationTeam.h"

namespace {

constexpr std::size_t kItems = 1000;
constexpr std::size_t kLine = 8;  // doubles per cache line

// One item's work: `rounds` dependent multiply-adds over its own two cache lines, written back.
struct PrivateItems {
    std::vector<double> data = std::vector<double>(kItems * 2 * kLine, 1.0);
    void Run(std::size_t begin, std::size_t end, int rounds)
    {
        for (std::size_t i = begin; i < end; ++i) {
            double* const own = &data[i * 2 * kLine];
            double x = own[0];
            for (int r = 0; r < rounds; ++r)
                x = x * 0.9999 + own[r & (2 * kLine - 1)] * 1e-4;
            own[0] = x;
        }
    }
};

// Seconds per job of `jobs` jobs on `threads` threads.
double TimeJobs(PrivateItems& items, int threads, int rounds, int jobs)
{
    const auto start = std::chrono::steady_clock::now();
    for (int j = 0; j < jobs; ++j)
        Mekvora::ForEachChunk(kItems, threads, nullptr,
                              [&](std::size_t begin, std::size_t end) { items.Run(begin, end, rounds); });
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / jobs;
}

// Arguments: threads, rounds per item (20: about 10 us a job on one thread; 100: about 100 us).
void BM_TeamLoopPrivateWork(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int rounds = static_cast<int>(state.range(1));
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    PrivateItems items;
    constexpr int kJobs = 2000;
    TimeJobs(items, 1, rounds, kJobs / 10);
    const double oneThread = TimeJobs(items, 1, rounds, kJobs);
    TimeJobs(items, threads, rounds, kJobs / 10);
    auto& team = Mekvora::EvaluationTeam::Instance();
    double perJob = 0;
    double jobs = 0;
    for (auto _ : state) {
        team.StartProfile();
        perJob += TimeJobs(items, threads, rounds, kJobs);
        team.StopProfile();
        jobs += 1;
    }
    perJob /= jobs;
    double busy = 0;
    double profiled = 0;
    for (const auto& loop : team.Profile()) {
        busy += loop.own + loop.helperBusy;
        profiled += static_cast<double>(loop.jobs);
    }
    omp_set_num_threads(saved);
    state.counters["us_per_job"] = 1e6 * perJob;
    state.counters["us_per_job_1_thread"] = 1e6 * oneThread;
    state.counters["speedup"] = oneThread / perJob;
    if (profiled > 0)
        state.counters["work_vs_1_thread"] = busy / profiled / oneThread;
}
BENCHMARK(BM_TeamLoopPrivateWork)
    ->ArgsProduct({{1, 2, 4}, {20, 100}})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
