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
        for (const char* name : {"sml_model", "sml_marker", "sml_no_deltat", "sml_init_fails", "sit_model",
                                 "sit_unknown_kind", "sml_gain"}) {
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

// The input and output texts name their units: a speed of 10 m/s handed over in km/h is 36 for the library, and
// its output, read in km/h, is K·36·(1 − e^−t) km/h, that is the same divided by 3.6 in m/s.
TEST_F(LibraryPaths, InputsAndOutputsInTheUnitsOfTheirTexts)
{
    ASSERT_EQ(Read("scalar vs = 10 [m/s];\nsensor u = outside(vs);\nscalar gain = 3;\n"
                   "sensor_array g = simulink(\"sml_model.so\", \"u [km/h]\", \"y [km/h]\", \"K=gain [ ];\", "
                   "0.01 [s]);\n"),
              0)
        << MessageLog::instance().lastMessageText(true);
    auto* y = dynamic_cast<dmsSensor*>(root->FindChild("g.y"));
    ASSERT_NE(y, nullptr);
    ASSERT_TRUE(store->FixModel()) << MessageLog::instance().lastMessageText(true);
    for (const double t : {0.5, 2.0}) {
        currentModelTime = t;
        store->MarkLevelChanged(1);
        double value = 0;
        ASSERT_TRUE(y->CurrentValue(value)) << t;
        EXPECT_NEAR(value, 3.0 * 36.0 * (1.0 - std::exp(-t)) / 3.6, 1e-5) << t;
    }
}

// A gain block of two inputs, three outputs and two parameters (y0 = Ka·u0, y1 = Kb·u1, y2 = u0 - u1): each input
// goes to its own port in the unit of its text, each parameter is taken by its name whatever the order of the
// text, and each output reaches the sensor of its own name, from the unit of its text to SI. By hand, with
// ua = 1.5 m handed over in millimetres (1500) and ub = 4: Ka = 3, Kb = 7 give y0 = 4500 mm = 4.5 m, y1 = 28 and
// y2 = 1496, a length in millimetres, 1.496 m.
TEST_F(LibraryPaths, AGainBlockMapsEachInputParameterAndOutputByItsPlace)
{
    ASSERT_EQ(Read("scalar la = 1.5 [m];\nsensor ua = outside(la);\nscalar lb = 4;\nsensor ub = outside(lb);\n"
                   "scalar ka = 3;\nscalar kb = 7;\n"
                   "sensor_array g = simulink(\"sml_gain.so\", \"ua [mm],ub [ ];\", \"p [mm],q [ ],r [mm];\", "
                   "\"Kb=kb [ ],Ka=ka [ ];\", 0.01 [s]);\n"),
              0)
        << MessageLog::instance().lastMessageText(true);
    ASSERT_TRUE(store->FixModel()) << MessageLog::instance().lastMessageText(true);
    const std::pair<const char*, double> outputs[] = {{"g.p", 4.5}, {"g.q", 28.0}, {"g.r", 1.496}};
    for (const double t : {0.0, 0.5}) {
        currentModelTime = t;
        store->MarkLevelChanged(1);
        for (const auto& [name, expected] : outputs) {
            auto* sensor = dynamic_cast<dmsSensor*>(root->FindChild(name));
            ASSERT_NE(sensor, nullptr) << name;
            double value = 0;
            ASSERT_TRUE(sensor->CurrentValue(value)) << name << " at " << t;
            EXPECT_NEAR(value, expected, 1e-12) << name << " at " << t;
        }
    }
}

// A library that lacks an entry point, or whose start-up fails, or a missing file: the model is not fixed and
// the log names the fault with the object.
TEST_F(LibraryPaths, LibraryFaultsAreNamedWithTheObject)
{
    struct Case {
        const char* library;
        const char* kind;
        int group, code;
    };
    const Case cases[] = {
        {"sml_no_deltat.so", "simulink", 44, 11},
        {"sml_init_fails.so", "simulink", 44, 15},
        {"missing.so", "simulink", 3, 2},
        {"sit_unknown_kind.so", "simintech", 44, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        SetUp();
        const int read = Read(std::string("scalar level = 1.5;\nsensor u = outside(level);\nscalar gain = 3;\n") +
                              "sensor_array g = " + c.kind + "(\"" + c.library +
                              "\", \"u [ ]\", \"y [ ]\", \"K=gain [ ];\", 0.01 [s]);\n");
        const bool fixed = read == 0 && store->FixModel();
        EXPECT_FALSE(fixed);
        EXPECT_TRUE(Logged(c.group, c.code)) << MessageLog::instance().lastMessageText(true);
        if (c.group == 44) {
            EXPECT_TRUE(LoggedText("<g>")) << MessageLog::instance().lastMessageText(true);
        }
        TearDown();
    }
}

// A port-table library follows its law as well: dx = -x + K u, y = x from x = 0 gives K u (1 − e^−t), with its
// parameter K taken from the model by its port's name.
TEST_F(LibraryPaths, APortTableLibraryFollowsItsLaw)
{
    ASSERT_EQ(Read("scalar level = 1.5;\nsensor u = outside(level);\nscalar gain = 3;\n"
                   "sensor_array g = simintech(\"sit_model.so\", \"u [ ]\", \"y [ ]\", \"K=gain [ ];\", 0.01 [s]);\n"),
              0)
        << MessageLog::instance().lastMessageText(true);
    auto* y = dynamic_cast<dmsSensor*>(root->FindChild("g.y"));
    ASSERT_NE(y, nullptr);
    ASSERT_TRUE(store->FixModel()) << MessageLog::instance().lastMessageText(true);
    for (const double t : {0.5, 1.0, 2.0}) {
        currentModelTime = t;
        store->MarkLevelChanged(1);
        double value = 0;
        ASSERT_TRUE(y->CurrentValue(value)) << t;
        EXPECT_NEAR(value, 3.0 * 1.5 * (1.0 - std::exp(-t)), 1e-6) << t;
    }
}
