// Sample windows: slots, duplicate times, rates and copies; the time-window buffer's dropping of old
// samples, interpolation at the span's start, growth and short histories.
#include <gtest/gtest.h>

#include "base/DoubleArray.h"
#include "mechanics/aero/SampleWindow.h"

namespace {

void PushScalar(SampleWindow& window, double t, double v) { window.Push(t, &v); }

TEST(SampleWindowTest, FullWindowKeepsTheNewestAndGivesTheRate)
{
    SampleWindow window;
    window.Resize(2, 1);
    EXPECT_EQ(window.Capacity(), 3);
    for (int i = 0; i <= 3; ++i)
        PushScalar(window, i, 10.0 * i);
    DoubleArray times;
    DoubleArray values;
    ASSERT_TRUE(window.CopyTimes(times));
    ASSERT_TRUE(window.CopyValues(values));
    ASSERT_EQ(times.count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(times[i], i + 1.0);
        EXPECT_EQ(values[i], 10.0 * (i + 1));
    }
    double rate = 0.0;
    ASSERT_TRUE(window.AverageRate(&rate));
    EXPECT_DOUBLE_EQ(rate, 10.0);
}

TEST(SampleWindowTest, TimesWithin1e8AreOneSample)
{
    SampleWindow window;
    window.Resize(5, 1);
    PushScalar(window, 1.0, 1.0);
    PushScalar(window, 1.0 + 5e-9, 2.0);
    EXPECT_EQ(window.Count(), 1);
    double rate = 0.0;
    EXPECT_FALSE(window.AverageRate(&rate));
    PushScalar(window, 1.0 + 2e-8, 3.0);
    EXPECT_EQ(window.Count(), 2);
}

TEST(SampleWindowTest, SeveralValuesPerSampleAndTheirLimits)
{
    SampleWindow window;
    window.Resize(3, 2);
    const double a[] = {1.0, -1.0};
    const double b[] = {5.0, 3.0};
    window.Push(0.0, a);
    window.Push(2.0, b);
    double rates[2] = {};
    ASSERT_TRUE(window.AverageRate(rates));
    EXPECT_DOUBLE_EQ(rates[0], 2.0);
    EXPECT_DOUBLE_EQ(rates[1], 2.0);
    DoubleArray values;
    EXPECT_FALSE(window.CopyValues(values));

    // The same shape only clears the window.
    const double* storage = window.ValuesAt(0);
    window.Resize(3, 2);
    EXPECT_EQ(window.Count(), 0);
    EXPECT_EQ(window.ValuesAt(0), storage);
    EXPECT_EQ(window.ValuesAt(0)[0], 0.0);
    EXPECT_EQ(window.TimeAt(0), -1.0);
}

TEST(TimeWindowBufferTest, MeanAndStartValueFromTheTable)
{
    const struct {
        std::vector<std::pair<double, double>> samples;
        double mean;
        double start;
    } cases[] = {
        // (0, 0) is dropped at the third push: the span starts at 0.5.
        {{{0, 0}, {0.5, 5}, {1.5, 15}}, 10.0, 5.0},
        // The start 0.2 lies between the two oldest: v = 2 by interpolation.
        {{{0, 0}, {1, 10}, {1.2, 12}}, 10.0, 2.0},
        // A history of 0.6 s under a span of 1 s divides by 0.6.
        {{{0.2, 1}, {0.5, 2}, {0.8, 4}}, 3.0 / 0.6, 1.0},
    };
    for (const auto& c : cases) {
        TimeWindowBuffer buffer;
        buffer.ResetWithSpan(1.0);
        for (const auto& [t, v] : c.samples)
            buffer.Push(t, v);
        double mean = 0.0;
        double start = 0.0;
        ASSERT_TRUE(buffer.MeanOverSpan(mean));
        ASSERT_TRUE(buffer.ValueAtSpanStart(start));
        EXPECT_NEAR(mean, c.mean, 1e-12);
        EXPECT_NEAR(start, c.start, 1e-12);
    }
}

TEST(TimeWindowBufferTest, GrowsWithoutLosingSamples)
{
    TimeWindowBuffer buffer;
    buffer.ResetWithSpan(10.0);
    EXPECT_EQ(buffer.Capacity(), 10);
    // Wrap the ring first so that the growth has to unroll it.
    for (int i = 0; i < 11; ++i)
        buffer.Push(0.1 * i, i);
    EXPECT_EQ(buffer.Capacity(), 20);
    EXPECT_EQ(buffer.Count(), 11);
    double start = -1.0;
    ASSERT_TRUE(buffer.ValueAtSpanStart(start));
    EXPECT_EQ(start, 0.0);
    double mean = 0.0;
    ASSERT_TRUE(buffer.MeanOverSpan(mean));
    EXPECT_NEAR(mean, 10.0, 1e-12);  // (10 - 0) / 1.0 s recorded

    // A short span past a wrapped ring: only the last sample at or before the start stays.
    TimeWindowBuffer ring;
    ring.ResetWithSpan(0.25);
    for (int i = 0; i < 25; ++i)
        ring.Push(0.1 * i, 2.0 * i);
    EXPECT_EQ(ring.Capacity(), 10);
    ASSERT_TRUE(ring.ValueAtSpanStart(start));
    EXPECT_NEAR(start, 2.0 * 21.5, 1e-9);  // at t = 2.15
}

TEST(TimeWindowBufferTest, EmptyShortAndZeroSpan)
{
    TimeWindowBuffer buffer;
    double out = 0.0;
    EXPECT_FALSE(buffer.ValueAtSpanStart(out));
    buffer.ResetWithSpan(1.0);
    buffer.Push(0.3, 7.0);
    buffer.Push(0.3 + 5e-9, 9.0);
    EXPECT_EQ(buffer.Count(), 1);
    EXPECT_FALSE(buffer.MeanOverSpan(out));
    ASSERT_TRUE(buffer.ValueAtSpanStart(out));
    EXPECT_EQ(out, 7.0);

    // With a span of 0 there is nothing to divide by.
    TimeWindowBuffer zero;
    zero.Push(0.0, 1.0);
    zero.Push(1.0, 2.0);
    EXPECT_FALSE(zero.MeanOverSpan(out));
    buffer.Reset();
    EXPECT_EQ(buffer.Count(), 0);
    EXPECT_EQ(buffer.Span(), 1.0);
}

}  // namespace
