// The soil property template and the soil objects read from model text: the property file and its
// messages, the parameter checks of the soils, fixation, complex soils, the saved run state with its
// checks, and the surface soil's background build. Expected values are the objects' rules by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <tuple>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/core/CoreServices.h"
#include "model/sources/ModelSource.h"
#include "tests/model/language/ReaderFixture.h"
#include "tests/support/AddressSanitizer.h"
#include "tests/support/TempDir.h"
#include "tire/soil/dmsSoil.h"
#include "tire/soil/dmsSoilMechanicalProperties.h"
#include "tire/tire/dmsTireGeometry.h"

namespace {

namespace sg = Mekvora::Soil::Geometry;

const char* const kObjectsLoam = "<SoilMechProps>\n"
                                 "typeShear = Janosi_Hanamoto\n"
                                 "rho = 1500\nkBc = 5300\nkBphi = 1515000\nmu = 0.7\n"
                                 "k0 = 5e6\nk1 = 1e8\nK = 0.025 m\nct = 0\nc0 = 1000\nphi0 = 30\n"
                                 "bn = 100\nbt = 50\n"
                                 "</SoilMechProps>\n";

class ObjectsArchiveManager : public ModelManager {
public:
    bool IsArchiveMode() const override { return true; }
};

class SoilObjectsTest : public ReaderTest {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        InstallMechanicsFamilies();
        RegisterSoilTemplates();
        RegisterSoilClassConstructors();
        RegisterTireTemplates();
        ReaderTest::SetUpTestSuite();
    }

    void SetUp() override
    {
        ReaderTest::SetUp();
        loam = (dir / "loam.txt").string();
        mekvora::test::writeFile(loam, kObjectsLoam);
        Read("point O = point(0 [m], 0 [m], 0 [m]);\nnode N = node(O, 0, 0, 0);\n"
             "point O2 = point(0 [m], 0 [m], 0 [m]);\nnode NB = node(O2, 0, 0, 0);\nbody B = body();\nbody B < (NB);\n"
             "template T = soilMechProps(\"" +
             loam + "\");\n");
    }

    // Reads "<kind> <name> = <definition>;": the object (null when refused) and the last message since.
    std::pair<dmsPassport*, LogMessage> Define(const std::string& kind, const std::string& definition,
                                               const std::string& before = "")
    {
        const std::string name = "S" + std::to_string(++count_);
        const std::uint64_t mark = Mark();
        const int code = Read(before + kind + " " + name + " = " + definition + ";\n");
        if (Mark() == mark)
            return {code == 0 ? Find(name) : nullptr, LogMessage{}};
        return {code == 0 ? Find(name) : nullptr, MessageLog::instance().entries().back()};
    }
    std::pair<dmsPassport*, std::pair<int, int>> Soil(const std::string& definition, const std::string& before = "")
    {
        auto [object, last] = Define("soil", definition, before);
        return {object, {last.group, last.code}};
    }
    dmsSoilMechanicalProperties* Template() { return dynamic_cast<dmsSoilMechanicalProperties*>(Find("T")); }

    mekvora::test::TempDir dir;
    std::string loam;
    int count_ = 0;
};

TEST_F(SoilObjectsTest, TheTemplateReadsItsFileAndTurnsTheAngleIntoRadians)
{
    dmsSoilMechanicalProperties* t = Template();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->parameters.phi0, 0.5235987755982988);
    EXPECT_EQ(t->parameters.K, 0.025);
    EXPECT_EQ(t->parameters.bt, 50.0);
    std::vector<std::string> names;
    t->GetFileNames(names);
    EXPECT_EQ(names, std::vector<std::string>{loam});
    ASSERT_TRUE(t->Fixation());
    EXPECT_GT(t->tables.loadingCurve.pointCount, 100u);
    EXPECT_DOUBLE_EQ(t->strength.cohesion, 1000.0);
    t->ReleaseFixation();
    EXPECT_EQ(t->tables.loadingCurve.pointCount, 0u);
}

TEST_F(SoilObjectsTest, AFileThatDoesNotReadIsReportedWithItsLineAndTheOldValuesStay)
{
    dmsSoilMechanicalProperties* t = Template();
    ASSERT_NE(t, nullptr);
    struct Case {
        const char* text;
        const char* where;
    };
    const Case cases[] = {
        {"<SoilMechProps>\nrho = +1\n</SoilMechProps>\n", "2"},
        {"<SoilMechProps>\nrho = 1\ntypeShear = wong\n</SoilMechProps>\n", "3"},
        {"<SoilMechProps>\n// loam\nrho = 1\n</SoilMechProps>\n", "2"},
        {"<SoilMechProps>\nrho = 1\nK = 0.02\nk0 = 1\n", "5"},
        {"<SoilMechProps>\nrho = 1\nk0 = 1e6\n</SoilMechProps>\n", "K"},  // K = 0 would divide by zero
        {"<SoilMechProps>\nK = 0.02\nk0 = 1e6\nk1 = -1e7\n</SoilMechProps>\n", "k1"},
        {"<SoilMechProps>\ntypeShear = Wong\nk_lim = 0.5\nk0 = 1e6\n</SoilMechProps>\n", "j_max"},
    };
    for (const Case& c : cases) {
        mekvora::test::writeFile(loam, c.text);
        const std::uint64_t mark = Mark();
        EXPECT_FALSE(t->Verify()) << c.text;
        ASSERT_TRUE(Logged(mark, 30, 3)) << c.text;
        const LogMessage& last = MessageLog::instance().entries().back();
        ASSERT_EQ(last.args.size(), 3u);
        EXPECT_EQ(last.args[1], loam);
        EXPECT_EQ(last.args[2], c.where) << c.text;
        // The text of (30,3) shows only the template: the line before it names the file and the place.
        const std::string said =
            toUtf8(MessageLog::instance().messageText(MessageLog::instance().messageCount() - 2, true));
        EXPECT_NE(said.find(loam + ": "), std::string::npos) << said;
        EXPECT_NE(said.find(std::string(" ") + c.where), std::string::npos) << said;
        EXPECT_EQ(t->parameters.rho, 1500.0) << c.text;
        EXPECT_EQ(t->parameters.phi0, 0.5235987755982988) << c.text;
    }
    // A file that is missing, a folder of that name or an empty file: refused, saying which and where.
    const struct {
        const char* shape;
        const char* said;
    } unopened[] = {{"missing", ": файл не найден или не открывается"},
                    {"folder", ": файл не найден или не открывается"},
                    {"empty", ": файл пуст"}};
    for (const auto& c : unopened) {
        std::filesystem::remove(loam);
        if (std::string(c.shape) == "folder")
            std::filesystem::create_directory(loam);
        if (std::string(c.shape) == "empty")
            mekvora::test::writeFile(loam, "");
        const std::uint64_t mark = Mark();
        EXPECT_FALSE(t->Verify()) << c.shape;
        ASSERT_TRUE(Logged(mark, 30, 3)) << c.shape;
        const std::string said =
            toUtf8(MessageLog::instance().messageText(MessageLog::instance().messageCount() - 2, true));
        EXPECT_NE(said.find(loam + c.said), std::string::npos) << said;
        EXPECT_EQ(t->parameters.rho, 1500.0) << c.shape;
    }
    std::filesystem::remove(loam);

    auto [empty, message] = Define("template", "soilMechProps(\"\")");
    EXPECT_EQ(std::make_pair(message.group, message.code), std::make_pair(30, 2));
}

// A file under a Cyrillic name is named in the line before (30,3) as written (the model keeps the name 8-bit).
TEST_F(SoilObjectsTest, AFileUnderACyrillicNameIsNamedAsWritten)
{
    const std::filesystem::path path = std::filesystem::path(loam).parent_path() / "глина 1.txt";
    const struct {
        const char* text;  // null: no file
        const char* said;
    } cases[] = {{nullptr, ": файл не найден или не открывается"},
                 {"<SoilMechProps>\nrho = +1\n</SoilMechProps>\n", ": строка 2"}};
    for (const auto& c : cases) {
        if (c.text)
            mekvora::test::writeFile(path.string(), c.text);
        const std::uint64_t mark = Mark();
        auto [object, message] = Define("template", "soilMechProps(\"" + fromUtf8(path.string()) + "\")");
        EXPECT_EQ(object, nullptr);
        ASSERT_TRUE(Logged(mark, 30, 3));
        const std::string said =
            toUtf8(MessageLog::instance().messageText(MessageLog::instance().messageCount() - 2, true));
        EXPECT_NE(said.find(path.string() + c.said), std::string::npos) << said;
    }
}

TEST_F(SoilObjectsTest, APackedProjectReadsTheFileFromItsArchive)
{
    const ModelSourceServices saved = GetModelSourceServices();
    ModelSourceServices services = saved;
    services.packedFile = [](const std::string& name) -> std::optional<std::string> {
        if (name == "soils/loam.txt")
            return std::string("<SoilMechProps>\nK = 0.03\nk0 = 1e6\nphi0 = 90\n</SoilMechProps>\n");
        return std::nullopt;
    };
    SetModelSourceServices(services);
    ObjectsArchiveManager manager;
    SetCurrentManager(&manager);
    auto [object, message] = Define("template", "soilMechProps(\"soils/loam.txt\")");
    SetCurrentManager(nullptr);
    SetModelSourceServices(saved);
    EXPECT_EQ(message.group, 0);
    auto* t = dynamic_cast<dmsSoilMechanicalProperties*>(object);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->fileName, "soils/loam.txt");
    EXPECT_EQ(t->parameters.K, 0.03);
    EXPECT_NEAR(t->parameters.phi0, std::numbers::pi / 2, 1e-15);
}

TEST_F(SoilObjectsTest, APlaneSoilGivenOnlyItsPositionsHasTheDefaults)
{
    auto [object, message] = Soil("plane(N, 2 [m], 1 [m], T)");
    ASSERT_EQ(message, std::make_pair(0, 0));
    auto* soil = dynamic_cast<dmsPlaneSoil*>(object);
    ASSERT_NE(soil, nullptr);
    EXPECT_EQ(soil->gridStep, 0.02);
    EXPECT_EQ(soil->quality, 0.5);
    EXPECT_EQ(soil->frictionCoefficient, 0.5);
    EXPECT_EQ(soil->staticFrictionFactor, 1.3);
    EXPECT_EQ(soil->GeometryKind(), 0);
    EXPECT_EQ(soil->properties, Template());
    ASSERT_TRUE(soil->geometry);
    EXPECT_EQ(soil->geometry->points.size(), 101u * 51u);
    EXPECT_TRUE(soil->bodies.empty());
    EXPECT_EQ(soil->simpleSoils, std::vector<dmsSimpleSoil*>{soil});
    // Quality 0.5 draws at 5.5 times the step.
    auto* drawing = dynamic_cast<Mekvora::Soil::Visualization::RectangularSoil*>(soil->visualization.get());
    ASSERT_NE(drawing, nullptr);
    EXPECT_NEAR(drawing->visualStep, 0.11, 1e-15);
    // Not on a body: verified, but not fixed.
    const std::uint64_t mark = Mark();
    EXPECT_FALSE(soil->Fixation());
    EXPECT_TRUE(Logged(mark, 42, 7));
}

// A step written without a unit is a length in the model's unit system: 4 is 4 cm in CGS, 0.04 m in SI.
TEST_F(SoilObjectsTest, AStepWithoutAUnitIsALengthOfTheModelsUnits)
{
    for (const auto& [units, step, metres] : {std::tuple{"CGS", "4", 0.04}, std::tuple{"SI", "0.04", 0.04}}) {
        Read(std::string("set units = ") + units + ";\n");
        auto [object, message] = Soil(std::string("plane(N, 2 [m], 1 [m], T, step = ") + step + ")");
        Read("set units = SI;\n");
        ASSERT_EQ(message, std::make_pair(0, 0)) << units;
        auto* soil = dynamic_cast<dmsPlaneSoil*>(object);
        ASSERT_NE(soil, nullptr) << units;
        EXPECT_NEAR(soil->gridStep, metres, 1e-15) << units;
        ASSERT_TRUE(soil->geometry);
        EXPECT_EQ(soil->geometry->points.size(), 51u * 26u) << units;
    }
}

TEST_F(SoilObjectsTest, ParametersAreCheckedInOrder)
{
    Read("template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n"
         "function holed(x[m], y[m]) = 0.1 [m] * sqrt(1.5 - #x / 1 [m]);\n"
         "function wavy(x[m], y[m]) = 0.01 [m] * sin(#x / 1 [m]) - 0.02 [m];\n");
    struct Case {
        const char* definition;
        std::pair<int, int> message;
    };
    const Case cases[] = {
        {"plane(N, 2 [m], 1 [m], T, step = 0.05 [m])", {0, 0}},  // exactly 5 % of the width
        {"plane(N, 2 [m], 1 [m], T, step = 0.0500001 [m])", {42, 0}},
        {"plane(N, 2 [m], 1 [m], T, quality = 1)", {0, 0}},
        {"plane(N, 2 [m], 1 [m], T, quality = 1.0001)", {42, 1}},
        {"plane(N, 2 [m], 0 [m], T)", {26, 133}},
        {"plane(N, -2 [m], 1 [m], T)", {26, 133}},
        {"plane(N, 2 [m], 1 [m], T, step = 0 [m])", {26, 133}},
        {"plane(N, 2 [m], 1 [m], T, step = -0.02 [m])", {26, 133}},
        {"plane(N, 2 [m], 1 [m], T, soil_mu_s = -0.5)", {26, 133}},
        {"plane(N, 2 [m], 1 [m], T, soil_k_r = 0)", {26, 133}},
        {"plane(N, 2 [m], 1 [m], T, quality = -0.5)", {26, 133}},
        {"microprofile(N, 2 [m], -1 [m], wavy, T)", {26, 133}},
        {"plane(N, 2 [s], 1 [m], T)", {5, 103}},
        {"plane(N, 2 [m], 1 [m], T, soil_mu_s = 1 [m])", {26, 132}},
        {"plane(N, 2 [m], 1 [m], G)", {42, 5}},
        {"microprofile(N, 2 [m], 1 [m], wavy, T, step = 0.05 [m])", {0, 0}},
        {"microprofile(N, 2 [m], 1 [m], holed, T, step = 0.05 [m])", {42, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Soil(c.definition).second, c.message) << c.definition;
}

TEST_F(SoilObjectsTest, TheStepLimitMessageShowsTheLimitWithSixDecimals)
{
    auto [object, last] = Define("soil", "plane(N, 3 [m], 0.5 [m], T, step = 0.03 [m])");
    ASSERT_EQ(std::make_pair(last.group, last.code), std::make_pair(42, 0));
    ASSERT_EQ(last.args.size(), 2u);
    EXPECT_EQ(last.args[1], "0.025000");

    auto [profiled, message] = Soil("microprofile(N, 2 [m], 1 [m], low, T, step = 0.05 [m], soil_k_r = 2)",
                                    "function low(x[m], y[m]) = 0.01 [m] * sin(#x / 1 [m]) - 0.02 [m];\n");
    ASSERT_EQ(message, std::make_pair(0, 0));
    auto* micro = dynamic_cast<dmsMicroProfileSoil*>(profiled);
    ASSERT_NE(micro, nullptr);
    EXPECT_EQ(micro->staticFrictionFactor, 2.0);
    auto* geometry = dynamic_cast<sg::MicroProfileSoil*>(micro->geometry.get());
    ASSERT_NE(geometry, nullptr);
    EXPECT_NEAR(geometry->points[20 * 21 + 3]->initialPosition.z, 0.01 * std::sin(1.0) - 0.02, 1e-12);
    EXPECT_NEAR(micro->SurfaceHeight(1.0, 0.0), 0.01 * std::sin(1.0) - 0.02, 1e-12);
    // The drawing's bottom hangs below the lowest height.
    EXPECT_NEAR(micro->visualization->baseHeight, geometry->minHeight, 1e-15);
    EXPECT_NEAR(geometry->minHeight, -0.02, 1e-12);
}

TEST_F(SoilObjectsTest, FixationCopiesTheTemplateAndNeedsABody)
{
    auto [object, message] = Soil("plane(NB, 2 [m], 1 [m], T, step = 0.05 [m])");
    ASSERT_EQ(message, std::make_pair(0, 0));
    auto* soil = dynamic_cast<dmsPlaneSoil*>(object);
    ASSERT_NE(soil, nullptr);
    EXPECT_EQ(soil->bodies, std::vector<dmsPassport*>{Find("B")});
    ASSERT_TRUE(Template()->Fixation());
    ASSERT_TRUE(soil->Fixation());
    EXPECT_EQ(soil->tables.loadingCurve.yValues, Template()->tables.loadingCurve.yValues);
    EXPECT_EQ(soil->strength.frictionAngle, Template()->strength.frictionAngle);
    EXPECT_EQ(soil->parameters.bn, 100.0);
    // The soil as the contact elements see it.
    const Mekvora::Soil::SoilModel* model = soil->ContactSoil();
    ASSERT_EQ(model, static_cast<const Mekvora::Soil::SoilModel*>(soil));
    EXPECT_EQ(model->AsSoil(), soil);
    const Mekvora::Soil::PressResponse r = model->Press(0.1);
    const double p = (2 * 5300 + 1515000) * std::pow(0.1, 0.7);
    EXPECT_NEAR(r.pressure, p, 1e-4 * p);
    EXPECT_NEAR(r.elastic, r.pressure / (5e6 + 1e8 * 0.1), 1e-15);
    EXPECT_NEAR(r.elastic + r.plastic, 0.1, 1e-15);
}

TEST_F(SoilObjectsTest, AComplexSoilHoldsEachSimpleSoilOnce)
{
    ASSERT_EQ(Soil("plane(NB, 2 [m], 1 [m], T, step = 0.05 [m])").second, std::make_pair(0, 0));  // S1
    ASSERT_EQ(Soil("plane(N, 2 [m], 1 [m], T, step = 0.05 [m])").second, std::make_pair(0, 0));   // S2
    auto [inner, m1] = Soil("complex(list(S1, S2))");
    ASSERT_EQ(m1, std::make_pair(0, 0));
    auto [outer, m2] = Soil("complex(list(S1, S3, S1))");
    ASSERT_EQ(m2, std::make_pair(0, 0));
    auto* complex = dynamic_cast<dmsComplexSoil*>(outer);
    ASSERT_NE(complex, nullptr);
    auto* s1 = dynamic_cast<dmsSimpleSoil*>(Find("S1"));
    auto* s2 = dynamic_cast<dmsSimpleSoil*>(Find("S2"));
    EXPECT_EQ(complex->simpleSoils, (std::vector<dmsSimpleSoil*>{s1, s2}));
    EXPECT_EQ(complex->bodies, std::vector<dmsPassport*>{Find("B")});  // S2's node is on no body
    EXPECT_EQ(complex->ContactSoils(),
              (std::vector<const Mekvora::Soil::SoilModel*>{&s1->ComputationalSoil(), &s2->ComputationalSoil()}));
    EXPECT_EQ(complex->ContactSoilBodies(), (std::vector<dmsPassport*>{Find("B"), nullptr}));
    EXPECT_TRUE(complex->Fixation());
    EXPECT_EQ(Soil("complex(list(T))").second, std::make_pair(16, 13));
    EXPECT_EQ(Soil("complex(list())").second, std::make_pair(42, 2));  // no soil in it
}

class SoilStateTest : public SoilObjectsTest {
protected:
    dmsPlaneSoil* Pressed()
    {
        auto* soil =
            dynamic_cast<dmsPlaneSoil*>(Soil("plane(NB, 1 [m], 1 [m], T, step = 0.05 [m], quality = 1)").first);
        if (!soil)
            return nullptr;
        auto& points = soil->geometry->points;
        sg::SoilSurfacePoint& a = *points[30];
        a.touched = true;
        a.position.z = -0.01;
        sg::SoilSurfacePoint& b = *points[200];
        b.touched = b.inContact = true;
        b.position.z = -0.03;
        b.committedPlasticSinkage = 0.02;
        b.committedSlipSinkage = 0.001;
        b.committedPlasticShear = 0.004;
        b.committedShearStress = 1234.5;
        return soil;
    }
};

TEST_F(SoilStateTest, AnUnpressedSoilSavesFourBytesAndRestoresFlat)
{
    auto* soil = dynamic_cast<dmsPlaneSoil*>(Soil("plane(NB, 1 [m], 1 [m], T, step = 0.05 [m])").first);
    ASSERT_NE(soil, nullptr);
    std::vector<std::uint8_t> frame;
    soil->SaveState(frame);
    EXPECT_EQ(frame, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    soil->geometry->points[7]->position.z = -0.2;
    std::size_t offset = 0;
    soil->RestoreState(frame, offset);
    EXPECT_EQ(offset, 4u);
    EXPECT_EQ(soil->geometry->points[7]->position.z, 0.0);
}

TEST_F(SoilStateTest, TouchedPointsAreSavedAndComeBack)
{
    dmsPlaneSoil* soil = Pressed();
    ASSERT_NE(soil, nullptr);
    std::vector<std::uint8_t> frame{9, 9};  // another object's bytes before
    soil->SaveState(frame);
    ASSERT_EQ(frame.size(), 2u + 4u + 2u * 13u + 32u);
    std::int32_t count = 0;
    std::memcpy(&count, frame.data() + 2, 4);
    EXPECT_EQ(count, 2);

    soil->ReleaseFixation();  // out of run mode the soil is flat
    for (const auto& p : soil->geometry->points)
        EXPECT_EQ(p->position.z, 0.0);
    EXPECT_TRUE(soil->geometry->points[200]->touched);
    EXPECT_EQ(soil->geometry->points[200]->committedPlasticSinkage, 0.0);

    std::size_t offset = 2;
    soil->RestoreState(frame, offset);
    EXPECT_EQ(offset, frame.size());
    const sg::SoilSurfacePoint& a = *soil->geometry->points[30];
    const sg::SoilSurfacePoint& b = *soil->geometry->points[200];
    EXPECT_EQ(a.position.z, -0.01);
    EXPECT_FALSE(a.inContact);
    EXPECT_EQ(b.position.z, -0.03);
    EXPECT_TRUE(b.inContact);
    EXPECT_EQ(b.committedPlasticSinkage, 0.02);
    EXPECT_EQ(b.committedSlipSinkage, 0.001);
    EXPECT_EQ(b.committedPlasticShear, 0.004);
    EXPECT_EQ(b.committedShearStress, 1234.5);
    // The drawing shows the restored rut.
    soil->visualization->UpdateWorldPositions();  // quality 1: vertex k is soil point k
    ASSERT_GT(soil->visualization->worldPositions.size(), 200u);
    EXPECT_NEAR(soil->visualization->worldPositions[200].z, -0.03, 1e-15);
}

TEST_F(SoilStateTest, AFrameThatDoesNotFitTheSoilIsRefusedWithoutChangingAPoint)
{
    dmsPlaneSoil* soil = Pressed();
    ASSERT_NE(soil, nullptr);
    std::vector<std::uint8_t> good;
    soil->SaveState(good);
    const auto put32 = [](std::vector<std::uint8_t> bytes, std::size_t at, std::int32_t v) {
        std::memcpy(bytes.data() + at, &v, 4);
        return bytes;
    };
    const std::size_t points = soil->geometry->points.size();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> frame;
    };
    const Case cases[] = {
        {"cut in the count", std::vector<std::uint8_t>(good.begin(), good.begin() + 3)},
        {"cut in a record", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"negative count", put32(good, 0, -1)},
        {"more points than the soil", put32(good, 0, static_cast<std::int32_t>(points + 1))},
        {"an index past the points", put32(good, 4, static_cast<std::int32_t>(points))},
        {"a negative index", put32(good, 4 + 13, -3)},
    };
    soil->geometry->points[30]->position.z = -0.005;  // the state a refused frame must leave
    for (const Case& c : cases) {
        std::size_t offset = 0;
        EXPECT_THROW(soil->RestoreState(c.frame, offset), std::runtime_error) << c.what;
        EXPECT_EQ(soil->geometry->points[30]->position.z, -0.005) << c.what;
        EXPECT_EQ(soil->geometry->points[200]->position.z, -0.03) << c.what;
    }
}

TEST_F(SoilObjectsTest, ASurfaceSoilBuildsInTheBackgroundOnlyWhenItsInputsChange)
{
    const std::string planes = "vector up = vector(0, 0, 1);\nvector down = vector(0, 0, -1);\n"
                               "plane P = plane(up, 0, l1 = 10 [m], l2 = 4 [m]);\n"
                               "plane Q = plane(down, 0, l1 = 10 [m], l2 = 4 [m]);\n";
    // 5 % of the middle size (4 m, not the sheet's zero thickness) is the greatest step.
    EXPECT_EQ(Soil("surface(NB, P, T, step = 0.21 [m])", planes).second, std::make_pair(42, 0));
    EXPECT_EQ(Soil("surface(NB, Q, T, step = 0.2 [m])").second, std::make_pair(42, 11));
    EXPECT_EQ(Soil("surface(NB, T, T)").first, nullptr);  // a template is no surface
    auto [object, message] = Soil("surface(NB, P, T, step = 0.2 [m], soil_mu_s = 0.7)");
    ASSERT_EQ(message, std::make_pair(0, 0));
    auto* soil = dynamic_cast<dmsSurfaceSoil*>(object);
    ASSERT_NE(soil, nullptr);
    EXPECT_EQ(soil->GeometryKind(), 2);
    EXPECT_EQ(soil->buildsStarted, 1u);
    EXPECT_EQ(soil->frictionCoefficient, 0.7);

    // While the build may still run, releasing and saving leave its points alone.
    soil->ReleaseFixation();
    std::vector<std::uint8_t> frame;
    soil->SaveState(frame);
    EXPECT_EQ(frame.size(), 4u);  // nothing pressed either way

    // Verified again with the same node, surface and step: no new build.
    ASSERT_TRUE(soil->Verify());
    EXPECT_EQ(soil->buildsStarted, 1u);

    // Fixing takes the build: at most one wait warning, none the second time.
    ASSERT_TRUE(Template()->Fixation());
    const std::uint64_t mark = Mark();
    ASSERT_TRUE(soil->Fixation());
    EXPECT_FALSE(soil->BuildPending());
    EXPECT_TRUE(soil->geometryReady);
    const std::uint64_t afterFirst = Mark();
    ASSERT_TRUE(soil->Fixation());
    EXPECT_FALSE(Logged(afterFirst, 42, 4));
    std::size_t warnings = 0;
    for (std::size_t i = mark; i < MessageLog::instance().entries().size(); ++i)
        warnings += MessageLog::instance().entries()[i].code == 4 && MessageLog::instance().entries()[i].group == 42;
    EXPECT_LE(warnings, 1u);

    // A flat sheet at the node's height: every point at height 0, the drawing bound to the triangles.
    ASSERT_FALSE(soil->geometry->points.empty());
    for (const auto& p : soil->geometry->points)
        EXPECT_NEAR(p->initialPosition.z, 0.0, 1e-9);
    EXPECT_NEAR(soil->SurfaceHeight(1.3, 0.7), 0.0, 1e-9);
    for (const auto& v : soil->visualization->vertices)
        EXPECT_TRUE(v.element);
    auto* geometry = dynamic_cast<sg::SurfaceSoil*>(soil->geometry.get());
    ASSERT_NE(geometry, nullptr);
    EXPECT_NEAR(geometry->BoundingRadius(), std::sqrt(100.0 + 16.0) / 2, 1e-9);

    // A changed step builds anew.
    auto [finer, m2] = Soil("surface(NB, P, T, step = 0.1 [m])");
    ASSERT_EQ(m2, std::make_pair(0, 0));
    auto* other = dynamic_cast<dmsSurfaceSoil*>(finer);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->Fixation());
    EXPECT_GT(other->geometry->points.size(), soil->geometry->points.size());
}

}  // namespace

namespace {

// Drawings are read on the interface thread while the run changes the soil and a surface soil builds in
// the background; the drawing only ever reads its own vertices and the published snapshot.
TEST_F(SoilObjectsTest, DrawingsReadWhileTheSoilChangesAndBuilds)
{
    const std::string planes = "vector up = vector(0, 0, 1);\n"
                               "plane P = plane(up, 0, l1 = 4 [m], l2 = 2 [m]);\n";
    auto [object, message] = Soil("surface(NB, P, T, step = 0.1 [m])", planes);
    ASSERT_EQ(message, std::make_pair(0, 0));
    auto* surface = dynamic_cast<dmsSurfaceSoil*>(object);
    ASSERT_NE(surface, nullptr);
    auto* plane = dynamic_cast<dmsPlaneSoil*>(Soil("plane(NB, 1 [m], 1 [m], T, step = 0.05 [m])").first);
    ASSERT_NE(plane, nullptr);

    std::atomic<bool> stop{false};
    std::thread run([&] {
        // The calculation: lowers points and saves a frame at each output step.
        std::vector<std::uint8_t> frame;
        for (int step = 0; step < 200; ++step) {
            auto& p = *plane->geometry->points[static_cast<std::size_t>(step) % plane->geometry->points.size()];
            p.touched = true;
            p.position.z -= 1e-4;
            frame.clear();
            plane->SaveState(frame);
        }
        stop = true;
    });
    int reads = 0;
    while (!stop || reads < 10) {
        plane->visualization->UpdateWorldPositions();
        surface->visualization->UpdateWorldPositions();
        ++reads;
    }
    run.join();
    ASSERT_TRUE(Template()->Fixation());
    ASSERT_TRUE(surface->Fixation());
    surface->visualization->UpdateWorldPositions();
    EXPECT_EQ(surface->visualization->worldPositions.size(), surface->visualization->vertices.size());
}

// A micro-profile soil takes its heights from a table as a road does: over the soil ("table2File", in metres or
// millimetres: the plane 0.01 x + 0.02 y - 0.01 through the table's corners) or along it ("tablePieceLine": the
// ridge 0, 0.01, 0 at x = 0, 1, 2 m), and from a function of x alone.
TEST_F(SoilObjectsTest, AMicroProfileSoilTakesItsHeightsFromATable)
{
    mekvora::test::writeFile(dir / "p.tb2",
                             "3\nz [m]\nx [m] 0 1 2\ny [m]\n-0.5  -0.02 -0.01 0.0\n0.5  0.0 0.01 0.02\n");
    mekvora::test::writeFile(dir / "pmm.tb2", "3\nz [mm]\nx [mm] 0 1000 2000\ny [mm]\n-500  -20 -10 0\n500  0 10 20\n");
    mekvora::test::writeFile(dir / "x.tbl", "2\nx[m] z[m]\n0 0\n1 0.01\n2 0\n");
    const std::string defs[] = {
        "function f1 = table2File(\"" + (dir / "p.tb2").string() + "\");\n",
        "function f2 = table2File(\"" + (dir / "pmm.tb2").string() + "\");\n",
        "function f3 = tablePieceLine(\"" + (dir / "x.tbl").string() + "\");\n",
        "function f4(x[m]) = 0.01 * #x;\n",
    };
    for (int k = 0; k < 4; ++k) {
        const std::string fn = "f" + std::to_string(k + 1);
        auto [object, message] = Soil("microprofile(N, 2 [m], 1 [m], " + fn + ", T, step = 0.05 [m])", defs[k]);
        ASSERT_EQ(message, std::make_pair(0, 0)) << fn;
        auto* micro = dynamic_cast<dmsMicroProfileSoil*>(object);
        ASSERT_NE(micro, nullptr) << fn;
        for (auto [x, y] : {std::pair{0.25, -0.5}, {0.5, 0.5}, {1.5, -0.25}, {2.0, 0.5}, {1.3, 0.1}}) {
            const double z = k < 2 ? 0.01 * x + 0.02 * y - 0.01 : k == 2 ? 0.01 * (1 - std::abs(x - 1)) : 0.01 * x;
            EXPECT_NEAR(micro->SurfaceHeight(x, y), z, 1e-9) << fn << " " << x << " " << y;
        }
    }
}

}  // namespace

// A measured soil surface on an uneven grid, heights that are no plane (columns x = 0, 0.35, 1.2, 2 m; rows
// y = -0.5, 0.1, 0.5 m; in millimetres, Windows line ends): at the soil's grid points the soil stands at the table's
// bilinear value, worked by hand from the four cells around the point.
TEST_F(SoilObjectsTest, AMicroProfileSoilFromAnUnevenTableIsTheBilinearTableAtItsGridPoints)
{
    const double xs[] = {0, 0.35, 1.2, 2}, ys[] = {-0.5, 0.1, 0.5};
    const double zs[3][4] = {{0.01, -0.02, 0.03, 0.0}, {0.05, 0.0, -0.04, 0.02}, {-0.01, 0.06, 0.01, 0.03}};
    std::string text = "4\r\nz [mm]\r\nx [mm] 0 350 1200 2000\r\ny [mm]\r\n";
    for (int j = 0; j < 3; ++j) {
        text += std::to_string(static_cast<int>(std::lround(ys[j] * 1000)));
        for (int i = 0; i < 4; ++i)
            text += " " + std::to_string(static_cast<int>(std::lround(zs[j][i] * 1000)));
        text += "\r\n";
    }
    mekvora::test::writeFile(dir / "uneven.tb2", text);
    auto [object, message] = Soil("microprofile(N, 2 [m], 1 [m], fu, T, step = 0.05 [m])",
                                  "function fu = table2File(\"" + (dir / "uneven.tb2").string() + "\");\n");
    ASSERT_EQ(message, std::make_pair(0, 0));
    auto* micro = dynamic_cast<dmsMicroProfileSoil*>(object);
    ASSERT_NE(micro, nullptr);
    for (auto [x, y] :
         {std::pair{0.0, -0.5}, {0.35, 0.1}, {0.15, -0.3}, {0.8, 0.0}, {1.2, 0.45}, {1.75, 0.2}, {2.0, 0.5}}) {
        int i = 0, j = 0;
        while (i < 2 && x > xs[i + 1])
            ++i;
        while (j < 1 && y > ys[j + 1])
            ++j;
        const double s = (x - xs[i]) / (xs[i + 1] - xs[i]), t = (y - ys[j]) / (ys[j + 1] - ys[j]);
        const double z = (1 - s) * (1 - t) * zs[j][i] + s * (1 - t) * zs[j][i + 1] + (1 - s) * t * zs[j + 1][i] +
                         s * t * zs[j + 1][i + 1];
        EXPECT_NEAR(micro->SurfaceHeight(x, y), z, 1e-9) << x << " " << y;
    }
}

// Values the soil laws cannot take with their sign (a negative frictional modulus makes the soil give way the
// deeper it is pressed) are refused when the template is checked, naming it, the key and the value.
TEST_F(SoilObjectsTest, SoilValuesWhosePhysicsNeedsASignAreRefusedAtTheCheck)
{
    dmsSoilMechanicalProperties* t = Template();
    ASSERT_NE(t, nullptr);
    const std::string loamText = kObjectsLoam;
    // The loam with one line replaced.
    auto with = [&](const std::string& line, const std::string& replacement) {
        std::string text = loamText;
        const std::size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos) << line;
        return text.replace(at, line.size(), replacement);
    };
    struct Case {
        std::string text;
        const char* key;  // empty: accepted
        const char* value;
    };
    const Case cases[] = {
        {with("kBphi = 1515000", "kBphi = -1515000"), "kBphi", "-1515000"},
        {with("rho = 1500", "rho = -1500"), "rho", "-1500"},
        {with("mu = 0.7", "mu = -0.7"), "mu", "-0.7"},
        {with("K = 0.025 m", "K = -0.025"), "K", "-0.025"},
        {with("c0 = 1000", "c0 = -1"), "c0", "-1"},
        {with("phi0 = 30", "phi0 = 95"), "phi0", "95"},
        {with("bn = 100", "bn = -100"), "bn", "-100"},
        {with("bt = 50", "bt = nan"), "bt", "nan"},
        {with("kBc = 5300", "kBc = -800000"), "kBc", "-800000"},  // 2 kBc + kBphi < 0
        {with("kBc = 5300", "kBc = -5300"), "", ""},              // a negative k_c with 2 k_c + k_phi > 0
        {with("phi0 = 30", "phi0 = 90"), "", ""},
    };
    for (const Case& c : cases) {
        mekvora::test::writeFile(loam, c.text);
        const std::uint64_t mark = Mark();
        if (!*c.key) {
            EXPECT_TRUE(t->Verify()) << c.text;
            continue;
        }
        EXPECT_FALSE(t->Verify()) << c.text;
        ASSERT_TRUE(Logged(mark, 30, 5)) << c.text;
        const LogMessage& last = MessageLog::instance().entries().back();
        ASSERT_EQ(last.args.size(), 4u);
        EXPECT_EQ(last.args[0], "T");
        EXPECT_EQ(last.args[1], c.key);
        EXPECT_EQ(last.args[2], c.value);
    }
}

// A grid built from the soil's sizes has its memory worked out first: a plane of 2,000 km by 1e300 m at a 2 cm
// step is refused at once, naming the soil, and so is a small one under a limit it does not fit.
TEST_F(SoilObjectsTest, GridsBeyondTheMemoryLimitAreRefusedBeforeTheyAreBuilt)
{
    auto refusal = [](std::uint64_t mark) {
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = mark; i < entries.size(); ++i)
            if (const std::string text = toUtf8(entries[i].text); text.find("Сетка грунта") != std::string::npos)
                return text;
        return std::string();
    };
    std::uint64_t mark = Mark();
    auto [huge, message] = Soil("plane(N, 2000 [km], 1e300 [m], T)");
    EXPECT_EQ(huge, nullptr);
    std::string text = refusal(mark);
    EXPECT_NE(text.find("Сетка грунта < S" + std::to_string(count_) + " > заняла бы inf МБ"), std::string::npos)
        << text;

    // 2 m by 1 m at 2 cm: 5,151 points and 10,000 triangles, above 100 bytes each.
    const double saved = calcSettings().table_memory_limit_MB;
    calcSettings().table_memory_limit_MB = 1;
    mark = Mark();
    auto [small, refused] = Soil("microprofile(N, 2 [m], 1 [m], flat, T)", "function flat(x[m], y[m]) = 0 [m];\n");
    text = refusal(mark);
    calcSettings().table_memory_limit_MB = saved;
    EXPECT_EQ(small, nullptr);
    EXPECT_NE(text.find("больше допустимых 1 МБ"), std::string::npos) << text;
    EXPECT_EQ(Soil("plane(N, 2 [m], 1 [m], T)").second, std::make_pair(0, 0));
}

// A grid whose size passes the limit but whose memory the system does not give ends with a message naming the
// soil, not with a bare allocation failure: in a child process whose address space is held to 256 MB above what
// it uses, a plane of 2 km by 1 km at 2 cm (5e9 points) under a limit set far above it.
TEST_F(SoilObjectsTest, AnAllocationFailureWhileBuildingNamesTheSoil)
{
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "ThreadSanitizer's shadow memory leaves no address-space limit to test against";
#endif
#endif
    if (mekvora::test::kAddressSanitizer)
        GTEST_SKIP()
            << "AddressSanitizer ends the program on a block it cannot give instead of throwing std::bad_alloc";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        calcSettings().table_memory_limit_MB = 1e15;
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        const rlimit limit{used + (rlim_t{256} << 20), used + (rlim_t{256} << 20)};
        setrlimit(RLIMIT_AS, &limit);
        const std::uint64_t mark = Mark();
        const dmsPassport* soil = Soil("plane(N, 2000 [m], 1000 [m], T)").first;
        bool named = false;
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = mark; i < entries.size(); ++i)
            named = named || toUtf8(entries[i].text)
                                     .find("Для сетки грунта < S" + std::to_string(count_) + " > не хватило памяти") !=
                                 std::string::npos;
        std::_Exit(soil == nullptr && named ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child did not see the soil named in an allocation failure";
}
