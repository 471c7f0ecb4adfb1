// The results history on a real results archive: the bytes of a stored frame and of its block, the
// command list in "results.info", batching, playback, damaged and truncated frames, a failed write, a
// bad command list, and the cache file's name and place.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "project/ProjectFolder.h"
#include "project/ResultsHistory.h"
#include "tests/project/ProjectTestSupport.h"

namespace fs = std::filesystem;
using mekvora::test::readFile;
using mekvora::test::writeFile;
using projecttest::Bytes;

namespace {

// Two bodies holding one number each and a sensor holding one; every other kind is empty.
struct TestModel : HistoryModel {
    double time = 0;
    std::array<std::uint64_t, 7> counters{1, 2, 3, 4, 5, 6, 7};
    std::array<std::uint8_t, 7> valid{1, 0, 1, 0, 1, 0, 1};
    double bodies[2] = {0, 0};
    double sensor = 0;

    double CurrentTime() const override { return time; }
    void SetCurrentTime(double t) override { time = t; }
    void GetStamps(std::array<std::uint64_t, 7>& c, std::array<std::uint8_t, 7>& v) const override
    {
        c = counters;
        v = valid;
    }
    void SetStamps(const std::array<std::uint64_t, 7>& c, const std::array<std::uint8_t, 7>& v) override
    {
        counters = c;
        valid = v;
    }
    std::vector<std::pair<std::string, const void*>> Commands() const override
    {
        return {{"model.other", nullptr}, {"model.run", this}};
    }
    std::vector<std::string> SensorNames() const override { return names; }
    std::vector<std::string> names{"model.s"};
    bool SensorValue(const std::string& name, double& value) override
    {
        value = sensor;
        return name == "model.s";
    }
    int updates = 0;
    int open = 0;
    std::vector<std::size_t> changed;
    std::vector<const ResultsHistory*> restoringSeen;
    void BeginUpdate() override
    {
        ++updates;
        ++open;
    }
    void EndUpdate() override { --open; }
    void ObjectsChanged(const std::vector<const void*>& objects) override { changed.push_back(objects.size()); }
    void SaveSection(std::int32_t kind, StateStream& stream) override
    {
        if (kind == 1012)
            for (double b : bodies)
                stream.WriteDouble(b);
        if (kind == 1015)
            stream.WriteDouble(sensor);
    }
    bool RestoreSection(std::int32_t kind, StateStream& stream) override
    {
        if (kind == 1012)
            return stream.ReadDouble(bodies[0]) && stream.ReadDouble(bodies[1]);
        if (kind == 1015) {
            restoringSeen.push_back(ResultsHistory::Restoring());
            if (!stream.ReadDouble(sensor))
                return false;
            // The sensor switches itself on at 0.2 s.
            if (sensor > 0.03 && sensor < 0.05 && stream.owner)
                stream.owner->AddChangedObject(this);
        }
        return true;
    }
    // The state of a run at time t.
    void At(double t)
    {
        time = t;
        bodies[0] = 10 * t;
        bodies[1] = -t;
        sensor = t * t;
    }
};

std::uint64_t U64(const std::string& s, std::size_t at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

std::int32_t I32(const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(v);
}

class HistoryTest : public projecttest::StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(projecttest::MakeArchive(at("h.mpp"), {{"car/PROJECT/car.mlr", "model", true}}));
        ASSERT_TRUE(directory.Open(at("h.mpp"), 2));
        car = directory.GetFolder("car");
        ASSERT_NE(car, nullptr);
        history = std::make_unique<ResultsHistory>(model, *car);
        ASSERT_TRUE(history->LoadFromStore(1));
    }

    // A run of frames at 0, h, 2h, … up to duration.
    void Run(int frames, double h)
    {
        ASSERT_TRUE(history->BeginCommand({"model.run", "model.run", 1801, &model}));
        for (int i = 0; i < frames; ++i) {
            model.At(i * h);
            ASSERT_TRUE(history->RecordFrame()) << i;
        }
        ASSERT_TRUE(history->EndCommand());
    }

    TestModel model;
    ProjectDirectory directory;
    ProjectFolder* car = nullptr;
    std::unique_ptr<ResultsHistory> history;
};

TEST_F(HistoryTest, FirstFrameIsStoredAtOnceWithItsBytesSectionsAndBigEndianCrc)
{
    ASSERT_TRUE(history->BeginCommand({"model.run", "run", 1801, &model}));
    model.At(0.25);
    ASSERT_TRUE(history->RecordFrame());
    ASSERT_EQ(car->results.EntryCount(), 1u);
    const std::string block = readFile(car->results.entries[0].name);

    const std::size_t frameSize = 75 + 10 * 12 + 16 + 8 + 4;
    ASSERT_EQ(block.size(), 28 + frameSize);
    EXPECT_EQ(U64(block, 0), 1u);
    EXPECT_EQ(U64(block, 8), 0u);
    EXPECT_EQ(U64(block, 16), frameSize);
    const std::string frame = block.substr(28);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(frame.data()), static_cast<uInt>(frame.size()));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<unsigned char>(block[24 + static_cast<std::size_t>(i)]), (crc >> (24 - 8 * i)) & 0xff);

    double time = 0;
    std::memcpy(&time, frame.data(), 8);
    EXPECT_EQ(time, 0.25);
    // "run" is not a full name in the list: the index is the list's length.
    EXPECT_EQ(I32(frame, 8), 2);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(U64(frame, 12 + 9 * i), i + 1);
        EXPECT_EQ(frame[20 + 9 * i], i % 2 == 0 ? 1 : 0);
    }
    const std::vector<std::pair<std::int32_t, std::uint64_t>> sections = {
        {1012, 16}, {1039, 0}, {1013, 0}, {1014, 0}, {1018, 0}, {1017, 0}, {1025, 0}, {1032, 0}, {1015, 8}, {1036, 0}};
    std::size_t at = 75;
    for (const auto& [kind, length] : sections) {
        EXPECT_EQ(I32(frame, at), kind);
        EXPECT_EQ(U64(frame, at + 4), length);
        at += 12 + length;
    }
    EXPECT_EQ(I32(frame, at), 1);
    // Nothing is left to write; the end of the command still succeeds.
    EXPECT_TRUE(history->EndCommand());
    EXPECT_EQ(history->FrameCount(), 1u);
}

TEST_F(HistoryTest, ARunIsStoredInTwoWritesAndPlaysBack)
{
    ASSERT_NO_FATAL_FAILURE(Run(101, 0.01));
    EXPECT_EQ(history->FrameCount(), 101u);
    EXPECT_EQ(car->results.EntryCount(), 101u);
    EXPECT_EQ(car->results.entries[1].name, car->results.entries[100].name);
    EXPECT_DOUBLE_EQ(history->FrameTime(50), 0.5);
    EXPECT_DOUBLE_EQ(history->FrameTime(100), 1.0);

    history->SeekFrame(50);
    model.At(7);
    model.counters = {};
    std::int32_t view = -1;
    ASSERT_TRUE(history->ShowFrame(view));
    EXPECT_DOUBLE_EQ(model.time, 0.5);
    EXPECT_DOUBLE_EQ(model.bodies[0], 5.0);
    EXPECT_DOUBLE_EQ(model.sensor, 0.25);
    EXPECT_EQ(model.counters[6], 7u);
    EXPECT_EQ(view, 1);
    EXPECT_EQ(history->currentFrame, 51u);

    // The last frame is shown and stays current; seeking past the end changes nothing.
    history->SeekFrame(100);
    ASSERT_TRUE(history->ShowFrame(view));
    ASSERT_TRUE(history->ShowFrame(view));
    EXPECT_EQ(history->currentFrame, 100u);
    history->SeekFrame(101);
    EXPECT_EQ(history->currentFrame, 100u);
}

TEST_F(HistoryTest, ResultsInfoIsByteExactAndABadListKeepsTheFrames)
{
    ASSERT_NO_FATAL_FAILURE(Run(3, 0.5));
    ASSERT_NO_FATAL_FAILURE(Run(2, 0.5));
    ASSERT_TRUE(history->SaveToStore());
    ByteVector expected;
    for (std::uint64_t first : {0u, 3u}) {
        const std::uint64_t fields[4] = {9 + 36, first, first == 0 ? 3u : 2u, 9};
        for (std::uint64_t f : fields)
            for (int i = 0; i < 8; ++i)
                expected.push_back(static_cast<std::uint8_t>(f >> (8 * i)));
        for (char c : std::string("model.run"))
            expected.push_back(static_cast<std::uint8_t>(c));
        for (std::uint8_t b : {0x09, 0x07, 0x00, 0x00})  // 1801
            expected.push_back(b);
    }
    EXPECT_EQ(car->ReadResultsInfo(), std::optional<ByteVector>(expected));

    ResultsHistory reread(model, *car);
    ASSERT_TRUE(reread.LoadFromStore(1));
    ASSERT_EQ(reread.entries.size(), 2u);
    EXPECT_EQ(reread.entries[1].firstFrame, 3u);
    EXPECT_EQ(reread.entries[1].command, &model);
    EXPECT_TRUE(reread.HasName("model.s"));

    // A record whose size reaches past the end spoils the list; the frames stay as one entry.
    ByteVector bad = expected;
    bad[45] = 200;
    EXPECT_FALSE(reread.LoadEntries(bad));
    EXPECT_TRUE(reread.entries.empty());
    ASSERT_TRUE(car->WriteResultsInfo(bad));
    ResultsHistory kept(model, *car);
    ASSERT_TRUE(kept.LoadFromStore(1));
    ASSERT_EQ(kept.entries.size(), 1u);
    EXPECT_EQ(kept.FrameCount(), 5u);
    EXPECT_DOUBLE_EQ(kept.FrameTime(4), 0.5);
}

// A command list newer than the frames (a working copy's list restored beside the frames its program managed
// to store before it was killed) counts frames that are not there: the entries end with the stored frames.
TEST_F(HistoryTest, AListCountingMoreFramesThanStoredEndsWithTheStoredFrames)
{
    ASSERT_NO_FATAL_FAILURE(Run(3, 0.5));
    ASSERT_NO_FATAL_FAILURE(Run(2, 0.5));
    ASSERT_TRUE(history->Flush());
    ASSERT_EQ(car->results.EntryCount(), 5u);
    history->entries[1].frameCount = 6;  // frames 3 .. 8, of which 3 and 4 were stored
    history->entries.push_back({9, 4, "model.run", 1801, &model});
    ASSERT_TRUE(car->WriteResultsInfo(history->SerializeEntries()));

    ResultsHistory reread(model, *car);
    ASSERT_TRUE(reread.LoadFromStore(1));
    ASSERT_EQ(reread.entries.size(), 3u);
    EXPECT_EQ(reread.entries[0].frameCount, 3u);
    EXPECT_EQ(reread.entries[1].firstFrame, 3u);
    EXPECT_EQ(reread.entries[1].frameCount, 2u);
    EXPECT_EQ(reread.entries[2].frameCount, 0u);
    EXPECT_EQ(reread.FrameCount(), 5u);
    EXPECT_EQ(reread.FrameCount(), car->results.EntryCount());
    EXPECT_DOUBLE_EQ(reread.FrameTime(4), 0.5);
}

TEST_F(HistoryTest, SensorSeriesOverAllFramesAndChangedObjectsAreReported)
{
    ASSERT_NO_FATAL_FAILURE(Run(5, 0.1));
    std::vector<ResultsHistory::SensorSeries> series = {{"model.s", {}}, {"model.none", {}}};
    std::vector<double> times;
    ASSERT_TRUE(history->ReadSensorSeries(series, times));
    ASSERT_EQ(times.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_DOUBLE_EQ(times[k], 0.1 * static_cast<double>(k));
        EXPECT_DOUBLE_EQ(series[0].values[k], times[k] * times[k]);
        EXPECT_EQ(series[1].values[k], 0.0);
    }
    // Only the frame at 0.2 s switched an object; every restore left its update section.
    EXPECT_EQ(model.changed, std::vector<std::size_t>{1});
    EXPECT_EQ(model.open, 0);
    EXPECT_GE(model.updates, 5);
}

// Objects that cannot see the stream (joints, force elements) find the history that restores them.
TEST_F(HistoryTest, TheRestoringHistoryIsKnownOnlyDuringARestore)
{
    ASSERT_NO_FATAL_FAILURE(Run(3, 0.1));
    EXPECT_EQ(ResultsHistory::Restoring(), nullptr);
    model.restoringSeen.clear();
    history->SeekFrame(1);
    std::int32_t view = 0;
    ASSERT_TRUE(history->ShowFrame(view));
    ASSERT_EQ(model.restoringSeen.size(), 1u);
    EXPECT_EQ(model.restoringSeen[0], history.get());
    EXPECT_EQ(ResultsHistory::Restoring(), nullptr);
}

TEST_F(HistoryTest, FlippedOrTruncatedFramesAreRefusedWithoutACrash)
{
    ASSERT_NO_FATAL_FAILURE(Run(4, 0.1));
    const std::string path = car->results.entries[1].name;
    std::string block = readFile(path);
    // Frames 1 to 3 share this block: a header of 8 + 3·20 bytes, then the frames.
    const std::size_t frameSize = (block.size() - 68) / 3;
    std::string flipped = block;
    flipped[68 + frameSize + 80] ^= 0x10;
    writeFile(path, flipped);
    std::int32_t view = 0;
    history->SeekFrame(2);
    EXPECT_FALSE(history->ShowFrame(view));
    EXPECT_EQ(history->currentFrame, 2u);
    writeFile(path, block.substr(0, block.size() - 30));
    history->SeekFrame(3);
    EXPECT_FALSE(history->ShowFrame(view));
    EXPECT_DOUBLE_EQ(history->FrameTime(3), -1.0);
    EXPECT_EQ(model.open, 0);
    // The untouched first block still plays.
    history->SeekFrame(0);
    EXPECT_TRUE(history->ShowFrame(view));
}

TEST_F(HistoryTest, AFailedWriteKeepsTheFrameCountedAndTheNextWriteTakesItAlong)
{
    ASSERT_TRUE(history->BeginCommand({"model.run", "model.run", 1801, &model}));
    car->additionsAllowed = false;
    model.At(0);
    const std::uint64_t before = MessageLog::instance().messageCount();
    EXPECT_FALSE(history->RecordFrame());
    // The run that records stops here: the log says why, and where the frames did not go.
    EXPECT_EQ(MessageLog::instance().messageCount(), before + 1);
    EXPECT_EQ(toUtf8(lastMessageText(true)),
              "E: Кадры расчёта не удалось записать в буфер результатов " + at("h.mpp") + ": расчёт остановлен");
    MessageLog::instance().truncateMessages(before);
    EXPECT_EQ(history->FrameCount(), 1u);
    EXPECT_EQ(history->index.size(), 1u);
    EXPECT_TRUE(history->stream.bytes.empty());
    car->additionsAllowed = true;
    model.At(0.1);
    ASSERT_TRUE(history->RecordFrame());
    ASSERT_TRUE(history->EndCommand());
    EXPECT_EQ(car->results.EntryCount(), 2u);
    EXPECT_DOUBLE_EQ(history->FrameTime(0), 0.0);
    EXPECT_DOUBLE_EQ(history->FrameTime(1), 0.1);
}

// Loading the frame times can be cancelled: the table stays empty, the time asked for reads 0, and the
// next question loads the times again. The sensor names are those of the model when the history was
// attached to its store.
TEST_F(HistoryTest, CancelledFrameTimesAreLoadedAgainAndLaterSensorsAreUnknown)
{
    ASSERT_NO_FATAL_FAILURE(Run(4, 0.25));
    history->frameTimes.clear();
    int asked = 0;
    history->stopRequested = [&asked] { return ++asked == 2; };
    EXPECT_FALSE(history->LoadFrameTimes());
    EXPECT_TRUE(history->frameTimes.empty());
    EXPECT_DOUBLE_EQ(history->FrameTime(3), 0.75);
    EXPECT_EQ(history->frameTimes.size(), 4u);

    model.names.push_back("model.later");
    EXPECT_TRUE(history->HasName("model.s"));
    EXPECT_FALSE(history->HasName("model.later"));
}

TEST_F(HistoryTest, DeletedFramesAndRepeatedTimesAdjustAndCount)
{
    history->entries = {{0, 10, "a", 1, nullptr}, {10, 3, "b", 1, nullptr}};
    history->DeleteFrames({5, 6, 7, 8, 9, 10, 11, 12});
    EXPECT_EQ(history->entries[0].frameCount, 5u);
    EXPECT_EQ(history->entries[1].firstFrame, 5u);
    EXPECT_EQ(history->entries[1].frameCount, 0u);

    history->entries.clear();
    ASSERT_TRUE(history->BeginCommand({"model.run", "model.run", 1801, &model}));
    for (double t : {0.0, 1e-9, 0.1, 0.1 + 2e-8}) {
        model.At(t);
        ASSERT_TRUE(history->RecordFrame());
    }
    history->frameTimes.clear();
    EXPECT_EQ(history->CountRepeatedTimes(0, 0), 1u);
}

TEST(CacheFileName, LocalTimeFormatAndPlacesMadeUnique)
{
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(MakeCacheFileName(1709802301), "vdCache_2024.03.07-09.05.01.bin");
    // A time the calendar cannot hold: no name, no cache, a warning.
    const std::uint64_t before = MessageLog::instance().messageCount();
    EXPECT_FALSE(NewCachePaths("/nowhere", "/tmp", std::numeric_limits<std::time_t>::max()));
    EXPECT_EQ(MessageLog::instance().messageCount(), before + 1);
    EXPECT_EQ(lastMessageText(true).substr(0, 3), "W: ");
    MessageLog::instance().truncateMessages(before);
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();

    mekvora::test::TempDir dir;
    fs::create_directories(dir.path() / "main");
    writeFile(dir.path() / "main" / "vdCache_x.bin", "taken");
    fs::create_directories(dir.path() / "temp");
    const auto [main, fallback] = ChooseCachePaths(dir.path() / "main", dir.path() / "temp", "vdCache_x.bin");
    EXPECT_EQ(main, dir.path() / "main" / "vdCache_x.bin (2)");
    EXPECT_EQ(fallback, dir.path() / "temp" / "vdCache_x.bin");
}

TEST(CacheFileName, RunsChoosingInTheSameSecondGetNamesOfTheirOwn)
{
    // Two runs started together in one folder both choose before either opens its cache: each main
    // path is taken at once by an empty archive (46 bytes) that then opens for editing with no entries.
    mekvora::test::TempDir dir;
    fs::create_directories(dir.path() / "main");
    fs::create_directories(dir.path() / "temp");
    const auto first = ChooseCachePaths(dir.path() / "main", dir.path() / "temp", "vdCache_x.bin");
    const auto second = ChooseCachePaths(dir.path() / "main", dir.path() / "temp", "vdCache_x.bin");
    EXPECT_EQ(first.first, dir.path() / "main" / "vdCache_x.bin");
    EXPECT_EQ(second.first, dir.path() / "main" / "vdCache_x.bin (2)");
    for (const fs::path& path : {first.first, second.first}) {
        ASSERT_TRUE(fs::is_regular_file(path)) << path;
        EXPECT_EQ(fs::file_size(path), 46u) << path;
        ProjectDirectory cache;
        ASSERT_TRUE(cache.Open(path.string(), 2)) << path;
        EXPECT_TRUE(cache.archive.entries.empty());
        cache.Close(false);
    }
    // A folder that takes no file is left to the opening to refuse.
    const auto none = ChooseCachePaths(dir.path() / "missing", dir.path() / "temp", "vdCache_x.bin");
    EXPECT_EQ(none.first, dir.path() / "missing" / "vdCache_x.bin");
    EXPECT_FALSE(fs::exists(none.first));
}

}  // namespace

TEST_F(HistoryTest, RemovedFramesLeaveTheStoreTheEntriesAndTheTimeTable)
{
    // Two commands; the last frames of the second are still buffered when the removal comes.
    ASSERT_NO_FATAL_FAILURE(Run(6, 0.1));
    ASSERT_TRUE(history->BeginCommand({"model.run", "model.run", 1801, &model}));
    for (int i = 0; i < 4; ++i) {
        model.At(1.0 + 0.1 * i);
        ASSERT_TRUE(history->RecordFrame());
    }
    ASSERT_EQ(history->FrameCount(), 10u);
    ASSERT_TRUE(history->LoadFrameTimes());
    // Frames 2, 3 of the first command and 7, 9 of the second; an index past the end is ignored.
    ASSERT_TRUE(history->RemoveFrames({9, 2, 3, 7, 3, 42}));
    EXPECT_EQ(history->FrameCount(), 6u);
    EXPECT_EQ(car->results.EntryCount(), 6u);
    ASSERT_EQ(history->entries.size(), 2u);
    EXPECT_EQ(history->entries[0].frameCount, 4u);
    EXPECT_EQ(history->entries[1].firstFrame, 4u);
    EXPECT_EQ(history->entries[1].frameCount, 2u);
    EXPECT_EQ(history->currentFrame, 0u);
    const std::vector<double> kept = {0.0, 0.1, 0.4, 0.5, 1.0, 1.2};
    ASSERT_EQ(history->frameTimes.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_NEAR(history->frameTimes[i], kept[i], 1e-12) << i;
    // The same times read afresh from the store.
    history->frameTimes.clear();
    ASSERT_TRUE(history->LoadFrameTimes());
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_NEAR(history->frameTimes[i], kept[i], 1e-12) << i;
}

// Seeks forward from where the cursor stands, back, and across deleted frames, each followed by a show: every
// one lands on the frame of that number among the frames left (the times 0.1 s apart give each frame's number).
TEST_F(HistoryTest, SeeksOverDeletedFramesLandOnTheFramesLeft)
{
    ASSERT_NO_FATAL_FAILURE(Run(12, 0.1));
    ASSERT_TRUE(history->RemoveFrames({2, 3, 7, 11}));
    const std::vector<int> left{0, 1, 4, 5, 6, 8, 9, 10};
    ASSERT_EQ(history->FrameCount(), left.size());
    std::int32_t kind = 0;
    for (std::uint64_t k : {0u, 1u, 2u, 5u, 6u, 3u, 7u, 4u, 4u, 0u, 7u, 6u}) {
        history->SeekFrame(k);
        ASSERT_TRUE(history->ShowFrame(kind)) << k;
        EXPECT_NEAR(model.time, 0.1 * left[k], 1e-12) << k;
        EXPECT_EQ(model.bodies[0], 10 * model.time) << k;
    }
    // A show steps on; a seek after it goes on from there.
    history->SeekFrame(2);
    for (std::uint64_t k = 2; k < 6; ++k) {
        ASSERT_TRUE(history->ShowFrame(kind));
        EXPECT_NEAR(model.time, 0.1 * left[k], 1e-12) << k;
    }
    history->SeekFrame(7);
    ASSERT_TRUE(history->ShowFrame(kind));
    EXPECT_NEAR(model.time, 1.0, 1e-12);
    // The frames that went before the first one left, and everything cleared and recorded anew.
    ASSERT_TRUE(history->RemoveFrames({0, 1}));
    history->SeekFrame(0);
    ASSERT_TRUE(history->ShowFrame(kind));
    EXPECT_NEAR(model.time, 0.4, 1e-12);
    ASSERT_TRUE(history->ClearResults());
    ASSERT_NO_FATAL_FAILURE(Run(5, 0.5));
    for (std::uint64_t k : {3u, 4u, 1u, 2u}) {
        history->SeekFrame(k);
        ASSERT_TRUE(history->ShowFrame(kind)) << k;
        EXPECT_NEAR(model.time, 0.5 * static_cast<double>(k), 1e-12) << k;
    }
}
