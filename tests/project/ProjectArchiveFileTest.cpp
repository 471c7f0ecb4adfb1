/*
 * Checks the project archive: the exact bytes it writes, how it refuses damaged files, and what
 * closing does after adding and deleting. An archive has a 46-byte header, then the data of its
 * files, then a contents table guarded by a control sum. Use follows a fixed order: open in mode 1
 * to read or 2 to edit, read the contents table, work with the entries, close. During editing a
 * side file with the suffix .table lies next to the archive, and a finished close removes it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "project/ProjectArchiveFile.h"
#include "tests/project/ProjectTestSupport.h"

namespace fs = std::filesystem;
using mekvora::test::readFile;
using mekvora::test::writeFile;
using projecttest::Bytes;
using projecttest::Text;

namespace {

class ArchiveFileTest : public projecttest::StorageTest {
protected:
    // Fixtures are read as bytes and copied to the temporary folder before an archive object opens
    // them, so the originals stay unchanged.
    std::string fixture(const std::string& name) { return readFile(projecttest::Fixtures() / name); }

    // A new archive at `path`, open for editing.
    void create(ProjectArchiveFile& a, const std::string& path)
    {
        ASSERT_TRUE(a.CreateEmptyFile(path));
        // Even a new archive is opened for editing and has its table read before a file is added,
        // the same path that an existing one takes.
        ASSERT_TRUE(a.OpenFile(path, 2));
        ASSERT_TRUE(a.ReadContentsTable());
    }

    bool open(ProjectArchiveFile& a, const std::string& path, int mode)
    {
        // The table is read only if the file could be opened, so the error code belongs to the
        // first step that failed.
        return a.OpenFile(path, mode) && a.ReadContentsTable();
    }
};

const std::string kModel = "model car;\r\n";

TEST_F(ArchiveFileTest, WritesTheByteLayoutOfTheGoldenArchives)
{
    // Bytes 0 to 39 include a zero, a line feed and a carriage return, so the data must pass
    // through with no text handling.
    std::string frame;
    for (int i = 0; i < 40; ++i)
        frame += static_cast<char>(i);

    ProjectArchiveFile empty;
    ASSERT_TRUE(empty.CreateEmptyFile(at("empty.mpp")));
    EXPECT_EQ(readFile(at("empty.mpp")), fixture("empty.mpp"));

    {
        ProjectArchiveFile a;
        create(a, at("one.mpp"));
        ASSERT_TRUE(a.AddFile("car/PROJECT/car.mlr", Bytes(kModel), false, false));
        ASSERT_TRUE(a.Close());
    }
    EXPECT_EQ(readFile(at("one.mpp")), fixture("one_entry.mpp"));

    {
        ProjectArchiveFile a;
        create(a, at("mixed.mpp"));
        ASSERT_TRUE(a.AddFile("car/PROJECT/car.mlr", Bytes(kModel), true, false));
        ASSERT_TRUE(a.AddFile("car/RESULTS/0", Bytes(frame), false, true));
        ASSERT_TRUE(a.AddFile("car/INFO/project.info", Bytes("car.mlr"), true, false));
        // The side table is there while additions are pending; it has to be gone after the close.
        EXPECT_TRUE(fs::exists(at("mixed.mpp.table")));
        ASSERT_TRUE(a.Close());
        EXPECT_FALSE(fs::exists(at("mixed.mpp.table")));
    }
    EXPECT_EQ(readFile(at("mixed.mpp")), fixture("mixed.mpp"));

    // Reading the fixture back gives the files as they were added.
    ProjectArchiveFile r;
    writeFile(at("golden.mpp"), fixture("mixed.mpp"));
    ASSERT_TRUE(open(r, at("golden.mpp"), 1));
    ASSERT_EQ(r.entries.size(), 3u);
    // The header takes 46 bytes and the first file 12, so the second file starts at 58.
    EXPECT_EQ(r.entries[1].offset, 46u + kModel.size());
    EXPECT_EQ(r.entries[1].size, 40u);
    ByteVector out;
    ASSERT_TRUE(r.ReadFile("car/PROJECT/car.mlr", out, 0));
    EXPECT_EQ(Text(out), kModel);
    // The last argument is the entry position from which the search starts. This file is entry 1,
    // so it is found from 1, while car.mlr, entry 0, is not.
    ASSERT_TRUE(r.ReadFile("car/RESULTS/0", out, 1));
    EXPECT_EQ(Text(out), frame);
    EXPECT_FALSE(r.ReadFile("car/PROJECT/car.mlr", out, 1));
    EXPECT_EQ(r.errorText, "file not found");
    // The three entries have positions 0 to 2, so a search from 3 has nothing to look at and ends
    // with code 4.
    EXPECT_FALSE(r.ReadFile("car/INFO/project.info", out, 3));
    EXPECT_EQ(r.errorCode, 4);
}

TEST_F(ArchiveFileTest, DamagedArchivesAreRefusedAndLeftUntouched)
{
    const struct {
        const char* file;
        int code;
        const char* text;  // null: any text
    } cases[] = {
        {"flipped_table.mpp", 3, "Control sum of contents table is incorrect\n"},
        {"truncated_table.mpp", 3, "Control sum of contents table is incorrect\n"},
        {"flipped_magic.mpp", 5, nullptr},
        {"truncated_header.mpp", 5, nullptr},
        {"truncated_data.mpp", 3, nullptr},
        {"offset_beyond_file.mpp", 3, nullptr},
        {"offset_inside_header.mpp", 3, nullptr},
        {"offset_huge.mpp", 3, nullptr},
        {"decreasing_offsets.mpp", 3, nullptr},
        {"entry_beyond_table.mpp", 3, nullptr},
        {"entry_inside_header.mpp", 3, nullptr},
        {"name_length_huge.mpp", 3, "Line is chopped\n"},
        {"chopped_record.mpp", 3, "Line is chopped\n"},
        {"name_dotdot.mpp", 3, nullptr},
        {"name_absolute.mpp", 3, nullptr},
        {"name_backslash.mpp", 3, nullptr},
        {"name_colon.mpp", 3, nullptr},
        {"name_control.mpp", 3, nullptr},
        {"name_empty.mpp", 3, nullptr},
        {"name_dot_folder.mpp", 3, nullptr},
    };
    for (const auto& c : cases) {
        // Both modes are tried because an editing open is the one that could change the archive or
        // leave a side table behind.
        for (int mode : {1, 2}) {
            SCOPED_TRACE(std::string(c.file) + " mode " + std::to_string(mode));
            const std::string original = fixture(std::string("damaged/") + c.file);
            // A fresh copy is written for every case and mode, so one run cannot affect the next.
            writeFile(at("d.mpp"), original);
            ProjectArchiveFile a;
            EXPECT_FALSE(open(a, at("d.mpp"), mode));
            EXPECT_EQ(a.errorCode, c.code);
            if (c.text) {
                EXPECT_EQ(a.errorText, c.text);
            }
            EXPECT_FALSE(a.isOpen);
            EXPECT_TRUE(a.entries.empty());
            // A refused open leaves no entries, and an editing close of an archive without entries
            // deletes the file. This call must therefore do nothing, or the damaged archive would
            // be lost.
            a.Close();
            EXPECT_EQ(readFile(at("d.mpp")), original);
            EXPECT_FALSE(fs::exists(at("d.mpp.table")));
        }
    }
}

TEST_F(ArchiveFileTest, FlippedDataByteBreaksOnlyThatFile)
{
    writeFile(at("d.mpp"), fixture("damaged/flipped_data.mpp"));
    ProjectArchiveFile a;
    // Opening succeeds because it checks the table and not the data; a file's own control sum is
    // compared when that file is read.
    ASSERT_TRUE(open(a, at("d.mpp"), 1));
    ByteVector out;
    EXPECT_FALSE(a.ReadFile("car/PROJECT/car.mlr", out, 0));
    EXPECT_EQ(a.errorCode, 3);
    EXPECT_EQ(a.errorText, "file car/PROJECT/car.mlr is broken, control sum is incorrect");
    EXPECT_TRUE(a.ReadFile("car/INFO/project.info", out, 0));
    EXPECT_EQ(Text(out), "car.mlr");
}

TEST_F(ArchiveFileTest, AddingRefusalsLeaveTheArchiveAsItWas)
{
    ProjectArchiveFile a;
    create(a, at("a.mpp"));
    ASSERT_TRUE(a.AddFile("x/PROJECT/m", Bytes("one"), false, false));
    const struct {
        std::string name;
        bool skipCheck;
        const char* text;
    } refused[] = {
        {"x/PROJECT/m", false, "trying to add already existing file"},
        {"", false, "cannot add file with an empty name"},
        {"x/PROJECT/../../y", true, nullptr},
        {"/abs", true, nullptr},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(a.AddFile(r.name, Bytes("two"), false, r.skipCheck)) << r.name;
        EXPECT_EQ(a.errorCode, 2);
        if (r.text) {
            EXPECT_EQ(a.errorText, r.text);
        }
    }
    // A refused addition must not leave a record behind.
    EXPECT_EQ(a.entries.size(), 1u);
    // Without the check the name is stored twice and the first one is found from position 0.
    ASSERT_TRUE(a.AddFile("x/PROJECT/m", Bytes("two"), false, true));
    ASSERT_TRUE(a.Close());

    ProjectArchiveFile r;
    ASSERT_TRUE(open(r, at("a.mpp"), 1));
    ASSERT_EQ(r.entries.size(), 2u);
    ByteVector out;
    ASSERT_TRUE(r.ReadFile("x/PROJECT/m", out, 0));
    EXPECT_EQ(Text(out), "one");
    // Starting the search at 1 passes over the first entry and reaches the second one with the
    // same name.
    ASSERT_TRUE(r.ReadFile("x/PROJECT/m", out, 1));
    EXPECT_EQ(Text(out), "two");
    EXPECT_FALSE(r.AddFile("x/PROJECT/n", Bytes("z"), false, false));
    EXPECT_EQ(r.errorText, "trying to edit readonly archive");
    EXPECT_FALSE(r.ReadFile("", out, 0));
    EXPECT_EQ(r.errorText, "cannot read file with an empty name");
}

TEST_F(ArchiveFileTest, CloseDropsDeletedEntriesAndMovesTheRestDown)
{
    {
        ProjectArchiveFile a;
        create(a, at("a.mpp"));
        // The four files have 4, 8, 2 and 3 bytes, so their data starts at 46, 50, 58 and 60.
        ASSERT_TRUE(a.AddFile("f/PROJECT/a", Bytes("AAAA"), false, false));
        ASSERT_TRUE(a.AddFile("f/PROJECT/b", Bytes("BBBBBBBB"), true, false));
        ASSERT_TRUE(a.AddFile("f/PROJECT/c", Bytes("CC"), false, false));
        ASSERT_TRUE(a.AddFile("f/PROJECT/d", Bytes("DDD"), true, false));
        ASSERT_TRUE(a.Close());
    }
    const auto before = fs::file_size(at("a.mpp"));
    {
        ProjectArchiveFile a;
        ASSERT_TRUE(open(a, at("a.mpp"), 2));
        // Setting the flag only marks the entry; its record and data go away when the archive is
        // closed.
        a.entries[0].deleted = 1;
        a.entries[2].deleted = 1;
        ASSERT_TRUE(a.Close());
    }
    // Two records of 22 + 11 bytes and six data bytes are gone.
    EXPECT_EQ(fs::file_size(at("a.mpp")), before - 2 * 33 - 6);
    ProjectArchiveFile r;
    ASSERT_TRUE(open(r, at("a.mpp"), 1));
    ASSERT_EQ(r.entries.size(), 2u);
    // The first remaining file, b, has moved from offset 50 to 46, into the place of the deleted
    // a. Reading b and d below shows that their data moved along with the offsets.
    EXPECT_EQ(r.entries[0].offset, 46u);
    ByteVector out;
    ASSERT_TRUE(r.ReadFile("f/PROJECT/b", out, 0));
    EXPECT_EQ(Text(out), "BBBBBBBB");
    ASSERT_TRUE(r.ReadFile("f/PROJECT/d", out, 0));
    EXPECT_EQ(Text(out), "DDD");
}

TEST_F(ArchiveFileTest, EditingOpenWithoutChangesKeepsTheBytes)
{
    writeFile(at("m.mpp"), fixture("mixed.mpp"));
    ProjectArchiveFile a;
    ASSERT_TRUE(open(a, at("m.mpp"), 2));
    // The side table appears as soon as an editing open has read the contents, before anything is
    // added.
    EXPECT_TRUE(fs::exists(at("m.mpp.table")));
    ASSERT_TRUE(a.Close());
    EXPECT_EQ(readFile(at("m.mpp")), fixture("mixed.mpp"));
}

TEST_F(ArchiveFileTest, AnEmptyArchiveIsDeletedOnlyByAnEditingClose)
{
    ProjectArchiveFile a;
    ASSERT_TRUE(a.CreateEmptyFile(at("e.mpp")));
    // The same object is opened again after each close. In mode 1 the close leaves the empty
    // archive in place; in mode 2 it deletes the file, so a new archive that never receives a file
    // does not remain.
    ASSERT_TRUE(open(a, at("e.mpp"), 1));
    EXPECT_TRUE(a.entries.empty());
    a.Close();
    EXPECT_TRUE(fs::exists(at("e.mpp")));
    ASSERT_TRUE(open(a, at("e.mpp"), 2));
    a.Close();
    EXPECT_FALSE(fs::exists(at("e.mpp")));
}

TEST_F(ArchiveFileTest, AStopBetweenAddingAndClosingIsSeenAsDamage)
{
    writeFile(at("m.mpp"), fixture("mixed.mpp"));
    {
        ProjectArchiveFile a;
        ASSERT_TRUE(open(a, at("m.mpp"), 2));
        ASSERT_TRUE(a.AddFile("car/POSTPROCESSING/p", Bytes("post"), true, false));
        // Simulate the program ending here: the stream goes, nothing is finished.
        ::close(a.archiveFd);
        // Together with the closed descriptor this makes the object look unopened, so nothing is
        // finished when it goes out of scope. A regular close would write a good table and there
        // would be no damage to detect.
        a.archiveFd = -1;
        a.isOpen = false;
    }
    ProjectArchiveFile r;
    EXPECT_FALSE(open(r, at("m.mpp"), 1));
    // The added data has gone over the place of the old table, so the control sum in the header no
    // longer fits what follows.
    EXPECT_EQ(r.errorText, "Control sum of contents table is incorrect\n");
}

// A new archive takes its first file over a table of nothing: a program that stops before the close leaves the
// empty archive's header in front of that file, and the side table records the file. Such an archive is damaged
// like any other whose additions were not finished; an editing open must not take it for an empty archive, which
// its close would delete together with the file and the side table.
TEST_F(ArchiveFileTest, AStopAfterTheFirstAdditionToANewArchiveIsSeenAsDamageAndKept)
{
    {
        ProjectArchiveFile a;
        create(a, at("new.mpp"));
        ASSERT_TRUE(a.AddFile("car/PROJECT/car.mlr", Bytes(kModel), true, false));
        ::close(a.archiveFd);
        a.archiveFd = -1;
        a.isOpen = false;
    }
    const std::string stopped = readFile(at("new.mpp"));
    const std::string sideTable = readFile(at("new.mpp.table"));
    // 46 bytes of header and 12 of data make 58: the archive has no table yet.
    ASSERT_EQ(stopped.size(), 46 + kModel.size());
    // One record is 22 bytes plus the name, here 22 + 19 = 41. It is the only place where the
    // added file is recorded.
    ASSERT_EQ(sideTable.size(), 22 + std::string("car/PROJECT/car.mlr").size());
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        {
            // The object lives in an inner block so that it is destroyed before the files are
            // compared; a change made by its destruction would be noticed as well.
            ProjectArchiveFile r;
            EXPECT_FALSE(open(r, at("new.mpp"), mode));
            EXPECT_EQ(r.errorCode, ProjectArchiveFile::Damaged);
            EXPECT_EQ(r.errorText, "Control sum of contents table is incorrect\n");
        }
        // Both modes run on the same two files, so the read-only attempt must leave them intact
        // for the editing one.
        EXPECT_EQ(readFile(at("new.mpp")), stopped);
        EXPECT_EQ(readFile(at("new.mpp.table")), sideTable);
    }
}

}  // namespace
