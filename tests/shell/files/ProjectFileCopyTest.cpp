// Copying a project's files: backups of replaced files, the rollback of a copy given up, the questions.
#include "project/ProjectFileCopy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "project/PathText.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Bytes are read in binary mode so that texts compare exactly. A file that cannot be opened gives
// an empty string, which then fails the comparison with the expected text.
std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the parent folders first, so a test can name a nested path directly; an existing file is
// replaced.
void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Every file below the folder with its text.
std::map<std::string, std::string> tree(const fs::path& folder)
{
    // The map sorts by relative path, so two snapshots compare equal whatever order the iterator
    // visits entries in. Folders are recorded too, as "<dir>", so an empty folder left behind by a
    // rollback shows up as a difference.
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        out[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? readAll(entry.path()) : "<dir>";
    return out;
}

// Six source files at three depths and an empty target folder. Each test runs the copy with
// question() as its dialog, sets replies in `answers` beforehand and checks `asked` afterwards.
class ProjectCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = dir.path() / "Проект с файлами";
        target = dir.path() / "Копия проекта";
        // The target exists from the start, so tree(target) can be taken even when nothing gets
        // copied.
        fs::create_directories(target);
        const char* names[] = {"модель.mlr", "таблицы/a.tbl", "таблицы/глубже/b.tbl", "c.tb2", "sub/d.mlr", "e.tbl"};
        for (const char* name : names) {
            write(source / name, std::string("text of ") + name);
            list.files.push_back({projectstorage::PathToAnsi(source / name), true});
        }
        // Has to follow the loop, since the common folder is worked out from the complete list.
        // Files lying directly in the source make it the source folder itself.
        list.baseFolder = CommonBaseFolder(list.files);
    }

    // Records the question before answering it, so `asked` keeps the order of the dialogs. An id
    // with no prepared answer gets 1.
    int ask(int id, const std::string& argument, unsigned)
    {
        asked.push_back({id, argument});
        const auto it = answers.find(id);
        return it == answers.end() ? 1 : it->second;
    }
    CopyQuestion question()
    {
        return [this](int id, const std::string& a, unsigned s) { return ask(id, a, s); };
    }

    mekvora::test::TempDir dir;
    fs::path source, target;
    ProjectFileList list;
    std::vector<std::pair<int, std::string>> asked;
    // Replies by question id, in the dialog button codes 6 (Yes), 7 (No) and 2 (Cancel).
    std::map<int, int> answers;
};

TEST_F(ProjectCopyTest, CopiesEveryFileBelowItsCommonFolder)
{
    EXPECT_EQ(list.baseFolder, projectstorage::PathToAnsi(source));
    ASSERT_EQ(CopyProjectFileList(list, projectstorage::PathToAnsi(target), question()), ProjectCopyResult::Copied);
    EXPECT_EQ(readAll(target / "таблицы/глубже/b.tbl"), "text of таблицы/глубже/b.tbl");
    EXPECT_EQ(readAll(target / "sub/d.mlr"), "text of sub/d.mlr");
    // With an empty target there is nothing to replace, so 499 at the end is the only question.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.back().first, 499);
}

TEST_F(ProjectCopyTest, AFailureAtTheFifthFileRollsEverythingBack)
{
    // Two files are there already and get replaced (with backups) before the failure.
    write(target / "модель.mlr", "old model");
    // An older backup already holds the name "модель.mlr0"; the rollback must leave it with its
    // own text.
    write(target / "модель.mlr0", "an older backup");
    write(target / "c.tb2", "old table");
    const auto before = tree(target);
    answers[293] = 6;  // Yes, replace
    int calls = 0;
    int fileNumber = 0;
    std::string lastSource;
    const FileCopier failAtFifth = [&](const fs::path& from, const fs::path& to, bool overwrite, std::error_code& e) {
        ++calls;
        // Counts files, not calls: a repeated call with the same source, such as a second try with
        // overwrite on, leaves the number alone. In list order the fifth source is "sub/d.mlr",
        // after both replaced files.
        if (from.string() != lastSource)
            ++fileNumber;
        lastSource = from.string();
        if (fileNumber == 5) {
            e = std::make_error_code(std::errc::io_error);
            return false;
        }
        return CopyOneFile(from, to, overwrite, e);
    };
    // The comparison with `before` covers names and texts alike, so a replaced file that kept its
    // new text would fail it as surely as a leftover backup.
    EXPECT_EQ(CopyProjectFileList(list, projectstorage::PathToAnsi(target), question(), failAtFifth),
              ProjectCopyResult::Aborted);
    // The target is as before: the copies gone, the replaced files back, the new folders removed.
    EXPECT_EQ(tree(target), before);
    EXPECT_FALSE(fs::exists(target / "таблицы"));
    EXPECT_FALSE(fs::exists(target / "sub"));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().first, 498);
}

TEST_F(ProjectCopyTest, AReplacedFileIsBackedUpUnderTheFirstFreeNumberUntilTheEnd)
{
    write(target / "e.tbl", "old e");
    write(target / "e.tbl0", "backup 0");
    answers[293] = 6;
    std::vector<fs::path> existingDuring;
    const FileCopier watch = [&](const fs::path& from, const fs::path& to, bool overwrite, std::error_code& e) {
        if (overwrite)
            existingDuring.push_back(to);
        return CopyOneFile(from, to, overwrite, e);
    };
    ASSERT_EQ(CopyProjectFileList(list, projectstorage::PathToAnsi(target), question(), watch),
              ProjectCopyResult::Copied);
    // Only "e.tbl" stood in the way, so only one of the six copies may ask for overwriting.
    ASSERT_EQ(existingDuring.size(), 1u);
    EXPECT_EQ(readAll(target / "e.tbl"), "text of e.tbl");
    // The backup "e.tbl1" went after success; "e.tbl0" was never touched.
    EXPECT_FALSE(fs::exists(target / "e.tbl1"));
    EXPECT_EQ(readAll(target / "e.tbl0"), "backup 0");
    EXPECT_EQ(asked.front().first, 293);
    EXPECT_EQ(asked.front().second, projectstorage::PathToAnsi(target / "e.tbl"));
}

TEST_F(ProjectCopyTest, NoSkipsAFileAndCancelGivesUp)
{
    write(target / "c.tb2", "kept");
    answers[293] = 7;  // No
    // A No concerns that one file; the copy goes on and still counts as Copied.
    ASSERT_EQ(CopyProjectFileList(list, projectstorage::PathToAnsi(target), question()), ProjectCopyResult::Copied);
    EXPECT_EQ(readAll(target / "c.tb2"), "kept");
    // "c.tb20" would be the first backup name of "c.tb2"; a skipped file must leave none.
    EXPECT_FALSE(fs::exists(target / "c.tb20"));

    asked.clear();
    const fs::path other = dir.path() / "другая копия";
    write(other / "c.tb2", "kept too");
    answers[293] = 2;  // Cancel
    ASSERT_EQ(CopyProjectFileList(list, projectstorage::PathToAnsi(other), question()), ProjectCopyResult::Aborted);
    // The three files listed before "c.tb2" and their folders must not remain either, only the
    // file that was there.
    EXPECT_EQ(tree(other), (std::map<std::string, std::string>{{"c.tb2", "kept too"}}));
}

TEST_F(ProjectCopyTest, MissingFilesAreListedOnePerLineAndCancelStops)
{
    // Marked as missing by hand. The base folder is not worked out again, so it stays the source
    // folder.
    list.files.push_back({"/nowhere/x.tbl", false});
    list.files.push_back({"/nowhere/y.tbl", false});
    answers[511] = 2;
    EXPECT_EQ(CopyProjectFileList(list, projectstorage::PathToAnsi(target), question()), ProjectCopyResult::Cancelled);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].first, 511);
    // One question covers both files: the paths are joined by a comma and a line break, with
    // nothing after the last.
    EXPECT_EQ(asked[0].second, "/nowhere/x.tbl,\n/nowhere/y.tbl");
    EXPECT_EQ(asked[1].first, 498);
    // The six files that do exist are not copied either, as the cancel comes before any copying.
    EXPECT_TRUE(tree(target).empty());
}

TEST_F(ProjectCopyTest, AFullDiskStopsWithItsOwnMessage)
{
    // Fails at the first call without creating anything, so 500 is asked once and followed by the
    // closing 498.
    const FileCopier full = [](const fs::path&, const fs::path&, bool, std::error_code& e) {
        e = std::make_error_code(std::errc::no_space_on_device);
        return false;
    };
    EXPECT_EQ(CopyProjectFileList(list, projectstorage::PathToAnsi(target), question(), full),
              ProjectCopyResult::Aborted);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].first, 500);
    EXPECT_EQ(asked[1].first, 498);
    EXPECT_TRUE(tree(target).empty());
}

}  // namespace
