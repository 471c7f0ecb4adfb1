// The parametric sweep on a 1 kg body hung on a spring k along a translational joint under gravity:
// the static deflection at every grid point is z = -m g / k. Also the grid arithmetic, the check of
// the command's parameters, the step folders and the names of the per-step projects.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/multirun/dmsComParametricSweep.h"
#include "base/PathSettings.h"
#include "base/VisualSettings.h"
#include "model/commands/RunServices.h"
#include "model/core/ParameterVariation.h"
#include "model/writer/ModelTextWriter.h"
#include "project/ActiveProjectFile.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr double kG = 9.80665;

// A slider of mass "mass" on a translational joint along z, hung from the ground by a spring "k"
// unstretched at z = 0; z is its displacement along z.
const char* const kHangingMass = "scalar mass = 1 [kg];\n"
                                 "scalar k = 1000 [N/m];\n"
                                 "body base = body();\n"
                                 "body slider = body();\n"
                                 "point anchor = point(0 [m], 0 [m], 1 [m]);\n"
                                 "point centre = point(0 [m], 0 [m], 0 [m]);\n"
                                 "point origin = point(0 [m], 0 [m], 0 [m]);\n"
                                 "vector ez = vector(0, 0, 1);\n"
                                 "body base < (anchor, origin, ez);\n"
                                 "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                                 "MIP m = massNode(cm, mass, inertia);\n"
                                 "body slider < (centre, cm, m);\n"
                                 "joint slide = translational(base, slider, centre, ez);\n"
                                 "force s = spring(base, anchor, slider, centre, k, s0 = 1 [m]);\n"
                                 "vector down = vector(0, 0, -1);\n"
                                 "gravity earth = parallel(down);\n"
                                 "set ground = base;\n"
                                 "sensor z = bodyDisplacement(base, origin, ez, slider, centre);\n";

// Mass from 1 kg by 1 kg in 2 points, k from 1000 N/m by 1000 N/m in 3 points.
const char* const kSweep = "scalar m0 = 1 [kg];\nscalar dm = 1 [kg];\nscalar nm = 2;\n"
                           "scalar k0 = 1000 [N/m];\nscalar dk = 1000 [N/m];\nscalar nk = 3;\n"
                           "list varied = list(mass, k);\nlist starts = list(m0, k0);\n"
                           "list steps = list(dm, dk);\nlist counts = list(nm, nk);\nlist outs = list(z);\n"
                           "command Sweep1 = parametricSweep(varied, starts, steps, counts, outs, "
                           "comStaticEquilibrium);\n";

std::string& ProjectFile()
{
    static std::string file;
    return file;
}

// Asks the series to stop after a given number of finished steps.
struct StopAfter : RunServices {
    int remaining = 1000;
    bool SeriesStopRequested(bool) override { return --remaining < 0; }
};

class ParametricSweep : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        fs::create_directories(tmp.path() / "project");
        ProjectFile() = (tmp.path() / "project" / "model.mlr").string();
        mekvora::test::writeFile(ProjectFile(), "");
        SetActiveProjectFileSource(+[] { return ProjectFile(); });
        SetRunServices(&services);
    }
    void TearDown() override
    {
        SetRunServices(nullptr);
        VisualSettings::instance().write_complex_command = false;
        PathSettings::instance().complex_command_file.clear();
        if (store && store->runDriver)
            store->ReleaseModel();
        SetActiveProjectFileSource(nullptr);
        CommandTest::TearDown();
    }

    dmsComParametricSweep* Load(const std::string& extra = kSweep)
    {
        EXPECT_EQ(Read(std::string(kHangingMass) + extra), 0) << Last();
        return dynamic_cast<dmsComParametricSweep*>(store->FindByName("Sweep1"));
    }
    std::string Written() const
    {
        const fs::path file = tmp.path() / "project" / "Sweep1.tbl";
        return fs::exists(file) ? toUtf8(mekvora::test::readFile(file)) : std::string();
    }
    static int CountOf(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    static bool LoggedCode(int group, int code)
    {
        for (const auto& entry : MessageLog::instance().entries())
            if (entry.group == group && entry.code == code)
                return true;
        return false;
    }

    void Fresh()
    {
        TearDown();
        SetUp();
    }

    mekvora::test::TempDir tmp;
    StopAfter services;
};

TEST(SweepGrid, PointCountsAxesAndGridOrder)
{
    struct Count {
        double value;
        std::uint64_t points;
    };
    for (const Count& c : {Count{2, 2}, Count{1.99999999, 2}, Count{3.7, 3}, Count{5.000000004, 5}, Count{1, 1},
                           Count{1e300, ~std::uint64_t{0}}}) {
        EXPECT_EQ(sweep::PointCount(c.value), c.points) << c.value;
    }
    // S, S + D/4, S + D/2, S + 3D/4, S + D; a negative increment sweeps downwards.
    const std::vector<double> five = sweep::AxisValues(2, 8, 5);
    const std::vector<double> expectFive{2, 4, 6, 8, 10};
    EXPECT_EQ(five, expectFive);
    const std::vector<double> down = sweep::AxisValues(1, -0.5, 3);
    const std::vector<double> expectDown{1, 0.75, 0.5};
    EXPECT_EQ(down, expectDown);
    EXPECT_TRUE(sweep::AxisValues(1, 1, 1).empty());

    const auto grid = sweep::Grid({{1, 2}, {10, 20, 30}});
    const std::vector<std::vector<double>> expectGrid{{1, 10}, {1, 20}, {1, 30}, {2, 10}, {2, 20}, {2, 30}};
    EXPECT_EQ(grid, expectGrid);

    EXPECT_EQ(sweep::StepProjectName(3, {"Body.m", "Spring.k"}, {2, 150}), "3.Body.m=2.000000;Spring.k=150.000000.mpp");
}

TEST_F(ParametricSweep, SixRunsInGridOrderEachAtItsStaticDeflection)
{
    dmsComParametricSweep* sweep = Load();
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    EXPECT_FALSE(sweep->HasResults());
    ASSERT_TRUE(sweep->Execute()) << Last();

    const std::vector<std::vector<double>> expectGrid{{1, 1000}, {1, 1500}, {1, 2000}, {2, 1000}, {2, 1500}, {2, 2000}};
    ASSERT_EQ(sweep->grid, expectGrid);
    ASSERT_EQ(sweep->finalOutputs.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        ASSERT_EQ(sweep->finalOutputs[i].size(), 1u);
        EXPECT_NEAR(sweep->finalOutputs[i][0], -expectGrid[i][0] * kG / expectGrid[i][1], 1e-7) << i;
    }
    EXPECT_TRUE(sweep->HasResults());
    EXPECT_EQ(sweep->currentStep, 6u);
    // The restoring is announced after the last step.
    EXPECT_TRUE(LoggedCode(2, 113));

    // The scalars have their old values and entered texts again.
    auto* mass = dynamic_cast<dmsScalar*>(store->FindByName("mass"));
    auto* k = dynamic_cast<dmsScalar*>(store->FindByName("k"));
    ASSERT_TRUE(mass && k);
    EXPECT_DOUBLE_EQ(mass->CurrentScalarValue(), 1.0);
    EXPECT_DOUBLE_EQ(k->CurrentScalarValue(), 1000.0);
    EXPECT_EQ(dynamic_cast<const dmsValue*>(k->GetParam(0))->Text(), "1000 [N/m]");

    // The table: head, 1 + 2 + 1 columns, one row per point with the values in the entered units.
    const std::string table = Written();
    EXPECT_NE(table.find("// Параметрический анализ\r\n// Проект:" + ProjectFile() +
                         "\r\n// Количество варьируемых параметров: 2\r\n4\r\nНомерИтерации []\r\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("[kg]\r\n"), std::string::npos) << table;
    EXPECT_NE(table.find("[N/m]\r\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\r\nz [m]\r\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\r\n5\t2.000000\t1500.000000\t-0.013076\t\r\n"), std::string::npos) << table;
    EXPECT_EQ(CountOf(table, "\t\r\n"), 6) << table;
}

TEST_F(ParametricSweep, StopAfterThreeStepsKeepsThemAndRestoresTheScalars)
{
    dmsComParametricSweep* sweep = Load();
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    services.remaining = 3;  // the request is seen after the fourth step's run
    EXPECT_TRUE(sweep->Execute()) << Last();
    EXPECT_EQ(sweep->finalOutputs.size(), 3u);
    EXPECT_FALSE(sweep->HasResults());
    EXPECT_TRUE(LoggedCode(2, 114));
    EXPECT_EQ(CountOf(Written(), "\t\r\n"), 3);
    auto* mass = dynamic_cast<dmsScalar*>(store->FindByName("mass"));
    ASSERT_NE(mass, nullptr);
    EXPECT_DOUBLE_EQ(mass->CurrentScalarValue(), 1.0);
    EXPECT_EQ(dynamic_cast<const dmsValue*>(mass->GetParam(0))->Text(), "1 [kg]");
}

// A step whose model cannot be prepared (the mass 0 of the second of the points 1, 0 and -1 kg) ends the
// sweep there: the step before it is kept and written, the run reports the failure, the mass is restored.
TEST_F(ParametricSweep, AFailedStepEndsTheSweepWithTheStepsBeforeIt)
{
    dmsComParametricSweep* sweep = Load("scalar m0 = 1 [kg];\nscalar dm = -2 [kg];\nscalar nm = 3;\n"
                                        "command Sweep1 = parametricSweep(list(mass), list(m0), list(dm), list(nm), "
                                        "list(z), comStaticEquilibrium);\n");
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    EXPECT_FALSE(sweep->Execute());
    EXPECT_TRUE(LoggedCode(2, 114));
    ASSERT_EQ(sweep->finalOutputs.size(), 1u);
    EXPECT_NEAR(sweep->finalOutputs[0][0], -kG / 1000, 1e-9);
    EXPECT_FALSE(sweep->HasResults());
    const std::string table = Written();
    EXPECT_EQ(CountOf(table, "\t\r\n"), 1) << table;
    EXPECT_NE(table.find("\r\n1\t1.000000\t-0.009807\t\r\n"), std::string::npos) << table;
    auto* mass = dynamic_cast<dmsScalar*>(store->FindByName("mass"));
    ASSERT_NE(mass, nullptr);
    EXPECT_DOUBLE_EQ(mass->CurrentScalarValue(), 1.0);
    EXPECT_EQ(dynamic_cast<const dmsValue*>(mass->GetParam(0))->Text(), "1 [kg]");
}

TEST_F(ParametricSweep, ASecondRunTakesTheNextFreeStepFolder)
{
    dmsComParametricSweep* sweep = Load();
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    VisualSettings::instance().write_complex_command = true;
    PathSettings::instance().complex_command_file = (tmp.path() / "steps").string();
    ASSERT_TRUE(sweep->Execute()) << Last();
    ASSERT_TRUE(sweep->Execute()) << Last();
    EXPECT_FALSE(sweep->stepFolder.has_value());
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(tmp.path() / "steps"))
        folders.push_back(entry.path().filename().string());
    ASSERT_EQ(folders.size(), 2u);
    const std::string first = folders[0].size() < folders[1].size() ? folders[0] : folders[1];
    const std::string second = folders[0].size() < folders[1].size() ? folders[1] : folders[0];
    EXPECT_EQ(second, first + " (2)");
}

TEST_F(ParametricSweep, CheckRefusesBadParameters)
{
    struct Case {
        const char* text;
        int code;
    };
    const Case cases[] = {
        // Fewer start values than varied scalars.
        {"scalar m0 = 1 [kg];\nscalar dm = 1 [kg];\nscalar nm = 2;\nlist varied = list(mass, k);\n"
         "list starts = list(m0);\nlist steps = list(dm, dm);\nlist counts = list(nm, nm);\nlist outs = list(z);\n",
         129},
        // Fewer increments than varied scalars.
        {"scalar m0 = 1 [kg];\nscalar dm = 1 [kg];\nscalar nm = 2;\nlist varied = list(mass, k);\n"
         "list starts = list(m0, m0);\nlist steps = list(dm);\nlist counts = list(nm, nm);\nlist outs = list(z);\n",
         26},
        // Fewer point counts than varied scalars.
        {"scalar m0 = 1 [kg];\nscalar dm = 1 [kg];\nscalar nm = 2;\nlist varied = list(mass, k);\n"
         "list starts = list(m0, m0);\nlist steps = list(dm, dm);\nlist counts = list(nm);\nlist outs = list(z);\n",
         29},
        // A first value in another unit than the scalar's.
        {"scalar m0 = 1 [m];\nscalar dm = 1 [kg];\nscalar nm = 2;\nlist varied = list(mass);\n"
         "list starts = list(m0);\nlist steps = list(dm);\nlist counts = list(nm);\nlist outs = list(z);\n",
         130},
        // A varied scalar given by an expression.
        {"scalar twice = k * 2;\nscalar m0 = 1 [N/m];\nscalar dm = 1 [N/m];\nscalar nm = 2;\n"
         "list varied = list(twice);\nlist starts = list(m0);\nlist steps = list(dm);\nlist counts = list(nm);\n"
         "list outs = list(z);\n",
         40},
        // An increment in another unit than the scalar's.
        {"scalar m0 = 1 [kg];\nscalar dm = 1 [m];\nscalar nm = 2;\nlist varied = list(mass);\n"
         "list starts = list(m0);\nlist steps = list(dm);\nlist counts = list(nm);\nlist outs = list(z);\n",
         27},
        // A point count with a unit.
        {"scalar m0 = 1 [kg];\nscalar dm = 1 [kg];\nscalar nm = 2 [kg];\nlist varied = list(mass);\n"
         "list starts = list(m0);\nlist steps = list(dm);\nlist counts = list(nm);\nlist outs = list(z);\n",
         28},
        // A single point.
        {"scalar m0 = 1 [kg];\nscalar dm = 1 [kg];\nscalar nm = 1.9999;\nlist varied = list(mass);\n"
         "list starts = list(m0);\nlist steps = list(dm);\nlist counts = list(nm);\nlist outs = list(z);\n",
         32},
        // A mistyped point count: a grid of 1e10 points would be built in full before the first run.
        {"scalar m0 = 1 [kg];\nscalar dm = 1 [kg];\nscalar nm = 1e10;\nlist varied = list(mass);\n"
         "list starts = list(m0);\nlist steps = list(dm);\nlist counts = list(nm);\nlist outs = list(z);\n",
         12},
        // Two axes of 1001 and 1000 points: 1,001,000 points, above the limit of a million.
        {"scalar m0 = 1 [kg];\nscalar dm = 1 [kg];\nscalar k0 = 1 [N/m];\nscalar nm = 1001;\nscalar nk = 1000;\n"
         "list varied = list(mass, k);\nlist starts = list(m0, k0);\nlist steps = list(dm, k0);\n"
         "list counts = list(nm, nk);\nlist outs = list(z);\n",
         12},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        const std::string text =
            std::string(kHangingMass) + c.text +
            "command Sweep1 = parametricSweep(varied, starts, steps, counts, outs, comStaticEquilibrium);\n";
        Read(text);
        auto* sweep = dynamic_cast<dmsComParametricSweep*>(store->FindByName("Sweep1"));
        if (sweep) {
            EXPECT_FALSE(sweep->Verify()) << c.code;
        }
        EXPECT_TRUE(LoggedCode(37, c.code)) << c.code << " " << Last();
    }
}

// A grid of exactly a million points (1000 × 1000) passes the check; the message of a larger one names the limit.
TEST_F(ParametricSweep, AGridOfAMillionPointsIsTheLargestAccepted)
{
    const std::string head = std::string(kHangingMass) +
                             "scalar m0 = 1 [kg];\nscalar k0 = 1 [N/m];\nlist varied = list(mass, k);\n"
                             "list starts = list(m0, k0);\nlist steps = list(m0, k0);\nlist outs = list(z);\n";
    ASSERT_EQ(Read(head + "command Sweep1 = parametricSweep(varied, starts, steps, list(1000, 1000), outs, "
                          "comStaticEquilibrium);\n"),
              0)
        << Last();
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(store->FindByName("Sweep1"));
    ASSERT_NE(sweep, nullptr);
    EXPECT_TRUE(sweep->Verify()) << Last();
    TearDown();
    SetUp();
    EXPECT_NE(Read(head + "command Sweep1 = parametricSweep(varied, starts, steps, list(1000, 1e300), outs, "
                          "comStaticEquilibrium);\n"),
              0);
    EXPECT_NE(Last().find("E: В команде < Sweep1 > число точек сетки превышает допустимое значение 1000000"),
              std::string::npos)
        << Last();
}

// The results stay current only until the model changes: setting k = 5000 N/m (the model prepared anew, as
// applying a value does) and releasing the model each end them.
TEST_F(ParametricSweep, AChangeOfTheModelEndsTheCurrencyOfTheResults)
{
    for (const bool release : {false, true}) {
        Fresh();
        dmsComParametricSweep* sweep = Load();
        ASSERT_NE(sweep, nullptr);
        ASSERT_TRUE(sweep->Verify()) << Last();
        ASSERT_TRUE(sweep->Execute()) << Last();
        ASSERT_TRUE(sweep->HasResults());
        if (release) {
            ASSERT_TRUE(store->IsFixed());
            store->ReleaseModel();
        } else {
            const std::vector<dmsPassport*> varied{store->FindByName("k")};
            ApplyVariedValues(varied, {5000.0}, false);
        }
        EXPECT_FALSE(sweep->HasResults()) << release;
        EXPECT_EQ(sweep->finalOutputs.size(), 6u) << release;
    }
}

TEST_F(ParametricSweep, ASweepCannotRunInsideAnother)
{
    Read(std::string(kHangingMass) + kSweep +
         "command Sweep2 = parametricSweep(varied, starts, steps, counts, outs, Sweep1);\n");
    if (auto* outer = dynamic_cast<dmsComParametricSweep*>(store->FindByName("Sweep2"))) {
        EXPECT_FALSE(outer->Verify());
    }
    EXPECT_TRUE(LoggedCode(37, 21)) << Last();
}

}  // namespace

namespace {

// The sweep, a design variable and a constraint are written back as they were read, and the text
// written reads again into a sweep that passes its check.
TEST_F(ParametricSweep, WrittenModelTextReadsAgain)
{
    const std::string extra = std::string(kSweep) +
                              "scalar lo = 500 [N/m];\nscalar sc = 1;\n"
                              "variable dv = designVariable(k, k0, sc, lowerBound = lo);\n"
                              "scalar zmax = 0 [m];\nconstraint c = constraint(z, upperBound = zmax);\n";
    ASSERT_NE(Load(extra), nullptr);
    modeltext::InstallModelTextWriter();
    std::string text;
    ASSERT_TRUE(modeltext::WriteModelText(text, *root, false));
    const std::string utf8 = toUtf8(text);
    for (const char* statement : {"parametricSweep(varied, starts, steps, counts, outs, comStaticEquilibrium)",
                                  "designVariable(k, k0, sc, lowerBound = lo)", "constraint(z, upperBound = zmax)"}) {
        EXPECT_NE(utf8.find(statement), std::string::npos) << statement << "\n" << utf8;
    }
    Fresh();
    ASSERT_EQ(Read(text), 0) << Last() << "\n" << utf8;
    auto* again = dynamic_cast<dmsComParametricSweep*>(store->FindByName("Sweep1"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->Verify()) << Last();
}

}  // namespace
