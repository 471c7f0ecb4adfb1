// Layout of the plot area and axis strips, strip hit tests and the clipping of curves to their box.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shell/monitors/core/DiagramGeometry.h"

using namespace monitors;

TEST(DiagramLayout, StripsStandLeftOfThePlotUntilTheyTakeHalfTheWidth)
{
    DiagramMargins m;
    PlotArea plot;
    std::vector<double> strips;
    // strip 0.01 + 0.05 + 0.01 + 5 x 0.019 = 0.165
    EXPECT_NEAR(AxisStripWidth(m, 5), 0.165, 1e-7);
    // two curves in a square: 2 x 0.165 + 0.01 = 0.34, the last curve's axis at the plot's left edge
    ASSERT_TRUE(LayoutDiagram(m, 1.0, 3, 5, true, plot, strips));
    EXPECT_NEAR(plot.left, 0.34, 1e-6);
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_NEAR(strips[0], 0.175, 1e-7);
    EXPECT_NEAR(strips[1], plot.left, 1e-6);
    EXPECT_NEAR(plot.bottom, 0.05 + 0.05 + 0.01 + 0.04 + 0.01, 1e-6);
    EXPECT_NEAR(plot.right, 0.95, 1e-6);
    EXPECT_NEAR(plot.top, 0.95, 1e-6);
    // five curves: 0.835 > 0.5, one common axis in one strip
    EXPECT_FALSE(LayoutDiagram(m, 1.0, 6, 5, true, plot, strips));
    EXPECT_NEAR(plot.left, 0.175, 1e-6);
    // a wide window (height 0.5): layoutUnit 0.5 halves every strip, three curves keep theirs
    EXPECT_TRUE(LayoutDiagram(m, 0.5, 4, 5, true, plot, strips));
    EXPECT_FLOAT_EQ(m.layoutUnit, 0.5f);
    EXPECT_FALSE(LayoutDiagram(m, 0.5, 2, 5, false, plot, strips));  // separate axes not allowed
}

TEST(DiagramLayout, AxisStripAtFindsStripsAndTheArgumentStrip)
{
    DiagramMargins m;
    PlotArea plot;
    std::vector<double> strips;
    ASSERT_TRUE(LayoutDiagram(m, 1.0, 3, 5, true, plot, strips));
    const double mid = (plot.bottom + plot.top) / 2;
    EXPECT_EQ(AxisStripAt(0.1, mid, true, strips, m, plot), 0);
    EXPECT_EQ(AxisStripAt(0.2, mid, true, strips, m, plot), 1);
    EXPECT_EQ(AxisStripAt(0.6, mid, true, strips, m, plot), -2);   // on the plot
    EXPECT_EQ(AxisStripAt(0.6, 0.1, true, strips, m, plot), -1);   // below it, above the bottom margin
    EXPECT_EQ(AxisStripAt(0.6, 0.02, true, strips, m, plot), -2);  // in the bottom margin
    EXPECT_EQ(AxisStripAt(0.2, mid, false, strips, m, plot), -2);  // only strip 0 without separate axes
}

namespace {
struct Recorder {
    std::vector<std::vector<std::pair<double, double>>> lines;
    std::vector<std::pair<double, double>> open;
    CurveClipper Make(const ClipBox& box)
    {
        return CurveClipper(
            box, [this](double x, double y) { open.emplace_back(x, y); },
            [this] {
                lines.push_back(open);
                open.clear();
            });
    }
};
}  // namespace

TEST(CurveClipper, LeavingAndComingBackMakesTwoPolylinesOnTheEdge)
{
    Recorder r;
    CurveClipper c = r.Make({0, 10, 0, 10});
    for (auto [x, y] : std::vector<std::pair<double, double>>{{1, 5}, {3, 5}, {5, 15}, {7, 5}, {9, 5}})
        c.Add(x, y);
    c.Finish();
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0], (std::vector<std::pair<double, double>>{{1, 5}, {3, 5}, {4, 10}}));
    EXPECT_EQ(r.lines[1], (std::vector<std::pair<double, double>>{{6, 10}, {7, 5}, {9, 5}}));
}

TEST(CurveClipper, CornerCutBothEndsOutsideAndOneSideSkipped)
{
    Recorder r;
    CurveClipper c = r.Make({0, 10, 0, 10});
    c.Add(-1, 8);   // outside left
    c.Add(3, 12);   // outside top: the segment cuts the corner from (0, 9) to (1, 10)
    c.Add(5, 14);   // above: same side as the last, skipped
    c.Add(20, 14);  // still above
    c.Finish();
    ASSERT_EQ(r.lines.size(), 1u);
    ASSERT_EQ(r.lines[0].size(), 2u);
    EXPECT_NEAR(r.lines[0][0].first, 0, 1e-12);
    EXPECT_NEAR(r.lines[0][0].second, 9, 1e-12);
    EXPECT_NEAR(r.lines[0][1].first, 1, 1e-12);
    EXPECT_NEAR(r.lines[0][1].second, 10, 1e-12);
}

TEST(CurveClipper, NonFiniteCellsBreakTheCurve)
{
    Recorder r;
    CurveClipper c = r.Make({0, 10, 0, 10});
    c.Add(1, 1);
    c.Add(2, 2);
    c.Add(3, std::nan(""));
    c.Add(4, 4);
    c.Add(5, INFINITY);
    c.Add(6, 6);
    c.Add(7, 7);
    c.Finish();
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0].size(), 2u);
    EXPECT_EQ(r.lines[1].size(), 1u);
    EXPECT_EQ(r.lines[2].size(), 2u);
}

TEST(ClipSegment, PolesAreClippedInDoubles)
{
    double x0 = 0, y0 = 5, x1 = 1e-300, y1 = 1e300;
    ASSERT_TRUE(ClipSegment({0, 10, 0, 10}, x0, y0, x1, y1));
    EXPECT_EQ(y1, 10);
    EXPECT_GE(x1, 0);
    EXPECT_LE(x1, 1e-299);
    double a = -5, b = -5, c = -1, d = -1;
    EXPECT_FALSE(ClipSegment({0, 10, 0, 10}, a, b, c, d));
}
