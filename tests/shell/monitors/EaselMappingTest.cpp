// The canvas's coordinate arithmetic: the 16-bit clamp, rounding, mappings and zoom.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/monitors/core/EaselMapping.h"

using namespace monitors;

namespace {
// A canvas of a fixed device rectangle.
class FixedCanvas : public EaselMapping {
public:
    explicit FixedCanvas(DeviceRect r) : rect_(r) {}
    // Stands in for a real drawing surface: the mapping code asks this override for the device
    // size, so the arithmetic can be tested without a window.
    DeviceRect DeviceBounds() const override { return rect_; }
    DeviceRect rect_;
};
}  // namespace

TEST(EaselMapping, ClampKeepsDeviceCoordinatesInSixteenBits)
{
    FixedCanvas c({0, 0, 100, 100});
    c.drawing = true;
    ASSERT_TRUE(c.SetDeviceMapping());  // logical = world
    struct Case {
        double x, y;
        double ex, ey;
        bool ok;
    };
    // An overlong point is pulled back along its direction from the origin to radius 32767, not
    // cut per axis: (100000, 100000) lies at 45 degrees and gives 32767 * 0.7071, rounded to
    // 23170, on both axes.
    const double d = std::round(32767 * std::cos(M_PI / 4));
    for (const Case& k :
         {Case{0.3, 40000, 0, 32767, false}, Case{100000, 100000, d, d, false}, Case{0.3, -5.5, 0, -6, true},
          Case{40000, 0.2, 32767, 0, false}, Case{-100000, 100000, -d, d, false}, Case{12.4, -7.6, 12, -8, true}}) {
        double x = k.x, y = k.y;
        // The call overwrites x and y with the result, hence the copies and the message built from
        // k. It returns false when the point had to be shortened, yet still leaves usable
        // coordinates.
        EXPECT_EQ(c.WorldToDevice(x, y), k.ok) << k.x << "," << k.y;
        EXPECT_EQ(x, k.ex);
        EXPECT_EQ(y, k.ey);
    }
}

TEST(EaselMapping, RoundsHalvesAwayFromZero)
{
    EXPECT_EQ(RoundDevice(-2.3), -2);
    EXPECT_EQ(RoundDevice(-2.5), -3);
    EXPECT_EQ(RoundDevice(2.5), 3);
    EXPECT_EQ(LimitedLength(2.5), 2);  // only fractions above one half go up
    // The sign is dropped before rounding, because a length has none.
    EXPECT_EQ(LimitedLength(-2.6), 3);
    EXPECT_EQ(LimitedLength(1e300), 2147483647.0);
}

TEST(EaselMapping, DegenerateWorldIsRefusedAndLeavesTheCanvasUnmapped)
{
    FixedCanvas c({0, 0, 200, 100});
    EXPECT_FALSE(c.SetWorld(0, 0, 1, 1));  // not drawing
    c.drawing = true;
    // A zero-width world would leave no finite scale, so the call fails even while drawing.
    EXPECT_FALSE(c.SetWorld(0, 0, 0, 1));
    EXPECT_FALSE(c.mapped);
    EXPECT_EQ(c.WorldHeight(), 0);
    EXPECT_FALSE(c.Zoom(0, 0, 1, 1));  // no mapping
    ASSERT_TRUE(c.SetDeviceMapping());
    EXPECT_FALSE(c.Zoom(0, 0, 1, 1));  // a context in text mode does not zoom
}

TEST(EaselMapping, IsotropicWorldAndFlippedPixels)
{
    FixedCanvas c({0, 0, 200, 100});
    c.drawing = true;
    // Returns the top that gives both axes one scale: a width of 1 takes 200 pixels, so the 100
    // pixels of height hold 0.5.
    EXPECT_DOUBLE_EQ(c.SetWorldIsotropic(0, 0, 1), 0.5);
    ASSERT_TRUE(c.SetWorld(0, 0, 1, 0.5));
    double px, py, x = 1, y = 0.5;
    ASSERT_TRUE(c.WorldToDevice(x, y));
    // Takes the output of WorldToDevice, not world coordinates, so the two calls must run in this
    // order.
    c.LogicalToPixel(x, y, px, py);
    EXPECT_EQ(px, 200);
    EXPECT_EQ(py, 0);  // the world's top is the image's first row
    x = 0;
    y = 0;
    c.WorldToDevice(x, y);
    c.LogicalToPixel(x, y, px, py);
    EXPECT_EQ(py, 100);
}

TEST(EaselMapping, ZoomMapsItsWindowOntoTheViewport)
{
    FixedCanvas c({0, 0, 200, 100});
    c.drawing = true;
    ASSERT_TRUE(c.SetWorld(0, 0, 1, 0.5));
    // Viewport edges are in world units at 200 pixels per unit: 0.25 * 200 = 50 and 0.75 * 200 =
    // 150.
    c.SetViewport(0.25, 0.125, 0.75, 0.375);  // pixels 50..150 x 25..75
    ASSERT_TRUE(c.Zoom(10, -1, 20, 1));
    // x and y are taken by value, so the in-place conversion stays inside the lambda.
    auto pixel = [&](double x, double y) {
        double px, py;
        c.WorldToDevice(x, y);
        c.LogicalToPixel(x, y, px, py);
        return std::pair{px, py};
    };
    EXPECT_EQ(pixel(10, -1), std::pair(50.0, 75.0));
    EXPECT_EQ(pixel(20, 1), std::pair(150.0, 25.0));
    EXPECT_EQ(pixel(15, 0), std::pair(100.0, 50.0));
    // Drops the zoom window and its viewport: the world's top right corner is again the canvas
    // corner (200, 0).
    c.ResetZoom();
    EXPECT_EQ(pixel(1, 0.5), std::pair(200.0, 0.0));
}

TEST(EaselMapping, OutputTargetSetsScaleAndMonochrome)
{
    FixedCanvas c({0, 0, 10, 10});
    EaselOutputTarget t;
    t.left = 5;
    t.top = 6;
    t.right = 105;
    t.bottom = 206;
    t.printing = 1;
    t.dpiY = 600;
    c.SetOutputTarget(t, 96);
    EXPECT_TRUE(EaselMapping::MonochromeOutput());
    // 600 dpi of the target over the 96 passed in.
    EXPECT_DOUBLE_EQ(c.deviceScale, 6.25);
    // The draw rectangle now comes from the target, not from the 10 by 10 canvas.
    const DeviceRect r = c.GetDrawRect();
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.bottom, 206);
    // The monochrome flag is read through the class, not one canvas, so a target left set would
    // carry over into later tests.
    c.ClearOutputTarget();
    EXPECT_FALSE(EaselMapping::MonochromeOutput());
    EXPECT_FALSE(c.targetSet);
}

TEST(EaselMapping, OtherMappingKindsComputeDeviceCoordinatesThemselves)
{
    FixedCanvas c({10, 20, 210, 120});
    EaselOutputTarget t;
    t.left = 10;
    t.top = 20;
    t.right = 210;
    t.bottom = 120;
    t.mappingKind = 1;  // y up, device origin at the bottom left
    c.SetOutputTarget(t, 96);
    c.drawing = true;
    ASSERT_TRUE(c.SetWorld(0, 0, 2, 1));
    double x = 0, y = 0;
    c.WorldToDevice(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 120);
    x = 2;
    y = 1;
    c.WorldToDevice(x, y);
    EXPECT_EQ(x, 210);
    EXPECT_EQ(y, 20);
    // The inverse at 100 pixels per unit, measured up from the bottom edge: (120 - 70) / 100.
    EXPECT_DOUBLE_EQ(c.DeviceToWorldY(70), 0.5);
    // any other kind: y down from the top left
    FixedCanvas down({0, 0, 100, 100});
    t = {};
    t.right = 100;
    t.bottom = 100;
    t.mappingKind = 2;
    down.SetOutputTarget(t, 96);
    down.drawing = true;
    ASSERT_TRUE(down.SetWorld(0, 0, 1, 1));
    x = 0.25;
    y = 0.75;
    down.WorldToDevice(x, y);
    EXPECT_EQ(x, 25);
    EXPECT_EQ(y, 75);
    // a zoom maps its window onto the current area
    ASSERT_TRUE(down.Zoom(0, 0, 10, 10));
    x = 5;
    y = 5;
    down.WorldToDevice(x, y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 50);
    down.ClearOutputTarget();
    c.ClearOutputTarget();
}
