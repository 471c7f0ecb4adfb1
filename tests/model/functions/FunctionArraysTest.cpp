#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>

#include "FunctionTestSupport.h"
#include "model/functions/dmsFunctionArrays.h"
#include "model/tables/Table.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
constexpr double kPi = std::numbers::pi;

class FunctionArrays : public FunctionTest {
protected:
    VarFreq* ReadVarFreq(const std::string& parameters)
    {
        EXPECT_EQ(Read("function_array vf = varFreq(" + parameters + ");"), 0) << parameters;
        return dynamic_cast<VarFreq*>(Find("vf"));
    }
    mekvora::test::TempDir dir;
};

TEST_F(FunctionArrays, VarFreqStepsWholePeriods)
{
    VarFreq* vf = ReadVarFreq("2, 1 [Hz], 4 [Hz], 1 [s], 2, 1");
    ASSERT_NE(vf, nullptr);
    ASSERT_NE(vf->Frequency(), nullptr);
    EXPECT_EQ(vf->Frequency()->Knots(), (std::vector<double>{1.0, 2.0, 2.5}));
    EXPECT_EQ(vf->Frequency()->Frequencies(), (std::vector<double>{1.0, 2.0, 4.0}));
    dmsFunction* value = AsFunction(Find("vf.value"));
    dmsFunction* freq = AsFunction(Find("vf.freq"));
    ASSERT_TRUE(value && freq);
    EXPECT_EQ(Value(freq, 1.5), 2.0);
    EXPECT_EQ(Value(freq, 9.0), 4.0);
    EXPECT_EQ(Value(freq, 0.0), 1.0);
    // Cosine by default: A at every knot, and the signal of each step between.
    for (double knot : {1.0, 2.0, 2.5})
        EXPECT_NEAR(Value(value, knot), 2.0, 1e-12) << knot;
    EXPECT_NEAR(Value(value, 1.3), 2.0 * std::cos(2 * kPi * 2.0 * (1.3 - 2.0)), 1e-12);
    EXPECT_NEAR(Value(value, 0.2), 2.0 * std::cos(2 * kPi * 1.0 * (0.2 - 1.0)), 1e-12);
    EXPECT_NEAR(Value(value, 3.1), 2.0 * std::cos(2 * kPi * 4.0 * (3.1 - 2.5)), 1e-12);
    // The derivatives are computed, and agree with differences inside a step.
    for (double x : {0.4, 1.3, 2.2, 3.0}) {
        double d1 = 0, d2 = 0, d3 = 0;
        ASSERT_TRUE(value->CalcD1(&d1, 0, x, 0, 0, 0, 0));
        ASSERT_TRUE(value->CalcD2(&d2, 0, x, 0, 0, 0, 0));
        ASSERT_TRUE(value->CalcD3(&d3, 0, 0, 0, x, 0, 0, 0, 0));
        const double h = 1e-6;
        EXPECT_NEAR(d1, CentralDifference([&](double t) { return Value(value, t); }, x, h), 1e-5 * (1 + std::fabs(d1)));
        EXPECT_NEAR(d2,
                    CentralDifference(
                        [&](double t) {
                            double v = 0;
                            value->CalcD1(&v, 0, t, 0, 0, 0, 0);
                            return v;
                        },
                        x, h),
                    1e-4 * (1 + std::fabs(d2)));
        EXPECT_NEAR(d3,
                    CentralDifference(
                        [&](double t) {
                            double v = 0;
                            value->CalcD2(&v, 0, t, 0, 0, 0, 0);
                            return v;
                        },
                        x, h),
                    1e-4 * (1 + std::fabs(d3)));
    }
}

TEST_F(FunctionArrays, VarFreqAbsoluteStepsAndSine)
{
    VarFreq* vf = ReadVarFreq("1, 1 [Hz], 4 [Hz], 1 [s], 2, 1, freqChange = absolute:, funcHarmonic = sin:");
    ASSERT_NE(vf, nullptr);
    EXPECT_EQ(vf->Frequency()->Frequencies()[1], 2.5);
    for (double knot : vf->Frequency()->Knots())
        EXPECT_NEAR(Value(vf->Signal(), knot), 0.0, 1e-12);
}

TEST_F(FunctionArrays, VarFreqRefusals)
{
    const struct {
        const char* parameters;
        int code;
        const char* name;
    } cases[] = {{"1, 0 [Hz], 4 [Hz], 1 [s], 2, 1", 94, "<fbegin>"},
                 {"1, 1 [Hz], 4 [Hz], 1 [s], 2, 0", 94, "<nf>"},
                 {"1, 1 [Hz], 4 [Hz], 1 [s], 0.5, 1", 94, "<n>"},
                 {"1, 1 [s], 4 [Hz], 1 [s], 2, 1", 13, ""}};
    for (const auto& c : cases) {
        SetUp();
        const auto mark = MessageLog::instance().messageCount();
        EXPECT_NE(Read(std::string("function_array vf = varFreq(") + c.parameters + ");"), 0) << c.parameters;
        ASSERT_TRUE(Logged(mark, 26, c.code)) << c.parameters;
        if (*c.name) {
            EXPECT_EQ(MessageLog::instance().entries()[mark].args.at(1), c.name);
        }
    }
}

TEST_F(FunctionArrays, TableFileGivesOneFunctionPerColumn)
{
    const fs::path file = dir.path() / "arr.tbl";
    mekvora::test::writeFile(file, "3\nt[s]\tF1[N]\tF2[N]\n0 0 1\n1 2 3\n2 4 9\n");
    const std::string name = file.string();
    ASSERT_EQ(Read("function_array A = tablePieceLineA(\"" + name + "\");"), 0);
    dmsFunction* f1 = AsFunction(Find("A.F1"));
    dmsFunction* f2 = AsFunction(Find("A.F2"));
    ASSERT_TRUE(f1 && f2);
    EXPECT_DOUBLE_EQ(Value(f1, 0.5), 1.0);
    EXPECT_DOUBLE_EQ(Value(f2, 1.5), 6.0);

    SetUp();
    ASSERT_EQ(Read("function_array A = tablePieceLineA(\"" + name + "\", nArgument = 3);"), 0);
    ASSERT_NE(AsFunction(Find("A.t")), nullptr);
    ASSERT_NE(AsFunction(Find("A.F1")), nullptr);
    EXPECT_EQ(Find("A.F2"), nullptr);
    EXPECT_DOUBLE_EQ(Value(AsFunction(Find("A.t")), 6.0), 1.5);

    SetUp();
    auto mark = MessageLog::instance().messageCount();
    EXPECT_NE(Read("function_array A = tablePieceLineA(\"" + name + "\", nArgument = 4);"), 0);
    EXPECT_TRUE(Logged(mark, 26, 61));
}

// The column functions share the array's table. A row that repeats the argument and F1's value is a
// repeated point of F1, but F2 has another value there: F2 is refused with its zero-length interval, as it
// is alone, and F1 still holds. F1's check deleted the row from the shared table, so F2 lost its value 2 at
// t = 1 without a word and went through (1, 1).
TEST_F(FunctionArrays, ARowRepeatedInOneColumnIsStillSeenByTheOthers)
{
    const fs::path file = dir.path() / "repeat.tbl";
    mekvora::test::writeFile(file, "3\nt[s]\tF1[N]\tF2[N]\n0 0 0\n1 1 1\n1 1 2\n2 2 2\n");
    const auto mark = MessageLog::instance().messageCount();
    EXPECT_NE(Read("function_array A = tablePieceLineA(\"" + file.string() + "\");"), 0);
    ASSERT_TRUE(Logged(mark, 26, 14));
    const LogMessage* interval = LoggedEntry(mark, 26, 14);
    EXPECT_NE(interval->args.at(0).find("F2"), std::string::npos) << interval->args.at(0);
    EXPECT_EQ(interval->args.at(1), "1.000000");
    dmsFunction* f1 = AsFunction(Find("A.F1"));
    ASSERT_NE(f1, nullptr);
    EXPECT_DOUBLE_EQ(Value(f1, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(Value(f1, 1.5), 1.5);
    // The array's table keeps every row.
    auto* array = dynamic_cast<FunctionArray*>(Find("A"));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->GetTable()->RowCount(), 4);
}

TEST_F(FunctionArrays, ChangedFileRebindsItsChildren)
{
    const fs::path file = dir.path() / "arr.tbl";
    mekvora::test::writeFile(file, "3\nt[s]\tF1[N]\tF2[N]\n0 0 1\n1 2 3\n");
    ASSERT_EQ(Read("function_array A = tablePieceLineA(\"" + file.string() + "\");\nscalar k = A.F2(0.5 [s]);"), 0);
    auto* array = dynamic_cast<FunctionArray*>(Find("A"));
    ASSERT_NE(array, nullptr);
    // A new version with other values: the children follow it, the old table is not used any more.
    mekvora::test::writeFile(file, "3\nt[s]\tF1[N]\tF2[N]\n0 10 1\n1 20 3\n");
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10));
    ASSERT_TRUE(array->Verify());
    EXPECT_DOUBLE_EQ(Value(AsFunction(Find("A.F1")), 0.5), 15.0);
    // A version without F2, which "k" refers to, is refused with the child's name.
    mekvora::test::writeFile(file, "2\nt[s]\tF1[N]\n0 1\n1 3\n");
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(20));
    const auto mark = MessageLog::instance().messageCount();
    EXPECT_FALSE(array->Verify());
    ASSERT_TRUE(Logged(mark, 26, 58));
    EXPECT_EQ(MessageLog::instance().entries().back().args.at(1), "F2");
    // F1 follows the new table, F2 keeps the old one alive: no child is left with a freed table.
    EXPECT_DOUBLE_EQ(Value(AsFunction(Find("A.F1")), 0.5), 2.0);
    EXPECT_DOUBLE_EQ(Value(AsFunction(Find("A.F2")), 0.5), 2.0);
}

}  // namespace
