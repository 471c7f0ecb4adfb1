/*
 * Takes one model holding the function keywords through reading, evaluation, writing and reading
 * again. SetUp lays out the data files first, because the model refers to them while it is read;
 * the test then evaluates the functions by name and searches the rewritten text for their
 * keywords.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "model/functions/dmsFunction.h"
#include "model/values/ModelValues.h"
#include "tests/model/writer/WriterFixture.h"
#include "tests/support/TempDir.h"

namespace {

// Runs in the temporary folder, where the model's data files are written, and comes back after.
class FunctionWriter : public InTemporaryFolder {
protected:
    void SetUp() override
    {
        // The base goes first: the names below are relative and must land in the temporary folder.
        InTemporaryFolder::SetUp();
        mekvora::test::writeFile("curve.tbl", "2\nx[]\ty[]\n0 0\n1 1\n2 4\n3 9\n");
        mekvora::test::writeFile("arr.tbl", "3\nt[]\tF1[]\tF2[]\n0 0 1\n1 2 3\n");
        mekvora::test::writeFile("grid.tb2", "2 f [] u [] 0 1 v [] 0 0 1 1 1 2\n");
        // Constant tables of 0 at z = 0 and 10 at z = 10.
        mekvora::test::writeFile("t3.xml", "<d><f type=\"tb2\" z=\"0\">2 f [] u [] 0 1 v [] 0 0 0 1 0 0</f>"
                                           "<f type=\"tb2\" z=\"10\">2 f [] u [] 0 1 v [] 0 10 10 1 10 10</f></d>");
    }
};

TEST_F(FunctionWriter, EveryFunctionKeywordReadsWritesAndReadsBack)
{
    ReadModel first;
    ASSERT_TRUE(ReadWithoutMessages(first, mekvora::test::readFile(WriterFixtureDir("function_kinds") / "kinds.mlr")));
    // Every function of the model answers after the reading.
    for (const char* name : {"j", "sw", "s",  "t", "t2", "S",  "L",  "Si",   "t3",       "p",
                             "i", "h1", "h2", "w", "r",  "pl", "pf", "A.F1", "vf.value", "vf.freq"}) {
        dmsFunction* f = AsFunction(first.root->FindChild(name));
        ASSERT_NE(f, nullptr) << name;
        double out = 0;
        // ArgumentCount decides how many of these are used, so a function with more than three
        // arguments needs a longer array here.
        const double args[3] = {0.5, 0.5, 5};
        EXPECT_TRUE(f->CalcWithArgs(&out, f->ArgumentCount(), args)) << name;
    }
    const std::string text1 = ExpectStableRewrite(first);
    // The closing bracket or colon is part of the search: without it "pieceLineF(" would also
    // satisfy "pieceLine", and "_Sxi(" would satisfy "_Sx".
    for (const char* keyword :
         {"jump(",        "swing(",         "sinusoid(",   "tablePieceLine(", "table2File(", "_Sx(",
          "localSmooth(", "_Sxi(",          "table3File(", "periodic(",       "inverse(",    "hyp1(",
          "hyp2(",        "pieceLine(",     "pieceLineF(", "abstract(",       "whiteNoise(", "tablePieceLineA(",
          "varFreq(",     "interpolateC2:", "Const:",      "Line:",           "odd:",        "relErr_S"})
        EXPECT_NE(text1.find(keyword), std::string::npos) << keyword << "\n" << text1;
}

}  // namespace
