#include "graphics/FacetBatch.h"

#include <future>
#include <list>
#include <thread>
#include <unordered_map>

#include "base/WorkerQueue.h"
#include "geometry/construction/DrawingDeferral.h"
#include "geometry/solids/Solid.h"
#include "model/core/DrawServices.h"

namespace Mekvora::Graphics {

namespace {

struct Pending {
    const void* owner;
    std::future<FacetArrays> triangles;
    std::function<void(const FacetArrays&)> finish;
};

struct Batch {
    int depth = 0;
    std::list<Pending> pending;  // in the order the drawings asked
    std::unordered_map<const void*, std::list<Pending>::iterator> byOwner;
    // A few threads that facet bodies for one batch; they end when the batch closes.
    WorkerQueue workers{[] { return static_cast<std::size_t>(std::thread::hardware_concurrency()); }};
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
    b.workers.join();
}

bool FacetBatchOpen() { return batch().depth > 0; }

void DeferFacets(const void* owner, const RGK::Topols::Body& body, bool reversed,
                 std::function<void(const FacetArrays&)> finish)
{
    CancelFacets(owner);
    Batch& b = batch();
    b.pending.push_back(Pending{owner,
                                b.workers.add([context = SolidKernelContext(), copy = CopyForFaceting(body), reversed] {
                                    return MakeFacetArrays(context, copy, reversed);
                                }),
                                std::move(finish)});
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
