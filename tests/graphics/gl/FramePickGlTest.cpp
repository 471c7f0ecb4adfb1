// Picking in the project view of the program's frame: a click on a solid selects it through the program's
// broadcast (its drawing turns red), in body selection mode the same click selects its body, and a click
// on empty space clears the selection.
#include <gtest/gtest.h>

#include "model/core/CoreServices.h"

#include <QtWidgets>
#include <QTest>

#include "geometry/ru/KernelSessionFactory.h"
#include "geometry/solids/SolidPrimitives.h"
#include "graphics/DrawObjects.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/SceneView.h"
#include "model/core/dmsObjectStore.h"
#include "tests/graphics/gl/GlViews.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;
using GlTest::objectNamed;

namespace {

class FramePickGlTest : public FrameFixture {};

}  // namespace

TEST_F(FramePickGlTest, AClickSelectsTheSolidOrInBodyModeItsBodyAndEmptySpaceClears)
{
    ru::install_kernel_session_factory();
    MakeFrame();
    ASSERT_TRUE(OpenGLAvailable());
    OpenThroughMenu(ExampleCopy("fourbar-solids.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 1u);
    auto* view = frame->findChild<SceneView*>();
    ASSERT_NE(view, nullptr);
    OSGViewport* viewport = view->viewport();
    ASSERT_NE(viewport, nullptr);
    frame->resize(1600, 1000);
    QApplication::processEvents();
    for (int i = 0; i < 50 && !viewport->isValid(); ++i)
        QTest::qWait(20);
    viewport->fit_in();
    viewport->repaint();
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    ASSERT_NE(workbench, nullptr);

    auto* rod = dynamic_cast<dmsSolid*>(objectNamed("couplerRod"));
    ASSERT_NE(rod, nullptr);
    const CoordinateFrame& f = rod->get_LSK_in_SKP();
    // A quarter along the rod: its middle is where the spring "holder" is attached, whose drawing lies on top.
    const Vector3 middle = f.origin + f.axes.column(2) * (0.25 * static_cast<dmsCylinder*>(rod)->height);
    const QPointF at = viewport->project(osg::Vec3d(middle.x, middle.y, middle.z));
    auto click = [&](QPointF p) {
        QMouseEvent press(QEvent::MouseButtonPress, p, viewport->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, viewport->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
        QApplication::processEvents();
    };
    click(at);
    EXPECT_EQ(workbench->selected_object, rod)
        << (workbench->selected_object ? FullDottedName(workbench->selected_object) : std::string("none"));
    auto* drawing =
        dynamic_cast<SolidDrawObject*>(dynamic_cast<dmsImage*>(static_cast<dmsPassport*>(rod))->DrawObject());
    ASSERT_NE(drawing, nullptr);
    EXPECT_TRUE(drawing->highlighted);
    const QImage lit = viewport->grabFramebuffer();
    // The highlight's pure red around the clicked spot.
    int red = 0;
    for (int y = int(at.y()) - 30; y <= int(at.y()) + 30; ++y)
        for (int x = int(at.x()) - 30; x <= int(at.x()) + 30; ++x)
            red += lit.rect().contains(x, y) && lit.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_GT(red, 10);

    // Bodies through what is fixed to them.
    workbench->callbacks().set_selection_mode(1012);
    click(at + QPointF(20, 20));
    click(at);
    EXPECT_EQ(workbench->selected_object, objectNamed("coupler"));

    // Empty space clears.
    workbench->callbacks().set_selection_mode(1);
    click({2, 2});
    EXPECT_EQ(workbench->selected_object, nullptr);
    EXPECT_FALSE(drawing->highlighted);
}
