// The nodes' axes glyphs drawn together from kept arrays, and their letters and names handed to the kept labels
// without their transforms' cull, on a real OpenGL context: the picture of each glyph and its labels drawn under
// their own screen-scale transforms (turned nodes, a highlighted one, one of 100 pixels) at both window sizes and
// two zooms, a zoom writing no glyph again, and picks and lengths that still see every glyph.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/construction/Node.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/ConstructionDrawObjects.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/Labels.h"
#include "graphics/SceneView.h"
#include "graphics/ScreenGlyphs.h"
#include "model/core/dmsObjectStore.h"
#include "tests/graphics/gl/GlViews.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;
using GlTest::screens;

namespace {

bool background(QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; }

QImage paint(OSGViewport* viewport)
{
    for (int i = 0; i < 50 && !viewport->isValid(); ++i)
        QTest::qWait(20);
    QApplication::processEvents();
    return viewport->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

dmsNode* node(const std::string& name)
{
    for (dmsPassport* o : dmsObjectStore::Current()->objectList.ToVector())
        if (o->GetName() == name)
            return dynamic_cast<dmsNode*>(o);
    return nullptr;
}

class ScreenGlyphsGlTest : public FrameFixture {
protected:
    SceneView* Open()
    {
        ru::install_kernel_session_factory();
        MakeFrame();
        EXPECT_TRUE(OpenGLAvailable());
        const auto path = dir.path() / "glyphs.mlr";
        {
            std::ofstream out(path);
            out << "set modelName = \"glyphs\";\nset units = SI;\n";
            for (int i = 0; i < 20; ++i)
                out << "point P" << i << " = point(" << (i % 5) * 0.3 << " [m], " << (i / 5) * 0.3 << " [m], "
                    << (i % 3) * 0.1 << " [m]);\nnode N" << i << " = node(P" << i << ", " << i * 0.4 << " [rad], "
                    << i * 0.25 << " [rad], " << i * 0.1 << " [rad]);\n";
        }
        OpenThroughMenu(path.string());
        EXPECT_EQ(shell->DocumentCount(), 1u) << OutputText();
        return frame->findChild<SceneView*>();
    }
};

// Each glyph's transforms (axes and labels) back under their content groups (the plain drawing, the axes merged
// with their neighbours at cull time, the labels culled under their transforms) or into the glyph groups.
void drawPlain(const std::vector<NodeDrawObject*>& glyphs, bool plain)
{
    MekvoraScene& scene = CurrentGraphicsWorkbench()->scene();
    osg::Group* axes = scene.group(MekvoraScene::Model, 2);
    osg::Group* labels = scene.group(MekvoraScene::Labels, 2);
    osg::Group* kept_axes = ScreenGlyphsIn(axes);
    osg::Group* kept_labels = ScreenLabelsIn(labels);
    auto move = [plain](osg::Node* t, osg::Group* content, osg::Group* kept) {
        osg::ref_ptr<osg::Node> held = t;
        (plain ? kept : content)->removeChild(t);
        (plain ? content : kept)->addChild(t);
    };
    for (NodeDrawObject* g : glyphs) {
        move(g->axes_transform.get(), axes, kept_axes);
        move(g->labels_transform.get(), labels, kept_labels);
    }
}

}  // namespace

TEST_F(ScreenGlyphsGlTest, KeptGlyphsGiveThePlainPictureAtBothSizesAndTwoZooms)
{
    SceneView* view = Open();
    ASSERT_NE(view, nullptr);
    std::vector<NodeDrawObject*> glyphs;
    for (int i = 0; i < 20; ++i) {
        dmsNode* n = node("N" + std::to_string(i));
        ASSERT_NE(n, nullptr);
        auto* g = dynamic_cast<NodeDrawObject*>(n->DrawObject());
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(g->attached);
        glyphs.push_back(g);
    }
    osg::Group* content = CurrentGraphicsWorkbench()->scene().group(MekvoraScene::Model, 2);
    ScreenGlyphGroup* kept = ScreenGlyphsIn(content);
    EXPECT_EQ(kept->getNumChildren(), 20u);
    EXPECT_FALSE(content->containsNode(glyphs[0]->axes_transform.get()));
    // A flexible body's node is drawn at 100 pixels; one glyph is highlighted.
    glyphs[7]->axes_transform->size = 100;
    glyphs[7]->labels_transform->size = 100;
    CurrentGraphicsWorkbench()->set_highlighted(glyphs[12]);
    ASSERT_TRUE(glyphs[12]->highlighted);
    // The glyphs alone: the points and the model's axis vectors are hidden once the view is fitted to them.
    osg::Group* points = CurrentGraphicsWorkbench()->scene().group(MekvoraScene::Model, 0);
    osg::Group* vectors = CurrentGraphicsWorkbench()->scene().group(MekvoraScene::Model, 1);
    const osg::Node::NodeMask points_mask = points->getNodeMask(), vectors_mask = vectors->getNodeMask();

    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        ASSERT_TRUE(GlTest::sizeView(frame, view, size)) << size.width();
        OSGViewport* viewport = view->viewport();
        points->setNodeMask(points_mask);
        vectors->setNodeMask(vectors_mask);
        viewport->fit_in();
        points->setNodeMask(0);
        vectors->setNodeMask(0);
        (void)paint(viewport);
        for (int zoom = 0; zoom < 2; ++zoom) {
            const std::string at = std::to_string(size.width()) + " zoom " + std::to_string(zoom);
            const QImage joined = paint(viewport);
            joined.save(QString::fromStdString(
                (screens() / ("glyphs-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + "-zoom" +
                              std::to_string(zoom) + ".png"))
                    .string()));
            // Each glyph's x axis spans its pixel size (one unit is size * 0.5 / 0.48 pixels) and is picked.
            for (int i : {0, 7, 12}) {
                const CoordinateFrame& f = node("N" + std::to_string(i))->get_LSK_in_SKP();
                const osg::Vec3d o(f.origin.x, f.origin.y, f.origin.z);
                const Vector3 x = f.axes.column(0);
                const double s = glyphs[static_cast<std::size_t>(i)]->axes_transform->scale;
                const QPointF from = viewport->project(o);
                const QPointF tip = viewport->project(o + osg::Vec3d(x.x, x.y, x.z) * s);
                const double length = std::hypot(tip.x() - from.x(), tip.y() - from.y());
                const double pixels = glyphs[static_cast<std::size_t>(i)]->axes_transform->size;
                // The x axis may point partly along the view: its length on the screen is at most the full one.
                const osg::Vec3d eye_x =
                    osg::Matrix::transform3x3(osg::Vec3d(x.x, x.y, x.z), viewport->main_camera()->getViewMatrix());
                const double full = pixels * 0.5 / 0.48;
                EXPECT_NEAR(length, full * std::hypot(eye_x.x(), eye_x.y()) / eye_x.length(), 1.0) << at << " " << i;
                if (length > 20) {
                    const auto& under = viewport->candidates_at(from + (tip - from) * 0.5);
                    EXPECT_NE(std::find(under.begin(), under.end(), node("N" + std::to_string(i))), under.end())
                        << at << " " << i;
                }
            }
            const LabelDrawCounts labels_before = CurrentLabelDrawCounts();
            (void)paint(viewport);
            EXPECT_EQ(CurrentLabelDrawCounts().leaves, labels_before.leaves) << at;  // every label a kept quad
            EXPECT_GT(CurrentLabelDrawCounts().kept + CurrentLabelDrawCounts().rebuilt,
                      labels_before.kept + labels_before.rebuilt + 80)
                << at;
            drawPlain(glyphs, true);
            const QImage plain = paint(viewport);
            drawPlain(glyphs, false);
            ASSERT_EQ(plain.size(), joined.size());
            int drawn = 0, differing = 0, red = 0;
            for (int yy = 0; yy < plain.height(); ++yy)
                for (int xx = 0; xx < plain.width(); ++xx) {
                    const QRgb p = plain.pixel(xx, yy), q = joined.pixel(xx, yy);
                    drawn += !background(p);
                    red += qRed(q) > 200 && qGreen(q) < 60 && qBlue(q) < 60;
                    const int d = std::max(
                        {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
                    differing += d > 24;
                }
            EXPECT_GT(drawn, 20 * 100) << at;
            EXPECT_GT(red, 50) << at;  // the highlighted glyph
            // The same picture but for rounding: a pixel in a thousand of the glyphs' at most.
            EXPECT_LE(differing, std::max(3, drawn / 1000)) << at << ": " << differing << " of " << drawn;
            // A zoom of the view writes nothing again; every glyph is joined.
            (void)paint(viewport);
            const ScreenGlyphCounts before = CurrentScreenGlyphCounts();
            viewport->zoom(false, 1.25);
            (void)paint(viewport);
            const ScreenGlyphCounts after = CurrentScreenGlyphCounts();
            EXPECT_EQ(after.filled, before.filled) << at;
            EXPECT_GT(after.joined, before.joined) << at;
            EXPECT_EQ((after.joined - before.joined) % 20, 0u) << at;
            EXPECT_EQ(after.alone, before.alone) << at;
        }
    }
    points->setNodeMask(points_mask);
    vectors->setNodeMask(vectors_mask);
    CurrentGraphicsWorkbench()->set_highlighted(nullptr);
}
