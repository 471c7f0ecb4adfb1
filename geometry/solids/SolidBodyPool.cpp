/*
 * Runs kernel builds on worker threads and brings their results back in a fixed order.
 * PoolSolidBody queues a build and notes its owner and join callback; closing the outermost
 * opening runs those callbacks, stops the workers and tells whether a body was refused. The single
 * pool's list, depth and flag have no lock here, so they rely on use from one thread.
 */
#include "geometry/solids/SolidBodyPool.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "base/WorkerQueue.h"
#include "model/loading/ModelLoading.h"
#include "platform/geomkernel/Common.h"

namespace {

// Negative: not settled yet; 0: follow the machine's cores; positive: that many threads.
int g_threads = -1;

int defaultThreads()
{
    if (const char* given = std::getenv("MEKVORA_BODY_THREADS")) {
        const int n = std::atoi(given);
        if (n > 0)
            return n;
    }
    return 0;
}

int effectiveThreads()
{
    if (g_threads < 0)
        g_threads = defaultThreads();
    if (g_threads > 0)
        return g_threads;
    // The core count may come back as 0 when unknown, which gives 1; 16 cores give 4. A number set
    // explicitly is not capped.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, 4);
}

// The jobs run in the order given by workers that live while the pool is open; a build that throws gives a
// refused body.
std::shared_future<PooledSolidBody> addBuild(WorkerQueue& workers, std::function<PooledSolidBody()> build)
{
    return workers
        .add([build = std::move(build)] {
            // Nothing is thrown out of the future, so a join has just the result code to check.
            try {
                return build();
            } catch (...) {
                PooledSolidBody failed;
                failed.result = RGK::Common::KernelException;
                failed.call = "the kernel";
                return failed;
            }
        })
        .share();
}

// The owner is compared as an address and not followed. The second handle on the future keeps the
// result reachable after the solid is gone.
struct Given {
    const void* owner;
    std::shared_future<PooledSolidBody> body;
    std::function<void()> join;
};

struct Pool {
    int depth = 0;
    bool refused = false;
    std::vector<Given> given;
    WorkerQueue workers{[] { return static_cast<std::size_t>(effectiveThreads()); }};
};

Pool& pool()
{
    static Pool p;
    return p;
}

}  // namespace

// Stores 0 or more, so the environment variable is no longer consulted afterwards.
void SetSolidBodyThreads(int threads) { g_threads = std::max(0, threads); }

int SolidBodyThreads() { return effectiveThreads(); }

void OpenSolidBodyPool()
{
    Pool& p = pool();
    if (p.depth++ == 0)
        p.refused = false;
}

bool CloseSolidBodyPool()
{
    Pool& p = pool();
    // Testing for 0 first keeps an unmatched close from taking the depth below zero. An inner
    // close answers false and leaves any refusal for the outermost one.
    if (p.depth == 0 || --p.depth > 0)
        return false;
    // Every body joins its solid before the workers go, in the order the statements gave them; one whose solid
    // went is only waited for.
    std::vector<Given> given;
    // The list is taken out first, so a join that adds to the pool's list cannot disturb this
    // loop.
    given.swap(p.given);
    for (Given& g : given) {
        // A living solid notes its own refusal while joining; a forgotten one has nobody to do so,
        // and its result is checked here.
        if (g.join)
            g.join();
        else if (g.body.get().result != RGK::Common::Success)
            p.refused = true;
    }
    p.given.clear();
    p.workers.join();
    const bool refused = p.refused;
    p.refused = false;
    return refused;
}

bool SolidBodyPoolOpen() { return pool().depth > 0 && effectiveThreads() > 1; }

void NoteRefusedPooledBody() { pool().refused = true; }

std::shared_future<PooledSolidBody> PoolSolidBody(const void* owner, std::function<PooledSolidBody()> build,
                                                  std::function<void()> join)
{
    Pool& p = pool();
    std::shared_future<PooledSolidBody> made = addBuild(p.workers, std::move(build));
    p.given.push_back(Given{owner, made, std::move(join)});
    return made;
}

// The entry stays in the list without its callback, so closing still waits for the build and
// counts its refusal.
void ForgetPooledSolidBody(const void* owner)
{
    for (Given& g : pool().given)
        if (g.owner == owner)
            g.join = nullptr;
}

void InstallSolidBodyPoolHooks() { SetReadingBodyPoolHooks({&OpenSolidBodyPool, &CloseSolidBodyPool}); }
