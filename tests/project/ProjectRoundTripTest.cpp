// A project taken the whole way: written, saved, saved over, copied, opened again and unpacked, with the
// names a user gives (blanks, Cyrillic letters), and an archive damaged in any one place.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "project/ProjectDirectory.h"
#include "project/ProjectFolder.h"
#include "tests/project/ProjectTestSupport.h"

namespace fs = std::filesystem;
using mekvora::test::readFile;
using mekvora::test::writeFile;
using projecttest::Bytes;
using projecttest::Text;

namespace {

class RoundTripTest : public projecttest::StorageTest {};

// The same seed gives the same bytes on every run, so a failure can be repeated; the cast keeps
// the low eight bits of each number.
ByteVector randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    ByteVector bytes(n);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(gen());
    return bytes;
}

// Selects an entry, then reads it. A failure gives three marker bytes instead of an empty vector,
// because an empty frame is a valid result and the two must not look alike.
ByteVector frameAt(ProjectArchive& results, std::uint64_t index)
{
    ByteVector out;
    if (!results.SelectEntry(index) || !results.ReadSelectedEntry(out))
        return {1, 2, 3};  // never a frame of the tests below
    return out;
}

TEST_F(RoundTripTest, NamesWithBlanksAndCyrillicLettersComeBackByteForByte)
{
    // The program's 8-bit texts of "мои проекты", "модель 1", "папка 2/деталь.mlr", "выгрузка x", "копия".
    const std::string folder = (work() / "").string() + "\xec\xee\xe8 \xef\xf0\xee\xe5\xea\xf2\xfb";
    const std::string project = "\xec\xee\xe4\xe5\xeb\xfc 1";
    const std::string part = "\xef\xe0\xef\xea\xe0 2/\xe4\xe5\xf2\xe0\xeb\xfc.mlr";
    const std::string unpackTo = (work() / "").string() + "\xe2\xfb\xe3\xf0\xf3\xe7\xea\xe0 x";
    // The same names as the disk should show them. The calls get the 8-bit texts and the checks
    // look under these, so a name stored without conversion shows up as a missing file.
    const fs::path folderOnDisk = work() / "\u043c\u043e\u0438 \u043f\u0440\u043e\u0435\u043a\u0442\u044b";
    const fs::path unpackOnDisk = work() / "\u0432\u044b\u0433\u0440\u0443\u0437\u043a\u0430 x";
    fs::create_directories(folderOnDisk);
    fs::create_directories(unpackOnDisk);
    const std::string path = folder + "/" + project + ".mpp";
    // Frames of every byte value, an empty one and one larger than any buffer of a single read.
    const ByteVector f0 = randomBytes(1000, 1), f2 = randomBytes(70000, 3);
    {
        ProjectDirectory d;
        ASSERT_TRUE(d.Open(path, 2));
        ASSERT_TRUE(d.AddFolder(project));
        ProjectFolder* f = d.GetFolder(project);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->AddFiles({{project + ".mlr", Bytes("model text")}, {part, Bytes("part")}}));
        // The main file has to be in the folder already, so this follows AddFiles; naming an
        // absent file is refused.
        ASSERT_TRUE(f->WriteProjectInfo(project + ".mlr", true));
        // Three frames share one block of 71000 bytes, given as offset and size: {0, 1000}, {1000,
        // 0} and {1000, 70000}. The empty frame starts where the third one does and still counts
        // as an entry.
        ByteVector block = f0;
        block.insert(block.end(), f2.begin(), f2.end());
        ASSERT_TRUE(f->results.SaveFrames(block, {{0, f0.size()}, {f0.size(), 0}, {f0.size(), f2.size()}}));
        ASSERT_TRUE(f->WriteResultsInfo(Bytes("list")));
        ASSERT_TRUE(d.Save());
        // Saved over: the second list replaces the first.
        ASSERT_TRUE(f->WriteResultsInfo(Bytes("list 2")));
        // Closing with true also saves, which is how "list 2", written after Save, reaches the
        // archive.
        ASSERT_TRUE(d.Close(true));
    }
    const fs::path archiveOnDisk = folderOnDisk / "\u043c\u043e\u0434\u0435\u043b\u044c 1.mpp";
    ASSERT_TRUE(fs::is_regular_file(archiveOnDisk));
    // Neither the lock nor the working copy may stay beside the archive once it is closed.
    EXPECT_FALSE(fs::exists(archiveOnDisk.string() + ".lock"));
    EXPECT_FALSE(fs::exists(archiveOnDisk.string() + ".copy"));

    ProjectDirectory r;
    ASSERT_TRUE(r.Open(path, 1));
    ProjectFolder* f = r.GetFolder(project);
    ASSERT_TRUE(f);
    EXPECT_EQ(Text(f->Read(project + ".mlr")), "model text");
    EXPECT_EQ(Text(f->Read(part)), "part");
    ASSERT_TRUE(f->ReadResultsInfo());
    EXPECT_EQ(Text(*f->ReadResultsInfo()), "list 2");
    ASSERT_EQ(f->results.EntryCount(), 3u);
    EXPECT_EQ(frameAt(f->results, 0), f0);
    EXPECT_EQ(frameAt(f->results, 1), ByteVector{});
    EXPECT_EQ(frameAt(f->results, 2), f2);

    const auto main = f->ExportProjectFiles(unpackTo);
    ASSERT_TRUE(main);
    const fs::path unpacked = unpackOnDisk / "\u043c\u043e\u0434\u0435\u043b\u044c 1";
    // The returned path is in the program's 8-bit text, like the argument, while the files are
    // looked up under their disk names.
    EXPECT_EQ(*main, unpackTo + "/" + project + "/" + project + ".mlr");
    EXPECT_EQ(readFile(unpacked / "\u043c\u043e\u0434\u0435\u043b\u044c 1.mlr"), "model text");
    EXPECT_EQ(readFile(unpacked / "\u043f\u0430\u043f\u043a\u0430 2" / "\u0434\u0435\u0442\u0430\u043b\u044c.mlr"),
              "part");

    const std::string copy = folder + "/\xea\xee\xef\xe8\xff.mpp";
    // The directory was opened in mode 1, for reading; writing a copy under another name must
    // still work.
    ASSERT_TRUE(r.SaveCopyAs(copy));
    EXPECT_TRUE(fs::is_regular_file(folderOnDisk / "\u043a\u043e\u043f\u0438\u044f.mpp"));
    ProjectDirectory c;
    ASSERT_TRUE(c.Open(copy, 1));
    ProjectFolder* cf = c.GetFolder(project);
    ASSERT_TRUE(cf);
    EXPECT_EQ(Text(cf->Read(part)), "part");
    EXPECT_EQ(frameAt(cf->results, 2), f2);
}

TEST_F(RoundTripTest, ASaveThatFailsMidwayLeavesTheArchiveAndTheUnsavedFrames)
{
    projecttest::MakeArchive(at("a.mpp"),
                             {{"car/PROJECT/car.mlr", "model"}, {"car/RESULTS/0", std::string(3000, 'a')}});
    const std::string before = readFile(at("a.mpp"));
    ProjectDirectory d;
    ASSERT_TRUE(d.Open(at("a.mpp"), 2));
    ProjectFolder* car = d.GetFolder("car");
    // The frame is written before the size limit is set, so only the save can fail. Together the
    // two frames take 6000 bytes, more than the 4000 allowed, though each would fit alone.
    ASSERT_TRUE(car->results.SaveFrame(Bytes(std::string(3000, 'b'))));
    {
        // The new archive breaks off in its second frame, as on a full disk.
        projecttest::FileSizeLimit limit(4000);
        EXPECT_FALSE(d.Save());
    }
    EXPECT_EQ(readFile(at("a.mpp")), before);
    EXPECT_FALSE(fs::exists(at("a.mpp.copy")));
    EXPECT_FALSE(fs::exists(at("a.mpp.copy.lock")));
    // The changes must still count as unsaved after the failure, or the later close would have
    // nothing to write and the new frame would be lost.
    EXPECT_TRUE(car->HasUnsavedChanges());
    EXPECT_EQ(Text(frameAt(car->results, 1)), std::string(3000, 'b'));
    // With room again the same save goes through.
    ASSERT_TRUE(d.Close(true));
    ProjectDirectory r;
    ASSERT_TRUE(r.Open(at("a.mpp"), 1));
    ProjectFolder* saved = r.GetFolder("car");
    ASSERT_TRUE(saved);
    // Index 0 comes from the old archive and index 1 from the frame added in between, so the
    // repeated save neither drops nor doubles an entry.
    ASSERT_EQ(saved->results.EntryCount(), 2u);
    EXPECT_EQ(Text(frameAt(saved->results, 0)), std::string(3000, 'a'));
    EXPECT_EQ(Text(frameAt(saved->results, 1)), std::string(3000, 'b'));
}

TEST_F(RoundTripTest, AnArchiveCutShortOrChangedInAnyBitNeverReadsOtherBytes)
{
    // The three stored texts by full name; the checks below compare with this map, whatever the
    // damaged archive claims to hold.
    const std::map<std::string, std::string> stored{{"car/PROJECT/car.mlr", "model text here"},
                                                    {"car/RESULTS/0", "frame zero"},
                                                    {"car/INFO/project.info", "car.mlr"}};
    const std::string path = at("g.mpp");
    projecttest::MakeArchive(path, {{"car/PROJECT/car.mlr", stored.at("car/PROJECT/car.mlr"), true},
                                    {"car/RESULTS/0", stored.at("car/RESULTS/0")},
                                    {"car/INFO/project.info", stored.at("car/INFO/project.info"), true}});
    const std::string good = readFile(path);
    // Every opening that is not refused lists only stored names, and every read gives the stored bytes or
    // fails as damaged.
    const auto check = [&](const std::string& bytes, const std::string& what) {
        // Both modes are tried, and the bytes are written anew for each, so nothing an opening in
        // mode 1 does to the file can affect the one in mode 2.
        for (int mode : {1, 2}) {
            writeFile(path, bytes);
            ProjectArchiveFile a;
            // Refusing a damaged archive is a good outcome, so it is passed over without a
            // failure.
            if (!a.OpenFile(path, mode) || !a.ReadContentsTable())
                continue;
            for (std::size_t i = 0; i < a.entries.size(); ++i) {
                const std::string name = a.entries[i].name;
                const auto it = stored.find(name);
                // Inside the lambda this leaves only the current check; the loops below go on with
                // the next damaged copy.
                ASSERT_NE(it, stored.end()) << what << ": " << name;
                ByteVector out;
                // The index goes along with the name so that the read is tied to this very entry
                // of the table.
                if (a.ReadFile(name, out, i))
                    EXPECT_EQ(Text(out), it->second) << what;
                else
                    EXPECT_EQ(a.errorCode, ProjectArchiveFile::Damaged) << what;
            }
            a.Close();
        }
    };
    // Runs from the empty file up to one byte short of the whole.
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        check(good.substr(0, cut), "cut at " + std::to_string(cut));
    for (std::size_t pos = 0; pos < good.size(); ++pos) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string changed = good;
            // Flips a single bit: with bit 3 the mask is 8, so 0x41 becomes 0x49. Each round
            // starts from the good bytes, so there is one changed bit at a time, eight variants
            // for every byte.
            changed[pos] = static_cast<char>(changed[pos] ^ (1 << bit));
            check(changed, "byte " + std::to_string(pos) + " bit " + std::to_string(bit));
        }
    }
}

}  // namespace
