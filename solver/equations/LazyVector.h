// LazyVector: a vector that holds one pointer until something is put in it. The solver objects carry many
// per-equation and per-block arrays that only a solve fills; an object of a model that is only read
// keeps each of them as a null pointer instead of an empty vector's three. It answers the parts of the
// std::vector interface the solver uses: reading an array never made sees an empty one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

template <typename T>
class LazyVector {
public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;

    LazyVector() = default;
    LazyVector(const LazyVector& other)
        : items_(other.items_ ? std::make_unique<std::vector<T>>(*other.items_) : nullptr)
    {
    }
    LazyVector(LazyVector&&) noexcept = default;
    LazyVector& operator=(const LazyVector& other)
    {
        if (this != &other)
            *this = static_cast<const std::vector<T>&>(other);
        return *this;
    }
    LazyVector& operator=(LazyVector&&) noexcept = default;
    LazyVector& operator=(const std::vector<T>& values)
    {
        if (values.empty() && !items_)
            return *this;
        Items() = values;
        return *this;
    }

    // The vector itself, made (empty) on first call.
    std::vector<T>& Items()
    {
        if (!items_)
            items_ = std::make_unique<std::vector<T>>();
        return *items_;
    }
    // The vector; an empty one when none was made.
    operator const std::vector<T>&() const { return items_ ? *items_ : Empty(); }

    std::size_t size() const { return items_ ? items_->size() : 0; }
    bool empty() const { return !items_ || items_->empty(); }
    T* data() { return items_ ? items_->data() : nullptr; }
    const T* data() const { return items_ ? items_->data() : nullptr; }
    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    T& operator[](std::size_t i) { return (*items_)[i]; }
    const T& operator[](std::size_t i) const { return (*items_)[i]; }
    T& front() { return items_->front(); }
    T& back() { return items_->back(); }

    void assign(std::size_t n, const T& value)
    {
        if (n == 0 && !items_)
            return;
        Items().assign(n, value);
    }
    void resize(std::size_t n)
    {
        if (n == 0 && !items_)
            return;
        Items().resize(n);
    }
    void resize(std::size_t n, const T& value)
    {
        if (n == 0 && !items_)
            return;
        Items().resize(n, value);
    }
    void reserve(std::size_t n) { Items().reserve(n); }
    // Empties the vector and keeps what it holds, as std::vector's clear does.
    void clear()
    {
        if (items_)
            items_->clear();
    }
    void push_back(const T& value) { Items().push_back(value); }
    void push_back(T&& value) { Items().push_back(std::move(value)); }
    template <typename... Args>
    T& emplace_back(Args&&... args)
    {
        return Items().emplace_back(std::forward<Args>(args)...);
    }

    friend bool operator==(const LazyVector& a, const std::vector<T>& b)
    {
        return static_cast<const std::vector<T>&>(a) == b;
    }

private:
    static const std::vector<T>& Empty()
    {
        static const std::vector<T> empty;
        return empty;
    }

    std::unique_ptr<std::vector<T>> items_;
};

// The arrays of doubles (an object's per-equation values and its blocks' Jacobian rows) keep their count in
// front of their values, so that they too are one pointer until made; and a solve may place them in a store
// of its own (Place), one after another in the order its passes read them, where they are read as one
// stream. A placed array does not own its values: whoever placed it keeps the store alive for as long as the
// array lives (VDCBase::KeepSolverStore). Growing it beyond its count makes it own its values again;
// shrinking or clearing it writes the new count into the store.
template <>
class LazyVector<double> {
public:
    using value_type = double;
    using size_type = std::size_t;
    using iterator = double*;
    using const_iterator = const double*;

    LazyVector() = default;
    LazyVector(const LazyVector& other) { Set(other.data(), other.size()); }
    LazyVector(LazyVector&& other) noexcept : bits_(other.bits_) { other.bits_ = 0; }
    LazyVector& operator=(const LazyVector& other)
    {
        if (this != &other)
            Set(other.data(), other.size());
        return *this;
    }
    LazyVector& operator=(LazyVector&& other) noexcept
    {
        if (this != &other) {
            Release();
            bits_ = other.bits_;
            other.bits_ = 0;
        }
        return *this;
    }
    LazyVector& operator=(const std::vector<double>& values)
    {
        if (values.empty() && !bits_)
            return *this;
        Set(values.data(), values.size());
        return *this;
    }
    ~LazyVector() { Release(); }

    std::size_t size() const { return bits_ ? Head()->size : 0; }
    bool empty() const { return size() == 0; }
    double* data() { return Values(); }
    const double* data() const { return Values(); }
    double* begin() { return data(); }
    double* end() { return data() + size(); }
    const double* begin() const { return data(); }
    const double* end() const { return data() + size(); }
    double& operator[](std::size_t i) { return Values()[i]; }
    const double& operator[](std::size_t i) const { return Values()[i]; }
    double& front() { return Values()[0]; }
    double& back() { return Values()[size() - 1]; }

    void assign(std::size_t n, double value)
    {
        if (n == 0 && !bits_)
            return;
        Reserve(n, false);
        Head()->size = static_cast<std::uint32_t>(n);
        std::fill(Values(), Values() + n, value);
    }
    void resize(std::size_t n) { resize(n, 0.0); }
    void resize(std::size_t n, double value)
    {
        if (n == 0 && !bits_)
            return;
        const std::size_t old = size();
        Reserve(n, true);
        if (n > old)
            std::fill(Values() + old, Values() + n, value);
        Head()->size = static_cast<std::uint32_t>(n);
    }
    void reserve(std::size_t n) { Reserve(n, true); }
    // Empties the array and keeps what it holds, as std::vector's clear does.
    void clear()
    {
        if (bits_)
            Head()->size = 0;
    }
    void push_back(double value)
    {
        const std::size_t n = size();
        if (!bits_ || n == Head()->capacity)
            Reserve(std::max<std::size_t>(4, 2 * n), true);
        Values()[n] = value;
        Head()->size = static_cast<std::uint32_t>(n + 1);
    }
    double& emplace_back(double value)
    {
        push_back(value);
        return back();
    }

    // Room an array of n values takes in a store (its count, then its values).
    static constexpr std::size_t PlacedLength(std::size_t n) { return n + 1; }
    // Moves the values to the store at `at` (PlacedLength(size()) doubles, 8-byte aligned); answers the place
    // after them. An array never made stays unmade and takes no room.
    double* Place(double* at)
    {
        if (!bits_)
            return at;
        auto* head = reinterpret_cast<Header*>(at);
        head->size = Head()->size;
        head->capacity = Head()->size;
        std::copy(Values(), Values() + head->size, at + 1);
        Release();
        bits_ = reinterpret_cast<std::uintptr_t>(at + 1) | kPlaced;
        return at + PlacedLength(head->size);
    }
    bool Placed() const { return (bits_ & kPlaced) != 0; }
    // Makes this array read and write the placed values of `other` (its count included), owning nothing: two
    // arrays that always hold the same values then take one place in the store. Either growing beyond its count
    // parts it from the other (shrinking or clearing either counts both anew); OwnValues parts it keeping its
    // values.
    void ShareValuesOf(const LazyVector& other)
    {
        Release();
        bits_ = other.Placed() ? other.bits_ : 0;
    }
    bool SharesValuesWith(const LazyVector& other) const { return bits_ != 0 && bits_ == other.bits_; }
    // Copies the values of a placed array into an array of its own.
    void OwnValues()
    {
        if (!Placed())
            return;
        const std::size_t n = size();
        auto* block = static_cast<double*>(::operator new(sizeof(double) * PlacedLength(n)));
        auto* head = reinterpret_cast<Header*>(block);
        head->size = head->capacity = static_cast<std::uint32_t>(n);
        std::copy(Values(), Values() + n, block + 1);
        bits_ = reinterpret_cast<std::uintptr_t>(block + 1);
    }

    friend bool operator==(const LazyVector& a, const std::vector<double>& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    // The count and the room, in the double in front of the values.
    struct Header {
        std::uint32_t size;
        std::uint32_t capacity;
    };
    static_assert(sizeof(Header) == sizeof(double));
    static constexpr std::uintptr_t kPlaced = 1;

    double* Values() const { return reinterpret_cast<double*>(bits_ & ~kPlaced); }
    Header* Head() const { return reinterpret_cast<Header*>(Values() - 1); }

    // Room for n values (an owned array when there is not room enough, keeping the first `keep ? size : 0`).
    void Reserve(std::size_t n, bool keep)
    {
        if (bits_ && n <= Head()->capacity)
            return;
        auto* block = static_cast<double*>(::operator new(sizeof(double) * PlacedLength(n)));
        auto* head = reinterpret_cast<Header*>(block);
        const std::size_t kept = keep ? size() : 0;
        head->size = static_cast<std::uint32_t>(kept);
        head->capacity = static_cast<std::uint32_t>(n);
        if (kept > 0)
            std::copy(Values(), Values() + kept, block + 1);
        Release();
        bits_ = reinterpret_cast<std::uintptr_t>(block + 1);
    }
    void Set(const double* values, std::size_t n)
    {
        if (n == 0 && !bits_)
            return;
        Reserve(n, false);
        std::copy(values, values + n, Values());
        Head()->size = static_cast<std::uint32_t>(n);
    }
    void Release()
    {
        if (bits_ && !(bits_ & kPlaced))
            ::operator delete(Values() - 1);
        bits_ = 0;
    }

    std::uintptr_t bits_ = 0;
};
