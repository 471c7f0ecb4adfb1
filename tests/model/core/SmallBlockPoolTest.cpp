// The pool of small blocks behind the object list's entries and the expression trees' nodes: blocks
// are distinct and reused once given back, the chunks go once every block is back, and lists that
// take their entries from it keep order through insertion, splicing and erasing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <list>
#include <set>
#include <vector>

#include "model/core/SmallBlockPool.h"

namespace {

TEST(SmallBlockPool, BlocksAreDistinctAlignedAndGoBackToTheAllocatorWhenAllAreFree)
{
    const std::size_t before = SmallBlockPool::LiveBlocks();
    // More blocks than the first chunks hold, so that several chunks are made.
    constexpr std::size_t kCount = 20000;
    std::vector<void*> blocks;
    blocks.reserve(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        void* block = SmallBlockPool::Take();
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % SmallBlockPool::kBlockAlignment, 0u);
        std::memset(block, static_cast<int>(i & 0xff), SmallBlockPool::kBlockSize);
        blocks.push_back(block);
    }
    EXPECT_EQ(SmallBlockPool::LiveBlocks(), before + kCount);
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), kCount);
    // No block overlaps another: each still holds what was written into it.
    for (std::size_t i = 0; i < kCount; ++i) {
        const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
        ASSERT_TRUE(std::all_of(bytes, bytes + SmallBlockPool::kBlockSize,
                                [&](unsigned char b) { return b == static_cast<unsigned char>(i & 0xff); }))
            << "block " << i;
    }
    EXPECT_GE(SmallBlockPool::HeldChunks(), 2u);

    // A block given back is the next one taken.
    SmallBlockPool::Give(blocks[123]);
    void* again = SmallBlockPool::Take();
    EXPECT_EQ(again, blocks[123]);

    for (void* block : blocks)
        SmallBlockPool::Give(block);
    EXPECT_EQ(SmallBlockPool::LiveBlocks(), before);
    if (before == 0) {
        EXPECT_EQ(SmallBlockPool::HeldChunks(), 0u);
    }
    SmallBlockPool::Give(nullptr);  // nothing
    EXPECT_EQ(SmallBlockPool::LiveBlocks(), before);
}

TEST(SmallBlockPool, EachSizeReusesItsOwnBlocksAndOtherSizesComeFromTheAllocator)
{
    const std::size_t before = SmallBlockPool::LiveBlocks();
    const std::size_t sizes[] = {SmallBlockPool::kBlockSize, 5 * sizeof(void*), SmallBlockPool::kLargestBlock};
    std::vector<void*> taken;
    for (std::size_t size : sizes) {
        ASSERT_TRUE(SmallBlockPool::IsPooledSize(size));
        void* first = SmallBlockPool::Take(size);
        void* second = SmallBlockPool::Take(size);
        std::memset(first, 0xab, size);
        std::memset(second, 0xcd, size);
        // Blocks of one size do not overlap.
        const auto a = reinterpret_cast<std::uintptr_t>(first);
        const auto b = reinterpret_cast<std::uintptr_t>(second);
        EXPECT_TRUE(a + size <= b || b + size <= a) << size;
        SmallBlockPool::Give(first, size);
        EXPECT_EQ(SmallBlockPool::Take(size), first) << size;
        taken.push_back(first);
        taken.push_back(second);
    }
    EXPECT_EQ(SmallBlockPool::LiveBlocks(), before + 6);
    // Sizes the pool does not keep: past the largest, or not a multiple of a pointer.
    for (std::size_t size : {SmallBlockPool::kLargestBlock + sizeof(void*), std::size_t{100}, std::size_t{20}}) {
        EXPECT_FALSE(SmallBlockPool::IsPooledSize(size)) << size;
        void* block = SmallBlockPool::Take(size);
        std::memset(block, 0, size);
        EXPECT_EQ(SmallBlockPool::LiveBlocks(), before + 6) << size;
        SmallBlockPool::Give(block, size);
    }
    for (std::size_t k = 0; k < taken.size(); ++k)
        SmallBlockPool::Give(taken[k], sizes[k / 2]);
    EXPECT_EQ(SmallBlockPool::LiveBlocks(), before);
}

TEST(SmallBlockPool, ListsOfPooledEntriesKeepOrderThroughSpliceAndErase)
{
    using PooledList = std::list<int*, SmallBlockPool::Allocator<int*>>;
    const std::size_t before = SmallBlockPool::LiveBlocks();
    int values[6] = {0, 1, 2, 3, 4, 5};
    {
        PooledList a{&values[0], &values[1], &values[2]};
        PooledList b{&values[3], &values[4], &values[5]};
        EXPECT_EQ(SmallBlockPool::LiveBlocks(), before + 6);
        const auto kept = std::next(b.begin());  // &values[4]
        a.splice(std::next(a.begin()), b);
        EXPECT_TRUE(b.empty());
        EXPECT_EQ(*kept, &values[4]);  // the entry moved with its identity
        a.erase(kept);
        std::vector<int> order;
        for (int* v : a)
            order.push_back(*v);
        EXPECT_EQ(order, (std::vector<int>{0, 3, 5, 1, 2}));
        EXPECT_EQ(SmallBlockPool::LiveBlocks(), before + 5);
        const PooledList copy = a;
        EXPECT_EQ(SmallBlockPool::LiveBlocks(), before + 10);
        EXPECT_TRUE(std::equal(copy.begin(), copy.end(), a.begin(), a.end()));
    }
    EXPECT_EQ(SmallBlockPool::LiveBlocks(), before);
}

}  // namespace
