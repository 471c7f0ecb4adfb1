// The topology selection of a 1 m cube in a real view: eight vertex items at its corners, twelve edge items
// numbered 0 to 11, six faces with the twelve black edges; a click selects the item under the cursor (once), a
// click on empty space clears; a right click outside a kernel storage file model names the selected numbers;
// Escape puts the model scene back.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <cmath>
#include <set>

#include "geometry/cad/RGKXMLFile.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/DrawObjects.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/SceneView.h"
#include "graphics/TopologySelection.h"
#include "model/core/CoreServices.h"
#include "shell/platform/QtStartup.h"
#include "tests/analysis/commands/CommandFixture.h"

using namespace Mekvora::Graphics;
using namespace Mekvora::Graphics::TopologySelection;

namespace {

class TopologySelectionGlTest : public CommandTest {
protected:
    static void SetUpTestSuite()
    {
        CommandTest::SetUpTestSuite();
        ru::install_kernel_session_factory();
    }
    void SetUp() override
    {
        CommandTest::SetUp();
        startQt();
        ASSERT_TRUE(OpenGLAvailable());
        SetCurrentWorkbench(&workbench);
        ASSERT_EQ(Read("point O = point(0 [m], 0 [m], 0 [m]);\nnode C = node(O, 0, 0, 0);\n"
                       "solid A = box(C, 1 [m], 1 [m], 1 [m]);\n"
                       "point P = point(2 [m], 0 [m], 0 [m]);\npoint Q = point(2 [m], 1 [m], 0 [m]);\n"
                       "point S = point(3 [m], 1 [m], 0 [m]);\nlist PQS = list(P, Q, S);\nline L = polyLine(PQS);\n"),
                  0)
            << Last();
        view = std::make_unique<SceneView>(&workbench.scene(), "topology");
        view->resize(800, 700);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        viewport = view->viewport();
        for (int i = 0; i < 50 && !viewport->isValid(); ++i)
            QTest::qWait(20);
        Scene::message_box() = [this](QWidget*, const QString& title, const QString& text) {
            boxes << title + QStringLiteral(": ") + text;
        };
    }
    void TearDown() override
    {
        view.reset();
        Scene::message_box() = [](QWidget* parent, const QString& title, const QString& text) {
            QMessageBox::information(parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
        };
        QApplication::processEvents();
        store.reset();
        SetCurrentWorkbench(nullptr);
    }
    Scene* Start(int kind, const char* name = "A")
    {
        view->start_topology_selection(store->FindByName(name), kind);
        viewport->set_projection(6);
        viewport->fit_in();
        viewport->repaint();
        QApplication::processEvents();
        return dynamic_cast<Scene*>(view->topology_scene());
    }
    void press(const QPointF& at, Qt::MouseButton button)
    {
        QMouseEvent down(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(viewport, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &up);
    }
    // The global place of an item of the placed object (the path ends with the item's own transform).
    osg::Vec3d Place(osg::MatrixTransform* item)
    {
        const osg::NodePathList paths = item->getParentalNodePaths();
        return paths.empty() ? osg::Vec3d() : osg::Vec3d() * osg::computeLocalToWorld(paths.front());
    }

    GraphicsWorkbench workbench;
    std::unique_ptr<SceneView> view;
    OSGViewport* viewport = nullptr;
    QStringList boxes;
};

}  // namespace

TEST_F(TopologySelectionGlTest, ACubeOffersEightCornersTwelveEdgesAndSixFaces)
{
    const osg::Vec3d model_center = viewport->center();
    Scene* scene = Start(Vertices);
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(view->root()->containsNode(workbench.scene().root()));
    EXPECT_TRUE(view->root()->containsNode(scene->root()));
    const auto& corners = scene->items(Vertices);
    ASSERT_EQ(corners.size(), 8u);
    // The corners of a unit cube: every two 1, √2 or √3 apart.
    for (std::size_t i = 0; i < corners.size(); ++i)
        for (std::size_t j = i + 1; j < corners.size(); ++j) {
            const double d = (corners[i]->getMatrix().getTrans() - corners[j]->getMatrix().getTrans()).length();
            const double k = d * d;
            EXPECT_NEAR(k, std::round(k), 1e-9);
            EXPECT_GE(std::round(k), 1);
            EXPECT_LE(std::round(k), 3);
        }
    for (std::size_t i = 0; i < corners.size(); ++i) {
        unsigned int id = 99;
        ASSERT_TRUE(corners[i]->getUserValue("ID", id));
        EXPECT_EQ(id, i);
    }
    EXPECT_TRUE(scene->items(Edges).empty());

    // A click on a corner selects it; selecting it again keeps one entry; a click on empty space clears.
    press(viewport->project(Place(corners[5])), Qt::LeftButton);
    ASSERT_EQ(scene->selection(), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(corners[5]->getStateSet(), scene->highlight(Vertices));
    scene->select(5);
    EXPECT_EQ(scene->selection().size(), 1u);
    press({3, 3}, Qt::LeftButton);
    EXPECT_TRUE(scene->selection().empty());
    EXPECT_EQ(corners[5]->getStateSet(), nullptr);
    // A right click with nothing selected shows nothing.
    press(QPointF(viewport->width() / 2.0, viewport->height() - 20.0), Qt::RightButton);
    EXPECT_TRUE(boxes.isEmpty());
    view->context_menu()->hide();  // the view's own menu took the click

    Scene* edges = Start(Edges);
    ASSERT_NE(edges, nullptr);
    ASSERT_EQ(edges->items(Edges).size(), 12u);
    std::set<unsigned int> ids;
    for (osg::MatrixTransform* item : edges->items(Edges)) {
        unsigned int id = 99;
        ASSERT_TRUE(item->getUserValue("ID", id));
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 12u);
    EXPECT_EQ(*ids.rbegin(), 11u);
    // Outside a kernel storage file model a right click names the selection in its order.
    for (std::uint32_t id : {3u, 7u, 11u})
        edges->select(id);
    press(QPointF(viewport->width() / 2.0, viewport->height() - 20.0), Qt::RightButton);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Topology selection: Selected ids: 3, 7, 11")});
    EXPECT_FALSE(edges->create_objects());

    Scene* faces = Start(Faces);
    ASSERT_NE(faces, nullptr);
    ASSERT_EQ(faces->items(Faces).size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        ASSERT_NE(faces->items(Faces)[i], nullptr);
        unsigned int id = 99;
        faces->items(Faces)[i]->getUserValue("ID", id);
        EXPECT_EQ(id, i);  // the face's index in the body
    }
    ASSERT_NE(faces->face_edges(), nullptr);
    auto* border = dynamic_cast<osg::Geometry*>(faces->face_edges()->getChild(0));
    ASSERT_NE(border, nullptr);
    EXPECT_GE(border->getVertexArray()->getNumElements(), 24u);  // twelve edges, two ends each at least
    // A click over the cube selects the nearest face, drawn in the face highlight.
    press(viewport->project({0.1, 0.1, 0.1}), Qt::LeftButton);
    ASSERT_EQ(faces->selection().size(), 1u);
    EXPECT_EQ(faces->items(Faces)[faces->selection()[0]]->getStateSet(), faces->highlight(Faces));

    // A point offers itself; a line of two segments its two edges, the point at its place.
    Scene* point = Start(Vertices, "P");
    ASSERT_NE(point, nullptr);
    ASSERT_EQ(point->items(Vertices).size(), 1u);
    EXPECT_NEAR((Place(point->items(Vertices)[0]) - osg::Vec3d(2, 0, 0)).length(), 0, 1e-9);
    // Away from the model's centre the view turns about the object: its items are drawn and picked.
    EXPECT_NEAR((viewport->center() - osg::Vec3d(2, 0, 0)).length(), 0, 1e-6);
    press(viewport->project({2, 0, 0}), Qt::LeftButton);
    EXPECT_EQ(point->selection(), (std::vector<std::uint32_t>{0}));
    Scene* line = Start(Edges, "L");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->items(Edges).size(), 2u);
    {
        // The first edge runs from P to Q in the global frame.
        osg::MatrixTransform* item = line->items(Edges)[0];
        auto* g = dynamic_cast<osg::Geometry*>(item->getChild(0));
        ASSERT_NE(g, nullptr);
        const auto* v = static_cast<const osg::Vec3Array*>(g->getVertexArray());
        ASSERT_TRUE(v && v->size() >= 2);
        const osg::Matrixd world = osg::computeLocalToWorld(item->getParentalNodePaths().front());
        EXPECT_NEAR((osg::Vec3d(v->front()) * world - osg::Vec3d(2, 0, 0)).length(), 0, 1e-6);
        EXPECT_NEAR((osg::Vec3d(v->back()) * world - osg::Vec3d(2, 1, 0)).length(), 0, 1e-6);
    }

    press(viewport->project({2, 0.5, 0}), Qt::LeftButton);
    EXPECT_EQ(line->selection().size(), 1u);

    // Escape: the model scene is back, turning about its own centre again.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(view->topology_scene(), nullptr);
    EXPECT_TRUE(view->root()->containsNode(workbench.scene().root()));
    EXPECT_NEAR((viewport->center() - model_center).length(), 0, 1e-9);
}

namespace {

struct Heard : ModelFrame {
    void Broadcast(int message, std::intptr_t, const dmsPassport* object) override
    {
        if (message == 6038)
            changed.push_back(object);
    }
    std::vector<const dmsPassport*> changed;
};

}  // namespace

TEST_F(TopologySelectionGlTest, InAKernelStorageFileModelTheSelectedFacesBecomeSurfaces)
{
    // The project's root model is a kernel storage file model holding the cube.
    view.reset();
    store = std::make_unique<dmsObjectStore>();
    store->MakeCurrent();
    auto* file = new dmsRGK_XML_File();
    store->SetRoot(file);
    file->EnsureModelNameTable();
    store->objectList.Append(file);
    {
        saSFile source(std::string("point O = point(0 [m], 0 [m], 0 [m]);\nnode C = node(O, 0, 0, 0);\n"
                                   "solid A = box(C, 1 [m], 1 [m], 1 [m]);\n"));
        dmsTF reader;
        reader.ReadModel(source, file);
    }
    ASSERT_NE(store->FindByName("A"), nullptr) << Last();
    Heard heard;
    SetFrame(&heard);
    view = std::make_unique<SceneView>(&workbench.scene(), "topology");
    viewport = view->viewport();
    view->start_topology_selection(store->FindByName("A"), Faces);
    auto* scene = dynamic_cast<Scene*>(view->topology_scene());
    ASSERT_NE(scene, nullptr);
    const std::size_t before = file->GetChildren().size();
    scene->select(4);
    scene->select(1);
    ASSERT_TRUE(scene->create_objects()) << Last();
    // Two new surfaces of the file model, each told to the windows; the selection stays.
    ASSERT_EQ(file->GetChildren().size(), before + 2);
    ASSERT_EQ(heard.changed.size(), 2u);
    for (const dmsPassport* made : heard.changed) {
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->TypeCode(), 1006);
    }
    EXPECT_EQ(scene->selection(), (std::vector<std::uint32_t>{4, 1}));
    // A right click makes them again and says so.
    scene->select(2);
    ISceneInteractor& interactor = viewport->interactor();
    EXPECT_TRUE(interactor.context_menu_at(viewport->main_camera(), 10, 10));
    EXPECT_EQ(boxes,
              QStringList{QStringLiteral("Topology selection: Successfully created objects from selected topology!")});
    EXPECT_EQ(heard.changed.size(), 5u);
    view.reset();
    SetFrame(nullptr);
}
