// When a plane or micro-profile soil builds its grid: once per model read however many force elements name it,
// and again after each change of what the grid is made from; and a verification after a run gives the next run the
// fresh soil a new read gives. The soil lies on the ground's node N at (-1, 0, 0); its grid points stand every
// `step` from x = 0 and y = -width/2 of the soil's frame, a micro-profile one at the closed form of its profile
// z = A sin(pi/2 x) cos(0.7 y) (A = 0.02 m unless changed).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/construction/Node.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "model/core/dmsObjectStore.h"
#include "tests/support/RunFixture.h"
#include "tests/tire/soil/SoilRunFixture.h"
#include "tests/support/TempDir.h"
#include "tire/soil/SurfaceSoilPairs.h"
#include "tire/soil/TireSoil.h"
#include "tire/soil/dmsSoil.h"
#include "tire/soil/dmsSoilMechanicalProperties.h"
#include "tire/tire/dmsTireGeometry.h"

namespace {

namespace sg = Mekvora::Soil::Geometry;

constexpr double kHalfPi = 1.5707963267948966;

// The soil example's model text with its property file named with its folder.
std::string ExampleText()
{
    const auto examples = mekvora::test::sourceDataDir().parent_path().parent_path() / "examples";
    std::string text = mekvora::test::readFile(examples / "soil.mlr");
    const std::string file = "\"soil-loam.txt\"";
    const auto at = text.find(file);
    if (at != std::string::npos)
        text.replace(at, file.size(), "\"" + (examples / "soil-loam.txt").string() + "\"");
    return text;
}

// The loam of the example under four wheels, each on its own vertical slider 5 mm above the soil, each with its
// tire on the soil `soil` declares as S. The soil reaches from x = -1 to 1 and from y = -0.5 to 0.5.
std::string FourWheelsText(const std::string& soil)
{
    const auto examples = mekvora::test::sourceDataDir().parent_path().parent_path() / "examples";
    std::string text = "body base = body();\n"
                       "point O = point(0 [m], 0 [m], 0 [m]);\n"
                       "vector ey = vector(0, 1, 0);\n"
                       "vector ez = vector(0, 0, 1);\n"
                       "point soilStart = point(-1 [m], 0 [m], 0 [m]);\n"
                       "node N = node(soilStart, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "point up = point(-1 [m], 0 [m], 0.05 [m]);\n"
                       "node NU = node(up, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "body base < (O, ey, ez, N, NU);\n"
                       "scalar A = 0.02 [m];\n"
                       "function waves(x[m], y[m]) = A * sin(1.5707963267948966 * #x / 1 [m]) * "
                       "cos(0.7 * #y / 1 [m]);\n"
                       "function steeper(x[m], y[m]) = 0.05 [m] * sin(1.5707963267948966 * #x / 1 [m]) * "
                       "cos(0.7 * #y / 1 [m]);\n"
                       "template T = soilMechProps(\"" +
                       (examples / "soil-loam.txt").string() + "\");\n" + soil +
                       "\n"
                       "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n"
                       "tensor disc = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n";
    const double corners[4][2] = {{-0.5, 0.25}, {-0.5, -0.25}, {0.5, 0.25}, {0.5, -0.25}};
    for (int i = 0; i < 4; ++i) {
        const std::string k = std::to_string(i);
        char centre[120];
        std::snprintf(centre, sizeof centre, "point c%d = point(%.17g [m], %.17g [m], 0.305 [m]);\n", i, corners[i][0],
                      corners[i][1]);
        text += "body wheel" + k + " = body();\n" + centre + "node n" + k + " = node(c" + k +
                ", 0 [rad], 0 [rad], 0 [rad]);\nMIP m" + k + " = massNode(n" + k + ", 100 [kg], disc);\nbody wheel" +
                k + " < (c" + k + ", n" + k + ", m" + k + ");\njoint s" + k + " = translational(base, wheel" + k +
                ", c" + k + ", ez);\nforce W" + k + " = tireSoil(S, wheel" + k + ", c" + k + ", ey, G);\n";
    }
    return text + "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n";
}

class SoilBuildTest : public SoilRunFixture {
protected:
    dmsSimpleSoil* Soil() { return dynamic_cast<dmsSimpleSoil*>(store->FindByName("S")); }

    static dmsValue* Number(dmsPassport* object)
    {
        if (auto* value = dynamic_cast<dmsValue*>(object))
            return value;
        return object ? dynamic_cast<dmsValue*>(object->GetParam(0)) : nullptr;
    }

    // The grid has (length/step + 1) (width/step + 1) points and stands at the profile's heights: the point
    // (i, j) at x = i step, y = -width/2 + j step, z = amplitude sin(pi/2 x) cos(0.7 y).
    static void ExpectGrid(const dmsSimpleSoil* soil, double length, double width, double step, double amplitude)
    {
        const auto& geometry = soil->ComputationalSoil().geometry;
        ASSERT_NE(geometry, nullptr);
        const auto nx = static_cast<std::size_t>(std::lround(length / step));
        const auto ny = static_cast<std::size_t>(std::lround(width / step));
        ASSERT_EQ(geometry->points.size(), (nx + 1) * (ny + 1));
        EXPECT_EQ(geometry->elements.size(), 2 * nx * ny);
        EXPECT_EQ(geometry->gridStep, step);
        for (const std::size_t i : {std::size_t{0}, nx / 3, nx}) {
            for (const std::size_t j : {std::size_t{0}, ny / 2, ny}) {
                const sg::SoilSurfacePoint& p = *geometry->points[i * (ny + 1) + j];
                const double x = static_cast<double>(i) * step, y = -width / 2 + static_cast<double>(j) * step;
                EXPECT_NEAR(p.initialPosition.x, x, 1e-9) << i << ", " << j;
                EXPECT_NEAR(p.initialPosition.y, y, 1e-9) << i << ", " << j;
                EXPECT_NEAR(p.initialPosition.z, amplitude * std::sin(kHalfPi * x) * std::cos(0.7 * y), 1e-12)
                    << i << ", " << j;
            }
        }
    }

    // Every point and triangle of the soil as a new build makes them.
    static void ExpectFresh(const dmsSimpleSoil* soil)
    {
        const auto& geometry = soil->ComputationalSoil().geometry;
        ASSERT_NE(geometry, nullptr);
        std::size_t moved = 0, marked = 0, loaded = 0, bound = 0;
        for (const auto& p : geometry->points) {
            moved += p->position.z != p->initialPosition.z;
            marked += p->touched || p->inContact || p->anchored;
            loaded += p->committedPlasticSinkage != 0 || p->committedSlipSinkage != 0 || p->pressure != 0 ||
                      p->committedShearDisplacement != 0 || p->shearStress.x != 0 || p->slip[0] != 0;
            bound += p->soilTables != nullptr || p->bearingRatio != 0;
        }
        EXPECT_EQ(moved, 0u);
        EXPECT_EQ(marked, 0u);
        EXPECT_EQ(loaded, 0u);
        EXPECT_EQ(bound, 0u);
        std::size_t forced = 0, listed = 0;
        for (const auto& e : geometry->elements) {
            forced += e->normalForce.z != 0 || e->shearForce.x != 0;
            listed += e->listed;
        }
        EXPECT_EQ(forced, 0u);
        EXPECT_EQ(listed, 0u);
        std::vector<std::uint8_t> record;
        soil->SaveState(record);
        EXPECT_EQ(record.size(), 4u) << "a fresh soil saves no pressed point";
    }
};

const char* const kPlane = "soil S = plane(N, 2 [m], 1 [m], T, step = 0.02 [m]);";
const char* const kMicroProfile = "soil S = microprofile(N, 2 [m], 1 [m], waves, T, step = 0.02 [m]);";

}  // namespace

// The soil is built when it is declared; the four force elements that name it, each of which verifies it again,
// and a verification with nothing changed keep its geometry and drawing.
TEST_F(SoilBuildTest, FourForceElementsOnOneSoilBuildItOnce)
{
    const struct {
        const char* name;
        const char* soil;
        double amplitude;
    } cases[] = {{"plane", kPlane, 0.0}, {"microprofile", kMicroProfile, 0.02}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_EQ(Read(FourWheelsText(c.soil)), 0) << Last();
        for (int i = 0; i < 4; ++i)
            ASSERT_NE(store->FindByName("W" + std::to_string(i)), nullptr) << i;
        dmsSimpleSoil* soil = Soil();
        ASSERT_NE(soil, nullptr);
        EXPECT_EQ(soil->geometryBuilds, 1u);
        const auto* geometry = soil->ComputationalSoil().geometry.get();
        const auto* drawing = soil->visualization.get();
        ExpectGrid(soil, 2.0, 1.0, 0.02, c.amplitude);
        ASSERT_TRUE(soil->Verify());
        ASSERT_TRUE(soil->Update());
        EXPECT_EQ(soil->geometryBuilds, 1u);
        EXPECT_EQ(soil->ComputationalSoil().geometry.get(), geometry);
        EXPECT_EQ(soil->visualization.get(), drawing);
    }
}

// Each change of an input, made as the windows make it (the object changed, then what uses it verified again),
// builds the soil again, and the grid stands at the new input; the drawing follows its quality.
TEST_F(SoilBuildTest, EachChangedInputBuildsTheSoilAgain)
{
    ASSERT_EQ(Read(FourWheelsText("soil S = microprofile(N, 2 [m], 1 [m], waves, T, step = 0.02 [m], "
                                  "quality = 0.5);")),
              0)
        << Last();
    dmsSimpleSoil* soil = Soil();
    ASSERT_NE(soil, nullptr);
    std::uint64_t builds = soil->geometryBuilds;
    auto expectBuiltAgain = [&](const char* change) {
        SCOPED_TRACE(change);
        EXPECT_EQ(soil->geometryBuilds, builds + 1);
        builds = soil->geometryBuilds;
        ASSERT_TRUE(soil->Verify());
        EXPECT_EQ(soil->geometryBuilds, builds) << "verified again with nothing changed";
    };

    // The scalar the function reads.
    dmsValue* amplitude = Number(store->FindByName("A"));
    ASSERT_NE(amplitude, nullptr);
    amplitude->SetValue(0.03);
    ASSERT_TRUE(dmsPassport::VerifyDependents(store->FindByName("A")));
    expectBuiltAgain("the scalar");
    ExpectGrid(soil, 2.0, 1.0, 0.02, 0.03);

    // The function's text.
    auto* waves = dynamic_cast<dmsFuncExpression*>(store->FindByName("waves"));
    auto* steeper = dynamic_cast<dmsFuncExpression*>(store->FindByName("steeper"));
    ASSERT_NE(waves, nullptr);
    ASSERT_NE(steeper, nullptr);
    waves->expression.Assign(steeper->expression);
    ASSERT_TRUE(waves->Update());
    ASSERT_TRUE(dmsPassport::VerifyDependents(waves));
    expectBuiltAgain("the function's text");
    ExpectGrid(soil, 2.0, 1.0, 0.02, 0.05);

    // The length, the width and the step.
    const struct {
        const char* name;
        int slot;
        double value, length, width, step;
    } sizes[] = {{"the length", 1, 1.6, 1.6, 1.0, 0.02},
                 {"the width", 2, 0.8, 1.6, 0.8, 0.02},
                 {"the step", 5, 0.04, 1.6, 0.8, 0.04}};
    for (const auto& s : sizes) {
        dmsValue* value = Number(soil->GetParam(s.slot));
        ASSERT_NE(value, nullptr) << s.name;
        value->SetValue(s.value);
        ASSERT_TRUE(dmsPassport::VerifyDependents(value)) << s.name;
        expectBuiltAgain(s.name);
        ExpectGrid(soil, s.length, s.width, s.step, 0.05);
    }

    // The quality: the drawing's step is step ((1 - quality) 10 + quality).
    ASSERT_NE(soil->visualization, nullptr);
    EXPECT_NEAR(soil->visualization->visualStep, 0.04 * 5.5, 1e-12);
    dmsValue* quality = Number(soil->GetParam(8));
    ASSERT_NE(quality, nullptr);
    quality->SetValue(1.0);
    ASSERT_TRUE(dmsPassport::VerifyDependents(quality));
    expectBuiltAgain("the quality");
    EXPECT_NEAR(soil->visualization->visualStep, 0.04, 1e-12);

    // Another node: the grid lies in its frame.
    dmsPassport* other = store->FindByName("NU");
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(soil->SetParam(0, other));
    ASSERT_TRUE(soil->Verify());
    expectBuiltAgain("the node");
    auto* node = dynamic_cast<dmsNode*>(other);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(soil->ComputationalSoil().geometry->frame, &node->m_LSK_in_SKP);
    EXPECT_NEAR(soil->ComputationalSoil().BaseFrame().origin.z, 0.05, 1e-12);
    ExpectGrid(soil, 1.6, 0.8, 0.04, 0.05);
}

// The node moved: the grid keeps its points in the node's frame, which it follows, so nothing is built; the soil
// stands where the node now is.
TEST_F(SoilBuildTest, AMovedNodeCarriesTheGridWithoutABuild)
{
    ASSERT_EQ(Read(FourWheelsText(kPlane)), 0) << Last();
    dmsSimpleSoil* soil = Soil();
    ASSERT_NE(soil, nullptr);
    const std::uint64_t builds = soil->geometryBuilds;
    dmsValue* start = Number(store->FindByName("soilStart")->GetParam(0));
    ASSERT_NE(start, nullptr);
    start->SetValue(-0.5);
    ASSERT_TRUE(dmsPassport::VerifyDependents(store->FindByName("soilStart")));
    ASSERT_TRUE(soil->Verify());
    EXPECT_EQ(soil->geometryBuilds, builds);
    EXPECT_NEAR(soil->ComputationalSoil().BaseFrame().origin.x, -0.5, 1e-12);
    // The drawing's first vertex is the soil's corner (0, -0.5) of its frame.
    ASSERT_NE(soil->visualization, nullptr);
    ASSERT_FALSE(soil->visualization->worldPositions.empty());
    EXPECT_NEAR(soil->visualization->worldPositions.front().x, -0.5, 1e-12);
    EXPECT_NEAR(soil->visualization->worldPositions.front().y, -0.5, 1e-12);
}

// A profile from a table file: the soil cannot tell the file unchanged, so it is built at every verification, as
// it always was, and a table changed in its file gives the new heights.
TEST_F(SoilBuildTest, AProfileFromATableIsBuiltAtEveryVerification)
{
    mekvora::test::TempDir dir;
    const auto file = dir / "h.tb2";
    mekvora::test::writeFile(file, "2\nz [m]\nx [m] 0 2\ny [m]\n-1  0.01 0.03\n1  0.01 0.03\n");
    ASSERT_EQ(Read(FourWheelsText("function hp = table2File(\"" + file.generic_string() +
                                  "\");\nsoil S = microprofile(N, 2 [m], 1 [m], hp, T, step = 0.02 [m]);")),
              0)
        << Last();
    dmsSimpleSoil* soil = Soil();
    ASSERT_NE(soil, nullptr);
    EXPECT_NEAR(soil->ComputationalSoil().SurfaceHeight(1.0, 0.1), 0.02, 1e-9);
    const std::uint64_t builds = soil->geometryBuilds;
    const auto written = std::filesystem::last_write_time(file);
    mekvora::test::writeFile(file, "2\nz [m]\nx [m] 0 2\ny [m]\n-1  0.11 0.13\n1  0.11 0.13\n");
    std::filesystem::last_write_time(file, written + std::chrono::seconds(2));
    ASSERT_TRUE(store->FindByName("hp")->Update());
    ASSERT_TRUE(soil->Verify());
    EXPECT_EQ(soil->geometryBuilds, builds + 1);
    EXPECT_NEAR(soil->ComputationalSoil().SurfaceHeight(1.0, 0.1), 0.12, 1e-9);
}

// A run presses the soil; the soil verified again (as a changed model verifies it) keeps its grid but gives the
// next run the fresh soil of a new read: no point left pressed, marked or bound, and the run ends where the first
// did and saves the same frame. So also after the results window has shown a frame of the run.
TEST_F(SoilBuildTest, AVerificationAfterARunGivesTheNextRunAFreshSoil)
{
    ASSERT_EQ(Read(ExampleText()), 0) << Last();
    dmsSimpleSoil* soil = Soil();
    ASSERT_NE(soil, nullptr);
    const auto* geometry = soil->ComputationalSoil().geometry.get();
    const Part* wheel = dynamic_cast<const Part*>(store->FindByName("wheel"));
    ASSERT_NE(wheel, nullptr);
    ExpectFresh(soil);

    auto runOnce = [&](std::vector<std::uint8_t>& frame) {
        BodyFrames frames;
        frames.body = wheel;
        currentModelTime = 0;
        SetRunServices(&frames);
        EXPECT_TRUE(store->FixModel()) << Last();
        EXPECT_TRUE(Dynamics()->Execute()) << Last();
        frame.clear();
        soil->SaveState(frame);
        store->ReleaseModel();
        SetRunServices(nullptr);
        return frames;
    };
    std::vector<std::uint8_t> firstFrame;
    const BodyFrames first = runOnce(firstFrame);
    ASSERT_GT(firstFrame.size(), 4u);  // points were pressed
    ASSERT_FALSE(first.positions.empty());

    // Verified again straight after the run, and again after a frame of it was shown.
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "after a frame was shown" : "after the run");
        if (shown) {
            std::size_t offset = 0;
            soil->RestoreState(firstFrame, offset);
        }
        ASSERT_TRUE(soil->Update());
        EXPECT_EQ(soil->geometryBuilds, 1u);
        EXPECT_EQ(soil->ComputationalSoil().geometry.get(), geometry);
        ExpectFresh(soil);
        // The drawing shows the undeformed soil.
        ASSERT_NE(soil->visualization, nullptr);
        for (const auto& v : soil->visualization->vertices)
            ASSERT_EQ(v.position.z, 0.0);
        std::vector<std::uint8_t> frame;
        const BodyFrames again = runOnce(frame);
        ASSERT_EQ(again.positions.size(), first.positions.size());
        EXPECT_EQ(again.positions.back().z, first.positions.back().z);
        EXPECT_EQ(again.velocities.back().z, first.velocities.back().z);
        EXPECT_EQ(frame, firstFrame);
    }
}
