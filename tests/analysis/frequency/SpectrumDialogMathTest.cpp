// The arithmetic of the spectrum dialogs: the analysis interval, the filter's bins and snapping, the band
// filter, the re-presentation of a shown spectrum, and the default parameters of new band scales.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/frequency/OmegaSpectrum.h"
#include "analysis/frequency/SpectrumDialogMath.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "tests/analysis/frequency/LoggedCodes.h"

namespace {

using frequencytest::Reports;
using frequencytest::ResetReports;

constexpr double kPi = 3.141592653589793;

TEST(AnalysisInterval, BoundsArePulledIntoTheCommonRangeAndReversedOnesRefused)
{
    // The fields from and to are compared only when ok is true; the refused rows fill them with
    // zeros as placeholders.
    struct Case {
        int option;
        double first, second;
        bool ok;
        double from, to;
    };
    // The common range is 0 to 10. The whole-range option ignores both bounds, so even the
    // reversed pair 5, 1 passes; kUpToBound reads only second and kFromBound only first. A bound
    // outside the range is pulled in as long as something of the range remains: -3 to 4 becomes 0
    // to 4, and 2 to 30 becomes 2 to 10. An interval wholly outside, such as 11 to 12 or -5 to -1,
    // is refused.
    const Case cases[] = {
        {kWholeCommonRange, 5, 1, true, 0, 10}, {kBetweenBounds, -3, 4, true, 0, 4},
        {kBetweenBounds, 2, 30, true, 2, 10},   {kBetweenBounds, 11, 12, false, 0, 0},
        {kBetweenBounds, 6, 4, false, 0, 0},    {kBetweenBounds, -5, -1, false, 0, 0},
        {kUpToBound, 0, 7, true, 0, 7},         {kUpToBound, 0, -1, false, 0, 0},
        {kFromBound, 3, 0, true, 3, 10},        {kFromBound, 10.5, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each row, because the comparisons below expect the complete list of reports
        // and would otherwise see those of earlier rows.
        ResetReports();
        double from = 0, to = 0;
        ASSERT_EQ(ResolveAnalysisInterval(c.option, 0, 10, c.first, c.second, from, to), c.ok) << c.option;
        if (c.ok) {
            EXPECT_EQ(from, c.from);
            EXPECT_EQ(to, c.to);
            EXPECT_TRUE(Reports().empty());
        } else {
            EXPECT_EQ(Reports(), (std::vector<std::pair<int, int>>{{3, 51}}));
        }
    }
}

TEST(AnalysisInterval, CurvesOfUnequalRangesAreRefusedWithTheirOwnMessage)
{
    double a = 0, b = 0;
    ResetReports();
    EXPECT_TRUE(CommonCurveRange({{0, 10}, {0, 10}}, a, b));
    EXPECT_TRUE(Reports().empty());
    // The two ranges overlap, but they are not cut down to 0 to 9.5: a different end is enough for
    // refusal.
    EXPECT_FALSE(CommonCurveRange({{0, 10}, {0, 9.5}}, a, b));
    EXPECT_EQ(Reports(), (std::vector<std::pair<int, int>>{{3, 51}}));
}

TEST(TransformExponent, StaysBetweenThreeAndSeventeen)
{
    EXPECT_EQ(ClampTransformExponent(-4), 3);
    EXPECT_EQ(ClampTransformExponent(3), 3);
    EXPECT_EQ(ClampTransformExponent(10), 10);
    EXPECT_EQ(ClampTransformExponent(17), 17);
    EXPECT_EQ(ClampTransformExponent(18), 17);
}

// 1025 points over 0..10 s, k = 10: df = 0.1 Hz.
TEST(FilterBins, ResolutionAndSnappingOfTenSeconds)
{
    double df = 0, highest = 0, lowest = 0;
    // The period is 10 s, so df = 1/10; the lowest frequency is half a step, 0.05, and the highest
    // is 512.5 steps, 51.25.
    ASSERT_TRUE(ComputeFilterResolution(0, 10, 0, 10, df, highest, lowest));
    EXPECT_NEAR(df, 0.1, 1e-15);
    EXPECT_NEAR(lowest, 0.05, 1e-15);
    EXPECT_NEAR(highest, 51.25, 1e-12);
    struct Case {
        bool upper;
        double f;
        long index;
        double frequency;
    };
    // Inside the range, index i stands for the frequency (i + 0.5)·df. A lower bound snaps down
    // and an upper bound up: 1.02 gives index 9 (0.95) as lower but 10 (1.05) as upper, while 1.05
    // lies on the grid and stays for both. Bounds beyond the ends are held at 0.05 and 51.25.
    const Case cases[] = {
        {false, 0.0, 0, 0.05},  {true, 100.0, 511, 51.25}, {false, 1.05, 10, 1.05},
        {true, 1.02, 10, 1.05}, {false, 1.02, 9, 0.95},    {true, 1.05, 10, 1.05},
        {false, 0.5, 4, 0.45},  {true, 2.0, 20, 2.05},     {true, 0.01, 0, 0.05},
    };
    for (const Case& c : cases) {
        double frequency = 0;
        // Starts at an index that no row expects, so a call that leaves it unset fails even where
        // 0 is the right answer.
        long index = -1;
        ASSERT_TRUE(SnapFilterBound(c.upper, c.f, 0, 10, 0, 10, frequency, index)) << c.f;
        EXPECT_EQ(index, c.index) << c.f << (c.upper ? " upper" : " lower");
        EXPECT_NEAR(frequency, c.frequency, 1e-12) << c.f;
    }
    // The extension lengthens the period; an empty period gives nothing.
    ASSERT_TRUE(ComputeFilterResolution(0, 10, 10, 10, df, highest, lowest));
    // 10 s of data and 10 s of extension make a period of 20 s, hence 1/20.
    EXPECT_NEAR(df, 0.05, 1e-15);
    double frequency = 0;
    long index = 0;
    EXPECT_FALSE(ComputeFilterResolution(3, 3, 0, 10, df, highest, lowest));
    EXPECT_FALSE(SnapFilterBound(false, 1, 3, 3, 0, 10, frequency, index));
}

TEST(BandFilter, KeepsTheSlowSineOfTwo)
{
    std::vector<double> t, v;
    for (int i = 0; i <= 1024; ++i) {
        const double x = i * 10.0 / 1024;
        t.push_back(x);
        // Both sines run through whole periods in the 10 s, 10 and 100 of them, so each falls on a
        // single multiple of df = 0.1 Hz. Without that, leakage between the bins would make the
        // 1e-9 tolerance below unreachable.
        v.push_back(std::sin(2 * kPi * x) + std::sin(2 * kPi * 10 * x));
    }
    double f = 0;
    long lo = 0, hi = 0;
    // The bounds snap to 0.45 Hz (index 4) and 2.05 Hz (index 20), which keeps the 1 Hz sine and
    // drops the 10 Hz one.
    ASSERT_TRUE(SnapFilterBound(false, 0.5, 0, 10, 0, 10, f, lo));
    ASSERT_TRUE(SnapFilterBound(true, 2.0, 0, 10, 0, 10, f, hi));
    std::vector<std::pair<double, double>> out;
    ASSERT_TRUE(FilterCurve(t, v, 0, 10, 0, 10, lo, hi, out));
    // 1025 points go in and 1024 come out: the point at 10 s closes the period and is not
    // returned, so the last time is one step short of 10.
    ASSERT_EQ(out.size(), 1024u);
    double largest = 0;
    for (const auto& [x, y] : out)
        largest = std::max(largest, std::abs(y - std::sin(2 * kPi * x)));
    EXPECT_LT(largest, 1e-9);
    EXPECT_NEAR(out.back().first, 10.0 * 1023 / 1024, 1e-12);
    // A single point is no curve.
    EXPECT_FALSE(FilterCurve({0}, {1}, 0, 10, 0, 10, lo, hi, out));
}

// Four bands of width 1 need five edges. The values are distinct, so a swapped or wrongly merged
// band shows up in the tests.
DiagramSettings RmsBands()
{
    DiagramSettings d(4);
    d.bandEdges = {1, 2, 3, 4, 5};
    d.bandValues = {1, 2, 3, 4};
    d.storedKind = kSpectrumRms;
    d.shownKind = kSpectrumRms;
    return d;
}

TEST(SpectrumChange, MeanSquareSquaresAndAngularScalesTheEdges)
{
    const DiagramSettings ms = ChangeSpectrumRecord(RmsBands(), nullptr, kCyclesPerTime, kSpectrumMeanSquare, 0);
    EXPECT_EQ(ms.bandEdges, RmsBands().bandEdges);
    EXPECT_EQ(ms.bandValues, (std::vector<double>{1, 4, 9, 16}));
    EXPECT_EQ(ms.storedKind, kSpectrumMeanSquare);
    const DiagramSettings w = ChangeSpectrumRecord(RmsBands(), nullptr, kRadiansPerTime, kSpectrumRms, 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(w.bandEdges[i], 2 * kPi * (i + 1), 1e-12);
    EXPECT_EQ(w.bandStyle, 1);
    // The same target unit left the edges alone in the first call but divides them by 2π here, so
    // the conversion starts from the unit held in the record.
    const DiagramSettings back = ChangeSpectrumRecord(w, nullptr, kCyclesPerTime, kSpectrumRms, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(back.bandEdges[i], i + 1.0, 1e-12);
    // New bands hold the power of the old ones: RMS √(1 + 4) and √(9 + 16).
    const std::vector<double> edges{1, 3, 5};
    const DiagramSettings two = ChangeSpectrumRecord(RmsBands(), &edges, kCyclesPerTime, kSpectrumRms, 0);
    ASSERT_EQ(two.bandCount, 2);
    // Merging goes through the squares; adding the RMS values directly would give 3 and 7 instead
    // of √5 and 5.
    EXPECT_NEAR(two.bandValues[0], std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(two.bandValues[1], 5.0, 1e-12);
}

TEST(SpectrumChange, TitlePartBetweenTheTwoMarks)
{
    // The replacement brings its own marks, so the old text is replaced together with both of its
    // marks. With fewer than two marks the title stays as it is.
    EXPECT_EQ(ReplaceTitlePart("Спектр # СКЗ # 1", "# Квадрат #"), "Спектр # Квадрат # 1");
    EXPECT_EQ(ReplaceTitlePart("Спектр 1", "# Квадрат #"), "Спектр 1");
    EXPECT_EQ(ReplaceTitlePart("Спектр # 1", "# Квадрат #"), "Спектр # 1");
}

TEST(ScaleListing, BoundsAsEdgesListOneValueMore)
{
    EXPECT_EQ(LinearScaleListing(1, 2, 3, false), (std::vector<double>{1, 3, 5}));
    // Three bands starting at 1 with step 2 have four bounds; the last is 1 + 3·2 = 7.
    EXPECT_EQ(LinearScaleListing(1, 2, 3, true), (std::vector<double>{1, 3, 5, 7}));
}

// Gives each test a current store with an empty root assembly. The fixture itself deletes neither
// the root nor the scales that the tests append.
class ScaleDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        store.MakeCurrent();
        root = new assembly2();
        store.SetRoot(root);
    }
    dmsObjectStore store;
    assembly2* root = nullptr;
};

TEST_F(ScaleDefaults, ANewLinearScaleHasAHundredBandsFromOneToAThousand)
{
    // The cast is unchecked, so the method constant and the class must be changed together.
    auto* scale = static_cast<OmegaSpectrumT1*>(CreateFrequencyScale(kLinearScaleMethod));
    store.objectList.Append(scale);
    root->AddChild(scale, false, true);
    ASSERT_TRUE(scale->SetDefaults(1, 1000, 100, true));
    ASSERT_TRUE(scale->Verify());
    std::vector<double> edges;
    ASSERT_TRUE(scale->GetBandEdges(edges));
    ASSERT_EQ(edges.size(), 101u);
    // The step is (1000 - 1)/100 = 9.99, so the second edge is 1 + 9.99.
    EXPECT_NEAR(edges[1], 10.99, 1e-12);
    EXPECT_NEAR(edges[100], 1000, 1e-9);
    // The parameter objects stand before the scale in the model's list; the unit text is "[ Hz ]".
    const auto objects = store.objectList.ToVector();
    // The scale was appended before SetDefaults created its parameters, yet it is still last: they
    // have been put ahead of it, not at the end.
    EXPECT_EQ(objects.back(), scale);
    for (int slot : {0, 1, 2, 4, 6})
        EXPECT_TRUE(store.objectList.Contains(scale->GetParamRaw(slot))) << slot;
    EXPECT_EQ(scale->GetParamRaw(3), nullptr);
    EXPECT_EQ(scale->GetParamRaw(5), nullptr);
    EXPECT_EQ(StringTextOf(scale->GetParamRaw(6)), "[ Hz ]");
    EXPECT_EQ(static_cast<dmsValue*>(scale->GetParamRaw(1))->Text(), " 1.0000e+00");
    EXPECT_EQ(static_cast<dmsValue*>(scale->GetParamRaw(4))->Text(), "100");
    EXPECT_EQ(scale->unitApplied, 0);
}

TEST_F(ScaleDefaults, ANewLogarithmicScaleHasTwentyThirdOctaves)
{
    auto* scale = static_cast<OmegaSpectrumT2*>(CreateFrequencyScale(kLogarithmicScaleMethod));
    store.objectList.Append(scale);
    ASSERT_TRUE(scale->SetDefaults(1, 100, 3, false));
    ASSERT_TRUE(scale->Verify());
    std::vector<double> edges;
    ASSERT_TRUE(scale->GetBandEdges(edges));
    // From 1 to 100 there are log2(100) ≈ 6.64 octaves, or 19.93 third-octaves, rounded up to 20
    // bands with 21 edges. The last edge, 2^(20/3) ≈ 101.59, therefore lies above the requested
    // 100.
    ASSERT_EQ(edges.size(), 21u);
    for (std::size_t i = 0; i < edges.size(); ++i)
        EXPECT_NEAR(edges[i], std::pow(2.0, i / 3.0), 1e-9);
    EXPECT_NEAR(edges.back(), 101.5937, 1e-4);
    EXPECT_EQ(scale->GetParamRaw(6), nullptr);
}

}  // namespace
