// The trace of a real 3-D view: a moving square leaves a trail whose pixels fade by the trace alpha from frame
// to frame over white; a change of the view clears the trail; switching off goes after one more frame.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>

#include "graphics/SceneView.h"
#include "graphics/SceneViewSettings.h"
#include "graphics/TraceOverlay.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;

namespace {

// A black filled square of side 1 at the origin that the test moves along x, and a fixed frame of points at
// (-1, -1) and (4, 2) that keeps the fit the same.
class MovingSquareScene : public IScene {
public:
    MovingSquareScene() : root_(new osg::Group), mover(new osg::MatrixTransform)
    {
        auto geometry = [](const std::vector<osg::Vec3>& corners, GLenum mode) {
            osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array;
            for (const osg::Vec3& p : corners)
                points->push_back(p);
            osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
            g->setVertexArray(points.get());
            osg::ref_ptr<osg::Vec4Array> colors = new osg::Vec4Array;
            colors->push_back({0, 0, 0, 1});
            g->setColorArray(colors.get(), osg::Array::BIND_OVERALL);
            g->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(corners.size())));
            g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
            osg::ref_ptr<osg::Geode> geode = new osg::Geode;
            geode->addDrawable(g.get());
            return geode;
        };
        mover->addChild(geometry({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, GL_QUADS).get());
        root_->addChild(mover.get());
        root_->addChild(geometry({{-1, -1, 0}, {4, 2, 0}}, GL_POINTS).get());
    }
    osg::Node* root() override { return root_.get(); }
    std::unique_ptr<ISceneInteractor> create_interactor(const ViewportSettings&) override
    {
        return std::make_unique<NullSceneInteractor>();
    }

private:
    osg::ref_ptr<osg::Group> root_;

public:
    osg::ref_ptr<osg::MatrixTransform> mover;
};

// A drawing that counts how often a renderer compiles it ahead of drawing.
class CompileCounter : public osg::Geometry {
public:
    CompileCounter()
    {
        osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array;
        points->push_back({3, 1, 0});
        setVertexArray(points.get());
        addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, 1));
    }
    void compileGLObjects(osg::RenderInfo& info) const override
    {
        ++compiles;
        osg::Geometry::compileGLObjects(info);
    }
    mutable int compiles = 0;
};

class TraceGlTest : public FrameFixture {
protected:
    void SetUp() override
    {
        startQt();
        ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
        view = std::make_unique<SceneView>(&scene, "trace");
        view->resize(700, 500);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        viewport = view->viewport();
        for (int i = 0; i < 50 && !viewport->isValid(); ++i)
            QTest::qWait(20);
        QApplication::processEvents();
        viewport->fit_in();
    }
    void TearDown() override
    {
        view.reset();
        QApplication::processEvents();
        FrameFixture::TearDown();
    }
    // One frame; the grey level at the centre of the square's first place.
    int frame()
    {
        const QImage image = viewport->grabFramebuffer();
        return qGray(image.pixel(viewport->project(osg::Vec3d(0.5, 0.5, 0)).toPoint()));
    }
    void move_to(double x) { scene.mover->setMatrix(osg::Matrix::translate(x, 0, 0)); }

    MovingSquareScene scene;
    std::unique_ptr<SceneView> view;
    OSGViewport* viewport = nullptr;
};

TEST_F(TraceGlTest, TrailFadesByTheTraceAlphaPerFrame)
{
    // Fade 99: alpha 0.5 per frame, so the square's old place shows 1 - 0.5^k of white after k frames.
    view->view_settings().trace_fade = 99;
    view->apply_settings();
    viewport->set_trace(true);
    ASSERT_NE(viewport->trace_overlay(), nullptr);
    EXPECT_FLOAT_EQ(viewport->trace_overlay()->alpha(), 0.5f);
    EXPECT_EQ(frame(), 0) << "the square itself";
    move_to(2);
    const int expected[] = {128, 191, 223};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(frame(), expected[k], 3) << "frame " << k + 1 << " after the move";
    // The square's new place is black, the background far from both white.
    const QImage image = viewport->grabFramebuffer();
    EXPECT_EQ(qGray(image.pixel(viewport->project(osg::Vec3d(2.5, 0.5, 0)).toPoint())), 0);
    EXPECT_EQ(image.pixel(2, image.height() - 3) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(TraceGlTest, TrailVanishesCompletelyAtTheDefaultFade)
{
    // Fade 50: alpha 0.95335; 0.95335^k falls below half a step of eight bits after 131 frames.
    view->view_settings().trace = true;
    view->apply_settings();
    ASSERT_NE(viewport->trace_overlay(), nullptr);
    EXPECT_EQ(frame(), 0);
    move_to(2);
    int level = frame();
    EXPECT_NEAR(level, 255 * (1 - 0.95335), 3);
    for (int k = 0; k < 150; ++k)
        level = frame();
    EXPECT_EQ(level, 255) << "no faint trail is left for ever";
}

TEST_F(TraceGlTest, ViewChangeClearsAndAlphaOneKeepsTheTrail)
{
    view->view_settings().trace_fade = 0;  // alpha 1: the trail never fades
    view->apply_settings();
    viewport->set_trace(true);
    EXPECT_EQ(frame(), 0);
    move_to(2);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(frame(), 0) << "alpha 1 keeps the earlier picture";
    // A change of the view starts the trace again from the new picture.
    viewport->mark_view_changed();
    EXPECT_EQ(frame(), 255);
    // A change of the fading factor reaches the overlay.
    view->view_settings().trace = true;
    view->view_settings().trace_fade = 99;
    view->apply_settings();
    ASSERT_NE(viewport->trace_overlay(), nullptr);
    EXPECT_FLOAT_EQ(viewport->trace_overlay()->alpha(), 0.5f);
    EXPECT_TRUE(view->action("action_Trace")->isChecked());
}

TEST_F(TraceGlTest, SwitchingOffTakesOneMoreFrameAndOnAgainWorks)
{
    viewport->set_trace(true);
    frame();
    viewport->set_trace(false);
    EXPECT_NE(viewport->trace_overlay(), nullptr) << "removed by the next frame";
    frame();
    EXPECT_EQ(viewport->trace_overlay(), nullptr);
    // Off and on again before a frame: the pending overlay is replaced by a working one.
    viewport->set_trace(true);
    viewport->set_trace(false);
    view->view_settings().trace_fade = 99;
    view->apply_settings();  // trace off in the record: nothing changes
    viewport->set_trace(true);
    EXPECT_EQ(frame(), 0);
    move_to(2);
    EXPECT_NEAR(frame(), 128, 3);
    // Without the trace the view draws directly again: the old place is white at once.
    viewport->set_trace(false);
    frame();
    frame();
    EXPECT_EQ(frame(), 255);
}

TEST_F(TraceGlTest, ResizeResizesTheTraceImages)
{
    viewport->set_trace(true);
    frame();
    view->resize(view->size() + QSize(100, 60));
    QApplication::processEvents();
    frame();
    const QSize size = viewport->size() * viewport->devicePixelRatio();
    EXPECT_EQ(viewport->trace_overlay()->texture()->getTextureWidth(), size.width());
    EXPECT_EQ(viewport->trace_overlay()->texture()->getTextureHeight(), size.height());
    EXPECT_EQ(viewport->trace_overlay()->history()->getTextureWidth(), size.width());
}

}  // namespace

TEST_F(TraceGlTest, SwitchingOffCompilesTheSceneNoMore)
{
    osg::ref_ptr<CompileCounter> counter = new CompileCounter;
    scene.root()->asGroup()->addChild(counter.get());
    frame();
    viewport->set_trace(true);
    frame();
    const int compiled = counter->compiles;
    viewport->set_trace(false);
    frame();
    frame();
    EXPECT_EQ(counter->compiles, compiled) << "the scene was compiled already";
    move_to(2);
    EXPECT_EQ(frame(), 255) << "drawn directly again";
}
