// Pictures of the connection drawings on a real OpenGL context: the four-bar (solids) with its spring at 1366 x 768 and
// 1920 x 1080, and the ball dropped on the floor before, during and after its run.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "analysis/commands/dmsComDynamics.h"
#include "contact/elements/ContactForce.h"
#include "contact/elements/ContactTemplates.h"
#include "contact/elements/SurfaceElements.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/ContactDrawing.h"
#include "graphics/ForceDrawing.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/JointKindDrawing.h"
#include "graphics/SceneView.h"
#include "graphics/ViewportNavigation.h"
#include "model/core/dmsObjectStore.h"
#include "shell/BackgroundTask.h"
#include "shell/vdManager_5s.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;

namespace {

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

QImage picture(OSGViewport* viewport)
{
    for (int i = 0; i < 50 && !viewport->isValid(); ++i)
        QTest::qWait(20);
    QApplication::processEvents();
    return viewport->grabFramebuffer();
}

dmsPassport* named(const char* name)
{
    for (dmsPassport* o : dmsObjectStore::Current()->objectList.ToVector())
        if (o->GetName() == name)
            return o;
    return nullptr;
}

class ConnectionGlTest : public FrameFixture {
protected:
    // Sizes the frame so that the project view gets w x h (as near as the window system allows).
    OSGViewport* SizeView(SceneView* view, int w, int h)
    {
        frame->resize(w + 200, h + 200);
        QApplication::processEvents();
        for (int i = 0; i < 3 && view->viewport()->size() != QSize(w, h); ++i) {
            frame->resize(frame->size() - view->viewport()->size() + QSize(w, h));
            QApplication::processEvents();
        }
        view->viewport()->fit_in();
        return view->viewport();
    }
};

}  // namespace

TEST_F(ConnectionGlTest, TheFourBarShowsItsSpringAtBothScreenSizes)
{
    ru::install_kernel_session_factory();
    MakeFrame();
    ASSERT_TRUE(OpenGLAvailable());
    OpenThroughMenu(ExampleCopy("fourbar-solids.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 1u) << OutputText();
    auto* view = frame->findChild<SceneView*>();
    ASSERT_NE(view, nullptr);
    auto* spring = dynamic_cast<TwoBodyForceDrawObject*>(dynamic_cast<dmsImage*>(named("holder"))->DrawObject());
    ASSERT_NE(spring, nullptr);
    EXPECT_TRUE(spring->attached);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        OSGViewport* viewport = SizeView(view, size.width(), size.height());
        const QImage image = picture(viewport);
        save(image, "fourbar-solids-" + std::to_string(image.width()) + "x" + std::to_string(image.height()) + ".png");
        // The middle cross and the pictogram sit at the link's middle.
        const osg::Vec3d mid = spring->pictogram.transform->getMatrix().getTrans();
        const QPoint at = viewport->project(mid).toPoint();
        int ink = 0;
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx) {
                const QPoint p = at + QPoint(dx, dy);
                ink += image.rect().contains(p) && !isBackground(image.pixel(p));
            }
        EXPECT_GT(ink, 5) << size.width() << "x" << size.height();
    }
}

TEST_F(ConnectionGlTest, TheContactDrawingFollowsTheRecordsOfARun)
{
    ru::install_kernel_session_factory();
    RegisterContactTemplates();
    RegisterContactElements();
    MakeFrame();
    ASSERT_TRUE(OpenGLAvailable());
    OpenThroughMenu(ExampleCopy("contact-ball.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 1u) << OutputText();
    auto* view = frame->findChild<SceneView*>();
    ASSERT_NE(view, nullptr);
    auto* element = dynamic_cast<dmsContactForce*>(named("impact"));
    ASSERT_NE(element, nullptr);
    auto* drawing = dynamic_cast<ContactDrawObject*>(element->DrawObject());
    ASSERT_NE(drawing, nullptr);
    EXPECT_TRUE(drawing->attached);
    EXPECT_TRUE(drawing->arrow_transforms.empty());  // no records before the run
    OSGViewport* viewport = SizeView(view, 1366, 768);
    const QImage before = picture(viewport);
    save(before, "contact-ball-before-run.png");
    frame->action(1201)->trigger();
    ASSERT_TRUE(frame->action(1204)->isEnabled());
    frame->action(1204)->trigger();
    EXPECT_EQ(shell->RunState(), 1);
    // After the run the drawing shows what the element's records hold (the model back at its design state
    // keeps none): one label per record, an arrow or a link for each.
    const std::size_t records = element->ContactPoints().size();
    EXPECT_EQ(drawing->label_transforms.size(), records);
    EXPECT_EQ(drawing->arrow_transforms.size() + drawing->links.size(), records);
    const QImage after = picture(viewport);
    save(after, "contact-ball-after-run.png");
}

// The contact arrow while a run goes on a worker: once the ball touches the floor, the picture shows the
// arrow where the picture before the run was empty.
TEST_F(ConnectionGlTest, TheContactArrowIsDrawnWhileTheRunGoes)
{
    ru::install_kernel_session_factory();
    RegisterContactTemplates();
    RegisterContactElements();
    SetBackgroundThreadsEnabledForTesting(true);
    MakeFrame();
    ASSERT_TRUE(OpenGLAvailable());
    OpenThroughMenu(ExampleCopy("contact-ball.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 1u) << OutputText();
    auto* view = frame->findChild<SceneView*>();
    ASSERT_NE(view, nullptr);
    auto* element = dynamic_cast<dmsContactForce*>(named("impact"));
    ASSERT_NE(element, nullptr);
    auto* drawing = dynamic_cast<ContactDrawObject*>(element->DrawObject());
    ASSERT_NE(drawing, nullptr);
    // Seen from the side: the floor edge-on, the contact normal in the picture's plane.
    OSGViewport* viewport = SizeView(view, 1366, 768);
    viewport->set_projection(Top);
    viewport->fit_in();
    const QImage before = picture(viewport);
    frame->action(1201)->trigger();
    // A long run, so that the ball comes to rest on the floor and the run still goes when the arrow shows.
    auto* dynamics = dynamic_cast<dmsComDynamics*>(named("comDynamics"));
    ASSERT_NE(dynamics, nullptr);
    dynamics->params.interval = 1000.0;
    dynamics->params.step = dynamics->params.constantStep = 0.0001;

    QImage during;
    osg::Matrixd arrow;
    int probes = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++probes;
        const BackgroundTask* task = BackgroundTask::Current();
        const bool running = task && task->UsesThread() && !task->Finished();
        if (running && during.isNull() && !drawing->arrow_transforms.empty()) {
            arrow = drawing->arrow_transforms.front()->getMatrix();
            during = viewport->grabFramebuffer();
        }
        if (!during.isNull() || probes >= 500)
            frame->OnFrameCommand(1212);
    });
    probe.start(20);
    frame->action(1204)->trigger();
    probe.stop();
    SetBackgroundThreadsEnabledForTesting(false);
    ASSERT_FALSE(during.isNull()) << "no arrow while the run went; " << probes << " probes; " << OutputText();
    save(during,
         "contact-ball-during-run-" + std::to_string(during.width()) + "x" + std::to_string(during.height()) + ".png");

    // The arrow (black, the element's colour) is drawn at a pixel size from the contact point along the normal;
    // there the picture before the run shows at most the blue axis of the project's frame. Count the pixels
    // that turned black within 70 pixels of the contact point along the normal, 6 to either side.
    const QPointF base = viewport->project(arrow.getTrans());
    const osg::Vec3d normal(arrow(2, 0), arrow(2, 1), arrow(2, 2));
    QPointF along = viewport->project(arrow.getTrans() + normal * 1e-3) - base;
    ASSERT_GT(std::hypot(along.x(), along.y()), 1e-6) << "the normal lies in the picture's plane";
    along /= std::hypot(along.x(), along.y());
    const QPointF across(-along.y(), along.x());
    auto black = [](QRgb p) { return qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40; };
    int turned = 0;
    for (int k = 5; k <= 70; ++k)
        for (int side = -6; side <= 6; ++side) {
            const QPoint p = (base + along * k + across * side).toPoint();
            if (during.rect().contains(p))
                turned += black(during.pixel(p)) && !black(before.pixel(p));
        }
    EXPECT_GE(turned, 10) << "pixels of the arrow";
}

// One joint of each drawn kind along a slab, seen from the front: the picture for review, and every joint
// drawn by its kind's drawing.
TEST_F(ConnectionGlTest, OneJointOfEachKindIsDrawn)
{
    ru::install_kernel_session_factory();
    MakeFrame();
    ASSERT_TRUE(OpenGLAvailable());
    const auto path = dir.path() / "joint-kinds.mlr";
    {
        std::ofstream out(path);
        out << "set modelName = \"joint-kinds\";\nset units = SI;\n"
               "body G \"ground\" = body();\nbody A = body();\nbody B = body();\nbody H = body();\n"
               "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
               "vector mz = vector(0, 0, -1);\nscalar R = 0.05 [m];\nscalar two = 2;\n"
               "point C = point(4 [m], 0 [m], -0.5 [m]);\nnode CN = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
               "solid slab = box(CN, 9 [m], 0.2 [m], 0.2 [m]);\nbody G < (C, CN, slab);\n";
        for (int i = 0; i <= 9; ++i)
            out << "point P" << i << " = point(" << i << " [m], 0 [m], 0 [m]);\n";
        out << "point P9b = point(9 [m], 0.3 [m], 0 [m]);\nnode N7 = node(P7, 0 [rad], 0 [rad], 0 [rad]);\n"
               "joint rot = rotational(A, B, P0, ey);\njoint trans = translational(A, B, P1, ez);\n"
               "joint cyl = cylindrical(A, B, P2, ex);\njoint eul = ideal(A, B, P3, ez, ex);\n"
               "joint car = cardan(A, B, P4, ez, ey, ex);\njoint rk = rack(H, A, B, P5, ey, P6, ez, R);\n"
               "joint usr = user(A, B, N7, noX:, noY:, noZ:, noFiX:, noFiY:, yesFiZ:);\n"
               "joint gear = wheelGear(A, P9, ez, B, P9b, mz, two);\n";
    }
    OpenThroughMenu(fromUtf8(path.string()));
    ASSERT_EQ(shell->DocumentCount(), 1u) << OutputText();
    auto* view = frame->findChild<SceneView*>();
    ASSERT_NE(view, nullptr);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        OSGViewport* viewport = SizeView(view, size.width(), size.height());
        const QImage image = picture(viewport);
        save(image, "joint-kinds-" + std::to_string(image.width()) + "x" + std::to_string(image.height()) + ".png");
    }
    const struct {
        const char* name;
        bool (*is)(DrawObjectBase*);
    } kinds[] = {
        {"rot", [](DrawObjectBase* d) { return dynamic_cast<AxisJointDrawObject*>(d) != nullptr; }},
        {"trans", [](DrawObjectBase* d) { return dynamic_cast<AxisJointDrawObject*>(d) != nullptr; }},
        {"cyl", [](DrawObjectBase* d) { return dynamic_cast<AxisJointDrawObject*>(d) != nullptr; }},
        {"eul", [](DrawObjectBase* d) { return dynamic_cast<AngleJointDrawObject*>(d) != nullptr; }},
        {"car", [](DrawObjectBase* d) { return dynamic_cast<AngleJointDrawObject*>(d) != nullptr; }},
        {"rk", [](DrawObjectBase* d) { return dynamic_cast<GearJointDrawObject*>(d) != nullptr; }},
        {"usr", [](DrawObjectBase* d) { return dynamic_cast<UserJointDrawObject*>(d) != nullptr; }},
        {"gear", [](DrawObjectBase* d) { return dynamic_cast<GearJointDrawObject*>(d) != nullptr; }},
    };
    for (const auto& k : kinds) {
        auto* image = dynamic_cast<dmsImage*>(named(k.name));
        ASSERT_NE(image, nullptr) << k.name;
        EXPECT_TRUE(k.is(image->DrawObject())) << k.name;
    }
}
