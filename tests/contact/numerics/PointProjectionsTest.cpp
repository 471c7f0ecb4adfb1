// Closed-form pieces of the point projections.
#include "contact/numerics/PointProjections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace Mekvora::Contact::Numerics;

constexpr double pi = std::numbers::pi;

TEST(WrapAngleIntoRange, TableOfAngles)
{
    struct Case {
        double angle;
        ParameterRange range;
        double expected;
    } cases[] = {
        {0.0, {2, 0, 2 * pi}, 2 * pi},            // 0 becomes 2 pi and stays
        {-pi / 2, {2, 0, 2 * pi}, 1.5 * pi},      // negative angles gain a turn
        {1.0, {1, 0.5, 1.5}, 1.0},                // inside
        {1.5 + 5e-9, {1, 0.5, 1.5}, 1.5 + 5e-9},  // within the slack: kept as it is
        {2.0, {1, 0.5, 1.5}, 1.5},                // nearer the upper bound
        {0.2, {1, 0.5, 1.5}, 0.5},                // nearer the lower bound
        {-0.1, {1, 0.5, 6.0}, 6.0},               // 2 pi - 0.1 lies beyond hi, near it
        {3.5, {1, 0.0, 2.0}, 2.0},                // 2 pi - 3.5 = 2.78 from 0 around the circle, 1.5 from 2
        {5.5, {1, 0.0, 2.0}, 0.0},                // 0.78 from 0 around the circle, 3.5 from 2
    };
    for (const Case& c : cases)
        EXPECT_NEAR(WrapAngleIntoRange(c.angle, c.range), c.expected, 1e-15) << c.angle;
}

TEST(WrapAngleIntoRange, EqualDistancesGiveTheLowerBound)
{
    // 3 pi / 2 lies pi / 2 from both 0 (around the circle) and pi.
    EXPECT_DOUBLE_EQ(WrapAngleIntoRange(1.5 * pi, {1, 0.0, pi}), 0.0);
}

TEST(SearchableRange, UnboundedRangesAreReplaced)
{
    const ParameterRange open{3, -INFINITY, INFINITY};
    const ParameterRange line{1, 0, 100};
    const ParameterRange r = SearchableRange(open, line);
    EXPECT_EQ(r.lo, 0);
    EXPECT_EQ(r.hi, 100);
    const ParameterRange own{1, -2, 2};
    EXPECT_EQ(SearchableRange(own, line).hi, 2);
}

}  // namespace
