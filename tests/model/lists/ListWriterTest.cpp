// Every list keyword of the model text, with aliases, groups and pairs, reads, writes and reads back
// identical; the selection of an assembly reads the sub-assembly files the test writes beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/core/CoreServices.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "tests/model/writer/WriterFixture.h"
#include "tests/support/TempDir.h"

namespace {

// Runs in the temporary folder, where the sub-assembly files are written, and comes back after.
class ListWriter : public InTemporaryFolder {
protected:
    void SetUp() override
    {
        InTemporaryFolder::SetUp();
        mekvora::test::writeFile("inner.mlt", "scalar z = 3;\n");
        mekvora::test::writeFile("outer.mlt",
                                 "scalar x = 1;\nassembly v = assembly2( \"inner.mlt\" );\nscalar y = 2;\n");
    }

    static std::vector<double> Values(dmsPassport* object)
    {
        std::vector<double> out;
        auto* list = dynamic_cast<dmsObjList*>(object);
        EXPECT_NE(list, nullptr);
        for (int k = 1; list && k <= list->ElementCount(); ++k) {
            double v = 0;
            dmsBaseVariable* element = AsVariable(list->TargetElement(k));
            EXPECT_TRUE(element && element->CurrentValue(v)) << k;
            out.push_back(v);
        }
        return out;
    }
};

TEST_F(ListWriter, EveryListKeywordReadsWritesAndReadsBack)
{
    ReadModel first;
    ASSERT_TRUE(ReadWithoutMessages(first, mekvora::test::readFile(WriterFixtureDir("list_kinds") / "lists.mlr")));
    const struct {
        const char* name;
        std::vector<double> values;
    } lists[] = {
        {"L", {1, 2, 1}},          {"E", {}},        {"N", {1, 2, 1, 10}}, {"T", {2, 4, 6, 8}}, {"TC", {20, 30, 40}},
        {"TS", {1, 2, 1, 12, 15}}, {"A", {1, 3, 2}}, {"AI", {1, 2}},
    };
    for (const auto& l : lists) {
        EXPECT_EQ(Values(first.root->FindChild(l.name)), l.values) << l.name;
    }
    const std::string text1 = ExpectStableRewrite(first);
    for (const char* keyword :
         {"list(", "listT(", "listTypeA(", "range(", "rangeLg(", "adamarProd(", "listValueSI(", "listSLAE(", "listMxV(",
          "objType", "criterion", "startList", "subAssembly", "m_packing", "alias al", "pair p", "group g"})
        EXPECT_NE(text1.find(keyword), std::string::npos) << keyword << "\n" << text1;
}

}  // namespace
