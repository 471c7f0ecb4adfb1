// User-library variables with a small library the tests build: the lists of inputs and outputs, the
// checks of the model (nothing loaded), the load at fixation from the project folder, the conversion
// of inputs into the units of the list, the status and non-finite outputs of the function.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/MessageLog.h"
#include "mechanics/sensors/LibraryVariables.h"
#include "model/core/CalcStamps.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/values/ModelValues.h"
#include "tests/mechanics/joints/JointFixture.h"
#include "tests/model/writer/WriterFixture.h"
#include "base/TextCodec.h"
#include "tests/support/TempDir.h"

namespace {

class LibraryVariables : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
        std::filesystem::copy_file(MEKVORA_TEST_USERLIB, dir / "userlib.so",
                                   std::filesystem::copy_options::overwrite_existing);
        mekvora::test::writeFile(dir / "notalibrary.so", "plain text");
        root->sourcePath = (dir / "model.mlr").string();
    }

    void TearDown() override
    {
        if (store && store->IsFixed())
            store->ReleaseModel();
        JointTest::TearDown();
    }

    // The scene: x, a sensor of 0.5 m, and s, a scalar of 0.5 m; then the text.
    int ReadWith(const std::string& text)
    {
        return Read("scalar len = 0.5 [m];\nsensor x = outside(len);\nscalar s = 0.5 [m];\n" + text);
    }

    static std::string Array(const char* keyword, const char* file, const char* function, const char* inputs,
                             const char* outputs)
    {
        const bool sensors = std::string(keyword) == "sensorDLL";
        return std::string(sensors ? "sensor_array" : "scalar_array") + " lib = " + keyword + "(\"" + file + "\", \"" +
               function + "\", \"" + inputs + "\", \"" + outputs + "\");\n";
    }

    template <class T>
    T* Get(const std::string& dotted)
    {
        return dynamic_cast<T*>(root->FindChild(dotted));
    }

    static double Measure(dmsSensor* sensor, bool& valid)
    {
        sensor->Invalidate();
        sensor->Refresh();
        double v = 0;
        valid = sensor->Value(v);
        return v;
    }

    static std::pair<int, int> LastCode()
    {
        const auto& entries = MessageLog::instance().entries();
        return entries.empty() ? std::pair{0, 0} : std::pair{entries.back().group, entries.back().code};
    }

    mekvora::test::TempDir temp;
    const std::filesystem::path& dir = temp.path();
};

TEST(LibraryLists, EntriesNamesAndIdentifiers)
{
    EXPECT_EQ(SplitLibraryList("a [m], b"), (std::vector<std::string>{"a [m]", " b"}));
    EXPECT_EQ(SplitLibraryList("a [m],,b"), (std::vector<std::string>{"a [m]"}));
    EXPECT_EQ(SplitLibraryList("a,"), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(SplitLibraryList("").empty());

    std::string name;
    Unit unit;
    ASSERT_TRUE(ParseNameAndUnit("lib", " \tlength [mm]\n", name, unit));
    EXPECT_EQ(name, "length");
    EXPECT_DOUBLE_EQ(unit.factor, 1e-3);
    ASSERT_TRUE(ParseNameAndUnit("lib", "ratio", name, unit));
    EXPECT_DOUBLE_EQ(unit.factor, 1.0);
    const std::uint64_t before = messageCount();
    EXPECT_FALSE(ParseNameAndUnit("lib", " [m]", name, unit));
    ASSERT_GT(messageCount(), before);
    EXPECT_EQ(MessageLog::instance().entries().back().code, 57);

    const struct {
        const char* name;
        bool ok;
    } names[] = {{"y", true},   {"_x1", true},  {"$a", true}, {"угол2", true}, {"Ёж", true},
                 {"1a", false}, {"a-b", false}, {"", false},  {"a b", false},  {"ü", false}};
    for (const auto& n : names)
        EXPECT_EQ(IsLibraryIdentifier(n.name), n.ok) << n.name;
}

// A 0.5 m input listed in millimetres reaches the library as 500; the doubled value comes back as 1000
// in the output's unit. The library is loaded at fixation only, from the project folder.
TEST_F(LibraryVariables, LoadsAtFixationAndConvertsInputsLocally)
{
    ASSERT_EQ(ReadWith(Array("sensorDLL", "userlib.so", "double_first", "x [mm]", "y [mm]")), 0) << LastCode().second;
    auto* lib = Get<dmsVarUserDLL<1030>>("lib");
    auto* y = Get<dmsSensor>("lib.y");
    auto* x = Get<dmsSensor>("x");
    ASSERT_TRUE(lib && y && x);
    EXPECT_FALSE(lib->Loaded());
    bool valid = true;
    Measure(y, valid);
    EXPECT_FALSE(valid);
    const std::string expectedPath = std::filesystem::absolute(dir / "userlib.so").lexically_normal().string();
    EXPECT_EQ(lib->ResolvedPath(), expectedPath);

    ASSERT_TRUE(lib->Fixation()) << LastCode().second;
    EXPECT_TRUE(lib->Loaded());
    const LogMessage& loaded = MessageLog::instance().entries().back();
    ASSERT_EQ(loaded.args.size(), 2u);
    EXPECT_EQ(loaded.args[1], expectedPath);
    EXPECT_NEAR(Measure(y, valid), 1.0, 1e-12);  // 1000 mm
    EXPECT_TRUE(valid);
    EXPECT_DOUBLE_EQ(x->VariableUnit().factor, 1.0);  // the input keeps its own unit

    // Verifying again with the same texts keeps the outputs and the loaded library.
    ASSERT_TRUE(lib->Verify());
    EXPECT_EQ(Get<dmsSensor>("lib.y"), y);
    EXPECT_TRUE(lib->Loaded());

    // Another function: the library is loaded afresh at the next fixation and the new function called,
    // out[0] = in[0] = 500 mm.
    auto* function = dynamic_cast<dmsStringDef*>(lib->GetParam(1));
    ASSERT_TRUE(function && function->SetText("first_plus_index"));
    ASSERT_TRUE(lib->Verify());
    EXPECT_FALSE(lib->Loaded());
    ASSERT_TRUE(lib->Fixation());
    y = Get<dmsSensor>("lib.y");
    ASSERT_TRUE(y);
    EXPECT_NEAR(Measure(y, valid), 0.5, 1e-12);
}

// A model in a folder with a Cyrillic name (the model's paths are 8-bit texts, Windows-1251): its library is
// found, named in the model's text and loaded.
TEST_F(LibraryVariables, ALibraryInAFolderWithACyrillicNameIsFoundAndLoaded)
{
    const std::filesystem::path folder = dir / "Модели";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(MEKVORA_TEST_USERLIB, folder / "библиотека.so");
    root->sourcePath = fromUtf8((folder / "model.mlr").string());
    ASSERT_EQ(ReadWith(Array("sensorDLL", fromUtf8("библиотека.so").c_str(), "double_first", "x [mm]", "y [mm]")), 0)
        << LastCode().second;
    auto* lib = Get<dmsVarUserDLL<1030>>("lib");
    ASSERT_TRUE(lib);
    const std::string expectedPath =
        fromUtf8(std::filesystem::absolute(folder / "библиотека.so").lexically_normal().string());
    EXPECT_EQ(lib->ResolvedPath(), expectedPath);
    ASSERT_TRUE(lib->Fixation()) << LastCode().second;
    EXPECT_TRUE(lib->Loaded());
    const LogMessage& loaded = MessageLog::instance().entries().back();
    ASSERT_EQ(loaded.args.size(), 2u);
    EXPECT_EQ(loaded.args[1], expectedPath);
    auto* y = Get<dmsSensor>("lib.y");
    ASSERT_TRUE(y);
    bool valid = false;
    EXPECT_NEAR(Measure(y, valid), 1.0, 1e-12);  // 1000 mm
    EXPECT_TRUE(valid);
}

TEST_F(LibraryVariables, DimensionlessOutputsAndSeveralOutputs)
{
    ASSERT_EQ(ReadWith(Array("sensorDLL", "userlib.so", "first_plus_index", "x [mm]", "a, b [m], c")), 0);
    auto* lib = Get<dmsVarUserDLL<1030>>("lib");
    ASSERT_TRUE(lib && lib->Fixation());
    const struct {
        const char* name;
        double expected;
    } outputs[] = {{"lib.a", 500.0}, {"lib.b", 501.0}, {"lib.c", 502.0}};
    for (const auto& o : outputs) {
        auto* sensor = Get<dmsSensor>(o.name);
        ASSERT_TRUE(sensor) << o.name;
        bool valid = false;
        EXPECT_NEAR(Measure(sensor, valid), o.expected, 1e-12) << o.name;
        EXPECT_TRUE(valid);
    }
}

TEST_F(LibraryVariables, StatusAndNonFiniteOutputs)
{
    ASSERT_EQ(ReadWith(Array("sensorDLL", "userlib.so", "status_three", "x [m]", "y")), 0);
    auto* lib = Get<dmsVarUserDLL<1030>>("lib");
    auto* y = Get<dmsSensor>("lib.y");
    ASSERT_TRUE(lib && y && lib->Fixation());
    bool valid = true;
    Measure(y, valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(LastCode(), (std::pair{5, 54}));
    const LogMessage& status = MessageLog::instance().entries().back();
    ASSERT_EQ(status.args.size(), 3u);
    EXPECT_EQ(status.args[0], "lib");
    EXPECT_EQ(status.args[1], "status_three");
    EXPECT_EQ(status.args[2], "3");

    TearDown();
    SetUp();
    ASSERT_EQ(ReadWith(Array("sensorDLL", "userlib.so", "not_a_number", "x [m]", "y")), 0);
    lib = Get<dmsVarUserDLL<1030>>("lib");
    y = Get<dmsSensor>("lib.y");
    ASSERT_TRUE(lib && y && lib->Fixation());
    Measure(y, valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(LastCode(), (std::pair{20, 98}));
}

// What the checks of the model and the fixation refuse, with their messages.
TEST_F(LibraryVariables, RefusalsAndTheirMessages)
{
    const struct {
        const char* keyword;
        const char* file;
        const char* function;
        const char* inputs;
        const char* outputs;
        bool readOk;  // else the check of the model refuses
        std::pair<int, int> code;
    } cases[] = {
        {"sensorDLL", "missing.so", "double_first", "x [m]", "y", false, {5, 51}},
        {"sensorDLL", "userlib.so", "double_first", "x [m]", "1a", false, {4, 52}},
        {"sensorDLL", "userlib.so", "double_first", "nowhere", "y", false, {34, 11}},
        {"sensorDLL", "userlib.so", "double_first", "x [s]", "y", false, {20, 81}},
        {"sensorDLL", "userlib.so", "double_first", "len [m], [m]", "y", false, {5, 57}},
        {"scalarDLL", "userlib.so", "double_first", "x [m]", "y", false, {20, 100}},
        // A length listed without a unit is dimensionless: the dimensions differ.
        {"sensorDLL", "userlib.so", "double_first", "x", "y", false, {20, 81}},
        // Checked by the model, refused when loaded.
        {"sensorDLL", "notalibrary.so", "double_first", "x [m]", "y", true, {5, 51}},
        {"sensorDLL", "userlib.so", "no_such_function", "x [m]", "y", true, {5, 52}},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.function + " " + c.inputs + " " + c.outputs);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        const int code = ReadWith(Array(c.keyword, c.file, c.function, c.inputs, c.outputs));
        if (!c.readOk) {
            EXPECT_NE(code, 0);
            EXPECT_EQ(LastCode(), c.code);
            continue;
        }
        ASSERT_EQ(code, 0);
        auto* lib = Get<dmsVarUserDLL<1030>>("lib");
        ASSERT_TRUE(lib);
        EXPECT_FALSE(lib->Fixation());
        EXPECT_EQ(LastCode(), c.code);
        EXPECT_FALSE(lib->Loaded());
    }
}

// Changing a list while another object uses an output would delete what it uses: refused, and the
// outputs stay. Without users the outputs are made afresh.
TEST_F(LibraryVariables, OutputsInUseAreNotRemade)
{
    ASSERT_EQ(ReadWith(Array("sensorDLL", "userlib.so", "double_first", "x [mm]", "y") + "sensor top = max(lib.y);\n"),
              0);
    auto* lib = Get<dmsVarUserDLL<1030>>("lib");
    auto* y = Get<dmsSensor>("lib.y");
    ASSERT_TRUE(lib && y);
    auto* outputs = dynamic_cast<dmsStringDef*>(lib->GetParam(3));
    ASSERT_TRUE(outputs);
    ASSERT_TRUE(outputs->SetText("w"));
    EXPECT_FALSE(lib->Verify());
    EXPECT_EQ(LastCode(), (std::pair{5, 58}));
    EXPECT_EQ(Get<dmsSensor>("lib.y"), y);
    EXPECT_EQ(Get<dmsSensor>("lib.w"), nullptr);

    TearDown();
    SetUp();
    ASSERT_EQ(ReadWith(Array("sensorDLL", "userlib.so", "double_first", "x [mm]", "y")), 0);
    lib = Get<dmsVarUserDLL<1030>>("lib");
    ASSERT_TRUE(lib);
    outputs = dynamic_cast<dmsStringDef*>(lib->GetParam(3));
    ASSERT_TRUE(outputs && outputs->SetText("w"));
    ASSERT_TRUE(lib->Verify()) << LastCode().first << "," << LastCode().second;
    EXPECT_EQ(Get<dmsSensor>("lib.y"), nullptr);
    EXPECT_NE(Get<dmsSensor>("lib.w"), nullptr);
}

// A model without a project folder has nowhere to resolve a bare library name: it is not looked for in
// the working folder, even when a file of that name is there.
TEST_F(LibraryVariables, ABareNameNeedsAProjectFolder)
{
    root->sourcePath.clear();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const int code = ReadWith(Array("sensorDLL", "userlib.so", "double_first", "x [m]", "y"));
    std::filesystem::current_path(previous);
    EXPECT_NE(code, 0);
    EXPECT_EQ(LastCode(), (std::pair{5, 51}));
}

// A scalar array takes scalars; its outputs have their values once it is fixed for a calculation.
TEST_F(LibraryVariables, ScalarArrayCallsOnceAtFixation)
{
    ASSERT_EQ(ReadWith(Array("scalarDLL", "userlib.so", "double_first", "s [mm]", "k")), 0) << LastCode().second;
    auto* lib = Get<dmsVarUserDLL<1031>>("lib");
    auto* k = Get<dmsBaseVariable>("lib.k");
    ASSERT_TRUE(lib && k);
    EXPECT_EQ(k->TypeCode(), typecode::SCALAR);
    double v = 0;
    EXPECT_FALSE(k->CurrentValue(v));
    ASSERT_TRUE(lib->Fixation());
    ASSERT_TRUE(k->CurrentValue(v));
    EXPECT_DOUBLE_EQ(v, 1000.0);
}

// The array and its texts are written back as they were read; its outputs, made by the program, are not
// written.
TEST(LibraryVariablesText, WrittenBackAsRead)
{
    InstallMechanicsFamilies();
    RegisterValueClasses();
    InstallConstructionFamilies();
    BuildDictionary(true);
    const std::string library = std::filesystem::absolute(MEKVORA_TEST_USERLIB).lexically_normal().string();
    const std::string text = "scalar len = 0.5 [m];\nsensor x = outside(len);\n"
                             "sensor_array lib = sensorDLL(\"" +
                             library +
                             "\", \"double_first\", \"x [mm]\", \"y [mm], z\");\n"
                             "sensor top = max(lib.y);\n";
    ReadModel first;
    ASSERT_EQ(first.Read(text), 0);
    bool ok = false;
    const std::string written = first.Write(&ok);
    ASSERT_TRUE(ok) << written;
    EXPECT_NE(written.find("sensorDLL(\"" + library + "\", \"double_first\", \"x [mm]\", \"y [mm], z\")"),
              std::string::npos)
        << written;
    ReadModel second;
    ASSERT_EQ(second.Read(written), 0) << written;
    EXPECT_EQ(second.Write(&ok), written);
}

}  // namespace
