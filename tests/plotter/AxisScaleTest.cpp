#include "plotter/Axis.h"
#include "plotter/AxisScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/CaseName.h"

namespace {

struct LinearCase {
    const char* what;
    double a, b;
    int intervals, anchor, precision;
    double lower, upper;
    const char* firstLabel;
    const char* lastLabel;
    const char* offset;
    const char* exponent;
    const char* suffix;
};

class LinearRebuild : public testing::TestWithParam<LinearCase> {};

TEST_P(LinearRebuild, BoundsMarksAndSuffix)
{
    const LinearCase& c = GetParam();
    IndependentAxis axis;
    axis.setLinearScale();
    axis.setPrecision(c.precision);
    axis.rebuild({c.a, c.b}, c.intervals, c.anchor);
    const auto [lo, hi] = axis.range();
    EXPECT_NEAR(lo, c.lower, 1e-9 * std::max(1.0, std::fabs(c.lower))) << c.what;
    EXPECT_NEAR(hi, c.upper, 1e-9 * std::max(1.0, std::fabs(c.upper))) << c.what;
    ASSERT_EQ(axis.labels().size(), c.intervals + 1) << c.what;
    EXPECT_EQ(axis.labels().first(), QString::fromLatin1(c.firstLabel)) << c.what;
    EXPECT_EQ(axis.labels().last(), QString::fromLatin1(c.lastLabel)) << c.what;
    EXPECT_EQ(axis.scale->offsetText, QString::fromLatin1(c.offset)) << c.what;
    EXPECT_EQ(axis.scale->exponentText, QString::fromLatin1(c.exponent)) << c.what;
    EXPECT_EQ(axis.scaleSuffix(QLatin1Char('x')), QString::fromLatin1(c.suffix)) << c.what;
    for (const QString& label : axis.labels())
        EXPECT_FALSE(label == QLatin1String("-0") || label == QLatin1String("-0.0")) << c.what;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, LinearRebuild,
    testing::Values(
        LinearCase{"unit range, precision 4", 0, 1, 10, 0, 4, 0, 1, "0.0", "1.0", "", "", ""},
        LinearCase{"unit range, precision 5", 0, 1, 10, 0, 5, 0, 1, "0.0", "1.0", "", "", ""},
        LinearCase{"unit range, precision 2", 0, 1, 10, 0, 2, 0, 1, "0", "10", "", "-1", "*10^(-1)"},
        LinearCase{"empty range widened", 5, 5, 10, 0, 4, 4.5, 5.5, "4.5", "5.5", "", "", ""},
        LinearCase{"empty range, offset form", 5, 5, 10, 0, 2, 4.5, 5.5, "0", "10", "45", "-1", "(45+x)*10^(-1)"},
        LinearCase{"NaN gives the unit range", kNaN, 3, 10, 0, 4, 0, 1, "0.0", "1.0", "", "", ""},
        LinearCase{"anchored at the top", 0, 37, 10, 2, 5, -60, 40, "-60", "40", "", "", ""},
        LinearCase{"centred, factor form", 123456, 123789, 5, 1, 4, 123300, 123800, "1233", "1238", "", "2", "*10^2"},
        LinearCase{"reversed range", 1, 0, 10, 0, 4, 0, 1, "0.0", "1.0", "", "", ""},
        LinearCase{"symmetric range crosses zero", -1, 1, 10, 0, 5, -1, 1, "-1.0", "1.0", "", "", ""},
        // Ten steps of the first fitting size would end short of the range; the next size holds it.
        LinearCase{"top kept inside", 0.199, 1.199, 10, 0, 5, 0, 2, "0.0", "2.0", "", "", ""},
        LinearCase{"top kept inside across zero", -0.18, 18.84, 10, 0, 5, -5, 45, "-5", "45", "", "", ""},
        LinearCase{"bottom kept inside when anchored at the top", 0.001, 1.001, 10, 2, 5, -0.8, 1.2, "-0.8", "1.2", "",
                   "", ""}),
    [](const testing::TestParamInfo<LinearCase>& info) { return mekvora::test::caseName(info.param.what); });

}  // namespace

namespace {

TEST(LinearScale, InfiniteBoundsStayFiniteAndMarked)
{
    IndependentAxis axis;
    axis.setPrecision(5);
    axis.rebuild({-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}, 10, 0);
    const auto [lo, hi] = axis.range();
    EXPECT_TRUE(std::isfinite(lo));
    EXPECT_TRUE(std::isfinite(hi));
    EXPECT_LT(lo, hi);
    EXPECT_EQ(axis.labels().size(), 11);
}

TEST(LinearScale, TinyStepNeverNeedsMoreThan307Decimals)
{
    IndependentAxis axis;
    axis.setPrecision(5);
    axis.rebuild({1e10, 1e10 + 1e-300}, 10, 0);
    for (const QString& label : axis.labels())
        EXPECT_LT(label.size(), 330);
}

TEST(LinearScale, ZoomStepNarrowsUntilTheBoundsChange)
{
    IndependentAxis axis;
    axis.setPrecision(5);
    axis.rebuild({0, 10}, 10, 0);
    axis.zoomStep(false);
    const auto [lo, hi] = axis.range();
    EXPECT_TRUE(lo > 0 || hi < 10);
    EXPECT_LT(lo, hi);
    axis.zoomStep(true);
    const auto [lo2, hi2] = axis.range();
    EXPECT_LE(lo2, lo);
    EXPECT_GE(hi2, hi);
}

// A range at the ends of the doubles (data near 1e308 scaled to the window). Its width is no double, so steps
// are taken by halves, and four steps of 1e308 would end past the largest double (the bounds were infinite):
// steps of 5e307 hold it. A zoom step outward can move no bound and ends at once (it searched for ever), one
// inward narrows the range.
TEST(LinearScale, ZoomStepsAtTheEndsOfTheDoubles)
{
    for (int n : {4, 10}) {
        IndependentAxis axis;
        axis.setPrecision(4);
        axis.rebuild({-1.7e308, 1.7e308}, n, 1);
        const auto wide = axis.range();
        ASSERT_TRUE(std::isfinite(wide.first) && std::isfinite(wide.second)) << n;
        axis.zoomStep(true);
        EXPECT_EQ(axis.range(), wide) << n;
        axis.zoomStep(false);
        const auto [lo, hi] = axis.range();
        EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi) && lo < hi) << n;
        EXPECT_EQ(axis.labels().size(), n + 1) << n;
        if (n == 10) {  // four steps of 5e307 round back to the same range
            EXPECT_GT(lo, wide.first);
            EXPECT_LT(hi, wide.second);
        }
    }
}

TEST(LinearScale, ShiftZoomAndFitByFractions)
{
    IndependentAxis axis;
    axis.setPrecision(5);
    axis.rebuild({0, 10}, 10, 0);
    axis.shiftBySteps(2);
    EXPECT_DOUBLE_EQ(axis.range().first, 2.0);
    EXPECT_DOUBLE_EQ(axis.range().second, 12.0);
    axis.shiftBySteps(0);
    EXPECT_DOUBLE_EQ(axis.range().first, 2.0);

    axis.rebuild({0, 10}, 10, 0);
    axis.zoomToFractions(0.2, 0.7);  // (2, 7) on 10 whole steps around its centre
    EXPECT_NEAR(axis.range().first, 2.0, 1e-12);
    EXPECT_NEAR(axis.range().second, 7.0, 1e-12);
    axis.zoomToFractions(0.5, 0.5);  // a range thinner than 2^-52 is ignored
    EXPECT_NEAR(axis.range().second - axis.range().first, 5.0, 1e-12);

    axis.rebuild({0, 10}, 10, 0);
    axis.fitToFractions(0.25, 0.75);  // the old range fills the middle half: twice as wide
    EXPECT_NEAR(axis.range().second - axis.range().first, 20.0, 1e-9);
    const auto before = axis.range();
    axis.fitToFractions(0.75, 0.25);  // reversed fractions change nothing
    EXPECT_EQ(axis.range(), before);
}

// A band narrower than the range zooms in around the band: ten steps of the size that fits the band spanned
// the old range again for every band over about a third of it (0 to 10 zoomed to 2 to 7 gave -1 to 9).
TEST(LinearScale, BandZoomNarrowsAroundTheBand)
{
    const struct {
        double a, b, lower, upper;
    } cases[] = {
        {0.2, 0.7, 2.0, 7.0},    // half the range: steps of 0.5
        {0.1, 0.9, 2.5, 7.5},    // 80 %: the next finer step, around the centre
        {0.35, 0.65, 2.5, 7.5},  // 30 %: its step of 0.3 fits as 0.5 at once
        {0.0, 0.4, -0.5, 4.5},   // 40 % at the bottom, on steps of 0.5 around its centre
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a);
        IndependentAxis axis;
        axis.setPrecision(5);
        axis.rebuild({0, 10}, 10, 0);
        axis.zoomToFractions(c.a, c.b);
        EXPECT_NEAR(axis.range().first, c.lower, 1e-12);
        EXPECT_NEAR(axis.range().second, c.upper, 1e-12);
        EXPECT_EQ(axis.intervalCount(), 10);
    }
}

TEST(LogScale, EveryIntervalSpansAtLeastOnePower)
{
    IndependentAxis axis;
    axis.setLogScale(3, 1.0);
    axis.setPrecision(5);
    axis.rebuild({1, 100}, 10, 0);
    EXPECT_DOUBLE_EQ(axis.range().first, 1.0);
    EXPECT_NEAR(axis.range().second, 1e10, 1e-3);
    auto* log = static_cast<LogAxisScale*>(axis.scale.get());
    EXPECT_DOUBLE_EQ(log->positiveStepRatio, 10.0);
    const QStringList expected = {"1",     "10",    "100",   "1000",  "10000", "1e+05",
                                  "1e+06", "1e+07", "1e+08", "1e+09", "1e+10"};
    EXPECT_EQ(axis.labels(), expected);
}

// Every logarithmic range reaches both ends of the data it was built from: a curve from 0 (held as 1e-100) to
// 100 in ten intervals used to end its marks at 1 (ten truncated powers per interval from 1e-100), 6 .. 100 to
// start them at 10 (the nearest power), and the upper end anchored at 3 to stop at 1, leaving parts of the curve
// outside the grid. Where the marks already reach the data they are those of the nearest powers, as before.
struct LogCoverCase {
    const char* what;
    double a, b;
    int intervals, anchor;
};

class LogCover : public testing::TestWithParam<LogCoverCase> {};

TEST_P(LogCover, MarksReachBothEndsOfTheData)
{
    const LogCoverCase& c = GetParam();
    for (int baseKind : {1, 2, 3}) {
        IndependentAxis axis;
        axis.setLogScale(baseKind, 1.0);
        axis.setPrecision(5);
        axis.rebuild({c.a, c.b}, c.intervals, c.anchor);
        const auto [lo, hi] = axis.range();
        const double dataLow = std::min(c.a, c.b) == 0 ? 1e-100 : std::min(c.a, c.b);
        EXPECT_LE(lo, dataLow * (1 + 1e-9)) << c.what << " base " << baseKind;
        EXPECT_GE(hi, std::max(c.a, c.b) * (1 - 1e-9)) << c.what << " base " << baseKind;
        EXPECT_EQ(axis.labels().size(), c.intervals + 1) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    LogScale, LogCover,
    testing::Values(LogCoverCase{"from zero", 0, 100, 10, 0}, LogCoverCase{"from zero, five intervals", 0, 25, 5, 0},
                    LogCoverCase{"nearest power above the low end", 6, 100, 10, 0},
                    LogCoverCase{"upper end anchored", 1e-3, 3, 3, 2}, LogCoverCase{"centred", 0.002, 5000, 10, 1},
                    LogCoverCase{"one decade", 1, 10, 10, 0}),
    [](const testing::TestParamInfo<LogCoverCase>& info) { return mekvora::test::caseName(info.param.what); });

TEST(LogScale, ARangeAcrossZeroReachesBothEnds)
{
    IndependentAxis axis;
    axis.setLogScale(3, 1.0);
    axis.setPrecision(5);
    axis.rebuild({-3, 7}, 10, 0);
    EXPECT_LE(axis.range().first, -3.0);
    EXPECT_GE(axis.range().second, 7.0);
    axis.rebuild({0, 100}, 10, 0);
    EXPECT_GE(axis.range().second, 100.0);
}

// A logarithmic scale absorbs bounds that are no numbers as a linear one does: a NaN bound gives the range
// (0, 1) and an infinite one stands at 2^1023. A range of (NaN, NaN) sent the search for the powers around the
// data on without end (a NaN exponent converts to the lowest int), and (0, inf) came to the split across zero
// with interval counts that were no numbers.
TEST(LogScale, BoundsThatAreNoNumbersAreAbsorbed)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double huge = 8.988465674311579e307;  // 2^1023
    struct Case {
        const char* what;
        double a, b;
        std::pair<double, double> like;
    };
    const Case cases[] = {
        {"both NaN", nan, nan, {0, 1}},
        {"lower NaN", nan, 5, {0, 1}},
        {"upper NaN", 5, nan, {0, 1}},
        {"zero to infinity", 0, inf, {0, huge}},
        {"minus infinity to 5", -inf, 5, {-huge, 5}},
        {"both infinite", -inf, inf, {-huge, huge}},
    };
    for (const Case& c : cases)
        for (int baseKind : {0, 1, 2, 3})
            for (double multiplier : {1.0, -1.0}) {
                IndependentAxis axis, reference;
                axis.setLogScale(baseKind, multiplier);
                reference.setLogScale(baseKind, multiplier);
                axis.setPrecision(5);
                reference.setPrecision(5);
                axis.rebuild({c.a, c.b}, 10, 0);
                reference.rebuild(c.like, 10, 0);
                const auto [lo, hi] = axis.range();
                EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi) && lo < hi)
                    << c.what << " base " << baseKind << " multiplier " << multiplier << ": " << lo << " " << hi;
                EXPECT_EQ(axis.range(), reference.range()) << c.what << " base " << baseKind << " " << multiplier;
                EXPECT_EQ(axis.labels().join(QLatin1Char(' ')).toStdString(),
                          reference.labels().join(QLatin1Char(' ')).toStdString())
                    << c.what << " base " << baseKind << " " << multiplier;
                EXPECT_EQ(axis.labels().size(), 11) << c.what;
            }
}

// A multiplier of 0 is held as 2^-52; with data up to 1e300 the quotient of the data by the multiplier overflows.
// Its infinite logarithm became the lowest int and the search for the power above the data counted up from
// there: auto-scaling such a curve froze the window. The marks reach the data and stay finite.
TEST(LogScale, ATinyMultiplierWithHugeDataFindsItsMarks)
{
    // The same with a huge multiplier and data near 1e-100, where the quotient underflows to 0.
    for (const double multiplier : {0.0, 1e300})
        for (int baseKind : {1, 2, 3})
            for (int anchor : {0, 1, 2}) {
                IndependentAxis axis;
                axis.setLogScale(baseKind, multiplier);
                axis.setPrecision(5);
                axis.rebuild({0, 1e300}, 2, anchor);
                const auto [lo, hi] = axis.range();
                EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi))
                    << multiplier << " " << baseKind << " " << anchor << ": " << lo << " " << hi;
                EXPECT_LE(lo, 1e-100 * (1 + 1e-9)) << multiplier << " " << baseKind << " " << anchor;
                EXPECT_GE(hi, 1e300 * (1 - 1e-9)) << multiplier << " " << baseKind << " " << anchor;
                EXPECT_EQ(axis.labels().size(), 3) << multiplier << " " << baseKind << " " << anchor;
            }
}

TEST(LogScale, NegativeRangeRunsFromMostNegative)
{
    IndependentAxis axis;
    axis.setLogScale(3, 1.0);
    axis.setPrecision(5);
    axis.rebuild({-100, -1}, 4, 0);
    const auto [lo, hi] = axis.range();
    EXPECT_LT(lo, hi);
    EXPECT_LT(hi, 0.0);
    ASSERT_EQ(axis.labels().size(), 5);
    for (const QString& label : axis.labels())
        EXPECT_TRUE(label.startsWith(QLatin1Char('-'))) << label.toStdString();
    EXPECT_GT(axis.labels().first().mid(1).toDouble(), axis.labels().last().mid(1).toDouble());
    EXPECT_EQ(axis.precision(), 5);  // lowered only while building
}

TEST(LogScale, FractionAcrossZero)
{
    IndependentAxis axis;
    axis.setLogScale(3, 1.0);
    axis.setPrecision(5);
    axis.rebuild({-100, 1000}, 10, 0);
    const auto [lo, hi] = axis.range();
    ASSERT_LT(lo, 0.0);
    ASSERT_GT(hi, 0.0);
    EXPECT_NEAR(axis.valueToFraction(lo), 0.0, 1e-12);
    EXPECT_NEAR(axis.valueToFraction(hi), 1.0, 1e-12);
    EXPECT_LT(axis.valueToFraction(-10), axis.valueToFraction(10));
    EXPECT_LT(axis.valueToFraction(-1e-90), axis.valueToFraction(1e-90));
    // 1000 of the 1100 are positive: ceil(9.09) = 10 intervals above zero, and the one left below. Zero itself
    // stands between the two sides, at the end of the negative interval (it was minus infinity, drawn at the
    // bottom of the grid).
    EXPECT_NEAR(axis.valueToFraction(0.0), 0.1, 1e-12);
    EXPECT_NEAR(axis.valueToFraction(-0.0), 0.1, 1e-12);
}

// The marks of a range across zero are drawn evenly spaced, mark j at j / n of the axis, and a curve's value
// must stand where the mark of that value is drawn. Each side was measured from the stand-in 1e-100 and put
// zero at its linear place, while the marks next to zero are the sides' first marks (1e-104 for -1.2 .. 1.2):
// the curves stood 0.02 of the axis off their marks there, and for -3 .. 7, whose mark next to zero is drawn at
// 0.3 of the axis, the values there were placed near 0.48, almost two intervals off. A mark's value, read from its text
// and the scale's factor, now maps to its own place; the same for the values the marks were made from (bounds over the
// step ratios).
struct ZeroSplitCase {
    const char* what;
    double a, b;
    int intervals, baseKind;
    double multiplier;
};

class LogAcrossZero : public testing::TestWithParam<ZeroSplitCase> {};

TEST_P(LogAcrossZero, EveryMarkValueFallsOnItsMark)
{
    const ZeroSplitCase& c = GetParam();
    PlotAxis axis;
    axis.setLogScale(c.baseKind, c.multiplier);
    axis.setPrecision(5);
    axis.rebuild({c.a, c.b}, c.intervals, 0);
    const auto* log = static_cast<const LogAxisScale*>(axis.scale.get());
    const auto [lo, hi] = axis.range();
    ASSERT_LT(lo, 0.0);
    ASSERT_GT(hi, 0.0);
    const int n = c.intervals;
    ASSERT_EQ(axis.labels().size(), n + 1);
    // Negative marks: lower, lower / r-, ...; positive marks from upper down: upper, upper / r+, ...
    int negatives = 0;
    while (negatives <= n && axis.labels()[negatives].startsWith(QLatin1Char('-')))
        ++negatives;
    ASSERT_GE(negatives, 1);
    ASSERT_LE(negatives, n);
    for (int j = 0; j <= n; ++j) {
        const double exact =
            j < negatives ? lo / std::pow(log->negativeStepRatio, j) : hi / std::pow(log->positiveStepRatio, n - j);
        EXPECT_NEAR(axis.valueToFraction(exact), static_cast<double>(j) / n, 1e-9) << c.what << " mark " << j;
        const double read = axis.labels()[j].toDouble() * log->labelFactor;
        EXPECT_NEAR(axis.valueToFraction(read), static_cast<double>(j) / n, 1e-4)
            << c.what << " mark " << j << " " << axis.labels()[j].toStdString();
    }
    // Zero where the negative marks end and the positive ones begin, and with it values nearer to zero than
    // the stand-in 1e-100 (numerical noise): they lay beyond the other side, down to minus infinity.
    for (const double tiny : {0.0, 1e-150, -1e-150, 1e-300, -4.9e-324})
        EXPECT_NEAR(axis.valueToFraction(tiny), static_cast<double>(negatives) / n, 1e-12) << c.what << " " << tiny;
}

INSTANTIATE_TEST_SUITE_P(LogScale, LogAcrossZero,
                         testing::Values(ZeroSplitCase{"symmetric, decades", -1.2, 1.2, 10, 3, 1.0},
                                         ZeroSplitCase{"three to seven", -3, 7, 10, 3, 1.0},
                                         ZeroSplitCase{"mostly positive", -100, 1000, 10, 3, 1.0},
                                         ZeroSplitCase{"a small dip below zero", -1, 1000, 10, 3, 1.0},
                                         ZeroSplitCase{"base e", -0.4, 2.5, 8, 2, 1.0},
                                         ZeroSplitCase{"base 2", -5e3, 20, 6, 1, 1.0},
                                         ZeroSplitCase{"cube root of two", -2, 3, 4, 0, 1.0},
                                         ZeroSplitCase{"negative multiplier", -3, 7, 10, 3, -1.0},
                                         ZeroSplitCase{"two intervals", -1, 1, 2, 3, 1.0}),
                         [](const testing::TestParamInfo<ZeroSplitCase>& info) {
                             return mekvora::test::caseName(info.param.what);
                         });

// A single interval across zero has only its two bounds as marks; zero stands halfway, each side measured
// from its first mark, and the values keep their order, zero among them.
TEST(LogScale, ASingleIntervalAcrossZero)
{
    PlotAxis axis;
    axis.setLogScale(3, 1.0);
    axis.setPrecision(5);
    axis.rebuild({-2, 5}, 1, 0);
    const auto [lo, hi] = axis.range();
    ASSERT_LT(lo, 0.0);
    ASSERT_GT(hi, 0.0);
    EXPECT_NEAR(axis.valueToFraction(lo), 0.0, 1e-12);
    EXPECT_NEAR(axis.valueToFraction(hi), 1.0, 1e-12);
    double previous = -1.0;
    EXPECT_DOUBLE_EQ(axis.valueToFraction(0.0), 0.5);
    for (const double v : {-2.0, -1e-3, -1e-50, 0.0, 1e-50, 1e-3, 5.0}) {
        const double f = axis.valueToFraction(v);
        EXPECT_GT(f, previous) << v;
        EXPECT_GE(f, 0.0) << v;
        EXPECT_LE(f, 1.0) << v;
        previous = f;
    }
}

// Data through zero (a pendulum's angle) split into a negative and a positive side, zero standing in as 1e-100
// on both. From -1.2 to 1.2 in ten intervals of base 10 each side gets five, anchored at its upper end: to reach
// 1.2 and 1e-100 they run from 1e-104 to 10 in steps of 21 decades. The factor is the smaller of the two sides'
// powers, max(0, 2 - precision - (-104)) with precision 4 on the negative side (102) and 5 on the positive (101),
// so the marks are tiny numbers that read the right values with *10^101: -1e-100 * 10^101 = -10 and so on.
TEST(LogScale, ARangeThroughZeroSplitsAtTheStandInForZero)
{
    PlotAxis axis;
    axis.setLogScale(3, 1.0);
    axis.setPrecision(5);
    axis.rebuild({-1.2, 1.2}, 10, 0);
    EXPECT_DOUBLE_EQ(axis.range().first, -10.0);
    EXPECT_DOUBLE_EQ(axis.range().second, 10.0);
    const QStringList expected = {"-1e-100", "-1e-121", "-1e-142", "-1e-163", "-1e-184", "1e-205",
                                  "1e-184",  "1e-163",  "1e-142",  "1e-121",  "1e-100"};
    EXPECT_EQ(axis.labels(), expected);
    EXPECT_EQ(axis.scaleSuffix(QLatin1Char('y')), QStringLiteral("*10^101"));
    auto* log = static_cast<LogAxisScale*>(axis.scale.get());
    EXPECT_DOUBLE_EQ(log->negativeStepRatio, 1e21);
    EXPECT_DOUBLE_EQ(log->positiveStepRatio, 1e21);
}

TEST(LogScale, ZoomOperationsLeaveItUnchanged)
{
    IndependentAxis axis;
    axis.setLogScale(3, 1.0);
    axis.rebuild({1, 1000}, 3, 0);
    const auto before = axis.range();
    const auto labels = axis.labels();
    axis.zoomStep(false);
    axis.zoomToFractions(0.2, 0.4);
    axis.fitToFractions(0.2, 0.4);
    EXPECT_EQ(axis.range(), before);
    EXPECT_EQ(axis.labels(), labels);
}

TEST(LogScale, ShiftMovesByStepRatio)
{
    IndependentAxis axis;
    axis.setLogScale(3, 1.0);
    axis.setPrecision(5);
    axis.rebuild({1, 1000}, 3, 0);
    axis.shiftBySteps(1);
    EXPECT_NEAR(axis.range().first, 10.0, 1e-9);
    EXPECT_NEAR(axis.range().second, 10000.0, 1e-6);
}

TEST(AxisParameters, PrecisionAndMultiplierLimits)
{
    IndependentAxis axis;
    axis.setLinearScale();
    axis.setPrecision(1);
    EXPECT_EQ(axis.precision(), 2);
    int base = -1;
    double multiplier = 0;
    EXPECT_FALSE(axis.logParameters(base, multiplier));
    axis.setLogScale(3, 0.0);
    ASSERT_TRUE(axis.logParameters(base, multiplier));
    EXPECT_EQ(base, 3);
    EXPECT_DOUBLE_EQ(multiplier, 2.220446049250313e-16);
    EXPECT_EQ(axis.scaleKind(), 1);
    const auto* scale = axis.scale.get();
    axis.setLogScale(1, 2.0);  // the same kind keeps its scale object
    EXPECT_EQ(axis.scale.get(), scale);
}

TEST(AxisParameters, CopiesShareOneScale)
{
    PlotAxis a;
    a.rebuild({0, 1}, 10, 0);
    PlotAxis b = a;
    b.rebuild({0, 50}, 10, 0);
    EXPECT_EQ(a.range(), b.range());
}

}  // namespace
