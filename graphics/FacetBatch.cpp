#include "graphics/FacetBatch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "geometry/construction/DrawingDeferral.h"
#include "geometry/solids/Solid.h"
#include "model/core/DrawServices.h"

namespace Mekvora::Graphics {

namespace {

// A few threads that facet bodies for one batch; they end when the batch closes.
class FacetWorkers {
public:
    ~FacetWorkers() { stop(); }

    std::future<FacetArrays> add(const RGK::Common::Context* context, RGK::Topols::Body body, bool reversed)
    {
        std::packaged_task<FacetArrays()> task(
            [context, body = std::move(body), reversed] { return MakeFacetArrays(context, body, reversed); });
        std::future<FacetArrays> result = task.get_future();
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(std::move(task));
            if (threads_.size() < threadLimit() && threads_.size() < queue_.size() + busy_)
                threads_.emplace_back([this] { run(); });
        }
        ready_.notify_one();
        return result;
    }

    void stop()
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

private:
    static std::size_t threadLimit() { return std::max<std::size_t>(1, std::thread::hardware_concurrency()); }

    void run()
    {
        for (;;) {
            std::packaged_task<FacetArrays()> task;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty())
                    return;  // stopping with nothing left
                task = std::move(queue_.front());
                queue_.pop_front();
                ++busy_;
            }
            task();
            const std::lock_guard lock(mutex_);
            --busy_;
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::packaged_task<FacetArrays()>> queue_;
    std::vector<std::thread> threads_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
};

struct Pending {
    const void* owner;
    std::future<FacetArrays> triangles;
    std::function<void(const FacetArrays&)> finish;
};

struct Batch {
    int depth = 0;
    std::list<Pending> pending;  // in the order the drawings asked
    std::unordered_map<const void*, std::list<Pending>::iterator> byOwner;
    FacetWorkers workers;
};

Batch& batch()
{
    static Batch b;
    return b;
}

}  // namespace

void OpenFacetBatch()
{
    ++batch().depth;
    OpenPointDrawingDeferral();
}

void CloseFacetBatch()
{
    Batch& b = batch();
    if (b.depth == 0)
        return;
    // The points and nodes put off are drawn first (they are not faceted).
    ClosePointDrawingDeferral();
    if (--b.depth > 0)
        return;
    // The batch counts as closed while the steps run: whatever they rebuild is made at once.
    while (!b.pending.empty()) {
        Pending next = std::move(b.pending.front());
        b.pending.pop_front();
        b.byOwner.erase(next.owner);
        try {
            next.finish(next.triangles.get());
        } catch (...) {
            // A drawing that cannot be finished draws no faces, as when its faceting fails.
        }
    }
    b.workers.stop();
}

bool FacetBatchOpen() { return batch().depth > 0; }

void DeferFacets(const void* owner, const RGK::Topols::Body& body, bool reversed,
                 std::function<void(const FacetArrays&)> finish)
{
    CancelFacets(owner);
    Batch& b = batch();
    b.pending.push_back(
        Pending{owner, b.workers.add(SolidKernelContext(), CopyForFaceting(body), reversed), std::move(finish)});
    b.byOwner[owner] = std::prev(b.pending.end());
}

void CancelFacets(const void* owner)
{
    // The worker may still be meshing: its future is dropped unread, the triangles with it.
    Batch& b = batch();
    if (auto it = b.byOwner.find(owner); it != b.byOwner.end()) {
        b.pending.erase(it->second);
        b.byOwner.erase(it);
    }
}

void InstallFacetBatchHooks() { SetDrawingBatchHooks({&OpenFacetBatch, &CloseFacetBatch}); }

}  // namespace Mekvora::Graphics
