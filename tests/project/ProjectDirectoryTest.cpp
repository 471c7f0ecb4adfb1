#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "project/Checksums.h"
#include "project/ProjectDirectory.h"
#include "tests/project/ProjectTestSupport.h"

namespace fs = std::filesystem;
using mekvora::test::readFile;
using mekvora::test::writeFile;
using projecttest::Bytes;
using projecttest::MakeArchive;
using projecttest::NibbleSwapped;
using projecttest::Text;

namespace {

class DirectoryTest : public projecttest::StorageTest {};

TEST_F(DirectoryTest, WorkingFolderTakesTheFirstFreeNameAndIsRecordedInTheLock)
{
    MakeArchive(at("fleet.mpp"), {{"car/PROJECT/car.mlr", "m"}});
    fs::create_directory(privateParent());
    fs::permissions(privateParent(), fs::perms::owner_all);
    fs::create_directories(privateParent() / "fleet.mpp");
    fs::create_directories(privateParent() / "fleet.mpp(1)");
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(at("fleet.mpp"), 2));
    const fs::path expected = privateParent() / "fleet.mpp(2)";
    EXPECT_EQ(d.workingFolder, expected.string());
    EXPECT_EQ(fs::status(privateParent()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(readFile(at("fleet.mpp.lock")), "tester\n" + NibbleSwapped(expected.string()));
    EXPECT_TRUE(fs::is_directory(expected / "car" / "PROJECT"));
    EXPECT_TRUE(fs::is_directory(expected / "car" / "INFO"));

    d.Close(false);
    EXPECT_FALSE(d.IsOpen());
    EXPECT_EQ(d.workingFolder, expected.string());
    EXPECT_FALSE(fs::exists(expected));
    EXPECT_FALSE(fs::exists(at("fleet.mpp.lock")));
    EXPECT_TRUE(fs::exists(privateParent() / "fleet.mpp(1)"));
}

TEST_F(DirectoryTest, EightBitPathTextsNameUtf8FilesOnDisk)
{
    // "флот.mpp" in the 8-bit code page of the program's texts.
    const std::string archive = (work() / "").string() + "\xf4\xeb\xee\xf2.mpp";
    MakeArchive(archive, {{"car/PROJECT/car.mlr", "m"}});
    EXPECT_TRUE(fs::exists(work() / "\u0444\u043b\u043e\u0442.mpp"));
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(archive, 2));
    EXPECT_EQ(d.workingFolder, (privateParent() / "").string() + "\xf4\xeb\xee\xf2.mpp");
    EXPECT_TRUE(fs::is_directory(privateParent() / "\u0444\u043b\u043e\u0442.mpp" / "car" / "PROJECT"));
    EXPECT_TRUE(fs::exists(work() / "\u0444\u043b\u043e\u0442.mpp.lock"));
}

TEST_F(DirectoryTest, LockUserNameFallsBackThroughTheEnvironment)
{
    const struct {
        const char* username;
        const char* user;
        const char* logname;
        std::string expected;
    } cases[] = {
        {"u1", "u2", "u3", "u1"},
        {nullptr, "u2", "u3", "u2"},
        {nullptr, nullptr, "u3", "u3"},
    };
    for (const auto& c : cases) {
        for (auto [var, value] : {std::pair{"USERNAME", c.username}, {"USER", c.user}, {"LOGNAME", c.logname}}) {
            if (value)
                ::setenv(var, value, 1);
            else
                ::unsetenv(var);
        }
        EXPECT_EQ(ProjectDirectory::LockUserName(), c.expected);
    }
    ::unsetenv("USERNAME");
    ::unsetenv("USER");
    ::unsetenv("LOGNAME");
    EXPECT_FALSE(ProjectDirectory::LockUserName().empty());  // the account name of the process
}

TEST_F(DirectoryTest, LockBlocksEveryOtherOpening)
{
    MakeArchive(at("a.mpp"), {{"car/PROJECT/car.mlr", "m"}});
    ProjectDirectory first;
    ASSERT_TRUE(first.Open(at("a.mpp"), 2));
    for (int mode : {1, 2}) {
        ProjectDirectory second;
        EXPECT_FALSE(second.Open(at("a.mpp"), mode));
        EXPECT_EQ(second.archive.errorCode, 1);
    }
    // The refused openings did not take the first one's lock away.
    EXPECT_TRUE(fs::exists(at("a.mpp.lock")));

    // A stale lock without the working-folder line blocks as well.
    MakeArchive(at("b.mpp"), {{"car/PROJECT/car.mlr", "m"}});
    writeFile(at("b.mpp.lock"), "someone");
    ProjectDirectory third;
    EXPECT_FALSE(third.Open(at("b.mpp"), 1));
    EXPECT_EQ(third.archive.errorCode, 1);
    EXPECT_EQ(readFile(at("b.mpp.lock")), "someone");
}

// A packed project opened for editing on a disk that takes no byte more (no write of any file succeeds while it is
// opened): the lock file is made but its user name cannot be written. A lock that cannot be written does not stop
// the opening; the opening was refused, and the project could not even be looked at. The empty lock blocks every
// other opening all the same, and closing takes it away and leaves the archive as it was.
TEST_F(DirectoryTest, ALockWhoseTextCannotBeWrittenStillOpensAndStillBlocks)
{
    MakeArchive(at("a.mpp"), {{"car/PROJECT/car.mlr", "m"}});
    const std::string before = readFile(at("a.mpp"));
    ProjectDirectory d;
    {
        projecttest::FileSizeLimit full(0);
        ASSERT_TRUE(d.Open(at("a.mpp"), 2));
    }
    EXPECT_EQ(d.OpenMode(), 2);
    EXPECT_EQ(d.archive.errorCode, 0);
    EXPECT_TRUE(fs::exists(at("a.mpp.lock")));
    ProjectFolder* car = d.GetFolder("car");
    ASSERT_TRUE(car);
    EXPECT_EQ(Text(car->Read("car.mlr")), "m");
    for (int mode : {1, 2}) {
        ProjectDirectory second;
        EXPECT_FALSE(second.Open(at("a.mpp"), mode));
        EXPECT_EQ(second.archive.errorCode, 1);
    }
    EXPECT_TRUE(d.Close(false));
    EXPECT_FALSE(fs::exists(at("a.mpp.lock")));
    EXPECT_EQ(readFile(at("a.mpp")), before);

    // A save whose lock texts do not fit (a user name of 5000 letters, files of at most 4000 bytes; the archive
    // and its copy are far smaller): the copy is written and takes the archive's place, and the lock of the archive
    // opened again stays. Its text could not be written again, and the save removed the lock of an archive it kept
    // open for editing, which every other program could then open for editing as well.
    ::setenv("USERNAME", std::string(5000, 'u').c_str(), 1);
    ProjectDirectory e;
    ASSERT_TRUE(e.Open(at("a.mpp"), 2));
    ASSERT_TRUE(e.GetFolder("car")->AddFile("notes.txt", Bytes("notes")));
    {
        projecttest::FileSizeLimit full(4000);
        EXPECT_TRUE(e.Save());
    }
    EXPECT_TRUE(fs::exists(at("a.mpp.lock")));
    for (int mode : {1, 2}) {
        ProjectDirectory second;
        EXPECT_FALSE(second.Open(at("a.mpp"), mode));
        EXPECT_EQ(second.archive.errorCode, 1);
    }
    EXPECT_EQ(Text(e.GetFolder("car")->Read("notes.txt")), "notes");
    EXPECT_TRUE(e.Close(false));
    EXPECT_FALSE(fs::exists(at("a.mpp.lock")));
}

// Archives whose file names come near the longest name a folder takes (255 bytes here): the lock (5 bytes longer),
// the save's copy (5 longer) and the copy's lock (10 longer) may not fit. A name of 248 bytes opened for editing and
// took the user's work, and every save of it failed, for want of the copy's lock; a name of 253 bytes, which takes
// no lock at all, was refused as locked by another opening, for reading as well.
TEST_F(DirectoryTest, ArchivesWithNamesNearTheLongestNameOpenAndSaveAsFarAsTheirLockAllows)
{
    const auto longName = [&](std::size_t bytes) { return at(std::string(bytes - 4, 'a') + ".mpp"); };
    const std::string saved = longName(248);
    {
        ProjectDirectory d;
        ASSERT_TRUE(d.Open(saved, 2));
        EXPECT_TRUE(fs::exists(saved + ".lock"));
        ASSERT_TRUE(d.AddFolder("car"));
        ASSERT_TRUE(d.GetFolder("car")->AddFile("car.mlr", Bytes("model")));
        EXPECT_TRUE(d.Save());
        EXPECT_EQ(Text(d.GetFolder("car")->Read("car.mlr")), "model");
        EXPECT_TRUE(d.Close(false));
    }
    EXPECT_FALSE(fs::exists(saved + ".copy"));
    EXPECT_FALSE(fs::exists(saved + ".lock"));

    const std::string unlockable = longName(253);
    fs::rename(saved, unlockable);
    {
        ProjectDirectory r;
        ASSERT_TRUE(r.Open(unlockable, 1));
        ASSERT_TRUE(r.GetFolder("car"));
        EXPECT_EQ(Text(r.GetFolder("car")->Read("car.mlr")), "model");
    }
    // Editing needs the lock that cannot be made: refused as unavailable, never as locked by another opening.
    ProjectDirectory e;
    EXPECT_FALSE(e.Open(unlockable, 2));
    EXPECT_EQ(e.archive.errorCode, ProjectArchiveFile::Unavailable);
    EXPECT_TRUE(fs::exists(unlockable));
}

// A new archive opened for editing on a disk that takes 10 bytes of any file: its 46-byte header breaks off. The
// opening is refused as unavailable and leaves no file; the header cut short stayed, and every later opening of the
// name, with room again, was refused as no archive.
TEST_F(DirectoryTest, ANewArchiveWhoseHeaderBrokeOffLeavesNoFile)
{
    {
        ProjectDirectory d;
        projecttest::FileSizeLimit full(10);
        EXPECT_FALSE(d.Open(at("new.mpp"), 2));
        EXPECT_EQ(d.archive.errorCode, ProjectArchiveFile::Unavailable);
    }
    EXPECT_FALSE(fs::exists(at("new.mpp")));
    ProjectDirectory d;
    EXPECT_TRUE(d.Open(at("new.mpp"), 2));
    EXPECT_EQ(fs::file_size(at("new.mpp")), ProjectArchiveFile::kHeaderSize);
}

// Makes a folder that takes no new file: without write permission, and for a user whom permissions do not
// stop, also immutable where the file system allows it. False when neither holds here.
bool MakeUnwritable(const fs::path& folder)
{
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    const fs::path probe = folder / "probe";
    if (!std::ofstream(probe)) {
        return true;
    }
    fs::remove(probe);
    return std::system(("chattr +i '" + folder.string() + "' 2>/dev/null").c_str()) == 0 && !std::ofstream(probe);
}

void MakeWritable(const fs::path& folder)
{
    [[maybe_unused]] const int ignored = std::system(("chattr -i '" + folder.string() + "' 2>/dev/null").c_str());
    fs::permissions(folder, fs::perms::owner_all);
}

TEST_F(DirectoryTest, AnArchiveInAFolderThatTakesNoLockOpensForEditing)
{
    // A packed project on a read-only share: its folder takes no lock file, the archive itself is writable.
    const fs::path folder = work() / "read-only share";
    fs::create_directories(folder);
    const std::string path = (folder / "a.mpp").string();
    MakeArchive(path, {{"car/PROJECT/car.mlr", "m"}});
    if (!MakeUnwritable(folder)) {
        MakeWritable(folder);
        GTEST_SKIP() << "no folder here refuses new files";
    }
    const std::uintmax_t size = fs::file_size(path);
    {
        ProjectDirectory d;
        EXPECT_TRUE(d.Open(path, 2));
        EXPECT_EQ(d.OpenMode(), 2);
        EXPECT_EQ(d.archive.errorCode, 0);
        EXPECT_TRUE(d.archive.lockPath.empty());
        EXPECT_FALSE(fs::exists(path + ".lock"));
        ProjectFolder* car = d.GetFolder("car");
        ASSERT_TRUE(car);
        EXPECT_EQ(Text(car->Read("car.mlr")), "m");
        EXPECT_TRUE(d.Close(false));
    }
    EXPECT_EQ(fs::file_size(path), size);
    MakeWritable(folder);
    // An existing lock still refuses, whatever the folder allows.
    writeFile(path + ".lock", "someone");
    MakeUnwritable(folder);
    ProjectDirectory locked;
    EXPECT_FALSE(locked.Open(path, 2));
    EXPECT_EQ(locked.archive.errorCode, 1);
    MakeWritable(folder);
}

TEST_F(DirectoryTest, OpeningRulesForPathsAndModes)
{
    MakeArchive(at("a.mpp"), {{"car/PROJECT/car.mlr", "m"}});
    MakeArchive(at("b.mpp"), {{"car/PROJECT/car.mlr", "m"}});
    ProjectDirectory d;
    ASSERT_TRUE(d.OpenArchive(at("a.mpp"), 1));
    EXPECT_TRUE(d.OpenArchive(at("a.mpp"), 2));
    EXPECT_EQ(d.OpenMode(), 1);
    EXPECT_FALSE(d.OpenArchive(at("b.mpp"), 1));
    EXPECT_FALSE(fs::exists(at("a.mpp.lock")));
    ASSERT_TRUE(d.CreateWorkingFolder());
    EXPECT_FALSE(fs::exists(at("a.mpp.lock")));

    ProjectDirectory missing;
    EXPECT_FALSE(missing.Open(at("none.mpp"), 1));
    EXPECT_EQ(missing.archive.errorCode, 4);
    EXPECT_EQ(missing.archive.errorText, "No such file");
    EXPECT_FALSE(missing.Open(at("none.mpp"), 0));

    // A missing archive opened for editing is made even when a lock refuses the opening.
    writeFile(at("new.mpp.lock"), "x");
    ProjectDirectory locked;
    EXPECT_FALSE(locked.Open(at("new.mpp"), 2));
    EXPECT_EQ(locked.archive.errorCode, 1);
    EXPECT_EQ(fs::file_size(at("new.mpp")), 46u);
}

TEST_F(DirectoryTest, FoldersAreIndexedByTheirOwnPrefixesOnly)
{
    MakeArchive(at("a.mpp"), {{"car/PROJECT/car.mlr", "m1"},
                              {"car/RESULTS/0", "f0"},
                              {"car2/PROJECT/car2.mlr", "m2"},
                              {"car2/INFO/project.info", "car2.mlr"},
                              {"readme", "no folder"}});
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(at("a.mpp"), 1));
    EXPECT_EQ(d.folderNames, (std::set<std::string>{"car", "car2"}));
    ProjectFolder* car = d.GetFolder("car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->files.size(), 1u);
    EXPECT_TRUE(car->Contains("car.mlr"));
    EXPECT_EQ(car->results.EntryCount(), 1u);
    EXPECT_TRUE(car->info.files.empty());
    ProjectFolder* car2 = d.GetFolder("car2");
    ASSERT_NE(car2, nullptr);
    EXPECT_EQ(car2->ReadProjectInfo(), std::optional<std::string>("car2.mlr"));
    EXPECT_EQ(Text(car2->Read("car2.mlr")), "m2");
    EXPECT_EQ(d.GetFolder("readme"), nullptr);
}

TEST_F(DirectoryTest, OnlyFoldersFromTheArchiveCanBeMarkedRemoved)
{
    MakeArchive(at("a.mpp"), {{"car/PROJECT/car.mlr", "m1"}});
    ProjectDirectory closed;
    EXPECT_FALSE(closed.AddFolder("x"));
    EXPECT_FALSE(closed.RemoveFolder("x"));

    ProjectDirectory d;
    ASSERT_TRUE(d.Open(at("a.mpp"), 2));
    ASSERT_TRUE(d.AddFolder("new"));
    EXPECT_FALSE(d.AddFolder("new"));
    EXPECT_FALSE(d.RemoveFolder("new"));  // added, never fetched
    ASSERT_NE(d.GetFolder("new"), nullptr);
    EXPECT_TRUE(d.GetFolder("new")->createdHere);
    EXPECT_FALSE(d.RemoveFolder("new"));
    EXPECT_TRUE(d.RemoveFolder("car"));
    for (const char* bad : {"", ".", "..", "a/b", "c:d", "x\\y"})
        EXPECT_FALSE(d.AddFolder(bad)) << bad;
}

TEST_F(DirectoryTest, SaveRenumbersResultsScramblesProjectFilesAndKeepsTheLockLine)
{
    ASSERT_NO_FATAL_FAILURE(
        MakeArchive(at("a.mpp"), {{"car/PROJECT/car.mlr", "plain model"}, {"gone/PROJECT/g.mlr", "g"}}));
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(at("a.mpp"), 2));
    const std::string lockBefore = readFile(at("a.mpp.lock"));
    ProjectFolder* car = d.GetFolder("car");
    ASSERT_TRUE(car->results.SaveFrame(Bytes("frame0")));
    ASSERT_TRUE(car->results.SaveFrame(Bytes("frame1")));
    ASSERT_TRUE(car->results.SaveFrame(Bytes("frame2")));
    ASSERT_TRUE(car->results.DeleteFrames({1}));
    ASSERT_TRUE(car->postprocessing.AddFile("plot.txt", Bytes("p")));
    ASSERT_TRUE(d.RemoveFolder("gone"));
    ASSERT_TRUE(d.Save());

    EXPECT_EQ(readFile(at("a.mpp.lock")), lockBefore);
    EXPECT_FALSE(fs::exists(at("a.mpp.copy")));
    EXPECT_FALSE(fs::exists(at("a.mpp.copy.lock")));
    EXPECT_FALSE(car->HasUnsavedChanges());
    EXPECT_EQ(d.folderNames, (std::set<std::string>{"car"}));
    std::vector<std::string> names;
    for (const auto& e : d.archive.entries)
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"car/PROJECT/car.mlr", "car/RESULTS/0", "car/RESULTS/1",
                                               "car/POSTPROCESSING/plot.txt"}));
    EXPECT_EQ(d.archive.entries[0].scrambled, 1);
    EXPECT_EQ(d.archive.entries[1].scrambled, 0);
    // Every file is read from the archive now; the section folders are empty.
    EXPECT_TRUE(fs::is_empty(fs::path(car->results.folderPath)));
    ASSERT_TRUE(car->results.SelectEntry(1));
    ByteVector out;
    ASSERT_TRUE(car->results.ReadSelectedEntry(out));
    EXPECT_EQ(Text(out), "frame2");
    EXPECT_TRUE(car->results.entries[1].inArchive);
    EXPECT_EQ(Text(car->Read("car.mlr")), "plain model");
}

TEST_F(DirectoryTest, SaveWithNothingChangedWritesNothing)
{
    MakeArchive(at("a.mpp"), {{"car/PROJECT/car.mlr", "m"}, {"old/PROJECT/o", "o"}});
    const std::string before = readFile(at("a.mpp"));
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(at("a.mpp"), 2));
    ASSERT_TRUE(d.RemoveFolder("old"));
    ASSERT_TRUE(d.Save());
    EXPECT_EQ(readFile(at("a.mpp")), before);
    EXPECT_TRUE(d.folderNames.count("old"));

    ProjectDirectory reader;
    MakeArchive(at("b.mpp"), {{"car/PROJECT/car.mlr", "m"}});
    ASSERT_TRUE(reader.Open(at("b.mpp"), 1));
    EXPECT_FALSE(reader.Save());
}

TEST_F(DirectoryTest, AStaleCopyLockMakesTheSaveFailWithoutTouchingTheArchive)
{
    MakeArchive(at("a.mpp"), {{"car/PROJECT/car.mlr", "m"}});
    const std::string before = readFile(at("a.mpp"));
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(at("a.mpp"), 2));
    ASSERT_TRUE(d.GetFolder("car")->AddFile("extra.mlr", Bytes("e")));
    writeFile(at("a.mpp.copy"), "stale copy");
    writeFile(at("a.mpp.copy.lock"), "stale");
    EXPECT_FALSE(d.Save());
    EXPECT_EQ(readFile(at("a.mpp")), before);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_TRUE(d.GetFolder("car")->HasUnsavedChanges());
    // Closing with saving that fails leaves the directory open.
    EXPECT_FALSE(d.Close(true));
    EXPECT_TRUE(d.IsOpen());
    EXPECT_TRUE(fs::exists(at("a.mpp.lock")));

    fs::remove(at("a.mpp.copy.lock"));
    ASSERT_TRUE(d.Close(true));
    ProjectDirectory r;
    ASSERT_TRUE(r.Open(at("a.mpp"), 1));
    EXPECT_EQ(Text(r.GetFolder("car")->Read("extra.mlr")), "e");
}

TEST_F(DirectoryTest, SaveCopyAsKeepsScramblingAndNeverOverwrites)
{
    MakeArchive(at("a.mpp"), {{"car/PROJECT/car.mlr", "plain"}});
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(at("a.mpp"), 1));
    ASSERT_TRUE(d.SaveCopyAs(at("copy.mpp")));
    EXPECT_FALSE(fs::exists(at("copy.mpp.lock")));
    writeFile(at("taken.mpp"), "keep");
    EXPECT_FALSE(d.SaveCopyAs(at("taken.mpp")));
    EXPECT_EQ(readFile(at("taken.mpp")), "keep");

    ProjectArchiveFile c;
    ASSERT_TRUE(c.OpenFile(at("copy.mpp"), 1) && c.ReadContentsTable());
    ASSERT_EQ(c.entries.size(), 1u);
    EXPECT_EQ(c.entries[0].scrambled, 0);
}

// Files go into the saved archive by blocks: one over several blocks, one of exactly a block and empty ones, from
// the old archive and from the working copy, come out as the archive writer writes them whole.
TEST_F(DirectoryTest, SavedFilesOfAnySizeAreWrittenAsTheWriterWritesThemWhole)
{
    const std::size_t block = ProjectArchiveFile::kCopyBlockSize;
    const std::string road = projecttest::Pattern(2 * block + 7, 1), plot = projecttest::Pattern(block + 1, 2);
    const std::string added = projecttest::Pattern(block, 3), frame = projecttest::Pattern(2 * block + 3, 4);
    ASSERT_NO_FATAL_FAILURE(MakeArchive(
        at("a.mpp"),
        {{"car/PROJECT/road.crg", road}, {"car/PROJECT/empty.tbl", ""}, {"car/POSTPROCESSING/plot.bin", plot, true}}));
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(at("a.mpp"), 2));
    ProjectFolder* car = d.GetFolder("car");
    ASSERT_NE(car, nullptr);
    ASSERT_TRUE(car->AddFile("added.bin", Bytes(added)));
    ASSERT_TRUE(car->postprocessing.AddFile("none.txt", {}));
    ASSERT_TRUE(car->results.SaveFrame(Bytes(frame)));
    ASSERT_TRUE(d.SaveCopyAs(at("copy.mpp")));
    ASSERT_TRUE(d.Save());

    // A save scrambles every project file; a copy keeps each file's form.
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "save" : "copy");
        const std::string expected = saved ? "expected-save.mpp" : "expected-copy.mpp";
        ASSERT_NO_FATAL_FAILURE(MakeArchive(at(expected), {{"car/PROJECT/added.bin", added, true},
                                                           {"car/PROJECT/empty.tbl", "", saved},
                                                           {"car/PROJECT/road.crg", road, saved},
                                                           {"car/RESULTS/0", frame, false, true},
                                                           {"car/POSTPROCESSING/none.txt", "", true},
                                                           {"car/POSTPROCESSING/plot.bin", plot, true}}));
        const std::string file = readFile(at(saved ? "a.mpp" : "copy.mpp"));
        EXPECT_EQ(file.size(), readFile(at(expected)).size());
        EXPECT_TRUE(file == readFile(at(expected)));
    }
    EXPECT_TRUE(Text(car->Read("road.crg")) == road);
}

// What a save copies from the working copy is the file as it was recorded: a byte changed after the first block,
// or a file cut short, fails the save and leaves the archive as it was; bytes that were appended later are not
// taken along.
TEST_F(DirectoryTest, AWorkingCopyFileChangedAfterItWasRecordedIsNeverSavedOtherwise)
{
    const std::size_t block = ProjectArchiveFile::kCopyBlockSize;
    struct Case {
        const char* what;
        void (*change)(std::string&);
        bool saves;
    };
    const Case cases[] = {
        {"a byte of the last block changed", [](std::string& s) { s.back() = static_cast<char>(s.back() ^ 1); }, false},
        {"cut short by a block", [](std::string& s) { s.resize(s.size() - ProjectArchiveFile::kCopyBlockSize); },
         false},
        {"grown", [](std::string& s) { s += "more"; }, true},
    };
    const std::string road = projecttest::Pattern(2 * block + 7, 5);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = at("a" + std::to_string(n++) + ".mpp");
        ASSERT_NO_FATAL_FAILURE(MakeArchive(path, {{"car/PROJECT/car.mlr", "m"}}));
        const std::string before = readFile(path);
        ProjectDirectory d;
        ASSERT_TRUE(d.Open(path, 2));
        ProjectFolder* car = d.GetFolder("car");
        ASSERT_NE(car, nullptr);
        ASSERT_TRUE(car->AddFile("road.crg", Bytes(road)));
        const std::string stored = car->folderPath + "road.crg";
        std::string bytes = readFile(stored);
        c.change(bytes);
        writeFile(stored, bytes);
        ASSERT_EQ(d.Save(), c.saves);
        if (c.saves) {
            EXPECT_TRUE(Text(car->Read("road.crg")) == road);
        } else {
            EXPECT_TRUE(readFile(path) == before);
            EXPECT_FALSE(fs::exists(path + ".copy"));
            EXPECT_TRUE(car->HasUnsavedChanges());
        }
        EXPECT_TRUE(d.Close(false));
    }
}

// A disk that fills while a file over several blocks is copied into the saved archive fails the save as any
// failed write does: the archive stays as it was, no copy is left, and the save goes through once there is room.
TEST_F(DirectoryTest, ADiskThatFillsWithinAFileOfSeveralBlocksFailsTheSaveAndKeepsTheArchive)
{
    const std::string road = projecttest::Pattern(3 * ProjectArchiveFile::kCopyBlockSize, 9);
    ASSERT_NO_FATAL_FAILURE(MakeArchive(at("a.mpp"), {{"car/PROJECT/car.mlr", "m"}}));
    const std::string before = readFile(at("a.mpp"));
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(at("a.mpp"), 2));
    ProjectFolder* car = d.GetFolder("car");
    ASSERT_NE(car, nullptr);
    ASSERT_TRUE(car->AddFile("road.crg", Bytes(road)));
    {
        projecttest::FileSizeLimit full(2 * ProjectArchiveFile::kCopyBlockSize);
        EXPECT_FALSE(d.Save());
    }
    EXPECT_TRUE(readFile(at("a.mpp")) == before);
    EXPECT_FALSE(fs::exists(at("a.mpp.copy")));
    EXPECT_TRUE(car->HasUnsavedChanges());
    ASSERT_TRUE(d.Save());
    EXPECT_TRUE(Text(car->Read("road.crg")) == road);
}

TEST_F(DirectoryTest, ClosedDirectoryNeverRemovesALaterWorkingCopyOfTheSameName)
{
    MakeArchive(at("a.mpp"), {{"car/PROJECT/car.mlr", "m"}});
    auto first = std::make_unique<ProjectDirectory>();
    ASSERT_TRUE(first->Open(at("a.mpp"), 1));
    first->Close(false);
    ProjectDirectory second;
    ASSERT_TRUE(second.Open(at("a.mpp"), 1));
    ASSERT_EQ(second.workingFolder, first->workingFolder);
    first.reset();
    EXPECT_TRUE(fs::is_directory(second.workingFolder));
}

TEST_F(DirectoryTest, CloseAndDeleteLeavesNothingBehind)
{
    MakeArchive(at("results.tbl"), {{"car/RESULTS/0", "f"}});
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(at("results.tbl"), 2));
    ASSERT_TRUE(d.GetFolder("car")->results.SaveFrame(Bytes("g")));
    const std::string copy = d.workingFolder;
    ASSERT_TRUE(d.CloseAndDelete());
    EXPECT_FALSE(d.IsOpen());
    for (const std::string& gone : {at("results.tbl"), at("results.tbl.lock"), at("results.tbl.table"), copy})
        EXPECT_FALSE(fs::exists(gone)) << gone;
}

// A temporary folder whose name the program's 8-bit texts cannot hold ("é" is no letter of its code page)
// would be named by its texts as another folder, "tmp" without the letter: the working copy would be made
// there, outside the temporary folder, and the crash restore would never find it.
TEST_F(DirectoryTest, ATemporaryFolderTheTextsCannotNameTakesNoWorkingCopy)
{
    MakeArchive(at("a.mpp"), {{"car/PROJECT/car.mlr", "m"}});
    const fs::path accented = dir.path() / "tmp\u00e9";
    fs::create_directories(accented);
    ::setenv("TMPDIR", accented.c_str(), 1);
    ProjectDirectory d;
    EXPECT_FALSE(d.Open(at("a.mpp"), 2));
    d.Close(false);
    EXPECT_FALSE(fs::exists(privateParent())) << "a folder was made outside the temporary folder";
    EXPECT_FALSE(fs::exists(at("a.mpp.lock")));
    EXPECT_TRUE(fs::exists(at("a.mpp")));
    for (const auto& entry : fs::recursive_directory_iterator(accented))
        EXPECT_TRUE(entry.is_directory() && fs::is_empty(entry.path())) << entry.path();
}

TEST_F(DirectoryTest, AWorkingParentThatIsNotPrivateIsRefused)
{
    MakeArchive(at("a.mpp"), {{"car/PROJECT/car.mlr", "m"}});
    fs::create_directories(tmp() / "elsewhere");
    fs::create_directory_symlink(tmp() / "elsewhere", privateParent());
    ProjectDirectory d;
    EXPECT_FALSE(d.Open(at("a.mpp"), 1));
    EXPECT_TRUE(fs::is_empty(tmp() / "elsewhere"));
    fs::remove(privateParent());
    fs::create_directory(privateParent());
    fs::permissions(privateParent(), fs::perms::all);
    ProjectDirectory open;
    EXPECT_FALSE(open.Open(at("a.mpp"), 1));
}

}  // namespace
