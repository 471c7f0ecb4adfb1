// The build-time generator of the message table must refuse every data file that breaks a rule the program relies
// on, and must leave no table behind when it does, so that the build stops instead of shipping a bad library.

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using mekvora::test::readFile;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

// Two groups: group 1 with codes 0..2 (two errors, one information), group 5 with one unprefixed text.
const std::string kGroups = "# group\trows\tlowest\thighest\tE\tW\tI\tnone\n"
                            "1\t3\t0\t2\t2\t0\t1\t0\n"
                            "5\t1\t7\t7\t0\t0\t0\t1\n";

const std::string kMessages = "1\t0\tE: Ошибка в объекте < @1 >\n"
                              "1\t1\tE: Порядок @2 и @1\\nвторая строка\n"
                              "1\t2\tI: Ёлка и ёж\\n\\t\\tВы согласны?\n"
                              "5\t7\t@1\n";

struct GenRun {
    int status;
    std::string errors;
    bool tableWritten;
    std::string table;
};

GenRun runGenerator(const TempDir& dir, const std::string& messages, const std::string& extra = {})
{
    writeFile(dir / "messages.tsv", messages);
    writeFile(dir / "groups.tsv", kGroups);
    const auto output = dir / "gen" / "rows.inc";
    // A table from an earlier, good run must not survive a failed one.
    writeFile(output, "stale");
    std::string command = std::string("\"") + VDERRORS_GENERATOR_FILE + "\" --messages \"" +
                          (dir / "messages.tsv").string() + "\" --groups \"" + (dir / "groups.tsv").string() +
                          "\" --output \"" + output.string() + "\" " + extra + " 2> \"" +
                          (dir / "stderr.txt").string() + "\"";
    int raw = std::system(command.c_str());
    GenRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.errors = readFile(dir / "stderr.txt");
    run.tableWritten = std::filesystem::exists(output);
    run.table = run.tableWritten ? readFile(output) : std::string();
    return run;
}

TEST(ErrorTableGen, AcceptsAGoodTableAndEscapesControlBytes)
{
    TempDir dir;
    GenRun run = runGenerator(dir, kMessages, "--total 4 --shortest 2 --longest 52 --tab-texts 1 --plain-texts 1");
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_TRUE(run.tableWritten);
    EXPECT_NE(run.table.find("{5, 7, \"@1\", 2u}"), std::string::npos) << run.table;
    // Line feed and tabs reach the table as single bytes, written as escapes that cannot swallow a following letter.
    EXPECT_NE(run.table.find("\\012\\011\\011"), std::string::npos) << run.table;
    EXPECT_EQ(run.table.find("\\n"), std::string::npos);
}

TEST(ErrorTableGen, RefusesBrokenTables)
{
    struct Case {
        const char* name;
        std::string messages;
        std::string extra;
        std::string expectedInErrors;
    };
    const std::string tail = "5\t7\t@1\n";
    const std::vector<Case> cases = {
        {"repeated key", kMessages + "1\t0\tE: Ещё раз\n", "", "repeats the key"},
        {"placeholder beyond seven", "1\t0\tE: Объект < @8 >\n1\t1\tE: б\n1\t2\tI: в\n" + tail, "", "@1..@7"},
        {"bare at sign", "1\t0\tE: адрес user@host\n1\t1\tE: б\n1\t2\tI: в\n" + tail, "", "@1..@7"},
        {"placeholder running into a digit", "1\t0\tE: < @12 >\n1\t1\tE: б\n1\t2\tI: в\n" + tail, "", "digit"},
        {"backslash", "1\t0\tE: путь C:\\\\temp\n1\t1\tE: б\n1\t2\tI: в\n" + tail, "", "backslash"},
        {"carriage return", "1\t0\tE: а\r\n1\t1\tE: б\n1\t2\tI: в\n" + tail, "", "carriage return"},
        {"letter outside Russian", "1\t0\tE: caf\xC3\xA9\n1\t1\tE: б\n1\t2\tI: в\n" + tail, "", "Russian"},
        {"truncated UTF-8", "1\t0\tE: \xD0\n1\t1\tE: б\n1\t2\tI: в\n" + tail, "", "Russian"},
        {"raw tab in a text", "1\t0\tE: а\tб\n1\t1\tE: б\n1\t2\tI: в\n" + tail, "", "fields"},
        {"empty text", "1\t0\t\n1\t1\tE: б\n1\t2\tI: в\n" + tail, "", "empty text"},
        {"code not a number", "1\tx\tE: а\n1\t1\tE: б\n1\t2\tI: в\n" + tail, "", "integers"},
        {"wrong class count", "1\t0\tE: а\n1\t1\tW: б\n1\t2\tI: в\n" + tail, "", "class"},
        {"missing row", "1\t0\tE: а\n1\t2\tI: в\n" + tail, "", "row count"},
        {"code past the range", kMessages + "1\t3\tE: г\n", "", "highest code"},
        {"group without figures", kMessages + "9\t0\tE: г\n", "", "no figures"},
        {"group without texts", "1\t0\tE: а\n1\t1\tE: б\n1\t2\tI: в\n", "", "has no texts"},
        {"total", kMessages, "--total 5", "expected 5"},
        {"shortest", kMessages, "--shortest 3", "shortest"},
        {"longest", kMessages, "--longest 579", "longest"},
        {"texts with tabs", kMessages, "--tab-texts 2", "tab"},
        {"texts without placeholders", kMessages, "--plain-texts 2", "have no placeholder, expected 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        GenRun run = runGenerator(dir, c.messages, c.extra);
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_FALSE(run.tableWritten);
        EXPECT_NE(run.errors.find(c.expectedInErrors), std::string::npos) << run.errors;
    }
}

}  // namespace
