// With "write_complex_command" on, a parametric sweep or a Monte Carlo series leaves one packed
// project per run in a folder of its own, through the project manager: the model as it stood for that
// run, which opens again, and the run's results. With the setting off it leaves none.
#include <cmath>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "analysis/multirun/dmsComMonteCarlo.h"
#include "analysis/multirun/dmsComParametricSweep.h"
#include "base/TextCodec.h"
#include "model/writer/ModelTextWriter.h"
#include "project/ProjectDirectory.h"
#include "project/ResultsHistory.h"
#include "project/StepProjectFile.h"
#include "shell/ShellRunServices.h"
#include "shell/vdManager_5s.h"
#include "tests/analysis/multirun/SeriesFixture.h"

namespace fs = std::filesystem;

namespace seriestest {
namespace {

// Mass from 1 kg by 1 kg in 2 points, k from 1000 N/m by 1000 N/m in 3 points.
const char* const kSweep = "scalar m0 = 1 [kg];\nscalar dm = 1 [kg];\nscalar nm = 2;\n"
                           "scalar k0 = 1000 [N/m];\nscalar dk = 1000 [N/m];\nscalar nk = 3;\n"
                           "list varied = list(mass, k);\nlist starts = list(m0, k0);\n"
                           "list steps = list(dm, dk);\nlist counts = list(nm, nk);\nlist outs = list(z);\n"
                           "command Sweep1 = parametricSweep(varied, starts, steps, counts, outs, "
                           "comStaticEquilibrium);\n";

const char* const kSeries = "scalar kLo = 500 [N/m];\nscalar kHi = 1500 [N/m];\ncom_mcarlo rk = uniform(k, kLo, kHi);\n"
                            "scalar runs = 3;\nstring name = \"series.mcr\";\n"
                            "command MC1 = MonteCarlo(runs, list(rk), list(z), name, comStaticEquilibrium);\n";

std::string Fixed(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// What one step project holds: the model text its information names, and whether results are stored.
struct StoredStep {
    bool opened = false;
    std::string mainFile;
    std::string modelText;
    bool hasResults = false;
};

StoredStep OpenStep(const fs::path& file)
{
    StoredStep step;
    ProjectDirectory directory;
    if (!directory.Open(fromUtf8(file.string()), 1) || directory.folderNames.empty())
        return step;
    ProjectFolder* folder = directory.GetFolder(*directory.folderNames.begin());
    const auto main = folder ? folder->ReadProjectInfo() : std::nullopt;
    if (!main || !folder->Contains(*main))
        return step;
    step.opened = true;
    step.mainFile = *main;
    const ByteVector bytes = folder->Read(*main);
    step.modelText.assign(bytes.begin(), bytes.end());
    step.hasResults = folder->ReadResultsInfo().has_value();
    directory.Close(false);
    return step;
}

std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::set<std::string> ProjectsUnder(const fs::path& root)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().extension() == ".mpp")
            names.insert(entry.path().string());
    return names;
}

class StepProjects : public SeriesTest {
protected:
    static void SetUpTestSuite()
    {
        SeriesTest::SetUpTestSuite();
        modeltext::InstallModelTextWriter();
    }
    void SetUp() override
    {
        SeriesTest::SetUp();
        VisualSettings::instance().write_cache = true;
        manager = std::make_unique<vdManager_5s>();
        manager->SetStore(store.get());
        manager->SetProjectFileName(ProjectFile());
        manager->MakeCurrent();
        manager->batchMode = true;
        SetRunServices(&shellServices);
        steps = tmp.path() / "steps";
        PathSettings::instance().complex_command_file = steps.string();
    }
    void TearDown() override
    {
        if (store && store->IsFixed())
            manager->EndCalculation();
        manager.reset();
        SeriesTest::TearDown();
    }

    // The value a scalar takes when the stored model text is read into a fresh store.
    double StoredValue(const std::string& modelText, const char* scalar)
    {
        double value = std::nan("");
        {
            auto fresh = std::make_unique<dmsObjectStore>();
            fresh->MakeCurrent();
            auto* model = new assembly2();
            fresh->SetRoot(model);
            model->EnsureModelNameTable();
            fresh->objectList.Append(model);
            saSFile source(modelText);
            try {
                dmsTF reader;
                reader.ReadModel(source, model);
                if (auto* found = dynamic_cast<dmsScalar*>(fresh->FindByName(scalar)))
                    value = found->CurrentScalarValue();
            } catch (...) {
            }
            fresh.reset();
        }
        store->MakeCurrent();
        return value;
    }

    std::unique_ptr<vdManager_5s> manager;
    ShellRunServices shellServices{[](const dmsCommand&) { return -1; }};
    fs::path steps;
};

// Six grid points in grid order (mass slowest), each kept as "k.mass=…;k=….mpp" holding the model with
// that point's values, and a second sweep writes beside the first, never over it.
TEST_F(StepProjects, EverySweepPointIsAProjectThatOpensAgain)
{
    ASSERT_TRUE(Load(kSweep));
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(Find("Sweep1"));
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    VisualSettings::instance().write_complex_command = true;
    ASSERT_TRUE(sweep->Execute()) << Last();
    EXPECT_FALSE(CurrentStepProjectFileSource());
    EXPECT_FALSE(manager->pointFileName.has_value());

    struct Point {
        double mass, k;
    };
    const Point grid[] = {{1, 1000}, {1, 1500}, {1, 2000}, {2, 1000}, {2, 1500}, {2, 2000}};
    std::set<std::string> expected;
    for (std::size_t n = 0; n < 6; ++n) {
        expected.insert(std::to_string(n + 1) + ".mass=" + Fixed(grid[n].mass) + ";k=" + Fixed(grid[n].k) + ".mpp");
    }
    EXPECT_EQ(FilesIn(steps / "Sweep1"), expected);
    for (std::size_t n = 0; n < 6; ++n) {
        const std::string name =
            std::to_string(n + 1) + ".mass=" + Fixed(grid[n].mass) + ";k=" + Fixed(grid[n].k) + ".mpp";
        const StoredStep step = OpenStep(steps / "Sweep1" / name);
        ASSERT_TRUE(step.opened) << name;
        EXPECT_EQ(step.mainFile, "unsaved.mlr");
        EXPECT_TRUE(step.hasResults) << name;
        EXPECT_DOUBLE_EQ(StoredValue(step.modelText, "mass"), grid[n].mass) << name;
        EXPECT_DOUBLE_EQ(StoredValue(step.modelText, "k"), grid[n].k) << name;
    }
    // The finals are the static deflections, as without step projects.
    ASSERT_EQ(sweep->finalOutputs.size(), 6u);
    for (std::size_t n = 0; n < 6; ++n) {
        EXPECT_NEAR(sweep->finalOutputs[n][0], -grid[n].mass * kG / grid[n].k, 1e-7) << n;
    }
    // The model is back at its own values; the project's own recording goes on.
    EXPECT_DOUBLE_EQ(ScalarNamed("k")->CurrentScalarValue(), 1000);

    ASSERT_TRUE(sweep->Execute()) << Last();
    EXPECT_EQ(FilesIn(steps / "Sweep1"), expected);
    EXPECT_EQ(FilesIn(steps / "Sweep1 (2)"), expected);
}

// A point's run that starts again from the starting position drops the results of the point's own project, never
// those of the project the sweep runs in: they are set aside while the point records, and come back after it.
TEST_F(StepProjects, AStartingLineInAPointsRunLeavesTheProjectsOwnResults)
{
    const std::string text =
        std::string("scalar m0 = 1 [kg];\nscalar dm = 1 [kg];\nscalar nm = 2;\n"
                    "list varied = list(mass);\nlist starts = list(m0);\nlist steps = list(dm);\n"
                    "list counts = list(nm);\nlist outs = list(z);\n"
                    "command seq = sequence(list(comStartingLine, comStaticEquilibrium));\n"
                    "command Sweep1 = parametricSweep(varied, starts, steps, counts, outs, seq);\n");
    ASSERT_TRUE(Load(text));
    auto* statics = dynamic_cast<dmsCommand*>(Find("comStaticEquilibrium"));
    ASSERT_NE(statics, nullptr);
    ASSERT_TRUE(manager->PrepareCalculation()) << Last();
    ASSERT_TRUE(statics->Execute()) << Last();
    ASSERT_NE(manager->History(), nullptr);
    const std::uint64_t own = manager->History()->FrameCount();
    ASSERT_GE(own, 1u);
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(Find("Sweep1"));
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    VisualSettings::instance().write_complex_command = true;
    ASSERT_TRUE(sweep->Execute()) << Last();
    EXPECT_EQ(FilesIn(steps / "Sweep1").size(), 2u);
    ASSERT_NE(manager->History(), nullptr);
    EXPECT_EQ(manager->History()->FrameCount(), own);
}

// The folder setting is an 8-bit text (Windows-1251): under a folder with a Cyrillic name the step folders
// are made there, one beside the other, and hold the step projects.
TEST_F(StepProjects, StepFoldersUnderAFolderWithACyrillicName)
{
    const fs::path root = tmp.path() / "Серии";
    PathSettings::instance().complex_command_file = fromUtf8(root.string());
    ASSERT_TRUE(Load(kSweep));
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(Find("Sweep1"));
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    VisualSettings::instance().write_complex_command = true;
    ASSERT_TRUE(sweep->Execute()) << Last();
    ASSERT_TRUE(sweep->Execute()) << Last();
    EXPECT_TRUE(fs::is_directory(root / "Sweep1"));
    EXPECT_TRUE(fs::is_directory(root / "Sweep1 (2)"));
    EXPECT_EQ(FilesIn(root / "Sweep1").size(), 6u);
    EXPECT_EQ(FilesIn(root / "Sweep1 (2)").size(), 6u);
    const std::string first = "1.mass=" + Fixed(1) + ";k=" + Fixed(1000) + ".mpp";
    EXPECT_TRUE(OpenStep(root / "Sweep1" / first).opened);
}

TEST_F(StepProjects, WithTheSettingOffNoProjectIsWritten)
{
    ASSERT_TRUE(Load(kSweep));
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(Find("Sweep1"));
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    VisualSettings::instance().write_complex_command = false;
    ASSERT_TRUE(sweep->Execute()) << Last();
    EXPECT_EQ(sweep->finalOutputs.size(), 6u);
    EXPECT_FALSE(fs::exists(steps));
    EXPECT_TRUE(ProjectsUnder(tmp.path()).empty());
    // The runs recorded into the project's own cache instead.
    EXPECT_NE(manager->History(), nullptr);
}

// Without results recording a run records nothing, so no step project is written either.
TEST_F(StepProjects, WithoutRecordingTheStepFolderStaysEmpty)
{
    ASSERT_TRUE(Load(kSweep));
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(Find("Sweep1"));
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    VisualSettings::instance().write_complex_command = true;
    VisualSettings::instance().write_cache = false;
    const bool done = sweep->Execute();
    VisualSettings::instance().write_cache = true;
    ASSERT_TRUE(done) << Last();
    EXPECT_EQ(sweep->finalOutputs.size(), 6u);
    EXPECT_TRUE(fs::is_directory(steps / "Sweep1"));
    EXPECT_TRUE(ProjectsUnder(tmp.path()).empty());
    EXPECT_FALSE(manager->pointFileName.has_value());
}

// Each run of a series is kept under its number and its drawn value, and holds the model with it.
TEST_F(StepProjects, EveryMonteCarloRunIsAProject)
{
    ASSERT_TRUE(Load(kSeries));
    auto* mc = dynamic_cast<dmsComMonteCarlo*>(Find("MC1"));
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(mc->Verify()) << Last();
    VisualSettings::instance().write_complex_command = true;
    ASSERT_TRUE(mc->Execute()) << Last();
    ASSERT_EQ(mc->inputRows.size(), 3u);
    const std::set<std::string> files = FilesIn(steps / "MC1");
    EXPECT_EQ(files.size(), 3u);
    for (std::size_t n = 0; n < 3; ++n) {
        const double k = mc->inputRows[n][0];
        EXPECT_GE(k, 500);
        EXPECT_LE(k, 1500);
        const std::string name = std::to_string(n + 1) + ".k=" + Fixed(k) + ".mpp";
        ASSERT_TRUE(files.count(name)) << name;
        const StoredStep step = OpenStep(steps / "MC1" / name);
        ASSERT_TRUE(step.opened) << name;
        // The model text keeps the value as written, to the digits of its text.
        EXPECT_NEAR(StoredValue(step.modelText, "k"), k, 1e-9 * k) << name;
    }
}

// A chosen run is kept under its own number in the full series, with the value it draws there.
TEST_F(StepProjects, AChosenRunKeepsItsProjectUnderItsNumber)
{
    ASSERT_TRUE(Load(std::string(kSeries) + "scalar three = 3;\n"
                                            "command MC2 = MonteCarlo(runs, list(rk), list(z), name, "
                                            "comStaticEquilibrium, calculations = list(three));\n"));
    auto* mc = dynamic_cast<dmsComMonteCarlo*>(Find("MC2"));
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(mc->Verify()) << Last();
    VisualSettings::instance().write_complex_command = true;
    ASSERT_TRUE(mc->Execute()) << Last();
    ASSERT_EQ(mc->inputRows.size(), 1u);
    EXPECT_EQ(FilesIn(steps / "MC2"), (std::set<std::string>{"3.k=" + Fixed(mc->inputRows[0][0]) + ".mpp"}));
}

// The trajectories of a sweep over k = 1000, 1500, 2000 N/m: every grid point keeps the frames of its own run only,
// from the run's start to its end, with the output's values of that run (z(t) = -m g / k (1 - cos(t sqrt(k / m))) from
// rest).
TEST_F(StepProjects, EachPointKeepsTheTrajectoryOfItsOwnRun)
{
    ASSERT_TRUE(Load("scalar k0 = 1000 [N/m];\nscalar dk = 1000 [N/m];\nscalar nk = 3;\n"
                     "command dyn = constRK4(0.1 [s], 0.0005 [s]);\n"
                     "command Sweep1 = parametricSweep(list(k), list(k0), list(dk), list(nk), list(z), dyn);\n"));
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(Find("Sweep1"));
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    ASSERT_TRUE(sweep->Execute()) << Last();
    ASSERT_TRUE(sweep->HasTrajectories());
    ASSERT_EQ(sweep->frameTimes.size(), 3u);
    for (std::size_t n = 0; n < 3; ++n) {
        const double k = 1000.0 + 500.0 * static_cast<double>(n);
        const std::vector<double>& times = sweep->frameTimes[n];
        ASSERT_EQ(sweep->trajectories[n].size(), 1u);
        const std::vector<double>& z = sweep->trajectories[n][0];
        ASSERT_EQ(z.size(), times.size());
        ASSERT_FALSE(times.empty());
        EXPECT_NEAR(times.front(), 0, 1e-12) << n;
        EXPECT_NEAR(times.back(), 0.1, 1e-9) << n;
        for (std::size_t i = 1; i < times.size(); ++i)
            ASSERT_GT(times[i], times[i - 1] - 1e-12) << n << " " << i;
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(z[i], -kG / k * (1 - std::cos(times[i] * std::sqrt(k))), 1e-6) << n << " " << times[i];
    }
}

// Two outputs written in place, so both unnamed: the slider's height z(t) = -m g / k (1 - cos(t sqrt(k / m))) and
// its height below the anchor 1 m up, z(t) - 1 m. Each point's trajectories are those of its own two outputs.
TEST_F(StepProjects, OutputsWrittenInPlaceKeepTheirOwnTrajectories)
{
    ASSERT_TRUE(Load("scalar k0 = 1000 [N/m];\nscalar dk = 1000 [N/m];\nscalar nk = 2;\n"
                     "command dyn = constRK4(0.1 [s], 0.0005 [s]);\n"
                     "command Sweep1 = parametricSweep(list(k), list(k0), list(dk), list(nk), "
                     "list(bodyDisplacement(base, origin, ez, slider, centre), "
                     "bodyDisplacement(base, anchor, ez, slider, centre)), dyn);\n"));
    auto* sweep = dynamic_cast<dmsComParametricSweep*>(Find("Sweep1"));
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->Verify()) << Last();
    ASSERT_TRUE(sweep->Execute()) << Last();
    ASSERT_TRUE(sweep->HasTrajectories());
    for (std::size_t n = 0; n < 2; ++n) {
        const double k = 1000.0 + 1000.0 * static_cast<double>(n);
        const std::vector<double>& times = sweep->frameTimes[n];
        ASSERT_EQ(sweep->trajectories[n].size(), 2u);
        ASSERT_EQ(sweep->trajectories[n][0].size(), times.size());
        ASSERT_EQ(sweep->trajectories[n][1].size(), times.size());
        ASSERT_GT(times.size(), 100u);
        for (std::size_t i = 0; i < times.size(); ++i) {
            const double z = -kG / k * (1 - std::cos(times[i] * std::sqrt(k)));
            EXPECT_NEAR(sweep->trajectories[n][0][i], z, 1e-6) << n << " " << times[i];
            EXPECT_NEAR(sweep->trajectories[n][1][i], z - 1, 1e-6) << n << " " << times[i];
        }
    }
}

}  // namespace
}  // namespace seriestest
