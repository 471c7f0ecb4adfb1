// Items listed by bucket, as a counting sort lists them: bucket b's items are items[starts[b]] up to
// items[starts[b + 1]], each bucket's in rising item order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Mekvora {

// bucketOf(k) gives item k's bucket (below `buckets`), or a negative number for an item listed nowhere. `fill`
// is scratch, kept by the caller so that nothing is allocated when the sizes stay.
template <class BucketOf>
void ListByBucket(std::size_t count, std::size_t buckets, const BucketOf& bucketOf, std::vector<std::uint32_t>& starts,
                  std::vector<std::uint32_t>& items, std::vector<std::uint32_t>& fill)
{
    starts.assign(buckets + 1, 0);
    for (std::size_t k = 0; k < count; ++k)
        if (const auto b = bucketOf(k); b >= 0)
            ++starts[static_cast<std::size_t>(b) + 1];
    for (std::size_t b = 0; b < buckets; ++b)
        starts[b + 1] += starts[b];
    items.resize(starts[buckets]);
    fill.assign(starts.begin(), starts.end() - 1);
    for (std::size_t k = 0; k < count; ++k)
        if (const auto b = bucketOf(k); b >= 0)
            items[fill[static_cast<std::size_t>(b)]++] = static_cast<std::uint32_t>(k);
}

}  // namespace Mekvora
