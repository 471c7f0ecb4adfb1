// The arithmetic of the view's navigation: zoom, pan, fit and the orientations, against hand-worked windows
// and closed-form rotations; and the scale of screen-sized drawings as the view turns, zooms or looks in
// perspective.
#include <gtest/gtest.h>

#include <Qt>

#include <osg/Viewport>
#include <osgUtil/CullVisitor>

#include <cmath>

#include "graphics/KeyboardLayout.h"
#include "graphics/SceneNodes.h"
#include "graphics/SceneViewSettings.h"
#include "graphics/ViewportNavigation.h"

using namespace Mekvora::Graphics;

namespace {

void expectWindow(const OrthoWindow& w, double l, double r, double b, double t, double tol = 1e-4)
{
    EXPECT_NEAR(w.left, l, tol);
    EXPECT_NEAR(w.right, r, tol);
    EXPECT_NEAR(w.bottom, b, tol);
    EXPECT_NEAR(w.top, t, tol);
}

void expectQuat(const osg::Quat& q, double x, double y, double z, double w, double tol = 1e-12)
{
    EXPECT_NEAR(q.x(), x, tol);
    EXPECT_NEAR(q.y(), y, tol);
    EXPECT_NEAR(q.z(), z, tol);
    EXPECT_NEAR(q.w(), w, tol);
}

}  // namespace

TEST(ViewportNavigation, ZoomAboutTheCentreAndAboutAWidgetPosition)
{
    OrthoWindow centre{-1, 1, -1, 1};
    ASSERT_TRUE(ZoomWindow(centre, false, 1.5));
    expectWindow(centre, -0.6667, 0.6667, -0.6667, 0.6667);

    // At the widget's centre the same as about the window's centre.
    OrthoWindow at_middle{-1, 1, -1, 1};
    ASSERT_TRUE(ZoomWindowAt(at_middle, false, 50, 50, 100, 100, 1.5));
    expectWindow(at_middle, -0.6667, 0.6667, -0.6667, 0.6667);

    // At the top-left corner that corner stays: (-1, 1/3) x (-1/3, 1).
    OrthoWindow corner{-1, 1, -1, 1};
    ASSERT_TRUE(ZoomWindowAt(corner, false, 0, 0, 100, 100, 1.5));
    expectWindow(corner, -1, 0.3333, -0.3333, 1);

    // Zooming out then in by the same factor returns the window.
    OrthoWindow there_and_back{-3, 5, 2, 4};
    ASSERT_TRUE(ZoomWindowAt(there_and_back, true, 30, 70, 200, 100, std::pow(1.01, 10)));
    ASSERT_TRUE(ZoomWindowAt(there_and_back, false, 30, 70, 200, 100, std::pow(1.01, 10)));
    expectWindow(there_and_back, -3, 5, 2, 4, 1e-12);
}

TEST(ViewportNavigation, ZoomsBeyondTheSizeLimitsChangeNothing)
{
    struct Case {
        OrthoWindow window;
        bool out;
        double factor;
        bool applied;
    } cases[] = {
        {{0, 2e-4, 0, 1}, false, 2.0, false},   // width would be exactly 1e-4
        {{0, 2.2e-4, 0, 1}, false, 2.0, true},  // 1.1e-4 is allowed
        {{0, 50000, 0, 1}, true, 2.0, false},   // 100000 exactly
        {{0, 1, 0, 60000}, true, 1.5, true},    // 90000
        {{0, 1, 0, 1}, false, 1e5, false},
    };
    for (const Case& c : cases) {
        OrthoWindow a = c.window, b = c.window;
        EXPECT_EQ(ZoomWindow(a, c.out, c.factor), c.applied);
        EXPECT_EQ(ZoomWindowAt(b, c.out, 10, 10, 100, 100, c.factor), c.applied);
        if (!c.applied) {
            expectWindow(a, c.window.left, c.window.right, c.window.bottom, c.window.top, 0);
            expectWindow(b, c.window.left, c.window.right, c.window.bottom, c.window.top, 0);
        }
    }
}

TEST(ViewportNavigation, ZoomToARectangleKeepsTheAspectAndTheLimits)
{
    OrthoWindow square{-1, 1, -1, 1};
    ASSERT_TRUE(ZoomWindowToRect(square, false, 25, 25, 75, 75, 100, 100));
    expectWindow(square, -0.5, 0.5, -0.5, 0.5, 1e-12);

    // A flat rectangle in the top-left quarter: (-1, 0) x (0.5, 1), then widened in height to the square
    // widget: (-1, 0) x (0.25, 1.25).
    OrthoWindow flat{-1, 1, -1, 1};
    ASSERT_TRUE(ZoomWindowToRect(flat, false, 0, 0, 50, 25, 100, 100));
    expectWindow(flat, -1, 0, 0.25, 1.25, 1e-12);

    // Zooming out of the middle half moves each edge out by the margin's share: (-1.5, 1.5)².
    OrthoWindow out{-1, 1, -1, 1};
    ASSERT_TRUE(ZoomWindowToRect(out, true, 25, 25, 75, 75, 100, 100));
    expectWindow(out, -1.5, 1.5, -1.5, 1.5, 1e-12);

    // A rectangle without width is widened to the aspect: the square of its height, (-1.2, -0.4) x (0, 0.8).
    OrthoWindow line{-1, 1, -1, 1};
    ASSERT_TRUE(ZoomWindowToRect(line, false, 10, 10, 10, 50, 100, 100));
    expectWindow(line, -1.2, -0.4, 0, 0.8, 1e-12);
    // A point, or a rectangle too small, would leave a window no zoom recovers from: refused.
    OrthoWindow point{-1, 1, -1, 1};
    EXPECT_FALSE(ZoomWindowToRect(point, false, 10, 10, 10, 10, 100, 100));
    expectWindow(point, -1, 1, -1, 1, 0);
    OrthoWindow tiny{-1e-4, 1e-4, -1e-4, 1e-4};
    EXPECT_FALSE(ZoomWindowToRect(tiny, false, 0, 0, 10, 10, 100, 100));
    expectWindow(tiny, -1e-4, 1e-4, -1e-4, 1e-4, 0);
}

TEST(ViewportNavigation, PanMovesTheImageWithTheMouse)
{
    OrthoWindow w{-1, 1, -1, 1};
    PanWindowByPixels(w, 50, 0, 200, 200);  // a quarter of the width to the right
    expectWindow(w, -1.5, 0.5, -1, 1, 1e-12);
    PanWindowByPixels(w, 0, 100, 200, 200);  // half the height down
    expectWindow(w, -1.5, 0.5, 0, 2, 1e-12);
    PanWindow(w, 0.5, -2);
    expectWindow(w, -2, 0, 2, 4, 1e-12);
}

TEST(ViewportNavigation, FitWindowsOfBoxes)
{
    // Points (0,0,0), (1,0,0), (0,2,0) in the front view of an 800 x 600 widget.
    expectWindow(FitWindow(true, 0.5, 1, 1, 2, 0, 800.0 / 600.0), -0.96667, 1.96667, -0.1, 2.1);
    // Empty scene, 2:1 widget.
    expectWindow(FitWindow(false, 7, 7, 0, 0, 0, 2), -1, 1, -0.5, 0.5, 1e-12);
    // A single point: a 1 x 1 window around it.
    expectWindow(FitWindow(true, 3, -2, 0, 0, 0, 1), 2.5, 3.5, -2.5, -1.5, 1e-12);
    // 10 wide and flat: W = 11, H = 0.0011, then the aspect 1 gives 11 x 11.
    expectWindow(FitWindow(true, 0, 0, 10, 0, 0, 1), -5.5, 5.5, -5.5, 5.5, 1e-6);
}

TEST(ViewportNavigation, AspectOnResize)
{
    OrthoWindow wide{-1, 1, -1, 1};
    AdjustWindowToAspect(wide, 200, 100);
    expectWindow(wide, -2, 2, -1, 1, 1e-12);
    OrthoWindow tall{-1, 1, -1, 1};
    AdjustWindowToAspect(tall, 100, 400);
    expectWindow(tall, -1, 1, -4, 4, 1e-12);
}

TEST(ViewportNavigation, RotationsByPixelsAndStandardViews)
{
    // A drag over the full height: 3 rad about the screen's horizontal axis.
    expectQuat(RotatedByPixels(osg::Quat(), 0, 480, 640, 480), std::sin(1.5), 0, 0, std::cos(1.5));
    // Over the full width: 3 rad about the vertical.
    expectQuat(RotatedByPixels(osg::Quat(), 640, 0, 640, 480), 0, std::sin(1.5), 0, std::cos(1.5));

    expectQuat(ProjectionRotation(Front), 0, 0, 0, 1);
    expectQuat(ProjectionRotation(Back), 0, 1, 0, 0, 1e-12);
    expectQuat(ProjectionRotation(42), 0, 0, 0, 1);
    // Top: the world's +Y points at the viewer (eye +z).
    const osg::Vec3d up = ProjectionRotation(Top) * osg::Vec3d(0, 1, 0);
    EXPECT_NEAR(up.z(), 1, 1e-12);
    // Isometric: (1,1,1)/sqrt(3) points at the viewer; world Y stays in the screen's vertical plane, with
    // eye components (0, sqrt(2/3), 1/sqrt(3)).
    const osg::Quat iso = ProjectionRotation(Isometric);
    const osg::Vec3d diagonal = iso * (osg::Vec3d(1, 1, 1) / std::sqrt(3.0));
    EXPECT_NEAR(diagonal.x(), 0, 1e-12);
    EXPECT_NEAR(diagonal.y(), 0, 1e-12);
    EXPECT_NEAR(diagonal.z(), 1, 1e-12);
    const osg::Vec3d y = iso * osg::Vec3d(0, 1, 0);
    EXPECT_NEAR(y.x(), 0, 1e-12);
    EXPECT_NEAR(y.y(), std::sqrt(2.0 / 3.0), 1e-12);
    EXPECT_NEAR(y.z(), 1 / std::sqrt(3.0), 1e-12);
}

namespace {

// The view matrix of a view turned by rotation about the point centre, the eye one unit in front of it (as the
// 3-D view sets it).
osg::Matrixd ViewMatrix(const osg::Quat& rotation, const osg::Vec3d& centre)
{
    return osg::Matrixd::translate(-centre) * osg::Matrixd::rotate(rotation) * osg::Matrixd::translate(0, 0, -1);
}

// The transform's scale after a cull of a w x h view under projection and view.
double CulledScale(const Nodes::ScreenScaleTransform& t, const osg::Matrixd& projection, const osg::Matrixd& view,
                   int w, int h)
{
    osg::ref_ptr<osgUtil::CullVisitor> cull = new osgUtil::CullVisitor;
    osg::ref_ptr<osg::Viewport> viewport = new osg::Viewport(0, 0, w, h);
    cull->pushViewport(viewport.get());
    cull->pushProjectionMatrix(new osg::RefMatrix(projection));
    cull->pushModelViewMatrix(new osg::RefMatrix(view), osg::Transform::ABSOLUTE_RF);
    t.compute_scale(cull.get());
    cull->popModelViewMatrix();
    cull->popProjectionMatrix();
    cull->popViewport();
    return t.scale;
}

}  // namespace

TEST(ScreenScaleTransform, AnOrthographicViewTurnedKeepsTheScaleToTheLastBitAZoomChangesIt)
{
    // 800 x 400 pixels over 10 x 5 units: 80 pixels a unit. A sphere of radius 0.48 * scale measures 20 pixels
    // across when 2 * 0.48 * scale * 80 = 20.
    osg::ref_ptr<Nodes::ScreenScaleTransform> t = new Nodes::ScreenScaleTransform(20, 0);
    t->setMatrix(osg::Matrixd::translate(1.3, -0.7, 0.4));
    const osg::Vec3d centre(0.2, 0.1, -0.3);
    const osg::Matrixd ortho = osg::Matrixd::ortho(-5, 5, -2.5, 2.5, -100, 100);
    osg::Quat rotation = ProjectionRotation(Isometric);
    const double first = CulledScale(*t, ortho, ViewMatrix(rotation, centre), 800, 400);
    EXPECT_NEAR(first, 20.0 / (0.96 * 80), 1e-6);
    // A drag of many small steps: the size on the screen stays, and so does the scale, bit for bit.
    for (int step = 0; step < 200; ++step) {
        rotation = RotatedByPixels(rotation, 4 + step % 3, 3 - step % 5, 800, 400);
        const double turned = CulledScale(*t, ortho, ViewMatrix(rotation, centre), 800, 400);
        ASSERT_EQ(turned, first) << "after step " << step;
    }
    // Zoomed in by 1.25: 100 pixels a unit.
    const osg::Matrixd zoomed = osg::Matrixd::ortho(-4, 4, -2, 2, -100, 100);
    EXPECT_NEAR(CulledScale(*t, zoomed, ViewMatrix(rotation, centre), 800, 400), 20.0 / (0.96 * 100), 1e-6);
}

TEST(ScreenScaleTransform, InAPerspectiveViewTheScaleFollowsTheDepthOfATurn)
{
    // Under a perspective projection the size of a thing on the screen goes as one over its distance along the
    // line of sight, so a screen-sized thing's scale goes as that distance.
    osg::ref_ptr<Nodes::ScreenScaleTransform> t = new Nodes::ScreenScaleTransform(20, 0);
    const osg::Vec3d at(0.3, -0.2, 0.1);
    t->setMatrix(osg::Matrixd::translate(at));
    const osg::Matrixd perspective = osg::Matrixd::perspective(60, 2, 0.1, 100);
    osg::Quat rotation;
    const osg::Matrixd view0 = ViewMatrix(rotation, osg::Vec3d());
    const double scale0 = CulledScale(*t, perspective, view0, 800, 400);
    const double depth0 = -(at * view0).z();
    for (int step = 0; step < 10; ++step) {
        rotation = RotatedByPixels(rotation, 4, 3, 800, 400);
        const osg::Matrixd view = ViewMatrix(rotation, osg::Vec3d());
        const double depth = -(at * view).z();
        ASSERT_GT(std::abs(depth - depth0), 1e-3);
        EXPECT_NEAR(CulledScale(*t, perspective, view, 800, 400) / scale0, depth / depth0, 1e-6) << step;
    }
}

TEST(ViewportNavigation, SnapToTheClosestAxisAlignedOrientation)
{
    // Ten degrees about the vertical from the front view returns to the identity (entry 3).
    expectQuat(ClosestAxisAlignedRotation(RotatedBy(osg::Quat(), osg::DegreesToRadians(10.0), {0, 1, 0})), 0, 0, 0, 1);
    // 80 degrees about the vertical: the quarter turn (0, s, 0, s).
    const double s = std::sqrt(0.5);
    expectQuat(ClosestAxisAlignedRotation(osg::Quat(osg::DegreesToRadians(80.0), osg::Vec3d(0, 1, 0))), 0, s, 0, s);
    // A quaternion and its negative are the same orientation: the same entry.
    const osg::Quat q(osg::DegreesToRadians(100.0), osg::Vec3d(1, 0, 0));
    const osg::Quat snapped = ClosestAxisAlignedRotation(q);
    const osg::Quat snapped_negative = ClosestAxisAlignedRotation(osg::Quat(-q.x(), -q.y(), -q.z(), -q.w()));
    EXPECT_EQ(snapped.asVec4(), snapped_negative.asVec4());
    expectQuat(snapped, s, 0, 0, s);
    // Every table entry has unit length and is its own snap.
    for (int i = 0; i < 24; ++i) {
        EXPECT_NEAR(AxisAlignedRotations()[i].length(), 1, 1e-15) << i;
        EXPECT_EQ(ClosestAxisAlignedRotation(AxisAlignedRotations()[i]).asVec4(), AxisAlignedRotations()[i].asVec4())
            << i;
    }
    // A degenerate rotation normalises to the identity.
    expectQuat(NormalisedRotation(osg::Quat(0, 0, 0, 1e-13)), 0, 0, 0, 1);
}

TEST(ViewportNavigation, RussianLayoutKeysStandForTheLatinKeysOnTheSamePlace)
{
    EXPECT_EQ(LatinKeyOnSamePlace(0x0410), Qt::Key_F);  // А
    EXPECT_EQ(LatinKeyOnSamePlace(0x0415), Qt::Key_T);  // Е
    EXPECT_EQ(LatinKeyOnSamePlace(0x041A), Qt::Key_R);  // К
    EXPECT_EQ(LatinKeyOnSamePlace(0x042B), Qt::Key_S);  // Ы
    EXPECT_EQ(LatinKeyOnSamePlace(0x042F), Qt::Key_Z);  // Я
    EXPECT_EQ(LatinKeyOnSamePlace(Qt::Key_F), Qt::Key_F);
    EXPECT_EQ(LatinKeyOnSamePlace(Qt::Key_F2), Qt::Key_F2);
}

TEST(SceneViewSettings, ArrowFactorTraceAlphaAndFilterMasks)
{
    EXPECT_DOUBLE_EQ(ArrowSizeFactor(0), 0.5);
    EXPECT_DOUBLE_EQ(ArrowSizeFactor(50), 1.0);
    EXPECT_DOUBLE_EQ(ArrowSizeFactor(100), 1.5);
    EXPECT_FLOAT_EQ(TraceAlpha(0), 1.0f);
    // 1 - 0.5 (100^(50/99) - 1) / 99 = 0.953350...
    EXPECT_NEAR(TraceAlpha(50), 0.95335, 1e-5);
    EXPECT_FLOAT_EQ(TraceAlpha(99), 0.5f);
    EXPECT_FLOAT_EQ(TraceAlpha(-3), 1.0f);

    SceneViewSettings defaults;
    using Masks = std::array<std::uint32_t, 4>;
    EXPECT_EQ(FilterMasks(defaults, 0), (Masks{0xFFFFFFFFu, 0xFFFFFB6Fu, 0xFFFFFFFFu, 0xFFFFFFFFu}));
    EXPECT_EQ(FilterMasks(defaults, 1)[1], 0xFFFFF6DFu);
    defaults.filter_enabled = true;
    // Lines 0x8, surfaces 0x100 + 0x200, solids 0x800 + 0x1000, bodies 0xC000; assemblies and bodies in index 3.
    EXPECT_EQ(FilterMasks(defaults, 0), (Masks{0, 0xDB08u, 0, 7}));
    // Names and pictograms only with their images.
    SceneViewSettings joints;
    joints.filter_enabled = true;
    joints.joint_label = joints.joint_pictogram = true;
    joints.point_label = true;
    EXPECT_EQ(FilterMasks(joints, 1)[0], 0u);
    EXPECT_EQ(FilterMasks(joints, 1)[2], 0u);
    joints.joint_image = true;
    EXPECT_EQ(FilterMasks(joints, 1)[0], 0x400u);
    EXPECT_EQ(FilterMasks(joints, 1)[2], 0x1u);
    EXPECT_EQ(FilterMasks(joints, 1)[1] & 0x10000u, 0x10000u);
    // Solid style picks the other variant bits.
    EXPECT_EQ(FilterMasks(joints, 1)[1] & 0x1FFFu, 0x8u | 0x80u | 0x200u | 0x400u | 0x1000u);
}
