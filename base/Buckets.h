// Items listed by bucket, as a counting sort lists them: bucket b's items are items[starts[b]] up to
// items[starts[b + 1]], each bucket's in rising item order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/EvaluationTeam.h"

namespace Mekvora {

// bucketOf(k) gives item k's bucket (below `buckets`), or a negative number for an item listed nowhere; it is
// asked once per item, on the evaluation team's threads (outside a team loop), so it must only read. `fill` is
// scratch, kept by the caller so that nothing is allocated when the sizes stay.
template <class BucketOf>
void ListByBucket(std::size_t count, std::size_t buckets, const BucketOf& bucketOf, std::vector<std::uint32_t>& starts,
                  std::vector<std::uint32_t>& items, std::vector<std::uint32_t>& fill)
{
    // Each item's bucket (or `buckets` for none), found once: finding it may reach far into memory.
    // (Kept by the calling thread; the helpers write into it through its address, not their own copies.)
    thread_local std::vector<std::uint32_t> scratch;
    std::vector<std::uint32_t>& found = scratch;
    found.resize(count);
    std::uint32_t* const out = found.data();
    const auto find = [&bucketOf, out, buckets](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const auto b = bucketOf(k);
            out[k] = b >= 0 ? static_cast<std::uint32_t>(b) : static_cast<std::uint32_t>(buckets);
        }
    };
    if (EvaluationTeam::CurrentTeamSize() == 1)
        ForEachChunk(count, find, 32);
    else
        find(0, count);
    starts.assign(buckets + 1, 0);
    for (std::size_t k = 0; k < count; ++k)
        if (found[k] < buckets)
            ++starts[found[k] + 1];
    for (std::size_t b = 0; b < buckets; ++b)
        starts[b + 1] += starts[b];
    items.resize(starts[buckets]);
    fill.assign(starts.begin(), starts.end() - 1);
    for (std::size_t k = 0; k < count; ++k)
        if (found[k] < buckets)
            items[fill[found[k]]++] = static_cast<std::uint32_t>(k);
}

}  // namespace Mekvora
