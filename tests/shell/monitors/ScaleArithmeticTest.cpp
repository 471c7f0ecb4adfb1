// Small containers, scale arithmetic and the curve records of the result windows.
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/CalcSettings.h"
#include "shell/monitors/core/CurveSet.h"
#include "shell/monitors/core/ScaleArithmetic.h"

using namespace monitors;

// Checks the growable arrays, the scale arithmetic, the listener hook, the curve records and the
// diagram column through their public calls, with expected values worked out by hand. The tests
// build their own objects, but the two CurveSet tests also write the palette behind
// CurvePalette(), which outlives them. Each therefore sets the colours it relies on before it
// compares any. Inside a test the order of calls matters, since later checks read the sizes, names
// or pens that earlier calls left.
TEST(RealArray, GrowsToExactlyTheSizesAskedFor)
{
    RealArray a;
    a.Resize(5);
    EXPECT_EQ(a.Count(), 5u);
    EXPECT_EQ(a.Capacity(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], 0.0);
    a.Resize(6);
    EXPECT_EQ(a.Capacity(), 6u);
    a.Resize(2);
    EXPECT_EQ(a.Count(), 2u);
    EXPECT_EQ(a.Capacity(), 6u);
    a.Reserve(3);
    EXPECT_EQ(a.Capacity(), 6u);
    // Half the range of size_t, counted in doubles, comes to more bytes than can be addressed, so
    // the request must end in length_error rather than in a wrapped byte count.
    EXPECT_THROW(a.Reserve(static_cast<std::size_t>(-1) / 2), std::length_error);
}

TEST(StringArray, ClearKeepsStorageFreeDropsIt)
{
    StringArray s;
    s.Resize(3);
    s[1] = "a long enough text to live on the heap, not in the small buffer";
    // Growing from 3 to 10 passes the old capacity, so the long string has to survive the move to
    // new storage.
    s.Resize(10);
    EXPECT_EQ(s[1], "a long enough text to live on the heap, not in the small buffer");
    EXPECT_EQ(s[9], "");
    s.Clear();
    EXPECT_EQ(s.Count(), 0u);
    EXPECT_EQ(s.Capacity(), 10u);
    s.FreeStorage();
    EXPECT_EQ(s.Capacity(), 0u);
}

TEST(ScaleArithmetic, SnapSeriesAndScales)
{
    EXPECT_DOUBLE_EQ(SnapToScale(10, 1, 40), 10);
    // The marks here are 1, 10, 100 and so on. The nearest is found by plain distance, not by
    // logarithm: 40 is 30 from 10 and 60 from 100, while 60 is 50 from 10 and 40 from 100.
    EXPECT_DOUBLE_EQ(SnapToScale(10, 1, 60), 100);
    EXPECT_DOUBLE_EQ(SnapToScale(10, 1, 55), 100);  // halfway between 10 and 100: the ceiling
    EXPECT_DOUBLE_EQ(SnapToScale(2, 1, 3), 4);      // halfway between 2 and 4
    // A value below zero has no mark on a geometric scale; the answer is the small positive
    // tolerance, never zero or a negative number.
    EXPECT_NEAR(SnapToScale(10, 1, -5), geomZeroTolerance(), 1e-18);

    RealArray series;
    FillGeometricSeries(1, 2, 4, series);
    ASSERT_EQ(series.Count(), 4u);
    EXPECT_EQ(series[0], 1);
    EXPECT_EQ(series[1], 2);
    EXPECT_EQ(series[2], 4);
    EXPECT_EQ(series[3], 8);
    // The same array is filled again with fewer terms, so the count must drop from 4 to 1 and
    // leave no old terms in view.
    FillGeometricSeries(3, 2, 1, series);
    EXPECT_EQ(series.Count(), 1u);
    EXPECT_EQ(series[0], 3);

    AxisScale a{1, 10, 3}, b{1, 10, 7};
    EXPECT_TRUE(a.Equals(b));  // counts are ignored
    b.r = 10.5;
    EXPECT_FALSE(a.Equals(b));
    b.Assign(a);
    EXPECT_EQ(b.count, 3);
    // 2 * 10^3 = 2000. The scale's count of 1 does not limit the index that may be asked for.
    EXPECT_DOUBLE_EQ(AxisScale({2, 10, 1}).MarkValue(3), 2000);
    EXPECT_DOUBLE_EQ(ScaleDown(1000, 10, 2), 10);
    EXPECT_DOUBLE_EQ(ScaleUp(10, 10, 2), 1000);
}

TEST(ScaleArithmetic, ListenerHookAnswersOnlyWhenEnabled)
{
    ListenerHook hook;
    hook.function = [](std::uint8_t code, std::int32_t argument, std::int32_t* out) {
        // The hook must find its output cell at zero on entry, so a caller that passes an
        // uncleared cell would fail here.
        bool ok = *out == 0 && code == 3 && argument == 42;
        *out = 9;
        return ok;
    };
    EXPECT_FALSE(CallListenerHook(hook, 3, 42));
    hook.enabled = true;
    EXPECT_TRUE(CallListenerHook(hook, 3, 42));
    EXPECT_FALSE(CallListenerHook(hook, 4, 42));
}

TEST(CurveSet, NamesArgumentModeAndDefaultPens)
{
    CurvePalette() = {{Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(51, 153, 102), Rgb(0, 0, 255), Rgb(204, 51, 153),
                       Rgb(0, 204, 255), Rgb(204, 76, 0)},
                      7};
    CurveSet set;
    set.AddName("a");
    set.AddName("a");
    EXPECT_EQ(set.Names().size(), 1u);
    // From here names go to the argument, where a later one replaces an earlier one, until
    // ExpectCurveNames switches back to the curve list.
    set.ExpectArgumentName();
    set.AddName("t");
    set.AddName("time");
    EXPECT_EQ(set.ArgumentName(), "time");
    EXPECT_EQ(set.Names().size(), 1u);
    set.ExpectCurveNames();
    for (const char* n : {"b", "c", "d", "e", "f", "g", "h", "i"})
        set.AddName(n);
    const std::vector<EaselPen> pens = set.GetPens();
    // Nine curves, "a" and "b" to "i", give ten pens: curves are numbered from 1 and slot 0
    // belongs to none of them.
    ASSERT_EQ(pens.size(), 10u);
    // Curve i takes colour (i - 1) % 7, so curve 8 starts again with black and curve 9 with red.
    const std::uint32_t expected[9] = {Rgb(0, 0, 0),    Rgb(255, 0, 0),    Rgb(51, 153, 102),
                                       Rgb(0, 0, 255),  Rgb(204, 51, 153), Rgb(0, 204, 255),
                                       Rgb(204, 76, 0), Rgb(0, 0, 0),      Rgb(255, 0, 0)};
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(static_cast<std::uint32_t>(pens[i].colour), expected[i - 1]) << i;
        EXPECT_EQ(pens[i].width, 0.5);
    }
    set.SetPen(2, {Rgb(1, 2, 3), kPenDash, 1.0});
    const std::vector<EaselPen> after = set.GetPens();
    EXPECT_EQ(static_cast<std::uint32_t>(after[2].colour), Rgb(1, 2, 3));
    EXPECT_EQ(static_cast<std::uint32_t>(after[3].colour), Rgb(51, 153, 102));
    std::vector<std::string> copy{"x"};
    EXPECT_EQ(set.CopyNames(copy), 10u);
    set.SetCaption("cap");
    // Reset drops the names and pens but keeps the caption.
    set.Reset();
    EXPECT_TRUE(set.Names().empty());
    EXPECT_FALSE(set.HasPens());
    EXPECT_EQ(set.Caption(), "cap");
}

TEST(CurveSet, FirstColourContrastsWithTheBackground)
{
    CurvePalette().colours[0] = Rgb(0, 0, 0);
    ContrastFirstCurveColour(Rgb(130, 0, 255));  // red lies within 117..137
    EXPECT_EQ(CurvePalette().colours[0], Rgb(0, 0, 0));
    ContrastFirstCurveColour(Rgb(0, 0, 0));
    EXPECT_EQ(CurvePalette().colours[0], Rgb(255, 255, 255));
    ContrastFirstCurveColour(Rgb(255, 255, 255));
    EXPECT_EQ(CurvePalette().colours[0], Rgb(0, 0, 0));
}

TEST(DiagramColumn, DefaultsAndOwnCopies)
{
    DiagramColumn c(4, 2);
    // Four asked for gives five labels, each made of ten blanks.
    EXPECT_EQ(c.labels.size(), 5u);
    EXPECT_EQ(c.labels[0], std::string(10, ' '));
    EXPECT_EQ(c.text.size(), 39u);
    EXPECT_EQ(c.lower, 0.0f);
    EXPECT_EQ(c.upper, 1.0f);
    EXPECT_EQ(c.scaleRatio, 10.0);
    // The copy must own its labels: writing to d may not show in c.
    DiagramColumn d(c);
    d.labels[0] = "x";
    EXPECT_EQ(c.labels[0], std::string(10, ' '));
}
