// An allocator that keeps freed single objects on a free list shared by its copies, for node containers that are
// emptied and refilled at every search: after the first fill they allocate nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace Mekvora::Contact::Domain {

// Free blocks by size; owned by the allocators that share it, released with the last of them.
class NodePool {
public:
    NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    ~NodePool();

    void* Take(std::size_t bytes, std::size_t alignment);
    void Give(void* block, std::size_t bytes, std::size_t alignment);

private:
    struct FreeList {
        std::size_t bytes;
        std::size_t alignment;
        std::vector<void*> blocks;
    };
    std::vector<FreeList> lists;
};

template <class T>
class RecyclingAllocator {
public:
    using value_type = T;

    RecyclingAllocator() : pool(std::make_shared<NodePool>()) {}
    template <class U>
    RecyclingAllocator(const RecyclingAllocator<U>& other) : pool(other.pool)
    {
    }

    T* allocate(std::size_t n)
    {
        if (n == 1) {
            return static_cast<T*>(pool->Take(sizeof(T), alignof(T)));
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n)
    {
        if (n == 1) {
            pool->Give(p, sizeof(T), alignof(T));
        } else {
            std::allocator<T>().deallocate(p, n);
        }
    }

    template <class U>
    friend bool operator==(const RecyclingAllocator& a, const RecyclingAllocator<U>& b)
    {
        return a.pool == b.pool;
    }

    std::shared_ptr<NodePool> pool;
};

}  // namespace Mekvora::Contact::Domain
