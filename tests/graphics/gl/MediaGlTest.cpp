// Roads, a soil under a loaded wheel and aerodynamic elements on a real OpenGL context: the example models
// photographed at two window sizes, the composite road's highlight reaching its members in red, the soil
// drawn where it lies, and the flexible-body colour legend painted over the view at both sizes.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <filesystem>

#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/DrawingCommon.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/MekvoraScene.h"
#include "graphics/SceneView.h"
#include "graphics/media/MediaDrawing.h"
#include "model/core/dmsObjectStore.h"
#include "tests/graphics/gl/GlViews.h"
#include "tests/shell/platform/FrameFixture.h"
#include "contact/elements/SoilElements.h"
#include "tire/road/dmsRoad.h"
#include "tire/soil/SurfaceSoilPairs.h"
#include "tire/soil/TireSoil.h"
#include "tire/soil/dmsSoil.h"
#include "tire/soil/dmsSoilMechanicalProperties.h"
#include "tire/tire/dmsTireGeometry.h"

using namespace Mekvora::Graphics;
using GlTest::screens;

namespace {

// The white limit is the one GlTest::blank uses.
bool background(QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; }
// The limits leave room for shading and smoothed edges: (210, 40, 40) counts as red, (180, 0, 0)
// does not.
bool pureRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }

// The events run before the grab so that pending resizes and updates have reached the viewport. If
// the context is not there after about a second, the grab is tried all the same.
QImage paint(OSGViewport* viewport)
{
    for (int i = 0; i < 50 && !viewport->isValid(); ++i)
        QTest::qWait(20);
    QApplication::processEvents();
    return viewport->grabFramebuffer();
}

// Looks at every second pixel of every second row, so a result is about a quarter of the pixels
// concerned, and the limits in the tests are in these samples. At 1366 x 768 there are 683 x 384 =
// 262272 of them. The test is a plain function pointer, so a lambda passed here cannot capture
// anything.
int count(const QImage& image, bool (*test)(QRgb))
{
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// Walks the current store in order and gives the first match, or null, which the dynamic_casts at
// the calls pass on as null.
dmsPassport* object(const char* name)
{
    for (dmsPassport* o : dmsObjectStore::Current()->objectList.ToVector())
        if (o->GetName() == name)
            return o;
    return nullptr;
}

// Brings up the program's frame with one example model per test. The class registrations are made
// once for the suite, while each test opens its own document through Open and works on the view it
// returns.
class MediaGlTest : public FrameFixture {
protected:
    // The road, soil and tire families, as the program registers them before its dictionary is built.
    static void SetUpTestSuite()
    {
        InstallSoilContactElements();
        RegisterRoadClassConstructors();
        RegisterOpenCrgRoad();
        RegisterTireTemplates();
        RegisterSoilTemplates();
        RegisterSoilClassConstructors();
        RegisterTireSoilElement();
        Mekvora::Soil::RegisterSoilContactPairs();
        // This static function hides the base fixture's, so the base's set-up runs only because it
        // is called here, and it comes last so that the registrations are in place by then.
        FrameFixture::SetUpTestSuite();
    }
    // Returns the frame's scene view, or null if there is none, which each test checks first.
    // Failures inside are EXPECTs because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    SceneView* Open(const char* example, std::vector<const char*> beside = {})
    {
        ru::install_kernel_session_factory();
        MakeFrame();
        EXPECT_TRUE(OpenGLAvailable());
        // The companion files are put in the test's folder before the model is opened, so that
        // they are there while it loads.
        for (const char* file : beside)
            std::filesystem::copy_file(std::filesystem::path(MEKVORA_EXAMPLES) / file, dir.path() / file,
                                       std::filesystem::copy_options::overwrite_existing);
        OpenThroughMenu(ExampleCopy(example));
        EXPECT_EQ(shell->DocumentCount(), 1u) << OutputText();
        return frame->findChild<SceneView*>();
    }
    static void Save(const QImage& picture, const std::string& name)
    {
        std::filesystem::create_directories(screens());
        picture.save(QString::fromStdString((screens() / name).string()));
    }
    static std::string Sized(const char* stem, QSize size)
    {
        // "roads" at 1366 x 768 becomes "roads-1366x768.png", so the pictures of the two sizes do
        // not overwrite each other.
        return std::string(stem) + "-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png";
    }
};

}  // namespace

TEST_F(MediaGlTest, TheRoadsAreDrawnAndTheCompositeRoadLightsItsMembers)
{
    SceneView* view = Open("roads.mlr", {"roads.crg"});
    ASSERT_NE(view, nullptr);
    // The cast goes sideways from the object's dmsPassport base to DrawableHolder and gives null
    // for an object that is not one.
    auto* track = dynamic_cast<DrawableHolder*>(object("track"));
    ASSERT_NE(track, nullptr);
    ASSERT_NE(track->DrawObject(), nullptr);
    for (const char* name : {"flat", "wavy", "bridge", "cobbled"}) {
        auto* road = dynamic_cast<DrawableHolder*>(object(name));
        ASSERT_NE(road, nullptr) << name;
        EXPECT_NE(dynamic_cast<RoadDrawObject*>(road->DrawObject()), nullptr) << name;
    }
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        ASSERT_TRUE(GlTest::sizeView(frame, view, size)) << size.width();
        // The fit comes after the resize because it depends on the viewport's final size and
        // proportions.
        view->viewport()->fit_in();
        const QImage picture = paint(view->viewport());
        // A grab has the size in device pixels, so this also requires a pixel ratio of 1.
        ASSERT_EQ(picture.size(), size);
        EXPECT_GT(count(picture, [](QRgb p) { return !background(p); }), 1500);
        // Red is present before anything is highlighted, so the checks below compare with this
        // count rather than with zero.
        const int red = count(picture, pureRed);  // the project frame's X axis
        Save(picture, Sized("roads", size));

        track->DrawObject()->highlight(255);
        view->viewport()->update();
        const QImage lit = paint(view->viewport());
        // 300 more samples stand for roughly 1200 more red pixels.
        EXPECT_GT(count(lit, pureRed), red + 300) << size.width();
        Save(lit, Sized("roads-highlighted", size));
        track->DrawObject()->unhighlight();
        view->viewport()->update();
        // The view has not moved since the first picture, so the red count must return exactly,
        // showing that no member stays lit.
        EXPECT_EQ(count(paint(view->viewport()), pureRed), red);
    }
}

TEST_F(MediaGlTest, TheSoilUnderTheWheelIsDrawnWithItsContact)
{
    SceneView* view = Open("soil.mlr", {"soil-loam.txt"});
    ASSERT_NE(view, nullptr);
    auto* soil = dynamic_cast<DrawableHolder*>(object("S"));
    ASSERT_NE(soil, nullptr);
    auto* drawing = dynamic_cast<SoilDrawObject*>(soil->DrawObject());
    ASSERT_NE(drawing, nullptr);
    // Guards against a drawing that exists but holds next to no surface.
    EXPECT_GT(drawing->vertices->size(), 100u);
    auto* contact = dynamic_cast<DrawableHolder*>(object("W"));
    ASSERT_NE(contact, nullptr);
    auto* tire = dynamic_cast<SoilContactDrawObject*>(contact->DrawObject());
    ASSERT_NE(tire, nullptr);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        ASSERT_TRUE(GlTest::sizeView(frame, view, size)) << size.width();
        view->viewport()->fit_in();
        const QImage picture = paint(view->viewport());
        EXPECT_GT(count(picture, [](QRgb p) { return !background(p); }), 1000);
        Save(picture, Sized("soil", size));
        // The tire's contact mesh shows only while the element is highlighted.
        const int redBefore = count(picture, pureRed);
        // The mesh's transform hangs in no parent until highlight() puts it into the scene. This
        // holds on the second turn too, because the first one ends with unhighlight().
        EXPECT_EQ(tire->transform->getNumParents(), 0u);
        tire->highlight(255);
        ASSERT_EQ(tire->transform->getNumParents(), 1u);
        // Having a parent does not say where the transform hangs, so the highlight is also looked
        // up from the scene's own model group.
        EXPECT_NE(
            WireHighlightIn(CurrentGraphicsWorkbench()->scene().group(MekvoraScene::Model, 18), tire->transform.get()),
            nullptr);
        view->viewport()->update();
        const QImage lit = paint(view->viewport());
        // No margin is asked for here: a single red sample beyond the earlier count is enough.
        EXPECT_GT(count(lit, pureRed), redBefore) << size.width();
        Save(lit, Sized("soil-tire-highlighted", size));
        tire->unhighlight();
        EXPECT_EQ(tire->transform->getNumParents(), 0u);
        // Asks for a repaint without the mesh, so that the next size starts from the unlit view.
        view->viewport()->update();
    }
}

TEST_F(MediaGlTest, TheAerodynamicElementsArePhotographed)
{
    SceneView* view = Open("aero.mlr");
    ASSERT_NE(view, nullptr);
    int drawn = 0;
    for (dmsPassport* o : dmsObjectStore::Current()->objectList.ToVector())
        if (auto* holder = dynamic_cast<DrawableHolder*>(o))
            drawn += dynamic_cast<AeroDrawObject*>(holder->DrawObject()) ? 1 : 0;
    EXPECT_GT(drawn, 0);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        ASSERT_TRUE(GlTest::sizeView(frame, view, size)) << size.width();
        view->viewport()->fit_in();
        const QImage picture = paint(view->viewport());
        // The limit is low, about 400 pixels, and only shows that something was drawn at each
        // size.
        EXPECT_GT(count(picture, [](QRgb p) { return !background(p); }), 100);
        Save(picture, Sized("aero", size));
    }
}

TEST_F(MediaGlTest, TheColourLegendIsPaintedOverTheViewWithinItsBorders)
{
    SceneView* view = Open("fourbar.mlr");
    ASSERT_NE(view, nullptr);
    FlexBodyDisplaySettings record;
    record.fieldId = 0;
    record.unitIndex[0] = 1;  // mm
    record.maximum = 0.0125;
    record.minimum = -0.0025;
    record.palette = 2;
    record.showLegend = 1;
    // The legend is given the address of this local record, so the record has to stay alive while
    // it is attached.
    view->color_legend().attach(&record);
    // The model hidden: what remains on the picture is the legend.
    ViewportSettings& settings = view->settings();
    // A copy, not a reference, so the masks can be put back after they are zeroed.
    const auto masks = settings.traversal_masks;
    settings.traversal_masks = {0u, 0u, 0u, 0u};
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        ASSERT_TRUE(GlTest::sizeView(frame, view, size)) << size.width();
        view->viewport()->fit_in();
        // Changing the masks does not itself ask for a repaint, so one is requested before the
        // grab.
        view->viewport()->update();
        const QImage picture = paint(view->viewport());
        Save(picture, Sized("legend", size));
        // The bar: red at its top, blue at its bottom.
        const QRgb top = picture.pixel(size.width() - 160, 153);
        // Both samples lie in one column, 160 pixels in from the right border: (1206, 153) and
        // (1206, 740) at 1366 x 768. The upper one is measured from the top and the lower one from
        // the bottom, so the bar must stretch with the view's height.
        const QRgb bottom = picture.pixel(size.width() - 160, size.height() - 28);
        EXPECT_GT(qRed(top), 200) << size.width();
        EXPECT_GT(qBlue(bottom), 200) << size.width();
        // No text of the legend is cut by a border of the view.
        int onEdge = 0, drawn = 0;
        // Every pixel is visited here, as count() with its step of two would miss the last column
        // and row: 1365 and 767 are odd.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (!background(picture.pixel(x, y))) {
                    ++drawn;
                    onEdge += x == 0 || y == 0 || x == size.width() - 1 || y == size.height() - 1;
                }
        // The limit grows with the height: 30 * (768 - 175) = 17790 pixels at the smaller size and
        // 27150 at the larger. It also keeps the border check from passing on an empty picture.
        EXPECT_GT(drawn, 30 * (size.height() - 175)) << size.width();
        EXPECT_EQ(onEdge, 0) << size.width();
    }
    settings.traversal_masks = masks;
    // Detaches the legend from the record, which ends with this function while the view belongs to
    // the frame.
    view->color_legend().attach(nullptr);
}

TEST_F(MediaGlTest, ACarOnAWavyRoadBeforeASoilIsPhotographed)
{
    SceneView* view = Open("car-media.mlr", {"soil-loam.txt"});
    ASSERT_NE(view, nullptr);
    auto* road = dynamic_cast<DrawableHolder*>(object("wavy"));
    auto* soil = dynamic_cast<DrawableHolder*>(object("field"));
    ASSERT_TRUE(road && soil);
    EXPECT_NE(dynamic_cast<RoadDrawObject*>(road->DrawObject()), nullptr);
    auto* ground = dynamic_cast<SoilDrawObject*>(soil->DrawObject());
    ASSERT_NE(ground, nullptr);
    EXPECT_GT(ground->vertices->size(), 100u);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        ASSERT_TRUE(GlTest::sizeView(frame, view, size)) << size.width();
        view->viewport()->fit_in();
        const QImage picture = paint(view->viewport());
        // With the size confirmed, the limit below is 1366 * 768 / 400 = 2622 samples, or about
        // 10500 of the 1049088 pixels.
        ASSERT_EQ(picture.size(), size);
        // Road, soil and car cover more than 1 % of the view (every fourth pixel is counted).
        EXPECT_GT(count(picture, [](QRgb p) { return !background(p); }), size.width() * size.height() / 400);
        Save(picture, Sized("car-media", size));
    }
}
