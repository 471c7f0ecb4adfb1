// Round ranges, tick labels and zoom steps; expected values from the rules' closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "shell/monitors/core/AxisTicks.h"

using namespace monitors;

namespace {
// Cuts spaces only, not tabs or line breaks: "  10 " has its first other character at 2 and its
// last at 3, which gives two characters, "10".
std::string Trim(const std::string& s)
{
    const auto a = s.find_first_not_of(' ');
    // A text of spaces only has no start position, and substr() would throw on npos.
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}
// Keeps the number and order of the labels, a blank one included, so the comparisons ignore
// padding but still notice a missing label.
std::vector<std::string> Trimmed(const std::vector<std::string>& labels)
{
    std::vector<std::string> out;
    for (const auto& l : labels)
        out.push_back(Trim(l));
    return out;
}
}  // namespace

// One row of the table: the data range going in, then the rounded range, the eleven labels and the
// common suffix expected back.
struct LinearCase {
    double low, high;
    double outLow, outHigh;
    std::vector<std::string> labels;
    std::string exponent;
};

class LinearTicks : public ::testing::TestWithParam<LinearCase> {};

TEST_P(LinearTicks, RangeLabelsAndExponent)
{
    const LinearCase& c = GetParam();
    Range out;
    std::vector<std::string> labels;
    // Filled beforehand because several cases expect an empty suffix: the function must clear the
    // string, not just leave it alone.
    std::string exponent = "junk";
    ComputeLinearTicks({c.low, c.high}, 10, -1, out, &labels, &exponent, true);
    // The tolerance grows with the value, from 1e-12 at zero to about 1e-7 at 100000.
    EXPECT_NEAR(out.low, c.outLow, 1e-12 * (1 + std::fabs(c.outLow)));
    EXPECT_NEAR(out.high, c.outHigh, 1e-12 * (1 + std::fabs(c.outHigh)));
    // Ten divisions have eleven points, as both ends carry a label.
    ASSERT_EQ(labels.size(), 11u);
    EXPECT_EQ(Trimmed(labels), c.labels);
    EXPECT_EQ(exponent, c.exponent);
}

// A label and the suffix together give the value: "1005" with "*10(-1)" is 100.5, and "3" with
// "(100000+x)" is 100003. For 0..7 the raw step of 0.7 goes up to 1, so ten divisions end at 10.
INSTANTIATE_TEST_SUITE_P(
    Table, LinearTicks,
    ::testing::Values(
        LinearCase{0, 7, 0, 10, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, ""},
        LinearCase{100,
                   101,
                   100,
                   101,
                   {"1000", "1001", "1002", "1003", "1004", "1005", "1006", "1007", "1008", "1009", "1010"},
                   "*10(-1)"},
        LinearCase{0, 0.01, 0, 0.01, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "*10(-3)"},
        LinearCase{0, 1, 0, 1, {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}, ""},
        // constant 3 widens to 0..6 first
        LinearCase{3, 3, 0, 10, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, ""},
        LinearCase{
            0, 0, -0.5, 0.5, {"-0.5", "-0.4", "-0.3", "-0.2", "-0.1", "0.0", "0.1", "0.2", "0.3", "0.4", "0.5"}, ""},
        LinearCase{
            100000, 100010, 100000, 100010, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "(100000+x)"}));

TEST(LinearTicks, HighAlignmentEndsOnAStep)
{
    Range out;
    // The raw step 6.9 / 10 = 0.69 becomes 1. The high end 7.2 goes up to 8 and the low end
    // follows ten steps below, at -2. The label outputs may be null when only the range is wanted.
    ComputeLinearTicks({0.3, 7.2}, 10, 1, out, nullptr, nullptr, false);
    EXPECT_DOUBLE_EQ(out.high, 8.0);
    EXPECT_DOUBLE_EQ(out.low, -2.0);
}

TEST(FitLinearTicks, CentresOnTheDataWhenTheCentredGridCovers)
{
    Range out;
    std::vector<std::string> labels;
    std::string exponent;
    // width 3.2 over 10 divisions: step 0.5; centre 5.0 -> 2.5 .. 7.5 covers 3.4 .. 6.6
    FitLinearTicks({3.4, 6.6}, 10, 0, out, &labels, &exponent);
    EXPECT_DOUBLE_EQ(out.low, 2.5);
    EXPECT_DOUBLE_EQ(out.high, 7.5);
    // low alignment starts at the floor instead
    FitLinearTicks({3.4, 6.6}, 10, -1, out, &labels, &exponent);
    // 3.4 goes down to 3.0 on the step of 0.5, and ten steps from there reach 8.0, which still
    // covers 6.6.
    EXPECT_DOUBLE_EQ(out.low, 3.0);
    EXPECT_DOUBLE_EQ(out.high, 8.0);
}

TEST(FitLinearTicks, GrowsTheStepUntilTheGridCovers)
{
    Range out;
    // 10.4 over 10 divisions: a step of 2 (1.04 is above the 1-step band), from 0 to 20
    FitLinearTicks({0.5, 10.9}, 10, -1, out, nullptr, nullptr);
    EXPECT_LE(out.low, 0.5);
    // The slack of 0.02 is a hundredth of the step of 2.
    EXPECT_GE(out.high, 10.9 - 0.02);
    EXPECT_DOUBLE_EQ(out.high - out.low, 20.0);
}

TEST(LogTicks, GridOfTenPowersTakesTheCommonPowerFive)
{
    Range out;
    std::vector<std::string> labels;
    std::string exponent;
    std::int32_t step = 0;
    ASSERT_TRUE(ComputeLogTicks(10, 1, {1, 1e10}, 10, 0, out, &labels, &exponent, &step, true));
    EXPECT_DOUBLE_EQ(out.low, 1);
    EXPECT_NEAR(out.high, 1e10, 1);
    EXPECT_EQ(step, 1);
    // Taking out 1e5, the middle power of 0..10, keeps the labels short: "1e-5" stands for 1 and
    // "1e5" for 1e10. Powers from 0.001 to 1000 are written out, those beyond in exponent form.
    EXPECT_EQ(Trimmed(labels), (std::vector<std::string>{"1e-5", "1e-4", "0.001", "0.01", "0.1", "1", "10", "100",
                                                         "1000", "1e4", "1e5"}));
    EXPECT_EQ(exponent, "*10(5)");
}

TEST(LogTicks, WideDataTakesSeveralPowersPerDivision)
{
    Range out;
    std::int32_t step = 0;
    // 1 .. 1e15 with 5 divisions: 15 powers, 3 per division
    ASSERT_TRUE(ComputeLogTicks(10, 1, {1, 1e15}, 5, 0, out, nullptr, nullptr, &step, false));
    EXPECT_EQ(step, 3);
    // Compared as a power, since an absolute tolerance on a value near 1e15 would say little.
    EXPECT_NEAR(std::log10(out.high), 15, 1e-9);
}

// A logarithmic grid needs a base above 1: the logarithm of 1 is zero, that of 0.5 is negative,
// and -10 and NaN have no usable one. A refused call still hands back the range it was given. With
// base 1.0000001, reaching 1e300 would take about 7e9 powers, which is why the search has to be
// capped.
TEST(LogTicks, RefusesBadBasesAndEndsAndAlwaysEnds)
{
    Range out;
    std::int32_t step = 7;
    const double inf = std::numeric_limits<double>::infinity();
    for (double base : {1.0, 0.5, -10.0, std::nan("")}) {
        EXPECT_FALSE(ComputeLogTicks(base, 1, {1, 100}, 10, 0, out, nullptr, nullptr, &step, false)) << base;
        EXPECT_EQ(out.low, 1);
        EXPECT_EQ(out.high, 100);
    }
    // No finite number of steps covers an infinite end, and comparisons with NaN are false, so
    // such ends must be refused before any search.
    EXPECT_FALSE(FitLogTicks(10, 1, {1, inf}, 10, 0, out, nullptr, nullptr, &step));
    EXPECT_FALSE(FitLogTicks(10, 1, {std::nan(""), 10}, 10, 0, out, nullptr, nullptr, &step));
    // a base just above 1 with a huge range ends (the loop is capped)
    EXPECT_TRUE(FitLogTicks(1.0000001, 1, {1, 1e300}, 10, 0, out, nullptr, nullptr, &step));
}

TEST(LinearZoomStep, HalvesAndDoublesOnTheOneTwoFiveSteps)
{
    struct Case {
        double step;
        bool out;
        double newStep;
    };
    for (const Case& c : {Case{2, false, 1}, Case{5, false, 2}, Case{1, false, 0.5}, Case{2, true, 5},
                          Case{5, true, 10}, Case{1, true, 2}}) {
        // Halving and doubling land on the nearest 1-2-5 step: 5 zooms in to 2, not 2.5, and 2
        // zooms out to 5, not 4. For the step 5 case, 0..50 becomes 15..35 around 25.
        Range r;
        LinearZoomStep({0, 10 * c.step}, 10, c.out, r);
        EXPECT_NEAR((r.high - r.low) / 10, c.newStep, 1e-12) << c.step << " " << c.out;
        // the middle division point stays
        EXPECT_NEAR(r.low + 5 * (r.high - r.low) / 10, 5 * c.step, 1e-9);
    }
    Range r;
    LinearZoomStep({0, 10}, 10, false, r);
    EXPECT_DOUBLE_EQ(r.low, 2.5);
    EXPECT_DOUBLE_EQ(r.high, 7.5);
    // The zoomed range must survive the rounding done afterwards: the step is 0.5 and 2.5 is a
    // multiple of it, so nothing moves. The same object serves as input and output here.
    ComputeLinearTicks(r, 10, -1, r, nullptr, nullptr, false);
    EXPECT_DOUBLE_EQ(r.low, 2.5);
    EXPECT_DOUBLE_EQ(r.high, 7.5);
    // limits: too narrow to zoom in, too wide to zoom out
    LinearZoomStep({0, 1e-13}, 10, false, r);
    EXPECT_EQ(r.high, 1e-13);
    LinearZoomStep({0, 1e13}, 10, true, r);
    EXPECT_EQ(r.high, 1e13);
}

TEST(LogScaleZoom, StepOneDropsAPowerAtEachEnd)
{
    LogScale scale;
    Range r;
    // The return value is the new number of divisions: 1..1e10 loses one power at each end,
    // leaving 10..1e9 with eight.
    EXPECT_EQ(scale.ZoomStep({1, 1e10}, 10, false, r), 8);
    EXPECT_DOUBLE_EQ(r.low, 10);
    EXPECT_NEAR(r.high, 1e9, 1e-3);
    EXPECT_EQ(scale.ZoomStep({1, 1e4}, 4, false, r), 4);  // fewer than five divisions: unchanged
    EXPECT_DOUBLE_EQ(r.high, 1e4);
    // zoom out with step 1: d = ceil(11 / 2) = 6, centre 1e5, k = 2 x 5 = 10
    EXPECT_EQ(scale.ZoomStep({1, 1e10}, 10, true, r), 10);
    // Ten powers either side of the centre power 5 give -5 and 15, so each of the ten divisions
    // now spans two powers.
    EXPECT_NEAR(std::log10(r.low), -5, 1e-9);
    EXPECT_NEAR(std::log10(r.high), 15, 1e-9);
}

TEST(SmallFunctions, DecimalExponentInterpolationAndGrid)
{
    EXPECT_EQ(DecimalExponent(12345, 5, 3), 4);
    EXPECT_EQ(DecimalExponent(9.9999, 5, 3), 1);  // rounds up to 1.000e+01
    EXPECT_EQ(DecimalExponent(std::nan(""), 5, 3), 0);
    EXPECT_DOUBLE_EQ(InterpolateAt(0, 10, 0, 2, 1), 5);
    EXPECT_DOUBLE_EQ(InterpolateAt(3, 3, 0, 2, 1), 3);
    // Nearest is meant in plain distance, not in powers: 40 is 30 away from 10 and 60 away from
    // 100, although its logarithm, 1.6, lies closer to 2.
    EXPECT_DOUBLE_EQ(LogGridNearest(10, 1, 40), 10);
    EXPECT_DOUBLE_EQ(LogGridNearest(10, 1, 60), 100);
    EXPECT_DOUBLE_EQ(LogGridNearest(10, 1, 55), 100);  // tie goes up
    EXPECT_EQ(LogPowerSeries(2, 3, 3), (std::vector<double>{2, 6, 18}));
    // With no usable width the step falls back to 1, so callers never get a zero or NaN step from
    // these inputs.
    EXPECT_EQ(RoundStep(std::nan(""), 10), 1.0);
    EXPECT_EQ(RoundStep(0, 10), 1.0);
}
