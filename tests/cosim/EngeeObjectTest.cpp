// The library-coupled co-simulation object with a test library (y = 10·u when no state is passed): the
// connection after two refusals, inputs handed over in the units of their pairs (a speed in km/h is its
// SI value divided by 1000/3600), outputs back in SI, a time-out that stops the exchange, the one object
// per project, and libraries only from the model's folder, loaded at the first fixation.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "cosim/objects/dmsEngee.h"
#include "mechanics/events/dmsEventProgramm.h"
#include "model/commands/RunServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/variables/dmsSensor.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/mechanics/joints/JointFixture.h"
#include "tests/support/TempDir.h"

namespace {

std::string Library(const char* name) { return std::string(COSIM_TEST_LIBRARIES) + "/" + name + ".so"; }

class EngeeObject : public JointTest {
protected:
    static void SetUpTestSuite()
    {
        static const bool installed = [] {
            InstallCosimulation();
            return true;
        }();
        (void)installed;
        JointTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        // The log's entries are counted from a mark: what earlier tests left goes out first; so does a stop-all
        // request that a test's failed exchange raised and no run took.
        flushMessages();
        CurrentRunServices().SeriesStopRequested(true);
        JointTest::SetUp();
        project = folder.path() / "project";
        std::filesystem::create_directories(project);
        for (const char* name :
             {"sml_model", "sml_timeout", "sml_gety_fails", "sml_deltat_zero", "sml_bad_counts", "sml_never_connects"})
            std::filesystem::copy_file(Library(name), project / (std::string(name) + ".so"),
                                       std::filesystem::copy_options::overwrite_existing);
        mekvora::test::writeFile(project / "engee.cfg", "config");
        root->sourcePath = (project / "model.mlr").string();
        root->isLoaded = true;
    }
    void TearDown() override
    {
        if (store && store->IsFixed())
            store->ReleaseModel();
        SetSimInstanceFactory(nullptr);
        currentModelTime = 0;
        JointTest::TearDown();
    }
    // A speed of 10 m/s handed over in km/h, one output in km/h.
    int ReadObject(const std::string& library, const std::string& extra = "")
    {
        return Read("scalar vs = 10 [m/s];\nsensor speed = outside(vs);\n"
                    "cosimulation E = engee(\"" +
                    library + "\", \"engee.cfg\", list((speed, \"[km/h]\")), list((\"y\", \"[km/h]\")));\n" + extra);
    }
    template <class F>
    F* Symbol(const char* library, const char* name)
    {
        void* handle = dlopen((project / (std::string(library) + ".so")).c_str(), RTLD_NOW | RTLD_NOLOAD);
        return handle ? reinterpret_cast<F*>(dlsym(handle, name)) : nullptr;
    }

    mekvora::test::TempDir folder;
    std::filesystem::path project;
};

}  // namespace

TEST_F(EngeeObject, ConnectsAndExchangesInTheUnitsOfThePairs)
{
    ASSERT_EQ(ReadObject("sml_model.so"), 0) << MessageLog::instance().lastMessageText(true);
    auto* e = dynamic_cast<dmsEngee*>(Find("E"));
    ASSERT_NE(e, nullptr);
    // Reading the model loads nothing.
    EXPECT_FALSE(e->LibraryLoaded());
    const auto mark = Mark();
    ASSERT_TRUE(store->FixModel()) << MessageLog::instance().lastMessageText(true);
    EXPECT_TRUE(e->LibraryLoaded());
    EXPECT_EQ(e->exchangeInterval, 0.01);
    EXPECT_TRUE(Logged(mark, 48, 18));
    auto connectCalls = Symbol<int()>("sml_model", "TEST_ConnectCalls");
    auto lastInput = Symbol<double()>("sml_model", "TEST_LastInput");
    ASSERT_TRUE(connectCalls && lastInput);
    // Two refusals, then the connection.
    EXPECT_EQ(connectCalls(), 3);

    currentModelTime = 0.0;
    ASSERT_TRUE(e->exchange_call_function());
    // 10 m/s = 36 km/h goes in; y = 10·36 = 360 km/h = 100 m/s comes out.
    EXPECT_NEAR(lastInput(), 36.0, 1e-12);
    auto* y = dynamic_cast<dmsSensor*>(Find("E.y"));
    ASSERT_NE(y, nullptr);
    double value = 0;
    ASSERT_TRUE(y->CurrentValue(value));
    EXPECT_NEAR(value, 100.0, 1e-9);
    store->ReleaseModel();
    EXPECT_TRUE(Logged(mark, 48, 20));
}

// Without a box to cancel it, the connection is tried for the limit of the settings, which the log names
// before the wait, and the fixation then fails.
TEST_F(EngeeObject, AModelThatNeverConnectsIsTriedForTheLimitOfTheSettings)
{
    ASSERT_EQ(ReadObject("sml_never_connects.so"), 0) << MessageLog::instance().lastMessageText(true);
    calcSettings().EngeeCosim_connectLimit = 0.3;
    // What earlier tests left in the log goes out first: only this fixation's lines are looked at.
    flushMessages();
    std::vector<std::string> lines;
    MessageLog::instance().setEntryObserver([&](const LogMessage& entry) { lines.push_back(toUtf8(entry.text)); });
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(store->FixModel());
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    flushMessages();
    MessageLog::instance().setEntryObserver(nullptr);
    calcSettings().EngeeCosim_connectLimit = CalcSettings{}.EngeeCosim_connectLimit;
    const auto said = [&](const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(said("E: Не удалось установить соединение с Engee")) << ::testing::PrintToString(lines);
    EXPECT_FALSE(said("I: Соединение с Engee успешно установлено"));
    // The limit is kept (the connection is tried again every 0.1 s) and nowhere near the default hour.
    EXPECT_GE(waited, 0.3);
    EXPECT_LT(waited, 60.0);
    EXPECT_TRUE(said("I: Ожидание подключения модели Engee через библиотеку \"")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(said("sml_never_connects.so\"; не дольше 0.3 с")) << ::testing::PrintToString(lines);
}

TEST_F(EngeeObject, ATimeOutStopsTheExchange)
{
    // Status 2 of the library is its time-out, (48,16); any other failed status is the unknown fault, (48,17).
    const std::pair<const char*, int> cases[] = {{"sml_timeout.so", 16}, {"sml_gety_fails.so", 17}};
    for (const auto& [library, code] : cases) {
        SCOPED_TRACE(library);
        SetUp();
        ASSERT_EQ(ReadObject(library), 0);
        auto* e = dynamic_cast<dmsEngee*>(Find("E"));
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(store->FixModel());
        const auto mark = Mark();
        EXPECT_FALSE(e->exchange_call_function());
        EXPECT_TRUE(Logged(mark, 48, code));
        EXPECT_FALSE(e->outputsValid);
        TearDown();
    }
    SetUp();
}

TEST_F(EngeeObject, ALibraryThatCannotDriveTheExchangeIsRefusedAtFixation)
{
    // An interval of 0 would fire the exchange for ever at one time; a negative count would size nothing.
    for (const char* library : {"sml_deltat_zero.so", "sml_bad_counts.so"}) {
        SCOPED_TRACE(library);
        SetUp();
        ASSERT_EQ(ReadObject(library), 0);
        const auto mark = Mark();
        EXPECT_FALSE(store->FixModel());
        EXPECT_TRUE(Logged(mark, 48, 5));
        TearDown();
    }
}

TEST_F(EngeeObject, RefusedSetUps)
{
    struct Case {
        std::string library;
        std::string extra;
        std::pair<int, int> message;
    };
    // A copy beside the model's folder, not in it (the program's own folder would be allowed).
    std::filesystem::create_directories(folder.path() / "outside");
    const std::string outside = (folder.path() / "outside" / "sml_model.so").string();
    std::filesystem::copy_file(Library("sml_model"), outside, std::filesystem::copy_options::overwrite_existing);
    const Case cases[] = {
        // One object per project.
        {"sml_model.so",
         "cosimulation E2 = engee(\"sml_model.so\", \"engee.cfg\", list((speed, \"[km/h]\")), list((\"z\", \"[ "
         "]\")));\n",
         {48, 22}},
        // A library outside the model's folder.
        {outside, "", {3, 2}},
        {"../outside/sml_model.so", "", {3, 2}},
        {"", "", {48, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        SetUp();
        const auto mark = Mark();
        EXPECT_NE(ReadObject(c.library, c.extra), 0);
        EXPECT_TRUE(Logged(mark, c.message.first, c.message.second)) << MessageLog::instance().lastMessageText(true);
        TearDown();
    }
}

TEST_F(EngeeObject, PairListsAndTheirMessages)
{
    struct Case {
        const char* inputs;
        const char* outputs;
        const char* config;
        bool readOk;  // refused by the check, or only when fixed against the library
        std::pair<int, int> message;
    };
    const Case cases[] = {
        {"(vs, \"[m/s]\")", "(\"y\", \"[ ]\")", "engee.cfg", false, {48, 9}},          // a scalar, no sensor
        {"(speed, \"[km/h]\")", "(speed, \"[ ]\")", "engee.cfg", false, {48, 10}},     // a name that is no text
        {"(speed, \"[kg]\")", "(\"y\", \"[ ]\")", "engee.cfg", false, {48, 11}},       // another dimension
        {"(speed, \"[furlong]\")", "(\"y\", \"[ ]\")", "engee.cfg", false, {48, 12}},  // no such unit
        {"(speed, \"[km/h]\")", "(\"y\", \"[ ]\"), (\"y\", \"[m]\")", "engee.cfg", false, {48, 13}},
        {"(speed, \"[km/h]\")", "(\"y\", \"[ ]\")", "", false, {48, 14}},        // no configuration
        {"(speed, \"[km/h]\")", "(\"y\", \"[ ]\")", "none.cfg", false, {3, 2}},  // configuration missing
        {"(speed, \"[km/h]\"), (speed, \"[m/s]\")", "(\"y\", \"[ ]\")", "engee.cfg", true, {48, 7}},
        {"(speed, \"[km/h]\")", "(\"y\", \"[ ]\"), (\"z\", \"[ ]\")", "engee.cfg", true, {48, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inputs) + " | " + c.outputs);
        SetUp();
        const auto mark = Mark();
        const int code = Read(std::string("scalar vs = 10 [m/s];\nsensor speed = outside(vs);\n") +
                              "cosimulation E = engee(\"sml_model.so\", \"" + c.config + "\", list(" + c.inputs +
                              "), list(" + c.outputs + "));\n");
        if (c.readOk) {
            ASSERT_EQ(code, 0);
            EXPECT_FALSE(store->FixModel());
        } else {
            EXPECT_NE(code, 0);
        }
        EXPECT_TRUE(Logged(mark, c.message.first, c.message.second)) << MessageLog::instance().lastMessageText(true);
        TearDown();
    }
}

// Saved and read again, the object keeps its paths and pairs, its outputs are not written as objects of their
// own, and a sensor of the model that reads one of its outputs is read back with it.
TEST_F(EngeeObject, SavedAndReopenedWithAUserOfItsOutput)
{
    ASSERT_EQ(ReadObject("sml_model.so", "sensor seen = E.y;\n"), 0) << MessageLog::instance().lastMessageText(true);
    std::string first;
    ASSERT_TRUE(modeltext::WriteModelText(first, *root, false));
    EXPECT_NE(first.find("engee(\"sml_model.so\", \"engee.cfg\""), std::string::npos) << first;
    JointTest::TearDown();
    JointTest::SetUp();
    root->sourcePath = (project / "model.mlr").string();
    root->isLoaded = true;
    ASSERT_EQ(Read(first), 0) << first << MessageLog::instance().lastMessageText(true);
    std::string second;
    ASSERT_TRUE(modeltext::WriteModelText(second, *root, false));
    EXPECT_EQ(second, first);
    ASSERT_TRUE(store->FixModel()) << MessageLog::instance().lastMessageText(true);
    auto* e = dynamic_cast<dmsEngee*>(Find("E"));
    ASSERT_NE(e, nullptr);
    currentModelTime = 0.0;
    ASSERT_TRUE(e->exchange_call_function());
    auto* seen = dynamic_cast<dmsSensor*>(Find("seen"));
    ASSERT_NE(seen, nullptr);
    double value = 0;
    ASSERT_TRUE(seen->CurrentValue(value));
    EXPECT_NEAR(value, 100.0, 1e-9);
}

// Released and fixed again, the object connects again and exchanges as in the first run.
TEST_F(EngeeObject, ASecondRunConnectsAndExchangesAgain)
{
    ASSERT_EQ(ReadObject("sml_model.so"), 0) << MessageLog::instance().lastMessageText(true);
    auto* e = dynamic_cast<dmsEngee*>(Find("E"));
    ASSERT_NE(e, nullptr);
    // The connection flushes the log: its lines are taken as they go out.
    std::vector<std::string> lines;
    MessageLog::instance().setEntryObserver([&](const LogMessage& entry) { lines.push_back(toUtf8(entry.text)); });
    const auto said = [&](const std::string& text) {
        flushMessages();
        return std::count(lines.begin(), lines.end(), text);
    };
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(store->FixModel()) << MessageLog::instance().lastMessageText(true);
        EXPECT_EQ(said("I: Соединение с Engee успешно установлено"), run);
        EXPECT_TRUE(e->exchangeEvent->IsActive());
        currentModelTime = 0.0;
        ASSERT_TRUE(e->exchange_call_function());
        auto* y = dynamic_cast<dmsSensor*>(Find("E.y"));
        ASSERT_NE(y, nullptr);
        double value = 0;
        ASSERT_TRUE(y->CurrentValue(value));
        EXPECT_NEAR(value, 100.0, 1e-9);
        store->ReleaseModel();
        EXPECT_EQ(said("I: Соединение с Engee прекращено"), run);
    }
    MessageLog::instance().setEntryObserver(nullptr);
}
