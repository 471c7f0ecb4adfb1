/*
 * Keeps the process-wide pointers to the stamps and the kernel context, both of which read as null
 * on the store disposal thread. Also creates kernel sessions through an installable factory.
 */
#include "model/core/CalcStamps.h"

#include <algorithm>
#include <stdexcept>

#include "model/core/KernelSession.h"
#include "model/core/StoreDisposal.h"

namespace {
CalcStamps* g_stamps = nullptr;
void* g_kernelContext = nullptr;
KernelSessionFactory& Factory()
{
    static KernelSessionFactory factory;
    return factory;
}
}  // namespace

void CalcStamps::ThrowLevelOutOfRange() { throw std::out_of_range("calculation level out of range"); }

void CalcStamps::Restore(const std::array<std::uint64_t, 7>& frameCounters, std::uint32_t frameAvailable)
{
    // Must run before the counters are overwritten: with a counter at 9 and a frame that kept 5,
    // highWater stays 9 and the next mark issues 10, not 6.
    for (std::size_t l = 0; l < counters.size(); ++l)
        highWater[l] = std::max(highWater[l], counters[l]);
    counters = frameCounters;
    available = frameAvailable;
}

// The disposal worker deletes a store that is no longer in use: it marks no stamps and needs no context.
CalcStamps* CurrentCalcStamps() { return OnStoreDisposalThread() ? nullptr : g_stamps; }
void PublishCalcStampsPointer(CalcStamps* stamps) { g_stamps = stamps; }

void SetKernelSessionFactory(KernelSessionFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<KernelSessionHandle> CreateKernelSession()
{
    // An unset factory and one that answers null both end at the base handle, so callers get a
    // session either way.
    if (Factory())
        if (auto session = Factory()())
            return session;
    return std::make_unique<KernelSessionHandle>();
}

void* CurrentKernelContext() { return OnStoreDisposalThread() ? nullptr : g_kernelContext; }
void PublishKernelContextPointer(void* context) { g_kernelContext = context; }
