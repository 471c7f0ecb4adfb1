/*
 * Reads the example models under Libs/ProjectExamples with dmsTF into the fixture's root. One test
 * takes the .mlr files found on disk and checks that each gives a model name and formal
 * parameters; the other opens two fixed files and looks up objects by name. Both loop inside a
 * single test body, so they call SetUp() again before each model.
 */
#include "ReaderFixture.h"

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

using ShippedExamples = ReaderTest;

std::vector<std::filesystem::path> ExampleModels()
{
    namespace fs = std::filesystem;
    const fs::path folder = mekvora::test::dataDir().parent_path().parent_path() / "Libs" / "ProjectExamples";
    std::vector<fs::path> models;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".mlr")
            models.push_back(entry.path());
    return models;
}

// Every model a user may open from the examples must read as shipped.
TEST_F(ShippedExamples, EveryModelReadsWithoutErrors)
{
    const auto models = ExampleModels();
    // Without this floor an empty folder would pass, since the loop below would check nothing.
    ASSERT_GE(models.size(), 2u);
    for (const auto& file : models) {
        SetUp();
        saMapFile source(file.string());
        try {
            dmsTF reader;
            reader.ReadModel(source, root);
        } catch (const dmsErrorTF& e) {
            ADD_FAILURE() << file << ": code " << e.code << " at " << e.line << ":" << e.column;
            // The failure is only recorded, so the remaining models are still read; the checks on
            // root are skipped for this one.
            continue;
        }
        EXPECT_FALSE(root->modelName.empty()) << file;
        EXPECT_FALSE(root->FormalParameters().empty()) << file;
    }
}

TEST_F(ShippedExamples, ModelsHoldTheirDescribedQuantities)
{
    const struct {
        const char* file;
        std::vector<const char*> names;
    } cases[] = {
        {"Pendulum/Pendulum/Pendulum.mlr", {"l", "m", "g", "phi0", "T0", "torque", "inputs"}},
        {"CrankSlider/CrankSlider/CrankSlider.mlr", {"r", "lRod", "mSlider", "omega", "xSlider", "stroke"}},
    };
    const auto folder = mekvora::test::dataDir().parent_path().parent_path() / "Libs" / "ProjectExamples";
    for (const auto& c : cases) {
        SetUp();
        saMapFile source((folder / c.file).string());
        dmsTF reader;
        // Unlike the scan above, one unreadable file ends this test.
        ASSERT_NO_THROW(reader.ReadModel(source, root)) << c.file;
        for (const char* name : c.names)
            EXPECT_NE(Find(name), nullptr) << c.file << ": " << name;
    }
}

}  // namespace
