/*
 * Holds the bodies of the growable array and the power arithmetic for logarithmic axes. The array
 * keeps raw storage apart from the elements living in it, so every change of count constructs or
 * destroys elements explicitly. FillGeometricSeries resizes the array it is given before writing
 * to it.
 */
#include "shell/monitors/core/ScaleArithmetic.h"

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "base/CalcSettings.h"

namespace monitors {

template <typename T>
void GrowArray<T>::Reserve(std::size_t n)
{
    if (capacity_ >= n)
        return;
    if (n > std::numeric_limits<std::ptrdiff_t>::max() / sizeof(T))
        throw std::length_error("array too long");
    T* fresh = static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
    // Only the first count_ slots hold live objects; each is moved to the new block and destroyed
    // before the old block is released.
    for (std::size_t i = 0; i < count_; ++i) {
        new (fresh + i) T(std::move(data_[i]));
        data_[i].~T();
    }
    if (data_)
        ::operator delete(data_, std::align_val_t(alignof(T)));
    data_ = fresh;
    capacity_ = n;
}

template <typename T>
void GrowArray<T>::Resize(std::size_t n)
{
    if (n < count_) {
        for (std::size_t i = n; i < count_; ++i)
            data_[i].~T();
        count_ = n;
        return;
    }
    if (capacity_ < n)
        Reserve(n);
    for (std::size_t i = count_; i < n; ++i)
        new (data_ + i) T();
    count_ = n;
}

template <typename T>
void GrowArray<T>::Clear()
{
    for (std::size_t i = 0; i < count_; ++i)
        data_[i].~T();
    count_ = 0;
}

template <typename T>
void GrowArray<T>::FreeStorage()
{
    Clear();
    if (data_)
        ::operator delete(data_, std::align_val_t(alignof(T)));
    data_ = nullptr;
    capacity_ = 0;
}

// The member bodies are visible only in this source, so each further element type needs its own
// instantiation here.
template class GrowArray<std::string>;
template class GrowArray<double>;

bool AxisScale::Equals(const AxisScale& other) const
{
    return IsWithinZeroTolerance(b - other.b) && IsWithinZeroTolerance(r - other.r);
}

double AxisScale::MarkValue(double k) const { return b * std::pow(r, k); }

double ScaleDown(double value, double base, double k) { return value * std::pow(base, -k); }
double ScaleUp(double value, double base, double k) { return value * std::pow(base, k); }

void FillGeometricSeries(double start, double ratio, std::size_t n, RealArray& array)
{
    array.Resize(n);
    if (n == 0)
        return;
    array[0] = start;
    // Each element is computed from start rather than from its neighbour, so rounding errors do
    // not build up.
    for (std::size_t i = 1; i < n; ++i)
        array[i] = start * std::pow(ratio, static_cast<double>(i));
}

double SnapToScale(double base, double reference, double value)
{
    // The logarithm below needs a positive value.
    if (value < 0 || IsWithinZeroTolerance(value))
        value = geomZeroTolerance();
    const double c = (std::log(value) - std::log(reference)) / std::log(base);
    const double up = reference * std::pow(base, std::ceil(c));
    const double down = reference * std::pow(base, std::floor(c));
    // Nearness is measured on plain values, not on logarithms. With base 10, reference 1 and value
    // 50, c is about 1.7, the candidates are 10 and 100 at distances 40 and 50, and 10 wins.
    return std::fabs(value - down) < std::fabs(up - value) ? down : up;
}

bool CallListenerHook(const ListenerHook& hook, std::uint8_t code, std::int32_t argument)
{
    if (!hook.enabled || !hook.function)
        return false;
    // The hook must be given a place for its output, but only its return value is passed on.
    std::int32_t out = 0;
    return hook.function(code, argument, &out);
}

}  // namespace monitors
