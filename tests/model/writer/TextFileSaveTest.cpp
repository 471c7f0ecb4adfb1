/*
 * Checks saving and backing up model text against real files in a temporary folder. Each file test
 * writes a known file, calls the save or backup, then reads the content back and, for saves,
 * counts folder entries to expose leftovers. The path test compares strings only and touches no
 * disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "model/writer/TextFileSave.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using mekvora::test::readFile;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

// Counts direct entries without descending; a subfolder counts as one, the same as a file.
size_t FilesIn(const fs::path& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++n;
    return n;
}

TEST(TextFileSave, ReplacesTheFileAndLeavesNoTemporary)
{
    TempDir dir;
    const fs::path file = dir / "model.mlr";
    writeFile(file, "old");
    ASSERT_TRUE(modeltext::SaveFileReplacing(file.string(), "new text"));
    EXPECT_EQ(readFile(file), "new text");
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(TextFileSave, FailedSaveKeepsTheOldFile)
{
    TempDir dir;
    const fs::path file = dir / "model.mlr";
    writeFile(file, "old");
    // A folder in the way of the target: the save fails and nothing else changes.
    const fs::path blocked = dir / "sub";
    fs::create_directories(blocked / "model.mlr");
    EXPECT_FALSE(modeltext::SaveFileReplacing((blocked / "model.mlr").string(), "new"));
    EXPECT_FALSE(modeltext::SaveFileReplacing((dir / "missing" / "x.mlr").string(), "new"));
    EXPECT_EQ(readFile(file), "old");
    // The two are model.mlr and sub; a stray temporary or a newly created "missing" folder would
    // make three.
    EXPECT_EQ(FilesIn(dir.path()), 2u);
    // The one entry is the blocking folder itself, so a temporary left beside the target would
    // show.
    EXPECT_EQ(FilesIn(blocked), 1u);
}

TEST(TextFileSave, BackupIsACheckedCopy)
{
    TempDir dir;
    const fs::path file = dir / "model.mlr";
    writeFile(file, "content\r\nline");
    const std::string backup = modeltext::BackupPathFor(file.string());
    EXPECT_EQ(backup, (dir / "model.bak").string());
    ASSERT_TRUE(modeltext::MakeCheckedBackup(file.string(), backup));
    EXPECT_EQ(readFile(backup), "content\r\nline");
    // Nothing to back up is not a failure.
    EXPECT_TRUE(modeltext::MakeCheckedBackup((dir / "none.mlr").string(), (dir / "none.bak").string()));
    EXPECT_FALSE(fs::exists(dir / "none.bak"));
}

TEST(TextFileSave, BackupPathNames)
{
    // Just the last extension is replaced, and a dot in a folder name is not one: b.dir/model
    // gains .bak.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/a/b/model.mlr", "/a/b/model.bak"},
        {"/a/b.dir/model", "/a/b.dir/model.bak"},
        {"model.x.mlt", "model.x.bak"},
        {"C:\\m\\sub.mlt", "C:\\m\\sub.bak"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(modeltext::BackupPathFor(path), expected) << path;
}

}  // namespace
