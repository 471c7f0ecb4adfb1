#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "project/ProjectDirectory.h"
#include "project/RestoreResults.h"
#include "project/ResultsHistory.h"
#include "tests/project/ProjectTestSupport.h"

namespace fs = std::filesystem;
using mekvora::test::readFile;
using mekvora::test::writeFile;
using projecttest::Bytes;
using projecttest::MakeArchive;
using projecttest::NibbleSwapped;
using projecttest::Text;

namespace {

void putU64(std::string& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>(v >> (8 * i));
}

// A frame file as the results history writes it; `breakFrame` spoils that frame's control sum.
std::string frameFile(const std::vector<std::pair<std::uint64_t, std::string>>& frames, int breakFrame = -1)
{
    std::string out;
    putU64(out, frames.size());
    std::string body;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        Crc32 crc;
        crc.Add(frames[i].second.data(), frames[i].second.size());
        Checksum4 sum = crc.Digest();
        if (static_cast<int>(i) == breakFrame)
            sum[0] ^= 1;
        putU64(out, frames[i].first);
        putU64(out, frames[i].second.size());
        out.append(sum.begin(), sum.end());
        body += frames[i].second;
    }
    return out + body;
}

class RestoreTest : public projecttest::StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(MakeArchive(at("fleet.mpp"), {{"car/PROJECT/car.mlr", "old model", true, false},
                                                              {"car/RESULTS/0", "f0", false, true}}));
        archiveBytes = readFile(at("fleet.mpp"));
    }

    // A working copy left behind by hand: the lock names `folder`, which gets the four sections of "car".
    fs::path leaveWorkingCopy(const fs::path& folder)
    {
        fs::create_directories(privateParent());
        fs::permissions(privateParent(), fs::perms::owner_all);
        for (const char* s : {"PROJECT", "RESULTS", "POSTPROCESSING", "INFO"})
            fs::create_directories(folder / "car" / s);
        writeFile(at("fleet.mpp.lock"), "tester\n" + NibbleSwapped(folder.string()));
        return folder / "car";
    }

    std::vector<std::string> frames(ProjectFolder* f)
    {
        std::vector<std::string> out;
        ByteVector b;
        if (f->results.SelectEntry(0))
            do {
                out.push_back(f->results.ReadSelectedEntry(b) ? Text(b) : "<bad>");
            } while (f->results.NextEntry());
        return out;
    }

    // Starts a child process that runs `body` with the writing end of a pipe to this process and then ends: answers
    // the child's id and the reading end of the pipe.
    static void StartChild(const std::function<void(int toParent)>& body, pid_t& child, int& fromChild)
    {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            body(ready[1]);
            ::_exit(0);
        }
        ::close(ready[1]);
        fromChild = ready[0];
    }

    // Opens the archive for editing in a child process, makes the edits there and kills the child while the
    // archive is still open, as a crash would; `status` is 'y' when the archive opened and every edit succeeded.
    void EditAndGetKilled(const std::function<bool(ProjectDirectory&)>& edit, char& status)
    {
        pid_t child = 0;
        int fromChild = -1;
        ASSERT_NO_FATAL_FAILURE(StartChild(
            [&](int toParent) {
                auto* d = new ProjectDirectory;  // never destroyed: the process dies while editing
                const bool ok = d->Open(at("fleet.mpp"), 2) && edit(*d);
                const char result = ok ? 'y' : 'n';
                [[maybe_unused]] auto w = ::write(toParent, &result, 1);
                ::pause();
            },
            child, fromChild));
        ASSERT_EQ(::read(fromChild, &status, 1), 1);
        ::close(fromChild);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }

    std::string archiveBytes;
};

TEST_F(RestoreTest, AKilledEditingSessionIsRestoredIntoANewArchive)
{
    char status = 0;
    ASSERT_NO_FATAL_FAILURE(EditAndGetKilled(
        [](ProjectDirectory& d) {
            ProjectFolder* car = d.GetFolder("car");
            bool ok =
                car && car->ReplaceFile("car.mlr", Bytes("new model")) && car->AddFile("added.mlr", Bytes("added"));
            ok = ok && car->results.SaveFrames(Bytes("f1f2"), {{0, 2}, {2, 2}});
            ok = ok && car->results.ReplaceFrame(0, Bytes("f0 new"));
            for (int i = 3; ok && i < 15; ++i)
                ok = car->results.SaveFrame(Bytes("f" + std::to_string(i)));
            ok = ok && car->WriteResultsInfo(Bytes("history")) && car->postprocessing.AddFile("p.txt", Bytes("post"));
            ok = ok && d.AddFolder("truck") && d.GetFolder("truck")->AddFile("truck.mlr", Bytes("truck"));
            return ok;
        },
        status));
    ASSERT_EQ(status, 'y');

    const std::string lock = readFile(at("fleet.mpp.lock"));
    const fs::path oldCopy = NibbleSwapped(lock.substr(lock.find('\n') + 1));
    ASSERT_TRUE(fs::is_directory(oldCopy / "car" / "RESULTS"));

    const auto restored = RestoreResults(at("fleet.mpp"));
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, at("fleet.mpp-restored"));
    EXPECT_FALSE(fs::exists(oldCopy));
    EXPECT_EQ(readFile(at("fleet.mpp")), archiveBytes);
    EXPECT_EQ(readFile(at("fleet.mpp.lock")), lock);
    EXPECT_FALSE(fs::exists(at("fleet.mpp-restored.lock")));

    ProjectDirectory d;
    ASSERT_TRUE(d.Open(*restored, 1));
    ProjectFolder* car = d.GetFolder("car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(Text(car->Read("car.mlr")), "new model");
    EXPECT_EQ(Text(car->Read("added.mlr")), "added");
    std::vector<std::string> expected{"f0 new", "f1", "f2"};
    for (int i = 3; i < 15; ++i)
        expected.push_back("f" + std::to_string(i));
    EXPECT_EQ(frames(car), expected);
    EXPECT_EQ(car->ReadResultsInfo(), std::optional<ByteVector>(Bytes("history")));
    EXPECT_EQ(Text(car->postprocessing.Read("p.txt")), "post");
    ASSERT_NE(d.GetFolder("truck"), nullptr);
    EXPECT_EQ(Text(d.GetFolder("truck")->Read("truck.mlr")), "truck");
}

TEST_F(RestoreTest, LocksThatNameNoWorkingCopyOfOursGiveNothing)
{
    const fs::path outside = work() / "x" / "fleet.mpp";
    const fs::path elsewhere = work() / "elsewhere";
    fs::create_directories(elsewhere / "car");
    const struct {
        const char* what;
        std::function<void()> prepare;
        fs::path mustSurvive;
    } cases[] = {
        {"no lock", [] {}, {}},
        {"no line feed", [&] { writeFile(at("fleet.mpp.lock"), "tester"); }, {}},
        {"nothing after the line feed", [&] { writeFile(at("fleet.mpp.lock"), "tester\n"); }, {}},
        {"missing folder",
         [&] { writeFile(at("fleet.mpp.lock"), "tester\n" + NibbleSwapped((privateParent() / "fleet.mpp").string())); },
         {}},
        {"outside the private parent", [&] { leaveWorkingCopy(outside); }, outside},
        {"another archive's name", [&] { leaveWorkingCopy(privateParent() / "other.mpp"); },
         privateParent() / "other.mpp"},
        {"climbing out by ..", [&] { leaveWorkingCopy(privateParent() / ".." / "fleet.mpp"); }, tmp() / "fleet.mpp"},
        {"a link to elsewhere",
         [&] {
             leaveWorkingCopy(privateParent() / "fleet.mpp(3)");
             fs::remove_all(privateParent() / "fleet.mpp(3)");
             fs::create_directory_symlink(elsewhere, privateParent() / "fleet.mpp(3)");
         },
         elsewhere / "car"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(at("fleet.mpp.lock"));
        c.prepare();
        EXPECT_FALSE(RestoreResults(at("fleet.mpp")));
        EXPECT_FALSE(fs::exists(at("fleet.mpp-restored")));
        if (!c.mustSurvive.empty()) {
            EXPECT_TRUE(fs::exists(c.mustSurvive));
        }
    }
}

// A no-break space (byte A0 in the program's code page) in the archive's name is a line feed once its nibbles
// are exchanged: the working-folder line of the lock then seemed to end at it, the copy it named was not found,
// and the frames of the killed session could not be restored.
TEST_F(RestoreTest, AWorkingFolderWhoseNameHoldsANoBreakSpaceIsFound)
{
    const std::string archive = at("fleet\xa0"
                                   "1.mpp");
    ASSERT_NO_FATAL_FAILURE(MakeArchive(archive, {{"car/RESULTS/0", "f0", false, true}}));
    fs::create_directories(privateParent());
    fs::permissions(privateParent(), fs::perms::owner_all);
    const fs::path copy = privateParent() / "fleet\u00a0"
                                            "1.mpp";
    for (const char* s : {"PROJECT", "RESULTS", "POSTPROCESSING", "INFO"})
        fs::create_directories(copy / "car" / s);
    writeFile(copy / "car" / "RESULTS" / "1", frameFile({{1, "f1"}}));
    const std::string copyText = (privateParent() / "").string() + "fleet\xa0"
                                                                   "1.mpp";
    writeFile(work() / "fleet\u00a0"
                       "1.mpp.lock",
              "tester\n" + NibbleSwapped(copyText));
    const auto restored = RestoreResults(archive);
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, archive + "-restored");
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(*restored, 1));
    EXPECT_EQ(frames(d.GetFolder("car")), (std::vector<std::string>{"f0", "f1"}));
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(RestoreTest, DamagedBlocksAndUnfinishedFilesAreSkipped)
{
    const fs::path car = leaveWorkingCopy(privateParent() / "fleet.mpp");
    writeFile(car / "RESULTS" / "1", frameFile({{1, "bad"}, {2, "second"}}, 0));
    writeFile(car / "RESULTS" / "3", frameFile({{3, "unfinished"}}) + "");
    fs::rename(car / "RESULTS" / "3", car / "RESULTS" / "3.tmp");
    writeFile(car / "RESULTS" / "4", frameFile({{5, "short"}}).substr(0, 30));
    writeFile(car / "RESULTS" / "5", std::string("\xff\xff\xff\xff\xff\xff\xff\x0f", 8));
    const auto restored = RestoreResults(at("fleet.mpp"));
    ASSERT_TRUE(restored);
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(*restored, 1));
    EXPECT_EQ(frames(d.GetFolder("car")), (std::vector<std::string>{"f0", "second"}));
}

TEST_F(RestoreTest, NothingRestoredKeepsTheOldWorkingCopy)
{
    const fs::path car = leaveWorkingCopy(privateParent() / "fleet.mpp(1)");
    fs::remove(car / "INFO");
    const auto restored = RestoreResults(at("fleet.mpp"));
    ASSERT_TRUE(restored);
    EXPECT_EQ(readFile(*restored), archiveBytes);
    EXPECT_TRUE(fs::exists(car));
    // The restored archive stays and blocks a second restore.
    EXPECT_FALSE(RestoreResults(at("fleet.mpp")));
    EXPECT_EQ(readFile(*restored), archiveBytes);
}

TEST_F(RestoreTest, WorkingCopyFilesWinAndLinksAreNotFollowed)
{
    const fs::path car = leaveWorkingCopy(privateParent() / "fleet.mpp");
    writeFile(car / "PROJECT" / "car.mlr", NibbleSwapped("newer"));
    fs::create_directory_symlink(work(), car / "PROJECT" / "link");  // never followed
    writeFile(car / "PROJECT" / "c:name", NibbleSwapped("a name the archive refuses"));
    writeFile(car / "POSTPROCESSING" / "p", NibbleSwapped("post"));
    fs::create_directories(car / "INFO" / "results.info");  // a folder where a file should be: skipped
    const auto restored = RestoreResults(at("fleet.mpp"));
    ASSERT_TRUE(restored);
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(*restored, 1));
    EXPECT_EQ(Text(d.GetFolder("car")->Read("car.mlr")), "newer");
    EXPECT_EQ(Text(d.GetFolder("car")->postprocessing.Read("p")), "post");
    EXPECT_EQ(d.GetFolder("car")->files.size(), 1u);
}

TEST_F(RestoreTest, AnUnreadableProjectFileDropsItsFolder)
{
    // A pipe where a project file should be cannot be read as one, by any user: none of the folder's
    // working files come back, and the restored archive keeps the folder as it was archived.
    const fs::path again = leaveWorkingCopy(privateParent() / "fleet.mpp");
    writeFile(again / "PROJECT" / "car.mlr", "newer");
    ASSERT_EQ(::mkfifo((again / "PROJECT" / "locked.mlr").c_str(), 0600), 0);
    const auto second = RestoreResults(at("fleet.mpp"));
    ASSERT_TRUE(second);
    ProjectDirectory d2;
    ASSERT_TRUE(d2.Open(*second, 1));
    ProjectFolder* car = d2.GetFolder("car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(Text(car->Read("car.mlr")), "old model");
    EXPECT_EQ(car->files.size(), 1u);
}

// A session that deleted a frame and then recorded more: the blocks written after it begin below the number of
// frames before them. The restore put the next frame over a kept one by that index (f3 lost), and then, once no
// frame was overwritten any more, brought the deleted f1 back with the others; now the working copy records the
// deletion and the restore leaves f1 out.
TEST_F(RestoreTest, FramesRecordedAfterADeletionOverwriteNoKeptFrame)
{
    char status = 0;
    ASSERT_NO_FATAL_FAILURE(EditAndGetKilled(
        [](ProjectDirectory& d) {
            ProjectFolder* car = d.GetFolder("car");
            bool ok = car && car->results.SaveFrames(Bytes("f1f2f3"), {{0, 2}, {2, 2}, {4, 2}});
            ok = ok && car->results.DeleteFrames({1}) && car->results.EntryCount() == 3;
            ok = ok && car->results.SaveFrames(Bytes("f4"), {{0, 2}});
            ok = ok && car->results.SaveFrames(Bytes("f5f6"), {{0, 2}, {2, 2}});
            return ok;
        },
        status));
    ASSERT_EQ(status, 'y');

    const auto restored = RestoreResults(at("fleet.mpp"));
    ASSERT_TRUE(restored);
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(*restored, 1));
    EXPECT_EQ(frames(d.GetFolder("car")), (std::vector<std::string>{"f0", "f2", "f3", "f4", "f5", "f6"}));
}

// Frames deleted in a killed session stay deleted in the restore, whatever came before and after the deletions:
// frames of the archive (f0) and of the working copy, several deletions, a clearing, a damaged frame that the
// session counted; the expected lists follow the session's own list step by step.
TEST_F(RestoreTest, FramesDeletedInAKilledSessionStayDeleted)
{
    struct Case {
        const char* what;
        std::function<bool(ProjectDirectory&, ProjectArchive&)> edit;
        std::vector<std::string> expected;
    } cases[] = {
        {"the archive's frame and one of the working copy",
         [](ProjectDirectory&, ProjectArchive& r) {
             return r.SaveFrames(Bytes("f1f2f3"), {{0, 2}, {2, 2}, {4, 2}}) && r.DeleteFrames({2, 0});
         },
         {"f1", "f3"}},
        {"deletions between blocks",
         [](ProjectDirectory&, ProjectArchive& r) {
             return r.SaveFrames(Bytes("f1f2"), {{0, 2}, {2, 2}}) && r.DeleteFrames({1}) &&
                    r.SaveFrames(Bytes("f3f4"), {{0, 2}, {2, 2}}) && r.DeleteFrames({0, 3}) && r.SaveFrame(Bytes("f5"));
         },
         {"f2", "f3", "f5"}},
        {"cleared, then recorded anew",
         [](ProjectDirectory&, ProjectArchive& r) {
             return r.SaveFrames(Bytes("f1f2"), {{0, 2}, {2, 2}}) && r.DeleteAll() &&
                    r.SaveFrames(Bytes("g0g1g2"), {{0, 2}, {2, 2}, {4, 2}}) && r.DeleteFrames({1});
         },
         {"g0", "g2"}},
        {"a save between: the deletion before it is in the archive",
         [](ProjectDirectory& d, ProjectArchive& r) {
             if (!r.SaveFrames(Bytes("f1f2"), {{0, 2}, {2, 2}}) || !r.DeleteFrames({1}) || !d.Save())
                 return false;
             ProjectFolder* car = d.GetFolder("car");
             return car && car->results.SaveFrames(Bytes("f3f4"), {{0, 2}, {2, 2}}) && car->results.DeleteFrames({3});
         },
         {"f0", "f2", "f3"}},
    };
    for (const Case& c : cases) {
        fs::remove(at("fleet.mpp-restored"));
        fs::remove(at("fleet.mpp.lock"));  // the lock the previous killed session left
        fs::remove_all(privateParent());
        char status = 0;
        ASSERT_NO_FATAL_FAILURE(EditAndGetKilled(
            [&](ProjectDirectory& d) {
                ProjectFolder* car = d.GetFolder("car");
                return car && c.edit(d, car->results);
            },
            status));
        ASSERT_EQ(status, 'y') << c.what;
        const auto restored = RestoreResults(at("fleet.mpp"));
        ASSERT_TRUE(restored) << c.what;
        ProjectDirectory d;
        ASSERT_TRUE(d.Open(*restored, 1)) << c.what;
        EXPECT_EQ(frames(d.GetFolder("car")), c.expected) << c.what;
    }
}

// A frame the session counted but the working copy lost (a damaged block) keeps the session's numbering: the
// deletion after it takes out the frame it named.
TEST_F(RestoreTest, ADeletionAfterADamagedFrameTakesOutTheFrameItNamed)
{
    const fs::path car = leaveWorkingCopy(privateParent() / "fleet.mpp");
    // The session held f0 (archive), a, b (file 1, b damaged), c (file 3), and then deleted its frame 3 (c).
    writeFile(car / "RESULTS" / "1", frameFile({{1, "a"}, {2, "b"}}, 1));
    writeFile(car / "RESULTS" / "3", frameFile({{3, "c"}, {4, "d"}}));
    std::string record;
    putU64(record, 5);
    putU64(record, 1);
    putU64(record, 3);
    writeFile(car / ProjectArchive::kDeletionsFile, record);
    const auto restored = RestoreResults(at("fleet.mpp"));
    ASSERT_TRUE(restored);
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(*restored, 1));
    EXPECT_EQ(frames(d.GetFolder("car")), (std::vector<std::string>{"f0", "a", "d"}));
}

// Working copies as sessions leave them (the archive holds f0): a frame replaces the one its index names only where
// no deletion can have come before it; otherwise it is appended.
TEST_F(RestoreTest, AFrameReplacesByItsIndexOnlyWhereNoDeletionShows)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::vector<std::pair<std::uint64_t, std::string>>>> files;
        std::vector<std::string> expected;
    } cases[] = {
        {"a replacement, then a block going on from the count before it",
         {{"1", {{1, "a"}, {2, "b"}}}, {"3", {{0, "f0 new"}}}, {"4", {{3, "c"}}}},
         {"f0 new", "a", "b", "c"}},
        {"one frame deleted, then one frame recorded last",
         {{"1", {{1, "a"}, {2, "b"}}}, {"3", {{2, "c"}}}},
         {"f0", "a", "b", "c"}},
        {"two frames deleted, then one frame and a block going on from it",
         {{"1", {{1, "a"}, {2, "b"}, {3, "c"}}}, {"4", {{2, "d"}}}, {"5", {{3, "e"}, {4, "g"}}}},
         {"f0", "a", "b", "c", "d", "e", "g"}},
        {"a block shows the deletion; a single frame after it is appended too",
         {{"1", {{1, "a"}, {2, "b"}}}, {"3", {{1, "c"}, {2, "d"}}}, {"5", {{0, "x"}}}, {"6", {{4, "e"}}}},
         {"f0", "a", "b", "c", "d", "x", "e"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(privateParent());
        fs::remove(at("fleet.mpp-restored"));
        const fs::path car = leaveWorkingCopy(privateParent() / "fleet.mpp");
        for (const auto& [name, content] : c.files)
            writeFile(car / "RESULTS" / name, frameFile(content));
        const auto restored = RestoreResults(at("fleet.mpp"));
        ASSERT_TRUE(restored) << c.what;
        ProjectDirectory d;
        ASSERT_TRUE(d.Open(*restored, 1)) << c.what;
        EXPECT_EQ(frames(d.GetFolder("car")), c.expected) << c.what;
    }
}

}  // namespace

// A session killed in the middle of writing a file of the working copy (the system stops the process when the
// write passes the file-size cap, as a crash or a power cut would at that moment): the restore takes the files the
// session finished writing and nothing of the one it was writing. A new file cut short came back as a file of its
// own with the first bytes only, and a replacement cut short came back as a file "car.mlr.tmp" beside the model.
TEST_F(RestoreTest, AFileWhoseWritingWasCutByAKillComesBackNeitherCutNorAsATemporaryFile)
{
    const std::string big(64 * 1024, 'b');
    const auto killedWhileWriting = [&](const std::function<bool(ProjectFolder&)>& edit) {
        pid_t child = 0;
        int fromChild = -1;
        ASSERT_NO_FATAL_FAILURE(StartChild(
            [&](int toParent) {
                auto* d = new ProjectDirectory;  // never destroyed: the process dies while writing
                char result = 'n';
                if (d->Open(at("fleet.mpp"), 2) && d->GetFolder("car")) {
                    result = 'o';
                    [[maybe_unused]] auto w = ::write(toParent, &result, 1);
                    // From here the first write past 16 KiB ends the process.
                    std::signal(SIGXFSZ, SIG_DFL);
                    rlimit limit{16 * 1024, 16 * 1024};
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                    result = edit(*d->GetFolder("car")) ? 'y' : 'n';
                }
                [[maybe_unused]] auto w = ::write(toParent, &result, 1);
            },
            child, fromChild));
        char status[2] = {0, 0};
        const auto got = ::read(fromChild, status, 2);
        ::close(fromChild);
        int how = 0;
        ::waitpid(child, &how, 0);
        ASSERT_EQ(got, 1);
        ASSERT_EQ(status[0], 'o');
        ASSERT_TRUE(WIFSIGNALED(how));
        ASSERT_EQ(WTERMSIG(how), SIGXFSZ);
    };

    ASSERT_NO_FATAL_FAILURE(killedWhileWriting([&](ProjectFolder& car) {
        return car.AddFile("small.txt", Bytes("small")) && car.AddFile("big.txt", Bytes(big));
    }));
    auto restored = RestoreResults(at("fleet.mpp"));
    ASSERT_TRUE(restored);
    {
        ProjectDirectory d;
        ASSERT_TRUE(d.Open(*restored, 1));
        ProjectFolder* car = d.GetFolder("car");
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(Text(car->Read("car.mlr")), "old model");
        EXPECT_EQ(Text(car->Read("small.txt")), "small");
        EXPECT_FALSE(car->Contains("big.txt"));
        EXPECT_EQ(car->files.size(), 2u);
    }
    fs::remove(*restored);
    fs::remove(at("fleet.mpp.lock"));

    ASSERT_NO_FATAL_FAILURE(killedWhileWriting([&](ProjectFolder& car) {
        return car.WriteResultsInfo(Bytes("list")) && car.ReplaceFile("car.mlr", Bytes(big));
    }));
    restored = RestoreResults(at("fleet.mpp"));
    ASSERT_TRUE(restored);
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(*restored, 1));
    ProjectFolder* car = d.GetFolder("car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(Text(car->Read("car.mlr")), "old model");
    EXPECT_EQ(car->files.size(), 1u);
    EXPECT_EQ(car->ReadResultsInfo(), std::optional<ByteVector>(Bytes("list")));
    EXPECT_EQ(car->info.files.size(), 1u);
}

// A restore on a disk that takes fewer bytes than the archive: the copy of the archive breaks off. It gives nothing
// and leaves no copy; the copy cut short stayed as "fleet.mpp-restored", which made every later restore fail as one
// done already. With room again the restore goes through; a restored archive that is really there still refuses.
TEST_F(RestoreTest, ARestoreWhoseCopyBrokeOffLeavesNothingThatBlocksTheNext)
{
    const fs::path car = leaveWorkingCopy(privateParent() / "fleet.mpp");
    writeFile(car / "PROJECT" / "car.mlr", NibbleSwapped("newer"));
    ASSERT_GT(archiveBytes.size(), 40u);
    {
        projecttest::FileSizeLimit limit(archiveBytes.size() / 2);
        EXPECT_FALSE(RestoreResults(at("fleet.mpp")));
    }
    EXPECT_FALSE(fs::exists(at("fleet.mpp-restored")));
    const auto restored = RestoreResults(at("fleet.mpp"));
    ASSERT_TRUE(restored);
    {
        ProjectDirectory d;
        ASSERT_TRUE(d.Open(*restored, 1));
        EXPECT_EQ(Text(d.GetFolder("car")->Read("car.mlr")), "newer");
    }
    const std::string kept = readFile(*restored);
    leaveWorkingCopy(privateParent() / "fleet.mpp");
    EXPECT_FALSE(RestoreResults(at("fleet.mpp")));
    EXPECT_EQ(readFile(*restored), kept);
}

namespace {

// A model whose frames hold its time only.
using TimeOnly = projecttest::TimeModel;

}  // namespace

// Frames deleted from a project's stored results, the session killed before the project was saved: the frames
// left come back with the commands that recorded them. The command list of the last save came back beside them,
// still counting the deleted frames, so that the first command took the second one's first frames and the
// second lost as many.
TEST_F(RestoreTest, FramesDeletedInAKilledSessionKeepTheirCommands)
{
    char status = 0;
    ASSERT_NO_FATAL_FAILURE(EditAndGetKilled(
        [](ProjectDirectory& d) {
            ProjectFolder* car = d.GetFolder("car");
            if (!car || !car->results.DeleteAll())
                return false;
            auto* model = new TimeOnly;  // never destroyed, as the history: the process dies while editing
            auto* history = new ResultsHistory(*model, *car);
            if (!history->LoadFromStore(1))
                return false;
            for (const char* name : {"model.first", "model.second"}) {
                if (!history->BeginCommand({name, name, 5401, nullptr}))
                    return false;
                for (int k = 0; k < 10; ++k) {
                    model->time += 0.1;
                    if (!history->RecordFrame())
                        return false;
                }
                if (!history->EndCommand())
                    return false;
            }
            if (!history->SaveToStore() || !d.Save())
                return false;
            return history->RemoveFrames({2, 3, 4});
        },
        status));
    ASSERT_EQ(status, 'y');
    const auto restored = RestoreResults(at("fleet.mpp"));
    ASSERT_TRUE(restored);
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(*restored, 1));
    TimeOnly model;
    ResultsHistory history(model, *d.GetFolder("car"));
    ASSERT_TRUE(history.LoadFromStore(1));
    ASSERT_EQ(history.FrameCount(), 17u);
    ASSERT_EQ(history.entries.size(), 2u);
    EXPECT_EQ(history.entries[0].name, "model.first");
    EXPECT_EQ(history.entries[0].firstFrame, 0u);
    EXPECT_EQ(history.entries[0].frameCount, 7u);
    EXPECT_EQ(history.entries[1].name, "model.second");
    EXPECT_EQ(history.entries[1].firstFrame, 7u);
    EXPECT_EQ(history.entries[1].frameCount, 10u);
    // The second command's first frame is the eleventh recorded.
    history.SeekFrame(7);
    std::int32_t kind = 0;
    ASSERT_TRUE(history.ShowFrame(kind));
    EXPECT_NEAR(model.time, 1.1, 1e-12);
}
