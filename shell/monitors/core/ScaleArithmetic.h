// Small containers and the logarithmic scale arithmetic shared by the result windows: growable arrays of
// strings and reals, the (base value, ratio, count) scale of a logarithmic axis, geometric series, snapping
// to a power grid, and the call of a listener hook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace monitors {

// A growable array whose storage grows only to the sizes asked for.
template <typename T>
class GrowArray {
public:
    GrowArray() = default;
    GrowArray(const GrowArray&) = delete;
    GrowArray& operator=(const GrowArray&) = delete;
    ~GrowArray() { FreeStorage(); }

    // Storage of exactly n elements when the capacity is below n; throws std::length_error beyond the
    // largest count the element size allows.
    void Reserve(std::size_t n);
    // Shrinks (dropping the elements beyond n) or grows (reserving exactly n, new elements value-made).
    void Resize(std::size_t n);
    // Destroys the elements; the storage stays.
    void Clear();
    void FreeStorage();

    std::size_t Count() const { return count_; }
    std::size_t Capacity() const { return capacity_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* Data() { return data_; }

private:
    T* data_ = nullptr;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
};

using StringArray = GrowArray<std::string>;
using RealArray = GrowArray<double>;

// The scale of a logarithmic axis: marks b x r^k.
struct AxisScale {
    double b = 1.0;
    double r = 10.0;
    std::int32_t count = 1;

    void Assign(const AxisScale& other) { *this = other; }
    // Base values and ratios within the general zero tolerance; the count is not compared.
    bool Equals(const AxisScale& other) const;
    double MarkValue(double k) const;
};

double ScaleDown(double value, double base, double k);
double ScaleUp(double value, double base, double k);
// Element i becomes start x ratio^i (n elements; element 0 = start).
void FillGeometricSeries(double start, double ratio, std::size_t n, RealArray& array);
// The multiple reference x base^k nearest to value; a tie gives the upper one. Values at or below zero
// count as the geometric zero tolerance.
double SnapToScale(double base, double reference, double value);

struct ListenerHook {
    bool enabled = false;
    bool (*function)(std::uint8_t code, std::int32_t argument, std::int32_t* out) = nullptr;
};
bool CallListenerHook(const ListenerHook& hook, std::uint8_t code, std::int32_t argument);

}  // namespace monitors
