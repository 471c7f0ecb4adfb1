// A batch run cut short: killed outright, or stopped by SIGTERM or SIGINT as a scheduler or Ctrl+C does. The
// results cache beside the model holds the frames written up to that moment and reads as a cache at once,
// without the program starting again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/TextCodec.h"
#include "model/core/TypeCodes.h"
#include "project/ProjectArchiveFile.h"
#include "project/ProjectDirectory.h"
#include "project/ResultsHistory.h"
#include "tests/support/PendulumText.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using mekvora::test::readFile;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

namespace {

// The pendulum of the tests with a run of a day of model time in steps of a millisecond: it runs until it
// is stopped.
std::string EndlessPendulum()
{
    return testmodels::Pendulum().Text() + "command endless = constRK4(86400 [s], 0.001 [s]);\n";
}

// Starts the program in the batch form on the model in the folder, its output in out.txt and err.txt.
pid_t StartBatchRun(const TempDir& dir, const std::string& model, const std::string& command)
{
    const std::string home = dir.path().string();
    const std::string argument = "^" + model + "[hide]@" + command + "@1";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(home.c_str()) != 0)
            _exit(126);
        const int out = open((home + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((home + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        setenv("APPDATA", home.c_str(), 1);
        setenv("TMPDIR", home.c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execl(MEKVORA_PROGRAM, MEKVORA_PROGRAM, argument.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

fs::path TheCache(const TempDir& dir)
{
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("vdCache_") && e.path().extension() == ".bin")
            return e.path();
    return {};
}

// What a copy of the cache holds, read as the program reads stored results (a copy, since a reader keeps
// away from a file whose lock is still there): the frames' model times, in order, every frame checked
// against its control sum; empty when the copy does not open as a results cache.
struct CacheContents {
    bool opens = false;
    std::vector<double> times;
    std::string mainFile;
    std::vector<ResultEntry> commands;
};

CacheContents ReadCache(const fs::path& cache, const std::string& folderName)
{
    CacheContents out;
    const fs::path copy = cache.parent_path() / "copy.mpp";
    std::error_code ec;
    fs::remove(copy, ec);
    if (!fs::copy_file(cache, copy, ec))
        return out;
    ProjectDirectory directory;
    if (!directory.Open(copy.string(), 1))
        return out;
    ProjectFolder* folder = directory.GetFolder(folderName);
    if (!folder)
        return out;
    out.opens = true;
    out.mainFile = folder->ReadProjectInfo().value_or("");
    if (const auto info = folder->ReadResultsInfo()) {
        std::uint64_t at = 0;
        while (at < info->size()) {
            ResultEntry entry;
            const std::uint64_t used = ParseEntryRecord(info->data() + at, info->size() - at, entry);
            if (used == 0)
                break;
            out.commands.push_back(entry);
            at += used;
        }
    }
    const std::uint64_t n = folder->results.EntryCount();
    if (n > 0)
        folder->results.SelectEntry(0);
    for (std::uint64_t i = 0; i < n; ++i) {
        ByteVector frame;
        if (!folder->results.ReadSelectedEntry(frame) || frame.size() < 8) {
            out.opens = false;
            return out;
        }
        double t = 0;
        std::memcpy(&t, frame.data(), sizeof t);
        out.times.push_back(t);
        folder->results.NextEntry();
    }
    return out;
}

// Waits until the cache beside the model holds at least `frames` frames; false after a minute.
bool WaitForFrames(const TempDir& dir, const std::string& folderName, std::size_t frames)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const fs::path cache = TheCache(dir);
        if (!cache.empty() && ReadCache(cache, folderName).times.size() >= frames)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The frames are those of the run from its start, 1 ms apart, with none missing.
void ExpectFramesOfTheRun(const CacheContents& read)
{
    ASSERT_TRUE(read.opens);
    ASSERT_FALSE(read.times.empty());
    for (std::size_t i = 0; i < read.times.size(); ++i)
        ASSERT_NEAR(read.times[i], 0.001 * static_cast<double>(i), 1e-9) << i;
    EXPECT_TRUE(read.mainFile.ends_with("pendulum.mlr")) << read.mainFile;
    ASSERT_EQ(read.commands.size(), 1u);
    EXPECT_EQ(read.commands[0].name, "endless");
    EXPECT_EQ(read.commands[0].type, methodcode::DYNAMICS_CRK4);
    EXPECT_EQ(read.commands[0].firstFrame, 0u);
    // The command list written with the last block counts every frame of it.
    EXPECT_EQ(read.commands[0].frameCount, read.times.size());
}

TEST(InterruptedRun, AKilledRunLeavesACacheOfItsFramesBesideTheModel)
{
    TempDir dir;
    writeFile(dir / "pendulum.mlr", EndlessPendulum());
    const pid_t child = StartBatchRun(dir, "pendulum.mlr", "endless");
    ASSERT_GT(child, 0);
    const bool written = WaitForFrames(dir, "pendulum", 500);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(written) << readFile(dir / "out.txt") << readFile(dir / "err.txt");
    ASSERT_TRUE(WIFSIGNALED(status));

    const fs::path cache = TheCache(dir);
    ASSERT_FALSE(cache.empty());
    // The lock stays (no process holds it any more); the file itself reads whole, right away.
    EXPECT_TRUE(fs::exists(cache.string() + ".lock"));
    ProjectArchiveFile archive;
    ASSERT_TRUE(archive.OpenFile(cache.string(), 1));
    EXPECT_TRUE(archive.ReadContentsTable()) << archive.errorText;
    archive.Close();
    const CacheContents read = ReadCache(cache, "pendulum");
    EXPECT_GE(read.times.size(), 500u);
    ExpectFramesOfTheRun(read);
}

// SIGTERM and SIGINT stop the run as the stop command does: the program says so, keeps the frames, lets the
// lock go and ends with 128 + the signal's number.
TEST(InterruptedRun, SigtermAndSigintStopTheRunAndKeepItsFrames)
{
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir / "pendulum.mlr", EndlessPendulum());
        const pid_t child = StartBatchRun(dir, "pendulum.mlr", "endless");
        ASSERT_GT(child, 0);
        const bool written = WaitForFrames(dir, "pendulum", 200);
        kill(child, c.signal);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string out = readFile(dir / "out.txt");
        const std::string err = readFile(dir / "err.txt");
        ASSERT_TRUE(written) << out << err;
        ASSERT_TRUE(WIFEXITED(status)) << out << err;
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        EXPECT_NE(err.find(std::string("E: Расчёт по команде endless остановлен сигналом ") + c.name),
                  std::string::npos)
            << err;
        EXPECT_NE(out.find("I: Результаты расчёта сохранены: "), std::string::npos) << out;

        const fs::path cache = TheCache(dir);
        ASSERT_FALSE(cache.empty());
        EXPECT_FALSE(fs::exists(cache.string() + ".lock"));
        ProjectDirectory saved;
        ASSERT_TRUE(saved.Open(cache.string(), 1));
        saved.Close(false);
        const CacheContents read = ReadCache(cache, "pendulum");
        EXPECT_GE(read.times.size(), 200u);
        ExpectFramesOfTheRun(read);
    }
}

}  // namespace
