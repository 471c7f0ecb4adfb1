// The user-library reform with the small library the sensor tests build: nothing is loaded when the
// model is checked, the library is loaded at fixation from the project folder, inputs reach it in the
// units of the list and outputs come back from them, and the messages for a missing file, a missing
// function, a failing status and outputs that are no numbers.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/TextCodec.h"
#include "mechanics/reforms/ReformUserLibrary.h"
#include "mechanics/sensors/VariableSensors.h"
#include "model/core/CalcStamps.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/TempDir.h"

namespace {

class ReformUserLibrary : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        truncateMessages(0);
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
        std::filesystem::copy_file(MEKVORA_TEST_USERLIB, temp.path() / "userlib.so",
                                   std::filesystem::copy_options::overwrite_existing);
        root->sourcePath = (temp.path() / "model.mlr").string();
        root->isLoaded = true;
    }
    void TearDown() override
    {
        if (store && store->IsFixed())
            store->ReleaseModel();
        CommandTest::TearDown();
    }

    // s: 2 mm; y and z: variable sensors; then the reform r calling the function.
    int ReadReform(const char* file, const char* function, const char* outputs)
    {
        return Read(std::string("body G = body();\nbody b = body();\npoint P = point(1 [m], 0 [m], 0 [m]);\n"
                                "MIP m = massPoint(P, 5 [kg]);\nbody b < (P, m);\nset ground = G;\nscalar s = 2 "
                                "[mm];\nsensor y = var(1 [m]);\nsensor z = var(1 [m]);\n"
                                "reform r = updateSensorDLL(\"") +
                    file + "\", \"" + function + "\", \"s [mm]\", \"" + outputs + "\");\n");
    }
    dmsUpdateSensorsDLLMod* Reform() { return dynamic_cast<dmsUpdateSensorsDLLMod*>(store->FindByName("r")); }
    dmsSensorVar* Var(const char* name) { return dynamic_cast<dmsSensorVar*>(store->FindByName(name)); }
    static std::string AllMessages()
    {
        std::ifstream in(MessageLog::instance().logFilePath(), std::ios::binary);
        std::string all(std::istreambuf_iterator<char>(in), {});
        for (const LogMessage& e : MessageLog::instance().entries())
            all += e.text + "\n";
        return toUtf8(all);
    }
    static bool Logged(int group, int code)
    {
        for (const LogMessage& e : MessageLog::instance().entries())
            if (e.group == group && e.code == code)
                return true;
        return false;
    }
    static int Count(int group, int code)
    {
        int n = 0;
        for (const LogMessage& e : MessageLog::instance().entries())
            n += e.group == group && e.code == code;
        return n;
    }

    mekvora::test::TempDir temp;
};

TEST_F(ReformUserLibrary, LoadedForACalculationAndExchangingInTheUnitsOfTheLists)
{
    ASSERT_EQ(ReadReform("userlib.so", "double_first", "y [mm]"), 0) << Last();
    dmsUpdateSensorsDLLMod* r = Reform();
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->Loaded());
    EXPECT_EQ(std::filesystem::path(r->ResolvedPath()), temp.path() / "userlib.so");
    ASSERT_TRUE(store->FixModel()) << AllMessages();
    EXPECT_TRUE(r->Loaded());
    // 2 mm reaches the library as 2; it answers 4, read as 4 mm.
    ASSERT_TRUE(r->Perform()) << Last();
    double y = 0;
    ASSERT_TRUE(Var("y")->CurrentValue(y));
    EXPECT_NEAR(y, 0.004, 1e-15);
}

// A model in a folder with a Cyrillic name (the model's paths are 8-bit texts, Windows-1251): the library
// next to it is found and loaded, and its path stays the model's text.
TEST_F(ReformUserLibrary, ALibraryInAFolderWithACyrillicNameIsFoundAndLoaded)
{
    const std::filesystem::path folder = temp.path() / "Модели";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(MEKVORA_TEST_USERLIB, folder / "библиотека.so");
    root->sourcePath = fromUtf8((folder / "model.mlr").string());
    ASSERT_EQ(ReadReform(fromUtf8("библиотека.so").c_str(), "double_first", "y [mm]"), 0) << Last();
    dmsUpdateSensorsDLLMod* r = Reform();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ResolvedPath(), fromUtf8((folder / "библиотека.so").string()));
    ASSERT_TRUE(store->FixModel()) << AllMessages();
    EXPECT_TRUE(r->Loaded());
    ASSERT_TRUE(r->Perform()) << Last();
    double y = 0;
    ASSERT_TRUE(Var("y")->CurrentValue(y));
    EXPECT_NEAR(y, 0.004, 1e-15);
}

// What is computed from an output counts again from the new value: 3 y read before the reform (3 m) reads
// 12 mm after it.
TEST_F(ReformUserLibrary, SensorsOfAnOutputFollowTheNewValue)
{
    ASSERT_EQ(ReadReform("userlib.so", "double_first", "y [mm]"), 0) << Last();
    ASSERT_EQ(Read("sensor w = 3 * y;\n"), 0) << Last();
    auto* w = dynamic_cast<dmsSensor*>(store->FindByName("w"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(store->FixModel()) << AllMessages();
    double value = 0;
    ASSERT_TRUE(w->CurrentValue(value));
    EXPECT_NEAR(value, 3.0, 1e-15);
    ASSERT_TRUE(Reform()->Perform()) << Last();
    ASSERT_TRUE(w->CurrentValue(value));
    EXPECT_NEAR(value, 0.012, 1e-15);
}

// The outputs jump, whether the run integrates them (their own "diff") or only reads them: the run is
// asked for a new solver model, as after "updateSensor".
TEST_F(ReformUserLibrary, WrittenOutputsAskForANewSolverModel)
{
    for (const bool integrated : {false, true}) {
        SCOPED_TRACE(integrated);
        SetUp();
        ASSERT_EQ(ReadReform("userlib.so", "double_first", "y [mm]"), 0) << Last();
        if (integrated) {
            ASSERT_EQ(Read("sensor dy = diff(y, -y / 2 [s]);\n"), 0) << Last();
        }
        ASSERT_TRUE(store->FixModel()) << AllMessages();
        store->reformApplied = false;
        ASSERT_TRUE(Reform()->Perform()) << Last();
        EXPECT_TRUE(store->reformApplied);
        double y = 0;
        ASSERT_TRUE(Var("y")->CurrentValue(y));
        EXPECT_NEAR(y, 0.004, 1e-15);
        TearDown();
    }
}

TEST_F(ReformUserLibrary, FailingStatusWritesNothingAndNumbersThatAreNoneAreInvalid)
{
    ASSERT_EQ(ReadReform("userlib.so", "status_three", "y [m]"), 0) << Last();
    ASSERT_TRUE(store->FixModel()) << AllMessages();
    EXPECT_FALSE(Reform()->Perform());
    EXPECT_TRUE(Logged(5, 54));
    EXPECT_NE(Last().find("3"), std::string::npos) << Last();
    double y = 0;
    ASSERT_TRUE(Var("y")->CurrentValue(y));
    EXPECT_EQ(y, 1.0);
    TearDown();

    SetUp();
    ASSERT_EQ(ReadReform("userlib.so", "not_a_number", "y [m], z [m]"), 0) << Last();
    ASSERT_TRUE(store->FixModel()) << AllMessages();
    EXPECT_TRUE(Reform()->Perform());
    EXPECT_EQ(Count(20, 98), 1);
    double v = 0;
    EXPECT_FALSE(Var("y")->CurrentValue(v));
    EXPECT_FALSE(Var("z")->CurrentValue(v));
}

TEST_F(ReformUserLibrary, MissingFilesFunctionsAndWrongOutputsAreReported)
{
    struct Case {
        const char* file;
        const char* function;
        const char* outputs;
        int group, code;
        bool atRead;  // refused when the model is read (else at fixation)
    };
    const Case cases[] = {
        {"nolib.so", "double_first", "y [m]", 5, 51, true},
        {"userlib.so", "double_first", "s [m]", 22, 6, true},
        {"userlib.so", "no_such_function", "y [m]", 5, 52, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + std::string(" ") + c.function);
        SetUp();
        const int error = ReadReform(c.file, c.function, c.outputs);
        if (c.atRead) {
            EXPECT_NE(error, 0);
        } else {
            ASSERT_EQ(error, 0) << Last();
            EXPECT_FALSE(store->FixModel());
            EXPECT_FALSE(Reform()->Loaded());
        }
        EXPECT_TRUE(Logged(c.group, c.code)) << Last();
        TearDown();
    }
}

}  // namespace
