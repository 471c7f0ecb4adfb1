// Generated-model sensors over the real wrappers and test libraries: where a library may be loaded from
// (the model's folder, by canonical path; never elsewhere, never by "..", never while the model is only
// read), and the sensor's output against the closed form x = K·u·(1 - e^-t).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/MessageLog.h"
#include "cosim/libraries/GeneratedLibraries.h"
#include "mechanics/sensors/GeneratedModelSensors.h"
#include "model/core/CalcStamps.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "tests/mechanics/joints/JointFixture.h"
#include "tests/support/TempDir.h"

namespace {

std::string Library(const char* name) { return std::string(COSIM_TEST_LIBRARIES) + "/" + name + ".so"; }

class LibraryPaths : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
        InstallGeneratedLibraryWrappers();
        project = folder.path() / "project";
        outside = folder.path() / "outside";
        std::filesystem::create_directories(project);
        std::filesystem::create_directories(outside);
        for (const char* name : {"sml_model", "sml_marker"}) {
            for (const auto& to : {project, outside})
                std::filesystem::copy_file(Library(name), to / (std::string(name) + ".so"),
                                           std::filesystem::copy_options::overwrite_existing);
        }
        root->sourcePath = (project / "model.mlr").string();
        root->isLoaded = true;
    }
    void TearDown() override
    {
        if (store && store->IsFixed())
            store->ReleaseModel();
        SetSimInstanceFactory(nullptr);
        currentModelTime = 0;
        unsetenv("SML_MARKER");
        JointTest::TearDown();
    }

    // u = 1.5 (a scalar through a sensor), the sensor on the given library with K = 3, step 0.01 s.
    int ReadSensor(const std::string& library)
    {
        return Read("scalar level = 1.5;\nsensor u = outside(level);\nscalar gain = 3;\n"
                    "sensor_array g = simulink(\"" +
                    library + "\", \"u [ ]\", \"y [ ]\", \"K=gain [ ];\", 0.01 [s]);\n");
    }

    bool Logged(int group, int code, const std::string& argument = {}) const
    {
        const auto& entries = MessageLog::instance().entries();
        for (std::uint64_t i = 0; i < entries.size(); ++i)
            if (entries[i].group == group && entries[i].code == code &&
                (argument.empty() || MessageLog::instance().messageText(i, true).find(argument) != std::string::npos))
                return true;
        return false;
    }
    bool LoggedText(const std::string& part) const
    {
        for (std::uint64_t i = 0; i < MessageLog::instance().messageCount(); ++i)
            if (MessageLog::instance().messageText(i, true).find(part) != std::string::npos)
                return true;
        return false;
    }

    mekvora::test::TempDir folder;
    std::filesystem::path project, outside;
};

}  // namespace

TEST_F(LibraryPaths, ALibraryInTheModelFolderLoadsAtFixationAndFollowsTheLaw)
{
    ASSERT_EQ(ReadSensor("sml_model.so"), 0);
    auto* y = dynamic_cast<dmsSensor*>(root->FindChild("g.y"));
    ASSERT_NE(y, nullptr);
    auto* sensor = dynamic_cast<dmsSensorSim1D<methodcode::SIMULINK_DLL>*>(root->FindChild("g"));
    ASSERT_NE(sensor, nullptr);
    EXPECT_FALSE(sensor->Host().dll.get()->IsLoaded());

    ASSERT_TRUE(store->FixModel());
    const std::string canonical = std::filesystem::weakly_canonical(project / "sml_model.so").string();
    EXPECT_EQ(sensor->Host().dll.get()->libraryPath, canonical);
    // The log names the absolute path that was loaded (in the log's own code page, which keeps ASCII).
    EXPECT_TRUE(LoggedText(canonical));
    for (const double t : {0.5, 1.0, 2.0}) {
        currentModelTime = t;
        store->MarkLevelChanged(1);
        double value = 0;
        ASSERT_TRUE(y->CurrentValue(value)) << t;
        EXPECT_NEAR(value, 3.0 * 1.5 * (1.0 - std::exp(-t)), 1e-6) << t;
    }
    store->ReleaseModel();
    EXPECT_FALSE(sensor->Host().dll.get()->IsLoaded());
}

TEST_F(LibraryPaths, LibrariesOutsideTheModelFolderAreRefusedByName)
{
    const std::string elsewhere = (outside / "sml_model.so").string();
    const std::string cases[] = {elsewhere, "../outside/sml_model.so"};
    for (const std::string& library : cases) {
        SCOPED_TRACE(library);
        SetUp();
        const std::uint64_t before = MessageLog::instance().messageCount();
        EXPECT_NE(ReadSensor(library), 0);
        EXPECT_GT(MessageLog::instance().messageCount(), before);
        EXPECT_TRUE(Logged(3, 2, library));
        EXPECT_TRUE(LoggedText(library));
        TearDown();
    }
}

TEST_F(LibraryPaths, ReadingAModelRunsNoLibraryCode)
{
    const std::filesystem::path marker = folder.path() / "marker.txt";
    setenv("SML_MARKER", marker.c_str(), 1);
    ASSERT_EQ(ReadSensor("sml_marker.so"), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
    // The first fixation loads it.
    ASSERT_TRUE(store->FixModel());
    EXPECT_TRUE(std::filesystem::exists(marker));
}
