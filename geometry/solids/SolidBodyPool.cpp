#include "geometry/solids/SolidBodyPool.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "model/loading/ModelLoading.h"
#include "platform/geomkernel/Common.h"

namespace {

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
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, 4);
}

// Workers that live while the pool is open; the jobs run in the order given.
class Workers {
public:
    std::shared_future<PooledSolidBody> add(std::function<PooledSolidBody()> build)
    {
        auto job = std::make_shared<std::packaged_task<PooledSolidBody()>>([build = std::move(build)] {
            try {
                return build();
            } catch (...) {
                PooledSolidBody failed;
                failed.result = RGK::Common::KernelException;
                failed.call = "the kernel";
                return failed;
            }
        });
        std::shared_future<PooledSolidBody> made = job->get_future().share();
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back([job] { (*job)(); });
            if (static_cast<int>(threads_.size()) < effectiveThreads() && threads_.size() < queue_.size() + busy_)
                threads_.emplace_back([this] { run(); });
        }
        wake_.notify_one();
        return made;
    }

    void stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
        stopping_ = false;
    }

    ~Workers() { stop(); }

private:
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                job = std::move(queue_.front());
                queue_.pop_front();
                ++busy_;
            }
            job();
            const std::lock_guard lock(mutex_);
            --busy_;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
};

struct Given {
    const void* owner;
    std::shared_future<PooledSolidBody> body;
    std::function<void()> join;
};

struct Pool {
    int depth = 0;
    bool refused = false;
    std::vector<Given> given;
    Workers workers;
};

Pool& pool()
{
    static Pool p;
    return p;
}

}  // namespace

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
    if (p.depth == 0 || --p.depth > 0)
        return false;
    // Every body joins its solid before the workers go, in the order the statements gave them; one whose solid
    // went is only waited for.
    std::vector<Given> given;
    given.swap(p.given);
    for (Given& g : given) {
        if (g.join)
            g.join();
        else if (g.body.get().result != RGK::Common::Success)
            p.refused = true;
    }
    p.given.clear();
    p.workers.stop();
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
    std::shared_future<PooledSolidBody> made = p.workers.add(std::move(build));
    p.given.push_back(Given{owner, made, std::move(join)});
    return made;
}

void ForgetPooledSolidBody(const void* owner)
{
    for (Given& g : pool().given)
        if (g.owner == owner)
            g.join = nullptr;
}

void InstallSolidBodyPoolHooks() { SetReadingBodyPoolHooks({&OpenSolidBodyPool, &CloseSolidBodyPool}); }
