// Ring buffers of time-stamped samples that sensors keep between integration steps: a window of the last
// n + 1 samples of several values, and the samples of one value inside a trailing time span.
#pragma once

#include <vector>

class DoubleArray;

// The last n + 1 samples of width values each; the difference quotient between the newest and the
// oldest is the mean rate over the last n steps. Storage is made by Resize only, so a push allocates
// nothing.
class SampleWindow {
public:
    // n + 1 slots of width values; only cleared when the window already has that shape.
    void Resize(int n, int width);
    // No samples; values 0 and times -1.
    void Reset();
    // Stores a sample; a time within 1e-8 of the newest sample's is ignored. A full window drops its
    // oldest sample.
    void Push(double time, const double* values);
    // (newest - oldest) / (t newest - t oldest) per value into out (width entries); false with fewer
    // than two samples.
    bool AverageRate(double* out) const;
    // The stored times, oldest first.
    bool CopyTimes(DoubleArray& out) const;
    // The first value of each sample, oldest first; only for windows of width 0 or 1.
    bool CopyValues(DoubleArray& out) const;

    int Capacity() const { return capacity_; }
    int Width() const { return width_; }
    int Count() const { return count_; }
    // The slot of the i-th stored sample, 0 being the oldest.
    int Slot(int i) const;
    double TimeAt(int slot) const { return times_[slot]; }
    const double* ValuesAt(int slot) const { return values_.data() + static_cast<std::size_t>(slot) * width_; }

private:
    int capacity_ = 0;
    int width_ = 0;
    int count_ = 0;
    int writePosition_ = 0;
    std::vector<double> values_;  // capacity rows of width values
    std::vector<double> times_;   // -1 marks an empty slot
};

// The samples of one value that fall within a trailing span of time, plus the last one before it.
class TimeWindowBuffer {
public:
    TimeWindowBuffer();

    // No samples; the span is kept.
    void Reset();
    void ResetWithSpan(double span);
    // Stores a sample (a time within 1e-8 of the newest one's is ignored) and drops the samples that the
    // span no longer needs; grows to twice its capacity when full.
    void Push(double time, double value);
    // (v newest - v at the span's start) / span, or over the recorded time while the samples do not yet
    // cover the span; false with fewer than two samples or no recorded time to divide by.
    bool MeanOverSpan(double& out) const;
    // The value at (newest time - span), interpolated between the two oldest samples; the oldest value
    // while the samples do not reach back so far; false when empty.
    bool ValueAtSpanStart(double& out) const;

    double Span() const { return span_; }
    int Capacity() const { return static_cast<int>(times_.size()); }
    int Count() const { return count_; }

private:
    int SlotOf(int i) const;  // i-th sample, 0 the oldest
    void DropOldest();
    void Grow();

    int count_ = 0;
    int writePosition_ = 0;
    double span_ = 0.0;
    std::vector<double> times_;
    std::vector<double> values_;
};
