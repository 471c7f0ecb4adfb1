// Result files of the analysis commands: cells in the unit of their column, where a file goes, the
// byte layout of a result table, and how a file replaces an earlier one or fails to.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "analysis/results/ResultFile.h"
#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/core/TypeCodes.h"
#include "project/ActiveProjectFile.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using mekvora::test::readFile;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

namespace {

// Checks how result tables are formatted, where their files are placed and what is left on disk
// and in the log after a write. Formatting is tested from a table of rows like this one, each with
// a value in SI, a column unit and the expected text. The file tests share a fixture with a small
// object tree and a temporary project folder. They set the active project through a static string,
// call the resolver or writer, then compare paths, bytes and the messages logged since SetUp.
struct CellCase {
    double value;
    const char* unit;
    const char* cell;
};

TEST(FormatValueInUnit, WritesSixDecimalsInTheColumnsUnit)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The SI value is divided by the size of the unit: 0.5 m is 500 mm, and 1 m/s is 3.6 km/h. An
    // empty or unknown unit leaves the number as it is, infinities are written with their sign
    // whatever the unit, and 1e-9 rounds to zero at six decimals.
    const CellCase cases[] = {
        {0.5, "[mm]", "500.000000"},
        {1e-9, "", "0.000000"},
        {2.0, "[km]", "0.002000"},
        {-3.25, "", "-3.250000"},
        {1.5, "[no such unit]", "1.500000"},
        {inf, "[mm]", "+inf"},
        {-inf, "", "-inf"},
        {1234567.125, "", "1234567.125000"},
        {0.0174532925199433, "[deg]", "1.000000"},
        // Composed units with prefixes and powers.
        {2000, "[kN s/m]", "2.000000"},
        {1500, "[kN/m]", "1.500000"},
        {0.25, "[mm/s]", "250.000000"},
        {0.5, "[kg m2]", "0.500000"},
        {1, "[km/h]", "3.600000"},
        {9.80665, "[m/s^2]", "9.806650"},
        // A product written with "*" does not parse: the value stays in SI.
        {5, "[N*m]", "5.000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatValueInUnit(c.value, c.unit), c.cell) << c.value << " " << c.unit;
}

// The project file the tests' manager holds.
std::string& ProjectFileText()
{
    // Static because the project file source is a plain function pointer: its lambda can capture
    // nothing and so cannot reach a member of the fixture.
    static std::string file;
    return file;
}

// Having a manager and having an open project are separate steps here: UseManager installs the
// source, OpenProject fills the string it returns. A test can therefore run with both, or with a
// manager that reports no project.
class ResultFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        root = new assembly2();
        store->SetRoot(root);
        root->EnsureModelNameTable();
        store->objectList.Append(root);
        docs = documentsFolder();
        project = tmp.path() / "project";
        fs::create_directories(project / "out");
        writeFile(project / "model.mlr", "");
        // Taken last, so that messages logged while the fixture is built are not counted by
        // Logged.
        mark = messageCount();
    }
    void TearDown() override
    {
        SetActiveProjectFileSource(nullptr);
        // The string outlives the fixture, so a path left in it would point the next test at this
        // test's folder.
        ProjectFileText().clear();
        store.reset();
    }

    // Has no effect on the code under test until UseManager has installed the source.
    void OpenProject() { ProjectFileText() = (project / "model.mlr").string(); }
    void UseManager()
    {
        // The string is read again at each call, so a test may change the project after installing
        // the source.
        SetActiveProjectFileSource(+[] { return ProjectFileText(); });
    }

    // Adds a named object under owner and enters the name in the owner's own name table. Nested
    // calls build a path: Make("Com1", Make("Sub", root)) has the full name Sub.Com1. The objects
    // are plain bodies that stand in for commands.
    dmsPassport* Make(const std::string& name, dmsPassport* owner)
    {
        auto* object = new dmsPassport(typecode::BODY, 5, 0, std::nullopt, nullptr);
        owner->AddChild(object, false, false);
        EXPECT_EQ(dmsNameTable::Register(owner->EnsureNameTable(), name, object, true), 0);
        store->objectList.Append(object);
        return object;
    }

    // (group, code, arguments) of the messages logged since SetUp.
    std::vector<LogMessage> Logged() const
    {
        // The entries are copied, so the returned list does not change when more is logged.
        const auto& all = MessageLog::instance().entries();
        return {all.begin() + static_cast<std::ptrdiff_t>(mark), all.end()};
    }

    // No file of ours but the named ones is left in the folder.
    static std::vector<std::string> FilesIn(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order; sorting makes the lists comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir tmp;
    std::unique_ptr<dmsObjectStore> store;
    assembly2* root = nullptr;
    std::string docs;
    fs::path project;
    std::uint64_t mark = 0;
};

struct LocationCase {
    const char* name;
    bool withProject;
    const char* given;  // "@" stands for the temporary folder
    // "D" the Documents folder, "P" the project folder as named, "Q" its canonical form, "@" the temporary folder
    const char* expected;
    // True when the folder that was asked for could not be used and the file goes to the Documents
    // folder under its bare name.
    bool redirected;
};

TEST_F(ResultFiles, ResolveFollowsTheProjectFolderElseTheDocumentsFolder)
{
    writeFile(tmp.path() / "existing.tbl", "x");
    const std::string at = tmp.path().string();
    // Canonical form, which differs from project when the temporary path runs through a symbolic
    // link. That is why P and Q are separate marks.
    const std::string projectText = fs::canonical(project).string();
    // A bare name goes to the project folder, or to Documents without a project, and neither
    // counts as redirected. Both slash and backslash separate folders, so C:\missing/dir\out.mcr
    // is cut down to out.mcr.
    const LocationCase cases[] = {
        {"bare name, no project", false, "a.tbl", "D/a.tbl", false},
        {"bare name, project", true, "a.tbl", "P/a.tbl", false},
        {"folder inside the project", true, "out/a.tbl", "Q/out/a.tbl", false},
        {"backslash inside the project", true, "out\\a.tbl", "Q/out/a.tbl", false},
        {"dots inside the project", true, "out/../out/a.tbl", "Q/out/a.tbl", false},
        {"existing absolute file", true, "@/existing.tbl", "@/existing.tbl", false},
        {"new file in an existing absolute folder", false, "@/new.tbl", "@/new.tbl", false},
        {"missing folder", true, "C:/missing/dir/out.mcr", "D/out.mcr", true},
        {"mixed separators, missing folder", false, "C:\\missing/dir\\out.mcr", "D/out.mcr", true},
        {"folder outside a missing project", false, "out/a.tbl", "D/a.tbl", true},
    };
    UseManager();
    for (const auto& c : cases) {
        ProjectFileText() = c.withProject ? (project / "model.mlr").string() : std::string();
        // Only the first character is looked at, for given and expected paths alike: Q/out/a.tbl
        // becomes the canonical project folder followed by /out/a.tbl. A new row must not use a
        // given name that begins with D, P or Q, as it would be expanded too.
        auto expand = [&](std::string text) {
            const char first = text.empty() ? ' ' : text[0];
            if (first == '@')
                text = at + text.substr(1);
            else if (first == 'D')
                text = docs + text.substr(1);
            else if (first == 'P')
                text = project.string() + text.substr(1);
            else if (first == 'Q')
                text = projectText + text.substr(1);
            return text;
        };
        const ResolvedResultPath r = ResolveResultFileLocation(expand(c.given));
        EXPECT_EQ(r.path, expand(c.expected)) << c.name;
        EXPECT_EQ(r.redirected, c.redirected) << c.name;
        // The function that returns only the path must agree with the one that also reports the
        // redirection.
        EXPECT_EQ(ResolveResultFilePath(expand(c.given)), r.path) << c.name;
    }
}

// The file of a command Com1 inside Sub, with the layout of the common frame byte for byte.
TEST_F(ResultFiles, TableIsWrittenByteForByteUnderTheFullDottedName)
{
    OpenProject();
    UseManager();
    dmsPassport* command = Make("Com1", Make("Sub", root));
    ResultTableText table;
    table.Head(fromUtf8("Команда проверки"), FullDottedName(command));
    table.Comment(fromUtf8("Результат: готово"));
    // Writes the number of columns first, then one line for each with its unit in brackets; an
    // empty unit still gives [].
    table.Columns({fromUtf8("НомерИтерации"), "Sub.x", "Sub.t"}, {"", "[mm]", ""});
    table.NamesLine({fromUtf8("НомерИтерации"), "Sub.x", "Sub.t"});
    // The row number fills the first column, so two cells complete the three columns. Every cell
    // is followed by a tab, the last one included.
    table.Row(1, {FormatValueInUnit(0.5, "[mm]"), FormatValueInUnit(std::numeric_limits<double>::infinity(), "")});
    table.Row(2, {FormatValueInUnit(-0.001, "[mm]"), FormatValueInUnit(1e-9, "")});
    ASSERT_TRUE(WriteCommandResultFile(*command, table.Text()));

    const fs::path written = project / "Sub.Com1.tbl";
    // The expected bytes pass through the same fromUtf8 as the table, except for the project path,
    // which is inserted as it stands. Lines end in CR LF.
    const std::string expected = fromUtf8("// Команда проверки\r\n"
                                          "// Проект: ") +
                                 ProjectFileText() +
                                 fromUtf8("\r\n"
                                          "// Команда: Sub.Com1\r\n"
                                          "// Результат: готово\r\n"
                                          "3\r\n"
                                          "НомерИтерации []\r\n"
                                          "Sub.x [mm]\r\n"
                                          "Sub.t []\r\n"
                                          "// НомерИтерации Sub.x Sub.t \r\n"
                                          "1\t500.000000\t+inf\t\r\n"
                                          "2\t-1.000000\t0.000000\t\r\n");
    EXPECT_EQ(readFile(written), expected);

    const auto logged = Logged();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(std::make_pair(logged[0].group, logged[0].code), std::make_pair(37, 175));
    EXPECT_EQ(toUtf8(logged[0].text), "I: Результаты выполнения команды < Sub.Com1 > успешно записаны в файл < " +
                                          project.string() + "/Sub.Com1.tbl >");

    // A second write replaces the file; nothing else is left beside it.
    ASSERT_TRUE(WriteCommandResultFile(*command, "1\r\n"));
    EXPECT_EQ(readFile(written), "1\r\n");
    // Shows that no helper file stays behind. The capital S sorts before the small letters.
    EXPECT_EQ(FilesIn(project), (std::vector<std::string>{"Sub.Com1.tbl", "model.mlr", "out"}));
}

TEST_F(ResultFiles, ProjectLineWithoutBlankAndNamesLineWithoutLastBlank)
{
    // The false arguments drop the blank after the colon of the project line and the one after the
    // last column name; the default forms are covered by the test above. No project is open, so
    // the path is empty.
    ResultTableText table;
    table.Head(fromUtf8("Команда модального анализа"), "m", false);
    table.NamesLine({fromUtf8("НомерМоды"), fromUtf8("Частота")}, false);
    EXPECT_EQ(toUtf8(table.Text()), "// Команда модального анализа\r\n// Проект:\r\n// Команда: m\r\n"
                                    "// НомерМоды Частота\r\n");
}

TEST_F(ResultFiles, AFolderOfTheSameNameIsNeverReplaced)
{
    OpenProject();
    UseManager();
    dmsPassport* command = Make("Com1", root);
    // The target name is taken by a folder with something in it; the inner folder shows afterwards
    // whether the content survived.
    fs::create_directories(project / "Com1.tbl" / "inside");
    EXPECT_FALSE(WriteCommandResultFile(*command, "1\r\n"));
    EXPECT_TRUE(fs::is_directory(project / "Com1.tbl" / "inside"));
    const auto logged = Logged();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(std::make_pair(logged[0].group, logged[0].code), std::make_pair(37, 176));
    EXPECT_EQ(toUtf8(logged[0].text), "W: Результаты выполнения команды < Com1 > не удалось записать по адресу < " +
                                          project.string() + "/Com1.tbl >");
}

// A write that fails after the file was opened (the process may write no more than a few bytes)
// reports (37,176), never (37,175), and leaves the earlier file whole.
TEST_F(ResultFiles, AWriteErrorAfterOpeningIsReportedAndKeepsTheEarlierFile)
{
    OpenProject();
    UseManager();
    dmsPassport* command = Make("Com1", root);
    const fs::path target = project / "Com1.tbl";
    writeFile(target, "earlier\r\n");

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write returns an error instead, and the code under test can handle it.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // 4096 bytes are far over the limit of 16, so the file can be opened but not written in full.
    const bool ok = WriteCommandResultFile(*command, std::string(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler apply to the whole process, so both are restored before any check that
    // could print or end the test early.
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(ok);
    EXPECT_EQ(readFile(target), "earlier\r\n");
    // The partly written output must be gone as well, not just kept away from the target name.
    EXPECT_EQ(FilesIn(project), (std::vector<std::string>{"Com1.tbl", "model.mlr", "out"}));
    std::vector<std::pair<int, int>> codes;
    for (const auto& m : Logged())
        codes.emplace_back(m.group, m.code);
    EXPECT_EQ(codes, (std::vector<std::pair<int, int>>{{37, 176}}));
}

TEST_F(ResultFiles, ADroppedFolderIsReportedAsAWarning)
{
    // Neither a project nor a manager is set, so the missing folder sends the file to Documents.
    dmsPassport* command = Make("Com2", root);
    // A redirected write still counts as a success.
    EXPECT_TRUE(WriteCommandResultFile(*command, "1\r\n", ".mcr", (tmp.path() / "missing" / "dir" / "r.mcr").string()));
    const fs::path written = fs::path(docs) / "r.mcr";
    EXPECT_EQ(readFile(written), "1\r\n");
    // The file lies in the Documents folder, which TearDown does not clean.
    fs::remove(written);
    const auto logged = Logged();
    // Order matters: first the warning with the new path, then the usual success message (37,175).
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].text.rfind("W: ", 0), 0u);
    EXPECT_EQ(logged[0].args.at(1), docs + "/r.mcr");
    EXPECT_EQ(std::make_pair(logged[1].group, logged[1].code), std::make_pair(37, 175));
}

}  // namespace
