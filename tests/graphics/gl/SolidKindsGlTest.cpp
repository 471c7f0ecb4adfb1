// The solid and surface kinds on a real OpenGL context: one model with every kind, photographed front and
// isometric at 1366x768 and 1920x1080; a highlight drawing pure-red edge pixels and the picture restored after it.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <array>
#include <filesystem>
#include <fstream>

#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/SceneView.h"
#include "graphics/SolidKindDrawing.h"
#include "graphics/ViewportNavigation.h"
#include "model/core/dmsObjectStore.h"
#include "tests/graphics/gl/GlViews.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;
using GlTest::screens;

namespace {

// Sorts a pixel by its three channels: with near-white counted as background and near-red as
// highlight, the tests below reduce each grabbed picture to counts or boxes. Every test opens the
// same model through Open(), fixes size, projection and fit, and then grabs frames with paint().
// The highlight belongs to the current workbench, not to a picture, so each test clears it before
// taking a frame that must be free of red.
bool background(QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; }
// The limits leave 15 levels or less per channel for rounding: (250, 5, 5) counts, while an edge
// pixel blended half with white, about (255, 128, 128), does not.
bool pureRed(QRgb p) { return qRed(p) > 240 && qGreen(p) < 15 && qBlue(p) < 15; }

// Waits at most 50 x 20 ms, one second, for the viewport to become valid, then goes on either way.
// Pending events are handled before the grab, so a resize or a change of highlight made just
// before the call has been delivered.
QImage paint(OSGViewport* viewport)
{
    for (int i = 0; i < 50 && !viewport->isValid(); ++i)
        QTest::qWait(20);
    viewport->update();
    QApplication::processEvents();
    return viewport->grabFramebuffer();
}

// Linear search by exact name; the first match wins and an unknown name gives nullptr. A
// dynamic_cast of that nullptr is again nullptr, so callers catch a missing object and one of the
// wrong type with a single check.
dmsPassport* object(const char* name)
{
    for (dmsPassport* o : dmsObjectStore::Current()->objectList.ToVector())
        if (o->GetName() == name)
            return o;
    return nullptr;
}

// Each statement uses only names defined above it, so keep that order when adding a kind. The
// profiles of Ex and Rev close because their lists end with the point they start with. Mi reflects
// Ex in the plane at x = 4.5, so x from 2 to 3 becomes 6 to 7 and the two lie apart on the screen.
// Both carry the same colour index, which the lighting comparison relies on. Ua and Ub overlap by
// half a metre in x and z and are hidden, leaving their union Un to be seen.
const char* kEveryKind =
    "set modelName = \"kinds\";\nset units = SI;\n"
    "point O = point(0 [m], 0 [m], 0 [m]);\nnode C = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
    "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
    "point A = point(-9 [m], 0 [m], 0 [m]);\npoint B = point(-7 [m], 0 [m], 0 [m]);\n"
    "solid Tube = sphereLine(A, B, 0.5 [m], density = 1);\n"
    "point SE = point(-4 [m], 0 [m], 0 [m]);\nnode NSE = node(SE, 0 [rad], 0 [rad], 0 [rad]);\n"
    "solid Se = superellipsoid(NSE, 1 [m], 0.8 [m], 1 [m], 0.5, 1.5, density = 1);\n"
    "point K = point(-1.5 [m], 0 [m], -1 [m]);\npoint KT = point(-1.5 [m], 0 [m], 1 [m]);\n"
    "line Ci = circle(K, ey, 0.7 [m]);\n"
    "point E1 = point(2 [m], -0.5 [m], -1 [m]);\npoint E2 = point(2 [m], 0.5 [m], -1 [m]);\n"
    "point E3 = point(3 [m], 0.5 [m], -1 [m]);\npoint E4 = point(3 [m], -0.5 [m], -1 [m]);\n"
    "list EL = list(E1, E2, E3, E4, E1);\nline Sq = polyLine(EL);\n"
    "point ET = point(2.5 [m], 0 [m], 1 [m]);\npoint EB = point(2.5 [m], 0 [m], -1 [m]);\n"
    "solid Ex = extrude(Sq, EB, ET, density = 1, color = index(3));\n"
    "plane Pm = plane(ex, 4.5);\nsolid Mi = mirror(Ex, Pm, color = index(3));\n"
    "point R0 = point(0 [m], 0 [m], -1 [m]);\npoint R1 = point(0.6 [m], 0 [m], -1 [m]);\n"
    "point R2 = point(0.6 [m], 0 [m], 1 [m]);\npoint R3 = point(0 [m], 0 [m], 1 [m]);\n"
    "list RL = list(R0, R1, R2, R3, R0);\nline Rp = polyLine(RL);\n"
    "solid Rev = spin(Rp, ez, spinFi = 270 [deg], density = 1);\n"
    "point U1 = point(-9 [m], 0 [m], -4 [m]);\nnode NU1 = node(U1, 0 [rad], 0 [rad], 0 [rad]);\n"
    "point U2 = point(-8.5 [m], 0 [m], -3.5 [m]);\nnode NU2 = node(U2, 0 [rad], 0 [rad], 0 [rad]);\n"
    "solid Ua = box(NU1, 1 [m], 1 [m], 1 [m], visible = hide:);\n"
    "solid Ub = box(NU2, 1 [m], 1 [m], 1 [m], visible = hide:);\n"
    "list UL = list(Ua, Ub);\nsolid Un = union(UL, density = 1);\n"
    "point W0 = point(-5 [m], 0 [m], -4 [m]);\npoint W1 = point(-5 [m], 0 [m], -2.5 [m]);\nlist WL = list(W0, W1);\n"
    "line Path = polyLine(WL);\nline Thin = circle(W0, ez, 0.4 [m]);\n"
    "solid Sw = sweep(Thin, Path, density = 1);\n"
    "point S0 = point(0 [m], 0 [m], -4 [m]);\npoint S1 = point(1 [m], 0 [m], -3 [m]);\nlist SL = list(S0, S1);\n"
    "line Side = polyLine(SL);\nsurface Rv = revolve(Side, ez);\n"
    "point X0 = point(4 [m], 0 [m], -4 [m]);\npoint X1 = point(5 [m], 0 [m], -4 [m]);\nlist XL = list(X0, X1);\n"
    "line Seg = polyLine(XL);\nsurface Es = extrude(Seg, ez, 1.5 [m]);\n"
    "surface EsM = move(Es, ex, 2 [m]);\n"
    "point BX = point(0 [m], 3 [m], 0 [m]);\nnode NBX = node(BX, 0 [rad], 0 [rad], 0 [rad]);\n"
    "solid Bx = box(NBX, 1 [m], 1 [m], 1 [m]);\n";

class SolidKindsGlTest : public FrameFixture {
protected:
    // Uses EXPECT, not ASSERT, because gtest's fatal checks need a void function. The caller
    // therefore has to test the result, which is null when the frame holds no SceneView.
    SceneView* Open()
    {
        ru::install_kernel_session_factory();
        MakeFrame();
        EXPECT_TRUE(OpenGLAvailable());
        const auto file = dir.path() / "kinds.mlr";
        {
            // The inner scope closes the stream, so the whole text is on disk before the menu
            // opens the file.
            std::ofstream out(file);
            out << kEveryKind;
        }
        OpenThroughMenu(fromUtf8(file.string()));
        EXPECT_EQ(shell->DocumentCount(), 1u) << OutputText();
        return frame->findChild<SceneView*>();
    }
};

}  // namespace

TEST_F(SolidKindsGlTest, EveryKindIsPhotographedFrontAndIsometric)
{
    SceneView* view = Open();
    ASSERT_NE(view, nullptr);
    for (const char* name : {"Tube", "Se", "Ex", "Mi", "Rev", "Un", "Sw", "Rv", "Es", "EsM"}) {
        auto* o = dynamic_cast<dmsImage*>(object(name));
        ASSERT_NE(o, nullptr) << name;
        EXPECT_NE(o->DrawObject(), nullptr) << name << OutputText();
    }
    // QImage::save does not create missing folders.
    std::filesystem::create_directories(screens());
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        ASSERT_TRUE(GlTest::sizeView(frame, view, size)) << size.width();
        for (const auto& [projection, label] : {std::pair{int(Front), "front"}, std::pair{int(Isometric), "iso"}}) {
            view->viewport()->set_projection(projection);
            // Fitted again after each change of projection, since the model's extent on the screen
            // depends on the direction of view.
            view->viewport()->fit_in();
            const QImage picture = paint(view->viewport());
            ASSERT_EQ(picture.size(), size);
            int drawn = 0;
            // Every second pixel both ways is a quarter of them, so the limit of 2000 samples
            // stands for about 8000 drawn pixels.
            for (int y = 0; y < picture.height(); y += 2)
                for (int x = 0; x < picture.width(); x += 2)
                    drawn += !background(picture.pixel(x, y));
            EXPECT_GT(drawn, 2000) << label << " " << size.width();
            picture.save(QString::fromStdString(
                (screens() / ("solid-kinds-" + std::string(label) + "-" + std::to_string(size.width()) + "x" +
                              std::to_string(size.height()) + ".png"))
                    .string()));
        }
    }
}

TEST_F(SolidKindsGlTest, AHighlightIsRedAndThePictureComesBack)
{
    SceneView* view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(GlTest::sizeView(frame, view, QSize(1000, 600)));
    OSGViewport* viewport = view->viewport();
    viewport->set_projection(Front);
    viewport->fit_in();
    // The reference for the exact comparisons below. Projection and fit are set once, before it,
    // because any later camera move would change pixels that have nothing to do with the
    // highlight.
    const QImage first = paint(viewport);
    first.save(QString::fromStdString((screens() / "solid-kinds-highlight-base-1000x600.png").string()));
    // The mirror is drawn with its faces wound the other way round (its lit faces: the test below, in the solid
    // display mode; this view's default mode draws the solids' edges only).
    auto* mi = dynamic_cast<TransformDrawObject*>(dynamic_cast<dmsImage*>(object("Mi"))->DrawObject());
    ASSERT_NE(mi, nullptr);
    EXPECT_TRUE(mi->mirrored);

    auto* workbench = CurrentGraphicsWorkbench();
    ASSERT_NE(workbench, nullptr);
    for (const char* name : {"Ex", "Mi", "Rev", "Rv", "Se"}) {
        auto* o = dynamic_cast<dmsImage*>(object(name));
        ASSERT_TRUE(o && o->DrawObject()) << name;
        workbench->set_highlighted(o->DrawObject());
        const QImage lit = paint(viewport);
        int red = 0;
        // Every pixel is read here, without the step of two used for the photographs: highlighted
        // edges are thin and the limit is only 20.
        for (int y = 0; y < lit.height(); ++y)
            for (int x = 0; x < lit.width(); ++x)
                red += pureRed(lit.pixel(x, y));
        EXPECT_GT(red, 20) << name;
        workbench->set_highlighted(nullptr);
        const QImage back = paint(viewport);
        // Compared inside the loop, so a trace left by one highlight is reported under its own
        // name and not under the next one's.
        EXPECT_EQ(back, first) << name;
    }
}

// In the solid display mode the mirror's faces are lit like its source's: seen from the front, both show the face
// whose normal points at the viewer, which both lights strike alike. A mirror whose faces kept their winding would
// show that face as a back face, lit from behind (dark).
TEST_F(SolidKindsGlTest, TheMirrorsFacesAreLitLikeItsSource)
{
    SceneView* view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(GlTest::sizeView(frame, view, QSize(1000, 600)));
    OSGViewport* viewport = view->viewport();
    viewport->set_projection(Front);
    viewport->fit_in();
    auto* workbench = CurrentGraphicsWorkbench();
    ASSERT_NE(workbench, nullptr);
    // Where each solid lies on the screen: the box around its red highlight.
    const auto region = [&](const char* name) {
        auto* o = dynamic_cast<dmsImage*>(object(name));
        EXPECT_TRUE(o && o->DrawObject()) << name;
        QRect box;
        // An empty box has width 0, so the width checks after the two calls stop the test.
        if (!o || !o->DrawObject())
            return box;
        workbench->set_highlighted(o->DrawObject());
        const QImage lit = paint(viewport);
        // Uniting with an empty QRect gives the other one, so the first red pixel starts the box.
        // Red at (3, 5) and (7, 2) gives x 3 to 7 and y 2 to 5, 5 by 4 pixels.
        for (int y = 0; y < lit.height(); ++y)
            for (int x = 0; x < lit.width(); ++x)
                if (pureRed(lit.pixel(x, y)))
                    box |= QRect(x, y, 1, 1);
        // Cleared before the next call; otherwise the second box would also take in the first
        // solid's red.
        workbench->set_highlighted(nullptr);
        return box;
    };
    const QRect source = region("Ex");
    const QRect mirror = region("Mi");
    ASSERT_GT(source.width(), 10);
    ASSERT_GT(mirror.width(), 10);
    // Switched only after both boxes are measured. They are used as pixel positions in the solid
    // picture, so the camera must not be moved or fitted again in between.
    view->toggle_display_mode(true);
    const QImage solid = paint(viewport);
    solid.save(QString::fromStdString((screens() / "solid-kinds-mirror-solid-1000x600.png").string()));
    // The mean colour of the middle half of each box.
    const auto mean = [&](const QRect& box) {
        // Cutting a quarter from each side keeps the outline and its surroundings out of the mean.
        // A box over x 0 to 39 becomes 10 to 29, 20 of 40 pixels. QRect's right and bottom are
        // inclusive, hence <= in the loops. A box at least one pixel wide and high keeps at least
        // one, so n is not zero.
        const QRect inner = box.adjusted(box.width() / 4, box.height() / 4, -box.width() / 4, -box.height() / 4);
        double r = 0, g = 0, b = 0;
        int n = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x) {
                const QRgb p = solid.pixel(x, y);
                r += qRed(p), g += qGreen(p), b += qBlue(p), ++n;
            }
        return std::array<double, 3>{r / n, g / n, b / n};
    };
    const auto a = mean(source);
    const auto m = mean(mirror);
    // Faces, not the background, fill both boxes; and the two are lit alike.
    EXPECT_LT(a[0] + a[1] + a[2], 3 * 240.0);
    // Only the source is checked against the background, by a channel mean below 240; the mirror
    // is tied to it here, channel by channel, within 12 of 255 levels.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(m[k], a[k], 12.0) << k;
    view->toggle_display_mode(false);
}
