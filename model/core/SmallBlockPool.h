// Blocks of a few pointers for the small nodes a model is made of in great numbers (the entries of the
// store's object list, the nodes of expression trees). They are carved from larger chunks, so a node
// costs its own size and no allocator header, and a freed node is reused by the next one of its size.
// The chunks of a size go back to the allocator once every block of that size is free again (a store
// cleared, the models closed).
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace SmallBlockPool {

// The sizes kept: multiples of kBlockAlignment from kBlockSize (three pointers) to kLargestBlock.
inline constexpr std::size_t kBlockSize = 3 * sizeof(void*);
inline constexpr std::size_t kLargestBlock = 8 * sizeof(void*);
inline constexpr std::size_t kBlockAlignment = alignof(void*);

constexpr bool IsPooledSize(std::size_t size)
{
    return size >= kBlockSize && size <= kLargestBlock && size % kBlockAlignment == 0;
}

// A block of the given size (kBlockSize by default; a size the pool does not keep comes from the
// allocator), aligned for pointers; throws std::bad_alloc.
void* Take(std::size_t size = kBlockSize);
// Gives a block from Take back, with the size it was taken with.
void Give(void* block, std::size_t size = kBlockSize) noexcept;
// Blocks handed out and not given back, and chunks held, over every size (for tests and diagnostics).
std::size_t LiveBlocks();
std::size_t HeldChunks();

// A standard allocator that takes single objects of exactly the smallest block size from the pool and
// anything else from the standard one. Every instance is equal: nodes may move between containers
// (splice).
template <typename T>
struct Allocator {
    using value_type = T;

    Allocator() noexcept = default;
    template <typename U>
    Allocator(const Allocator<U>& /*other*/) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if constexpr (Pooled())
            if (n == 1)
                return static_cast<T*>(Take());
        return std::allocator<T>{}.allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if constexpr (Pooled())
            if (n == 1) {
                Give(p);
                return;
            }
        std::allocator<T>{}.deallocate(p, n);
    }

    template <typename U>
    friend bool operator==(const Allocator& /*a*/, const Allocator<U>& /*b*/) noexcept
    {
        return true;
    }

private:
    static constexpr bool Pooled() { return sizeof(T) == kBlockSize && alignof(T) <= kBlockAlignment; }
};

}  // namespace SmallBlockPool
