// LazyVector: a vector that holds one pointer until something is put in it. The solver objects carry many
// per-equation and per-block arrays that only a solve fills; an object of a model that is only read
// keeps each of them as a null pointer instead of an empty vector's three. It answers the parts of the
// std::vector interface the solver uses: reading an array never made sees an empty one.
#pragma once

#include <cstddef>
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
