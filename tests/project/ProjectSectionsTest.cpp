#include <gtest/gtest.h>

#include <filesystem>

#include "project/ProjectDirectory.h"
#include "tests/project/ProjectTestSupport.h"

namespace fs = std::filesystem;
using mekvora::test::readFile;
using mekvora::test::writeFile;
using projecttest::Bytes;
using projecttest::Text;

namespace {

class SectionsTest : public projecttest::StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        std::vector<projecttest::ArchiveEntry> entries = {{"car/PROJECT/car.mlr", "model", true, false},
                                                          {"car/PROJECT/sub/part.mlr", "part", true, false}};
        for (int i = 0; i < 5; ++i)
            entries.push_back({"car/RESULTS/" + std::to_string(i), "frame" + std::to_string(i), false, true});
        ASSERT_NO_FATAL_FAILURE(projecttest::MakeArchive(at("fleet.mpp"), entries));
        ASSERT_TRUE(directory.Open(at("fleet.mpp"), 2));
        car = directory.GetFolder("car");
        ASSERT_NE(car, nullptr);
    }

    std::vector<std::string> liveFrames()
    {
        std::vector<std::string> out;
        ByteVector bytes;
        if (!car->results.SelectEntry(0))
            return out;
        do {
            if (!car->results.ReadSelectedEntry(bytes))
                out.push_back("<unreadable>");
            else
                out.push_back(Text(bytes));
        } while (car->results.NextEntry());
        return out;
    }

    ProjectDirectory directory;
    ProjectFolder* car = nullptr;
};

TEST_F(SectionsTest, ABlockOfFramesIsOneFileWithHeaderRecords)
{
    const std::string data = "0123456789"
                             "abcdefg";
    ASSERT_TRUE(car->results.SaveFrames(Bytes(data), {{0, 10}, {10, 0}, {10, 7}}));
    const std::string file = readFile(car->results.folderPath + "5");
    ASSERT_EQ(file.size(), 68u + 17u);
    EXPECT_EQ(static_cast<unsigned char>(file[0]), 3u);
    // Records hold the live index each frame will have: 5, 6 and 7.
    EXPECT_EQ(static_cast<unsigned char>(file[8]), 5u);
    EXPECT_EQ(static_cast<unsigned char>(file[28]), 6u);
    EXPECT_EQ(file.substr(44, 4), std::string(4, '\0'));  // the empty frame's control sum
    EXPECT_EQ(file.substr(68), data);
    const auto& e = car->results.entries;
    ASSERT_EQ(e.size(), 8u);
    EXPECT_EQ(e[5].offset, 68);
    EXPECT_EQ(e[6].offset, 78);
    EXPECT_EQ(e[7].offset, 78);
    EXPECT_EQ(e[7].size, 7);

    ASSERT_TRUE(car->results.SaveFrames(Bytes("xy"), {{0, 1}, {1, 1}}));
    EXPECT_TRUE(fs::exists(car->results.folderPath + "8"));
    EXPECT_EQ(liveFrames(), (std::vector<std::string>{"frame0", "frame1", "frame2", "frame3", "frame4", "0123456789",
                                                      "", "abcdefg", "x", "y"}));
    EXPECT_FALSE(car->results.SaveFrames(Bytes("z"), {{0, 2}}));  // a span past the data
}

TEST_F(SectionsTest, DeletingUsesLiveIndicesAsNumberedBeforeTheCall)
{
    ASSERT_TRUE(car->results.DeleteFrames({3, 0}));
    EXPECT_EQ(car->results.EntryCount(), 3u);
    EXPECT_EQ(liveFrames(), (std::vector<std::string>{"frame1", "frame2", "frame4"}));
    // The first entry is deleted now: live index 0 is frame1.
    ASSERT_TRUE(car->results.DeleteFrames({0}));
    EXPECT_EQ(liveFrames(), (std::vector<std::string>{"frame2", "frame4"}));
    ASSERT_TRUE(car->results.DeleteAll());
    EXPECT_EQ(car->results.EntryCount(), 0u);
    EXPECT_FALSE(car->results.SelectEntry(0));
    ByteVector out;
    EXPECT_FALSE(car->results.ReadSelectedEntry(out));
    EXPECT_EQ(car->changes.size(), 3u);
}

TEST_F(SectionsTest, ReplacementsNeverOverwriteEachOtherAndAdditionsStayAllowed)
{
    ASSERT_TRUE(car->results.ReplaceFrame(1, Bytes("new1")));
    ASSERT_TRUE(car->results.ReplaceFrame(2, Bytes("new2")));
    ASSERT_TRUE(car->results.SaveFrame(Bytes("added")));
    ASSERT_TRUE(car->WriteResultsInfo(Bytes("history 1")));
    ASSERT_TRUE(car->WriteResultsInfo(Bytes("history 2")));
    ASSERT_TRUE(car->AddFile("later.mlr", Bytes("later")));
    EXPECT_EQ(liveFrames(), (std::vector<std::string>{"frame0", "new1", "new2", "frame3", "frame4", "added"}));
    EXPECT_EQ(car->info.files.at("results.info").replacedHere, true);
    EXPECT_EQ(car->ReadResultsInfo(), std::optional<ByteVector>(Bytes("history 2")));

    ASSERT_TRUE(directory.Save());
    EXPECT_EQ(liveFrames(), (std::vector<std::string>{"frame0", "new1", "new2", "frame3", "frame4", "added"}));
    EXPECT_EQ(Text(car->Read("later.mlr")), "later");
}

TEST_F(SectionsTest, CursorStopsAtTheEnd)
{
    ASSERT_TRUE(car->results.SelectEntry(4));
    EXPECT_FALSE(car->results.NextEntry());
    ByteVector out;
    EXPECT_FALSE(car->results.ReadSelectedEntry(out));
    EXPECT_FALSE(car->results.SelectEntry(5));
    EXPECT_FALSE(car->results.NextEntry());
}

TEST_F(SectionsTest, AFrameWhoseFileWasDamagedIsNotRead)
{
    ASSERT_TRUE(car->results.SaveFrame(Bytes("good frame")));
    std::string file = readFile(car->results.folderPath + "5");
    file.back() ^= 0x40;
    writeFile(car->results.folderPath + "5", file);
    ASSERT_TRUE(car->results.SelectEntry(5));
    ByteVector out;
    EXPECT_FALSE(car->results.ReadSelectedEntry(out));
}

// Frames read a block at a time are the frames read one by one: across files, with deleted and replaced frames
// between them, and a damaged frame inside a block is refused while its neighbours read.
TEST_F(SectionsTest, BlockReadingGivesTheFramesReadOneByOne)
{
    ASSERT_TRUE(car->results.SaveFrames(Bytes("aaBBBc"), {{0, 2}, {2, 3}, {5, 1}}));
    ASSERT_TRUE(car->results.SaveFrames(Bytes("dddeeff"), {{0, 3}, {3, 2}, {5, 2}}));
    ASSERT_TRUE(car->results.DeleteFrames({6}));            // "BBB"
    ASSERT_TRUE(car->results.ReplaceFrame(7, Bytes("E")));  // "ddd"
    const std::vector<std::string> single = liveFrames();
    ASSERT_EQ(single,
              (std::vector<std::string>{"frame0", "frame1", "frame2", "frame3", "frame4", "aa", "c", "E", "ee", "ff"}));
    car->results.BeginBlockReading();
    EXPECT_EQ(liveFrames(), single);
    EXPECT_EQ(liveFrames(), single);  // a second pass from the start
    // A frame added while block reading is on is read as well.
    ASSERT_TRUE(car->results.SaveFrames(Bytes("gh"), {{0, 1}, {1, 1}}));
    std::vector<std::string> more = single;
    more.insert(more.end(), {"g", "h"});
    EXPECT_EQ(liveFrames(), more);
    car->results.EndBlockReading();

    // One damaged byte in the middle frame of a three-frame file.
    ASSERT_TRUE(car->results.SaveFrames(Bytes("xxyyzz"), {{0, 2}, {2, 2}, {4, 2}}));
    const std::string path = car->results.entries.back().name;
    std::string file = readFile(path);
    file[file.size() - 3] ^= 0x40;
    writeFile(path, file);
    car->results.BeginBlockReading();
    const std::vector<std::string> frames = liveFrames();
    car->results.EndBlockReading();
    ASSERT_EQ(frames.size(), more.size() + 3);
    EXPECT_EQ(frames[more.size()], "xx");
    EXPECT_EQ(frames[more.size() + 1], "<unreadable>");
    EXPECT_EQ(frames[more.size() + 2], "zz");
}

TEST_F(SectionsTest, FrameFilesAreNeverWrittenOverByAStrayFile)
{
    writeFile(car->results.folderPath + "5", "not ours");
    ASSERT_TRUE(car->results.SaveFrame(Bytes("f")));
    EXPECT_EQ(readFile(car->results.folderPath + "5"), "not ours");
    EXPECT_EQ(liveFrames().back(), "f");
}

TEST_F(SectionsTest, FramesInTheArchiveNeedTheArchiveOpen)
{
    ASSERT_TRUE(car->results.SelectEntry(0));
    directory.archive.Close();
    ByteVector out;
    EXPECT_FALSE(car->results.ReadSelectedEntry(out));
    EXPECT_EQ(directory.archive.errorText, "reading file from unopened archive");
}

TEST_F(SectionsTest, KeyedFilesAreStoredSwappedAndLookedUpByExactName)
{
    ASSERT_TRUE(car->AddFile("extra.mlr", Bytes("\x12\x34")));
    EXPECT_EQ(readFile(car->folderPath + "extra.mlr"), "\x21\x43");
    EXPECT_FALSE(car->AddFile("extra.mlr", Bytes("again")));
    EXPECT_TRUE(car->Contains("sub/part.mlr"));
    EXPECT_FALSE(car->Contains("sub\\part.mlr"));
    EXPECT_EQ(Text(car->Read("sub\\part.mlr")), "part");
    // A file already lying in the section's folder blocks the name.
    writeFile(car->folderPath + "lying.mlr", "x");
    EXPECT_FALSE(car->AddFile("lying.mlr", Bytes("y")));
    for (const char* bad : {"../escape", "/abs", "a\\b", "c:d", ""})
        EXPECT_FALSE(car->AddFile(bad, Bytes("z"))) << bad;
    EXPECT_FALSE(fs::exists(fs::path(car->folderPath).parent_path().parent_path() / "escape"));
    ASSERT_TRUE(car->ReplaceFile("car.mlr", Bytes("model 2")));
    EXPECT_EQ(Text(car->Read("car.mlr")), "model 2");
    EXPECT_FALSE(car->ReplaceFile("missing.mlr", Bytes("m")));

    std::string stored = readFile(car->folderPath + "car.mlr");
    stored[0] ^= 1;
    writeFile(car->folderPath + "car.mlr", stored);
    EXPECT_TRUE(car->Read("car.mlr").empty());
}

TEST_F(SectionsTest, AddFilesIsAllOrNone)
{
    const std::size_t before = car->changes.size();
    EXPECT_FALSE(car->AddFiles({{"a.mlr", Bytes("a")}, {"car.mlr", Bytes("dup")}}));
    EXPECT_FALSE(fs::exists(car->folderPath + "a.mlr"));
    EXPECT_EQ(car->changes.size(), before);
    ASSERT_TRUE(car->AddFiles({{"a.mlr", Bytes("a")}, {"deep/b.mlr", Bytes("b")}}));
    EXPECT_EQ(Text(car->Read("deep/b.mlr")), "b");
    EXPECT_EQ(car->changes.size(), before + 1);
    EXPECT_EQ(car->changes.back().files.size(), 2u);
}

// Files added from where they lie are copied by blocks: one over several blocks and an empty one are stored as
// they read, swapped as every section file is; a source that is missing or no regular file, or a disk that fills,
// fails the call, which takes back what it wrote.
TEST_F(SectionsTest, FilesAddedFromWhereTheyLieAreStoredWholeAndAllOrNone)
{
    const std::string road = projecttest::Pattern(2 * ProjectArchiveFile::kCopyBlockSize + 7, 8);
    writeFile(at("road.crg"), road);
    writeFile(at("empty.tbl"), "");
    const std::size_t before = car->changes.size();
    for (const fs::path& bad : {fs::path(at("missing.crg")), work()}) {
        SCOPED_TRACE(bad.string());
        EXPECT_FALSE(car->AddFileSources(
            {{"a.mlr", Bytes("a"), {}}, {"road.crg", {}, fs::path(at("road.crg"))}, {"bad.crg", {}, bad}}));
        EXPECT_FALSE(fs::exists(car->folderPath + "a.mlr"));
        EXPECT_FALSE(fs::exists(car->folderPath + "road.crg"));
        EXPECT_FALSE(car->Contains("a.mlr"));
        EXPECT_EQ(car->changes.size(), before);
    }
    {
        // A disk that fills while the copy is written.
        projecttest::FileSizeLimit limit(ProjectArchiveFile::kCopyBlockSize + 10);
        EXPECT_FALSE(car->AddFileSources({{"a.mlr", Bytes("a"), {}}, {"road.crg", {}, fs::path(at("road.crg"))}}));
    }
    EXPECT_FALSE(fs::exists(car->folderPath + "a.mlr"));
    EXPECT_FALSE(fs::exists(car->folderPath + "road.crg"));
    EXPECT_FALSE(fs::exists(fs::path(car->workingPath) / "section-file.tmp"));
    EXPECT_EQ(car->changes.size(), before);
    ASSERT_TRUE(car->AddFileSources({{"a.mlr", Bytes("a"), {}},
                                     {"data/road.crg", {}, fs::path(at("road.crg"))},
                                     {"empty.tbl", {}, fs::path(at("empty.tbl"))}}));
    EXPECT_EQ(car->changes.size(), before + 1);
    EXPECT_EQ(car->files.at("data/road.crg").size, static_cast<std::int64_t>(road.size()));
    EXPECT_TRUE(readFile(car->folderPath + "data/road.crg") == projecttest::NibbleSwapped(road));
    EXPECT_TRUE(Text(car->Read("data/road.crg")) == road);
    EXPECT_TRUE(car->Contains("empty.tbl"));
    EXPECT_EQ(car->files.at("empty.tbl").size, 0);
    EXPECT_EQ(Text(car->Read("a.mlr")), "a");

    ASSERT_TRUE(directory.Save());
    EXPECT_TRUE(Text(car->Read("data/road.crg")) == road);
    EXPECT_TRUE(car->Contains("empty.tbl"));

    // A file whose size, as the system gives it, is not what it reads (this process's command line reports none)
    // is stored as it reads to its end.
    const std::string commandLine = readFile("/proc/self/cmdline");
    ASSERT_FALSE(commandLine.empty());
    ASSERT_EQ(fs::file_size("/proc/self/cmdline"), 0u);
    ASSERT_TRUE(car->AddFileSources({{"cmdline", {}, fs::path("/proc/self/cmdline")}}));
    EXPECT_EQ(Text(car->Read("cmdline")), commandLine);
}

TEST_F(SectionsTest, NamesWithAColonAreStoredSavedAndUnpacked)
{
    // Ordinary names of this system's files; only a drive or a library name's leading colon is refused.
    ASSERT_TRUE(car->AddFiles({{"run 12:30.mlr", Bytes("timed")}, {"data 10:00/t.tbl", Bytes("table")}}));
    ASSERT_TRUE(car->WriteProjectInfo("run 12:30.mlr", true));
    for (const char* refused : {"c:x", "C:/x", ":lib", "sub/:x", "sub/d:x"})
        EXPECT_FALSE(car->AddFile(refused, Bytes("z"))) << refused;
    ASSERT_TRUE(directory.Close(true));

    ProjectDirectory reopened;
    ASSERT_TRUE(reopened.Open(at("fleet.mpp"), 1));
    ProjectFolder* saved = reopened.GetFolder("car");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(Text(saved->Read("run 12:30.mlr")), "timed");
    EXPECT_EQ(Text(saved->Read("data 10:00/t.tbl")), "table");
    fs::create_directories(work() / "out");
    const auto main = saved->ExportProjectFiles((work() / "out").string());
    ASSERT_TRUE(main);
    EXPECT_EQ(*main, (work() / "out" / "fleet" / "run 12:30.mlr").string());
    EXPECT_EQ(readFile(*main), "timed");
    EXPECT_EQ(readFile(work() / "out" / "fleet" / "data 10:00" / "t.tbl"), "table");
}

TEST_F(SectionsTest, ProjectInfoIsWrittenOnceAndChecked)
{
    EXPECT_FALSE(car->WriteProjectInfo("absent.mlr", true));
    ASSERT_TRUE(car->WriteProjectInfo("car.mlr", true));
    EXPECT_FALSE(car->WriteProjectInfo("sub/part.mlr", false));
    EXPECT_EQ(car->ReadProjectInfo(), std::optional<std::string>("car.mlr"));
}

TEST_F(SectionsTest, ExportPicksAFreeFolderAndReturnsTheMainFile)
{
    ASSERT_TRUE(car->WriteProjectInfo("car.mlr", true));
    fs::create_directories(work() / "out" / "fleet");
    fs::create_directories(work() / "out" / "fleet(1)");
    const auto main = car->ExportProjectFiles((work() / "out").string());
    ASSERT_TRUE(main);
    EXPECT_EQ(*main, (work() / "out" / "fleet(2)" / "car.mlr").string());
    EXPECT_EQ(readFile(*main), "model");
    EXPECT_EQ(readFile(work() / "out" / "fleet(2)" / "sub" / "part.mlr"), "part");
    EXPECT_FALSE(car->ExportProjectFiles((work() / "nowhere").string()));
}

TEST_F(SectionsTest, ExportGivesNoMainFileWhenThatFileWasSkipped)
{
    ASSERT_TRUE(car->WriteProjectInfo("car.mlr", true));
    ASSERT_TRUE(car->ReplaceFile("car.mlr", Bytes("new")));
    fs::remove(car->folderPath + "car.mlr");  // now unreadable
    fs::create_directories(work() / "out");
    EXPECT_FALSE(car->ExportProjectFiles((work() / "out").string()));
    EXPECT_EQ(readFile(work() / "out" / "fleet" / "sub" / "part.mlr"), "part");
}

// Unpacking onto a disk that takes no more than 1000 bytes of any file: the model (5 bytes) is written and a part of
// 5000 bytes breaks off. The unpacking handed back the model to open, as from a whole project, with the part cut
// to its first kilobyte beside it; now it gives nothing and leaves nothing of the folder it made.
TEST_F(SectionsTest, AnExportThatCouldNotWriteEveryFileGivesNothingAndLeavesNothing)
{
    ASSERT_TRUE(car->WriteProjectInfo("car.mlr", true));
    ASSERT_TRUE(car->AddFile("big/part.mlr", Bytes(std::string(5000, 'p'))));
    fs::create_directories(work() / "out");
    std::optional<std::string> main;
    {
        projecttest::FileSizeLimit limit(1000);
        main = car->ExportProjectFiles((work() / "out").string());
    }
    EXPECT_FALSE(main);
    EXPECT_TRUE(fs::is_empty(work() / "out"));
    // With room again the same unpacking goes through, into the folder's own name.
    main = car->ExportProjectFiles((work() / "out").string());
    ASSERT_TRUE(main);
    EXPECT_EQ(*main, (work() / "out" / "fleet" / "car.mlr").string());
    EXPECT_EQ(readFile(work() / "out" / "fleet" / "big" / "part.mlr"), std::string(5000, 'p'));
}

TEST_F(SectionsTest, AReadOnlyDirectoryRefusesWrites)
{
    ProjectDirectory reader;
    ASSERT_TRUE(directory.Close(false));
    ASSERT_TRUE(reader.Open(at("fleet.mpp"), 1));
    ProjectFolder* f = reader.GetFolder("car");
    EXPECT_FALSE(f->AddFile("x.mlr", Bytes("x")));
    EXPECT_FALSE(f->ReplaceFile("car.mlr", Bytes("x")));
    EXPECT_EQ(Text(f->Read("car.mlr")), "model");
}

TEST_F(SectionsTest, ARemovedFolderReadsNothing)
{
    ASSERT_TRUE(directory.RemoveFolder("car"));
    EXPECT_TRUE(car->IsRemoved());
    EXPECT_TRUE(car->Read("car.mlr").empty());
}

}  // namespace
