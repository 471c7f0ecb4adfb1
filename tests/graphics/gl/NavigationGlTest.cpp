// Navigation of a real 3-D view: fit, keys (only while the view has the focus, any keyboard layout), the
// temporary modes by key tap, key hold and middle-button drags, wheel zoom about the cursor and the rotation
// centre that keeps the image in place; a turn that leaves screen-sized drawings as they were drawn.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <filesystem>

#include <osg/Geode>
#include <osg/Geometry>

#include "graphics/BatchBin.h"
#include "graphics/CoordinateStatusBar.h"
#include "graphics/MergingGroup.h"
#include "graphics/SceneView.h"
#include "tests/graphics/gl/GlViews.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;

namespace {

// Three points (0,0,0), (1,0,0), (0,2,0) drawn as a triangle outline.
class ThreePointScene : public IScene {
public:
    ThreePointScene() : root_(new osg::Group)
    {
        osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array;
        points->push_back({0, 0, 0});
        points->push_back({1, 0, 0});
        points->push_back({0, 2, 0});
        osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
        geometry->setVertexArray(points.get());
        osg::ref_ptr<osg::Vec4Array> colors = new osg::Vec4Array;
        colors->push_back({0, 0, 0, 1});
        geometry->setColorArray(colors.get(), osg::Array::BIND_OVERALL);
        geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_LOOP, 0, 3));
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(geometry.get());
        root_->addChild(geode.get());
    }
    osg::Node* root() override { return root_.get(); }
    std::unique_ptr<ISceneInteractor> create_interactor(const ViewportSettings&) override
    {
        return std::make_unique<NullSceneInteractor>();
    }

private:
    osg::ref_ptr<osg::Group> root_;
};

class NavigationGlTest : public FrameFixture {
protected:
    void SetUp() override
    {
        startQt();
        ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
        view = std::make_unique<SceneView>(&scene, "navigation");
        view->resize(800, 600);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        viewport = view->viewport();
        ASSERT_NE(viewport, nullptr);
        for (int i = 0; i < 50 && !viewport->isValid(); ++i)
            QTest::qWait(20);
        QApplication::processEvents();
        // The window's tool bar and status bar take their share: the drawing area is what is sized.
        view->resize(view->size() - viewport->size() + QSize(800, 600));
        QApplication::processEvents();
        ASSERT_EQ(viewport->size(), QSize(800, 600));
        view->activateWindow();
        viewport->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        view.reset();
        QApplication::processEvents();
        FrameFixture::TearDown();
    }

    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, pos, viewport->mapToGlobal(pos), button, buttons, modifiers);
        QApplication::sendEvent(viewport, &event);
    }
    void drag(QPointF from, QPointF to, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, from, button, button, modifiers);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button, modifiers);
        mouse(QEvent::MouseMove, to, Qt::NoButton, button, modifiers);
        mouse(QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
    }
    void key(QEvent::Type type, int code, const QString& text = {}, Qt::KeyboardModifiers modifiers = {})
    {
        QKeyEvent event(type, code, modifiers, text);
        QApplication::sendEvent(viewport, &event);
    }
    void tap(int code, const QString& text = {})
    {
        key(QEvent::KeyPress, code, text);
        key(QEvent::KeyRelease, code, text);
    }

    ThreePointScene scene;
    std::unique_ptr<SceneView> view;
    OSGViewport* viewport = nullptr;
};

void expectWindow(const OrthoWindow& w, double l, double r, double b, double t, double tol = 1e-4)
{
    EXPECT_NEAR(w.left, l, tol);
    EXPECT_NEAR(w.right, r, tol);
    EXPECT_NEAR(w.bottom, b, tol);
    EXPECT_NEAR(w.top, t, tol);
}

}  // namespace

TEST_F(NavigationGlTest, FitFramesThePointsAndTheCornerStaysBackground)
{
    viewport->fit_in();
    expectWindow(viewport->window(), -0.96667, 1.96667, -0.1, 2.1);
    const QImage image = viewport->grabFramebuffer();
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.pixel(799, 599) & 0xFFFFFF, 0xFFFFFFu);
    // The drawn point (1,0,0) lies at its projected place: some dark pixel within 2 px of it.
    const QPointF p = viewport->project({1, 0, 0});
    bool dark = false;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint q(int(p.x()) + dx, int(p.y()) + dy);
            if (image.rect().contains(q) && qGray(image.pixel(q)) < 128)
                dark = true;
        }
    EXPECT_TRUE(dark);
}

TEST_F(NavigationGlTest, FitKeyWorksOnlyForTheFocusedViewAndWithTheRussianLayout)
{
    viewport->fit_in();
    const OrthoWindow fitted = viewport->window();
    viewport->zoom(false, 2);
    tap(Qt::Key_F, "f");
    expectWindow(viewport->window(), fitted.left, fitted.right, fitted.bottom, fitted.top, 1e-9);

    viewport->zoom(false, 2);
    tap(0x0410, QString::fromUtf8("а"));  // the same key with the Russian layout on
    expectWindow(viewport->window(), fitted.left, fitted.right, fitted.bottom, fitted.top, 1e-9);

    // Typing "f", "t", "z" into a field of another window leaves the camera and the mode alone.
    viewport->zoom(false, 2);
    const OrthoWindow zoomed = viewport->window();
    QLineEdit field;
    field.show();
    field.setFocus();
    QTest::keyClicks(&field, "ftz");
    EXPECT_EQ(field.text(), QStringLiteral("ftz"));
    expectWindow(viewport->window(), zoomed.left, zoomed.right, zoomed.bottom, zoomed.top, 0);
    EXPECT_EQ(view->mode_manager()->current_index(), SceneView::SelectSingle);
}

TEST_F(NavigationGlTest, ProjectionKeysSetTheStandardViews)
{
    key(QEvent::KeyPress, Qt::Key_I, "I", Qt::ShiftModifier);
    const osg::Quat first = viewport->rotation();
    key(QEvent::KeyPress, Qt::Key_I, "I", Qt::ShiftModifier);
    EXPECT_EQ(viewport->rotation().asVec4(), first.asVec4());
    EXPECT_EQ(first.asVec4(), ProjectionRotation(Isometric).asVec4());
    view->action("action_Projection_Top")->trigger();
    EXPECT_EQ(viewport->rotation().asVec4(), ProjectionRotation(Top).asVec4());
}

TEST_F(NavigationGlTest, ATappedModeKeyLastsOneDragAHeldKeyLastsUntilReleased)
{
    auto* modes = view->mode_manager();
    viewport->fit_in();
    OrthoWindow before = viewport->window();
    tap(Qt::Key_T, "t");
    EXPECT_EQ(modes->current_index(), SceneView::Pan);
    drag({400, 300}, {480, 300});
    // 80 px of 800 moves the image a tenth of the window width to the right.
    const double shift = before.width() * 80 / 800;
    expectWindow(viewport->window(), before.left - shift, before.right - shift, before.bottom, before.top, 1e-9);
    EXPECT_EQ(modes->current_index(), SceneView::SelectSingle);

    // Z held over two drags: still zooming after both; released, the next drag ends the mode.
    key(QEvent::KeyPress, Qt::Key_Z, "z");
    EXPECT_EQ(modes->current_index(), SceneView::Zoom);
    before = viewport->window();
    drag({200, 150}, {200, 160});  // 10 px down: zoom in by 1.01^10 about (200, 150)
    drag({200, 150}, {200, 140});  // and back out
    expectWindow(viewport->window(), before.left, before.right, before.bottom, before.top, 1e-9);
    EXPECT_EQ(modes->current_index(), SceneView::Zoom);
    key(QEvent::KeyRelease, Qt::Key_Z, "z");
    EXPECT_EQ(modes->current_index(), SceneView::Zoom);
    drag({200, 150}, {200, 151});
    EXPECT_EQ(modes->current_index(), SceneView::SelectSingle);

    // R during a pan drag is swallowed and changes nothing.
    tap(Qt::Key_T, "t");
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    tap(Qt::Key_R, "r");
    EXPECT_EQ(modes->current_index(), SceneView::Pan);
    mouse(QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(modes->current_index(), SceneView::SelectSingle);

    // Escape leaves a temporary mode.
    tap(Qt::Key_S, "s");
    EXPECT_EQ(modes->current_index(), SceneView::ZoomBox);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(viewport, &escape);
    EXPECT_EQ(modes->current_index(), SceneView::SelectSingle);
}

TEST_F(NavigationGlTest, BoxZoomShowsTheRectangleAndTinyBoxesDoNothing)
{
    viewport->fit_in();
    const OrthoWindow before = viewport->window();
    tap(Qt::Key_S, "s");
    drag({200, 150}, {600, 450});  // the middle half of the 4:3 widget
    const double cx = (before.left + before.right) / 2, cy = (before.bottom + before.top) / 2;
    expectWindow(viewport->window(), cx - before.width() / 4, cx + before.width() / 4, cy - before.height() / 4,
                 cy + before.height() / 4, 1e-9);
    EXPECT_EQ(view->mode_manager()->current_index(), SceneView::SelectSingle);

    const OrthoWindow zoomed = viewport->window();
    tap(Qt::Key_S, "s");
    drag({300, 300}, {300.4, 500});
    expectWindow(viewport->window(), zoomed.left, zoomed.right, zoomed.bottom, zoomed.top, 0);
    EXPECT_EQ(view->mode_manager()->current_index(), SceneView::SelectSingle);
}

TEST_F(NavigationGlTest, WheelZoomsAboutTheCursor)
{
    viewport->fit_in();
    const OrthoWindow before = viewport->window();
    const QPointF at(200, 450);
    const double u = at.x() / 800, v = 1 - at.y() / 600;
    const double ax = before.left + u * before.width(), ay = before.bottom + v * before.height();
    QWheelEvent in(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &in);
    const OrthoWindow after = viewport->window();
    EXPECT_NEAR(after.width(), before.width() / 1.5, 1e-9);
    EXPECT_NEAR(after.left + u * after.width(), ax, 1e-9);
    EXPECT_NEAR(after.bottom + v * after.height(), ay, 1e-9);
    QWheelEvent out(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &out);
    expectWindow(viewport->window(), before.left, before.right, before.bottom, before.top, 1e-9);
}

TEST_F(NavigationGlTest, MiddleDragsPanWithCtrlAndRotateAboutThePointUnderTheCursorWithout)
{
    auto* modes = view->mode_manager();
    viewport->fit_in();
    const OrthoWindow before = viewport->window();
    drag({400, 300}, {400, 360}, Qt::MiddleButton, Qt::ControlModifier);
    const double shift = before.height() * 60 / 600;
    expectWindow(viewport->window(), before.left, before.right, before.bottom + shift, before.top + shift, 1e-9);
    EXPECT_EQ(modes->current_index(), SceneView::SelectSingle);

    // Ctrl let go before the middle button: the release still ends the drag, and later moves do nothing.
    mouse(QEvent::MouseButtonPress, {400, 300}, Qt::MiddleButton, Qt::MiddleButton, Qt::ControlModifier);
    mouse(QEvent::MouseMove, {420, 300}, Qt::NoButton, Qt::MiddleButton, Qt::ControlModifier);
    mouse(QEvent::MouseButtonRelease, {420, 300}, Qt::MiddleButton, Qt::NoButton, Qt::NoModifier);
    const OrthoWindow released = viewport->window();
    mouse(QEvent::MouseMove, {600, 500}, Qt::NoButton, Qt::NoButton);
    expectWindow(viewport->window(), released.left, released.right, released.bottom, released.top, 0);
    EXPECT_EQ(modes->current_index(), SceneView::SelectSingle);
    EXPECT_FALSE(modes->current()->busy);

    // Without a modifier: the rotate-around-cursor mode for the drag, then back to single selection; the
    // point under the press stays under it while the view turns.
    const QPointF press(300, 200);
    const osg::Vec3d pivot = viewport->point_on_view_plane(press);
    mouse(QEvent::MouseButtonPress, press, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(modes->current_index(), SceneView::RotateAroundCursor);
    mouse(QEvent::MouseMove, press + QPointF(40, 25), Qt::NoButton, Qt::MiddleButton);
    const QPointF still = viewport->project(pivot);
    EXPECT_NEAR(still.x(), press.x(), 1e-6);
    EXPECT_NEAR(still.y(), press.y(), 1e-6);
    const osg::Quat turned = viewport->rotation();
    EXPECT_NE(turned.asVec4(), osg::Quat().asVec4());
    mouse(QEvent::MouseButtonRelease, press + QPointF(40, 25), Qt::MiddleButton, Qt::NoButton);
    EXPECT_EQ(modes->current_index(), SceneView::SelectSingle);
    // The centre went back to the frame's origin without moving the image.
    EXPECT_EQ(viewport->center(), osg::Vec3d(0, 0, 0));
    const QPointF after = viewport->project(pivot);
    EXPECT_NEAR(after.x(), press.x(), 1e-6);
    EXPECT_NEAR(after.y(), press.y(), 1e-6);

    // A middle double click snaps to the closest axis-aligned orientation.
    mouse(QEvent::MouseButtonDblClick, press, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(viewport->rotation().asVec4(), ClosestAxisAlignedRotation(turned).asVec4());
}

TEST_F(NavigationGlTest, CopyImagePutsThePictureOfTheViewsSizeOnTheClipboard)
{
    viewport->fit_in();
    QGuiApplication::clipboard()->clear();
    view->action("action_CopyImage")->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), viewport->size());
    // The top row is the top of the view: the drawn point (0,2,0) is in the upper part of the copy.
    const QPointF top = viewport->project({0, 2, 0});
    bool dark = false;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint q(int(top.x()) + dx, int(top.y()) + dy);
            dark |= copied.rect().contains(q) && qGray(copied.pixel(q)) < 128;
        }
    EXPECT_TRUE(dark);
}

TEST_F(NavigationGlTest, TheStatusBarShowsTheCursorPointRelativeToTheChosenFrame)
{
    view->action("action_Statusbar")->trigger();
    QApplication::processEvents();
    CS_StatusBar* bar = view->status_bar();
    ASSERT_TRUE(bar->isVisible());
    viewport->fit_in();
    const QPointF at = viewport->project({1, 0, 0});
    mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    EXPECT_NEAR(bar->value_text(0).toDouble(), 1, 1e-4);
    EXPECT_NEAR(bar->value_text(1).toDouble(), 0, 1e-4);
    // In a frame moved to (1, 0, 0) and turned a quarter about Z, the same scene point is its origin.
    dmsPassport* node = reinterpret_cast<dmsPassport*>(0x1);  // only compared, never used
    bar->find_node = [&](const std::string& name) { return name == "model.n" ? node : nullptr; };
    bar->node_matrix = [](dmsPassport*, osg::Matrixd& m) {
        m = osg::Matrixd::rotate(osg::PI_2, osg::Vec3d(0, 0, 1)) * osg::Matrixd::translate(1, 0, 0);
        return true;
    };
    bar->select_node(QStringLiteral("model.n"));
    EXPECT_TRUE(viewport->cs_transform_enabled());
    viewport->fit_in();
    // The scene point (0, 2, 0) lies at (2, 1, 0) in the node's frame: local x along global y, local y along -x.
    const QPointF p = viewport->project({2, 1, 0});
    mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
    EXPECT_NEAR(bar->value_text(0).toDouble(), 2, 1e-4);
    EXPECT_NEAR(bar->value_text(1).toDouble(), 1, 1e-4);
    const QImage image = viewport->grabFramebuffer();
    bool dark = false;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint q(int(p.x()) + dx, int(p.y()) + dy);
            dark |= image.rect().contains(q) && qGray(image.pixel(q)) < 128;
        }
    EXPECT_TRUE(dark);
    bar->select_node(QString::fromLatin1(CS_StatusBar::kProjectFrame));
    EXPECT_FALSE(viewport->cs_transform_enabled());
}

TEST_F(NavigationGlTest, ANewViewShowsWireframesAndItsFilterAndDisplayModeSetTheMasks)
{
    using Masks = std::array<std::uint32_t, 4>;
    EXPECT_EQ(view->settings().traversal_masks, (Masks{0xFFFFFFFFu, 0xFFFFFB6Fu, 0xFFFFFFFFu, 0xFFFFFFFFu}));
    EXPECT_DOUBLE_EQ(view->settings().size_factors[1], 1.0);
    view->action("action_DisplayMode")->trigger();
    EXPECT_EQ(view->settings().traversal_masks[1], 0xFFFFF6DFu);
    view->action("action_DisplayMode")->trigger();
    view->action("action_Filter")->trigger();
    EXPECT_EQ(view->settings().traversal_masks, (Masks{0, 0xDB08u, 0, 7}));
    view->view_settings().arrow_size = 100;
    view->apply_settings();
    EXPECT_DOUBLE_EQ(view->settings().size_factors[1], 1.5);
    EXPECT_TRUE(view->action("action_Filter")->isChecked());
}

TEST_F(NavigationGlTest, ScreenshotsOfTheSevenProjections)
{
    const std::filesystem::path dir = [] {
        if (const char* review = std::getenv("MEKVORA_REVIEW_DIR"); review && *review)
            return std::filesystem::path(review);
        return std::filesystem::path(MEKVORA_SCREENS_DIR);
    }();
    std::filesystem::create_directories(dir);
    static const char* names[7] = {"front", "back", "left", "right", "top", "bottom", "isometric"};
    for (QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        view->resize(view->size() - viewport->size() + size);
        QApplication::processEvents();
        for (int v = 0; v < 7; ++v) {
            viewport->set_projection(v);
            viewport->fit_in();
            const QImage image = viewport->grabFramebuffer();
            ASSERT_FALSE(image.isNull());
            // The fit leaves the corners to the background.
            EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu) << names[v];
            const QString file = QStringLiteral("projection-%1-%2x%3.png")
                                     .arg(QString::fromLatin1(names[v]))
                                     .arg(size.width())
                                     .arg(size.height());
            image.save(QString::fromStdString((dir / file.toStdString()).string()));
        }
    }
}

TEST_F(NavigationGlTest, TheOrientationTriadStaysInTheTopRightCornerAndTurnsWithTheView)
{
    viewport->fit_in();
    ASSERT_TRUE(viewport->is_coordinate_system_visible());
    const QImage with = viewport->grabFramebuffer();
    view->action("action_CoordinateSystem")->trigger();
    EXPECT_FALSE(viewport->is_coordinate_system_visible());
    const QImage without = viewport->grabFramebuffer();
    ASSERT_EQ(with.size(), without.size());
    int inside = 0, outside = 0, red_right = 0, red_left = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) == without.pixel(x, y))
                continue;
            const bool corner = x >= with.width() - 100 && y < 100;
            (corner ? inside : outside) += 1;
            // The X axis (red) points right of the triad's centre in the front view.
            const QRgb p = with.pixel(x, y);
            if (corner && qRed(p) > 150 && qGreen(p) < 60 && qBlue(p) < 60)
                (x > with.width() - 50 ? red_right : red_left) += 1;
        }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(red_right, red_left);
    // The triad's matrix is the view's rotation.
    view->action("action_CoordinateSystem")->trigger();
    viewport->set_projection(Isometric);
    const osg::Vec4d turned = viewport->axes_node()->getMatrix().getRotate().asVec4();
    const osg::Vec4d expected = viewport->rotation().asVec4();
    EXPECT_NEAR(std::min((turned - expected).length(), (turned + expected).length()), 0, 1e-9);
}

namespace {

// Six squares kept 20 pixels wide on the screen, in six colours, at places around the origin at several depths,
// merged by a merging group in the joining bin.
struct ScreenSizedSquares {
    osg::ref_ptr<osg::Group> root = new osg::Group;
    ScreenSizedSquares()
    {
        root->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
        root->getOrCreateStateSet()->setRenderBinDetails(1, BatchBinName());
        osg::ref_ptr<MergingGroup> merging = new MergingGroup(3);
        root->addChild(merging.get());
        const osg::Vec3d places[] = {{-0.1, 0.05, 0.05}, {-0.45, 0.3, -0.1}, {-0.8, -0.3, 0.15},
                                     {0.2, 0.25, -0.05}, {0.75, -0.2, 0.1},  {0.5, 0.3, -0.15}};
        const osg::Vec4 colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1},
                                     {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}};
        for (int i = 0; i < 6; ++i) {
            osg::ref_ptr<Nodes::ScreenScaleTransform> t = new Nodes::ScreenScaleTransform(20, 0);
            t->setMatrix(osg::Matrixd::translate(places[i]));
            t->addChild(GlTest::square(colours[i]).get());
            merging->addChild(t.get());
        }
    }
};

// The width of the widest run of red pixels in a row (the first square), left of the orientation triad's corner.
int widestRed(const QImage& image)
{
    int widest = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width() - 100; ++x) {
            const QRgb p = image.pixel(x, y);
            run = qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60 ? run + 1 : 0;
            widest = std::max(widest, run);
        }
    }
    return widest;
}

}  // namespace

TEST(TurnedViewGlTest, ATurnRewritesNoScreenSizedDrawingAZoomOrAPerspectiveTurnRewritesThemAll)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    ScreenSizedSquares scene;
    GlTest::View view(scene.root.get(), 400, 200);
    ASSERT_TRUE(view.exposed);
    OSGViewport* viewport = view.viewport.get();
    (void)view.picture();  // the first paint sets the window to the view's aspect
    double l, r, b, t, near_, far_;
    viewport->main_camera()->getProjectionMatrixAsOrtho(l, r, b, t, near_, far_);
    viewport->main_camera()->setProjectionMatrixAsOrtho(-1.3, 1.3, -0.65, 0.65, near_, far_);  // 400 / 2.6 a unit
    // A square of side 1 scaled so that a sphere of radius 0.48 measures 20 pixels across: 20 / 0.96 pixels wide.
    const int width = widestRed(view.picture());
    EXPECT_NEAR(width, 20 / 0.96, 2);

    // Turned by a drag in the orthographic view: nothing is written again.
    viewport->set_projection(Isometric);
    (void)view.picture();
    ResetBatchCounts();
    for (int step = 0; step < 40; ++step) {
        viewport->rotate_by_pixels(QPointF(4 + step % 3, 3 - step % 5));
        (void)view.picture();
    }
    EXPECT_GE(LastBatchCounts().merged, 6u * 40);
    EXPECT_EQ(LastBatchCounts().rebuilt, 0u);
    EXPECT_EQ(LastBatchCounts().rewritten, 0u);

    // Zoomed in: each square is written again at its new scale and stays as wide on the screen.
    const int turned = widestRed(view.picture());
    ResetBatchCounts();
    viewport->zoom(false, 1.25);
    const QImage zoomed = view.picture();
    EXPECT_EQ(LastBatchCounts().rewritten, 6u);
    EXPECT_NEAR(widestRed(zoomed), turned, 2);

    // In a perspective view a turn takes each square nearer or farther: each is written again.
    viewport->main_camera()->setProjectionMatrixAsPerspective(60, 2, 0.1, 100);
    (void)view.picture();
    ResetBatchCounts();
    viewport->rotate_by_pixels(QPointF(4, 3));
    (void)view.picture();
    EXPECT_EQ(LastBatchCounts().rebuilt, 0u);
    EXPECT_EQ(LastBatchCounts().rewritten, 6u);
}
