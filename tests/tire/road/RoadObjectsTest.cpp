// The road objects read from model text: defaults, parameter checks and their messages, profile kinds,
// composite roads and fixation. Expected values are the objects' rules worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/core/CoreServices.h"
#include "model/sources/ModelSource.h"
#include "tests/model/language/ReaderFixture.h"
#include "tests/platform/opencrg/CrgFileWriter.h"
#include "tests/support/PackedProject.h"
#include "tests/support/TempDir.h"
#include "tire/road/MicroProfileRoad.h"
#include "tire/road/OpenCRG.h"
#include "tire/road/PlaneRoad.h"
#include "tire/road/SurfaceRoad.h"
#include "tire/road/dmsRoad.h"

namespace {

namespace rg = Mekvora::Road::Geometry;

class RoadObjectsTest : public ReaderTest {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        InstallMechanicsFamilies();
        RegisterRoadClassConstructors();
        RegisterOpenCrgRoad();
        ReaderTest::SetUpTestSuite();
    }

    // Reads the node N and then "road R = <definition>;": answers the road (null when refused) and the
    // (group, code) of the last message logged, (0, 0) when none was.
    std::pair<dmsPassport*, std::pair<int, int>> Road(const std::string& definition, const std::string& before = "")
    {
        const std::string name = "R" + std::to_string(++count_);
        const std::uint64_t mark = Mark();
        const std::string node =
            count_ == 1 ? "point O = point(0 [m], 0 [m], 0 [m]);\nnode N = node(O, 0, 0, 0);\n" : "";
        const int code = Read(node + before + "road " + name + " = " + definition + ";\n");
        if (Mark() == mark) {
            EXPECT_EQ(code, 0) << definition;
            return {Find(name), {0, 0}};
        }
        const LogMessage& last = MessageLog::instance().entries().back();
        return {code == 0 ? Find(name) : nullptr, {last.group, last.code}};
    }

    int count_ = 0;

    // The texts logged since mark, in UTF-8, a line each.
    static std::string LoggedText(std::uint64_t mark)
    {
        std::string out;
        for (std::uint64_t k = mark; k < MessageLog::instance().messageCount(); ++k)
            out += toUtf8(MessageLog::instance().messageText(k, true)) + "\n";
        return out;
    }

    // Reads "road R = openCRG(N, <file>)": it is refused with (41, 67), and the texts logged meanwhile hold message.
    void ExpectOpenCrgRefused(const std::string& file, const std::string& message)
    {
        const std::uint64_t mark = Mark();
        EXPECT_EQ(Road("openCRG(N, " + file + ")").second, std::make_pair(41, 67)) << file;
        const std::string text = LoggedText(mark);
        EXPECT_NE(text.find(message), std::string::npos) << text;
    }

    // A measured road of three long sections whose height is missing at its right side in the second record, kept
    // missing by GRID_NAN_MODE = 0: it has no point at u = 1 on the long section v = -1.
    static mekvora::test::CrgFile RoadWithAHole()
    {
        mekvora::test::CrgFile holes;
        holes.kind = "LDFI";
        holes.road = {"REFERENCE_LINE_INCREMENT = 1.0", "LONG_SECTION_V_RIGHT = -1.0", "LONG_SECTION_V_LEFT = 1.0"};
        holes.modifiers = {"GRID_NAN_MODE = 0"};
        holes.channels = {"D:long section 1,m", "D:long section 2,m", "D:long section 3,m"};
        holes.records = {{0, 0, 0}, {NAN, 0, 0}, {0, 0, 0}};
        return holes;
    }

    // Reads the node N on the body B, then the text more, and starts the roads' names again.
    void ReadOnABody(const std::string& more = "")
    {
        Read("point O = point(0 [m], 0 [m], 0 [m]);\nnode N = node(O, 0, 0, 0);\nbody B = body();\nbody B < (N);\n" +
             more);
        count_ = 1;
    }

    // The road is an OpenCRG road of the straight test road raised by REFLINE_OFFSET_Z = 0.5 (its point at row 10,
    // column 40).
    static void ExpectTheStraightRoadRaisedByHalfAMetre(dmsPassport* object)
    {
        auto* road = dynamic_cast<dmsOpenCRG*>(object);
        ASSERT_NE(road, nullptr);
        auto* geometry = dynamic_cast<rg::OpenCRG*>(road->geometry.get());
        ASSERT_NE(geometry, nullptr);
        EXPECT_NEAR(geometry->points[81 * 10 + 40].z, 1.5 + mekvora::test::StraightRoad::height(10, 40), 1e-9);
    }

    // Reads "openCRG(N, P, quality = 1)" from the packed project, which it then closes: the road names the
    // project's entries and is the straight road raised by half a metre.
    void ExpectPackedRoadReads(mekvora::test::PackedProject& project, const std::vector<std::string>& entries)
    {
        const auto packed = Road("openCRG(N, P, quality = 1)");
        std::vector<std::string> packedNames;
        if (packed.first)
            packed.first->GetFileNames(packedNames);
        project.Close();
        ASSERT_EQ(packed.second, std::make_pair(0, 0));
        EXPECT_EQ(packedNames, entries);
        ExpectTheStraightRoadRaisedByHalfAMetre(packed.first);
    }
};

TEST_F(RoadObjectsTest, APlaneRoadGivenOnlyItsPositionsHasTheDefaults)
{
    auto [object, message] = Road("plane(N, 4 [m], 2 [m])");
    ASSERT_EQ(message, std::make_pair(0, 0));
    auto* road = dynamic_cast<dmsPlaneRoad*>(object);
    ASSERT_NE(road, nullptr);
    EXPECT_DOUBLE_EQ(road->frictionCoefficient, 1.1);
    EXPECT_DOUBLE_EQ(road->staticFrictionFactor, 1.3);
    EXPECT_EQ(road->gridNodesX, 2u);
    EXPECT_EQ(road->gridNodesY, 2u);
    EXPECT_EQ(road->GeometryKind(), 0);
    auto* plane = dynamic_cast<rg::PlaneRoad*>(road->geometry.get());
    ASSERT_NE(plane, nullptr);
    double t = 0.0;
    EXPECT_TRUE(plane->IntersectRay({2, 0, 1}, {0, 0, -1}, 0.0, 2.0, t));
    EXPECT_EQ(road->simpleRoads, (std::vector<dmsSimpleRoad*>{road}));
}

TEST_F(RoadObjectsTest, ScalarParametersAreCheckedInOrder)
{
    struct Case {
        const char* definition;
        std::pair<int, int> message;
    };
    const Case cases[] = {
        {"plane(N, 4 [m], 2 [m], n1 = 3.7)", {0, 0}},
        {"plane(N, 4 [m], 2 [m], n1 = 0)", {26, 133}},
        {"plane(N, 4 [s], 2 [m])", {5, 103}},  // before any other check
        {"plane(N, 4 [m], 2 [m], mu_s = 1 [m])", {26, 132}},
        {"plane(N, 4000 [mm], 2 [m])", {0, 0}},  // same dimension: converted
        {"plane(N, 4 [m], 0 [m])", {26, 133}},
        {"microprofile(N, 4 [m], 2 [m], 0.1 [m], Smax = 1 [s])", {26, 132}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Road(c.definition).second, c.message) << c.definition;
    auto* road = dynamic_cast<dmsPlaneRoad*>(Road("plane(N, 4000 [mm], 2 [m], n1 = 3.7, k_r = 2)").first);
    ASSERT_NE(road, nullptr);
    EXPECT_DOUBLE_EQ(road->length, 4.0);
    EXPECT_EQ(road->gridNodesX, 3u);
    EXPECT_DOUBLE_EQ(road->staticFrictionFactor, 2.0);
}

TEST_F(RoadObjectsTest, TheProfileFunctionDecidesTheKind)
{
    struct Case {
        const char* functions;
        const char* profile;
        int kind;
    };
    const Case cases[] = {
        {"function fx(x[m]) = 0.1 [m] * sin(#x / 1 [m]);\n", "fx", 1},
        {"function fxy(x[m], y[m]) = 0.05 [m] * sin(#x / 1 [m]) * cos(#y / 1 [m]);\n", "fxy", 3},
        {"function fy(x[m], y[m]) = 0.1 * #y;\n", "fy", 2},
        {"function fxonly(x[m], y[m]) = 0.1 * #x;\n", "fxonly", 1},
        {"", "0.1 [m]", 0},
    };
    for (const Case& c : cases) {
        auto [object, message] = Road(std::string("microprofile(N, 10 [m], 2 [m], ") + c.profile + ")", c.functions);
        ASSERT_EQ(message, std::make_pair(0, 0)) << c.profile;
        auto* road = dynamic_cast<dmsMicroProfileRoad*>(object);
        ASSERT_NE(road, nullptr);
        EXPECT_EQ(road->GeometryKind(), c.kind) << c.profile;
    }
    // A constant profile is a plane at its height.
    auto* constant = dynamic_cast<dmsMicroProfileRoad*>(Road("microprofile(N, 10 [m], 2 [m], 0.1 [m])").first);
    ASSERT_NE(constant, nullptr);
    auto* plane = dynamic_cast<rg::PlaneRoad*>(constant->geometry.get());
    ASSERT_NE(plane, nullptr);
    EXPECT_DOUBLE_EQ(plane->height, 0.1);
    // A profile of y alone is built across the width: at y = 0.5 the road lies 0.05 m up anywhere along x.
    auto* across = dynamic_cast<dmsMicroProfileRoad*>(
        Road("microprofile(N, 10 [m], 2 [m], fy2)", "function fy2(x[m], y[m]) = 0.1 * #y;\n").first);
    ASSERT_NE(across, nullptr);
    auto* segments = dynamic_cast<rg::MicroProfileRoad<1>*>(across->geometry.get());
    ASSERT_NE(segments, nullptr);
    double t = 0.0;
    ASSERT_TRUE(segments->IntersectRay({7, 0.5, 1}, {0, 0, -1}, 0.0, 2.0, t));
    EXPECT_NEAR(t, 0.95, 1e-12);
    EXPECT_EQ(Road("microprofile(N, 10 [m], 2 [m], f3)", "function f3(a[m], b[m], c[m]) = #a;\n").second,
              std::make_pair(41, 5));
    // A two-argument function of the wrong argument unit is refused by the value check.
    EXPECT_EQ(Road("microprofile(N, 10 [m], 2 [m], fs)", "function fs(x[m], y[s]) = 0.1 * #x;\n").second,
              std::make_pair(26, 121));
}

// A number written without a unit takes the unit the parameter expects, in the model's unit system: a key such
// as "Smax" and a constant profile alike, while a constant of another quantity is refused.
TEST_F(RoadObjectsTest, NumbersWithoutAUnitTakeTheModelsLengthUnit)
{
    struct Case {
        const char* units;
        const char* profile;
        const char* smax;
        double height, deviation;  // m
    };
    const Case cases[] = {
        {"SI", "0.1", "1", 0.1, 1.0},
        {"SI", "0.1 [m]", "1 [m]", 0.1, 1.0},
        {"CGS", "10", "20", 0.1, 0.2},
        {"CGS", "100 [mm]", "0.2 [m]", 0.1, 0.2},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("set units = ") + c.units +
                                 ";\npoint O = point(0, 0, 0);\nnode N = node(O, 0, 0, 0);\n"
                                 "road A = microprofile(N, 4 [m], 2 [m], " +
                                 c.profile + ", Smax = " + c.smax + ");\nset units = SI;\n";
        ASSERT_EQ(Read(text), 0) << text;
        auto* road = dynamic_cast<dmsMicroProfileRoad*>(Find("A"));
        ASSERT_NE(road, nullptr);
        EXPECT_NEAR(road->maxDeviation, c.deviation, 1e-12) << text;
        auto* plane = dynamic_cast<rg::PlaneRoad*>(road->geometry.get());
        ASSERT_NE(plane, nullptr) << text;
        EXPECT_NEAR(plane->height, c.height, 1e-12) << text;
        TearDown();
        SetUp();
    }
    // A constant height given in seconds is no height.
    count_ = 0;
    EXPECT_EQ(Road("microprofile(N, 4 [m], 2 [m], 0.1 [s])").second, std::make_pair(26, 120));
}

TEST_F(RoadObjectsTest, ACompositeRoadListsEachSimpleRoadOnce)
{
    auto* a = dynamic_cast<dmsSimpleRoad*>(Road("plane(N, 4 [m], 2 [m])").first);
    auto* b = dynamic_cast<dmsSimpleRoad*>(Road("plane(N, 6 [m], 2 [m])").first);
    ASSERT_TRUE(a && b);
    auto* inner = dynamic_cast<dmsComplexRoad*>(Road("complex(list(R1, R2, R1))").first);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->simpleRoads, (std::vector<dmsSimpleRoad*>{a, b}));
    auto* outer = dynamic_cast<dmsComplexRoad*>(Road("complex(list(R3, R2))").first);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->simpleRoads, (std::vector<dmsSimpleRoad*>{a, b}));
    EXPECT_TRUE(outer->bodies.empty());  // the node is carried by no body
    EXPECT_EQ(Road("complex(list(N))").second, std::make_pair(16, 13));
    EXPECT_EQ(Road("complex(list())").second, std::make_pair(41, 4));  // no road in it
}

TEST_F(RoadObjectsTest, ARoadOnAFreeNodeVerifiesButCannotBeFixed)
{
    auto [object, message] = Road("plane(N, 4 [m], 2 [m])");
    ASSERT_EQ(message, std::make_pair(0, 0));
    const std::uint64_t mark = Mark();
    EXPECT_FALSE(object->Fixation());
    EXPECT_TRUE(Logged(mark, 41, 57));
}

TEST_F(RoadObjectsTest, ARoadOnABodyIsFixedWithIt)
{
    ReadOnABody();
    auto [object, message] = Road("plane(N, 4 [m], 2 [m])");
    ASSERT_EQ(message, std::make_pair(0, 0));
    auto* road = dynamic_cast<dmsPlaneRoad*>(object);
    ASSERT_NE(road, nullptr);
    ASSERT_EQ(road->bodies.size(), 1u);
    EXPECT_EQ(road->bodies[0], Find("B"));
    EXPECT_TRUE(road->Fixation());
}

TEST_F(RoadObjectsTest, ASurfaceRoadOnAPlaneObjectIsHitAndOneFacingDownIsRefused)
{
    const std::string planes = "vector up = vector(0, 0, 1);\nvector down = vector(0, 0, -1);\n"
                               "vector ex = vector(1, 0, 0);\n"
                               "plane P = plane(up, 0, l1 = 4 [m], l2 = 2 [m]);\n"
                               "plane Q = plane(down, 0, l1 = 4 [m], l2 = 2 [m]);\n"
                               "plane W = plane(ex, 0, l1 = 4 [m], l2 = 2 [m]);\n";
    auto [object, message] = Road("surface(N, P, mu_s = 0.8)", planes);
    ASSERT_EQ(message, std::make_pair(0, 0));
    auto* road = dynamic_cast<dmsSurfaceRoad*>(object);
    ASSERT_NE(road, nullptr);
    EXPECT_DOUBLE_EQ(road->frictionCoefficient, 0.8);
    EXPECT_EQ(road->GeometryKind(), 4);
    auto* surface = dynamic_cast<rg::SurfaceRoad*>(road->geometry.get());
    ASSERT_NE(surface, nullptr);
    double t = 0.0;
    ASSERT_TRUE(surface->IntersectRay({0, 0, 1}, {0, 0, -1}, 0.0, 2.0, t));
    EXPECT_NEAR(t, 1.0, 1e-12);
    EXPECT_EQ(Road("surface(N, Q)").second, std::make_pair(41, 66));  // upside down
    EXPECT_EQ(Road("surface(N, W)").second, std::make_pair(41, 66));  // a vertical wall
}

// The surface keeps its body in its own frame: the road moves it into the node's frame.
TEST_F(RoadObjectsTest, ASurfaceRoadOnAFunctionSurfaceFollowsTheSurfacePlacement)
{
    const std::string surface = "point S0 = point(5 [m], 0 [m], 1 [m]);\nnode SC = node(S0, 0, 0, 0);\n"
                                "function tilt(x[m], y[m]) = #x * 0.5;\n"
                                "surface W = functionXY(SC, tilt, l1 = 2 [m], l2 = 2 [m], n1 = 3, n2 = 5);\n";
    auto [object, message] = Road("surface(N, W)", surface);
    ASSERT_EQ(message, std::make_pair(0, 0));
    auto* road = dynamic_cast<dmsSurfaceRoad*>(object);
    ASSERT_NE(road, nullptr);
    auto* geometry = dynamic_cast<rg::SurfaceRoad*>(road->geometry.get());
    ASSERT_NE(geometry, nullptr);
    for (const double x : {-0.8, 0.0, 0.5}) {
        double t = 0.0;
        ASSERT_TRUE(geometry->IntersectRay({5 + x, 0.3, 3.0}, {0, 0, -1}, 0.0, 4.0, t)) << x;
        EXPECT_NEAR(3.0 - t, 1.0 + 0.5 * x, 1e-9) << x;
    }
    EXPECT_NEAR(geometry->BoundingCenter().x, 5.0, 1e-9);
}

TEST_F(RoadObjectsTest, AnOpenCrgRoadIsReadAtVerificationAndAgainForEachRun)
{
    mekvora::test::TempDir dir;
    const auto file = mekvora::test::StraightRoad::file("KRBI").write(dir, "straight.crg");
    ReadOnABody("string F = \"" + file.string() + "\";\nstring missing = \"" + (dir / "none.crg").string() + "\";\n");
    auto [object, message] = Road("openCRG(N, F, quality = 1.0000000001)");
    ASSERT_EQ(message, std::make_pair(0, 0));
    auto* road = dynamic_cast<dmsOpenCRG*>(object);
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->GeometryKind(), 5);
    EXPECT_EQ(road->dataSetId, 0);  // released after sampling
    // The file is among those the model reads, as the model names it: a results file takes it along.
    std::vector<std::string> names;
    road->GetFileNames(names);
    EXPECT_EQ(names, std::vector<std::string>{file.string()});
    auto* geometry = dynamic_cast<rg::OpenCRG*>(road->geometry.get());
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(road->points.size(), geometry->points.size());  // quality 1: the drawing is the grid
    const Vector3 node = geometry->points[81 * 10 + 40];
    double t = 0.0;
    EXPECT_FALSE(geometry->IntersectRay({node.x, node.y, 3.0}, {0, 0, -1}, 0.0, 4.0, t));  // no run yet

    ASSERT_TRUE(road->Fixation());
    EXPECT_GT(road->dataSetId, 0);
    ASSERT_TRUE(geometry->IntersectRay({node.x, node.y, 3.0}, {0, 0, -1}, 0.0, 4.0, t));
    EXPECT_NEAR(3.0 - t, node.z, 1e-9);
    road->ReleaseFixation();
    EXPECT_EQ(road->dataSetId, 0);
    EXPECT_FALSE(geometry->IntersectRay({node.x, node.y, 3.0}, {0, 0, -1}, 0.0, 4.0, t));

    // A file that cannot be read again fails the fixation.
    std::filesystem::remove(file);
    const std::uint64_t mark = Mark();
    EXPECT_FALSE(road->Fixation());
    EXPECT_TRUE(Logged(mark, 41, 67));
    EXPECT_FALSE(geometry->IntersectRay({node.x, node.y, 3.0}, {0, 0, -1}, 0.0, 4.0, t));

    EXPECT_EQ(Road("openCRG(N, missing)").second, std::make_pair(41, 67));
    mekvora::test::StraightRoad::file("LRFI").write(dir, "straight.crg");
    EXPECT_EQ(Road("openCRG(N, F, quality = 1.1)").second, std::make_pair(42, 1));
    EXPECT_EQ(Road("openCRG(N, F, quality = 0)").second, std::make_pair(26, 133));
}

// A road is verified again each time the model names it (once for each tire on it). Where its file gives the
// numbers it was sampled from, at the same quality, it keeps its samples; another quality gives another drawing,
// a file changed since the changed heights; a file that no longer reads fails the verification and leaves the
// road as it was, which the file, once mended, gives again.
TEST_F(RoadObjectsTest, AnOpenCrgRoadVerifiedAgainIsSampledAgainOnlyWhereItsFileOrQualityChanged)
{
    using mekvora::test::StraightRoad;
    mekvora::test::TempDir dir;
    mekvora::test::CrgFile raised = StraightRoad::file("KRBI");
    const auto file = raised.write(dir, "road.crg");
    raised.modifiers = {"REFLINE_OFFSET_Z = 0.5"};
    ReadOnABody("string F = \"" + file.string() + "\";\n");
    auto [object, message] = Road("openCRG(N, F, quality = 1)");
    ASSERT_EQ(message, std::make_pair(0, 0));
    auto* road = dynamic_cast<dmsOpenCRG*>(object);
    ASSERT_NE(road, nullptr);
    // The height of the file's node (10, 40) as the road holds it, over its reference line at 1 m.
    auto sampled = [&] {
        auto* geometry = dynamic_cast<rg::OpenCRG*>(road->geometry.get());
        return geometry ? geometry->points[81 * 10 + 40].z - StraightRoad::height(10, 40) : -1.0;
    };
    const auto* first = road->geometry.get();
    EXPECT_NEAR(sampled(), 1.0, 1e-9);

    ASSERT_TRUE(road->Verify());
    EXPECT_EQ(road->geometry.get(), first);
    EXPECT_NEAR(sampled(), 1.0, 1e-9);
    EXPECT_EQ(road->dataSetId, 0);

    // Another quality draws the road on another grid: at 0.5, steps of 5.5 times the file's fitted to 182 by 15
    // intervals; at 1 the file's own grid again.
    auto* quality = dynamic_cast<dmsValue*>(road->GetParam(4));
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(road->points.size(), 1001u * 81u);
    quality->SetValue(0.5);
    ASSERT_TRUE(road->Verify());
    EXPECT_EQ(road->points.size(), 183u * 16u);
    quality->SetValue(1.0);
    ASSERT_TRUE(road->Verify());
    EXPECT_EQ(road->points.size(), 1001u * 81u);
    EXPECT_NEAR(sampled(), 1.0, 1e-9);

    raised.write(dir, "road.crg");
    ASSERT_TRUE(road->Verify());
    const auto* second = road->geometry.get();
    EXPECT_NEAR(sampled(), 1.5, 1e-9);

    mekvora::test::writeFile(file, "$ROAD_CRG\nREFERENCE_LINE_INCREMENT = 0.1\n$\n");
    const std::uint64_t mark = Mark();
    EXPECT_FALSE(road->Verify());
    EXPECT_TRUE(Logged(mark, 41, 67));
    EXPECT_EQ(road->geometry.get(), second);
    EXPECT_NEAR(sampled(), 1.5, 1e-9);

    raised.write(dir, "road.crg");
    ASSERT_TRUE(road->Verify());
    EXPECT_NEAR(sampled(), 1.5, 1e-9);
    ASSERT_TRUE(road->Fixation());
    const auto* geometry = dynamic_cast<rg::OpenCRG*>(road->geometry.get());
    const Vector3 node = geometry->points[81 * 10 + 40];
    double t = 0.0;
    ASSERT_TRUE(geometry->IntersectRay({node.x, node.y, 3.0}, {0, 0, -1}, 0.0, 4.0, t));
    EXPECT_NEAR(3.0 - t, 1.5 + StraightRoad::height(10, 40), 1e-9);
    road->ReleaseFixation();
}

// The model names the file in 8-bit text (Windows-1251): in a folder with a Cyrillic name it is read when the
// model is checked and again for a run, and the model keeps its own text of the name.
TEST_F(RoadObjectsTest, AnOpenCrgFileInAFolderWithACyrillicNameIsRead)
{
    mekvora::test::TempDir dir;
    const auto file = mekvora::test::StraightRoad::file("KRBI").write(dir, "Дороги/прямая.crg");
    const std::string text = fromUtf8(file.string());
    ReadOnABody("string F = \"" + text + "\";\n");
    auto [object, message] = Road("openCRG(N, F)");
    ASSERT_EQ(message, std::make_pair(0, 0));
    auto* road = dynamic_cast<dmsOpenCRG*>(object);
    ASSERT_NE(road, nullptr);
    std::vector<std::string> names;
    road->GetFileNames(names);
    EXPECT_EQ(names, std::vector<std::string>{text});
    auto* geometry = dynamic_cast<rg::OpenCRG*>(road->geometry.get());
    ASSERT_NE(geometry, nullptr);
    ASSERT_FALSE(geometry->points.empty());
    ASSERT_TRUE(road->Fixation());
    EXPECT_GT(road->dataSetId, 0);
    road->ReleaseFixation();
}

// A road whose samples would not fit is refused before it takes the memory, naming itself and the size.
TEST_F(RoadObjectsTest, AMicroProfileTooLargeForTheMemoryIsRefusedByItsSize)
{
    // A million kilometres by 2 m, along x: 5e10 segments of about 80 bytes each, beyond any memory this runs on.
    std::uint64_t mark = Mark();
    EXPECT_EQ(Road("microprofile(N, 1e9 [m], 2 [m], fx)", "function fx(x[m]) = 0.1 [m] * sin(#x / 1 [m]);\n").second,
              std::make_pair(41, 5));
    std::string text = LoggedText(mark);
    EXPECT_NE(text.find("Микропрофиль дороги < R" + std::to_string(count_) + " > занял бы "), std::string::npos)
        << text;
    // Under a limit of 1 MB, a grid of 10 m by 2 m (50,000 cells, some 4 MB) is refused and one of 1 m by 1 m
    // (2,500 cells) is built.
    const double saved = calcSettings().table_memory_limit_MB;
    calcSettings().table_memory_limit_MB = 1;
    mark = Mark();
    EXPECT_EQ(Road("microprofile(N, 10 [m], 2 [m], g)",
                   "function g(x[m], y[m]) = 0.05 [m] * sin(#x / 1 [m]) * cos(#y / 1 [m]);\n")
                  .second,
              std::make_pair(41, 5));
    text = LoggedText(mark);
    EXPECT_NE(text.find("больше допустимых 1 МБ"), std::string::npos) << text;
    EXPECT_EQ(Road("microprofile(N, 1 [m], 1 [m], g)").second, std::make_pair(0, 0));
    calcSettings().table_memory_limit_MB = saved;
}

// A refused file says what is wrong with it: missing, or its path, the line and the reason.
TEST_F(RoadObjectsTest, ARefusedOpenCrgFileIsNamedWithItsLineAndReason)
{
    mekvora::test::TempDir dir;
    mekvora::test::CrgFile f = mekvora::test::StraightRoad::file("LRFI");
    f.options = {"BORDER_OFFSET_U = 2.000000000+e00"};
    const auto bad = f.write(dir, "bad.crg");
    const auto none = dir / "none.crg";
    Read("point O = point(0 [m], 0 [m], 0 [m]);\nnode N = node(O, 0, 0, 0);\nstring BAD = \"" + bad.string() +
         "\";\nstring NONE = \"" + none.string() + "\";\n");
    count_ = 1;
    ExpectOpenCrgRefused("BAD", "CRG-файл содержит некорректные данные: " + bad.string() + ": line " +
                                    std::to_string(f.lineOf("BORDER_OFFSET_U")) +
                                    ": BORDER_OFFSET_U is not a finite number");
    ExpectOpenCrgRefused("NONE", "не найден CRG-файл " + none.string());

    // A measured road whose heights are missing at its right side in the second record, kept missing by
    // GRID_NAN_MODE = 0: the road has no point at u = 1 on the long section v = -1, and says so.
    mekvora::test::CrgFile holes = RoadWithAHole();
    holes.road.insert(holes.road.begin(), "REFERENCE_LINE_START_U = 0.0");
    const auto kept = holes.write(dir, "holes.crg");
    Read("string HOLES = \"" + kept.string() + "\";\n");
    ExpectOpenCrgRefused("HOLES", "CRG-файл содержит некорректные данные: " + kept.string() +
                                      ": uv -> z cannot be evaluated there (u = 1, v = -1)");
}

// A refused file in a folder with a Cyrillic name, with a blank in its own name, says its path in the letters the
// folder has: the reader names it as the file system does (UTF-8), and the message takes it as the model's 8-bit
// text. A file that reads but has no point somewhere says its path alike.
TEST_F(RoadObjectsTest, ARefusedOpenCrgFileInACyrillicFolderIsNamedInItsLetters)
{
    mekvora::test::TempDir dir;
    mekvora::test::CrgFile f = mekvora::test::StraightRoad::file("LRFI");
    f.options = {"BORDER_OFFSET_U = east"};
    const auto bad = f.write(dir, "Дороги/плохая дорога.crg");
    const mekvora::test::CrgFile holes = RoadWithAHole();
    const auto kept = holes.write(dir, "Дороги/с дырой.crg");
    Read("point O = point(0 [m], 0 [m], 0 [m]);\nnode N = node(O, 0, 0, 0);\nstring BAD = \"" + fromUtf8(bad.string()) +
         "\";\nstring HOLES = \"" + fromUtf8(kept.string()) + "\";\n");
    count_ = 1;
    ExpectOpenCrgRefused("BAD", "CRG-файл содержит некорректные данные: " + bad.string() + ": line " +
                                    std::to_string(f.lineOf("BORDER_OFFSET_U")) +
                                    ": BORDER_OFFSET_U is not a finite number");
    ExpectOpenCrgRefused("HOLES", "CRG-файл содержит некорректные данные: " + kept.string() +
                                      ": uv -> z cannot be evaluated there (u = 1, v = -1)");
}

// Measured profiles come as tables: a height along the road (one argument, "tablePieceLine") or over the road
// (two, "table2File"), in metres or in other length units, with their columns in any order, rows in either
// direction and Windows line ends. Each gives the road of the table's numbers: the wave 0, 0.1, 0, -0.1, 0 m at
// x = 0 .. 4 m, linear in between, or the plane 0.01 x + 0.02 y through the corners of the two-argument tables.
// A table whose heights have no unit is no length and is refused by the value check.
TEST_F(RoadObjectsTest, MicroProfilesAreReadFromTablesOfTheirSeveralLayouts)
{
    mekvora::test::TempDir dir;
    struct Case {
        const char* file;
        const char* text;
        const char* function;
        const char* keys;  // after the file name
        int kind;
    };
    const Case cases[] = {
        {"m.tbl", "2\nx[m] z[m]\n0 0\n1 0.1\n2 0\n3 -0.1\n4 0\n", "tablePieceLine", "", 1},
        {"mm.tbl", "2\nx[mm] z[mm]\n0 0\n1000 100\n2000 0\n3000 -100\n4000 0\n", "tablePieceLine", "", 1},
        {"three.tbl", "// measured\n3\nz[m]\tq[ ]\tx[m]\n0 7 0\n0.1 7 1\n0 7 2\n-0.1 7 3\n0 7 4\n", "tablePieceLine",
         ", nArgument = 3, nFunction = 1", 1},
        {"crlf.tbl", "2\r\nx[m] z[m]\r\n0 0\r\n1 0.1\r\n2 0\r\n3 -0.1\r\n4 0\r\n", "tablePieceLine", "", 1},
        {"back.tbl", "2\nx[m] z[m]\n4 0\n3 -0.1\n2 0\n1 0.1\n0 0\n", "tablePieceLine", "", 1},
        {"m.tb2", "3\nz [m]\nx [m] 0 2 4\ny [m]\n-1  -0.02 0.0 0.02\n1  0.02 0.04 0.06\n", "table2File", "", 3},
        {"mm.tb2", "3\nz [mm]\nx [mm] 0 2000 4000\ny [mm]\n-1000  -20 0 20\n1000  20 40 60\n", "table2File", "", 3},
        {"back.tb2", "3\r\nz [m]\r\nx [m] 4 2 0\r\ny [m]\r\n1  0.06 0.04 0.02\r\n-1  0.02 0.0 -0.02\r\n", "table2File",
         "", 3},
        {"cm.tb2", "3\nz [cm]\nx [cm] 0 200 400\ny [cm]\n-100  -2 0 2\n100  2 4 6\n", "table2File", "", 3},
    };
    const double wave[][2] = {{0.5, 0.05}, {1.0, 0.1}, {2.5, -0.05}, {3.75, -0.025}};
    const double over[][2] = {{0.5, 0.3}, {3.0, 0.5}, {3.9, -0.9}, {1.01, 0.77}};
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        mekvora::test::writeFile(dir / c.file, c.text);
        const std::string name = "table" + std::to_string(++k);
        auto [object, message] =
            Road("microprofile(N, 4 [m], 2 [m], " + name + ", Smax = 0.2 [m])",
                 "function " + name + " = " + c.function + "(\"" + (dir / c.file).string() + "\"" + c.keys + ");\n");
        ASSERT_EQ(message, std::make_pair(0, 0));
        auto* road = dynamic_cast<dmsMicroProfileRoad*>(object);
        ASSERT_NE(road, nullptr);
        EXPECT_EQ(road->GeometryKind(), c.kind);
        for (int q = 0; q < 4; ++q) {
            double t = NAN;
            if (c.kind == 1) {
                auto* g = dynamic_cast<rg::MicroProfileRoad<0>*>(road->geometry.get());
                ASSERT_NE(g, nullptr);
                ASSERT_TRUE(g->IntersectRay({wave[q][0], 0.3, 1}, {0, 0, -1}, 0.0, 2.0, t)) << wave[q][0];
                EXPECT_NEAR(1 - t, wave[q][1], 1e-9) << wave[q][0];
            } else {
                auto* g = dynamic_cast<rg::MicroProfileRoad<2>*>(road->geometry.get());
                ASSERT_NE(g, nullptr);
                const double x = over[q][0], y = over[q][1];
                ASSERT_TRUE(g->IntersectRay({x, y, 1}, {0, 0, -1}, 0.0, 2.0, t)) << x << ", " << y;
                EXPECT_NEAR(1 - t, 0.01 * x + 0.02 * y, 1e-9) << x << ", " << y;
            }
        }
    }
    mekvora::test::writeFile(dir / "bare.tbl", "2\nx[ ] z[ ]\n0 0\n1 0.1\n2 0\n");
    EXPECT_EQ(Road("microprofile(N, 4 [m], 2 [m], bare)",
                   "function bare = tablePieceLine(\"" + (dir / "bare.tbl").string() + "\");\n")
                  .second,
              std::make_pair(26, 120));
}

// A measured profile over the road on an uneven grid, heights that are no plane: four columns x = 0, 0.5, 1.7, 4 m,
// rows y = -1, -0.3 and 1 m, in metres and again in millimetres with Windows line ends and the rows in the other
// order. At the road's sample nodes (every 0.02 m from x = 0 and y = -1) the road stands at the table's bilinear
// value, worked by hand from the four cells around the node.
TEST_F(RoadObjectsTest, AProfileTableOnAnUnevenGridIsTheBilinearTableAtTheSampleNodes)
{
    mekvora::test::TempDir dir;
    const double xs[] = {0, 0.5, 1.7, 4}, ys[] = {-1, -0.3, 1};
    const double zs[3][4] = {{0.01, -0.02, 0.03, 0.0}, {0.05, 0.0, -0.04, 0.02}, {-0.01, 0.06, 0.01, 0.03}};
    auto bilinear = [&](double x, double y) {
        int i = 0, j = 0;
        while (i < 2 && x > xs[i + 1])
            ++i;
        while (j < 1 && y > ys[j + 1])
            ++j;
        const double s = (x - xs[i]) / (xs[i + 1] - xs[i]), t = (y - ys[j]) / (ys[j + 1] - ys[j]);
        return (1 - s) * (1 - t) * zs[j][i] + s * (1 - t) * zs[j][i + 1] + (1 - s) * t * zs[j + 1][i] +
               s * t * zs[j + 1][i + 1];
    };
    auto table = [&](double scale, const char* unit, const char* end, bool reversed) {
        char cell[48];
        std::string text = std::string("4") + end + "z [" + unit + "]" + end + "x [" + unit + "]";
        for (const double x : xs) {
            std::snprintf(cell, sizeof cell, " %.17g", x * scale);
            text += cell;
        }
        text += std::string(end) + "y [" + unit + "]" + end;
        for (int k = 0; k < 3; ++k) {
            const int j = reversed ? 2 - k : k;
            std::snprintf(cell, sizeof cell, "%.17g", ys[j] * scale);
            text += cell;
            for (int i = 0; i < 4; ++i) {
                std::snprintf(cell, sizeof cell, " %.17g", zs[j][i] * scale);
                text += cell;
            }
            text += end;
        }
        return text;
    };
    const struct {
        const char* file;
        std::string text;
    } cases[] = {{"uneven.tb2", table(1, "m", "\n", false)}, {"uneven-mm.tb2", table(1000, "mm", "\r\n", true)}};
    const double nodes[][2] = {{0.0, -1.0}, {0.5, -0.3},   {0.26, -0.66}, {1.0, 0.2},
                               {1.7, 0.6},  {2.84, -0.98}, {4.0, 1.0}};
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        mekvora::test::writeFile(dir / c.file, c.text);
        const std::string name = "uneven" + std::to_string(++k);
        auto [object, message] =
            Road("microprofile(N, 4 [m], 2 [m], " + name + ", Smax = 0.1 [m])",
                 "function " + name + " = table2File(\"" + (dir / c.file).generic_string() + "\");\n");
        ASSERT_EQ(message, std::make_pair(0, 0));
        auto* road = dynamic_cast<dmsMicroProfileRoad*>(object);
        ASSERT_NE(road, nullptr);
        auto* g = dynamic_cast<rg::MicroProfileRoad<2>*>(road->geometry.get());
        ASSERT_NE(g, nullptr);
        for (const auto& node : nodes) {
            const double x = node[0], y = node[1];
            double t = NAN;
            ASSERT_TRUE(g->IntersectRay({x, y, 1}, {0, 0, -1}, 0.0, 2.0, t)) << x << ", " << y;
            EXPECT_NEAR(1 - t, bilinear(x, y), 1e-9) << x << ", " << y;
        }
    }
}

// A measured profile along the road on uneven steps, x = 0, 0.3, 1.1 and 4 m (in millimetres, Windows line ends):
// at the road's sample nodes (every 0.02 m) the road stands at the table's straight-line value between its points.
TEST_F(RoadObjectsTest, AProfileAlongTheRoadOnUnevenStepsIsTheTableAtTheSampleNodes)
{
    mekvora::test::TempDir dir;
    const double xs[] = {0, 0.3, 1.1, 4}, zs[] = {0.02, -0.01, 0.04, 0};
    mekvora::test::writeFile(dir / "steps.tbl", "2\r\nx[mm] z[mm]\r\n0 20\r\n300 -10\r\n1100 40\r\n4000 0\r\n");
    auto [object, message] =
        Road("microprofile(N, 4 [m], 2 [m], steps, Smax = 0.1 [m])",
             "function steps = tablePieceLine(\"" + (dir / "steps.tbl").generic_string() + "\");\n");
    ASSERT_EQ(message, std::make_pair(0, 0));
    auto* road = dynamic_cast<dmsMicroProfileRoad*>(object);
    ASSERT_NE(road, nullptr);
    auto* g = dynamic_cast<rg::MicroProfileRoad<0>*>(road->geometry.get());
    ASSERT_NE(g, nullptr);
    for (const double x : {0.0, 0.14, 0.3, 0.62, 1.1, 2.0, 3.98, 4.0}) {
        int i = 0;
        while (i < 2 && x > xs[i + 1])
            ++i;
        const double expected = zs[i] + (zs[i + 1] - zs[i]) * (x - xs[i]) / (xs[i + 1] - xs[i]);
        double t = NAN;
        ASSERT_TRUE(g->IntersectRay({x, 0.7, 1}, {0, 0, -1}, 0.0, 2.0, t)) << x;
        EXPECT_NEAR(1 - t, expected, 1e-9) << x;
    }
}

// A results file or a packed copy of the model carries the road file in its archive, under the name the model
// gives: the road is read from there when the model is checked and again for a run, wherever the project is
// opened, and a damaged entry is named as the model names it.
TEST_F(RoadObjectsTest, APackedProjectReadsItsOpenCrgFileFromTheArchive)
{
    mekvora::test::CrgFile damaged = mekvora::test::StraightRoad::file("LRFI");
    damaged.options = {"BORDER_MODE_U = 7"};
    const std::string good = mekvora::test::StraightRoad::file("KRBI").bytes(), bad = damaged.bytes();
    mekvora::test::PackedProject packed({{"roads/straight.crg", good}, {"roads/damaged.crg", bad}});
    ReadOnABody("string F = \"roads/straight.crg\";\nstring D = \"roads/damaged.crg\";\n");
    auto [object, message] = Road("openCRG(N, F, quality = 1)");
    const std::uint64_t mark = Mark();
    const auto refused = Road("openCRG(N, D)").second;
    const std::string text = LoggedText(mark);
    auto* road = dynamic_cast<dmsOpenCRG*>(object);
    bool fixed = false;
    double t = NAN;
    bool hit = false;
    Vector3 node;
    if (road && road->geometry) {
        auto* geometry = dynamic_cast<rg::OpenCRG*>(road->geometry.get());
        node = geometry->points[81 * 10 + 40];
        fixed = road->Fixation();
        hit = fixed && geometry->IntersectRay({node.x, node.y, 3.0}, {0, 0, -1}, 0.0, 4.0, t);
        road->ReleaseFixation();
    }
    packed.Close();
    ASSERT_EQ(message, std::make_pair(0, 0));
    ASSERT_NE(road, nullptr);
    ASSERT_TRUE(road->geometry);
    // Node (10, 40): u = 1, v = 0 on the line from (10, 5) at 30 degrees, 1 m up.
    const double pi = mekvora::test::StraightRoad::kPi;
    EXPECT_NEAR(node.x, 10 + std::cos(pi / 6), 1e-9);
    EXPECT_NEAR(node.y, 5 + std::sin(pi / 6), 1e-9);
    EXPECT_NEAR(node.z, 1 + mekvora::test::StraightRoad::height(10, 40), 1e-9);
    EXPECT_TRUE(fixed);
    EXPECT_TRUE(hit);
    EXPECT_NEAR(3.0 - t, node.z, 1e-9);
    EXPECT_EQ(refused, std::make_pair(41, 67));
    EXPECT_NE(text.find("CRG-файл содержит некорректные данные: roads/damaged.crg: line " +
                        std::to_string(damaged.lineOf("BORDER_MODE_U")) + ": BORDER_MODE_U must be"),
              std::string::npos)
        << text;
}

// A road file that takes its data from another beside it ($ROAD_CRG_FILE) goes along with it into a results file,
// and is read back from the archive, or, when the archive lacks the other file, from where the model has them.
TEST_F(RoadObjectsTest, AnOpenCrgFileTakingItsDataFromAnotherGoesAlongWithIt)
{
    mekvora::test::TempDir dir;
    const std::string data = mekvora::test::StraightRoad::file("KDBI").bytes();
    const std::string wrapper = "$CT\nthe straight road raised by half a metre\n$\n"
                                "$ROAD_CRG_MODS\nREFLINE_OFFSET_Z = 0.5\n$\n"
                                "$ROAD_CRG_FILE\r\nFILE = \"data/straight.crg\"   ! beside this file\r\n$\n";
    mekvora::test::writeFile(dir / "raised.crg", wrapper);
    mekvora::test::writeFile(dir / "data" / "straight.crg", data);
    const std::string onDisk = (dir / "raised.crg").string();
    ReadOnABody("string F = \"" + onDisk + "\";\nstring P = \"roads/raised.crg\";\n");
    auto* plain = dynamic_cast<dmsOpenCRG*>(Road("openCRG(N, F)").first);
    ASSERT_NE(plain, nullptr);
    std::vector<std::string> names;
    plain->GetFileNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{onDisk, (dir / "data" / "straight.crg").string()}));

    mekvora::test::PackedProject project(
        {{"roads/raised.crg", wrapper}, {onDisk, wrapper}, {"roads/data/straight.crg", data}});
    // Both in the archive, and the wrapper alone in it, its data on disk beside the model's name of it.
    const auto packed = Road("openCRG(N, P, quality = 1)");
    const auto partly = Road("openCRG(N, F, quality = 1)");
    std::vector<std::string> packedNames;
    if (packed.first)
        packed.first->GetFileNames(packedNames);
    project.Close();
    EXPECT_EQ(packedNames, (std::vector<std::string>{"roads/raised.crg", "roads/data/straight.crg"}));
    for (const auto& [object, message] : {packed, partly}) {
        ASSERT_EQ(message, std::make_pair(0, 0));
        ASSERT_NO_FATAL_FAILURE(ExpectTheStraightRoadRaisedByHalfAMetre(object));
    }
}

// A road file saved as UTF-8 with its byte order mark, whose first section names the file it takes its data from:
// the road reads, and the file it takes its data from is among the files that go along with the model.
TEST_F(RoadObjectsTest, AFileWithAByteOrderMarkNamesTheFileItTakesItsDataFrom)
{
    mekvora::test::TempDir dir;
    mekvora::test::writeFile(dir / "data" / "straight.crg", mekvora::test::StraightRoad::file("KDBI").bytes());
    mekvora::test::writeFile(dir / "marked.crg", "\xEF\xBB\xBF$ROAD_CRG_FILE\nFILE = \"data/straight.crg\"\n$\n");
    const std::string onDisk = (dir / "marked.crg").string();
    ReadOnABody("string F = \"" + onDisk + "\";\n");
    auto [object, message] = Road("openCRG(N, F)");
    ASSERT_EQ(message, std::make_pair(0, 0));
    ASSERT_NE(object, nullptr);
    std::vector<std::string> names;
    object->GetFileNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{onDisk, (dir / "data" / "straight.crg").string()}));
}

// A road file written on Windows names the file it takes its data from with a backslash: the road reads from disk,
// the file goes along with the model, and a packed project (which holds it under slashes) reads both entries.
TEST_F(RoadObjectsTest, AFileWrittenOnWindowsNamesTheFileItTakesItsDataFromWithABackslash)
{
    mekvora::test::TempDir dir;
    const std::string data = mekvora::test::StraightRoad::file("KDBI").bytes();
    const std::string wrapper = "$ROAD_CRG_MODS\r\nREFLINE_OFFSET_Z = 0.5\r\n$\r\n$ROAD_CRG_FILE\r\n"
                                "FILE = \"data\\straight.crg\"\r\n$\r\n";
    mekvora::test::writeFile(dir / "data" / "straight.crg", data);
    mekvora::test::writeFile(dir / "windows.crg", wrapper);
    const std::string onDisk = (dir / "windows.crg").string();
    ReadOnABody("string F = \"" + onDisk + "\";\nstring P = \"roads/windows.crg\";\n");
    auto [object, message] = Road("openCRG(N, F)");
    ASSERT_EQ(message, std::make_pair(0, 0));
    ASSERT_NE(object, nullptr);
    std::vector<std::string> names;
    object->GetFileNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{onDisk, (dir / "data" / "straight.crg").string()}));

    mekvora::test::PackedProject project({{"roads/windows.crg", wrapper}, {"roads/data/straight.crg", data}});
    ExpectPackedRoadReads(project, std::vector<std::string>{"roads/windows.crg", "roads/data/straight.crg"});
}

// A road file saved as UTF-8 names the file it takes its data from in Cyrillic, with a blank: the road reads, the
// file goes along with the model under the model's 8-bit text of its name (the one a results file or a packed copy
// opens it by), and a packed project that holds it under that name reads both entries.
TEST_F(RoadObjectsTest, AFileNamingItsDataFileInCyrillicLetsItGoAlong)
{
    mekvora::test::TempDir dir;
    const std::string data = mekvora::test::StraightRoad::file("KDBI").bytes();
    const std::string wrapper = "$ROAD_CRG_MODS\nREFLINE_OFFSET_Z = 0.5\n$\n$ROAD_CRG_FILE\n"
                                "FILE = \"данные/прямая дорога.crg\"\n$\n";
    mekvora::test::writeFile(dir / "данные" / "прямая дорога.crg", data);
    mekvora::test::writeFile(dir / "cyrillic.crg", wrapper);
    const std::string onDisk = (dir / "cyrillic.crg").string();
    ReadOnABody("string F = \"" + fromUtf8(onDisk) + "\";\nstring P = \"roads/cyrillic.crg\";\n");
    auto [object, message] = Road("openCRG(N, F)");
    ASSERT_EQ(message, std::make_pair(0, 0));
    ASSERT_NE(object, nullptr);
    std::vector<std::string> names;
    object->GetFileNames(names);
    EXPECT_EQ(names,
              (std::vector<std::string>{fromUtf8(onDisk), fromUtf8((dir / "данные" / "прямая дорога.crg").string())}));

    const std::string entry = fromUtf8("roads/данные/прямая дорога.crg");
    mekvora::test::PackedProject project({{"roads/cyrillic.crg", wrapper}, {entry, data}});
    ExpectPackedRoadReads(project, std::vector<std::string>{"roads/cyrillic.crg", entry});
}

// A packed project holds a road file in a folder with a Cyrillic name, saved as UTF-8, that names the file it takes
// its data from in Cyrillic; that file is damaged, or reads but has no point somewhere. The refusal names the file
// as the model names it, in its letters: a damaged data file by its folder (the model's 8-bit text) and the road
// file's UTF-8 name of it, which the message had garbled as 8-bit text ("дороги/РґР°РЅРЅС‹Рµ/..."); a road without
// a point by the road file the model gives.
TEST_F(RoadObjectsTest, APackedRoadFileInACyrillicFolderNamesItsRefusedDataFileInItsLetters)
{
    mekvora::test::CrgFile damaged = mekvora::test::StraightRoad::file("KDBI");
    damaged.options = {"BORDER_MODE_U = 7"};
    const struct {
        std::string data, named, reason;
    } cases[] = {
        {damaged.bytes(), "дороги/данные/плохая дорога.crg",
         ": line " + std::to_string(damaged.lineOf("BORDER_MODE_U")) + ": BORDER_MODE_U must be"},
        {RoadWithAHole().bytes(), "дороги/обёртка.crg", ": uv -> z cannot be evaluated there (u = 1, v = -1)"},
    };
    // The road file's own modifiers stand for the data file's: it keeps the missing heights missing too.
    const std::string wrapper = "$ROAD_CRG_MODS\nGRID_NAN_MODE = 0\n$\n$ROAD_CRG_FILE\n"
                                "FILE = \"данные/плохая дорога.crg\"\n$\n";
    ReadOnABody("string P = \"" + fromUtf8("дороги/обёртка.crg") + "\";\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        mekvora::test::PackedProject project(
            {{fromUtf8("дороги/обёртка.crg"), wrapper}, {fromUtf8("дороги/данные/плохая дорога.crg"), c.data}});
        const std::uint64_t mark = Mark();
        const auto refused = Road("openCRG(N, P)").second;
        project.Close();
        EXPECT_EQ(refused, std::make_pair(41, 67));
        const std::string text = LoggedText(mark);
        EXPECT_NE(text.find("CRG-файл содержит некорректные данные: " + c.named + c.reason), std::string::npos) << text;
    }
}

// On disk, in a folder with a Cyrillic name, a road file saved as UTF-8 takes its data through a second one, written
// by a program that knows only code page 1251, from a damaged file: the road is read from copies, and the refusal
// names the damaged file by its path in its letters, where the message had the part the first road file names in
// UTF-8 ("данные") garbled between the model's and the second file's 8-bit text.
TEST_F(RoadObjectsTest, AChainOfRoadFilesInTwoEncodingsNamesItsDamagedDataFileInItsLetters)
{
    mekvora::test::TempDir dir;
    mekvora::test::CrgFile damaged = mekvora::test::StraightRoad::file("KDBI");
    damaged.options = {"BORDER_MODE_U = 7"};
    const auto folder = dir / "Дороги";
    mekvora::test::writeFile(folder / "обёртка.crg", "$ROAD_CRG_FILE\nFILE = \"данные/вторая.crg\"\n$\n");
    mekvora::test::writeFile(folder / "данные" / "вторая.crg",
                             "$ROAD_CRG_FILE\r\nFILE = \"" + fromUtf8("плохая дорога.crg") + "\"\r\n$\r\n");
    const auto bad = folder / "данные" / "плохая дорога.crg";
    mekvora::test::writeFile(bad, damaged.bytes());
    ReadOnABody("string F = \"" + fromUtf8((folder / "обёртка.crg").string()) + "\";\n");
    ExpectOpenCrgRefused("F", "CRG-файл содержит некорректные данные: " + bad.string() + ": line " +
                                  std::to_string(damaged.lineOf("BORDER_MODE_U")) + ": BORDER_MODE_U must be");
}

// A road file written by a Windows program that knows only code page 1251 names the file it takes its data from in
// Cyrillic in that code page: the road reads from the file the name means (on disk in UTF-8, as every file name),
// at the check and again for a run, where the name's bytes named no file and the road was refused with (41,67);
// the file goes along with the model under that name.
TEST_F(RoadObjectsTest, AFileNamingItsDataFileInCodePage1251IsRead)
{
    mekvora::test::TempDir dir;
    const std::string data = mekvora::test::StraightRoad::file("KDBI").bytes();
    const std::string wrapper = "$ROAD_CRG_MODS\r\nREFLINE_OFFSET_Z = 0.5\r\n$\r\n$ROAD_CRG_FILE\r\n"
                                "FILE = \"" +
                                fromUtf8("данные\\прямая дорога.crg") + "\"\r\n$\r\n";
    mekvora::test::writeFile(dir / "данные" / "прямая дорога.crg", data);
    mekvora::test::writeFile(dir / "ansi.crg", wrapper);
    const std::string onDisk = (dir / "ansi.crg").string();
    ReadOnABody("string F = \"" + fromUtf8(onDisk) + "\";\n");
    auto [object, message] = Road("openCRG(N, F, quality = 1)");
    ASSERT_EQ(message, std::make_pair(0, 0));
    auto* road = dynamic_cast<dmsOpenCRG*>(object);
    ASSERT_NE(road, nullptr);
    std::vector<std::string> names;
    road->GetFileNames(names);
    EXPECT_EQ(names,
              (std::vector<std::string>{fromUtf8(onDisk), fromUtf8((dir / "данные" / "прямая дорога.crg").string())}));
    ASSERT_NO_FATAL_FAILURE(ExpectTheStraightRoadRaisedByHalfAMetre(road));
    ASSERT_TRUE(road->Fixation());
    EXPECT_GT(road->dataSetId, 0);
    road->ReleaseFixation();
}

}  // namespace

// A measured profile over the road with a cell that is no number ("nan", as result tables write a value that was
// none) has no height there: the grid's reader refuses the cell naming the file, its line and its column, where the
// road was refused with (41,5) naming only itself. The cell stands on line 5 at column 11; a row argument that is
// no number (line 6, column 1) is refused the same way.
TEST_F(RoadObjectsTest, AProfileGridWithACellThatIsNoNumberIsRefusedAtItsLine)
{
    mekvora::test::TempDir dir;
    const struct {
        const char* file;
        const char* text;
        const char* position;
    } cases[] = {
        {"cell.tb2", "3\nz [m]\nx [m] 0 2 4\ny [m]\n-1  -0.02 nan 0.02\n1  0.02 0.04 0.06\n",
         " (строка - 5, колонка - 11)"},
        {"row.tb2", "3\r\nz [m]\r\nx [m] 0 2 4\r\ny [m]\r\n-1  -0.02 0 0.02\r\nnan  0.02 0.04 0.06\r\n",
         " (строка - 6, колонка - 1)"},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (dir / c.file).string();
        mekvora::test::writeFile(path, c.text);
        const std::string name = "holes" + std::to_string(++k);
        const std::uint64_t mark = Mark();
        const auto message = Road("microprofile(N, 4 [m], 2 [m], " + name + ", Smax = 0.2 [m])",
                                  "function " + name + " = table2File(\"" + path + "\");\n")
                                 .second;
        EXPECT_EQ(message, std::make_pair(0, 1));
        const std::string text = LoggedText(mark);
        EXPECT_NE(text.find("Встречена ошибка в файле " + path + c.position), std::string::npos) << text;
    }
}

// A height profile along the road read by "tablePieceLine" with "nan" in a column the function reads: the road
// has no height there and refuses the file at that cell, (0,1) with its line and column. The table function
// itself takes such a file; a "nan" in a column the function does not read leaves the road as it is.
TEST_F(RoadObjectsTest, AHeightTableWithACellThatIsNoNumberIsRefusedAtItsLine)
{
    mekvora::test::TempDir dir;
    const struct {
        const char* file;
        const char* text;
        const char* keys;      // after the file name
        const char* position;  // none: the road is built
    } cases[] = {
        {"value.tbl", "2\nx[m] z[m]\n0 0\n2 nan\n4 0.1\n", "", " (строка - 4, колонка - 3)"},
        {"crlf.tbl", "2\r\nx[m] z[m]\r\n0 0\r\n2 0.05\r\n4 -nan\r\n", "", " (строка - 5, колонка - 4)"},
        {"chosen.tbl", "3\nz[m] q[ ] x[m]\n0 nan 0\n0.1 7 2\nnan 7 4\n", ", nArgument = 3, nFunction = 1",
         " (строка - 5, колонка - 1)"},
        {"unused.tbl", "3\nz[m] q[ ] x[m]\n0 nan 0\n0.1 7 2\n0 nan 4\n", ", nArgument = 3, nFunction = 1", nullptr},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (dir / c.file).string();
        mekvora::test::writeFile(path, c.text);
        const std::string name = "heights" + std::to_string(++k);
        const std::uint64_t mark = Mark();
        const auto [object, message] =
            Road("microprofile(N, 4 [m], 2 [m], " + name + ", Smax = 0.2 [m])",
                 "function " + name + " = tablePieceLine(\"" + path + "\"" + c.keys + ");\n");
        if (!c.position) {
            EXPECT_EQ(message, std::make_pair(0, 0)) << LoggedText(mark);
            EXPECT_NE(dynamic_cast<dmsMicroProfileRoad*>(object), nullptr);
            continue;
        }
        EXPECT_EQ(message, std::make_pair(0, 1));
        const std::string text = LoggedText(mark);
        EXPECT_NE(text.find("Встречена ошибка в файле " + path + c.position), std::string::npos) << text;
        EXPECT_EQ(text.find("микропрофиля"), std::string::npos) << text;
    }
}

// Profile tables and a table surface under a road, in a folder with a Cyrillic name and with Cyrillic names of
// their own, given in the model's 8-bit text: a refusal names the file by its path in its letters.
TEST_F(RoadObjectsTest, RefusedTablesUnderARoadInACyrillicFolderAreNamedInTheirLetters)
{
    mekvora::test::TempDir dir;
    const struct {
        const char* file;
        const char* text;  // none: the file is missing
        const char* function;
        const char* message;
    } cases[] = {
        {"Профили/плохая сетка.tb2", "3\nz [m]\nx [m] 0 2 4\ny [m]\n-1  -0.02 nan 0.02\n1  0.02 0.04 0.06\n",
         "table2File", "Встречена ошибка в файле @ (строка - 5, колонка - 11)"},
        {"Профили/нет такой.tb2", nullptr, "table2File", "Невозможно открыть файл <@>"},
        {"Профили/нет такой.tbl", nullptr, "tablePieceLine", "Невозможно открыть файл <@>"},
        {"Поверхности/нет такой.tbl", nullptr, "tableSurface", "Невозможно открыть файл <@>"},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (dir / c.file).string();
        if (c.text)
            mekvora::test::writeFile(path, c.text);
        const std::string name = "T" + std::to_string(++k), text = "(\"" + fromUtf8(path) + "\")";
        const std::uint64_t mark = Mark();
        const bool surface = std::string(c.function) == "tableSurface";
        const auto refused = surface ? Road("surface(N, " + name + ")",
                                            "surface " + name + " = tableSurface(N, \"" + fromUtf8(path) + "\");\n")
                                     : Road("microprofile(N, 4 [m], 2 [m], " + name + ", Smax = 0.2 [m])",
                                            "function " + name + " = " + c.function + text + ";\n");
        EXPECT_NE(refused.second, std::make_pair(0, 0));
        std::string message = c.message;
        message.replace(message.find('@'), 1, path);
        const std::string logged = LoggedText(mark);
        EXPECT_NE(logged.find(message), std::string::npos) << logged;
    }
}
