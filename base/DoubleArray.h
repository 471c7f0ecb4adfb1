// A growable array of reals for state vectors and work arrays of the solver, sensors and flexible
// bodies. Element-wise operations run over this array's count; the other array must be as long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class DoubleArray {
public:
    DoubleArray() = default;
    explicit DoubleArray(std::int64_t n);
    DoubleArray(std::int64_t count, std::uint64_t capacity);
    DoubleArray(const DoubleArray& other);
    DoubleArray(DoubleArray&& other) noexcept;
    ~DoubleArray() = default;
    DoubleArray& operator=(const DoubleArray& other);
    DoubleArray& operator=(DoubleArray&& other) noexcept;

    std::int64_t count() const { return count_; }
    std::uint64_t capacity() const { return capacity_; }
    double* data() { return data_.get(); }
    const double* data() const { return data_.get(); }
    double& operator[](std::int64_t i) { return data_[static_cast<std::size_t>(i)]; }
    double operator[](std::int64_t i) const { return data_[static_cast<std::size_t>(i)]; }

    void swap(DoubleArray& other) noexcept;
    void fill(double x);
    void pushBack(double x);
    void reserveExtra(std::int64_t n);
    DoubleArray negated() const;
    DoubleArray& operator*=(double x);
    DoubleArray& operator+=(double x);
    DoubleArray& operator+=(const DoubleArray& other);
    DoubleArray& operator-=(const DoubleArray& other);
    double dot(const DoubleArray& other) const;
    double maxAbs() const;
    void absInto(DoubleArray& out) const;
    void divideInto(const DoubleArray& divisor, DoubleArray& out) const;
    void multiplyInto(const DoubleArray& factor, DoubleArray& out) const;
    // this += x · other. A longer other extends this with x · its tail (this counts as zero there).
    void addScaled(const DoubleArray& other, double x);
    // Contents are not kept when the block grows.
    void resizeUninit(std::int64_t n);
    void assign(std::int64_t n, double x);

private:
    void sizeLike(const DoubleArray& source);

    std::int64_t count_ = 0;
    std::uint64_t capacity_ = 0;
    std::unique_ptr<double[]> data_;
};
