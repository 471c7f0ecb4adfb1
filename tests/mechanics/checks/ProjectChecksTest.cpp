// Project checks read from model text: names after "#" in their messages, the importance of a failing
// edit check, the levels that enable a check of the runs, and the report after an output frame.
#include <fstream>
#include <iterator>
#include <string>

#include "base/Unit.h"
#include "mechanics/checks/ProjectChecks.h"
#include "model/core/CalcStamps.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

// Adds to the command fixture a message log emptied before each scene and lookup by name and type.
// SetUp is also called by hand inside the table-driven tests, so whatever it does must bear
// repeating within one test.
class ProjectChecks : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        truncateMessages(0);
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
    }
    // Null means either that no object has this name or that it is of another type, so callers
    // assert on the result before using it.
    template <class T>
    T* Get(const char* name)
    {
        return dynamic_cast<T*>(store->FindByName(name));
    }
    static int Count(int group, int code)
    {
        int n = 0;
        for (const LogMessage& e : MessageLog::instance().entries())
            n += e.group == group && e.code == code;
        return n;
    }
};

// k lies between the two limits the tests use: "k > 1" holds and "k > 3" fails. len carries a
// unit, and B is an object that a message cannot turn into a value.
const std::string kScene = "scalar k = 2.5;\nscalar len = 2 [m];\nbody B = body();\n";

TEST_F(ProjectChecks, NamesInTheMessageBecomeValuesAndUnits)
{
    ASSERT_EQ(Read(kScene + "check c = onEdit(\"k > 1\");\n"), 0) << Last();
    auto* check = Get<dmsCheckBase>("c");
    ASSERT_NE(check, nullptr);
    std::string metre;
    formatUnit(Unit{1.0, {1, 0, 0, 0, 0, 0}}, metre);
    // The expected unit text comes from the formatter itself, so the case below does not depend on
    // how a metre is spelled.
    std::string lenUnit;
    formatUnit(dynamic_cast<dmsBaseVariable*>(store->FindByName("len"))->VariableUnit(), lenUnit);
    struct Case {
        std::string text, expected;
    };
    // A name ends at the first character that cannot belong to it, here the comma or the "!". A
    // "#" with no name after it is dropped, and in "#1abc" the digit goes with it, leaving "abc".
    const Case cases[] = {
        {"k = #k, more", "k = 2.5, more"},
        {"len #len!", "len 2" + lenUnit + "!"},
        {"#1abc", "abc"},
        {"ends #", "ends "},
        {"#k", "2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // ExpandMessage rewrites its argument in place, so it gets a copy of the table's text.
        std::string text = c.text;
        ASSERT_TRUE(check->ExpandMessage(text, true)) << Last();
        EXPECT_EQ(text, c.expected);
    }
    struct Refusal {
        std::string text;
        int code;
    };
    // An unknown name gives code 2; a name that is found but has no value to print, the body B,
    // gives code 3.
    for (const Refusal& r : {Refusal{"see #nothing", 2}, Refusal{"see #B", 3}}) {
        SCOPED_TRACE(r.text);
        truncateMessages(0);
        std::string text = r.text;
        EXPECT_FALSE(check->ExpandMessage(text, false));
        EXPECT_EQ(Count(43, r.code), 1);
        // A refused expansion leaves the text untouched.
        EXPECT_EQ(text, r.text);
    }
}

TEST_F(ProjectChecks, FailingEditCheckFailsOnlyAtErrorImportance)
{
    struct Case {
        const char* check;
        bool readOk;
        int code;  // 0: no report
        const char* prefix;
    };
    // Without check_result a failing check counts as an error, and it alone makes the read fail; a
    // warning or an info is reported while the read succeeds.
    const Case cases[] = {
        {"check c = onEdit(\"k > 1\");\n", true, 0, ""},
        {"check c = onEdit(\"k > 3\", check_result = warning:);\n", true, 1, "W:"},
        {"check c = onEdit(\"k > 3\", check_result = info:, info_message = \"k is #k\");\n", true, 0, "I:"},
        {"check c = onEdit(\"k > 3\");\n", false, 1, "E:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        SetUp();
        const int error = Read(kScene + c.check);
        EXPECT_EQ(error == 0, c.readOk) << Last();
        // The prefix, not the code, selects the branch: the info row also has code 0 but expects a
        // message.
        if (*c.prefix) {
            EXPECT_GE(Count(43, c.code), 1) << Last();
            bool found = false;
            for (const LogMessage& e : MessageLog::instance().entries())
                found = found || (e.group == 43 && e.text.find(c.prefix) != std::string::npos);
            EXPECT_TRUE(found) << Last();
        } else {
            EXPECT_EQ(Count(43, 0) + Count(43, 1), 0) << Last();
        }
        TearDown();
    }
}

TEST_F(ProjectChecks, LevelsEnableTheChecksOfRuns)
{
    struct Case {
        const char* settings;
        const char* level;  // the check_level key, or none
        bool readOk;
        bool enabled;
        int checkLevel;
    };
    // A check runs when its level is not below the project's: 3 against 2 is off, 3 against 3 is
    // on. disable_check turns it off even at level 0. A tiny negative such as -1e-8 is taken as 0,
    // while -0.1 or a value with a unit is refused.
    const Case cases[] = {
        {"set check_level = 2;\n", ", check_level = 3", true, false, 3},
        {"set check_level = 3;\n", ", check_level = 3", true, true, 3},
        {"", ", check_level = 3", true, true, 3},
        {"set disable_check = on:;\n", ", check_level = 0", true, false, 0},
        {"set check_level = 0;\n", "", true, true, 0},
        {"", ", check_level = -1e-8", true, true, 0},
        {"", ", check_level = -0.1", false, false, 0},
        {"", ", check_level = 1 [m]", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + c.level);
        SetUp();
        const int error = Read(std::string(c.settings) + kScene + "check c = onResearch(\"k > 1\"" + c.level + ");\n");
        EXPECT_EQ(error == 0, c.readOk) << Last();
        auto* check = Get<dmsCheckOnResearch>("c");
        // The check object must exist even after a refused read.
        ASSERT_NE(check, nullptr);
        if (c.readOk) {
            EXPECT_EQ(check->enabled, c.enabled);
            EXPECT_EQ(check->CheckLevel(), c.checkLevel);
        } else {
            EXPECT_EQ(Count(43, 5), 1) << Last();
        }
        TearDown();
    }
}

// The report is written out to the log file at once.
TEST_F(ProjectChecks, RunCheckReportsAfterTheOutputFrameOnly)
{
    ASSERT_EQ(Read(kScene + "check c = onResearch(\"k > 3\", info_message = \"k = #k\");\n"), 0) << Last();
    auto* check = Get<dmsCheckOnResearch>("c");
    ASSERT_NE(check, nullptr);
    const auto logFile = MessageLog::instance().logFilePath();
    // Reads the file afresh at each call, so it sees just what has reached the file; binary mode
    // keeps sizes usable as offsets.
    const auto written = [&logFile] {
        std::ifstream in(logFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Reading the scene may already have logged something, so only text past this offset belongs
    // to the check.
    const std::size_t before = written().size();
    // With true the failing check stays silent, in the log and in the file; the call with false
    // reports it.
    check->StepNotification(true);
    EXPECT_EQ(Count(43, 0), 0);
    EXPECT_EQ(written().size(), before);
    check->StepNotification(false);
    const std::string text = written().substr(before);
    EXPECT_NE(text.find("k > 3"), std::string::npos) << text;
    EXPECT_NE(text.find("k = 2.5"), std::string::npos) << text;
}

}  // namespace
