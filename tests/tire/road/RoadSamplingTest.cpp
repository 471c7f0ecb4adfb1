// When a micro-profile road samples its profile: once per model read however many tires name it, and again after
// each change of what the samples are made from. The heights expected are the profile's closed form
// z = A sin(pi/2 x) cos(0.7 y) (A = 0.02 m unless changed) at sample nodes of the road (every 0.02 m from x = 0
// and y = -width/2), where the road passes through the samples.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

#include "geometry/construction/Node.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "mechanics/MechanicsFamilies.h"
#include "tests/model/language/ReaderFixture.h"
#include "tests/support/TempDir.h"
#include "tire/road/MicroProfileRoad.h"
#include "tire/road/dmsRoad.h"
#include "tire/tire/dmsTireGeometry.h"
#include "tire/tire/dmsTireRoad.h"

namespace {

namespace rg = Mekvora::Road::Geometry;

constexpr double kHalfPi = 1.5707963267948966;

// A road of the profile waves on the ground's node N at roadStart, with four wheels whose tires roll on it.
std::string FourTiresText(const std::string& amplitude = "0.02 [m]", const std::string& size = "4 [m], 2 [m]")
{
    std::string text =
        "body base = body();\n"
        "point O = point(0 [m], 0 [m], 0 [m]);\n"
        "vector ey = vector(0, 1, 0);\n"
        "point roadStart = point(0 [m], 0 [m], 0 [m]);\n"
        "node N = node(roadStart, 0 [rad], 0 [rad], 0 [rad]);\n"
        "body base < (O, ey, N);\n"
        "scalar A = " +
        amplitude +
        ";\n"
        "function waves(x[m], y[m]) = A * sin(1.5707963267948966 * #x / 1 [m]) * cos(0.7 * #y / 1 [m]);\n"
        "road R = microprofile(N, " +
        size +
        ", waves, Smax = 0.1 [m]);\n"
        "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n"
        "template P = tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad]);\n"
        "tensor disc = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n";
    const double corners[4][2] = {{1.3, 0.8}, {1.3, -0.8}, {2.7, 0.8}, {2.7, -0.8}};
    for (int i = 0; i < 4; ++i) {
        const std::string k = std::to_string(i);
        text += "body wheel" + k + " = body();\npoint c" + k + " = point(" + std::to_string(corners[i][0]) + " [m], " +
                std::to_string(corners[i][1]) + " [m], 0.28 [m]);\nnode n" + k + " = node(c" + k +
                ", 0 [rad], 0 [rad], 0 [rad]);\nMIP m" + k + " = massNode(n" + k + ", 400 [kg], disc);\nbody wheel" +
                k + " < (c" + k + ", n" + k + ", m" + k + ");\nforce T" + k + " = tire(R, c" + k + ", ey, list(wheel" +
                k + "), P);\n";
    }
    return text + "set ground = base;\n";
}

class RoadSamplingTest : public ReaderTest {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        InstallMechanicsFamilies();
        RegisterRoadClassConstructors();
        RegisterTireTemplates();
        RegisterTireRoadElements();
        ReaderTest::SetUpTestSuite();
    }

    dmsMicroProfileRoad* Road() { return dynamic_cast<dmsMicroProfileRoad*>(Find("R")); }

    // The height the road's grid gives at (x, y) of its own frame; NaN where it has none.
    static double Height(const dmsMicroProfileRoad* road, double x, double y)
    {
        auto* grid = road ? dynamic_cast<const rg::MicroProfileRoad<2>*>(road->geometry.get()) : nullptr;
        double t = NAN;
        if (!grid || !grid->IntersectRay({x, y, 1.0}, {0, 0, -1}, 0.0, 2.0, t))
            return NAN;
        return 1.0 - t;
    }

    // The road stands at amplitude sin(pi/2 x) cos(0.7 y) at the sample nodes given.
    static void ExpectWaves(const dmsMicroProfileRoad* road, double amplitude,
                            std::initializer_list<std::pair<double, double>> nodes)
    {
        for (const auto& [x, y] : nodes)
            EXPECT_NEAR(Height(road, x, y), amplitude * std::sin(kHalfPi * x) * std::cos(0.7 * y), 1e-9)
                << x << ", " << y;
    }

    static dmsValue* Number(dmsPassport* object)
    {
        if (auto* value = dynamic_cast<dmsValue*>(object))
            return value;
        return object ? dynamic_cast<dmsValue*>(object->GetParam(0)) : nullptr;
    }
};

// The road is sampled when it is declared; the four tires that name it, each of which verifies it again, and a
// verification with nothing changed keep that geometry.
TEST_F(RoadSamplingTest, FourTiresOnOneRoadSampleItOnce)
{
    ASSERT_EQ(Read(FourTiresText()), 0) << error.code;
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(Find("T" + std::to_string(i)), nullptr) << i;
    dmsMicroProfileRoad* road = Road();
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->GeometryKind(), 3);
    EXPECT_EQ(road->sampledBuilds, 1u);
    const auto* first = road->geometry.get();
    ExpectWaves(road, 0.02, {{0.5, 0.3}, {1.0, -0.64}, {3.26, 0.0}});
    ASSERT_TRUE(road->Verify());
    EXPECT_EQ(road->sampledBuilds, 1u);
    EXPECT_EQ(road->geometry.get(), first);
}

// Each change of an input, made as the windows make it (the object changed, then what uses it verified again),
// samples the road again, and the road stands at the heights of the new input.
TEST_F(RoadSamplingTest, EachChangedInputSamplesTheRoadAgain)
{
    ASSERT_EQ(Read(FourTiresText() + "function steeper(x[m], y[m]) = 0.05 [m] * sin(1.5707963267948966 * #x / 1 [m]) * "
                                     "cos(0.7 * #y / 1 [m]);\n"),
              0)
        << error.code;
    dmsMicroProfileRoad* road = Road();
    ASSERT_NE(road, nullptr);
    std::uint64_t builds = road->sampledBuilds;
    auto expectSampledAgain = [&](const char* change) {
        SCOPED_TRACE(change);
        EXPECT_EQ(road->sampledBuilds, builds + 1);
        builds = road->sampledBuilds;
        ASSERT_TRUE(road->Verify());
        EXPECT_EQ(road->sampledBuilds, builds) << "verified again with nothing changed";
    };

    // The scalar the function reads.
    dmsValue* amplitude = Number(Find("A"));
    ASSERT_NE(amplitude, nullptr);
    amplitude->SetValue(0.03);
    ASSERT_TRUE(dmsPassport::VerifyDependents(Find("A")));
    expectSampledAgain("the scalar");
    ExpectWaves(road, 0.03, {{0.5, 0.3}, {1.0, -0.64}, {3.26, 0.0}});

    // The function's text.
    auto* waves = dynamic_cast<dmsFuncExpression*>(Find("waves"));
    auto* steeper = dynamic_cast<dmsFuncExpression*>(Find("steeper"));
    ASSERT_NE(waves, nullptr);
    ASSERT_NE(steeper, nullptr);
    waves->expression.Assign(steeper->expression);
    ASSERT_TRUE(waves->Update());
    ASSERT_TRUE(dmsPassport::VerifyDependents(waves));
    expectSampledAgain("the function's text");
    ExpectWaves(road, 0.05, {{0.5, 0.3}, {1.0, -0.64}, {3.26, 0.0}});

    // The length: the road now reaches x = 5.5.
    EXPECT_TRUE(std::isnan(Height(road, 5.5, 0.3)));
    dmsValue* length = Number(road->GetParam(1));
    ASSERT_NE(length, nullptr);
    length->SetValue(6.0);
    ASSERT_TRUE(dmsPassport::VerifyDependents(length));
    expectSampledAgain("the length");
    ExpectWaves(road, 0.05, {{0.5, 0.3}, {5.5, 0.3}, {6.0, -0.64}});

    // The width: the road now reaches y = 1.3 (its nodes from y = -1.5).
    EXPECT_TRUE(std::isnan(Height(road, 0.5, 1.3)));
    dmsValue* width = Number(road->GetParam(2));
    ASSERT_NE(width, nullptr);
    width->SetValue(3.0);
    ASSERT_TRUE(dmsPassport::VerifyDependents(width));
    expectSampledAgain("the width");
    ExpectWaves(road, 0.05, {{0.5, 1.3}, {1.0, -1.5}, {3.26, 0.3}});

    // Smax: the geometry's bound on the heights.
    dmsValue* smax = Number(road->GetParam(4));
    ASSERT_NE(smax, nullptr);
    smax->SetValue(0.25);
    ASSERT_TRUE(dmsPassport::VerifyDependents(smax));
    expectSampledAgain("Smax");
    auto* grid = dynamic_cast<const rg::MicroProfileRoad<2>*>(road->geometry.get());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->maxDeviation, 0.25);
    ExpectWaves(road, 0.05, {{0.5, 1.3}, {1.0, -1.5}, {3.26, 0.3}});

    // The node's position: the road's frame moves with the point it stands on.
    dmsValue* start = Number(Find("roadStart")->GetParam(0));
    ASSERT_NE(start, nullptr);
    start->SetValue(1.5);
    ASSERT_TRUE(dmsPassport::VerifyDependents(Find("roadStart")));
    expectSampledAgain("the node's position");
    auto* node = dynamic_cast<dmsNode*>(Find("N"));
    ASSERT_NE(node, nullptr);
    grid = dynamic_cast<const rg::MicroProfileRoad<2>*>(road->geometry.get());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->frame, &node->m_LSK_in_SKP);
    EXPECT_NEAR(grid->frame->origin.x, 1.5, 1e-12);
    // The model point (2, 0.3) lies at x = 0.5 of the road.
    const Vector3 local{0.5, 0.3, Height(road, 0.5, 0.3)};
    EXPECT_NEAR(grid->frame->toGlobal(local).x, 2.0, 1e-12);
    EXPECT_NEAR(grid->frame->toGlobal(local).z, 0.05 * std::sin(kHalfPi * 0.5) * std::cos(0.7 * 0.3), 1e-9);
}

// What the profile reads through another object: a scalar defined by an expression of another scalar, a function
// the profile calls. Each changed as the windows change it samples the road again, at the new heights.
TEST_F(RoadSamplingTest, AChangeOfWhatTheProfileReadsIndirectlySamplesTheRoadAgain)
{
    ASSERT_EQ(Read("scalar half = 0.01 [m];\nfunction shape(x[m]) = sin(1.5707963267948966 * #x / 1 [m]);\n"
                   "function steeper(x[m]) = 2 * sin(1.5707963267948966 * #x / 1 [m]);\n" +
                   FourTiresText("2 * half") +
                   "function bumps(x[m], y[m]) = A * shape(#x) * cos(0.7 * #y / 1 [m]);\n"
                   "road Q = microprofile(N, 4 [m], 2 [m], bumps, Smax = 0.1 [m]);\n"),
              0)
        << error.code;
    auto* road = dynamic_cast<dmsMicroProfileRoad*>(Find("Q"));
    ASSERT_NE(road, nullptr);
    ASSERT_EQ(road->GeometryKind(), 3);
    ExpectWaves(road, 0.02, {{0.5, 0.3}, {1.0, -0.64}, {3.26, 0.0}});
    std::uint64_t builds = road->sampledBuilds;

    dmsValue* half = Number(Find("half"));
    ASSERT_NE(half, nullptr);
    half->SetValue(0.015);
    ASSERT_TRUE(dmsPassport::VerifyDependents(Find("half")));
    EXPECT_EQ(road->sampledBuilds, builds + 1);
    builds = road->sampledBuilds;
    ExpectWaves(road, 0.03, {{0.5, 0.3}, {1.0, -0.64}, {3.26, 0.0}});

    auto* shape = dynamic_cast<dmsFuncExpression*>(Find("shape"));
    auto* steeper = dynamic_cast<dmsFuncExpression*>(Find("steeper"));
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(steeper, nullptr);
    shape->expression.Assign(steeper->expression);
    ASSERT_TRUE(shape->Update());
    ASSERT_TRUE(dmsPassport::VerifyDependents(shape));
    EXPECT_EQ(road->sampledBuilds, builds + 1);
    ExpectWaves(road, 0.06, {{0.5, 0.3}, {1.0, -0.64}, {3.26, 0.0}});
}

// Two reads of models that differ in the amplitude alone, in one process: each road is sampled from its own model.
TEST_F(RoadSamplingTest, EachReadSamplesItsOwnRoad)
{
    ASSERT_EQ(Read(FourTiresText("0.02 [m]")), 0) << error.code;
    ASSERT_NE(Road(), nullptr);
    EXPECT_EQ(Road()->sampledBuilds, 1u);
    ExpectWaves(Road(), 0.02, {{0.5, 0.3}, {3.26, 0.0}});

    TearDown();
    SetUp();
    ASSERT_EQ(Read(FourTiresText("0.04 [m]")), 0) << error.code;
    ASSERT_NE(Road(), nullptr);
    EXPECT_EQ(Road()->sampledBuilds, 1u);
    ExpectWaves(Road(), 0.04, {{0.5, 0.3}, {3.26, 0.0}});
}

// A profile that reads what the road cannot tell is unchanged (a table read from a file, a sensor) is sampled
// at every verification, as it always was: a table changed in its file and read again gives the new heights.
TEST_F(RoadSamplingTest, AProfileFromATableIsSampledAtEveryVerification)
{
    mekvora::test::TempDir dir;
    const auto file = dir / "grid.tb2";
    mekvora::test::writeFile(file, "3\nz [m]\nx [m] 0 2 4\ny [m]\n-1  -0.02 0.0 0.02\n1  0.02 0.04 0.06\n");
    ASSERT_EQ(Read("point O = point(0 [m], 0 [m], 0 [m]);\nnode N = node(O, 0, 0, 0);\n"
                   "function grid = table2File(\"" +
                   file.generic_string() + "\");\nroad R = microprofile(N, 4 [m], 2 [m], grid, Smax = 0.2 [m]);\n"),
              0)
        << error.code;
    dmsMicroProfileRoad* road = Road();
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->GeometryKind(), 3);
    EXPECT_NEAR(Height(road, 3.0, 0.5), 0.01 * 3.0 + 0.02 * 0.5, 1e-9);
    const std::uint64_t builds = road->sampledBuilds;
    // The same table raised by 0.1 m.
    const auto written = std::filesystem::last_write_time(file);
    mekvora::test::writeFile(file, "3\nz [m]\nx [m] 0 2 4\ny [m]\n-1  0.08 0.1 0.12\n1  0.12 0.14 0.16\n");
    std::filesystem::last_write_time(file, written + std::chrono::seconds(2));
    ASSERT_TRUE(Find("grid")->Update());
    ASSERT_TRUE(road->Verify());
    EXPECT_EQ(road->sampledBuilds, builds + 1);
    EXPECT_NEAR(Height(road, 3.0, 0.5), 0.1 + 0.01 * 3.0 + 0.02 * 0.5, 1e-9);
}

}  // namespace
