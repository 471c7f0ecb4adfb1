// The helper threads that share the work of one loop (a contact manifold's pairs, the solver's atoms) with the
// calling thread. Each thread of a loop has its share of the items, the same share in every loop of as many items
// and threads, so that an atom's data stays in one processor's cache from loop to loop (taken by whichever thread
// came first, they moved between the processors at every loop, and four threads took longer than one). A thread
// takes its share in chunks from its front and then the chunks left of the others' shares from their backs, so
// whichever threads are running take the work, the caller waits only for chunks already taken, and a thread that
// helps another takes the items that one would have come to last (taken from the front, right behind the owner, the
// items a helper took moved from cache to cache at every loop, the more the smaller the chunks). The owner takes
// several chunks at a time (at most half of what is left of its share), a helper one.
// Between loops the helpers wait for the next one for a millisecond (yielding now and then), then sleep
// (at once under OMP_WAIT_POLICY=passive). Helpers that always slept made every loop cost some twenty microseconds of
// waking them, more than most of the solver's per-atom loops take on one thread; on a machine with more runnable
// threads than cores a thread that waits long without giving way takes a core from one still working, and a team that
// waits at its end for a member the scheduler has put aside stalls for a time slice.
// Each helper tells the caller on a cache line of its own that it is inside a job and how many items it did of it:
// a count of the helpers inside the job, which each raised at the start, and a count of the items done, which each
// member raised at the end while the caller read it, passed their lines from processor to processor one member after
// the other in every job.
// A loop sizes its team by the OpenMP thread count (omp_set_num_threads), and by the load of the machine where
// dynamic adjustment is on (AdaptEvaluationThreadsToLoad). Each item goes to exactly one thread and chunks run in
// no fixed order: a loop whose items write only their own outputs gives the same results on any number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Mekvora {

class EvaluationTeam {
public:
    // The process's team (its threads start when first needed and stop at exit).
    static EvaluationTeam& Instance();

    EvaluationTeam() = default;
    ~EvaluationTeam();
    EvaluationTeam(const EvaluationTeam&) = delete;
    EvaluationTeam& operator=(const EvaluationTeam&) = delete;

    // The work of one evaluation: items [begin, end) of the job whose context is given. It must not throw.
    using Body = void (*)(void* context, std::size_t begin, std::size_t end);

    // Calls body(context, begin, end) over [0, count) in chunks of `chunk` items (a member's own share in chunks of
    // kOwnChunks times as many), on the calling thread and on up to `helpers` helper threads; returns when every
    // item is done. Each item is handed to exactly one thread.
    // Nothing is allocated once the helpers exist.
    void Run(int helpers, std::size_t count, std::size_t chunk, Body body, void* context);
    // As Run, but member m (the caller 0, helper k member k + 1) takes items [shares[m], shares[m + 1]) first, in
    // place of an even share: shares holds helpers + 2 rising bounds from 0 to count. A loop whose items' data an
    // earlier loop left in one member's cache hands those items to that member.
    void Run(int helpers, std::size_t count, std::size_t chunk, const std::size_t* shares, Body body, void* context);

    // Inside a body: the number of threads the current job was handed to (the caller and its helpers); 1
    // elsewhere.
    static int CurrentTeamSize();

    // What the jobs of one loop (one body) took while profiling was on: a benchmark's view of where the time of
    // the shared loops goes. Times in seconds, summed over the jobs.
    struct LoopProfile {
        Body body = nullptr;
        std::uint64_t jobs = 0;
        std::uint64_t items = 0;
        std::uint64_t helpersAsked = 0;   // summed over the jobs
        std::uint64_t helpersJoined = 0;  // helpers that took at least one chunk, summed over the jobs
        double wall = 0;                  // the caller's time in Run
        double own = 0;                   // the caller's time taking chunks
        double waitChunks = 0;            // the caller waiting for chunks the helpers had taken
        double waitHelpers = 0;           // the caller waiting for the helpers to leave the job
        double helperBusy = 0;            // the helpers' time taking chunks
        double slowest = 0;               // the busiest member's time taking chunks
        double firstHelper = 0;           // from the job's opening to the first helper's first chunk
        double before = 0;                // from the end of the job before (of any loop) to this job's start
        Body after = nullptr;             // the loop of the job before this loop's last job (null for the first)
    };
    // Profiling is off at start; starting it empties the table. Jobs run on the calling thread alone (a loop too
    // small for helpers) are counted too where the loop goes through Run.
    void StartProfile();
    void StopProfile();
    static bool Profiling() { return profiling.load(std::memory_order_relaxed); }
    std::vector<LoopProfile> Profile() const;

private:
    // What one helper tells the caller, on its own line: the job it is inside, or the job it left with `done` items
    // done of it (written before) and kLeft added, or 0.
    struct alignas(64) HelperState {
        std::atomic<std::uint64_t> job{0};
        std::atomic<std::size_t> done{0};
    };
    static constexpr std::uint64_t kLeft = std::uint64_t{1} << 63;
    // A member takes up to this many chunks at a time from the front of its own share (see TakeChunks).
    static constexpr std::uint64_t kOwnChunks = 4;

    void Work(int index, HelperState& state);
    // Takes chunks until none is left: member 0 is the caller, member k helper k - 1. Returns the items done.
    std::size_t TakeChunks(int member, Body body, void* context);
    // The first item of member m's share: the job's bounds where it gave them, else the items shared out evenly
    // in order.
    std::size_t ShareBegin(std::size_t m) const
    {
        return shares != nullptr ? shares[m] : count * m / (static_cast<std::size_t>(wanted) + 1);
    }
    // The open job's word (see `open`) once it is another than `seen`, or 0 when none came within the spin.
    std::uint64_t AwaitJob(std::uint64_t seen);
    // A job's word: its number times 2^16 plus the helpers it asks for.
    static constexpr int kHelperBits = 16;
    static std::uint64_t JobWord(std::uint64_t number, int helpers)
    {
        return number << kHelperBits | static_cast<std::uint64_t>(helpers);
    }
    static int HelpersAsked(std::uint64_t word) { return static_cast<int>(word & ((1u << kHelperBits) - 1)); }

    // Waking the sleeping helpers and the end of the team.
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::thread> threads;
    bool stopping = false;
    std::atomic<int> sleeping{0};
    // The job: written by the caller before it opens the job, read by the helpers once they have seen it open.
    alignas(64) Body job = nullptr;
    void* jobContext = nullptr;
    std::size_t count = 0;
    std::size_t chunk = 1;
    const std::size_t* shares = nullptr;  // the job's share bounds, null for even shares
    int wanted = 0;                       // helpers asked for by the current job
    bool timedJob = false;                // whether the members time their chunks (profiling)
    std::uint64_t lastJob = 0;
    // The word of the open job, 0 while none is open. A helper the job does not ask for reads nothing else of it; one
    // it asks for notes itself inside the job before it reads the word again, so a caller that has closed its job
    // and sees none of the helpers it asked for inside it knows none will take a chunk of it.
    // The job's description and its number are read by every helper at its start; what the members write lies on
    // lines of their own, so that writing it does not take the job's line from the helpers reading it.
    std::atomic<std::uint64_t> open{0};
    // What is left of each member's share, one cache line each: its first item in the low half of the word, its end
    // in the high half. The member takes its chunks from the front, the others take theirs from the back.
    struct alignas(64) Cursor {
        std::atomic<std::uint64_t> left{0};
    };
    static constexpr int kHalfBits = 32;
    static constexpr std::uint64_t kHalf = (std::uint64_t{1} << kHalfBits) - 1;
    static constexpr std::size_t kMostItems = kHalf;  // a job of more items runs on the caller alone
    std::vector<Cursor> cursors;
    // One per helper, made with it and never moved (a helper late for a job may still write its own).
    std::vector<std::unique_ptr<HelperState>> helperStates;

    // Profiling: each member's start and busy time in the current job, from its first chunk to the end of its
    // search for more (written by the member, read by the caller once no helper is inside the job), and the table
    // of loops.
    struct alignas(64) MemberTimes {
        std::int64_t start = 0;  // steady clock, ns; 0 when the member took no chunk
        std::int64_t busy = 0;
    };
    static std::atomic<bool> profiling;
    std::vector<MemberTimes> memberTimes;
    std::vector<LoopProfile> profile;
    std::int64_t lastLeft = 0;  // the end of the last job timed, 0 before the first
    Body lastBody = nullptr;    // the loop of the last job timed
    void Record(Body body, std::size_t items, int helpers, std::int64_t entered, std::int64_t opened,
                std::int64_t chunksDone, std::int64_t left);
};

// The number of threads a loop of n items asks for: min(maxThreads, max(1, n / 16)).
int EvaluationThreadCount(std::size_t n, int maxThreads);

// While one lives on a thread, the team loops that thread starts run on it alone: TeamLoopThreadCount answers 1 and
// ForEachChunk takes no helpers. A caller whose loops are all too short to repay the team keeps their data in its
// own cache: the loops of a small contact element took several times their work on one thread once any of them went
// to the team, the ones left on the calling thread fetching what the team's had written from the other processors.
// Scopes nest; one made with `on` false changes nothing.
class CallerOnlyLoops {
public:
    explicit CallerOnlyLoops(bool on = true);
    ~CallerOnlyLoops();
    CallerOnlyLoops(const CallerOnlyLoops&) = delete;
    CallerOnlyLoops& operator=(const CallerOnlyLoops&) = delete;
    // Whether a scope lives on the calling thread.
    static bool Active();

private:
    bool on_;
};

// The threads a loop over n items takes: 1 inside a CallerOnlyLoops scope, else
// EvaluationThreadCount(n, EvaluationThreadLimit(OpenMP maximum)) when n is above 64, else 1.
int TeamLoopThreadCount(std::size_t n);

// The most threads a loop may use while the runtime may adjust team sizes (OpenMP dynamic adjustment on): the
// processors the other programs leave free, at least one and at most `maxThreads`. `loadAverage` is the system's
// one-minute load and `ownBusyThreads` this process's own share of it (its CPU seconds per second lately), so that
// a run never counts its own threads as the load that should make it give way.
int LoadAwareThreadLimit(int maxThreads, int processors, double loadAverage, double ownBusyThreads);

// The thread limit of the next loop: `maxThreads` while dynamic adjustment is off (the default), else
// LoadAwareThreadLimit with the load and own share read at most once a second.
int EvaluationThreadLimit(int maxThreads);

// Lets every later loop fit its team to the load of the machine (OpenMP dynamic adjustment for the calling thread
// and the threads the runtime does not own). On a machine busier than its cores a team member that loses its
// processor keeps the whole loop waiting for a time slice, so a team larger than the free processors costs far
// more than one thread. The program calls this at start-up.
void AdaptEvaluationThreadsToLoad();

// The threads ForEachChunk(n, f, smallestChunk) takes: TeamLoopThreadCount(n), but never more than there are
// chunks of the smallest size (a helper without a chunk would only join and leave the job, and the caller waits for
// it to leave).
inline int ForEachChunkThreads(std::size_t n, std::size_t smallestChunk = 4)
{
    const std::size_t chunks = (n + smallestChunk - 1) / std::max<std::size_t>(smallestChunk, 1);
    return static_cast<int>(std::min<std::size_t>(TeamLoopThreadCount(n), std::max<std::size_t>(chunks, 1)));
}

// Calls f(begin, end) over [0, n) in chunks of at least `smallestChunk` items on `threads` threads (the calling
// thread and the team's helpers; the calling thread alone inside a CallerOnlyLoops scope), thread m taking
// [shares[m], shares[m + 1]) first where shares is given (threads + 1 rising bounds from 0 to n), else an even share.
// Each item is in exactly one chunk; chunks run in no fixed order. f must not throw and must not start another such
// loop.
template <class F>
void ForEachChunk(std::size_t n, int threads, const std::size_t* shares, const F& f, std::size_t smallestChunk = 4)
{
    if (threads > 1 && CallerOnlyLoops::Active())
        threads = 1;
    if (threads <= 1 && !EvaluationTeam::Profiling()) {
        if (n > 0) {
            f(std::size_t{0}, n);
        }
        return;
    }
    // Many chunks per thread: a thread the scheduler puts aside holds up only its chunk, and where the items' costs
    // differ (the pairs in contact gathered at the end of a list) the last chunks taken are short. A chunk costs
    // the team one count on its member's own line.
    threads = std::max(threads, 1);
    const std::size_t chunk =
        threads <= 1 ? n : std::max<std::size_t>(smallestChunk, n / (32 * static_cast<std::size_t>(threads)));
    EvaluationTeam::Instance().Run(
        threads - 1, n, chunk, threads <= 1 ? nullptr : shares,
        [](void* context, std::size_t begin, std::size_t end) { (*static_cast<const F*>(context))(begin, end); },
        const_cast<void*>(static_cast<const void*>(&f)));
}

// Calls f(begin, end) over [0, n) in chunks of at least `smallestChunk` items, on ForEachChunkThreads(n,
// smallestChunk) threads: the calling thread and the team's helpers. Each item is in exactly one chunk; chunks run
// in no fixed order. f must not throw and must not start another such loop.
template <class F>
void ForEachChunk(std::size_t n, const F& f, std::size_t smallestChunk = 4)
{
    ForEachChunk(n, ForEachChunkThreads(n, smallestChunk), nullptr, f, smallestChunk);
}

}  // namespace Mekvora
