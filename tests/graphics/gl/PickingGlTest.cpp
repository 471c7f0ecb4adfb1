// Picking in a real view: the objects under a click, nearest first and each once, drawables without an object
// skipped; the 5-pixel rule; Tab; the surface point under the cursor and the point of the cursor ray.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/PolytopeIntersector>

#include <algorithm>
#include <unordered_set>

#include "graphics/DrawingKit.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/SceneInteractor.h"
#include "graphics/SceneView.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsPassport.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;

namespace {

struct Thing : dmsPassport {
    explicit Thing(int type) : dmsPassport(type, 0, 0, std::nullopt, nullptr) {}
};

osg::ref_ptr<osg::Geometry> Square(double z, double size, const osg::Vec4& color)
{
    osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array;
    points->push_back(osg::Vec3(0, 0, z));
    points->push_back(osg::Vec3(size, 0, z));
    points->push_back(osg::Vec3(size, size, z));
    points->push_back(osg::Vec3(0, size, z));
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(points.get());
    osg::ref_ptr<osg::Vec4Array> colors = new osg::Vec4Array;
    colors->push_back(color);
    geometry->setColorArray(colors.get(), osg::Array::BIND_OVERALL);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    return geometry;
}

// A near square A (z = 0.5), the far square B (z = 0) drawn twice, and an unowned square in front of both,
// all over (0..1)²; C, a small square at z = -1 over (0..0.5)².
class SquaresScene : public IScene {
public:
    SquaresScene(dmsPassport* a, dmsPassport* b, dmsPassport* c) : root_(new osg::Group)
    {
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        auto owned = [&](osg::ref_ptr<osg::Geometry> g, dmsPassport* o) {
            g->setUserData(new PtrWrapper(o));
            geode->addDrawable(g.get());
        };
        owned(Square(0.5, 1, {1, 0, 0, 1}), a);
        owned(Square(0, 1, {0, 1, 0, 1}), b);
        owned(Square(0.1, 1, {0, 1, 0, 1}), b);
        owned(Square(-1, 0.5, {0, 0, 1, 1}), c);
        geode->addDrawable(Square(0.9, 1, {0, 0, 0, 0.2f}).get());  // a label-like drawable: no object
        root_->addChild(geode.get());
    }
    osg::Node* root() override { return root_.get(); }
    std::unique_ptr<ISceneInteractor> create_interactor(const ViewportSettings& settings) override
    {
        return std::make_unique<MekvoraSceneInteractor>(settings);
    }

private:
    osg::ref_ptr<osg::Group> root_;
};

// Squares drawn at a size on the screen: five in a row at y = 0.5, one stretched in its own matrix under a turned
// and stretched frame, one whose group below its transform has culling off; all over a plain square G across
// (0..1)².
class ScreenScaledScene : public IScene {
public:
    explicit ScreenScaledScene(const std::vector<dmsPassport*>& squares, dmsPassport* ground) : root_(new osg::Group)
    {
        auto square = [](dmsPassport* owner, double z) {
            osg::ref_ptr<osg::Geometry> g = Square(z, 0.96, {0, 0, 1, 1});
            auto& corners = static_cast<osg::Vec3Array&>(*g->getVertexArray());
            for (osg::Vec3& corner : corners)
                corner -= osg::Vec3(0.48f, 0.48f, 0);
            g->setUserData(new PtrWrapper(owner));
            osg::ref_ptr<osg::Geode> geode = new osg::Geode;
            geode->addDrawable(g.get());
            return geode;
        };
        auto scaled = [&](dmsPassport* owner, const osg::Vec3d& at, bool culling) {
            osg::ref_ptr<Nodes::ScreenScaleTransform> t = new Nodes::ScreenScaleTransform(30, 0);
            t->setMatrix(osg::Matrix::translate(at));
            osg::ref_ptr<osg::Group> below = new osg::Group;
            below->setCullingActive(culling);
            below->addChild(square(owner, 0.5).get());
            t->addChild(below.get());
            return t;
        };
        for (std::size_t i = 0; i < 5; ++i)
            root_->addChild(scaled(squares[i], {0.1 + 0.2 * static_cast<double>(i), 0.5, 0}, true).get());
        osg::ref_ptr<osg::MatrixTransform> turned =
            new osg::MatrixTransform(osg::Matrix::scale(2, 1, 1) * osg::Matrix::rotate(0.5, osg::Vec3d(0, 0, 1)) *
                                     osg::Matrix::translate(0.5, 0.2, 0));
        osg::ref_ptr<Nodes::ScreenScaleTransform> stretched = scaled(squares[5], {0, 0, 0}, true);
        stretched->setMatrix(osg::Matrix::scale(1, 3, 1) * osg::Matrix::rotate(0.3, osg::Vec3d(1, 0, 0)));
        turned->addChild(stretched.get());
        root_->addChild(turned.get());
        root_->addChild(scaled(squares[6], {0.8, 0.8, 0}, false).get());
        osg::ref_ptr<osg::Geode> plain = new osg::Geode;
        osg::ref_ptr<osg::Geometry> g = Square(0, 1, {0, 1, 0, 1});
        g->setUserData(new PtrWrapper(ground));
        plain->addDrawable(g.get());
        root_->addChild(plain.get());
    }
    osg::Node* root() override { return root_.get(); }
    std::unique_ptr<ISceneInteractor> create_interactor(const ViewportSettings& settings) override
    {
        return std::make_unique<MekvoraSceneInteractor>(settings);
    }

private:
    osg::ref_ptr<osg::Group> root_;
};

// The objects a plain walk of the scene graph finds in the 10 x 10 pixel box around (x, y), nearest first.
std::vector<dmsPassport*> PlainWalk(osg::Camera* camera, const ViewportSettings& settings, double x, double y)
{
    osg::ref_ptr<osgUtil::PolytopeIntersector> box =
        new osgUtil::PolytopeIntersector(osgUtil::Intersector::WINDOW, x - 5, y - 5, x + 5, y + 5);
    box->setIntersectionLimit(osgUtil::Intersector::LIMIT_ONE_PER_DRAWABLE);
    osgUtil::IntersectionVisitor walk(box.get());
    walk.setTraversalMask(2);
    osg::ref_ptr<ViewportSettingsWrapper> wrapper = new ViewportSettingsWrapper(&settings);
    walk.setUserData(wrapper.get());
    camera->accept(walk);
    std::vector<dmsPassport*> objects;
    std::unordered_set<dmsPassport*> seen;
    for (const auto& hit : box->getIntersections())
        if (const auto* owner = dynamic_cast<const PtrWrapper*>(hit.drawable->getUserData()))
            if (owner->object && seen.insert(owner->object).second)
                objects.push_back(owner->object);
    return objects;
}

struct HostFrame : ModelFrame {
    void Broadcast(int message, std::intptr_t, const dmsPassport* object) override
    {
        heard.emplace_back(message, object);
        if (auto* w = CurrentGraphicsWorkbench()) {
            if (message == 6047)
                w->selected_object = const_cast<dmsPassport*>(object);
            if (message == 6050)
                w->selected_object = nullptr;
        }
    }
    std::vector<std::pair<int, const dmsPassport*>> heard;
};

class PickingGlTest : public FrameFixture {
protected:
    void SetUp() override
    {
        startQt();
        ASSERT_TRUE(OpenGLAvailable());
        SetCurrentWorkbench(&workbench);
        SetFrame(&frame);
        view = std::make_unique<SceneView>(shown, "picking");
        view->resize(600, 600);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        viewport = view->viewport();
        for (int i = 0; i < 50 && !viewport->isValid(); ++i)
            QTest::qWait(20);
        QApplication::processEvents();
        // The window's tool bar and status bar take their share: the drawing area is what is sized.
        view->resize(view->size() - viewport->size() + QSize(600, 600));
        QApplication::processEvents();
        viewport->fit_in();
        viewport->repaint();
    }
    void TearDown() override
    {
        view.reset();
        SetFrame(nullptr);
        SetCurrentWorkbench(nullptr);
        QApplication::processEvents();
        FrameFixture::TearDown();
    }
    void click(QPointF at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    }

    Thing a{1011}, b{1012}, c{1001};
    SquaresScene scene{&a, &b, &c};
    IScene* shown = &scene;  // the scene the view shows; a fixture of its own may give another
    GraphicsWorkbench workbench;
    HostFrame frame;
    std::unique_ptr<SceneView> view;
    OSGViewport* viewport = nullptr;
};

class ScreenScaledPickingGlTest : public PickingGlTest {
protected:
    ScreenScaledPickingGlTest() { shown = &screen_scaled; }

    Thing squares[7] = {Thing{1011}, Thing{1011}, Thing{1011}, Thing{1011}, Thing{1011}, Thing{1011}, Thing{1011}};
    Thing ground{1001};
    ScreenScaledScene screen_scaled{
        {&squares[0], &squares[1], &squares[2], &squares[3], &squares[4], &squares[5], &squares[6]}, &ground};
};

}  // namespace

TEST_F(PickingGlTest, ObjectsUnderTheCursorNearestFirstEachOnce)
{
    const QPointF over_all = viewport->project({0.25, 0.25, 0});
    const auto& under = viewport->candidates_at(over_all);
    EXPECT_EQ(under, (std::vector<dmsPassport*>{&a, &b, &c}));
    const QPointF over_two = viewport->project({0.75, 0.75, 0});
    EXPECT_EQ(viewport->candidates_at(over_two), (std::vector<dmsPassport*>{&a, &b}));
    EXPECT_TRUE(viewport->candidates_at({3, 3}).empty());
}

TEST_F(PickingGlTest, ClicksSelectAndTabCyclesWithinFivePixels)
{
    const QPointF at = viewport->project({0.2, 0.2, 0});
    click(at);
    EXPECT_EQ(workbench.selected_object, &a);
    EXPECT_EQ(frame.heard.back(), (std::pair<int, const dmsPassport*>{6040, &a}));
    // Within 5 pixels: no new pick, the selection is activated again.
    frame.heard.clear();
    click(at + QPointF(5, -5));
    EXPECT_EQ(frame.heard, (std::vector<std::pair<int, const dmsPassport*>>{{6040, &a}}));
    // Further away over the same objects: the one behind the selection.
    click(at + QPointF(12, 0));
    EXPECT_EQ(workbench.selected_object, &b);
    // Tab at the mouse position cycles C, A, B.
    std::vector<dmsPassport*> cycle;
    for (int i = 0; i < 3; ++i) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(viewport, &tab);
        cycle.push_back(workbench.selected_object);
    }
    EXPECT_EQ(cycle, (std::vector<dmsPassport*>{&c, &a, &b}));
    // A click on empty space clears the selection.
    click({3, 3});
    EXPECT_EQ(frame.heard.back(), (std::pair<int, const dmsPassport*>{6050, nullptr}));
    EXPECT_EQ(workbench.selected_object, nullptr);
}

TEST_F(PickingGlTest, SurfacePointAndPointOnTheCursorRay)
{
    const QPointF at = viewport->project({0.3, 0.6, 0});
    const osg::Vec3d hit = viewport->point_under_cursor(at);
    EXPECT_NEAR(hit.x(), 0.3, 0.01);
    EXPECT_NEAR(hit.y(), 0.6, 0.01);
    EXPECT_NEAR(hit.z(), 0.9, 1e-6);  // the nearest surface: the unowned square in front
    // Over the background: no surface; the fallback lies in the plane through the centre.
    const osg::Vec3d background = viewport->point_under_cursor({3, 3});
    EXPECT_NEAR(background.z(), viewport->center().z(), 1e-9);
    // A reference on the ray is its own nearest point.
    const osg::Vec3d on_ray(0.3, 0.6, -4);
    const osg::Vec3d nearest =
        ClosestPointOnPickRay(viewport->main_camera(), at.x(), viewport->height() - at.y(), on_ray);
    EXPECT_NEAR((nearest - on_ray).length(), 0, 1e-6);
    // Off the ray by (0, 0.1) across it: that offset goes.
    const osg::Vec3d off =
        ClosestPointOnPickRay(viewport->main_camera(), at.x(), viewport->height() - at.y(), osg::Vec3d(0.3, 0.7, 2));
    EXPECT_NEAR(off.x(), 0.3, 1e-6);
    EXPECT_NEAR(off.y(), 0.6, 1e-6);
    EXPECT_NEAR(off.z(), 2, 1e-6);
}

// The picker passes over screen-scaled drawings away from the cursor: everywhere in the view it finds what a
// plain walk finds, in the same order.
TEST_F(ScreenScaledPickingGlTest, ScreenScaledDrawingsArePickedAsAPlainWalkFindsThem)
{
    (void)viewport->grabFramebuffer();  // a frame at once: its cull gives each screen-scaled transform its scale
    ScenePicker picker(view->settings());
    std::size_t over_squares = 0;
    for (int y = 1; y < viewport->height(); y += 3)
        for (int x = 1; x < viewport->width(); x += 3) {
            const std::vector<dmsPassport*> picked = picker.pick_candidates(viewport->main_camera(), x, y);
            ASSERT_EQ(picked, PlainWalk(viewport->main_camera(), view->settings(), x, y)) << x << ", " << y;
            over_squares += std::any_of(picked.begin(), picked.end(), [&](dmsPassport* o) { return o != &ground; });
        }
    // Each square is found over its centre, with the ground; the squares cover some thousand picks.
    EXPECT_GT(over_squares, 700u);
    const osg::Vec3d centres[7] = {{0.1, 0.5, 0}, {0.3, 0.5, 0}, {0.5, 0.5, 0}, {0.7, 0.5, 0},
                                   {0.9, 0.5, 0}, {0.5, 0.2, 0}, {0.8, 0.8, 0}};
    for (std::size_t i = 0; i < 7; ++i) {
        const QPointF at = viewport->project(centres[i]);
        const std::vector<dmsPassport*> under =
            picker.pick_candidates(viewport->main_camera(), at.x(), viewport->height() - at.y());
        EXPECT_THAT(under, testing::UnorderedElementsAre(&squares[i], &ground)) << i;
    }
}
