// The model layers' merging groups on a real OpenGL context: drawings of one state are culled as one merged
// drawable, and a member moved, changed in place, hidden, or given a highlight state of its own is drawn as a
// plain group draws it (the same nodes are shown under both in two views and the pictures compared).
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/PolygonMode>
#include <osg/Program>
#include <osg/Texture2D>
#include <osg/Uniform>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "graphics/BatchBin.h"
#include "graphics/MergingGroup.h"
#include "graphics/OSGViewport.h"
#include "graphics/SceneNodes.h"
#include "graphics/SceneResources.h"
#include "graphics/SceneView.h"
#include "shell/platform/QtStartup.h"
#include "tests/graphics/gl/GlViews.h"

using namespace Mekvora::Graphics;
using namespace GlTest;

namespace {

// A state that paints in the colour of the uniform "wireframe_color", as the scene's highlight does.
osg::ref_ptr<osg::StateSet> highlightState(const osg::Vec4& colour)
{
    static osg::ref_ptr<osg::Program> program = [] {
        osg::ref_ptr<osg::Program> p = new osg::Program;
        p->addShader(new osg::Shader(osg::Shader::FRAGMENT, "uniform vec4 wireframe_color;\n"
                                                            "void main() { gl_FragColor = wireframe_color; }\n"));
        return p;
    }();
    osg::ref_ptr<osg::StateSet> s = new osg::StateSet;
    s->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
    s->addUniform(new osg::Uniform("wireframe_color", colour));
    return s;
}

// A merging group and a plain filtering group (the picture to compare with), each under a root of its own that
// draws unlit in the joining bin; what is hung in goes into both.
struct TwoRoots {
    osg::ref_ptr<osg::Group> merged_root = new osg::Group;
    osg::ref_ptr<osg::Group> plain_root = new osg::Group;
    osg::ref_ptr<MergingGroup> merging = new MergingGroup(3);
    osg::ref_ptr<NodeMaskSwitchGroup> plain = new NodeMaskSwitchGroup(3);

    TwoRoots()
    {
        for (osg::Group* root : {merged_root.get(), plain_root.get()}) {
            root->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
            root->getOrCreateStateSet()->setRenderBinDetails(1, BatchBinName());
        }
        merged_root->addChild(merging.get());
        plain_root->addChild(plain.get());
    }
    void hang(osg::Node* node)
    {
        merging->addChild(node);
        plain->addChild(node);
    }
};

// The row of squares, each with an equal state set of its own, under both groups.
struct Scene : TwoRoots, SquareRow {
    Scene() : SquareRow(true)
    {
        for (auto& place : places)
            hang(place.get());
    }
};

struct Pair {
    View merged;
    View plain;
    explicit Pair(TwoRoots& scene) : merged(scene.merged_root.get()), plain(scene.plain_root.get()) {}
    // The merged view's picture, checked against the plain one's.
    QImage picture()
    {
        const QImage image = merged.picture();
        EXPECT_LE(differing(image, plain.picture()), 40);
        return image;
    }
};

}  // namespace

TEST(MergedDrawingGlTest, DrawingsOfOneStateAreOneMergedDrawableThatFollowsAMovedOrChangedMember)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    Scene scene;
    Pair views(scene);
    ASSERT_TRUE(views.merged.exposed && views.plain.exposed);
    (void)views.picture();
    ResetBatchCounts();
    const QImage before = views.merged.picture();
    EXPECT_EQ(LastBatchCounts().merged, 4u);  // the four squares, each with an equal set of its own
    EXPECT_EQ(LastBatchCounts().merged_draws, 1u);
    EXPECT_NEAR(inkCentre(before, qRgb(0, 0, 255)).x() - inkCentre(before, qRgb(255, 0, 0)).x(),
                4 * views.merged.scale(), 2);
    const QPointF green = inkCentre(before, qRgb(0, 255, 0));
    ASSERT_GE(green.x(), 0);
    const double step = 0.4 * views.merged.scale();

    // Moved by its transform: 0.4 units up.
    scene.lift(1, 0.4);
    const QImage moved = views.picture();
    EXPECT_NEAR(inkCentre(moved, qRgb(0, 255, 0)).y(), green.y() - step, 2);

    // Set back, then changed in place: the blue square's colour and its vertices.
    scene.lift(1, 0);
    EXPECT_LE(differing(views.picture(), before), 40);
    scene.changeInPlace(2, {1, 1, 0, 1}, -0.4f);
    const QImage changed = views.picture();
    EXPECT_EQ(inkCentre(changed, qRgb(0, 0, 255)), kNone);
    EXPECT_NEAR(inkCentre(changed, qRgb(255, 255, 0)).y(), green.y() + step, 2);
    EXPECT_NEAR(inkCentre(changed, qRgb(0, 255, 0)).y(), green.y(), 2);

    // A new colour array (as a recolouring sets one) and a new vertex array of another size.
    osg::ref_ptr<osg::Vec4Array> magenta = new osg::Vec4Array;
    magenta->push_back({1, 0, 1, 1});
    scene.squares[0]->setColorArray(magenta.get(), osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Vec3Array> triangle = new osg::Vec3Array;
    triangle->push_back({-0.5f, -0.5f, 0});
    triangle->push_back({0.5f, -0.5f, 0});
    triangle->push_back({0.5f, 0.5f, 0});
    scene.squares[3]->setVertexArray(triangle.get());
    scene.squares[3]->setPrimitiveSet(0, new osg::DrawArrays(GL_TRIANGLES, 0, 3));
    const QImage recoloured = views.picture();
    EXPECT_EQ(inkCentre(recoloured, qRgb(255, 0, 0)), kNone);
    EXPECT_GE(inkCentre(recoloured, qRgb(255, 0, 255)).x(), 0);

    // Turned: the merged drawable is kept (nothing written again) and still right.
    views.merged.viewport->rotate_by_pixels(QPointF(40, 25));
    views.plain.viewport->rotate_by_pixels(QPointF(40, 25));
    ResetBatchCounts();
    const QImage turned = views.picture();
    EXPECT_GT(differing(recoloured, turned), 1000);
    EXPECT_EQ(LastBatchCounts().rebuilt + LastBatchCounts().rewritten, 0u);
}

// The view turned for some frames (each culled along the last walk, nothing written again), then a member moved
// by its transform and another changed in place, as a run moves bodies while the user turns the view: both go
// where they were put in the next frame, and turning on writes nothing again.
TEST(MergedDrawingGlTest, AMemberMovedOrChangedAfterTurnsIsDrawnWhereItWent)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    Scene scene;
    Pair views(scene);
    ASSERT_TRUE(views.merged.exposed && views.plain.exposed);
    (void)views.picture();
    auto turn = [&views] {
        views.merged.viewport->rotate_by_pixels(QPointF(6, 4));
        views.plain.viewport->rotate_by_pixels(QPointF(6, 4));
    };
    QImage turned;
    for (int i = 0; i < 4; ++i) {
        turn();
        ResetBatchCounts();
        turned = views.picture();
        EXPECT_EQ(LastBatchCounts().walked, 0u);
        EXPECT_EQ(LastBatchCounts().rebuilt + LastBatchCounts().rewritten, 0u);
    }
    const QPointF green = inkCentre(turned, qRgb(0, 255, 0));
    const QPointF blue = inkCentre(turned, qRgb(0, 0, 255));
    const QPointF red = inkCentre(turned, qRgb(255, 0, 0));
    ASSERT_GE(green.x(), 0);
    ASSERT_GE(blue.x(), 0);

    // The green square lifted by its transform and the blue one turned yellow and lowered in place, each by 0.8
    // units along the scene's y axis: the picture is the plain group's (Pair::picture checks it), and each square
    // is well away from where it was, the red one where it was.
    scene.lift(1, 0.8);
    scene.changeInPlace(2, {1, 1, 0, 1}, -0.8f);
    ResetBatchCounts();
    const QImage moved = views.picture();
    EXPECT_EQ(LastBatchCounts().walked, 0u);
    EXPECT_EQ(LastBatchCounts().rewritten, 2u);
    const double step = 0.8 * views.merged.scale();
    EXPECT_GT(QLineF(inkCentre(moved, qRgb(0, 255, 0)), green).length(), 0.7 * step);
    EXPECT_EQ(inkCentre(moved, qRgb(0, 0, 255)), kNone);
    EXPECT_GT(QLineF(inkCentre(moved, qRgb(255, 255, 0)), blue).length(), 0.7 * step);
    EXPECT_LT(QLineF(inkCentre(moved, qRgb(255, 0, 0)), red).length(), 2);
    // The two went opposite ways along one line on the screen.
    const QPointF up = inkCentre(moved, qRgb(0, 255, 0)) - green;
    const QPointF down = inkCentre(moved, qRgb(255, 255, 0)) - blue;
    EXPECT_LT(up.x() * down.x() + up.y() * down.y(), 0);

    // Turning on draws them where they are now and writes nothing again.
    turn();
    ResetBatchCounts();
    const QImage after = views.picture();
    EXPECT_EQ(LastBatchCounts().walked, 0u);
    EXPECT_EQ(LastBatchCounts().rebuilt + LastBatchCounts().rewritten, 0u);
    EXPECT_GT(differing(after, moved), 100);
}

TEST(MergedDrawingGlTest, AHiddenOrHighlightedMemberIsDrawnAsAPlainGroupDrawsIt)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    Scene scene;
    Pair views(scene);
    ASSERT_TRUE(views.merged.exposed && views.plain.exposed);
    const QImage before = views.picture();

    // Hidden by its node mask, by the viewport's filter, and kept for picking only.
    scene.places[1]->setNodeMask(0);
    EXPECT_EQ(inkCentre(views.picture(), qRgb(0, 255, 0)), kNone);
    scene.places[1]->setNodeMask(0x80000000u);
    EXPECT_EQ(inkCentre(views.picture(), qRgb(0, 255, 0)), kNone);
    scene.places[1]->setNodeMask(4);
    views.merged.settings.traversal_masks[3] = ~4u;
    views.plain.settings.traversal_masks[3] = ~4u;
    EXPECT_EQ(inkCentre(views.picture(), qRgb(0, 255, 0)), kNone);
    views.merged.settings.traversal_masks[3] = 0xFFFFFFFFu;
    views.plain.settings.traversal_masks[3] = 0xFFFFFFFFu;
    EXPECT_LE(differing(views.picture(), before), 40);

    // Two members highlighted in two colours by states of their own: each in its colour, the others as they were.
    scene.places[0]->setStateSet(highlightState({1, 1, 0, 1}).get());
    scene.places[2]->setStateSet(highlightState({0, 1, 1, 1}).get());
    ResetBatchCounts();
    const QImage lit = views.picture();
    EXPECT_EQ(inkCentre(lit, qRgb(255, 0, 0)), kNone);
    EXPECT_EQ(inkCentre(lit, qRgb(0, 0, 255)), kNone);
    EXPECT_NEAR(inkCentre(lit, qRgb(255, 255, 0)).x(), inkCentre(before, qRgb(255, 0, 0)).x(), 2);
    EXPECT_NEAR(inkCentre(lit, qRgb(0, 255, 255)).x(), inkCentre(before, qRgb(0, 0, 255)).x(), 2);
    EXPECT_GE(inkCentre(lit, qRgb(0, 255, 0)).x(), 0);
    // The highlight colour changed in place on one of them.
    scene.places[2]->getStateSet()->getUniform("wireframe_color")->set(osg::Vec4(1, 0, 1, 1));
    const QImage relit = views.picture();
    EXPECT_EQ(inkCentre(relit, qRgb(0, 255, 255)), kNone);
    EXPECT_NEAR(inkCentre(relit, qRgb(255, 0, 255)).x(), inkCentre(before, qRgb(0, 0, 255)).x(), 2);
    EXPECT_GE(inkCentre(relit, qRgb(255, 255, 0)).x(), 0);
    // Taken back.
    scene.places[0]->setStateSet(nullptr);
    scene.places[2]->setStateSet(nullptr);
    EXPECT_LE(differing(views.picture(), before), 40);

    // Picking goes through the group's children as they are.
    osg::ref_ptr<osgUtil::LineSegmentIntersector> line =
        new osgUtil::LineSegmentIntersector(osg::Vec3d(-1, 0.1, 10), osg::Vec3d(-1, 0.1, -10));
    osgUtil::IntersectionVisitor visitor(line.get());
    scene.merged_root->accept(visitor);
    ASSERT_TRUE(line->containsIntersections());
    EXPECT_EQ(line->getFirstIntersection().drawable.get(), scene.squares[1].get());
}

namespace {

// A screen sprite as the scene makes one: a white texture on a quad of pixel offsets (here 32 px square) in a
// colour, counted as the point of its anchor.
osg::ref_ptr<osg::Geometry> sprite(const osg::Vec4& colour)
{
    static osg::ref_ptr<osg::StateSet> look = [] {
        osg::ref_ptr<osg::Image> image = new osg::Image;
        image->allocateImage(4, 4, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        std::memset(image->data(), 255, image->getTotalSizeInBytes());
        osg::ref_ptr<osg::StateSet> s = new osg::StateSet;
        s->setTextureAttributeAndModes(0, new osg::Texture2D(image.get()), osg::StateAttribute::ON);
        return s;
    }();
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    v->push_back({-16, -16, 0});
    v->push_back({16, -16, 0});
    v->push_back({16, 16, 0});
    v->push_back({-16, 16, 0});
    g->setVertexArray(v.get());
    osg::ref_ptr<osg::Vec2Array> uv = new osg::Vec2Array;
    uv->push_back({0, 0});
    uv->push_back({1, 0});
    uv->push_back({1, 1});
    uv->push_back({0, 1});
    g->setTexCoordArray(0, uv.get());
    osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
    c->push_back(colour);
    g->setColorArray(c.get(), osg::Array::BIND_OVERALL);
    g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    g->setStateSet(look.get());
    g->setComputeBoundingBoxCallback(ZeroBoundingBoxCallback());
    return g;
}

// Four sprites in a row (red, green, blue, black) under the scene's sprite state and transforms of their own, an
// opaque white square in front of the blue one, and two half-transparent sprites over each other, the nearer
// listed first; hung into a merging group and into a plain filtering group.
struct SpriteScene : TwoRoots {
    SceneResources resources;
    osg::ref_ptr<osg::Group> sprites = new osg::Group;
    std::vector<osg::ref_ptr<osg::MatrixTransform>> places;
    std::vector<osg::ref_ptr<osg::Geometry>> quads;

    SpriteScene()
    {
        sprites->setStateSet(resources.state_slots[1].get());
        const osg::Vec4 colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}};
        const osg::Vec3 at[] = {{-3, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {3, 0, 0}, {0, -0.9f, 0.5f}, {0, -0.9f, -0.5f}};
        for (int i = 0; i < 6; ++i) {
            osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform(osg::Matrix::translate(at[i]));
            osg::ref_ptr<osg::Geometry> g =
                sprite(i < 4 ? colours[i] : (i == 4 ? osg::Vec4(1, 0, 0, 0.5f) : osg::Vec4(0, 0, 1, 0.5f)));
            t->addChild(g.get());
            sprites->addChild(t.get());
            places.push_back(t);
            quads.push_back(g);
        }
        osg::ref_ptr<osg::Geometry> front = square({1, 1, 1, 1}, true);
        osg::ref_ptr<osg::MatrixTransform> in_front = new osg::MatrixTransform(osg::Matrix::translate(1, 0, 1));
        in_front->addChild(front.get());
        hang(sprites.get());
        hang(in_front.get());
    }
};

}  // namespace

TEST(MergedDrawingGlTest, ScreenSpritesAreMergedAndDrawnAsAlonePastAMoveHideHighlightOrTurn)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    SpriteScene scene;
    Pair views(scene);
    View& merged = views.merged;
    View& plain = views.plain;
    ASSERT_TRUE(merged.exposed && plain.exposed);
    auto picture = [&] { return views.picture(); };
    (void)picture();
    ResetBatchCounts();
    const QImage before = picture();
    EXPECT_EQ(LastBatchCounts().sprites, 6u);
    EXPECT_EQ(LastBatchCounts().sprite_draws, 1u);
    const QPointF red = inkCentre(before, qRgb(255, 0, 0));
    const QPointF green = inkCentre(before, qRgb(0, 255, 0));
    ASSERT_GE(red.x(), 0);
    ASSERT_GE(green.x(), 0);
    // The blue sprite is behind the white square.
    EXPECT_EQ(inkCentre(before, qRgb(0, 0, 255)), kNone);
    const double scale = merged.scale();

    // Moved by its transform, then recoloured in place.
    scene.places[1]->setMatrix(osg::Matrix::translate(-1, 0.4, 0));
    EXPECT_NEAR(inkCentre(picture(), qRgb(0, 255, 0)).y(), green.y() - 0.4 * scale, 2);
    auto* colour = static_cast<osg::Vec4Array*>(scene.quads[0]->getColorArray());
    (*colour)[0] = {1, 1, 0, 1};
    colour->dirty();
    const QImage recoloured = picture();
    EXPECT_EQ(inkCentre(recoloured, qRgb(255, 0, 0)), kNone);
    EXPECT_NEAR(inkCentre(recoloured, qRgb(255, 255, 0)).x(), red.x(), 2);

    // Hidden by its mask; its anchor just past the right border (no quad, though the quad would reach in).
    scene.places[1]->setNodeMask(0);
    EXPECT_EQ(inkCentre(picture(), qRgb(0, 255, 0)), kNone);
    scene.places[1]->setNodeMask(~0u);
    const QPointF black = inkCentre(before, qRgb(0, 0, 0));
    ASSERT_GE(black.x(), 0);
    scene.places[3]->setMatrix(osg::Matrix::translate(3 + (merged.viewport->width() - black.x() + 4) / scale, 0, 0));
    EXPECT_EQ(inkCentre(picture(), qRgb(0, 0, 0)), kNone);
    scene.places[3]->setMatrix(osg::Matrix::translate(3, 0, 0));

    // Highlighted as a link's markers are (drawn over everything): the blue sprite shows in front of the square.
    scene.places[2]->setStateSet(scene.resources.state_slots[3].get());
    EXPECT_GE(inkCentre(picture(), qRgb(0, 0, 255)).x(), 0);
    scene.places[2]->setStateSet(nullptr);
    EXPECT_EQ(inkCentre(picture(), qRgb(0, 0, 255)), kNone);

    // Turned: the arrays are kept, the half-transparent pair still blended back to front.
    merged.viewport->rotate_by_pixels(QPointF(40, 25));
    plain.viewport->rotate_by_pixels(QPointF(40, 25));
    (void)picture();
    ResetBatchCounts();
    const QImage turned = picture();
    EXPECT_EQ(LastBatchCounts().rebuilt, 0u);
    EXPECT_GT(differing(turned, before), 1000);

    // After the turn, the green sprite recoloured twice by new arrays (the second made after the first was let
    // go) and the yellow one shrunk in place: the next frame shows both (each picture is checked against the
    // plain group's).
    const QPointF turned_green = inkCentre(turned, qRgb(0, 255, 0));
    ASSERT_GE(turned_green.x(), 0);
    for (const osg::Vec4& c : {osg::Vec4(0, 1, 1, 1), osg::Vec4(1, 0, 1, 1)}) {
        osg::ref_ptr<osg::Vec4Array> recolour = new osg::Vec4Array;
        recolour->push_back(c);
        scene.quads[1]->setColorArray(recolour.get(), osg::Array::BIND_OVERALL);
    }
    auto* corners = static_cast<osg::Vec3Array*>(scene.quads[0]->getVertexArray());
    for (osg::Vec3& corner : *corners)
        corner *= 0.25f;
    corners->dirty();
    const QImage changed = picture();
    EXPECT_EQ(inkCentre(changed, qRgb(0, 255, 0)), kNone);
    EXPECT_NEAR(inkCentre(changed, qRgb(255, 0, 255)).x(), turned_green.x(), 2);
    EXPECT_GT(differing(changed, turned), 0);
}

namespace {

// The box of the pixels within 40 of colour in every channel (empty when there are none).
QRect inkBox(const QImage& image, QRgb colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) < 40 && std::abs(qGreen(p) - qGreen(colour)) < 40 &&
                std::abs(qBlue(p) - qBlue(colour)) < 40)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Draws nothing below its node.
struct CullAll : osg::NodeCallback {
    void operator()(osg::Node*, osg::NodeVisitor*) override {}
};

// The row of squares, each with an equal state set of its own, and a magenta square of 40 pixels (measured as a
// sphere of radius 0.48) under a screen-scale transform above the row.
struct ChangeScene : Scene {
    osg::ref_ptr<Nodes::ScreenScaleTransform> scaled = new Nodes::ScreenScaleTransform(40, 0);
    ChangeScene()
    {
        scaled->setMatrix(osg::Matrix::translate(0, 1.2, 0));
        scaled->addChild(square({1, 0, 1, 1}, true).get());
        hang(scaled.get());
    }
};

// A change made between two frames, what it shows, and the change undone.
struct Change {
    const char* what;
    std::function<void(ChangeScene&, Pair&)> make;
    std::function<void(const QImage& before, const QImage& after, double scale)> shows;
    std::function<void(ChangeScene&, Pair&)> undo;
};

}  // namespace

TEST(MergedDrawingGlTest, EveryChangeMadeBetweenTwoFramesReachesTheNextPicture)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    ChangeScene scene;
    Pair views(scene);
    ASSERT_TRUE(views.merged.exposed && views.plain.exposed);
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), black = qRgb(0, 0, 0),
               yellow = qRgb(255, 255, 0), magenta = qRgb(255, 0, 255);
    osg::ref_ptr<osg::StateSet> own_black = scene.squares[3]->getStateSet();
    osg::ref_ptr<osg::MatrixTransform> above = new osg::MatrixTransform(osg::Matrix::translate(0, -1.2, 0));
    above->addChild(square({1, 1, 0, 1}, true).get());
    osg::ref_ptr<osg::PolygonMode> outline =
        new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::LINE);
    auto* green_quad = static_cast<osg::DrawArrays*>(scene.squares[1]->getPrimitiveSet(0));
    auto hollow = [](const QImage& image, QPointF at) { return blank(image.pixel(at.toPoint())); };
    const Change changes[] = {
        {"a drawing's own state set changed in place (no longer equal to the others')",
         [&](ChangeScene& s, Pair&) { s.squares[1]->getStateSet()->setAttributeAndModes(outline.get()); },
         [&](const QImage& before, const QImage& after, double) {
             EXPECT_TRUE(hollow(after, inkCentre(before, green)));
             EXPECT_FALSE(hollow(after, inkCentre(before, red)));
         },
         [&](ChangeScene& s, Pair&) { s.squares[1]->getStateSet()->removeAttribute(outline.get()); }},
        {"the state set the others stand for changed in place",
         [&](ChangeScene& s, Pair&) { s.squares[0]->getStateSet()->setAttributeAndModes(outline.get()); },
         [&](const QImage& before, const QImage& after, double) {
             EXPECT_TRUE(hollow(after, inkCentre(before, red)));
             EXPECT_FALSE(hollow(after, inkCentre(before, green)));
             EXPECT_FALSE(hollow(after, inkCentre(before, black)));
         },
         [&](ChangeScene& s, Pair&) { s.squares[0]->getStateSet()->removeAttribute(outline.get()); }},
        {"a drawing given a state set of another look",
         [&](ChangeScene& s, Pair&) {
             s.squares[3]->setStateSet(highlightState({1, 1, 0, 1}).get());
         },
         [&](const QImage& before, const QImage& after, double) {
             EXPECT_EQ(inkCentre(after, black), kNone);
             EXPECT_NEAR(inkCentre(after, yellow).x(), inkCentre(before, black).x(), 2);
         },
         [&](ChangeScene& s, Pair&) { s.squares[3]->setStateSet(own_black.get()); }},
        {"a child added to a drawing's place", [&](ChangeScene& s, Pair&) { s.places[1]->addChild(above.get()); },
         [&](const QImage& before, const QImage& after, double scale) {
             EXPECT_NEAR(inkCentre(after, yellow).x(), inkCentre(before, green).x(), 2);
             EXPECT_GT(inkCentre(after, yellow).y(), inkCentre(before, green).y() + 0.5 * scale);
         },
         [&](ChangeScene& s, Pair&) { s.places[1]->removeChild(above.get()); }},
        {"a drawing hidden by its own mask", [&](ChangeScene& s, Pair&) { s.squares[2]->setNodeMask(0); },
         [&](const QImage&, const QImage& after, double) { EXPECT_EQ(inkCentre(after, blue), kNone); },
         [&](ChangeScene& s, Pair&) { s.squares[2]->setNodeMask(~0u); }},
        {"a cull callback that draws nothing given to a place",
         [&](ChangeScene& s, Pair&) { s.places[3]->setCullCallback(new CullAll); },
         [&](const QImage&, const QImage& after, double) { EXPECT_EQ(inkCentre(after, black), kNone); },
         [&](ChangeScene& s, Pair&) { s.places[3]->setCullCallback(nullptr); }},
        {"a primitive set changed in place (the square's lower right half)",
         [&](ChangeScene&, Pair&) {
             green_quad->set(GL_TRIANGLES, 0, 3);
             green_quad->dirty();
         },
         [&](const QImage& before, const QImage& after, double scale) {
             EXPECT_NEAR(inkCentre(after, green).x(), inkCentre(before, green).x() + scale / 6, 2);
             EXPECT_NEAR(inkCentre(after, green).y(), inkCentre(before, green).y() + scale / 6, 2);
         },
         [&](ChangeScene&, Pair&) {
             green_quad->set(GL_QUADS, 0, 4);
             green_quad->dirty();
         }},
        {"the screen size of the screen-scaled square doubled by the views' settings",
         [&](ChangeScene&, Pair& p) { p.merged.settings.size_factors[0] = p.plain.settings.size_factors[0] = 2; },
         [&](const QImage& before, const QImage& after, double) {
             EXPECT_NEAR(inkBox(after, magenta).width(), 2 * inkBox(before, magenta).width(), 3);
         },
         [&](ChangeScene&, Pair& p) { p.merged.settings.size_factors[0] = p.plain.settings.size_factors[0] = 1; }},
        {"the views zoomed out (the screen-scaled square keeps its size in pixels)",
         [&](ChangeScene&, Pair& p) {
             p.merged.viewport->zoom(true, 2);
             p.plain.viewport->zoom(true, 2);
         },
         [&](const QImage& before, const QImage& after, double) {
             EXPECT_NEAR(inkBox(after, red).width(), inkBox(before, red).width() / 2.0, 3);
             EXPECT_NEAR(inkBox(after, magenta).width(), inkBox(before, magenta).width(), 3);
         },
         [&](ChangeScene&, Pair& p) {
             p.merged.viewport->zoom(false, 2);
             p.plain.viewport->zoom(false, 2);
         }},
    };
    // Both views fitted to the same bound (the screen-scaled square's bound follows the scale of the last cull).
    (void)views.merged.picture();
    (void)views.plain.picture();
    views.merged.viewport->fit_in();
    views.plain.viewport->fit_in();
    (void)views.picture();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // The frame before the change is culled along the last walk: nothing changed since.
        ResetBatchCounts();
        const QImage before = views.picture();
        EXPECT_EQ(LastBatchCounts().walked, 0u);
        ASSERT_GE(inkCentre(before, magenta).x(), 0);
        change.make(scene, views);
        const QImage after = views.picture();
        EXPECT_GT(differing(before, after), 0);
        change.shows(before, after, views.merged.scale());
        change.undo(scene, views);
        EXPECT_LE(differing(views.picture(), before), 40);
    }
}
