// Labels of the label bin drawn from arrays kept from frame to frame: after a label is removed, renamed,
// recoloured, hidden or moved, and after the view is turned, the kept draw gives the picture of the labels
// drawing themselves glyph by glyph in the same frame; turning the view keeps the arrays as they are.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osgDB/Options>
#include <osgText/Font>

#include "graphics/GraphicsWorkbench.h"
#include "graphics/Labels.h"
#include "graphics/SceneView.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;

namespace {

bool blank(QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; }

// Labels of several texts and colours on a 6 x 4 grid in a layer of their own, and two white points that set
// the fit. The view is turned a little only, so that no label comes to lie behind its eye. The layer's
// state puts them in the label bin or in the depth-sorted bin, where each draws itself.
class KeptLabelScene : public IScene {
public:
    KeptLabelScene() : root_(new osg::Group), layer(new osg::Geode)
    {
        osg::ref_ptr<osgDB::Options> own = new osgDB::Options;
        own->setObjectCacheHint(osgDB::Options::CACHE_NONE);
        font = osgText::readRefFontFile("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", own.get());
        if (font) {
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
            SetLabelPositionXYZ(label.get(), (i % 6) * 1.0 + 0.013 * i, (i / 6) * 1.0 + 0.007 * i, 0.1 * (i % 3));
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
        corners->push_back({-1, -1, -1});
        corners->push_back({7, 4.5f, 1});
        frame->setVertexArray(corners.get());
        frame->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, 2));
        osg::ref_ptr<osg::Vec4Array> white = new osg::Vec4Array;
        white->push_back({1, 1, 1, 1});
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

struct Comparison {
    int ink_kept = 0;
    int ink_glyphs = 0;
    int apart = 0;
    QRect box_kept;
    QRect box_glyphs;
};

Comparison compare(const QImage& kept, const QImage& glyphs)
{
    Comparison c;
    for (int y = 0; y < kept.height(); ++y)
        for (int x = 0; x < kept.width(); ++x) {
            const QRgb a = kept.pixel(x, y), g = glyphs.pixel(x, y);
            if (!blank(a)) {
                ++c.ink_kept;
                c.box_kept |= QRect(x, y, 1, 1);
            }
            if (!blank(g)) {
                ++c.ink_glyphs;
                c.box_glyphs |= QRect(x, y, 1, 1);
            }
            const int d =
                std::max({std::abs(qRed(a) - qRed(g)), std::abs(qGreen(a) - qGreen(g)), std::abs(qBlue(a) - qBlue(g))});
            c.apart += d > 40;
        }
    return c;
}

bool near(const QRect& a, const QRect& b, int by)
{
    return std::abs(a.left() - b.left()) <= by && std::abs(a.right() - b.right()) <= by &&
           std::abs(a.top() - b.top()) <= by && std::abs(a.bottom() - b.bottom()) <= by;
}

class KeptLabelGlTest : public FrameFixture {};

}  // namespace

TEST_F(KeptLabelGlTest, AKeptDrawShowsTheLabelsAsTheyAreAfterEachChangeAndAfterTurningTheView)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    GraphicsWorkbench workbench;
    SetCurrentWorkbench(&workbench);
    {
        KeptLabelScene scene;
        ASSERT_TRUE(scene.font.valid());
        SceneView view(&scene, "kept labels");
        view.resize(900, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        OSGViewport* viewport = view.viewport();
        for (int i = 0; i < 50 && !viewport->isValid(); ++i)
            QTest::qWait(20);
        QApplication::processEvents();
        viewport->fit_in();
        scene.use_label_bin(true);
        (void)viewport->grabFramebuffer();

        auto& labels = scene.labels;
        struct Step {
            const char* what;
            std::function<void()> change;
            bool rebuilds;
        };
        const std::vector<Step> steps = {
            {"a label removed", [&] { scene.layer->removeDrawable(labels[0].get()); }, true},
            {"a label renamed", [&] { SetLabelText(labels[7].get(), "renamed_wheel"); }, true},
            {"a label recoloured",
             [&] {
                 SetLabelColor(labels[14].get(), {1, 0, 1, 1});
             },
             true},
            {"a label hidden", [&] { labels[8].get()->setNodeMask(0); }, true},
            {"a label moved", [&] { SetLabelPositionXYZ(labels[19].get(), 2.5, 1.6, 0.0); }, true},
            {"the view turned", [&] { viewport->rotate_by_pixels(QPointF(12, 8)); }, false},
            {"the view turned again", [&] { viewport->rotate_by_pixels(QPointF(-6, 14)); }, false},
            {"a hidden label shown", [&] { labels[8].get()->setNodeMask(0xFFFFFFFFu); }, true},
        };
        for (const Step& step : steps) {
            // The arrays of the labels as they were are kept by a frame that changes nothing.
            (void)viewport->grabFramebuffer();
            const LabelDrawCounts before = CurrentLabelDrawCounts();
            (void)viewport->grabFramebuffer();
            const LabelDrawCounts still = CurrentLabelDrawCounts();
            EXPECT_EQ(still.rebuilt, before.rebuilt) << step.what << ": an unchanged frame fills no arrays";
            EXPECT_GT(still.kept, before.kept) << step.what << ": the labels come from the kept draw";
            EXPECT_EQ(still.leaves, before.leaves) << step.what;

            step.change();
            const QImage kept = viewport->grabFramebuffer();
            const LabelDrawCounts after = CurrentLabelDrawCounts();
            if (step.rebuilds)
                EXPECT_GT(after.rebuilt, still.rebuilt) << step.what;
            else
                EXPECT_EQ(after.rebuilt, still.rebuilt) << step.what << ": turning the view fills no arrays";
            scene.use_label_bin(false);
            const QImage glyphs = viewport->grabFramebuffer();
            scene.use_label_bin(true);
            ASSERT_EQ(kept.size(), glyphs.size());

            const Comparison c = compare(kept, glyphs);
            EXPECT_GT(c.ink_glyphs, 1200) << step.what;
            EXPECT_NEAR(c.ink_kept, c.ink_glyphs, c.ink_glyphs / 50) << step.what;
            EXPECT_LE(c.apart, c.ink_glyphs / 50) << step.what;
            EXPECT_TRUE(near(c.box_kept, c.box_glyphs, 1))
                << step.what << ": kept box " << c.box_kept.x() << "," << c.box_kept.y() << " " << c.box_kept.width()
                << "x" << c.box_kept.height() << ", glyphs " << c.box_glyphs.x() << "," << c.box_glyphs.y() << " "
                << c.box_glyphs.width() << "x" << c.box_glyphs.height();
        }
    }
    SetCurrentWorkbench(nullptr);
}
