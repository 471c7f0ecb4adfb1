// The scene editing commands of the object menu in the real frame's 3-D view (on a real OpenGL context, label
// gl): on a 1 m cube they show its eight corners, twelve edges or six faces to pick from in place of the model
// scene; Escape puts the model scene back.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <cmath>
#include <fstream>

#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/DrawObjects.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/SceneView.h"
#include "graphics/TopologySelection.h"
#include "model/core/DrawServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "shell/desktop/Desktop.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/vdManager_5s.h"
#include "tests/shell/platform/FrameFixture.h"

namespace {

using Mekvora::Graphics::SceneView;
namespace topology = Mekvora::Graphics::TopologySelection;

class SceneEditingGl : public FrameFixture {
protected:
    static void SetUpTestSuite()
    {
        FrameFixture::SetUpTestSuite();
        ru::install_kernel_session_factory();
    }
    void TearDown() override
    {
        objmenu::SetPopupHook({});
        FrameFixture::TearDown();
    }
    // Opens the object's menu and chooses the command when the menu offers it enabled; the command chosen.
    int Choose(dmsPassport* object, int command)
    {
        objmenu::SetPopupHook([command](QMenu& menu) {
            for (QAction* action : menu.actions())
                if (!action->isSeparator() && action->data().toInt() == command && action->isEnabled())
                    return command;
            return -1;
        });
        const int chosen = objmenu::ShowObjectPopupMenu(object, {});
        objmenu::SetPopupHook({});
        return chosen;
    }
    // Opens through the menu the model of the 1 m cube A about the origin, with the given further lines: its
    // manager, the cube and the frame's 3-D view.
    void OpenCube(const char* extra)
    {
        const auto model = dir.path() / "cube.mlr";
        std::ofstream(model) << "set modelName = \"cube\";\nset units = SI;\nbody G = body();\n"
                                "point O = point(0 [m], 0 [m], 0 [m]);\nnode C = node(O, 0, 0, 0);\n"
                                "solid A = box(C, 1 [m], 1 [m], 1 [m]);\n"
                             << extra << "set ground = G;\n";
        OpenThroughMenu(fromUtf8(model.string()));
        manager = vdManager_5s::Current();
        ASSERT_NE(manager, nullptr) << OutputText();
        solid = manager->Store()->FindByName("A");
        ASSERT_NE(solid, nullptr) << OutputText();
        view = frame->findChild<SceneView*>();
        ASSERT_NE(view, nullptr);
    }
    vdManager_5s* manager = nullptr;
    dmsPassport* solid = nullptr;
    SceneView* view = nullptr;
};

TEST_F(SceneEditingGl, TheEditingModesShowTheCornersEdgesAndFacesOfASolid)
{
    MakeFrame();
    objmenu::InstallObjectMenuCommands();
    ASSERT_NO_FATAL_FAILURE(OpenCube("point P = point(2 [m], 0 [m], 0 [m]);\n"));
    Mekvora::Graphics::GraphicsWorkbench* workbench = Mekvora::Graphics::CurrentGraphicsWorkbench();
    ASSERT_NE(workbench, nullptr);
    ASSERT_EQ(workbench->scene_views().current_view(), view);
    QApplication::processEvents();

    // A point has only corners to show; a node none of the three.
    EXPECT_EQ(Choose(manager->Store()->FindByName("P"), 10056), -1);
    EXPECT_EQ(Choose(manager->Store()->FindByName("P"), 10057), -1);
    EXPECT_EQ(Choose(manager->Store()->FindByName("C"), 10055), -1);
    EXPECT_EQ(view->topology_scene(), nullptr);
    const struct {
        int command;
        int kind;
        std::size_t items;
    } cases[] = {{10055, topology::Vertices, 8}, {10056, topology::Edges, 12}, {10057, topology::Faces, 6}};
    for (const auto& c : cases) {
        ASSERT_EQ(Choose(solid, c.command), c.command) << OutputText();
        auto* scene = dynamic_cast<topology::Scene*>(view->topology_scene());
        ASSERT_NE(scene, nullptr) << c.command;
        EXPECT_EQ(scene->items(c.kind).size(), c.items) << c.command;
        EXPECT_TRUE(view->root()->containsNode(scene->root()));
        EXPECT_FALSE(view->root()->containsNode(workbench->scene().root()));
    }
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(view->topology_scene(), nullptr);
    EXPECT_TRUE(view->root()->containsNode(workbench->scene().root()));
}

// Hiding a solid from the scene through its menu's command repaints the views, which then draw it no more; showing it
// again repaints them with it.
TEST_F(SceneEditingGl, HidingAndShowingASolidInTheSceneRepaintsTheView)
{
    MakeFrame();
    objmenu::InstallObjectMenuCommands();
    frame->resize(1366, 738);
    frame->show();
    ASSERT_NO_FATAL_FAILURE(OpenCube(""));
    Mekvora::Graphics::OSGViewport* viewport = view->viewport();
    ASSERT_NE(viewport, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QTest::qWait(100);
    auto* drawing = dynamic_cast<Mekvora::Graphics::DrawObjectCommon*>(dynamic_cast<dmsImage*>(solid)->DrawObject());
    ASSERT_NE(drawing, nullptr);
    ASSERT_TRUE(drawing->attached);
    viewport->fit_in();
    // The box's wireframe edges: the picture's inked pixels outside a square around the origin's glyphs and
    // outside the orientation indicator's square in the top-right corner.
    const auto boxInk = [viewport] {
        const QImage picture = viewport->grabFramebuffer();
        const QPointF centre = viewport->project({0, 0, 0});
        int ink = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                const bool inked = qRed(p) < 245 || qGreen(p) < 245 || qBlue(p) < 245;
                const bool corner = x >= picture.width() - 110 && y < 110;
                ink += inked && !corner && (std::abs(x - centre.x()) > 120 || std::abs(y - centre.y()) > 120);
            }
        return ink;
    };
    const int shownInk = boxInk();
    EXPECT_GT(shownInk, 200);
    int paints = 0;
    QObject::connect(viewport, &Mekvora::Graphics::OSGViewport::paint, [&paints] { ++paints; });
    for (const bool show : {false, true}) {
        paints = 0;
        const int command = show ? 10021 : 10020;
        ASSERT_TRUE(objmenu::RunObjectCommandFor(command, solid)) << show;
        EXPECT_EQ(drawing->attached, show);
        QTest::qWait(100);
        EXPECT_GT(paints, 0) << (show ? "shown" : "hidden") << " in the scene, not repainted in the view";
        if (show)
            EXPECT_EQ(boxInk(), shownInk);
        else
            EXPECT_LT(boxInk(), shownInk / 20) << "the hidden box is still drawn";
    }
}

// The object editor finished with Enter gives the keys back to the frame: without a window manager the input
// focus went to no window, and the frame's keys (F6 to research mode) did nothing until a click.
TEST_F(SceneEditingGl, TheObjectEditorFinishedWithEnterLeavesTheKeysToTheFrame)
{
    MakeFrame();
    frame->resize(1366, 738);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    dmsPassport* anchor = dmsObjectStore::Current()->FindByName("anchor");
    ASSERT_NE(anchor, nullptr);
    int heard = 0;
    auto* probe = new QAction(frame);
    probe->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F11));
    frame->addAction(probe);
    QObject::connect(probe, &QAction::triggered, [&heard] { ++heard; });

    vddesk::EditInDesktop(anchor);
    vddesk::Desktop* desktop = vddesk::Desktop::Instance();
    ASSERT_NE(desktop, nullptr);
    desktop->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(desktop));
    desktop->SelectParameter(2);
    desktop->valueEdit()->setFocus();
    desktop->valueEdit()->setText(QStringLiteral("0.1"));
    desktop->valueEdit()->setModified(true);
    QTest::keyClick(desktop->valueEdit(), Qt::Key_Return);
    ASSERT_EQ(vddesk::Desktop::Instance(), nullptr) << OutputText();
    QTest::qWait(300);
    EXPECT_EQ(QApplication::activeWindow(), frame);
    ASSERT_NE(frame->windowHandle(), nullptr);
    EXPECT_TRUE(frame->windowHandle()->isActive());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame, Qt::Key_F11,
                    Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(heard, 1);
}

TEST_F(SceneEditingGl, WithoutASceneViewTheCommandSaysItIsNotAvailable)
{
    MakeFrame();
    Mekvora::Graphics::Workbench* before = Mekvora::Graphics::CurrentWorkbench();
    Mekvora::Graphics::SetCurrentWorkbench(nullptr);
    dmsFLAG flag(6);
    EXPECT_FALSE(objmenu::RunObjectCommandFor(10056, &flag));
    EXPECT_NE(OutputText().find("окне трёхмерной сцены проекта, а оно не открыто"), std::string::npos) << OutputText();
    EXPECT_EQ(OutputText().find("пока недоступно"), std::string::npos) << OutputText();
    Mekvora::Graphics::SetCurrentWorkbench(before);
}

}  // namespace
