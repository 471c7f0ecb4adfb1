/*
 * Keeps recent time-stamped samples in ring buffers and derives mean rates from them. SampleWindow
 * bounds its history by a number of samples and overwrites the oldest, while TimeWindowBuffer
 * bounds it by a time span and grows when that span needs more room. Both address samples by age
 * through a slot function, and both expect pushes in rising time.
 */
#include "mechanics/aero/SampleWindow.h"

#include <algorithm>
#include <cmath>

#include "base/DoubleArray.h"

namespace {
// Two samples closer than this in time are one sample.
constexpr double kSameTime = 1e-8;
}  // namespace

void SampleWindow::Resize(int n, int width)
{
    // n steps have n + 1 ends, so n = 4 needs 5 slots. A negative n still gives one slot.
    const int capacity = std::max(0, n) + 1;
    width = std::max(0, width);
    if (capacity == capacity_ && width == width_ && !times_.empty()) {
        Reset();
        return;
    }
    capacity_ = capacity;
    width_ = width;
    values_.assign(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(width), 0.0);
    times_.assign(static_cast<std::size_t>(capacity), -1.0);
    count_ = 0;
    writePosition_ = 0;
}

void SampleWindow::Reset()
{
    count_ = 0;
    writePosition_ = 0;
    std::fill(values_.begin(), values_.end(), 0.0);
    std::fill(times_.begin(), times_.end(), -1.0);
}

// Until the window is full the oldest sample sits in row 0; afterwards it sits where the next push
// will write. With 3 slots and 4 pushes writePosition_ is 1, so Slot(0) = 1 and the newest is
// Slot(2) = 0.
int SampleWindow::Slot(int i) const
{
    if (count_ < capacity_)
        return i;
    return (writePosition_ + i) % capacity_;
}

void SampleWindow::Push(double time, const double* values)
{
    if (capacity_ == 0)
        return;
    if (count_ > 0) {
        const int newest = (writePosition_ + capacity_ - 1) % capacity_;
        if (std::fabs(times_[newest] - time) <= kSameTime)
            return;
    }
    times_[writePosition_] = time;
    std::copy(values, values + width_, values_.begin() + static_cast<std::ptrdiff_t>(writePosition_) * width_);
    count_ = std::min(count_ + 1, capacity_);
    writePosition_ = (writePosition_ + 1) % capacity_;
}

bool SampleWindow::AverageRate(double* out) const
{
    if (count_ < 2)
        return false;
    const int oldest = Slot(0);
    const int newest = Slot(count_ - 1);
    const double dt = times_[newest] - times_[oldest];
    const double* a = ValuesAt(oldest);
    const double* b = ValuesAt(newest);
    for (int i = 0; i < width_; ++i)
        out[i] = (b[i] - a[i]) / dt;
    return true;
}

bool SampleWindow::CopyTimes(DoubleArray& out) const
{
    out.assign(count_, 0.0);
    for (int i = 0; i < count_; ++i)
        out[i] = times_[Slot(i)];
    return true;
}

// Refuses wider windows without touching out; width 0 gives one zero per stored sample.
bool SampleWindow::CopyValues(DoubleArray& out) const
{
    if (width_ > 1)
        return false;
    out.assign(count_, 0.0);
    for (int i = 0; i < count_ && width_ == 1; ++i)
        out[i] = values_[Slot(i)];
    return true;
}

TimeWindowBuffer::TimeWindowBuffer() : times_(10, -1.0), values_(10, 0.0) {}

int TimeWindowBuffer::SlotOf(int i) const
{
    const int capacity = Capacity();
    // The difference may be negative, and % keeps that sign: capacity 10, write position 2 and 5
    // samples give -3 for the oldest, which becomes slot 7.
    return ((writePosition_ - count_ + i) % capacity + capacity) % capacity;
}

void TimeWindowBuffer::Reset()
{
    if (count_ > 0) {
        std::fill(times_.begin(), times_.end(), -1.0);
        std::fill(values_.begin(), values_.end(), 0.0);
    }
    count_ = 0;
    writePosition_ = 0;
}

void TimeWindowBuffer::ResetWithSpan(double span)
{
    Reset();
    span_ = span;
}

void TimeWindowBuffer::DropOldest()
{
    // Lowering count_ is what moves the start, as SlotOf counts back from the write position.
    const int slot = SlotOf(0);
    times_[slot] = -1.0;
    values_[slot] = 0.0;
    --count_;
}

void TimeWindowBuffer::Grow()
{
    const int capacity = Capacity();
    std::vector<double> times(static_cast<std::size_t>(capacity) * 2, -1.0);
    std::vector<double> values(static_cast<std::size_t>(capacity) * 2, 0.0);
    // Copies by age, so the oldest lands in slot 0 and writing goes on at count_. The swap must
    // wait until after the loop because SlotOf depends on the old capacity and write position.
    for (int i = 0; i < count_; ++i) {
        times[i] = times_[SlotOf(i)];
        values[i] = values_[SlotOf(i)];
    }
    times_.swap(times);
    values_.swap(values);
    writePosition_ = count_;
}

void TimeWindowBuffer::Push(double time, double value)
{
    if (count_ > 0 && std::fabs(times_[SlotOf(count_ - 1)] - time) <= kSameTime)
        return;
    // Looks at the second oldest sample, so one at or before the span's start survives for
    // interpolation. With span 1 and samples at 0, 0.4 and 0.8, a push at 1.5 starts the span at
    // 0.5: 0 is dropped and 0.4 stays.
    while (count_ > 1 && times_[SlotOf(1)] <= time - span_)
        DropOldest();
    if (count_ == Capacity())
        Grow();
    times_[writePosition_] = time;
    values_[writePosition_] = value;
    writePosition_ = (writePosition_ + 1) % Capacity();
    ++count_;
}

bool TimeWindowBuffer::ValueAtSpanStart(double& out) const
{
    if (count_ == 0)
        return false;
    const int oldest = SlotOf(0);
    const double start = times_[SlotOf(count_ - 1)] - span_;
    out = values_[oldest];
    if (count_ > 1 && times_[oldest] < start) {
        const int next = SlotOf(1);
        const double t0 = times_[oldest];
        const double t1 = times_[next];
        // In the example of Push the start 0.5 lies a quarter of the way from 0.4 to 0.8, so a
        // quarter of the value's change is added.
        if (t1 > t0)
            out = values_[oldest] + (values_[next] - values_[oldest]) * (start - t0) / (t1 - t0);
    }
    return true;
}

bool TimeWindowBuffer::MeanOverSpan(double& out) const
{
    if (count_ < 2)
        return false;
    const double tOld = times_[SlotOf(0)];
    const double tNew = times_[SlotOf(count_ - 1)];
    double vStart = 0.0;
    // The answer can be ignored, since two samples are known to exist.
    ValueAtSpanStart(vStart);
    // A span of 0 or less has nothing to divide by: no mean rather than an infinite one.
    const double divisor = tOld > tNew - span_ ? tNew - tOld : span_;
    if (!(divisor > 0.0))
        return false;
    out = (values_[SlotOf(count_ - 1)] - vStart) / divisor;
    return true;
}
