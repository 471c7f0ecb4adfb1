#include "model/core/SmallBlockPool.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

namespace SmallBlockPool {
namespace {

struct FreeBlock {
    FreeBlock* next;
};

// Chunks grow from a few kilobytes and stay below the size the allocator maps apart (and would not
// count among the heap it reports), so a model's heap figure includes its nodes.
constexpr std::size_t kFirstChunkBytes = 4096;
constexpr std::size_t kLargestChunkBytes = 96 * 1024;

// The blocks of one size.
struct SizeClass {
    std::size_t size = 0;
    FreeBlock* freeList = nullptr;
    unsigned char* fresh = nullptr;  // the untouched part of the newest chunk
    unsigned char* freshEnd = nullptr;
    std::vector<void*> chunks;
    std::size_t nextChunkBytes = kFirstChunkBytes;
    std::size_t live = 0;

    void* Take()
    {
        if (FreeBlock* block = freeList) {
            freeList = block->next;
            ++live;
            return block;
        }
        if (static_cast<std::size_t>(freshEnd - fresh) < size) {
            const std::size_t bytes = nextChunkBytes / size * size;
            chunks.push_back(nullptr);  // the room first: a failure leaves nothing behind
            void* chunk = nullptr;
            try {
                chunk = ::operator new(bytes);
            } catch (...) {
                chunks.pop_back();
                throw;
            }
            chunks.back() = chunk;
            fresh = static_cast<unsigned char*>(chunk);
            freshEnd = fresh + bytes;
            nextChunkBytes = std::min(nextChunkBytes * 2, kLargestChunkBytes);
        }
        void* block = fresh;
        fresh += size;
        ++live;
        return block;
    }

    void Give(void* block)
    {
        auto* free = static_cast<FreeBlock*>(block);
        free->next = freeList;
        freeList = free;
        if (--live == 0)
            Release();
    }

    void Release()
    {
        for (void* chunk : chunks)
            ::operator delete(chunk);
        chunks.clear();
        freeList = nullptr;
        fresh = freshEnd = nullptr;
        nextChunkBytes = kFirstChunkBytes;
    }
};

constexpr std::size_t kClasses = (kLargestBlock - kBlockSize) / kBlockAlignment + 1;

struct Pool {
    std::mutex mutex;
    std::array<SizeClass, kClasses> classes;

    Pool()
    {
        for (std::size_t k = 0; k < kClasses; ++k)
            classes[k].size = kBlockSize + k * kBlockAlignment;
    }
    SizeClass& ClassOf(std::size_t size) { return classes[(size - kBlockSize) / kBlockAlignment]; }
};

// Never destroyed: objects of static lifetime may give their blocks back during the program's exit.
Pool& ThePool()
{
    static Pool* pool = new Pool;
    return *pool;
}

}  // namespace

void* Take(std::size_t size)
{
    if (!IsPooledSize(size))
        return ::operator new(size);
    Pool& pool = ThePool();
    const std::lock_guard lock(pool.mutex);
    return pool.ClassOf(size).Take();
}

void Give(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
    if (!IsPooledSize(size)) {
        ::operator delete(block);
        return;
    }
    Pool& pool = ThePool();
    const std::lock_guard lock(pool.mutex);
    pool.ClassOf(size).Give(block);
}

std::size_t LiveBlocks()
{
    Pool& pool = ThePool();
    const std::lock_guard lock(pool.mutex);
    std::size_t live = 0;
    for (const SizeClass& c : pool.classes)
        live += c.live;
    return live;
}

std::size_t HeldChunks()
{
    Pool& pool = ThePool();
    const std::lock_guard lock(pool.mutex);
    std::size_t chunks = 0;
    for (const SizeClass& c : pool.classes)
        chunks += c.chunks.size();
    return chunks;
}

}  // namespace SmallBlockPool
