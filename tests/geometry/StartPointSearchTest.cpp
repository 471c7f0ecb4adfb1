// Parameter ranges (clamping and range tests) and the start-point search record built from the settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "base/CalcSettings.h"
#include "geometry/StartPointSearch.h"

using namespace Mekvora::Contact::Geometry;

namespace {

constexpr double pi = std::numbers::pi;
constexpr double inf = std::numeric_limits<double>::infinity();

const ParameterRange periodicPi{ParameterRange::Periodic, -pi, pi};
const ParameterRange unit{ParameterRange::Bounded, 0.0, 1.0};

// Restores the process-wide settings a test changes.
class SettingsGuard {
public:
    SettingsGuard() : saved(calcSettings()) {}
    ~SettingsGuard() { calcSettings() = saved; }

private:
    CalcSettings saved;
};

bool storedInPlace(const StartPointSearch& s)
{
    const auto* begin = reinterpret_cast<const char*>(&s);
    const auto* data = reinterpret_cast<const char*>(s.ranges.data());
    return data >= begin && data < begin + sizeof(StartPointSearch);
}

std::vector<ParameterRange> distinctRanges(int n)
{
    std::vector<ParameterRange> ranges;
    for (int i = 0; i < n; ++i) {
        ranges.push_back({1 + i % 3, -1.0 - i, 1.0 + i});
    }
    return ranges;
}

void expectSameRanges(const StartPointSearch& s, const std::vector<ParameterRange>& ranges)
{
    ASSERT_EQ(s.ranges.size(), ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(s.ranges[i].kind, ranges[i].kind) << i;
        EXPECT_EQ(s.ranges[i].lo, ranges[i].lo) << i;
        EXPECT_EQ(s.ranges[i].hi, ranges[i].hi) << i;
    }
}

}  // namespace

TEST(ParameterRange, ClampTable)
{
    struct Case {
        ParameterRange range;
        double in, out;
    };
    const Case cases[] = {
        {periodicPi, 3.5, 3.5 - 2 * pi},
        {periodicPi, -3.5, -3.5 + 2 * pi},
        {periodicPi, 10.0, 10.0 - 2 * pi},  // one period only: still above pi
        {periodicPi, 1.0, 1.0},
        {unit, -0.2, 0.0},
        {unit, 1.7, 1.0},
        {unit, 0.4, 0.4},
        {ParameterRange{}, 1e300, 1e300},
        {ParameterRange{ParameterRange::NoRule, 0.0, 1.0}, 5.0, 5.0},
    };
    for (const Case& c : cases) {
        double t = c.in;
        ClampCurveParameter(&c.range, 1, t);
        EXPECT_DOUBLE_EQ(t, c.out) << "kind " << c.range.kind << " value " << c.in;
    }
}

TEST(ParameterRange, SurfaceClampUsesAsManyRangesAsTheListHolds)
{
    const ParameterRange both[] = {unit, periodicPi};
    double u = -0.2, v = 3.5;
    ClampSurfaceParameters(both, 1, u, v);
    EXPECT_EQ(u, 0.0);
    EXPECT_EQ(v, 3.5);
    u = 1.5;
    ClampSurfaceParameters(both, 2, u, v);
    EXPECT_EQ(u, 1.0);
    EXPECT_DOUBLE_EQ(v, 3.5 - 2 * pi);
    double t = 7.0;
    ClampCurveParameter(both, 0, t);
    EXPECT_EQ(t, 7.0);
}

TEST(ParameterRange, FreshRangeIsUnboundedAndAcceptsEverything)
{
    const ParameterRange fresh;
    EXPECT_EQ(fresh.kind, ParameterRange::Unbounded);
    EXPECT_EQ(fresh.lo, -inf);
    EXPECT_EQ(fresh.hi, inf);
    for (double x : {-1e300, 0.0, 1e300}) {
        EXPECT_TRUE(SurfaceParameterInRange(fresh, x));
        EXPECT_TRUE(CurveParameterInRange(fresh, x, 1e-8));
    }
}

TEST(ParameterRange, SurfaceRangeTestIsOpen)
{
    EXPECT_FALSE(SurfaceParameterInRange(unit, 0.0));
    EXPECT_FALSE(SurfaceParameterInRange(unit, 1.0));
    EXPECT_FALSE(SurfaceParameterInRange(unit, std::nan("")));
    EXPECT_TRUE(SurfaceParameterInRange(unit, 0.5));
    EXPECT_TRUE(SurfaceParameterInRange(periodicPi, 10.0));
    EXPECT_TRUE(SurfaceParameterInRange(ParameterRange{ParameterRange::NoRule, 0.0, 1.0}, 5.0));
}

TEST(ParameterRange, CurveRangeShrinksByTheUnitPrecision)
{
    const double e = 1e-8;
    EXPECT_FALSE(CurveParameterInRange(unit, e, e));
    EXPECT_TRUE(CurveParameterInRange(unit, 2 * e, e));
    EXPECT_FALSE(CurveParameterInRange(unit, 1.0 - e, e));
    EXPECT_TRUE(CurveParameterInRange(unit, 1.0 - 2 * e, e));
    // A range with no rule is tested like a bounded one.
    const ParameterRange noRule{ParameterRange::NoRule, 0.0, 1.0};
    EXPECT_FALSE(CurveParameterInRange(noRule, e, e));
    EXPECT_TRUE(CurveParameterInRange(noRule, 0.5, e));
    EXPECT_TRUE(CurveParameterInRange(periodicPi, 10.0, e));
}

TEST(StartPointSearch, DefaultSettingsGiveTheDocumentedRecord)
{
    SettingsGuard guard;
    calcSettings() = CalcSettings{};
    const auto ranges = distinctRanges(2);
    const StartPointSearch s = StartPointSearch::FromSettings(ranges);
    EXPECT_EQ(s.tolerance, 1e-6);
    EXPECT_EQ(s.branchCount, 2u);
    EXPECT_EQ(s.levelCount, 10u);
    EXPECT_EQ(s.evaluationCount, 0u);
    EXPECT_EQ(s.evaluationLimit, 0u);
    EXPECT_EQ(s.parameterCount, 2u);
    expectSameRanges(s, ranges);
}

TEST(StartPointSearch, RangeCountsAndStorage)
{
    for (int n : {0, 1, 4, 5}) {
        const auto ranges = distinctRanges(n);
        const StartPointSearch s(3, 7, ranges);
        EXPECT_EQ(s.parameterCount, static_cast<std::uint64_t>(n));
        expectSameRanges(s, ranges);
        EXPECT_EQ(s.branchCount, 3u);
        EXPECT_EQ(s.levelCount, 7u);
        if (n > 0) {
            EXPECT_EQ(storedInPlace(s), n <= 4) << n << " ranges";
        }
    }
}

TEST(StartPointSearch, LaterSettingChangesDoNotReachABuiltRecord)
{
    SettingsGuard guard;
    calcSettings().start_n_branches = 3;
    calcSettings().distance_tolerance = 1e-5;
    const StartPointSearch s = StartPointSearch::FromSettings(distinctRanges(1));
    calcSettings().start_n_branches = 8;
    calcSettings().distance_tolerance = 1e-3;
    EXPECT_EQ(s.branchCount, 3u);
    EXPECT_EQ(s.tolerance, 1e-5);
}

TEST(StartPointSearch, CountSettingsBelowOneBecomeOne)
{
    SettingsGuard guard;
    for (std::int32_t setting : {-1, 0, std::numeric_limits<std::int32_t>::min()}) {
        calcSettings().start_n_branches = setting;
        calcSettings().start_n_tree_iterations = setting;
        const StartPointSearch s = StartPointSearch::FromSettings(distinctRanges(2));
        EXPECT_EQ(s.branchCount, 1u) << setting;
        EXPECT_EQ(s.levelCount, 1u) << setting;
    }
    EXPECT_EQ(StartPointSearch::SearchCountOfSetting(5), 5u);
}
