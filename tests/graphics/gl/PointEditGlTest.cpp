// Points added and dragged in the project view of the program's frame: F2 and a click put a new point under
// the cursor (the model is changed and marked modified), the move-point mode drags a point so that it stays
// under the cursor, and only points are picked while that mode is on.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <algorithm>
#include <fstream>

#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Point.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/SceneView.h"
#include "graphics/ViewportModes.h"
#include "graphics/WorkbenchCallbacks.h"
#include "model/core/dmsObjectStore.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;

namespace {

class PointEditGlTest : public FrameFixture {
protected:
    std::vector<dmsPassport*> Points() const
    {
        std::vector<dmsPassport*> out;
        for (dmsPassport* o : dmsObjectStore::Current()->objectList.ToVector())
            if (o->TypeCode() == 1011)
                out.push_back(o);
        return out;
    }
    void Press(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, p, viewport->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
        QApplication::processEvents();
    }
    QPointF Projected(dmsPassport* point) const
    {
        Vector3 o;
        EXPECT_TRUE(ReadPointPosition(point->AsBaseGeom(), o));
        return viewport->project(osg::Vec3d(o.x, o.y, o.z));
    }
    OSGViewport* viewport = nullptr;
};

}  // namespace

TEST_F(PointEditGlTest, F2AndAClickAddAPointAndTheMovePointModeDragsIt)
{
    MakeFrame();
    ASSERT_TRUE(OpenGLAvailable());
    const auto model = dir.path() / "points.mlr";
    std::ofstream(model) << "body ground = body();\npoint A = point(0 [m], 0 [m], 0 [m]);\n"
                            "point B = point(2 [m], 1 [m], 0 [m]);\nbody ground < (A, B);\nset ground = ground;\n";
    OpenThroughMenu(model.string());
    ASSERT_EQ(shell->DocumentCount(), 1u) << OutputText();
    auto* view = frame->findChild<SceneView*>();
    ASSERT_NE(view, nullptr);
    viewport = view->viewport();
    ASSERT_NE(viewport, nullptr);
    frame->resize(1200, 900);
    QApplication::processEvents();
    for (int i = 0; i < 50 && !viewport->isValid(); ++i)
        QTest::qWait(20);
    viewport->fit_in();
    viewport->repaint();
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    ASSERT_NE(workbench, nullptr);
    const std::vector<dmsPassport*> initial = Points();  // A, B and the points the project brings

    // F2 while the view has the focus: the add-point mode; a click between A and B adds a point there.
    QAction* add = view->action("action_AddPoint");
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isEnabled());
    view->activateWindow();
    viewport->setFocus();
    QTest::keyClick(viewport, Qt::Key_F2);
    EXPECT_EQ(view->mode_manager()->current_index(), int(SceneView::AddPoint));
    dmsPassport* a = dmsObjectStore::Current()->FindByName("A");
    dmsPassport* b = dmsObjectStore::Current()->FindByName("B");
    ASSERT_TRUE(a && b);
    const QPointF at = (Projected(a) + Projected(b)) / 2 + QPointF(0, -40);
    Press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Press(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    const std::vector<dmsPassport*> points = Points();
    ASSERT_EQ(points.size(), initial.size() + 1);
    dmsPassport* added = nullptr;
    for (dmsPassport* p : points)
        if (std::find(initial.begin(), initial.end(), p) == initial.end())
            added = p;
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->MethodCode(), 5);
    EXPECT_LT((Projected(added) - at).manhattanLength(), 2.0);
    EXPECT_NE(added->AsImage()->DrawObject(), nullptr);
    // The mode lasted one click.
    EXPECT_EQ(view->mode_manager()->current_index(), int(SceneView::SelectSingle));

    // The move-point mode: only points are picked; the point follows the cursor.
    QAction* move = view->action("action_MovePoint");
    ASSERT_NE(move, nullptr);
    move->trigger();
    EXPECT_EQ(workbench->callbacks().selection_mode(), 1011);
    const QPointF from = Projected(added);
    const QPointF to = from + QPointF(60, 30);
    Press(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(workbench->selected_object, added);
    for (int k = 1; k <= 3; ++k)
        Press(QEvent::MouseMove, from + (to - from) * (k / 3.0), Qt::NoButton, Qt::LeftButton);
    Press(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_LT((Projected(added) - to).manhattanLength(), 2.0);
    QTest::qWait(200);
    EXPECT_EQ(workbench->callbacks().moved_point(), nullptr);  // the notice went out
    EXPECT_EQ(view->mode_manager()->current_index(), int(SceneView::SelectSingle));
    EXPECT_EQ(workbench->callbacks().selection_mode(), 1);
}
