// Storage for per-item records that a loop writes whole before anything reads them, so that growing it needs
// neither a copy of the old records nor a clearing of the new ones. Each record is made where the writing loop
// comes to it, on the thread that writes it: new memory is first touched there, in the team's loop, rather than on
// the calling thread before it (a thousand contact points' coupling terms are some 1.5 MB, and a vector grown to
// them step by step copied and cleared them on the calling thread while the helpers waited).
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace Mekvora::Contact {

template <class T>
class WrittenRecords {
    // Records are dropped with their memory, never destroyed one by one.
    static_assert(std::is_trivially_destructible_v<T>);

public:
    WrittenRecords() = default;
    ~WrittenRecords() { Release(); }
    WrittenRecords(const WrittenRecords&) = delete;
    WrittenRecords& operator=(const WrittenRecords&) = delete;

    // n records, each to be written (Fresh or Put) before it is read. Growing past the room drops every record
    // held; the room at least doubles, so that a count rising step by step grows it a few times.
    void Resize(std::size_t n)
    {
        if (n > capacity_) {
            const std::size_t room = std::max(n, 2 * capacity_);
            Release();
            data_ = std::allocator<T>{}.allocate(room);
            capacity_ = room;
        }
        size_ = n;
    }
    std::size_t Size() const { return size_; }

    // Record p (below Size) ready to be written field by field: made first (default-made) where no record was made
    // there since the room was last grown, else as it was left. On several threads at once, each p on one.
    T& Fresh(std::size_t p)
    {
        if (p >= made_)
            std::construct_at(data_ + p);
        return data_[p];
    }
    // Record p (below Size) made a copy of `value`. On several threads at once, each p on one.
    void Put(std::size_t p, const T& value) { std::construct_at(data_ + p, value); }
    // Every record below n has been made (through Fresh or Put): called after the loop that wrote them.
    void Made(std::size_t n) { made_ = std::max(made_, std::min(n, capacity_)); }

    T& operator[](std::size_t p) { return data_[p]; }
    const T& operator[](std::size_t p) const { return data_[p]; }

private:
    void Release()
    {
        if (data_ != nullptr)
            std::allocator<T>{}.deallocate(data_, capacity_);
        data_ = nullptr;
        capacity_ = 0;
        size_ = 0;
        made_ = 0;
    }

    T* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    // Records below this one are made.
    std::size_t made_ = 0;
};

}  // namespace Mekvora::Contact
