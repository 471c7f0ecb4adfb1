// Points added and dragged from the 3-D view: the coordinate values and the point the host creates for a
// click, the point's coordinates rewritten from a dragged position (global or relative to a node), the
// single delayed move notice, and the cases refused. Expected positions are worked by hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cmath>
#include <variant>

#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Point.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/WorkbenchCallbacks.h"
#include "model/core/CoreServices.h"
#include "model/values/ModelValues.h"
#include "tests/support/RunFixture.h"

using namespace Mekvora::Graphics;

namespace {

constexpr double kPi = 3.14159265358979323846;

QApplication& app()
{
    static int argc = 1;
    static char name[] = "graphics_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
    return *instance;
}

// Hears sent and posted broadcasts, and the project being marked modified.
struct HostFrame : ModelFrame {
    void Broadcast(int message, std::intptr_t, const dmsPassport* object) override
    {
        sent.emplace_back(message, object);
    }
    void BroadcastPost(int message, std::intptr_t, const dmsPassport* object) override
    {
        posted.emplace_back(message, object);
    }
    std::vector<std::pair<int, const dmsPassport*>> sent, posted;
};

struct HostManager : ModelManager {
    void SetModified(bool flag) override { modified = modified || flag; }
    bool modified = false;
};

class PointEdit : public RunFixture {
protected:
    void SetUp() override
    {
        app();
        RunFixture::SetUp();
        SetCurrentWorkbench(&workbench);
        SetFrame(&frame);
        SetCurrentManager(&manager);
        ASSERT_EQ(Read("body base = body();\npoint O = point(1 [m], 0 [m], 0 [m]);\nnode N = node(O, 0, 0, 0);\n"
                       "body base < (O, N);\npoint P = point(1 [m], 0 [m], 0 [m]);\n"
                       "point Q = pointN(N, 1 [m], 1 [m], 0 [m]);\n"
                       "point S = pointSph(0 [rad], 0 [rad], 2 [m]);\n"
                       "scalar a = 1 [m];\npoint R = point(a, 0 [m], 0 [m]);\nset ground = base;\n"),
                  0)
            << Last();
    }
    void TearDown() override
    {
        SetCurrentManager(nullptr);
        SetFrame(nullptr);
        store.reset();
        SetCurrentWorkbench(nullptr);
    }
    static Vector3 At(dmsPassport* point)
    {
        Vector3 at;
        EXPECT_TRUE(ReadPointPosition(point->AsBaseGeom(), at));
        return at;
    }
    static double Coordinate(dmsPassport* point, int i)
    {
        return dynamic_cast<dmsValue*>(point->GetParamRaw(i))->Value();
    }
    static void Wait(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Handles events until `done` holds, for a minute at most.
    template <class Done>
    static void WaitUntil(Done done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    static void ExpectNear(const Vector3& a, const Vector3& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-9);
        EXPECT_NEAR(a.y, b.y, 1e-9);
        EXPECT_NEAR(a.z, b.z, 1e-9);
    }

    GraphicsWorkbench workbench;
    HostFrame frame;
    HostManager manager;
    WorkbenchCallbacks& host = workbench.callbacks();
};

}  // namespace

TEST(PointForms, CylindricalAndSphericalCoordinatesWithTheOriginDefined)
{
    struct Case {
        osg::Vec3d p, cylindrical, spherical;
    };
    const Case cases[] = {
        {{3, 4, 0}, {0.9272952180016122, 5, 0}, {0.9272952180016122, kPi / 2, 5}},
        {{0, 1, 0}, {kPi / 2, 1, 0}, {kPi / 2, kPi / 2, 1}},
        {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
        {{0, 0, -2}, {0, 0, -2}, {0, kPi, 2}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},  // θ would be acos(0/0)
    };
    for (const Case& c : cases) {
        const osg::Vec3d cyl = CylindricalOf(c.p), sph = SphericalOf(c.p);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(cyl[i], c.cylindrical[i], 1e-12) << i;
            EXPECT_NEAR(sph[i], c.spherical[i], 1e-12) << i;
            EXPECT_FALSE(std::isnan(sph[i]));
        }
    }
}

TEST_F(PointEdit, AClickAddsAPointInTheFormAndFrameOfTheStatusBar)
{
    const std::size_t before = store->objectList.ToVector().size();
    PointCoordinateRecord global;
    global.c[0] = 1;
    global.c[1] = 2;
    global.c[2] = 3;
    global.kind = 0;
    host.add_point(global, nullptr);
    ASSERT_EQ(frame.sent.size(), 1u);
    EXPECT_EQ(frame.sent[0].first, 6038);
    auto* made = const_cast<dmsPassport*>(frame.sent[0].second);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->TypeCode(), 1011);
    EXPECT_EQ(made->MethodCode(), 5);
    EXPECT_FALSE(made->IsUnnamed());
    EXPECT_EQ(store->FindByName(made->GetName()), made);
    ExpectNear(At(made), {1, 2, 3});
    EXPECT_TRUE(host.is_movable_point(made));
    EXPECT_EQ(store->objectList.ToVector().size(), before + 4);  // three values and the point
    EXPECT_TRUE(manager.modified);

    // Cylindrical in node N (at (1, 0, 0), unturned): φ = 90°, ρ = 2, z = 1 -> (1, 2, 1).
    PointCoordinateRecord cylindrical;
    cylindrical.c[0] = kPi / 2;
    cylindrical.c[1] = 2;
    cylindrical.c[2] = 1;
    cylindrical.kind = 1;
    host.add_point(cylindrical, store->FindByName("N"));
    ASSERT_EQ(frame.sent.size(), 2u);
    auto* in_node = const_cast<dmsPassport*>(frame.sent[1].second);
    EXPECT_EQ(in_node->MethodCode(), 506);
    EXPECT_EQ(in_node->GetParam(0), store->FindByName("N"));
    ExpectNear(At(in_node), {1, 2, 1});
    EXPECT_NE(in_node->GetName(), made->GetName());

    // An empty record throws; while edits are refused nothing is made.
    EXPECT_THROW(host.add_point(PointCoordinateRecord{}, nullptr), std::bad_variant_access);
    host.edits_refused = [] { return true; };
    host.add_point(global, nullptr);
    EXPECT_EQ(frame.sent.size(), 2u);
    EXPECT_EQ(store->objectList.ToVector().size(), before + 8);
}

TEST_F(PointEdit, DraggingRewritesTheCoordinatesAndPostsOneNoticeAfterTheLastMove)
{
    dmsPassport* p = store->FindByName("P");
    dmsPassport* q = store->FindByName("Q");
    dmsPassport* s = store->FindByName("S");
    dmsPassport* n = store->FindByName("N");
    ASSERT_TRUE(p && q && s && n);
    EXPECT_TRUE(host.is_movable_point(p));
    EXPECT_TRUE(host.is_movable_point(q));
    EXPECT_FALSE(host.is_movable_point(store->FindByName("R")));  // a named value: not the drag's to change
    EXPECT_FALSE(host.is_movable_point(n));
    EXPECT_FALSE(host.is_movable_point(nullptr));
    ExpectNear(Vector3{host.object_position(q).x(), host.object_position(q).y(), host.object_position(q).z()},
               {2, 1, 0});

    // A global point without a reference: the position as it is; with N as reference: N's origin added.
    host.move_point(p, {4, 5, 6}, nullptr);
    EXPECT_EQ(Coordinate(p, 0), 4);
    EXPECT_EQ(Coordinate(p, 1), 5);
    EXPECT_EQ(Coordinate(p, 2), 6);
    ExpectNear(At(p), {4, 5, 6});
    host.move_point(p, {1, 1, 1}, n);
    ExpectNear(At(p), {2, 1, 1});
    // A point in N: without a reference the global position is taken into N; with N itself, as it is.
    host.move_point(q, {3, 3, 0}, nullptr);
    EXPECT_NEAR(Coordinate(q, 1), 2, 1e-12);
    EXPECT_NEAR(Coordinate(q, 2), 3, 1e-12);
    ExpectNear(At(q), {3, 3, 0});
    host.move_point(q, {0, 1, 0}, n);
    ExpectNear(At(q), {1, 1, 0});
    // A spherical point dragged through the origin: angles 0, never NaN.
    host.move_point(s, {0, 0, 0}, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Coordinate(s, i), 0) << i;
    EXPECT_TRUE(manager.modified);

    // Four moves within 100 ms: one notice, naming the last point moved, 100 ms after it. The moves handle no
    // events, so however slowly they ran the notice comes only once they are done; then a while longer for
    // any second one.
    EXPECT_TRUE(frame.posted.empty());
    WaitUntil([&] { return !frame.posted.empty(); });
    Wait(150);
    ASSERT_EQ(frame.posted.size(), 1u);
    EXPECT_EQ(frame.posted[0], std::make_pair(6043, static_cast<const dmsPassport*>(s)));

    // A point deleted before its notice is due: no notice.
    host.move_point(p, {7, 0, 0}, nullptr);
    host.forget_object(p);
    EXPECT_EQ(host.moved_point(), nullptr);
    Wait(150);
    EXPECT_EQ(frame.posted.size(), 1u);

    // Refused while a calculation runs.
    host.edits_refused = [] { return true; };
    host.move_point(p, {9, 9, 9}, nullptr);
    EXPECT_EQ(Coordinate(p, 0), 7);
}
