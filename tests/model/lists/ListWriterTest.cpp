// Every list keyword of the model text, with aliases, groups and pairs, reads, writes and reads back
// identical; the selection of an assembly reads the sub-assembly files the test writes beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "model/core/CoreServices.h"
#include "model/lists/SelectionLists.h"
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

TEST_F(ListWriter, AGeneratedListIsWrittenAsItsStatementAndFindsItsOutsideObjectsAgain)
{
    const std::string statement = "list T = listT(scalar:, \"L[~] * a\", n);";
    const std::string text = "scalar a = 2;\nlist L = list( 5, 6, 7 );\nscalar n = 3;\n" + statement + "\n";
    ReadModel first;
    ASSERT_TRUE(ReadWithoutMessages(first, text));
    auto hiddenItems = [](ReadModel& model) {
        std::vector<std::string> names;
        auto* list = dynamic_cast<dmsTypeList*>(model.root->FindChild("T"));
        EXPECT_NE(list, nullptr);
        dmsList* hidden = list ? list->OutsideObjects() : nullptr;
        EXPECT_NE(hidden, nullptr);
        for (int i = 0; hidden && i < hidden->SlotCount(); ++i)
            names.push_back(hidden->GetParamRaw(i) ? hidden->GetParamRaw(i)->GetName() : std::string());
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(Values(first.root->FindChild("T")), (std::vector<double>{10, 12, 14}));
    EXPECT_EQ(hiddenItems(first), (std::vector<std::string>{"L", "a"}));

    bool ok = false;
    const std::string written = first.Write(&ok);
    ASSERT_TRUE(ok) << written;
    // The statement comes back as it was written: the hidden list is no argument of it.
    EXPECT_NE(written.find(statement), std::string::npos) << written;
    EXPECT_EQ(written.find("listT", written.find("listT") + 1), std::string::npos) << written;

    ReadModel second;
    ASSERT_TRUE(ReadWithoutMessages(second, written)) << written;
    EXPECT_EQ(Values(second.root->FindChild("T")), (std::vector<double>{10, 12, 14}));
    EXPECT_EQ(hiddenItems(second), (std::vector<std::string>{"L", "a"}));
    EXPECT_EQ(second.Write(&ok), written);
}

}  // namespace
