// A results cache whose program was killed: the frames written before the kill come back into the cache
// at the next start, and the lock that no process holds any more is removed with a warning line; a cache
// that a running program holds is left alone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "project/AbandonedCaches.h"
#include "project/ProjectFolder.h"
#include "project/ResultsHistory.h"
#include "tests/project/ProjectTestSupport.h"

namespace fs = std::filesystem;

namespace {

// One body whose state is the time of the frame.
struct ClockModel : projecttest::TimeModel {
    std::vector<std::pair<std::string, const void*>> Commands() const override { return {{"model.run", this}}; }
    void SaveSection(std::int32_t kind, StateStream& stream) override
    {
        if (kind == 1012)
            stream.WriteDouble(time);
    }
    bool RestoreSection(std::int32_t kind, StateStream& stream) override
    {
        return kind != 1012 || stream.ReadDouble(time);
    }
};

class AbandonedCacheTest : public projecttest::StorageTest {
protected:
    // Runs `record` in a child process, which writes the count of frames it stored to the pipe's end it is given
    // and waits; reads the count and kills the child. `status` is the child's wait status.
    void RecordAndGetKilled(const std::function<void(int)>& record, std::uint64_t& stored, int& status)
    {
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            record(pipeEnds[1]);
            ::_exit(1);
        }
        ::close(pipeEnds[1]);
        const auto got = ::read(pipeEnds[0], &stored, sizeof stored);
        ::close(pipeEnds[0]);
        ::kill(child, SIGKILL);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(got, static_cast<ssize_t>(sizeof stored));
    }
};

// The child records 30 frames 0.01 s apart into a cache: the first is written at once, the next 24 when
// the flush interval has passed, the last 5 stay in the buffer. It reports the stored count and waits to
// be killed.
[[noreturn]] void RecordAndWait(const std::string& cache, int report)
{
    ProjectDirectory directory;
    ProjectFolder* folder = nullptr;
    if (directory.Open(cache, 2) && directory.AddFolder("car"))
        folder = directory.GetFolder("car");
    std::uint64_t stored = 0;
    if (folder) {
        ClockModel model;
        ResultsHistory history(model, *folder);
        history.BeginCommand({"model.run", "run", 5551, &model});
        for (int i = 0; i < 30; ++i) {
            model.time = i * 0.01;
            // The interval has passed before frame 24 and at no other frame, however slowly this child runs.
            history.lastFlush =
                i == 24 ? std::chrono::steady_clock::now() - ResultsHistory::kFlushInterval - std::chrono::seconds(1)
                        : std::chrono::steady_clock::now() + std::chrono::hours(1);
            history.RecordFrame();
        }
        stored = folder->results.EntryCount();
        [[maybe_unused]] const auto n = ::write(report, &stored, sizeof stored);
        for (;;)
            ::pause();
    }
    [[maybe_unused]] const auto n = ::write(report, &stored, sizeof stored);
    ::_exit(1);
}

TEST_F(AbandonedCacheTest, AKilledRunsCacheOpensWithTheFramesWrittenBeforeTheKill)
{
    const std::string cache = at("vdCache_2026.01.02-03.04.05.bin");
    std::uint64_t stored = 0;
    int status = 0;
    ASSERT_NO_FATAL_FAILURE(RecordAndGetKilled([&](int report) { RecordAndWait(cache, report); }, stored, status));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_EQ(stored, 25u);

    // A cache this program holds open is alive, whatever state the other one is in.
    ProjectDirectory running;
    const std::string runningCache = at("vdCache_2026.01.02-03.04.06.bin");
    ASSERT_TRUE(running.Open(runningCache, 2));
    EXPECT_FALSE(IsLockAbandoned(runningCache + ".lock"));
    ASSERT_TRUE(fs::exists(cache + ".lock"));
    EXPECT_TRUE(IsLockAbandoned(cache + ".lock"));

    const auto before = MessageLog::instance().messageCount();
    const auto recovered = RecoverAbandonedCaches(work());
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered[0].cache, fs::path(cache));
    EXPECT_EQ(recovered[0].frames, 25u);
    ASSERT_EQ(MessageLog::instance().messageCount(), before + 1);
    const std::string warning = toUtf8(MessageLog::instance().lastMessageText(true));
    EXPECT_TRUE(warning.starts_with("W: ")) << warning;
    EXPECT_NE(warning.find(cache), std::string::npos) << warning;
    EXPECT_NE(warning.find("25"), std::string::npos) << warning;
    MessageLog::instance().truncateMessages(before);

    EXPECT_FALSE(fs::exists(cache + ".lock"));
    EXPECT_FALSE(fs::exists(cache + ".table"));
    EXPECT_FALSE(fs::exists(cache + "-restored"));
    EXPECT_TRUE(fs::exists(runningCache + ".lock"));

    // The cache opens like any saved one, with frames 0 … 24 in order.
    ProjectDirectory reopened;
    ASSERT_TRUE(reopened.Open(cache, 1));
    ProjectFolder* folder = reopened.GetFolder("car");
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->results.EntryCount(), 25u);
    for (std::uint64_t i : {0u, 1u, 24u}) {
        ASSERT_TRUE(folder->results.SelectEntry(i));
        ByteVector frame;
        ASSERT_TRUE(folder->results.ReadSelectedEntry(frame));
        double time = -1;
        ASSERT_GE(frame.size(), 8u);
        std::memcpy(&time, frame.data(), 8);
        EXPECT_DOUBLE_EQ(time, static_cast<double>(i) * 0.01) << i;
    }

    // Nothing is left to recover the next time.
    EXPECT_TRUE(RecoverAbandonedCaches(work()).empty());
}

// Frames deleted in a cache that holds everything in its file (as the program keeps its results caches) stay
// deleted when the program is killed afterwards: the child records frames 0 … 9 at 0.01 s apart, then
// deletes some or clears them all, reports and waits. The recovered cache holds exactly the frames kept, in
// order, and its command list covers them.
struct DeletionCase {
    const char* name;
    std::vector<std::uint64_t> removed;  // empty: the results are cleared
    std::vector<int> kept;               // the frames (by recording number) that must remain
};

TEST_F(AbandonedCacheTest, FramesDeletedBeforeTheKillStayDeleted)
{
    const DeletionCase cases[] = {
        {"three frames", {7, 2, 3}, {0, 1, 4, 5, 6, 8, 9}},
        {"the first and the last", {0, 9}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"all cleared", {}, {}},
    };
    for (const DeletionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cache = at(std::string("vdCache_2026.01.02-03.04.0") + std::to_string(&c - cases) + ".bin");
        std::uint64_t stored = 0;
        int status = 0;
        ASSERT_NO_FATAL_FAILURE(RecordAndGetKilled(
            [&](int report) {
                ProjectDirectory directory;
                ProjectFolder* folder = nullptr;
                if (directory.Open(cache, 2) && directory.AddFolder("car"))
                    folder = directory.GetFolder("car");
                std::uint64_t left = ~std::uint64_t(0);
                if (folder) {
                    directory.KeepWhole();
                    ClockModel model;
                    ResultsHistory history(model, *folder);
                    history.BeginCommand({"model.run", "run", 5551, &model});
                    for (int i = 0; i < 10; ++i) {
                        model.time = i * 0.01;
                        history.RecordFrame();
                    }
                    history.EndCommand();
                    if (c.removed.empty())
                        history.ClearResults();
                    else
                        history.RemoveFrames(c.removed);
                    left = folder->results.EntryCount();
                }
                [[maybe_unused]] const auto n = ::write(report, &left, sizeof left);
                for (;;)
                    ::pause();
            },
            stored, status));
        ASSERT_EQ(stored, c.kept.size());

        const auto before = MessageLog::instance().messageCount();
        const auto recovered = RecoverAbandonedCaches(work());
        MessageLog::instance().truncateMessages(before);
        ASSERT_EQ(recovered.size(), 1u);
        EXPECT_EQ(recovered[0].frames, c.kept.size());
        if (c.kept.empty())
            continue;
        ProjectDirectory reopened;
        ASSERT_TRUE(reopened.Open(cache, 1));
        ProjectFolder* folder = reopened.GetFolder("car");
        ASSERT_NE(folder, nullptr);
        ASSERT_EQ(folder->results.EntryCount(), c.kept.size());
        ASSERT_TRUE(folder->results.SelectEntry(0));
        for (std::size_t k = 0; k < c.kept.size(); ++k) {
            ByteVector frame;
            ASSERT_TRUE(folder->results.ReadSelectedEntry(frame)) << k;
            double time = -1;
            ASSERT_GE(frame.size(), 8u);
            std::memcpy(&time, frame.data(), 8);
            EXPECT_DOUBLE_EQ(time, c.kept[k] * 0.01) << k;
            folder->results.NextEntry();
        }
        ClockModel model;
        ResultsHistory history(model, *folder);
        ASSERT_TRUE(history.LoadFromStore(0));
        ASSERT_EQ(history.entries.size(), 1u);
        EXPECT_EQ(history.entries[0].firstFrame, 0u);
        EXPECT_EQ(history.entries[0].frameCount, c.kept.size());
    }
}

// A cache in a folder with a Cyrillic name (the program's texts of it are 8-bit, Windows-1251), beside a copy
// left by a restore that was itself cut short: the copy is cleared away and the frames come back.
TEST_F(AbandonedCacheTest, AKilledRunsCacheInAFolderWithACyrillicNameComesBackOverAStaleCopy)
{
    const fs::path folder = work() / "Кэш";
    fs::create_directories(folder);
    const fs::path cache = folder / "vdCache_2026.01.02-03.04.05.bin";
    std::uint64_t stored = 0;
    int status = 0;
    ASSERT_NO_FATAL_FAILURE(
        RecordAndGetKilled([&](int report) { RecordAndWait(fromUtf8(cache.string()), report); }, stored, status));
    ASSERT_EQ(stored, 25u);
    const fs::path stale = folder / "vdCache_2026.01.02-03.04.05.bin-restored";
    mekvora::test::writeFile(stale, "stale");

    const auto before = MessageLog::instance().messageCount();
    const auto recovered = RecoverAbandonedCaches(folder);
    MessageLog::instance().truncateMessages(before);
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered[0].frames, 25u);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(folder / "vdCache_2026.01.02-03.04.05.bin.lock"));
    ProjectDirectory reopened;
    ASSERT_TRUE(reopened.Open(fromUtf8(cache.string()), 1));
    ProjectFolder* car = reopened.GetFolder("car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->results.EntryCount(), 25u);
}

// Killed while a save of the cache was writing its copy ("<cache>.copy", locked until the save closes it): the copy
// never took the cache's place. It was taken for a second cache, reported with a warning of 0 frames and left on
// the disk; now it goes with its lock, and only the cache is reported, with its frames.
TEST_F(AbandonedCacheTest, AnUnfinishedCopyOfTheCacheGoesAndIsNoCacheOfItsOwn)
{
    const std::string cache = at("vdCache_2026.01.02-03.04.05.bin");
    const std::string copy = cache + ".copy";
    std::uint64_t stored = 0;
    int status = 0;
    ASSERT_NO_FATAL_FAILURE(RecordAndGetKilled(
        [&](int report) {
            auto* unfinished = new ProjectDirectory;  // never closed: the process dies while the copy is written
            if (!unfinished->Open(copy, 2)) {
                std::uint64_t none = 0;
                [[maybe_unused]] const auto n = ::write(report, &none, sizeof none);
                ::_exit(1);
            }
            RecordAndWait(cache, report);
        },
        stored, status));
    ASSERT_EQ(stored, 25u);
    ASSERT_TRUE(fs::exists(copy + ".lock"));

    const auto before = MessageLog::instance().messageCount();
    const auto recovered = RecoverAbandonedCaches(work());
    const auto messages = MessageLog::instance().messageCount() - before;
    MessageLog::instance().truncateMessages(before);
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered[0].cache, fs::path(cache));
    EXPECT_EQ(recovered[0].frames, 25u);
    EXPECT_EQ(messages, 1u);
    for (const std::string& left : {copy, copy + ".lock", copy + ".table", cache + ".lock"})
        EXPECT_FALSE(fs::exists(left)) << left;
    ProjectDirectory reopened;
    ASSERT_TRUE(reopened.Open(cache, 1));
    ASSERT_NE(reopened.GetFolder("car"), nullptr);
    EXPECT_EQ(reopened.GetFolder("car")->results.EntryCount(), 25u);
    EXPECT_TRUE(RecoverAbandonedCaches(work()).empty());
}

}  // namespace
