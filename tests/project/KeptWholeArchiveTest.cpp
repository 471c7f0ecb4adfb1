// An archive kept whole while it grows (a results cache during a run): every append leaves a file that reads
// as a complete archive, whatever moment the writing program is killed at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "project/ProjectArchiveFile.h"
#include "project/ProjectDirectory.h"
#include "project/ProjectFolder.h"
#include "project/ResultsHistory.h"
#include "tests/project/ProjectTestSupport.h"

namespace fs = std::filesystem;
using mekvora::test::readFile;
using mekvora::test::writeFile;
using projecttest::Bytes;
using projecttest::Text;

namespace {

using KeptWholeTest = projecttest::StorageTest;

// Opens the directory at `path` kept whole with a folder "car" holding "car.mlr"; the folder, or null when any of
// it fails.
ProjectFolder* OpenCarKeptWhole(ProjectDirectory& directory, const std::string& path)
{
    if (!directory.Open(path, 2))
        return nullptr;
    directory.KeepWhole();
    ProjectFolder* folder = directory.AddFolder("car") ? directory.GetFolder("car") : nullptr;
    return folder && folder->AddFiles({{"car.mlr", Bytes("body b = body();\n")}}) ? folder : nullptr;
}

// The live entries of the archive file at `path` with their bytes, read as a fresh opening reads them; empty
// with `opened` false when it does not open.
struct Read {
    bool opened = false;
    std::vector<std::pair<std::string, std::string>> live;
};

Read ReadArchive(const std::string& path)
{
    Read out;
    ProjectArchiveFile a;
    if (!a.OpenFile(path, 1) || !a.ReadContentsTable())
        return out;
    out.opened = true;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        if (a.entries[i].deleted)
            continue;
        ByteVector bytes;
        if (!a.ReadFile(a.entries[i].name, bytes, i))
            return {};
        out.live.emplace_back(a.entries[i].name, Text(bytes));
    }
    a.Release();
    return out;
}

// The rows of an archive file as a reader that knows only the byte layout sees them: the header's table offset,
// the nibble-swapped records, each file's bytes from its offset to the next one's and its CRC-32 (zlib) stored
// most significant byte first.
struct RawRow {
    std::string name;
    bool deleted = false;
    bool crcMatches = false;
    std::string bytes;  // unscrambled
};

std::vector<RawRow> RawRows(const std::string& file)
{
    const auto u64 = [](const std::string& s, std::size_t at) {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
        return v;
    };
    const auto swap = [](std::string s) {
        for (char& c : s) {
            const auto b = static_cast<std::uint8_t>(c);
            c = static_cast<char>(((b << 4) | (b >> 4)) & 0xFF);
        }
        return s;
    };
    const std::uint64_t tableOffset = u64(file, 38);
    const std::string table = swap(file.substr(tableOffset));
    std::vector<std::pair<RawRow, std::uint64_t>> rows;
    std::vector<std::string> crcs;
    std::vector<bool> scrambled;
    for (std::size_t pos = 0; pos < table.size();) {
        const std::uint64_t n = u64(table, pos);
        RawRow row;
        row.name = table.substr(pos + 8, n);
        const std::uint64_t offset = u64(table, pos + 8 + n);
        crcs.push_back(table.substr(pos + 16 + n, 4));
        scrambled.push_back(table[pos + 20 + n] == 1);
        row.deleted = table[pos + 21 + n] == 1;
        rows.emplace_back(row, offset);
        pos += 22 + n;
    }
    std::vector<RawRow> out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::uint64_t end = i + 1 < rows.size() ? rows[i + 1].second : tableOffset;
        RawRow row = rows[i].first;
        const std::string stored = file.substr(rows[i].second, end - rows[i].second);
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size()));
        const std::string crcBytes{static_cast<char>(crc >> 24), static_cast<char>(crc >> 16),
                                   static_cast<char>(crc >> 8), static_cast<char>(crc)};
        row.crcMatches = crcBytes == crcs[i];
        row.bytes = scrambled[i] ? swap(stored) : stored;
        out.push_back(std::move(row));
    }
    return out;
}

ProjectArchiveFile::AppendedFile File(const std::string& name, const std::string& bytes)
{
    return {name, Bytes(bytes), false};
}

// Each append is cut at every length between the file before it and after it, the header still the old one
// (the header is written last): each cut reads as the archive before the append; the finished append reads
// as the archive after it.
TEST_F(KeptWholeTest, EveryMomentOfAnAppendLeavesAWholeArchive)
{
    const std::string path = at("cache.bin");
    ProjectArchiveFile a;
    ASSERT_TRUE(a.CreateEmptyFile(path));
    ASSERT_TRUE(a.OpenFile(path, 2));
    ASSERT_TRUE(a.ReadContentsTable());
    a.keptWhole = true;

    using Entries = std::vector<std::pair<std::string, std::string>>;
    const struct {
        std::vector<ProjectArchiveFile::AppendedFile> files;
        std::vector<std::size_t> deleted;
        Entries after;
    } appends[] = {
        {{File("m/PROJECT/m.mlr", "body b = body();\n"), File("m/RESULTS/0", std::string(300, 'a'))},
         {},
         {{"m/PROJECT/m.mlr", "body b = body();\n"}, {"m/RESULTS/0", std::string(300, 'a')}}},
        {{File("m/RESULTS/1", std::string(500, 'b')), File("m/INFO/results.info", "one")},
         {},
         {{"m/PROJECT/m.mlr", "body b = body();\n"},
          {"m/RESULTS/0", std::string(300, 'a')},
          {"m/RESULTS/1", std::string(500, 'b')},
          {"m/INFO/results.info", "one"}}},
        // The command list is replaced: its old row is deleted in the same append.
        {{File("m/RESULTS/2", std::string(200, 'c')), File("m/INFO/results.info", "two")},
         {4},
         {{"m/PROJECT/m.mlr", "body b = body();\n"},
          {"m/RESULTS/0", std::string(300, 'a')},
          {"m/RESULTS/1", std::string(500, 'b')},
          {"m/RESULTS/2", std::string(200, 'c')},
          {"m/INFO/results.info", "two"}}},
    };
    Entries before;
    for (const auto& append : appends) {
        const std::string old = readFile(path);
        ASSERT_TRUE(a.AppendAndSeal(append.files, append.deleted));
        const std::string grown = readFile(path);
        ASSERT_GT(grown.size(), old.size());
        // Only the header's digest and table offset differ in what both hold.
        EXPECT_EQ(grown.substr(0, 6), old.substr(0, 6));
        EXPECT_EQ(grown.substr(46, old.size() - 46), old.substr(46));
        for (std::size_t cut = old.size(); cut < grown.size(); cut += 13) {
            writeFile(at("cut.bin"), old + grown.substr(old.size(), cut - old.size()));
            const Read r = ReadArchive(at("cut.bin"));
            ASSERT_TRUE(r.opened) << cut;
            ASSERT_EQ(r.live, before) << cut;
        }
        const Read r = ReadArchive(path);
        ASSERT_TRUE(r.opened);
        EXPECT_EQ(r.live, append.after);
        before = append.after;
    }
    // Closing rewrites nothing: the file stays as the last append left it, and a save would drop the rows
    // that are no longer used.
    const std::string sealed = readFile(path);
    ASSERT_TRUE(a.Close());
    EXPECT_EQ(readFile(path), sealed);
    // A table that matches nothing the header names is still refused.
    std::string broken = sealed;
    broken[broken.size() - 3] ^= 0x10;
    writeFile(at("broken.bin"), broken);
    ProjectArchiveFile b;
    ASSERT_TRUE(b.OpenFile(at("broken.bin"), 1));
    EXPECT_FALSE(b.ReadContentsTable());
    EXPECT_EQ(b.errorCode, ProjectArchiveFile::Damaged);
}

// A directory kept whole commits the working copy's files and every block of frames into its archive file:
// a copy of the file taken at any time opens as the project with its frames and the newest command list.
TEST_F(KeptWholeTest, FramesAndFilesReachTheFileAsTheyAreWritten)
{
    const std::string path = at("vdCache_2026.01.01-00.00.00.bin");
    ProjectDirectory directory;
    ProjectFolder* folder = OpenCarKeptWhole(directory, path);
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(folder->WriteProjectInfo("car.mlr", true));

    const auto copyHolds = [&](std::size_t frames, const std::string& info) {
        fs::remove(at("copy.mpp"));
        fs::copy_file(path, at("copy.mpp"));
        ProjectDirectory copy;
        ASSERT_TRUE(copy.Open(at("copy.mpp"), 1));
        ProjectFolder* f = copy.GetFolder("car");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->ReadProjectInfo().value_or(""), "car.mlr");
        EXPECT_EQ(Text(f->Read("car.mlr")), "body b = body();\n");
        EXPECT_EQ(Text(f->ReadResultsInfo().value_or(ByteVector{})), info);
        ASSERT_EQ(f->results.EntryCount(), frames);
        for (std::size_t i = 0; i < frames; ++i) {
            ASSERT_TRUE(f->results.SelectEntry(i));
            ByteVector frame;
            ASSERT_TRUE(f->results.ReadSelectedEntry(frame));
            EXPECT_EQ(Text(frame), std::string(10 + i, static_cast<char>('a' + i))) << i;
        }
    };

    // Two blocks of frames, the command list written before each.
    std::size_t frames = 0;
    for (const std::string info : {"first", "second"}) {
        ASSERT_TRUE(folder->WriteResultsInfo(Bytes(info)));
        ByteVector block;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
        for (int k = 0; k < 3; ++k, ++frames) {
            spans.emplace_back(block.size(), 10 + frames);
            block.insert(block.end(), 10 + frames, static_cast<std::uint8_t>('a' + frames));
        }
        ASSERT_TRUE(folder->results.SaveFrames(block, spans));
        EXPECT_EQ(folder->results.EntryCount(), frames);
        copyHolds(frames, info);
    }
    // The frames are read back from the file itself, and the overhead of the next write is its table.
    ASSERT_TRUE(folder->results.SelectEntry(4));
    ByteVector frame;
    ASSERT_TRUE(folder->results.ReadSelectedEntry(frame));
    EXPECT_EQ(Text(frame), std::string(14, 'e'));
    EXPECT_EQ(directory.CommitOverhead(), directory.archive.tableEnd - directory.archive.tableOffset);
    EXPECT_GT(directory.CommitOverhead(), 0u);

    // Deleting the frames reaches the file with the next commit.
    ASSERT_TRUE(folder->results.DeleteAll());
    ASSERT_TRUE(directory.Commit());
    copyHolds(0, "second");

    // A save makes the file compact again and the directory goes on as before.
    ASSERT_TRUE(directory.Save());
    for (const ArchiveEntry& row : directory.archive.entries)
        EXPECT_FALSE(row.deleted) << row.name;
    copyHolds(0, "second");
    ASSERT_TRUE(directory.Close(false));
    EXPECT_FALSE(fs::exists(path + ".lock"));
}

// A commit appends the working copy's files by blocks: a file over several blocks reaches the archive whole, and one
// that no longer reads as it was recorded fails the commit and leaves the archive file byte for byte as it was.
TEST_F(KeptWholeTest, ACommittedFileOverSeveralBlocksIsWholeAndADamagedOneLeavesTheFileAsItWas)
{
    const std::string path = at("vdCache_2026.01.01-00.00.00.bin");
    ProjectDirectory directory;
    ProjectFolder* folder = OpenCarKeptWhole(directory, path);
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(directory.Commit());
    const std::string before = readFile(path);

    const std::string road = projecttest::Pattern(2 * ProjectArchiveFile::kCopyBlockSize + 7, 7);
    ASSERT_TRUE(folder->AddFile("road.crg", Bytes(road)));
    ASSERT_TRUE(folder->postprocessing.AddFile("empty.txt", {}));
    const std::string stored = folder->folderPath + "road.crg";
    std::string bytes = readFile(stored);
    bytes.back() = static_cast<char>(bytes.back() ^ 1);
    writeFile(stored, bytes);
    EXPECT_FALSE(directory.Commit());
    EXPECT_EQ(readFile(path).size(), before.size());
    EXPECT_TRUE(readFile(path) == before);

    bytes.back() = static_cast<char>(bytes.back() ^ 1);
    writeFile(stored, bytes);
    ASSERT_TRUE(directory.Commit());
    const Read read = ReadArchive(path);
    ASSERT_TRUE(read.opened);
    std::map<std::string, std::string> live(read.live.begin(), read.live.end());
    EXPECT_EQ(live.count("car/PROJECT/car.mlr"), 1u);
    EXPECT_EQ(live["car/PROJECT/road.crg"].size(), road.size());
    EXPECT_TRUE(live["car/PROJECT/road.crg"] == road);
    EXPECT_EQ(live.count("car/POSTPROCESSING/empty.txt"), 1u);
    EXPECT_TRUE(live["car/POSTPROCESSING/empty.txt"].empty());
    EXPECT_TRUE(Text(folder->Read("road.crg")) == road);
}

// A disk that fills while a commit appends a file over several blocks fails the commit and leaves the archive file
// byte for byte as it was, the blocks that did reach the disk included; the commit goes through once there is room.
TEST_F(KeptWholeTest, ADiskThatFillsWithinACommittedFileLeavesTheFileAsItWas)
{
    const std::string path = at("vdCache_2026.01.01-00.00.00.bin");
    ProjectDirectory directory;
    ProjectFolder* folder = OpenCarKeptWhole(directory, path);
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(directory.Commit());
    const std::string before = readFile(path);

    const std::string road = projecttest::Pattern(3 * ProjectArchiveFile::kCopyBlockSize, 5);
    ASSERT_TRUE(folder->AddFile("road.crg", Bytes(road)));
    {
        projecttest::FileSizeLimit full(before.size() + 2 * ProjectArchiveFile::kCopyBlockSize);
        EXPECT_FALSE(directory.Commit());
    }
    EXPECT_EQ(readFile(path).size(), before.size());
    EXPECT_TRUE(readFile(path) == before);

    ASSERT_TRUE(directory.Commit());
    const Read read = ReadArchive(path);
    ASSERT_TRUE(read.opened);
    std::map<std::string, std::string> live(read.live.begin(), read.live.end());
    EXPECT_TRUE(live["car/PROJECT/road.crg"] == road);
}

// A model whose frames are 12 numbers of one body section and nothing else.
struct TwelveNumbers : projecttest::TimeModel {
    std::vector<std::pair<std::string, const void*>> Commands() const override { return {{"m.run", this}}; }
    void SaveSection(std::int32_t kind, StateStream& stream) override
    {
        if (kind == 1012)
            for (int i = 0; i < 12; ++i)
                stream.WriteDouble(time + i);
    }
};

// Many short commands (a series of runs) each begin and end with a write; in a cache kept whole every write
// rewrites the contents table, which would leave the file many times larger than its frames. The writes wait
// until they are worth their table: the file stays within a small multiple of its frames, and every frame
// reaches it when the history is flushed.
TEST_F(KeptWholeTest, ManyShortCommandsLeaveAFileOfTheSizeOfTheirFrames)
{
    const std::string path = at("vdCache_2026.01.01-00.00.01.bin");
    ProjectDirectory directory;
    ASSERT_TRUE(directory.Open(path, 2));
    directory.KeepWhole();
    ASSERT_TRUE(directory.AddFolder("m"));
    ProjectFolder* folder = directory.GetFolder("m");
    ASSERT_NE(folder, nullptr);
    TwelveNumbers model;
    ResultsHistory history(model, *folder);
    ASSERT_TRUE(history.LoadFromStore(1));
    constexpr int kCommands = 400;
    constexpr int kFrames = 3;
    std::uint64_t frameBytes = 0;
    for (int c = 0; c < kCommands; ++c) {
        ASSERT_TRUE(history.BeginCommand({"m.run", "run", 5551, &model}));
        for (int f = 0; f < kFrames; ++f) {
            model.time = c + 0.1 * f;
            ASSERT_TRUE(history.RecordFrame());
        }
        ASSERT_TRUE(history.EndCommand());
    }
    ASSERT_TRUE(history.Flush());
    ASSERT_EQ(folder->results.EntryCount(), std::uint64_t(kCommands * kFrames));
    for (std::uint64_t i = 0; i < folder->results.EntryCount(); ++i) {
        ASSERT_TRUE(folder->results.SelectEntry(i));
        ByteVector frame;
        ASSERT_TRUE(folder->results.ReadSelectedEntry(frame));
        frameBytes += frame.size();
    }
    // The frames, the last table and command list, and at most a quarter of the frames in tables no longer
    // used: well within three times the frames.
    EXPECT_LT(fs::file_size(path), 3 * frameBytes) << frameBytes;
    fs::copy_file(path, at("copy.mpp"));
    ProjectDirectory copy;
    ASSERT_TRUE(copy.Open(at("copy.mpp"), 1));
    ASSERT_NE(copy.GetFolder("m"), nullptr);
    EXPECT_EQ(copy.GetFolder("m")->results.EntryCount(), std::uint64_t(kCommands * kFrames));
}

// A cache kept whole replaces its command list at every write. A reader of the layout files the first row of a
// name (the later ones of the same name are passed over): the old list's row must not keep the name, or such a
// reader finds the command list deleted and loses which commands recorded the frames.
TEST_F(KeptWholeTest, AReplacedFileLeavesOneRowOfItsName)
{
    const std::string path = at("vdCache_2026.01.01-00.00.02.bin");
    ProjectDirectory directory;
    ASSERT_TRUE(directory.Open(path, 2));
    directory.KeepWhole();
    ASSERT_TRUE(directory.AddFolder("car"));
    ProjectFolder* folder = directory.GetFolder("car");
    ASSERT_NE(folder, nullptr);
    std::size_t frames = 0;
    for (const std::string info : {"first", "second", "third"}) {
        ASSERT_TRUE(folder->WriteResultsInfo(Bytes(info)));
        ByteVector block(5, static_cast<std::uint8_t>('a' + frames));
        ASSERT_TRUE(folder->results.SaveFrames(block, {{0, 5}}));
        ++frames;

        const std::vector<RawRow> rows = RawRows(readFile(path));
        std::vector<std::string> names;
        const RawRow* firstInfo = nullptr;
        for (const RawRow& row : rows) {
            EXPECT_TRUE(row.crcMatches) << row.name;
            names.push_back(row.name);
            if (row.name == "car/INFO/results.info" && !firstInfo)
                firstInfo = &row;
        }
        EXPECT_EQ(std::count(names.begin(), names.end(), "car/INFO/results.info"), 1) << info;
        ASSERT_NE(firstInfo, nullptr);
        EXPECT_FALSE(firstInfo->deleted) << info;
        EXPECT_EQ(firstInfo->bytes, info);
        // The frames keep their rows and their order.
        std::vector<std::string> frameRows;
        for (const RawRow& row : rows)
            if (row.name.rfind("car/RESULTS/", 0) == 0 && !row.deleted)
                frameRows.push_back(row.bytes);
        ASSERT_EQ(frameRows.size(), frames);
        for (std::size_t i = 0; i < frames; ++i)
            EXPECT_EQ(frameRows[i], std::string(5, static_cast<char>('a' + i)));
    }
    // The program's own reader finds the newest list as before.
    fs::copy_file(path, at("copy.mpp"));
    ProjectDirectory copy;
    ASSERT_TRUE(copy.Open(at("copy.mpp"), 1));
    ASSERT_NE(copy.GetFolder("car"), nullptr);
    EXPECT_EQ(Text(copy.GetFolder("car")->ReadResultsInfo().value_or(ByteVector{})), "third");
    EXPECT_EQ(copy.GetFolder("car")->results.EntryCount(), frames);
}

}  // namespace
