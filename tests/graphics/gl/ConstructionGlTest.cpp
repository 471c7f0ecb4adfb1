// Construction geometry on a real OpenGL context: the pendulum's pivot point and centre node in the project view
// at two window sizes (the node glyph keeps its screen length), labels inside the view, and screenshots of the
// pendulum and the four-bar. Labels drawn together through the label atlas (one quad a label) give the picture
// of the text library's own glyph-by-glyph drawing, in place, colour and strokes.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osgDB/Options>
#include <osgText/Font>

#include "geometry/construction/Node.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/ConstructionDrawObjects.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/Labels.h"
#include "graphics/SceneView.h"
#include "model/core/dmsObjectStore.h"
#include "shell/vdManager_5s.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;

namespace {

std::filesystem::path screens()
{
    if (const char* review = std::getenv("MEKVORA_REVIEW_DIR"); review && *review)
        return review;
    return MEKVORA_SCREENS_DIR;
}

bool background(QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; }

QImage paint(OSGViewport* viewport)
{
    for (int i = 0; i < 50 && !viewport->isValid(); ++i)
        QTest::qWait(20);
    QApplication::processEvents();
    return viewport->grabFramebuffer();
}

dmsPassport* object(const char* name)
{
    for (dmsPassport* o : dmsObjectStore::Current()->objectList.ToVector())
        if (o->GetName() == name)
            return o;
    return nullptr;
}

bool paintedNear(const QImage& image, QPointF at, int radius)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = at.toPoint() + QPoint(dx, dy);
            if (image.rect().contains(p) && !background(image.pixel(p)))
                return true;
        }
    return false;
}

class ConstructionGlTest : public FrameFixture {
protected:
    SceneView* Open(const char* example)
    {
        ru::install_kernel_session_factory();
        MakeFrame();
        EXPECT_TRUE(OpenGLAvailable());
        OpenThroughMenu(ExampleCopy(example));
        EXPECT_EQ(shell->DocumentCount(), 1u) << OutputText();
        return frame->findChild<SceneView*>();
    }
    // The frame sized so that the project view gets the size asked for.
    bool Size(SceneView* view, QSize size)
    {
        frame->resize(size + QSize(400, 300));
        QApplication::processEvents();
        for (int i = 0; i < 4 && view->viewport()->size() != size; ++i) {
            frame->resize(frame->size() - view->viewport()->size() + size);
            QApplication::processEvents();
        }
        return view->viewport()->size() == size;
    }
};

}  // namespace

TEST_F(ConstructionGlTest, ThePendulumsPivotAndNodeAreWhereTheyProjectAndTheGlyphKeepsItsLength)
{
    SceneView* view = Open("pendulum.mlr");
    ASSERT_NE(view, nullptr);
    auto* pivot = dynamic_cast<BasePoint*>(object("pivot"));
    auto* cm = dynamic_cast<dmsNode*>(object("cm"));
    ASSERT_TRUE(pivot && cm);
    auto* glyph = dynamic_cast<NodeDrawObject*>(cm->DrawObject());
    ASSERT_NE(glyph, nullptr);
    ASSERT_NE(dynamic_cast<DrawObjectCommon*>(pivot->DrawObject()), nullptr);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        ASSERT_TRUE(Size(view, size)) << size.width();
        OSGViewport* viewport = view->viewport();
        viewport->fit_in();
        const QImage picture = paint(viewport);
        ASSERT_EQ(picture.size(), size);
        picture.save(QString::fromStdString(
            (screens() / ("pendulum-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png"))
                .string()));
        const Vector3& p = pivot->PositionRef();
        EXPECT_TRUE(paintedNear(picture, viewport->project({p.x, p.y, p.z}), 3)) << size.width();
        // The glyph: its origin drawn, its x axis 70 pixels long on the screen whatever the zoom (the cull's
        // pixel size is taken for a radius of 0.48, so one unit spans 70 * 0.5 / 0.48 pixels).
        const CoordinateFrame& f = cm->get_LSK_in_SKP();
        const osg::Vec3d o(f.origin.x, f.origin.y, f.origin.z);
        EXPECT_TRUE(paintedNear(picture, viewport->project(o), 3)) << size.width();
        const Vector3 x = f.axes.column(0);
        const double s = glyph->axes_transform->scale;
        const QPointF tip = viewport->project(o + osg::Vec3d(x.x, x.y, x.z) * s);
        const QPointF from = viewport->project(o);
        EXPECT_NEAR(std::hypot(tip.x() - from.x(), tip.y() - from.y()), 70.0 * 0.5 / 0.48, 1.0) << size.width();
        EXPECT_TRUE(paintedNear(picture, from + (tip - from) * 0.5, 2)) << size.width();
        // Labels alone: none touches the left, top or bottom border. The fit takes the model's bounds, which
        // leave out the screen-sized glyphs, so the axis letter at the tip of a glyph standing on the right
        // border of the fit may reach the right border.
        ViewportSettings& settings = view->settings();
        settings.traversal_masks[1] = settings.traversal_masks[2] = 0;
        viewport->update();
        const QImage labels = paint(viewport);
        int onEdge = 0, drawn = 0;
        for (int yy = 0; yy < labels.height(); ++yy)
            for (int xx = 0; xx < labels.width(); ++xx)
                if (!background(labels.pixel(xx, yy))) {
                    ++drawn;
                    onEdge += xx == 0 || yy == 0 || yy == labels.height() - 1;
                }
        EXPECT_GT(drawn, 50);
        EXPECT_EQ(onEdge, 0);
        settings.traversal_masks = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        viewport->update();
    }
}

TEST_F(ConstructionGlTest, TheFourBarIsPhotographedAtBothSizes)
{
    SceneView* view = Open("fourbar.mlr");
    ASSERT_NE(view, nullptr);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        ASSERT_TRUE(Size(view, size)) << size.width();
        view->viewport()->fit_in();
        const QImage picture = paint(view->viewport());
        ASSERT_EQ(picture.size(), size);
        int drawn = 0;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2)
                drawn += !background(picture.pixel(x, y));
        EXPECT_GT(drawn, 100);
        std::filesystem::create_directories(screens());
        picture.save(QString::fromStdString(
            (screens() / ("fourbar-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png"))
                .string()));
    }
}

TEST_F(ConstructionGlTest, AThickDotMarkerIsTintedByItsPointsColour)
{
    ru::install_kernel_session_factory();
    MakeFrame();
    ASSERT_TRUE(OpenGLAvailable());
    const auto file = dir.path() / "marker.mlr";
    {
        std::ofstream out(file);
        out << "set modelName = \"marker\";\nset units = SI;\n"
               "point T = point(0.5 [m], 0 [m], 0.3 [m], pointStyle = thickdot:, color = index(3));\n"
               "point B = point(-1 [m], 2 [m], 1 [m]);\n";
    }
    OpenThroughMenu(fromUtf8(file.string()));
    ASSERT_EQ(shell->DocumentCount(), 1u) << OutputText();
    auto* view = frame->findChild<SceneView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Size(view, QSize(800, 600)));
    view->viewport()->fit_in();
    const QImage picture = paint(view->viewport());
    auto* point = dynamic_cast<BasePoint*>(object("T"));
    ASSERT_NE(point, nullptr);
    auto* marker = dynamic_cast<MarkerDrawObject*>(point->DrawObject());
    ASSERT_NE(marker, nullptr);
    const osg::Vec4 tint = ColorRefToVec4(marker->color, 1);
    const QPoint at = view->viewport()->project({0.5, 0, 0.3}).toPoint();
    // Inside the disc (the middle row is 9 pixels wide; its edge is blended by the texture's filtering) the
    // point's colour; beyond it the background. The centre pixels are left out: the pick-only anchor is drawn there
    // (see the note on per-view masks).
    auto tinted = [&](QPoint p) {
        const QRgb c = picture.pixel(p);
        return std::abs(qRed(c) - int(tint.r() * 255)) <= 3 && std::abs(qGreen(c) - int(tint.g() * 255)) <= 3 &&
               std::abs(qBlue(c) - int(tint.b() * 255)) <= 3;
    };
    picture.save(QString::fromStdString((screens() / "marker-800x600.png").string()));
    for (const QPoint d : {QPoint(-2, 0), QPoint(2, 0), QPoint(0, -2), QPoint(0, 2), QPoint(-2, 2)})
        EXPECT_TRUE(tinted(at + d)) << d.x() << "," << d.y() << " " << std::hex << picture.pixel(at + d);
    EXPECT_TRUE(background(picture.pixel(at + QPoint(-7, 0))));
    EXPECT_TRUE(background(picture.pixel(at + QPoint(0, 7))));
}

namespace {

// Labels of several texts and colours on a 6 x 4 grid, and two white points that set the fit. The labels' layer
// state puts them in the label bin or in the depth-sorted bin, where each draws itself.
class LabelScene : public IScene {
public:
    LabelScene() : root_(new osg::Group), layer(new osg::Geode)
    {
        // A font of its own (not the one the library caches for the views), whose glyph textures it sets up.
        osg::ref_ptr<osgDB::Options> own = new osgDB::Options;
        own->setObjectCacheHint(osgDB::Options::CACHE_NONE);
        font = osgText::readRefFontFile("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", own.get());
        if (font) {
            // Texel for pixel, as the atlas draws: no filtering across texels on either side.
            font->setMinFilterHint(osg::Texture::NEAREST);
            font->setMagFilterHint(osg::Texture::NEAREST);
            font->setMaxAnisotropy(1.0f);
        }
        const char* texts[] = {"crank", "coupler", "rocker", "Pivot_1", "Node-12", "X", "bearingWall", "g0"};
        const osg::Vec4 colours[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0.5f, 1, 1}, {0.2f, 0.6f, 0.1f, 1}};
        for (int i = 0; i < 24; ++i) {
            osg::ref_ptr<osgText::Text> label;
            MakeTextLabel(label, texts[i % 8], 5, 5);
            if (font)
                label->setFont(font.get());
            SetLabelColor(label.get(), colours[i % 4]);
            SetLabelPositionXYZ(label.get(), (i % 6) * 1.0 + 0.013 * i, (i / 6) * 1.0 + 0.007 * i, 0);
            layer->addDrawable(label.get());
            labels.push_back(label);
        }
        osg::StateSet* state = layer->getOrCreateStateSet();
        state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
        state->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
        state->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
        root_->addChild(layer.get());
        osg::ref_ptr<osg::Geometry> frame = new osg::Geometry;
        osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array;
        corners->push_back({-1, -1, 0});
        corners->push_back({7, 4.5f, 0});
        frame->setVertexArray(corners.get());
        frame->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, 2));
        osg::ref_ptr<osg::Vec4Array> white = new osg::Vec4Array;
        white->push_back({1, 1, 1, 1});  // they only set the fit
        frame->setColorArray(white.get(), osg::Array::BIND_OVERALL);
        frame->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
        osg::ref_ptr<osg::Geode> fixed = new osg::Geode;
        fixed->addDrawable(frame.get());
        root_->addChild(fixed.get());
    }
    void use_label_bin(bool on)
    {
        osg::StateSet* state = layer->getOrCreateStateSet();
        state->setRenderBinDetails(5, on ? LabelBinName() : "DepthSortedBin");
        state->setNestRenderBins(false);
    }
    osg::Node* root() override { return root_.get(); }
    std::unique_ptr<ISceneInteractor> create_interactor(const ViewportSettings&) override
    {
        return std::make_unique<NullSceneInteractor>();
    }

    osg::ref_ptr<osgText::Font> font;
    std::vector<osg::ref_ptr<osgText::Text>> labels;

private:
    osg::ref_ptr<osg::Group> root_;

public:
    osg::ref_ptr<osg::Geode> layer;
};

class LabelGlTest : public FrameFixture {};

}  // namespace

TEST_F(LabelGlTest, AtlasQuadsGiveTheGlyphByGlyphPictureAtBothScreenSizes)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    GraphicsWorkbench workbench;
    SetCurrentWorkbench(&workbench);
    {
        LabelScene scene;
        ASSERT_TRUE(scene.font.valid());
        SceneView view(&scene, "labels");
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
            OSGViewport* viewport = view.viewport();
            // The view itself at the screen size (as near as the window system allows).
            for (int i = 0; i < 3 && viewport->size() != size; ++i) {
                view.resize(view.size() - viewport->size() + size);
                QApplication::processEvents();
            }
            for (int i = 0; i < 50 && !viewport->isValid(); ++i)
                QTest::qWait(20);
            QApplication::processEvents();
            viewport->fit_in();
            scene.use_label_bin(true);
            const QImage atlas = viewport->grabFramebuffer();
            scene.use_label_bin(false);
            const QImage glyphs = viewport->grabFramebuffer();
            const std::string suffix = std::to_string(atlas.width()) + "x" + std::to_string(atlas.height()) + ".png";
            std::filesystem::create_directories(screens());
            atlas.save(QString::fromStdString((screens() / ("labels-atlas-" + suffix)).string()));
            glyphs.save(QString::fromStdString((screens() / ("labels-glyphs-" + suffix)).string()));
            ASSERT_EQ(atlas.size(), glyphs.size());
            // Every label has a picture of its own look; those of the same text and colour share one.
            int w = 0, h = 0;
            for (const auto& label : scene.labels) {
                ASSERT_TRUE(LabelPictureSize(label.get(), w, h));
                EXPECT_GT(w, 0);
                EXPECT_LE(h, 16) << "one line of 12-pixel text";
            }
            int inkAtlas = 0, inkGlyphs = 0, apart = 0;
            QRect boxAtlas, boxGlyphs;
            for (int y = 0; y < atlas.height(); ++y)
                for (int x = 0; x < atlas.width(); ++x) {
                    const QRgb a = atlas.pixel(x, y), g = glyphs.pixel(x, y);
                    if (!background(a)) {
                        ++inkAtlas;
                        boxAtlas |= QRect(x, y, 1, 1);
                    }
                    if (!background(g)) {
                        ++inkGlyphs;
                        boxGlyphs |= QRect(x, y, 1, 1);
                    }
                    const int d = std::max(
                        {std::abs(qRed(a) - qRed(g)), std::abs(qGreen(a) - qGreen(g)), std::abs(qBlue(a) - qBlue(g))});
                    apart += d > 40;
                }
            // 24 labels of 1 to 11 letters: some thousands of inked pixels, in the same places.
            EXPECT_GT(inkGlyphs, 1500) << suffix;
            EXPECT_NEAR(inkAtlas, inkGlyphs, inkGlyphs / 50) << suffix;
            EXPECT_LE(apart, inkGlyphs / 50) << suffix;
            EXPECT_EQ(boxAtlas, boxGlyphs) << suffix;
            EXPECT_TRUE(QRect(QPoint(1, 1), atlas.size() - QSize(2, 2)).contains(boxAtlas)) << "inside the view";
        }
    }
    SetCurrentWorkbench(nullptr);
}
