// The one-line text of value-list parameters, read into a Monte Carlo command's list of chosen runs (slot 5) on a
// model read from text, printed back and read again.
#include "PrePostUI/dlgs/editing/ValueListText.h"

#include "PrePostUI/dlgs/editing/EditingProtocol.h"

#include <cmath>

#include "analysis/multirun/dmsComMonteCarlo.h"
#include "model/core/TypeCodes.h"
#include "model/lists/NumericLists.h"
#include "model/lists/dmsEnumList.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

using namespace vd::window;

constexpr int kRuns = 5;

class ValueListText : public CommandTest {
protected:
    void SetUp() override
    {
        modeltext::InstallModelTextWriter();
        Open(kBase);
    }
    // A fresh store read from the text.
    void Open(const std::string& text)
    {
        CommandTest::SetUp();
        ASSERT_EQ(Read(text), 0) << Last() << "\n" << text;
        command = store->FindByName("MC1");
        ASSERT_NE(command, nullptr);
        ASSERT_EQ(command->TypeCode(), typecode::COMMAND);
        flushMessages();
    }
    static constexpr const char* kBase =
        "scalar k = 1000 [N/m];\nscalar kLo = 500 [N/m];\nscalar kHi = 1500 [N/m];\n"
        "com_mcarlo rk = uniform(k, kLo, kHi);\nsensor z = time * 1 [m/s];\n"
        "command dyn = constRK4(0.05 [s], 0.01 [s]);\n"
        "scalar runs = 30;\nscalar a = 2;\nscalar f = 3 [Hz];\nstring name = \"series.mcr\";\n"
        "command MC1 = MonteCarlo(runs, list(rk), list(z), name, dyn);\n";
    dmsPassport* Slot() const { return command->GetParamRaw(kRuns); }
    static dmsList* Items(dmsPassport* list) { return dynamic_cast<dmsList*>(list->GetParamRaw(0)); }
    dmsPassport* command = nullptr;
};

TEST_F(ValueListText, TextsMakeTheObjectsTheyName)
{
    const struct {
        const char* text;
        bool ok;
        const char* kind;  // "list N", "range", "rangeLg", "none"
        const char* printed;
    } cases[] = {
        {"1, 2, range(10, 20, 1)", true, "list 3", "1, 2, range(10, 20, 1)"},
        {"range(0, 5, 1)", true, "range", "range(0, 5, 1)"},
        {"7", true, "list 1", "7"},
        {"list(1, 2)", true, "list 2", "1, 2"},
        {"list()", true, "list 1", "0"},
        {"  rangeLg(1, 1000, 3) ", true, "rangeLg", "rangeLg(1, 1000, 3)"},
        {"range(1, 10, 3, 4)", true, "range", "range(1, 10, 3)"},
        {"", true, "none", ""},
        {"range(1, 2)", false, "", ""},
        {"Range(1, 2, 3)", false, "", ""},
        {"1, (2", false, "", ""},
        {"1, 2)", false, "", ""},
        {"1, nobody", false, "", ""},
    };
    for (const auto& c : cases) {
        const std::string kind = c.kind;
        ASSERT_TRUE(parseValueList(kRuns, "5", command));  // something to replace
        EXPECT_EQ(parseValueList(kRuns, c.text, command), c.ok) << c.text;
        if (!c.ok)
            continue;
        dmsPassport* slot = Slot();
        if (kind == "none") {
            EXPECT_EQ(slot, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(slot, nullptr) << c.text;
        if (kind.rfind("list", 0) == 0) {
            ASSERT_NE(dynamic_cast<dmsEnumList*>(slot), nullptr) << c.text;
            EXPECT_EQ(Items(slot)->Size(), std::stoi(kind.substr(5))) << c.text;
        } else if (kind == "range") {
            EXPECT_NE(dynamic_cast<dmsListRange*>(slot), nullptr) << c.text;
        } else {
            EXPECT_NE(dynamic_cast<dmsListRangeLg*>(slot), nullptr) << c.text;
        }
        EXPECT_TRUE(slot->IsUnnamed());
        EXPECT_EQ(valueListText(slot), c.printed) << c.text;
    }
}

TEST_F(ValueListText, ThreeItemsAreTwoValuesAndARange)
{
    ASSERT_TRUE(parseValueList(kRuns, "1, 2, range(10, 20, 1)", command));
    dmsList* items = Items(Slot());
    ASSERT_EQ(items->Size(), 3);
    EXPECT_EQ(items->GetParamRaw(0)->TypeCode(), typecode::VALUE);
    EXPECT_EQ(items->GetParamRaw(1)->TypeCode(), typecode::VALUE);
    EXPECT_NE(dynamic_cast<dmsListRange*>(items->GetParamRaw(2)), nullptr);
    // The objects made stand before their owner in the object list.
    store->objectList.Renumber();
    EXPECT_LT(Slot()->ListOrdinal(), command->ListOrdinal());
    EXPECT_LT(items->GetParamRaw(2)->ListOrdinal(), Slot()->ListOrdinal());
}

TEST_F(ValueListText, StepsPerDecadeArePrintedAsAWholeNumber)
{
    ASSERT_TRUE(parseValueList(kRuns, "rangeLg(1, 1000, 3)", command));
    ASSERT_TRUE(vd::window::attachNewValue(2, 2.7, Slot()));
    EXPECT_EQ(valueListText(Slot()), "rangeLg(1, 1000, 2)");
}

TEST_F(ValueListText, NamedScalarsStayReferences)
{
    // A named scalar, in the list and as a range bound, is printed by its name; an unnamed value with a unit by
    // its value, so that reading the print refers to the same scalar.
    ASSERT_TRUE(parseValueList(kRuns, "a, range(a, 5, 1), 4 [Hz], rangeLg(f, 1000 [Hz], 10)", command)) << Last();
    const std::string printed = valueListText(Slot());
    EXPECT_EQ(printed, "a, range(a, 5, 1), 4 [Hz], rangeLg(f, 1000 [Hz], 10)");
    dmsList* items = Items(Slot());
    EXPECT_EQ(items->GetParamRaw(0), store->FindByName("a"));
    EXPECT_EQ(items->GetParamRaw(1)->GetParamRaw(0), store->FindByName("a"));
}

// An expression is printed as it was typed: read back it gives the same value bit for bit (1/3 is 1.0 / 3.0, not
// 0.333333) and still follows the scalar it names (2*a is 4 with a = 2 and 10 once a is 5). Before the mend the
// print held the values with six digits, and a dialog accepted again stored them so.
TEST_F(ValueListText, ExpressionsArePrintedAsTheyRead)
{
    const char* const typed = "1/3, 2*a, range(0, 1/3, 1/30), sqrt(2)";
    ASSERT_TRUE(parseValueList(kRuns, typed, command)) << Last();
    const std::string printed = valueListText(Slot());
    EXPECT_EQ(printed, typed);
    ASSERT_TRUE(parseValueList(kRuns, printed, command)) << printed << ": " << Last();
    dmsList* items = Items(Slot());
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->Size(), 4);
    const auto value = [](dmsPassport* object) {
        auto* variable = dynamic_cast<dmsBaseVariable*>(object);
        double v = -1;
        EXPECT_TRUE(variable && variable->CurrentValue(v));
        return v;
    };
    EXPECT_EQ(value(items->GetParamRaw(0)), 1.0 / 3.0);
    EXPECT_EQ(value(items->GetParamRaw(1)), 4.0);
    EXPECT_EQ(value(items->GetParamRaw(3)), std::sqrt(2.0));
    auto* range = dynamic_cast<dmsListRange*>(items->GetParamRaw(2));
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(value(range->GetParamRaw(1)), 1.0 / 3.0);
    EXPECT_EQ(value(range->GetParamRaw(2)), 1.0 / 30.0);
    auto* a = dynamic_cast<dmsScalar*>(store->FindByName("a"));
    ASSERT_NE(a, nullptr);
    a->SetValue(5);
    ASSERT_TRUE(items->GetParamRaw(1)->Update());
    EXPECT_EQ(value(items->GetParamRaw(1)), 10.0);
}

TEST_F(ValueListText, PrintingAndParsingThePrintGiveEqualObjects)
{
    for (const char* text : {"1, 2, range(10, 20, 1)", "range(1, 5, 1)", "7", "a, list(1, a), rangeLg(1, 10, 1)"}) {
        ASSERT_TRUE(parseValueList(kRuns, text, command)) << text << ": " << Last();
        const std::string first = valueListText(Slot());
        ASSERT_TRUE(parseValueList(kRuns, first, command)) << first;
        EXPECT_EQ(valueListText(Slot()), first) << text;
        // The written model text reads back to the same parameter.
        std::string model;
        modeltext::WriteModelText(model, *root, false);
        Open(model);
        EXPECT_EQ(valueListText(Slot()), first) << model;
        Open(kBase);
    }
}

}  // namespace
