/*
 * Holds a run of doubles in one owned heap block, with a count of live elements and a capacity
 * that may be larger. The arithmetic loops work over the count alone, so slots beyond it may hold
 * indeterminate values and must be written before the count is raised over them. Growth that keeps
 * the contents copies them into a new block, while the paths that overwrite everything drop the
 * old one. Either way, pointers from data() go stale.
 */
#include "base/DoubleArray.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// With zero set, the whole block is value-initialised to 0.0; otherwise the doubles are
// indeterminate and the caller has to write each one before it is read.
std::unique_ptr<double[]> makeBlock(std::uint64_t capacity, bool zero)
{
    if (capacity == 0)
        return nullptr;
    return zero ? std::make_unique<double[]>(capacity) : std::unique_ptr<double[]>(new double[capacity]);
}

}  // namespace

// Reading capacity_ for the block relies on the members' declaration order, which initialises it
// before data_.
DoubleArray::DoubleArray(std::int64_t n)
    : count_(n), capacity_(static_cast<std::uint64_t>(n)), data_(makeBlock(capacity_, true))
{
}

// The whole capacity is zeroed, not just the first count elements; count must not exceed capacity.
DoubleArray::DoubleArray(std::int64_t count, std::uint64_t capacity)
    : count_(count), capacity_(capacity), data_(makeBlock(capacity, true))
{
}

DoubleArray::DoubleArray(const DoubleArray& other)
    : count_(other.count_), capacity_(other.capacity_), data_(makeBlock(other.capacity_, false))
{
    std::copy_n(other.data_.get(), count_, data_.get());
}

// Zeroing the source's count and capacity matches its now null block, so it remains a usable empty
// array.
DoubleArray::DoubleArray(DoubleArray&& other) noexcept
    : count_(std::exchange(other.count_, 0)), capacity_(std::exchange(other.capacity_, 0)),
      data_(std::move(other.data_))
{
}

DoubleArray& DoubleArray::operator=(const DoubleArray& other)
{
    if (this != &other) {
        // Allocated and filled before any member changes, so a failed allocation leaves this array
        // as it was.
        auto block = makeBlock(other.capacity_, false);
        std::copy_n(other.data_.get(), other.count_, block.get());
        data_ = std::move(block);
        count_ = other.count_;
        capacity_ = other.capacity_;
    }
    return *this;
}

DoubleArray& DoubleArray::operator=(DoubleArray&& other) noexcept
{
    if (this != &other) {
        count_ = std::exchange(other.count_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        data_ = std::move(other.data_);
    }
    return *this;
}

void DoubleArray::swap(DoubleArray& other) noexcept
{
    std::swap(count_, other.count_);
    std::swap(capacity_, other.capacity_);
    std::swap(data_, other.data_);
}

void DoubleArray::fill(double x) { std::fill_n(data_.get(), count_, x); }

void DoubleArray::pushBack(double x)
{
    reserveExtra(1);
    data_[static_cast<std::size_t>(count_++)] = x;
}

void DoubleArray::reserveExtra(std::int64_t n)
{
    const auto needed = static_cast<std::uint64_t>(count_ + n);
    if (capacity_ >= needed)
        return;
    // Half the old capacity is added as slack, so repeated pushBack calls seldom copy: a full
    // array of 8 needs 9 and gets 9 + 4 = 13.
    const std::uint64_t capacity = needed + capacity_ / 2;
    auto block = makeBlock(capacity, false);
    std::copy_n(data_.get(), count_, block.get());
    data_ = std::move(block);
    capacity_ = capacity;
}

DoubleArray DoubleArray::negated() const
{
    DoubleArray out(count_);
    for (std::int64_t i = 0; i < count_; ++i)
        out[i] = -(*this)[i];
    return out;
}

DoubleArray& DoubleArray::operator*=(double x)
{
    for (std::int64_t i = 0; i < count_; ++i)
        (*this)[i] *= x;
    return *this;
}

DoubleArray& DoubleArray::operator+=(double x)
{
    for (std::int64_t i = 0; i < count_; ++i)
        (*this)[i] += x;
    return *this;
}

DoubleArray& DoubleArray::operator+=(const DoubleArray& other)
{
    for (std::int64_t i = 0; i < count_; ++i)
        (*this)[i] += other[i];
    return *this;
}

DoubleArray& DoubleArray::operator-=(const DoubleArray& other)
{
    for (std::int64_t i = 0; i < count_; ++i)
        (*this)[i] -= other[i];
    return *this;
}

double DoubleArray::dot(const DoubleArray& other) const
{
    double sum = 0;
    for (std::int64_t i = 0; i < count_; ++i)
        sum += (*this)[i] * other[i];
    return sum;
}

double DoubleArray::maxAbs() const
{
    // Starting from 0 makes an empty array give 0.
    double best = 0;
    for (std::int64_t i = 0; i < count_; ++i)
        best = std::max(best, std::fabs((*this)[i]));
    return best;
}

void DoubleArray::sizeLike(const DoubleArray& source)
{
    // The old block is dropped uncopied, as the callers overwrite every element. When the capacity
    // suffices the block stays, so an output array may be the source itself.
    if (capacity_ < static_cast<std::uint64_t>(source.count_)) {
        capacity_ = static_cast<std::uint64_t>(source.count_);
        data_ = makeBlock(capacity_, false);
    }
    count_ = source.count_;
}

void DoubleArray::absInto(DoubleArray& out) const
{
    out.sizeLike(*this);
    for (std::int64_t i = 0; i < count_; ++i)
        out[i] = std::fabs((*this)[i]);
}

void DoubleArray::divideInto(const DoubleArray& divisor, DoubleArray& out) const
{
    out.sizeLike(*this);
    for (std::int64_t i = 0; i < count_; ++i)
        out[i] = (*this)[i] / divisor[i];
}

void DoubleArray::multiplyInto(const DoubleArray& factor, DoubleArray& out) const
{
    out.sizeLike(*this);
    for (std::int64_t i = 0; i < count_; ++i)
        out[i] = factor[i] * (*this)[i];
}

void DoubleArray::addScaled(const DoubleArray& other, double x)
{
    // Taken before count_ grows, so the last loop adds only to elements that existed on entry.
    // With {1, 2}, other {10, 20, 30} and x = 2, the tail is set to 60 and the result is {21, 42,
    // 60}.
    const std::int64_t common = std::min(count_, other.count_);
    if (count_ < other.count_) {
        if (capacity_ < static_cast<std::uint64_t>(other.count_)) {
            auto block = makeBlock(static_cast<std::uint64_t>(other.count_), false);
            std::copy_n(data_.get(), count_, block.get());
            data_ = std::move(block);
            capacity_ = static_cast<std::uint64_t>(other.count_);
        }
        // Assigned rather than added, because these slots may be uninitialised.
        for (std::int64_t i = count_; i < other.count_; ++i)
            (*this)[i] = x * other[i];
        count_ = other.count_;
    }
    for (std::int64_t i = 0; i < common; ++i)
        (*this)[i] += x * other[i];
}

void DoubleArray::resizeUninit(std::int64_t n)
{
    // Grows to exactly n without slack; a smaller n only lowers the count and keeps the block.
    if (capacity_ < static_cast<std::uint64_t>(n)) {
        capacity_ = static_cast<std::uint64_t>(n);
        data_ = makeBlock(capacity_, false);
    }
    count_ = n;
}

void DoubleArray::assign(std::int64_t n, double x)
{
    resizeUninit(n);
    fill(x);
}
