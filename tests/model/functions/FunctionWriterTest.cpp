#include <gtest/gtest.h>

#include <filesystem>

#include "model/functions/dmsFunction.h"
#include "model/values/ModelValues.h"
#include "tests/model/writer/WriterFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

fs::path FixtureDir()
{
    const fs::path configured = mekvora::test::dataDir() / "writer" / "function_kinds";
    return fs::exists(configured) ? configured
                                  : fs::path(MEKVORA_SOURCE_DIR) / "tests" / "data" / "writer" / "function_kinds";
}

// Runs in the temporary folder, where the model's data files are written, and comes back after.
class FunctionWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
        mekvora::test::writeFile("curve.tbl", "2\nx[]\ty[]\n0 0\n1 1\n2 4\n3 9\n");
        mekvora::test::writeFile("arr.tbl", "3\nt[]\tF1[]\tF2[]\n0 0 1\n1 2 3\n");
        mekvora::test::writeFile("grid.tb2", "2 f [] u [] 0 1 v [] 0 0 1 1 1 2\n");
        mekvora::test::writeFile("t3.xml", "<d><f type=\"tb2\" z=\"0\">2 f [] u [] 0 1 v [] 0 0 0 1 0 0</f>"
                                           "<f type=\"tb2\" z=\"10\">2 f [] u [] 0 1 v [] 0 10 10 1 10 10</f></d>");
    }
    void TearDown() override { fs::current_path(previous_); }

    mekvora::test::TempDir dir_;
    fs::path previous_;
};

TEST_F(FunctionWriter, EveryFunctionKeywordReadsWritesAndReadsBack)
{
    const std::string original = mekvora::test::readFile(FixtureDir() / "kinds.mlr");
    ReadModel first;
    const auto mark = MessageLog::instance().messageCount();
    const int code = first.Read(original);
    for (auto i = mark; i < MessageLog::instance().messageCount(); ++i)
        ADD_FAILURE() << toUtf8(MessageLog::instance().messageText(i, true));
    ASSERT_EQ(code, 0);
    // Every function of the model answers after the reading.
    for (const char* name : {"j", "sw", "s",  "t", "t2", "S",  "L",  "Si",   "t3",       "p",
                             "i", "h1", "h2", "w", "r",  "pl", "pf", "A.F1", "vf.value", "vf.freq"}) {
        dmsFunction* f = AsFunction(first.root->FindChild(name));
        ASSERT_NE(f, nullptr) << name;
        double out = 0;
        const double args[3] = {0.5, 0.5, 5};
        EXPECT_TRUE(f->CalcWithArgs(&out, f->ArgumentCount(), args)) << name;
    }
    bool ok = false;
    const std::string text1 = first.Write(&ok);
    ASSERT_TRUE(ok) << text1;
    const auto signature1 = first.Signature();
    first.store.reset();

    ReadModel second;
    ASSERT_EQ(second.Read(text1), 0) << text1;
    const std::string text2 = second.Write(&ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(second.Signature(), signature1) << text1;
    EXPECT_EQ(text2, text1);
    for (const char* keyword :
         {"jump(",        "swing(",         "sinusoid(",   "tablePieceLine(", "table2File(", "_Sx(",
          "localSmooth(", "_Sxi(",          "table3File(", "periodic(",       "inverse(",    "hyp1(",
          "hyp2(",        "pieceLine(",     "pieceLineF(", "abstract(",       "whiteNoise(", "tablePieceLineA(",
          "varFreq(",     "interpolateC2:", "Const:",      "Line:",           "odd:",        "relErr_S"})
        EXPECT_NE(text1.find(keyword), std::string::npos) << keyword << "\n" << text1;
}

}  // namespace
