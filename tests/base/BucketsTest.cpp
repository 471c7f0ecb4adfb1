// Listing items by bucket: the buckets found on the evaluation team give the lists a stable counting sort gives,
// on one thread and on four, and inside a team loop.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Buckets.h"
#include "base/EvaluationTeam.h"
#include "tests/support/ScopedThreads.h"

namespace {

using Threads = mekvora::test::ScopedThreads;

// Item k's bucket: (7k + 3) mod buckets, with every fifth item listed nowhere.
std::int64_t BucketOf(std::size_t k, std::size_t buckets)
{
    return k % 5 == 4 ? -1 : static_cast<std::int64_t>((7 * k + 3) % buckets);
}

// The lists by the definition: for each bucket in turn, its items in rising order.
void Expected(std::size_t count, std::size_t buckets, std::vector<std::uint32_t>& starts,
              std::vector<std::uint32_t>& items)
{
    starts.assign(1, 0);
    items.clear();
    for (std::size_t b = 0; b < buckets; ++b) {
        for (std::size_t k = 0; k < count; ++k)
            if (BucketOf(k, buckets) == static_cast<std::int64_t>(b))
                items.push_back(static_cast<std::uint32_t>(k));
        starts.push_back(static_cast<std::uint32_t>(items.size()));
    }
}

TEST(Buckets, ListsEveryItemInItsBucketInRisingOrderOnAnyThreadCount)
{
    struct Case {
        std::size_t count;
        std::size_t buckets;
    };
    for (const int threads : {1, 4}) {
        const Threads scope(threads);
        for (const Case c : {Case{0, 3}, Case{1, 1}, Case{50, 4}, Case{1000, 1}, Case{5000, 97}, Case{3001, 250}}) {
            std::vector<std::uint32_t> starts, items, fill, wantStarts, wantItems;
            Mekvora::ListByBucket(
                c.count, c.buckets, [&](std::size_t k) { return BucketOf(k, c.buckets); }, starts, items, fill);
            Expected(c.count, c.buckets, wantStarts, wantItems);
            EXPECT_EQ(starts, wantStarts) << c.count << " items, " << c.buckets << " buckets, " << threads;
            EXPECT_EQ(items, wantItems) << c.count << " items, " << c.buckets << " buckets, " << threads;
        }
    }
}

// Called from the bodies of a team loop, the listing runs on the thread that calls it.
TEST(Buckets, ListsAlikeInsideATeamLoop)
{
    const Threads scope(4);
    constexpr std::size_t kJobs = 256;
    std::vector<std::vector<std::uint32_t>> items(kJobs);
    Mekvora::ForEachChunk(
        kJobs,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t j = begin; j < end; ++j) {
                std::vector<std::uint32_t> starts, fill;
                Mekvora::ListByBucket(
                    500 + j, 13, [&](std::size_t k) { return BucketOf(k, 13); }, starts, items[j], fill);
            }
        },
        1);
    for (std::size_t j = 0; j < kJobs; ++j) {
        std::vector<std::uint32_t> wantStarts, wantItems;
        Expected(500 + j, 13, wantStarts, wantItems);
        ASSERT_EQ(items[j], wantItems) << "job " << j;
    }
}

}  // namespace
