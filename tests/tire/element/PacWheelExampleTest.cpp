// The PAC89 wheel example end to end through the tire element: the loaded wheel let down onto the road settles
// where the property file's stiffness carries its weight (5000 N); fixing a PAC94 copy says once that its aligning
// moment is not computed, and a copy with a relaxation use mode says once that it runs in the steady state, each
// naming the element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "mechanics/sensors/arrays/dmsSensorArray.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/sources/ModelSource.h"
#include "tests/platform/opencrg/CrgFileWriter.h"
#include "tests/support/TireRunFixture.h"
#include "tests/support/TempDir.h"
#include "tire/road/dmsRoad.h"
#include "tire/tire/TireFactories.h"
#include "tire/tire/dmsPacejkaTireParameters.h"
#include "tire/tire/dmsTireGeometry.h"
#include "tire/tire/dmsTireRoad.h"

namespace {

class PacWheelExampleTest : public TireRunFixture {
protected:
    static void SetUpTestSuite()
    {
        RegisterOpenCrgRoad();
        TireRunFixture::SetUpTestSuite();
    }
    static std::filesystem::path Examples()
    {
        return mekvora::test::sourceDataDir().parent_path().parent_path() / "examples";
    }
    // The example with the property file named by its full path (a model read from text has no folder).
    static std::string ExampleText(const std::string& tir)
    {
        std::string text = mekvora::test::readFile(Examples() / "wheel-pac89.mlr");
        const std::string name = "\"wheel-pac89.tir\"";
        const auto at = text.find(name);
        if (at != std::string::npos)
            text.replace(at, name.size(), "\"" + tir + "\"");
        return text;
    }
    // The example's property file with one line replaced, written beside the test's other files.
    static std::string Variant(const std::string& from, const std::string& to, const std::string& name)
    {
        std::string text = mekvora::test::readFile(Examples() / "wheel-pac89.tir");
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // Runs the towed wheel of the test below on the property file tir and checks its forces.
    void ExpectTowedWheelForces(const std::string& tir)
    {
        const std::string text = "body base = body();\n"
                                 "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                 "vector ex = vector(1, 0, 0);\n"
                                 "vector ey = vector(0, 1, 0);\n"
                                 "vector ez = vector(0, 0, 1);\n"
                                 "vector heading = vector(0.999390827019096, 0.034899496702501, 0);\n"
                                 "point roadStart = point(-5 [m], -5 [m], 0 [m]);\n"
                                 "node N = node(roadStart, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "body base < (O, ex, ey, N);\n"
                                 "tensor disc = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n"
                                 "body carrier = body();\n"
                                 "point carrierCentre = point(0 [m], 0 [m], 0.28 [m]);\n"
                                 "node carrierCm = node(carrierCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "MIP carrierMass = massNode(carrierCm, 10 [kg], disc);\n"
                                 "body carrier < (carrierCentre, carrierCm, carrierMass);\n"
                                 "body wheel = body();\n"
                                 "point centre = point(0 [m], 0 [m], 0.28 [m]);\n"
                                 "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "MIP mass = massNode(cm, 509.858106 [kg], disc);\n"
                                 "body wheel < (centre, cm, mass);\n"
                                 "joint tow = translational(base, carrier, carrierCentre, heading);\n"
                                 "joint slide = translational(carrier, wheel, centre, ez);\n"
                                 "condition drive = transVelocity(base, heading, carrier, carrierCentre, 5 [m/s], "
                                 "velComponents = oneComponent:);\n"
                                 "road R = plane(N, 100 [m], 20 [m]);\n"
                                 "template P = pacejkaTireParameters(\"" +
                                 tir +
                                 "\");\n"
                                 "force W = tire(R, centre, ey, list(wheel), P);\n"
                                 "command run = constRK4(1.5 [s], 0.0005 [s]);\n"
                                 "vector down = vector(0, 0, -1);\n"
                                 "gravity earth = parallel(down);\n"
                                 "set ground = base;\n";
        ASSERT_EQ(Read(text), 0) << Last();
        auto* ry = dynamic_cast<dmsSensor*>(store->FindByName("W.Ry"));
        auto* rz = dynamic_cast<dmsSensor*>(store->FindByName("W.Rz"));
        auto* mz = dynamic_cast<dmsSensor*>(store->FindByName("W.Mz"));
        ASSERT_TRUE(ry && rz && mz);
        std::vector<double> fz, fy, turn;
        BodyFrames frames;
        frames.body = dynamic_cast<const Part*>(store->FindByName("wheel"));
        frames.probe = [&] {
            double y = NAN, z = NAN, m = NAN;
            ry->Value(y);
            rz->Value(z);
            mz->Value(m);
            fy.push_back(y);
            fz.push_back(z);
            turn.push_back(m);
            return y;
        };
        // As the program does before a run: the initial conditions first (the carrier's speed).
        dmsComDynamics* run = Dynamics("run");
        ASSERT_NE(run, nullptr);
        SetRunServices(&frames);
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << Last();
        ASSERT_TRUE(run->Execute()) << Last();
        store->ReleaseModel();
        ASSERT_GT(frames.times.size(), 100u);
        // Still moving along the line 2° off its heading (the force's share along it slows the carrier a little).
        EXPECT_GT(frames.velocities.back().x, 4.5);
        EXPECT_NEAR(frames.velocities.back().y / frames.velocities.back().x, 0.034920769491747934, 1e-6);  // tan 2°
        double sumY = 0, sumZ = 0, sumM = 0;
        int count = 0;
        for (std::size_t i = 0; i < frames.times.size() && i < fy.size(); ++i) {
            if (frames.times[i] < 0.5)
                continue;
            sumY += fy[i];
            sumZ += fz[i];
            sumM += turn[i];
            ++count;
        }
        ASSERT_GT(count, 0);
        EXPECT_NEAR(sumZ / count, 5000, 0.01 * 5000);
        EXPECT_NEAR(sumY / count, -1032.04, 0.01 * 1032.04);
        EXPECT_GT(sumM / count, 0.0);
    }
    static int CountContaining(const std::string& fragment)
    {
        const auto& entries = MessageLog::instance().entries();
        return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const LogMessage& e) {
            return e.text.find(fragment) != std::string::npos;
        }));
    }
};

TEST_F(PacWheelExampleTest, TheWheelSettlesWhereTheTireCarriesItsWeight)
{
    const std::string text = ExampleText((Examples() / "wheel-pac89.tir").string());
    ASSERT_EQ(Read(text), 0) << Last();
    auto* rz = dynamic_cast<dmsSensor*>(store->FindByName("W.Rz"));
    ASSERT_NE(rz, nullptr);
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("wheel"));
    frames.probe = [&] {
        double v = NAN;
        return rz->Value(v) ? v : NAN;
    };
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    ASSERT_GT(frames.times.size(), 100u);
    EXPECT_NEAR(frames.times.back(), 2.0, 1e-9);
    double first = 0, last = 0, sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i], excess = std::abs(frames.probes[i] - 5000);
        ASSERT_TRUE(std::isfinite(frames.probes[i])) << t;
        if (t <= 0.25)
            first = std::max(first, excess);
        if (t >= 1.75)
            last = std::max(last, excess);
        if (t >= 1.0) {
            sum += frames.probes[i];
            ++count;
        }
    }
    EXPECT_GT(first, 1000.0);  // let down from 10 mm above: 250 kN/m × 10 mm of swing
    EXPECT_LT(last, 0.5 * first);
    EXPECT_NEAR(sum / count, 5000, 0.02 * 5000);
}

// A carrier driven at 5 m/s along a line 2° off the wheel's heading holds the wheel on a vertical slider (it
// cannot turn, so the property file asks for the lateral channels only): the wheel slides sideways to +y at a
// slip angle of 2° under its weight of 5000 N, and the tire's force settles at the table's -1032.04 N with an
// aligning moment turning the wheel towards its velocity.
TEST_F(PacWheelExampleTest, AWheelTowedAtTwoDegreesSettlesAtTheTablesLateralForce)
{
    const std::string tir = Variant("USE_MODE = 4", "USE_MODE = 2", "wheel-lateral.tir");
    ExpectTowedWheelForces(tir);
}

// The same tire as a user's file written by another tool: millimetres and kilonewtons in capitals, CR LF, tabs,
// every comment form, numbers with exponents and bare points, an unknown section and key, the sections in
// another order, under a Cyrillic file name. Its lengths and stiffnesses reach the tire in SI: the wheel
// settles at the same load and lateral force, D sin(C atan(Bx - E (Bx - atan Bx))) at x = 2° and Fz = 5 kN
// from the file's coefficients: 1032.04 N.
TEST_F(PacWheelExampleTest, AUsersFileInMillimetresAndKilonewtonsGivesTheSameWheel)
{
    std::string lines[] = {
        "! exported by a test rig",
        "[MODEL]",
        "\tPROPERTY_FILE_FORMAT\t= 'PAC89'\t$ format",
        "\tUSE_MODE = 2.0E+00",
        "\tTYRESIDE = 'RIGHT'",
        "[LATERAL_COEFFICIENTS]",
        "{ coefficient  value }",
        "a0 = 1.49975356208205\ta1 = -4.84987524731462",
        "a2 = 8.12449795340733e2",
        "a3 = 2.61392367840654E+03",
        "a4 = 48.857910109076 ( load curvature",
        "a6 = -.00879541881020228",
        "a7 = 0.376999015041155",
        "a8 = -0",
        "[VERTICAL]",
        "FREQUENCY = 12.5",
        "[DIMENSION]",
        "UNLOADED_RADIUS = 3.E+02",
        "RIM_RADIUS = 190",
        "WIDTH = 200.",
        "ASPECT_RATIO = .5",
        "[PARAMETER]",
        "VERTICAL_STIFFNESS = 0.25\t$ kN/mm",
        "VERTICAL_DAMPING = 1e-3",
        "LATERAL_STIFFNESS = 0.19",
        "ROLLING_RESISTANCE = 0.01",
        "[UNITS]",
        "LENGTH = 'MM'",
        "FORCE = 'kN'",
        "ANGLE = 'Deg'",
        "MASS = 'KG'",
        "TIME = 'Sec'",
        "[ALIGNING_COEFFICIENTS]",
        "c0 = 2.34\tc1 = 0.990427\tc2 = 2.96848\tc3 = -0.277098\tc4 = -0.944859",
        "c6 = 2.7699E-3\tc7 = -1.151e-4\tc8 = .10\tc9 = -1.3329",
        "[SHAPE]",
        "1.0 0.0",
        "1.0 0.5",
        "0.95 1.0",
    };
    std::string file;
    for (const std::string& line : lines)
        file += line + "\r\n";
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "шина-мм.tir";
    std::ofstream(path, std::ios::binary) << file;
    ExpectTowedWheelForces(textFromPath(path));
}

TEST_F(PacWheelExampleTest, WhatTheModelsLeaveOutIsSaidOncePerElement)
{
    struct Case {
        std::string from, to, file, said;
        int count;
    };
    // "с релаксацией" in the program's own words (the log keeps Windows-1251 text, compared by its ASCII parts);
    // the 1994 model leaves nothing out and says nothing.
    const Case cases[] = {
        {"PROPERTY_FILE_FORMAT = 'PAC89'", "PROPERTY_FILE_FORMAT = 'PAC94'", "wheel-pac94.tir", "PAC1994", 0},
        {"USE_MODE = 4", "USE_MODE = 14", "wheel-relax.tir", "USE_MODE 14", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TearDown();
        SetUp();
        MessageLog::instance().truncateMessages(0);
        ASSERT_EQ(Read(ExampleText(Variant(c.from, c.to, c.file))), 0) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        EXPECT_EQ(CountContaining(c.said), c.count);
        EXPECT_EQ(CountContaining("< W >"), c.count);
        ASSERT_TRUE(store->ReleaseModel());
    }
}

// The example's wheel dropped from 0.3 m above its first touch (centre at 0.59 m) onto the plane road (the one-point
// contact) and onto a flat OpenCRG road (the equivalent volume). Falling 0.29 m to the touch at the free radius it
// brings m g h = 5000 N x 0.29 m = 1450 J; the tire's law stores 250 kN/m up to its whole section of 0.1 m and
// holds 25 kN beyond: against the weight it takes 1250 - 500 = 750 J over the section and 20 kN net beyond, so
// without damping the wheel stops 0.035 m past the section, its centre at 0.3 - 0.135 = 0.165 m; its damping stops
// it higher, and past the section still (the tire's 250 kN/m alone would not stop it within 0.1 m). The road holds
// the wheel: pressed through its whole section the tire must not lose the road.
TEST_F(PacWheelExampleTest, AWheelPressedThroughItsWholeSectionIsHeldByTheRoad)
{
    mekvora::test::TempDir dir;
    mekvora::test::CrgFile flat;
    flat.kind = "LDFI";
    flat.road = {"REFERENCE_LINE_START_U = 0.0", "REFERENCE_LINE_INCREMENT = 0.1", "LONG_SECTION_V_RIGHT = -2.0",
                 "LONG_SECTION_V_INCREMENT = 0.25"};
    for (int j = 0; j < 17; ++j)
        flat.channels.push_back("D:long section " + std::to_string(j + 1) + ",m");
    for (int i = 0; i <= 100; ++i)
        flat.records.emplace_back(17, 0.0);
    const std::string crg = flat.write(dir, "flat.crg").string();
    const struct {
        const char* name;
        std::string road;
        double lowest, highest;
    } cases[] = {
        {"plane", "road R = plane(N, 10 [m], 4 [m]);", 0.165, 0.2},
        {"OpenCRG", "string F = \"" + crg + "\";\nroad R = openCRG(N, F);", 0.165, 0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::string text = ExampleText((Examples() / "wheel-pac89.tir").string());
        const std::string start = "point(0 [m], 0 [m], 0.29 [m])", road = "road R = plane(N, 10 [m], 4 [m]);";
        ASSERT_NE(text.find(start), std::string::npos);
        text.replace(text.find(start), start.size(), "point(0 [m], 0 [m], 0.59 [m])");
        ASSERT_NE(text.find(road), std::string::npos);
        text.replace(text.find(road), road.size(), c.road);
        ASSERT_EQ(Read(text), 0) << Last();
        BodyFrames frames;
        frames.body = dynamic_cast<const Part*>(store->FindByName("wheel"));
        ASSERT_TRUE(RunRecorded(frames)) << Last();
        ASSERT_GT(frames.times.size(), 100u);
        double lowest = INFINITY;
        for (const Vector3& p : frames.positions)
            lowest = std::min(lowest, p.z);
        EXPECT_GT(lowest, c.lowest);
        EXPECT_LT(lowest, c.highest);
        EXPECT_GT(frames.positions.back().z, 0.2);
    }
}

// A packed project (a results file, a packed copy of the model) holds the property file under the name the model
// gives it, "tires/wheel.tir", wherever the project's file lies: the template reads that entry, with the width of
// the copy in the archive (0.25 m where the example's file has 0.2 m). A name the archive lacks is read from the
// disk beside the project's file as before. A damaged entry is named as the model names it.
TEST_F(PacWheelExampleTest, APackedProjectReadsThePropertyFileFromItsArchive)
{
    class ArchiveManager : public ModelManager {
    public:
        bool IsArchiveMode() const override { return true; }
    };
    mekvora::test::TempDir dir;
    const std::string tir = mekvora::test::readFile(Examples() / "wheel-pac89.tir");
    std::string packedTir = tir;
    const std::string width = "WIDTH = 0.2";
    ASSERT_NE(packedTir.find(width), std::string::npos);
    packedTir.replace(packedTir.find(width), width.size(), "WIDTH = 0.25");
    mekvora::test::writeFile(dir / "beside" / "wheel.tir", tir);
    const ModelSourceServices saved = GetModelSourceServices();
    ModelSourceServices services = saved;
    services.packedFile = [&](const std::string& name) -> std::optional<std::string> {
        if (name == "tires/wheel.tir")
            return packedTir;
        return std::nullopt;
    };
    const struct {
        const char* name;
        double width;
    } cases[] = {{"tires/wheel.tir", 0.25}, {"beside/wheel.tir", 0.2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ArchiveManager manager;
        SetModelSourceServices(services);
        SetCurrentManager(&manager);
        root->sourcePath = (dir / "project.mkr").string();
        const int read = Read(ExampleText(c.name));
        const std::string log = Last();
        SetCurrentManager(nullptr);
        SetModelSourceServices(saved);
        ASSERT_EQ(read, 0) << log;
        auto* parameters = dynamic_cast<dmsPacejkaTireParameters*>(store->FindByName("P"));
        ASSERT_NE(parameters, nullptr);
        ASSERT_NE(parameters->ParameterSet(), nullptr);
        EXPECT_EQ(parameters->ParameterSet()->dimension.width, c.width);
    }
    // A damaged entry is refused naming the entry as the model names it, and the line.
    TearDown();
    SetUp();
    std::string broken = tir;
    broken.replace(broken.find(width), width.size(), "WIDTH = 0,2");
    services.packedFile = [&](const std::string& name) -> std::optional<std::string> {
        return name == "tires/broken.tir" ? std::optional<std::string>(broken) : std::nullopt;
    };
    ArchiveManager manager;
    SetModelSourceServices(services);
    SetCurrentManager(&manager);
    root->sourcePath = (dir / "project.mkr").string();
    const int read = Read(ExampleText("tires/broken.tir"));
    SetCurrentManager(nullptr);
    SetModelSourceServices(saved);
    EXPECT_NE(read, 0);
    EXPECT_NE(Last().find("E: tires/broken.tir: line 22: Decimal comma in a number"), std::string::npos) << Last();
}

}  // namespace
