// The force view in a real scene view: a 2 kg mass hanging at rest from a hinge after a short run. The force
// actions follow the model state; the body-forces mode picks the mass's body and opens its table (rows, icons,
// magnitudes in newtons, "object point"); the weight's arrow is a fifth of the view long and seen in the
// picture at both screen sizes, red once its row is selected; the slider makes it as long as the view; hide
// and show all; a reduction point picked in the view moves the hinge's moment by its lever; the node mode
// gives the status bar its node; a released model switches everything off. Closed forms: weight 2 g, hinge
// force 2 g, moment |F| d.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <cmath>
#include <filesystem>

#include "geometry/construction/DrawObjectCreators.h"
#include "graphics/CoordinateStatusBar.h"
#include "graphics/DrawObjects.h"
#include "graphics/ForceViewManager.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/SceneView.h"
#include "graphics/ViewportNavigation.h"
#include "graphics/WorkbenchCallbacks.h"
#include "model/core/CoreServices.h"
#include "shell/platform/QtStartup.h"
#include "tests/support/RunFixture.h"

using namespace Mekvora::Graphics;
using namespace Mekvora::Graphics::ForceView;

namespace {

constexpr double kG = 9.80665;

std::filesystem::path screensDir()
{
    if (const char* review = std::getenv("MEKVORA_REVIEW_DIR"); review && *review)
        return review;
    return MEKVORA_SCREENS_DIR;
}

void save(const QImage& image, const std::string& name)
{
    std::filesystem::create_directories(screensDir());
    image.save(QString::fromStdString((screensDir() / name).string()));
}

bool isBackground(QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; }
bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80; }

const char* const kHanging = "body base = body();\nbody arm = body();\n"
                             "point pivot = point(0 [m], 0 [m], 0 [m]);\nvector axis = vector(0, 1, 0);\n"
                             "body base < (pivot, axis);\n"
                             "point centre = point(0 [m], 0 [m], -1 [m]);\n"
                             "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "MIP bob = massNode(cm, 2 [kg], inertia);\nbody arm < (centre, cm, bob);\n"
                             "joint hinge = rotational(base, arm, pivot, axis);\n"
                             "point R = point(0.5 [m], 0 [m], 0 [m]);\n"
                             "command run = constRK4(0.01 [s], 0.001 [s]);\n"
                             "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                             "set ground = base;\n";

// The host's part of a pick: the selection broadcast reaches the workbench, which hands a drawable object to
// the mode waiting for one.
struct HostFrame : ModelFrame {
    void Broadcast(int message, std::intptr_t, const dmsPassport* object) override
    {
        auto* w = CurrentGraphicsWorkbench();
        if (!w)
            return;
        if (message == 6047) {
            auto* o = const_cast<dmsPassport*>(object);
            w->selected_object = o;
            if (o && o->AsImage())
                w->deliver_pick(o, o->TypeCode(), o->MethodCode());
        }
        if (message == 6050)
            w->selected_object = nullptr;
    }
};

struct NoFrames : RunServices {};

class ForceViewGlTest : public RunFixture {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        startQt();
        ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
        SetCurrentWorkbench(&workbench);
        SetFrame(&frame);
        InstallDrawObjectMakers();
        ASSERT_EQ(Read(kHanging), 0) << Last();
        DrawStoreObjects();
        view = std::make_unique<SceneView>(&workbench.scene(), "forces");
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        viewport = view->viewport();
        ASSERT_NE(viewport, nullptr);
        for (int i = 0; i < 50 && !viewport->isValid(); ++i)
            QTest::qWait(20);
        SizeView(900, 700);
    }
    void TearDown() override
    {
        view.reset();
        QApplication::processEvents();
        if (store && store->IsFixed())
            store->ReleaseModel();
        store.reset();
        for (int k = 0; k < static_cast<int>(DrawObjectKind::Count); ++k)
            SetDrawObjectMaker(static_cast<DrawObjectKind>(k), {});
        SetFrame(nullptr);
        SetCurrentWorkbench(nullptr);
        RunFixture::TearDown();
    }
    // The drawing area w x h (as near as the screen allows), the front view fitted.
    void SizeView(int w, int h)
    {
        for (int i = 0; i < 3 && viewport->size() != QSize(w, h); ++i) {
            view->resize(view->size() - viewport->size() + QSize(w, h));
            QApplication::processEvents();
        }
        // Seen with z up, the fitted model zoomed out so that the arrows below the mass stay in the picture.
        viewport->set_projection(Bottom);
        viewport->fit_in();
        viewport->zoom_at(true, QPointF(viewport->width() / 2.0, viewport->height() / 2.0), 2.0);
        viewport->repaint();
        QApplication::processEvents();
    }
    void FixAndRun()
    {
        ASSERT_TRUE(store->FixModel()) << Last();
        SetRunServices(&frames);
        ASSERT_TRUE(Dynamics()->Execute()) << Last();
        view->update_model_state();
    }
    void click(const osg::Vec3d& at)
    {
        const QPointF p = viewport->project(at);
        QMouseEvent press(QEvent::MouseButtonPress, p, viewport->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, viewport->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    }
    QImage picture()
    {
        viewport->repaint();
        QApplication::processEvents();
        return viewport->grabFramebuffer();
    }
    // Of the points along the model segment a-b (from 30 % to 70 %), how many have a pixel within 2 px that
    // passes the test.
    int along(const QImage& image, const osg::Vec3d& a, const osg::Vec3d& b, bool (*test)(QRgb), int samples = 20)
    {
        int hits = 0;
        for (int i = 0; i < samples; ++i) {
            const double t = 0.3 + 0.4 * i / (samples - 1);
            const QPoint c = viewport->project(a + (b - a) * t).toPoint();
            bool hit = false;
            for (int dy = -2; dy <= 2 && !hit; ++dy)
                for (int dx = -2; dx <= 2 && !hit; ++dx) {
                    const QPoint p = c + QPoint(dx, dy);
                    hit = image.rect().contains(p) && test(image.pixel(p));
                }
            hits += hit;
        }
        return hits;
    }
    Force* row(Dialog* table, int r) { return table->table_model()->force(r); }
    QString cell(Dialog* table, int r, int c, int role = Qt::DisplayRole)
    {
        return table->table_model()->data(table->table_model()->index(r, c), role).toString();
    }
    // Opens the table of the arm through the body-forces mode and a click on its mass.
    Dialog* OpenArm()
    {
        view->action("action_BodyForces")->trigger();
        EXPECT_EQ(view->mode_manager()->current_index(), SceneView::SelectForceBody);
        EXPECT_EQ(workbench.callbacks().selection_mode(), 1012);
        // A click where the last one was only activates the selection again: the host lets the next click pick
        // afresh after a change of the model state, and so does this.
        viewport->interactor().reset_pick_position();
        click({0, 0, -1});
        EXPECT_EQ(view->mode_manager()->current_index(), SceneView::SelectSingle);
        EXPECT_EQ(workbench.callbacks().selection_mode(), 1);
        return view->force_view()->dialog(store->FindByName("arm"));
    }

    GraphicsWorkbench workbench;
    HostFrame frame;
    NoFrames frames;
    std::unique_ptr<SceneView> view;
    OSGViewport* viewport = nullptr;
};

}  // namespace

TEST_F(ForceViewGlTest, TheHangingMassShowsItsLoadsAndTheirTable)
{
    QAction* forces = view->action("action_Forces");
    QAction* all = view->action("action_AllForces");
    QAction* body = view->action("action_BodyForces");
    EXPECT_FALSE(forces->isEnabled());  // design state: no loads to show
    FixAndRun();
    ASSERT_TRUE(forces->isEnabled());
    EXPECT_FALSE(all->isEnabled());
    EXPECT_FALSE(body->isEnabled());
    {
        // Nothing below the mass before the force view is on.
        const QImage before = picture();
        save(before, "force-view-before.png");
        const double e0 = viewport->view_size();
        EXPECT_EQ(along(before, {0, 0, -1}, {0, 0, -1 - e0 / 5}, [](QRgb p) { return !isBackground(p); }), 0);
    }
    forces->trigger();
    ASSERT_TRUE(forces->isChecked());
    Manager* manager = view->force_view();
    EXPECT_TRUE(manager->enabled());
    EXPECT_TRUE(view->root()->containsNode(manager->group()));
    EXPECT_TRUE(all->isEnabled());
    EXPECT_TRUE(body->isEnabled());
    ASSERT_NE(manager->data(), nullptr);
    EXPECT_EQ(manager->data()->bodies.size(), 2u);
    EXPECT_EQ(manager->group()->getNumChildren(), 0u);  // nothing until a body is picked

    Dialog* table = OpenArm();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(table->windowTitle(), QStringLiteral("arm"));
    EXPECT_TRUE(table->windowFlags() & Qt::Tool);
    // Every column fits in the window.
    EXPECT_GE(table->table_view()->viewport()->width(), table->table_view()->horizontalHeader()->length());
    // Rows: inertia (not shown), gravity, the hinge; icons by kind.
    TableModel* model = table->table_model();
    ASSERT_EQ(model->rowCount(), 3);
    ASSERT_EQ(model->columnCount(), 6);
    const auto tableTr = [](const char* text) {
        return QCoreApplication::translate("Mekvora::Graphics::ForceView::TableModel", text);
    };
    const char* headers[] = {"Object", "Image", "Color", "Force", "Moment", "Reduction point"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), tableTr(headers[c]));
    EXPECT_TRUE(model->headerData(0, Qt::Vertical).isNull());
    EXPECT_EQ(cell(table, 0, 0), QStringLiteral("inertia"));
    EXPECT_EQ(cell(table, 1, 0), QStringLiteral("gravity"));
    EXPECT_EQ(cell(table, 2, 0), QStringLiteral("hinge"));
    EXPECT_EQ(model->data(model->index(0, 1), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(model->data(model->index(1, 1), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(model->flags(model->index(1, 1)) & Qt::ItemIsUserCheckable);
    const QPixmap gravity_icon = model->data(model->index(1, 0), Qt::DecorationRole).value<QPixmap>();
    const QPixmap joint_icon = model->data(model->index(2, 0), Qt::DecorationRole).value<QPixmap>();
    EXPECT_FALSE(gravity_icon.isNull());
    EXPECT_FALSE(joint_icon.isNull());
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DecorationRole).value<QPixmap>().toImage(), gravity_icon.toImage());
    EXPECT_NE(joint_icon.toImage(), gravity_icon.toImage());
    EXPECT_EQ(cell(table, 1, 3), QString::asprintf("%13.5e [N]", 2 * kG));
    EXPECT_EQ(cell(table, 2, 5), tableTr("object point"));
    EXPECT_EQ(model->data(model->index(1, 2), Qt::BackgroundRole).value<QColor>(), row(table, 1)->color);

    // The largest load (2 g, the weight and the hinge alike) is a fifth of the view long.
    const double e = manager->view_extent();
    ASSERT_GT(e, 0);
    Data* data = manager->data();
    EXPECT_NEAR(data->minimum_length, 0.01 * e, 1e-12);
    EXPECT_NEAR(data->maximum_length, 5 * e, 1e-12);
    auto* weight = dynamic_cast<Gravity*>(row(table, 1));
    ASSERT_NE(weight, nullptr);
    auto shaft = [](const ForceArrowGraphic& a) {
        return double((*static_cast<const osg::Vec3Array*>(a.shaft->getVertexArray()))[1].x());
    };
    EXPECT_NEAR(shaft(weight->arrow), e / 5, 1e-6 * e);
    EXPECT_EQ(manager->group()->getNumChildren(), 2u);  // the weight and the hinge

    // In the picture at both sizes: the weight's arrow runs down from the mass where there was nothing.
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        SizeView(size.width(), size.height());
        view->redraw();
        const double extent = manager->view_extent();
        const QImage image = picture();
        save(image, "force-view-" + std::to_string(image.width()) + "x" + std::to_string(image.height()) + ".png");
        const osg::Vec3d cm(0, 0, -1);
        const osg::Vec3d tip = cm + osg::Vec3d(0, 0, -shaft(weight->arrow));
        EXPECT_NEAR(shaft(weight->arrow), e / 5, 1e-6 * e) << "the scale stays when the view changes";
        EXPECT_NEAR(data->minimum_length, 0.01 * extent, 1e-9 * extent);
        EXPECT_GE(along(image, cm, tip, [](QRgb p) { return !isBackground(p); }), 18) << size.width();
    }

    // The selected row's load turns red; the sliders follow it.
    table->table_view()->selectRow(1);
    EXPECT_EQ(table->selected_row(), 1);
    EXPECT_EQ(data->highlighted, weight);
    EXPECT_TRUE(table->force_slider()->isEnabled());
    EXPECT_EQ(table->force_slider()->value(), int(shaft(weight->arrow) / manager->view_extent() * 99));
    const QImage red = picture();
    const osg::Vec3d tip(0, 0, -1 - shaft(weight->arrow));
    EXPECT_GE(along(red, {0, 0, -1}, tip, isRed), 18);
    save(table->grab().toImage(), "force-table.png");
    // At 99 the weight's arrow is as long as the view.
    table->force_slider()->setValue(99);
    EXPECT_NEAR(shaft(weight->arrow), manager->view_extent(), 1e-6 * manager->view_extent());
    // A click on the table's empty area takes the highlight and the selection away.
    const QPoint empty(table->table_view()->viewport()->width() - 3, table->table_view()->viewport()->height() - 3);
    ASSERT_FALSE(table->table_view()->indexAt(empty).isValid());
    QTest::mouseClick(table->table_view()->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(data->highlighted, nullptr);
    EXPECT_EQ(table->selected_row(), -1);
    EXPECT_FALSE(table->force_slider()->isEnabled());

    // Hide all, show all.
    table->hide_all_button()->click();
    EXPECT_EQ(manager->group()->getNumChildren(), 0u);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(model->data(model->index(r, 1), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    table->show_all_button()->click();
    EXPECT_EQ(manager->group()->getNumChildren(), 3u);
    EXPECT_TRUE(model->setData(model->index(0, 1), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(manager->group()->getNumChildren(), 2u);

    // A reduction point for the hinge, picked in the view: its moment is |F| d = 2 g 0.5.
    table->table_view()->selectRow(2);
    table->select_point_action()->trigger();
    EXPECT_EQ(view->mode_manager()->current_index(), SceneView::SelectReductionPoint);
    EXPECT_EQ(workbench.callbacks().selection_mode(), 1011);
    click({0.5, 0, 0});
    EXPECT_EQ(view->mode_manager()->current_index(), SceneView::SelectSingle);
    EXPECT_FALSE(table->is_select_point_checked());
    EXPECT_EQ(cell(table, 2, 5), QStringLiteral("R"));
    view->redraw();
    EXPECT_NEAR(row(table, 2)->moment_magnitude, 2 * kG * 0.5, 1e-6);
    EXPECT_NEAR(row(table, 2)->force_magnitude, 2 * kG, 1e-6);

    // The same body picked again shows the same table.
    EXPECT_EQ(OpenArm(), table);

    // A load of no magnitude (the inertia force at rest) leaves the scale as it is.
    table->table_view()->selectRow(0);
    const double scale = data->force_scale;
    table->force_slider()->setValue(50);
    EXPECT_EQ(data->force_scale, scale);

    // A colour chosen in the colour column: the arrows take it and the selection goes.
    Dialog::color_chooser() = [](const QColor&, QWidget*) { return QColor(0, 255, 0); };
    table->table_view()->selectRow(1);
    const QRect colour_cell = table->table_view()->visualRect(model->index(1, 2));
    QTest::mouseClick(table->table_view()->viewport(), Qt::LeftButton, {}, colour_cell.center());
    Dialog::color_chooser() = [](const QColor& c, QWidget* parent) { return QColorDialog::getColor(c, parent); };
    EXPECT_EQ(weight->color, QColor(0, 255, 0));
    EXPECT_EQ((*static_cast<const osg::Vec4Array*>(weight->arrow.head->getColorArray()))[0], osg::Vec4(0, 1, 0, 1));
    EXPECT_EQ(table->selected_row(), -1);

    // A row selected in the ground's table clears the arm's selection and moves the red highlight.
    table->table_view()->selectRow(2);
    ASSERT_EQ(data->highlighted, row(table, 2));
    manager->open_body_forces(store->FindByName("base"));
    Dialog* ground = manager->dialog(store->FindByName("base"));
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(ground, table);
    ASSERT_EQ(ground->table_model()->rowCount(), 1);  // the ground carries only the hinge
    ground->table_view()->selectRow(0);
    EXPECT_EQ(table->selected_row(), -1);
    EXPECT_EQ(data->highlighted, row(ground, 0));
    const auto red_of = [](Interaction* f) {
        return (*static_cast<const osg::Vec4Array*>(f->force_arrow.head->getColorArray()))[0];
    };
    EXPECT_EQ(red_of(static_cast<Interaction*>(row(ground, 0))), osg::Vec4(1, 0, 0, 1));
    EXPECT_NE(red_of(static_cast<Interaction*>(row(table, 2))), osg::Vec4(1, 0, 0, 1));

    // Released: the force view goes off and lets its data and tables go.
    QPointer<Dialog> guard(table);
    store->ReleaseModel();
    view->update_model_state();
    EXPECT_FALSE(forces->isEnabled());
    EXPECT_FALSE(forces->isChecked());
    EXPECT_FALSE(all->isEnabled());
    EXPECT_FALSE(manager->enabled());
    EXPECT_EQ(manager->data(), nullptr);
    EXPECT_FALSE(view->root()->containsNode(manager->group()));
    EXPECT_FALSE(table->isVisible());
    EXPECT_EQ(model->rowCount(), 0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());

    // Fixed again and switched on: new data, no body shown, the scales settled again on the next body.
    FixAndRun();
    forces->trigger();
    ASSERT_NE(manager->data(), nullptr);
    for (const auto& b : manager->data()->bodies)
        EXPECT_FALSE(b->selected);
    EXPECT_EQ(manager->data()->force_scale, 1);
    Dialog* again = OpenArm();
    ASSERT_NE(again, nullptr);
    EXPECT_NEAR(manager->data()->force_scale, manager->view_extent() / 5 / (2 * kG), 1e-9);
}

TEST_F(ForceViewGlTest, AllForcesShowsEveryLoadOfEveryBody)
{
    FixAndRun();
    view->action("action_Forces")->trigger();
    Manager* manager = view->force_view();
    view->action("action_AllForces")->trigger();
    Data* data = manager->data();
    ASSERT_NE(data, nullptr);
    // The arm: inertia, gravity, hinge; the ground: the hinge.
    EXPECT_EQ(data->computed.size(), 4u);
    EXPECT_EQ(data->drawn.size(), 4u);
    for (Force* f : data->computed)
        EXPECT_TRUE(f->shown);
    EXPECT_EQ(manager->group()->getNumChildren(), 4u);
    EXPECT_NEAR(data->force_scale, manager->view_extent() / 5 / (2 * kG), 1e-9);
    // No table was opened.
    EXPECT_EQ(manager->dialog(store->FindByName("arm")), nullptr);
    // Off and on again: the same data.
    view->action("action_Forces")->trigger();
    EXPECT_FALSE(view->root()->containsNode(manager->group()));
    view->action("action_Forces")->trigger();
    EXPECT_EQ(manager->data(), data);
}

TEST_F(ForceViewGlTest, TheNodeModeGivesTheStatusBarTheNodePickedAnywhere)
{
    CS_StatusBar* bar = view->status_bar();
    ASSERT_NE(bar, nullptr);
    bar->select_node_action()->trigger();
    EXPECT_EQ(view->mode_manager()->current_index(), SceneView::SelectNode);
    EXPECT_EQ(workbench.callbacks().selection_mode(), 1009);
    // Another type picked (in the tree, say) is not taken.
    frame.Broadcast(6047, 0, store->FindByName("R"));
    EXPECT_EQ(view->mode_manager()->current_index(), SceneView::SelectNode);
    frame.Broadcast(6047, 0, store->FindByName("cm"));
    EXPECT_EQ(view->mode_manager()->current_index(), SceneView::SelectSingle);
    EXPECT_EQ(bar->node_name(), QStringLiteral("cm"));
    EXPECT_EQ(bar->node(), store->FindByName("cm"));
    // Outside the mode a pick reaches no callback.
    frame.Broadcast(6047, 0, store->FindByName("pivot"));
    EXPECT_EQ(bar->node_name(), QStringLiteral("cm"));
}

TEST(ForceViewResources, TheForceViewIconsTheArrowModelAndTheTableTexts)
{
    startQt();
    // One file of each of the nine blocks opens before any workbench is made (they are registered at start-up).
    for (const char* path :
         {":/Workbench/translations/Workbench_ru_RU.qm", ":/Workbench/toolbar/forces.png",
          ":/Workbench/cursors/select.png", ":/Workbench/models/arrow.obj", ":/Workbench/pictograms/markers/cross.png",
          ":/Workbench/settings_dialog/force.png", ":/Workbench/controller/zoom_in.png",
          ":/Workbench/cs_statusbar/select_node.png", ":/Workbench/force_view/gravity.png"})
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(path))) << path;
    GraphicsWorkbench workbench;
    for (const char* icon : {"body", "force", "gravity", "hide_all", "joint", "motion", "select_point", "show_all"}) {
        const QImage image(QStringLiteral(":/Workbench/force_view/%1.png").arg(QLatin1String(icon)));
        EXPECT_FALSE(image.isNull()) << icon;
    }
    QResource model(QStringLiteral(":/Workbench/models/arrow.obj"));
    ASSERT_TRUE(model.isValid());
    EXPECT_EQ(model.compressionAlgorithm(), QResource::ZlibCompression);
    const QByteArray obj = model.uncompressedData();
    EXPECT_TRUE(obj.contains("\nv ")) << "vertices";
    EXPECT_TRUE(obj.contains("\nf ")) << "faces";
    // The Russian texts of the table and the dialog; the status bar's letters have none.
    const auto ru = [](const char* context, const char* text) {
        return QCoreApplication::translate(context, text).toStdString();
    };
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/Workbench/translations/Workbench_ru_RU.qm")));
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(ru("Mekvora::Graphics::ForceView::TableModel", "Reduction point"), "Точка приведения");
    EXPECT_EQ(ru("Mekvora::Graphics::ForceView::TableModel", "object point"), "точка объекта");
    EXPECT_EQ(ru("Mekvora::Graphics::ForceView::TableModel", "Image"), "Изображение");
    EXPECT_EQ(ru("ForceViewDialog", "Moment"), "Момент");
    EXPECT_EQ(ru("ForceViewDialog", "Select Reduction Point"), "Select Reduction Point");
    EXPECT_EQ(ru("CS_StatusBar", "X"), "X");
    QCoreApplication::removeTranslator(&translator);
}
