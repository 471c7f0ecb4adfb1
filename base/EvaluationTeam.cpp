#include "base/EvaluationTeam.h"

#include <omp.h>
#include <strings.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace Mekvora {

namespace {

thread_local int teamSize = 1;
// The CallerOnlyLoops scopes living on the thread.
thread_local int callerOnlyScopes = 0;

std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A spinning thread's hint to the processor that it waits.
inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The load and this process's CPU time, read at most once a second; the limit found from the last reading.
class LoadWatch {
public:
    int Limit(int maxThreads)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - lastReading).count();
        if (limit == 0 || elapsed >= 1.0) {
            const double cpu = ProcessCpuSeconds();
            double load[1] = {0.0};
            const bool read = getloadavg(load, 1) == 1;
            const double own = limit == 0 ? 0.0 : std::max(0.0, (cpu - lastCpu) / elapsed);
            limit = read ? LoadAwareThreadLimit(maxThreads, omp_get_num_procs(), load[0], own) : maxThreads;
            lastReading = now;
            lastCpu = cpu;
        }
        return std::clamp(limit, 1, std::max(maxThreads, 1));
    }

private:
    static double ProcessCpuSeconds()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    }

    std::mutex mutex;
    std::chrono::steady_clock::time_point lastReading;
    double lastCpu = 0;
    int limit = 0;
};

// Called through a volatile pointer: a block allocated and freed unused may otherwise be left out.
void* (*volatile allocateBlock)(std::size_t) = std::malloc;
void (*volatile freeBlock)(void*) = std::free;

// A helper's heap (the C library gives each thread an arena of its own) grows a page at a time, one mprotect per
// page, each taking the process's address-space lock for writing and holding up every other thread's page faults
// meanwhile; the helpers' first loops, which make the contact pairs and their records and the solver's pieces by the
// thousand, made some hundred and fifty such calls per helper in every run of a settling pile. Growing it once at
// the start by blocks of 64 KiB (below the size the library maps on its own) and giving them back leaves its heap
// writable that far: the pages themselves go back to the system when the blocks are freed, and later growth within
// it costs only the page faults.
void GrowOwnHeap()
{
    constexpr std::size_t kBlock = std::size_t{64} << 10;
    constexpr std::size_t kBlocks = 128;
    void* blocks[kBlocks];
    for (void*& block : blocks)
        block = allocateBlock(kBlock);
    for (void* block : blocks)
        freeBlock(block);
}

}  // namespace

std::atomic<bool> EvaluationTeam::profiling{false};

int EvaluationTeam::CurrentTeamSize() { return teamSize; }

void EvaluationTeam::StartProfile()
{
    profile.clear();
    lastLeft = 0;
    lastBody = nullptr;
    profiling.store(true);
}

void EvaluationTeam::StopProfile() { profiling.store(false); }

std::vector<EvaluationTeam::LoopProfile> EvaluationTeam::Profile() const { return profile; }

void EvaluationTeam::Record(Body body, std::size_t items, int helpers, std::int64_t entered, std::int64_t opened,
                            std::int64_t chunksDone, std::int64_t left)
{
    auto found = std::find_if(profile.begin(), profile.end(), [&](const LoopProfile& p) { return p.body == body; });
    if (found == profile.end()) {
        profile.push_back(LoopProfile{});
        found = profile.end() - 1;
        found->body = body;
    }
    LoopProfile& p = *found;
    constexpr double ns = 1e-9;
    ++p.jobs;
    p.items += items;
    p.helpersAsked += static_cast<std::uint64_t>(helpers);
    p.wall += ns * static_cast<double>(left - entered);
    p.own += ns * static_cast<double>(memberTimes[0].busy);
    p.waitChunks += ns * static_cast<double>(chunksDone - opened - memberTimes[0].busy);
    p.waitHelpers += ns * static_cast<double>(left - chunksDone);
    std::int64_t slowest = memberTimes[0].busy;
    std::int64_t first = 0;
    for (std::size_t m = 1; m <= static_cast<std::size_t>(helpers); ++m) {
        const MemberTimes& t = memberTimes[m];
        if (t.start == 0)
            continue;
        ++p.helpersJoined;
        p.helperBusy += ns * static_cast<double>(t.busy);
        slowest = std::max(slowest, t.busy);
        first = first == 0 ? t.start : std::min(first, t.start);
    }
    p.slowest += ns * static_cast<double>(slowest);
    if (first != 0)
        p.firstHelper += ns * static_cast<double>(first - opened);
    if (lastLeft != 0)
        p.before += ns * static_cast<double>(entered - lastLeft);
    p.after = lastBody;
    lastLeft = left;
    lastBody = body;
}

EvaluationTeam& EvaluationTeam::Instance()
{
    static EvaluationTeam team;
    return team;
}

EvaluationTeam::~EvaluationTeam()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

std::size_t EvaluationTeam::TakeChunks(int member, Body body, void* context)
{
    // The member's own share from its front, then what is left of the others' from their backs. Its own share in
    // chunks of kOwnChunks chunks: once a member looking for work has read a share's cursor, every turn of its owner
    // takes the line back from the other processor (two hundred nanoseconds on some machines, more than a chunk of
    // most of the solver's loops takes), and four times fewer turns made a step of the settling pile on four threads
    // some five percent faster. Towards the end of its share it takes no more than half of what is left (and never
    // less than a chunk): a member that had taken its last several chunks at once kept the caller waiting for them
    // while nothing was left to help with, most in the short loops over the bodies, whose shares came in two turns.
    // The others' shares in single chunks, so that the last items are still shared out finely.
    const std::size_t members = static_cast<std::size_t>(wanted) + 1;
    const std::uint64_t step = chunk;
    const std::uint64_t ownStep = kOwnChunks * step;
    const bool timed = timedJob;
    // Timed from the start of the first chunk to the end of the search for more: the clock read around every chunk
    // (some thirty nanoseconds a reading, a hundred chunks a job) took a tenth of a profiled run on four threads and
    // showed in the members' times.
    std::int64_t start = 0;
    // The items done are told once at the end.
    std::size_t done = 0;
    for (std::size_t r = 0; r < members; ++r) {
        const std::size_t share = (static_cast<std::size_t>(member) + r) % members;
        const bool own = r == 0;
        std::atomic<std::uint64_t>& left = cursors[share].left;
        // A share already taken is only read: its line stays with the member working on it.
        std::uint64_t seen = left.load(std::memory_order_relaxed);
        for (;;) {
            const std::uint64_t front = seen & kHalf;
            const std::uint64_t back = seen >> kHalfBits;
            if (front >= back)
                break;
            const std::uint64_t rest = back - front;
            const std::uint64_t take = std::min(own ? std::max(step, std::min(ownStep, rest / 2)) : step, rest);
            if (!left.compare_exchange_weak(seen, own ? seen + take : seen - (take << kHalfBits),
                                            std::memory_order_relaxed))
                continue;
            const auto begin = static_cast<std::size_t>(own ? front : back - take);
            const auto end = static_cast<std::size_t>(begin + take);
            if (timed && start == 0)
                start = Now();
            body(context, begin, end);
            done += end - begin;
            seen = left.load(std::memory_order_relaxed);
        }
    }
    if (timed)
        memberTimes[static_cast<std::size_t>(member)] = MemberTimes{start, start == 0 ? 0 : Now() - start};
    return done;
}

void EvaluationTeam::Run(int helpers, std::size_t items, std::size_t chunkSize, Body body, void* context)
{
    Run(helpers, items, chunkSize, nullptr, body, context);
}

void EvaluationTeam::Run(int helpers, std::size_t items, std::size_t chunkSize, const std::size_t* bounds, Body body,
                         void* context)
{
    if (items == 0)
        return;
    if (items > kMostItems) {
        body(context, 0, items);
        return;
    }
    const bool timed = Profiling();
    const std::int64_t entered = timed ? Now() : 0;
    helpers = std::clamp(helpers, 0, (1 << kHelperBits) - 1);
    if (static_cast<int>(threads.size()) < helpers) {
        const std::lock_guard<std::mutex> lock(mutex);
        // The cursors first: the helpers started before read them only inside a job.
        if (cursors.size() < static_cast<std::size_t>(helpers) + 1) {
            cursors = std::vector<Cursor>(static_cast<std::size_t>(helpers) + 1);
            memberTimes.resize(cursors.size());
        }
        while (static_cast<int>(threads.size()) < helpers) {
            const int index = static_cast<int>(threads.size());
            helperStates.push_back(std::make_unique<HelperState>());
            HelperState* state = helperStates.back().get();
            threads.emplace_back([this, index, state] { Work(index, *state); });
        }
    }
    if (cursors.empty()) {
        cursors = std::vector<Cursor>(1);
        memberTimes.resize(1);
    }
    // No helper is inside a job here: the last one waited for them all.
    job = body;
    jobContext = context;
    count = items;
    chunk = std::max<std::size_t>(chunkSize, 1);
    // Bounds that would leave an item out or hand one out twice are not taken: the items are then shared evenly.
    bool fits = bounds != nullptr && bounds[0] == 0 && bounds[helpers + 1] == items;
    for (int m = 0; fits && m <= helpers; ++m)
        fits = bounds[m] <= bounds[m + 1];
    shares = fits ? bounds : nullptr;
    wanted = helpers;
    for (std::size_t m = 0; m <= static_cast<std::size_t>(helpers); ++m)
        cursors[m].left.store(std::uint64_t{ShareBegin(m + 1)} << kHalfBits | ShareBegin(m), std::memory_order_relaxed);
    timedJob = timed;
    if (timed)
        std::fill(memberTimes.begin(), memberTimes.begin() + helpers + 1, MemberTimes{});
    const std::int64_t opened = timed ? Now() : 0;
    const std::uint64_t id = JobWord(++lastJob, helpers);
    open.store(id);
    // A helper going to sleep counts itself sleeping before it looks for a job: either it sees this one, or the
    // caller sees it sleeping and wakes it.
    if (helpers > 0 && sleeping.load() > 0) {
        const std::lock_guard<std::mutex> lock(mutex);
        wake.notify_all();
    }
    teamSize = helpers + 1;
    const std::size_t own = TakeChunks(0, body, context);
    teamSize = 1;
    // The chunks taken by helpers: each item is done by one member, so the counts the helpers told of this job
    // come to the rest of the items once all are done. Then the helpers still inside the job (which find no chunk
    // left).
    const auto states = helperStates.data();
    const auto asked = static_cast<std::size_t>(helpers);
    for (int spins = 0;; ++spins) {
        std::size_t done = own;
        for (std::size_t h = 0; h < asked; ++h)
            if (states[h]->job.load(std::memory_order_acquire) == (id | kLeft))
                done += states[h]->done.load(std::memory_order_relaxed);
        if (done == count)
            break;
        (spins & 1023) == 1023 ? std::this_thread::yield() : Pause();
    }
    const std::int64_t chunksDone = timed ? Now() : 0;
    open.store(0);
    for (std::size_t h = 0; h < asked; ++h)
        for (int spins = 0; states[h]->job.load() == id; ++spins)
            (spins & 1023) == 1023 ? std::this_thread::yield() : Pause();
    if (timed)
        Record(body, items, helpers, entered, opened, chunksDone, Now());
}

std::uint64_t EvaluationTeam::AwaitJob(std::uint64_t seen)
{
    // A millisecond: the solver's loops follow each other closer than that, and so do a contact evaluation's with
    // the pieces on the calling thread between them (the pairs' linearisation, the force couples, a few hundred
    // microseconds for a thousand bodies), after which helpers that had waited only a fifth of a millisecond and
    // slept came some tens of microseconds late. Longer pauses (a new pattern of the implicit matrices) are rare.
    // Not at all where OpenMP's threads are told to wait passively (OMP_WAIT_POLICY=passive): a machine with fewer
    // free cores than threads.
    static const bool passive = [] {
        const char* policy = std::getenv("OMP_WAIT_POLICY");
        return policy && strcasecmp(policy, "passive") == 0;
    }();
    constexpr auto kSpin = std::chrono::microseconds(1000);
    if (passive) {
        const std::uint64_t id = open.load();
        return id != seen ? id : 0;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int spins = 0;; ++spins) {
        const std::uint64_t id = open.load();
        if (id != 0 && id != seen)
            return id;
        if ((spins & 1023) == 1023) {
            if (std::chrono::steady_clock::now() - start > kSpin)
                return 0;
            std::this_thread::yield();
        } else {
            Pause();
        }
    }
}

void EvaluationTeam::Work(int index, HelperState& state)
{
    GrowOwnHeap();
    std::uint64_t seen = 0;
    for (;;) {
        std::uint64_t id = AwaitJob(seen);
        if (id == 0) {
            std::unique_lock<std::mutex> lock(mutex);
            sleeping.fetch_add(1);
            wake.wait(lock, [&] {
                id = open.load();
                return stopping || (id != 0 && id != seen);
            });
            sleeping.fetch_sub(1);
            if (stopping)
                return;
        }
        seen = id;
        const int asked = HelpersAsked(id);
        if (index >= asked)
            continue;
        state.job.store(id);
        // The job is still the one seen only while it is open: a caller that closed it waits for this helper.
        std::size_t done = 0;
        if (open.load() == id) {
            teamSize = asked + 1;
            done = TakeChunks(index + 1, job, jobContext);
            teamSize = 1;
        }
        state.done.store(done, std::memory_order_relaxed);
        state.job.store(id | kLeft, std::memory_order_release);
    }
}

int EvaluationThreadCount(std::size_t n, int maxThreads)
{
    const auto wanted = std::max<std::size_t>(1, n / 16);
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(maxThreads, 1)), wanted));
}

CallerOnlyLoops::CallerOnlyLoops(bool on) : on_(on)
{
    if (on_)
        ++callerOnlyScopes;
}

CallerOnlyLoops::~CallerOnlyLoops()
{
    if (on_)
        --callerOnlyScopes;
}

bool CallerOnlyLoops::Active() { return callerOnlyScopes > 0; }

int TeamLoopThreadCount(std::size_t n)
{
    if (CallerOnlyLoops::Active())
        return 1;
    return n > 64 ? EvaluationThreadCount(n, EvaluationThreadLimit(omp_get_max_threads())) : 1;
}

int LoadAwareThreadLimit(int maxThreads, int processors, double loadAverage, double ownBusyThreads)
{
    const int most = std::max(maxThreads, 1);
    if (!std::isfinite(loadAverage) || !std::isfinite(ownBusyThreads)) {
        return most;
    }
    const double others = std::max(0.0, loadAverage - std::max(0.0, ownBusyThreads));
    const double free = static_cast<double>(std::max(processors, 1)) - others;
    return free < 1.5 ? 1 : std::min(most, static_cast<int>(std::lround(free)));
}

int EvaluationThreadLimit(int maxThreads)
{
    if (!omp_get_dynamic()) {
        return maxThreads;
    }
    static LoadWatch watch;
    return watch.Limit(maxThreads);
}

void AdaptEvaluationThreadsToLoad() { omp_set_dynamic(1); }

}  // namespace Mekvora
