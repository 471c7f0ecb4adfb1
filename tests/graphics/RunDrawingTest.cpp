// Drawings that follow a run: at every recorded frame the workbench updates its draw objects, as the frame
// does at each output step, and the test reads the scene. A pendulum's mass marker stays on its circle and
// swings to the mirror of its start; a ball let fall onto a floor shows its contact arrow from the moment it
// touches. Expected values from closed forms (free fall, the swing's symmetry, Hertz contact time).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "contact/elements/ContactForce.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "graphics/ConstructionDrawObjects.h"
#include "graphics/ContactDrawing.h"
#include "graphics/DrawObjects.h"
#include "graphics/ForceDrawing.h"
#include "graphics/GraphicsWorkbench.h"
#include "tests/contact/elements/ContactSceneFixture.h"

using namespace Mekvora::Graphics;

namespace {

constexpr double kG = 9.80665;

osg::Vec3 vertex(osg::Geometry* g, unsigned i) { return (*static_cast<osg::Vec3Array*>(g->getVertexArray()))[i]; }

// Updates the drawings at every frame and hands the scene to `read`.
struct DrawingFrames : RunServices {
    GraphicsWorkbench* workbench = nullptr;
    std::function<void()> read;
    bool RecordFrame() override
    {
        workbench->update_draw_objects();
        read();
        return true;
    }
};

class RunDrawing : public ContactSceneTest {
protected:
    void SetUp() override
    {
        ContactSceneTest::SetUp();
        SetCurrentWorkbench(&workbench);
        InstallDrawObjectMakers();
        frames.workbench = &workbench;
    }
    void TearDown() override
    {
        ContactSceneTest::TearDown();
        for (int k = 0; k < static_cast<int>(DrawObjectKind::Count); ++k)
            SetDrawObjectMaker(static_cast<DrawObjectKind>(k), {});
        SetCurrentWorkbench(nullptr);
    }
    template <class D>
    D* Drawing(const char* name)
    {
        auto* image = dynamic_cast<dmsImage*>(store->FindByName(name));
        return image ? dynamic_cast<D*>(image->DrawObject()) : nullptr;
    }

    GraphicsWorkbench workbench;
    DrawingFrames frames;
};

}  // namespace

TEST_F(RunDrawing, ThePendulumsMassMarkerSwingsAlongItsCircle)
{
    // A link turning about the y axis through the origin, its mass 1 m from the pivot, let go at 30 degrees.
    ASSERT_EQ(Read("body base = body();\nbody arm = body();\n"
                   "point pivot = point(0 [m], 0 [m], 0 [m]);\nvector axis = vector(0, 1, 0);\n"
                   "body base < (pivot, axis);\n"
                   "point centre = point(-0.5 [m], 0 [m], -0.8660254037844386 [m]);\n"
                   "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "tensor inertia = mainTensor(1e-6 [kg m2], 1e-6 [kg m2], 1e-6 [kg m2]);\n"
                   "MIP bob = massNode(cm, 1 [kg], inertia);\nbody arm < (centre, cm, bob);\n"
                   "joint hinge = rotational(base, arm, pivot, axis);\n"
                   "command run = constRK4(2.5 [s], 0.001 [s]);\n"
                   "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n"),
              0)
        << Last();
    DrawStoreObjects();
    auto* marker = Drawing<MipDrawObject>("bob");
    ASSERT_NE(marker, nullptr);
    ASSERT_TRUE(marker->attached);
    EXPECT_NEAR(marker->transform->getMatrix().getTrans().x(), -0.5, 1e-9);

    std::vector<osg::Vec3d> at;
    frames.read = [&] { at.push_back(marker->transform->getMatrix().getTrans()); };
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    ASSERT_GT(at.size(), 100u);
    double lowest = 0, highest = -1, rightmost = -1;
    for (const osg::Vec3d& p : at) {
        // On the circle of radius 1 about the pivot, in the plane of the swing.
        EXPECT_NEAR(p.length(), 1.0, 1e-6);
        EXPECT_NEAR(p.y(), 0.0, 1e-9);
        lowest = std::min(lowest, p.z());
        highest = std::max(highest, p.z());
        rightmost = std::max(rightmost, p.x());
    }
    // Through the bottom of the circle and up to the mirror of the start (energy kept: x = sin 30°).
    EXPECT_NEAR(lowest, -1.0, 1e-4);
    EXPECT_NEAR(rightmost, 0.5, 2e-3);
    EXPECT_NEAR(highest, -0.8660254, 2e-3);
    // The label goes with the marker.
    EXPECT_NEAR((osg::Vec3d(marker->label->getPosition()) - at.back()).length(), 0.0, 1e-5);
}

TEST_F(RunDrawing, AFallingBallShowsItsContactArrowFromTheMomentItTouches)
{
    // A ball of radius 0.05 m 1 mm above the floor plane, let fall from rest; Hertz contact of k = 1e7 N/m^1.5
    // without damping.
    ASSERT_EQ(Read("body G = body();\nbody B = body();\n"
                   "vector up = vector(0, 0, 1);\nplane GS = plane(up, 0);\nbody G < (GS);\n"
                   "point C = point(0 [m], 0 [m], 0.051 [m]);\nsolid S = sphere(C, 0.05 [m], mass = 1 [kg]);\n"
                   "body B < (C, S);\nset ground = G;\n"
                   "template N = extendedHertz1(0.001 [m], 316.22776601683796 [N], 1 [m/s], 0.001 [m], 0 [N]);\n"
                   "template T = contactParameters(N);\nforce K = contactGG(S, GS, T);\n"
                   "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                   "command run = constRK4(0.02 [s], 1e-5 [s]);\n"),
              0)
        << Last();
    DrawStoreObjects();
    auto* drawing = Drawing<ContactDrawObject>("K");
    ASSERT_NE(drawing, nullptr);
    ASSERT_TRUE(drawing->attached);
    EXPECT_TRUE(drawing->arrow_transforms.empty());

    // Free fall through the gap: touching at t0 = sqrt(2 h / g); with v = g t0 the Hertz contact lasts
    // 2.94324 δmax / v, δmax = (5 m v² / 4 k)^(2/5), about 7.6 ms.
    const double t0 = std::sqrt(2 * 1e-3 / kG);
    const double v = kG * t0;
    const double duration = 2.94324 * std::pow(5 * v * v / (4 * 1e7), 0.4) / v;
    ASSERT_GT(duration, 5e-3);
    struct Frame {
        double t;
        std::size_t arrows, links, labels, records, touching;
    };
    std::vector<Frame> seen;
    frames.read = [&] {
        std::size_t touching = 0;
        for (const ContactPointRecord& r : drawing->element()->ContactPoints())
            touching += r.inContact;
        // A touching record's arrow stands at the middle of its points, under the ball on the floor, along the
        // floor's normal.
        for (const auto& arrow : drawing->arrow_transforms) {
            const osg::Matrixd m = arrow->getMatrix();
            EXPECT_NEAR(std::abs(m(2, 2)), 1.0, 1e-9) << currentModelTime;
            EXPECT_NEAR(m.getTrans().x(), 0.0, 1e-9);
            EXPECT_NEAR(m.getTrans().y(), 0.0, 1e-9);
            EXPECT_NEAR(m.getTrans().z(), 0.0, 1e-3);
        }
        seen.push_back({currentModelTime, drawing->arrow_transforms.size(), drawing->links.size(),
                        drawing->label_transforms.size(), drawing->element()->ContactPoints().size(), touching});
    };
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    double first = std::numeric_limits<double>::infinity();
    int during = 0;
    for (const Frame& f : seen) {
        // At every frame one arrow per touching record, one link per separated one, one label per record.
        EXPECT_EQ(f.arrows, f.touching) << f.t;
        EXPECT_EQ(f.links, f.records - f.touching) << f.t;
        EXPECT_EQ(f.labels, f.records) << f.t;
        if (f.t < t0 - 2e-4) {
            EXPECT_EQ(f.arrows, 0u) << f.t;
        }
        if (f.arrows > 0 && f.t < first)
            first = f.t;
        if (f.t > t0 + 5e-4 && f.t < t0 + duration - 5e-4) {
            EXPECT_EQ(f.arrows, 1u) << f.t;
            ++during;
        }
    }
    EXPECT_NEAR(first, t0, 2e-4);
    EXPECT_GT(during, 0);
}

TEST_F(RunDrawing, ABoxOnTheSwingingLinkTurnsWithItAndItsSpringAndAxesFollow)
{
    // The pendulum of the test above with a box centred on its mass node, the node's axes drawn, and a weak
    // spring from a ground point to the link's centre.
    ASSERT_EQ(Read("body base = body();\nbody arm = body();\n"
                   "point pivot = point(0 [m], 0 [m], 0 [m]);\nvector axis = vector(0, 1, 0);\n"
                   "point anchor = point(2 [m], 0 [m], 0 [m]);\nbody base < (pivot, axis, anchor);\n"
                   "point centre = point(-0.5 [m], 0 [m], -0.8660254037844386 [m]);\n"
                   "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "tensor inertia = mainTensor(1e-6 [kg m2], 1e-6 [kg m2], 1e-6 [kg m2]);\n"
                   "MIP bob = massNode(cm, 1 [kg], inertia);\n"
                   "solid B = box(cm, 0.4 [m], 0.2 [m], 0.1 [m], density = 0);\n"
                   "body arm < (centre, cm, bob, B);\n"
                   "joint hinge = rotational(base, arm, pivot, axis);\n"
                   "force S = spring(base, anchor, arm, centre, 1e-3 [N/m], s0 = 0 [m]);\n"
                   "command run = constRK4(2.5 [s], 0.001 [s]);\n"
                   "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n"),
              0)
        << Last();
    DrawStoreObjects();
    auto* box = Drawing<SolidDrawObject>("B");
    auto* spring = Drawing<TwoBodyForceDrawObject>("S");
    auto* axes = Drawing<NodeDrawObject>("cm");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(spring, nullptr);
    ASSERT_NE(axes, nullptr);
    ASSERT_TRUE(box->attached);
    const osg::Vec3d start(-0.5, 0, -0.8660254037844386);

    int frames_seen = 0;
    double rightmost = -1;
    frames.read = [&] {
        ++frames_seen;
        // The link turns about y: the centre is on the unit circle, and the box's frame is the body's turn, which
        // carries the start of the centre to where it is now.
        const osg::Matrixd m = box->face_transform->getMatrix();
        const osg::Vec3d p = m.getTrans();
        EXPECT_NEAR(p.length(), 1.0, 1e-6);
        EXPECT_NEAR(p.y(), 0.0, 1e-9);
        rightmost = std::max(rightmost, p.x());
        const osg::Vec3d turned = osg::Matrixd::transform3x3(start, m);
        EXPECT_NEAR((turned - p).length(), 0.0, 1e-6) << currentModelTime;
        EXPECT_NEAR(m(1, 1), 1.0, 1e-9);  // the local y axis stays the hinge's
        EXPECT_TRUE(box->wire_transform->getMatrix() == m);
        // The box's label stays on its corner (-a/2, -b/2, -c/2) of the turned frame: the turn about y by the
        // angle the centre went round, atan2(x, z) now less at the start.
        const double beta = std::atan2(p.x(), p.z()) - std::atan2(start.x(), start.z());
        const osg::Vec3d corner(-0.2 * std::cos(beta) - 0.05 * std::sin(beta), -0.1,
                                0.2 * std::sin(beta) - 0.05 * std::cos(beta));
        EXPECT_NEAR((osg::Vec3d(box->label->getPosition()) - (p + corner)).length(), 0.0, 1e-5) << currentModelTime;
        // The spring runs from the ground point to the centre; the axes stand on the node, turned as the body.
        EXPECT_NEAR((vertex(spring->link.line.get(), 0) - osg::Vec3(2, 0, 0)).length(), 0.0, 1e-6);
        EXPECT_NEAR((osg::Vec3d(vertex(spring->link.line.get(), 1)) - p).length(), 0.0, 1e-5);
        const osg::Matrixd a = axes->axes_transform->getMatrix();
        EXPECT_NEAR((a.getTrans() - p).length(), 0.0, 1e-6);
        EXPECT_NEAR((osg::Matrixd::transform3x3(start, a) - p).length() / a.getScale().x(), 0.0, 1e-6);
    };
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    EXPECT_GT(frames_seen, 100);
    // Up to the mirror of its start (x = sin 30 degrees), the spring being too weak to matter.
    EXPECT_NEAR(rightmost, 0.5, 2e-3);
}
