// Shared set-up of the project storage tests: a private temporary folder as the system's temporary
// folder, a known user name for lock files, and byte helpers.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "project/Checksums.h"
#include "project/ProjectArchiveFile.h"
#include "project/ProjectDirectory.h"
#include "project/ResultsHistory.h"
#include "project/StateStream.h"
#include "tests/support/TempDir.h"

namespace projecttest {

// The folder of the archive fixtures (tests/data/project).
inline std::filesystem::path Fixtures() { return PROJECT_FIXTURES; }

inline ByteVector Bytes(const std::string& s) { return ByteVector(s.begin(), s.end()); }
inline std::string Text(const ByteVector& b) { return std::string(b.begin(), b.end()); }

// Lock files and working copies hold texts with their nibbles exchanged; the exchange undoes itself.
inline std::string NibbleSwapped(std::string s)
{
    NibbleSwap(reinterpret_cast<std::uint8_t*>(s.data()), s.size());
    return s;
}

// Bytes that differ from block to block and from their nibble-swapped form, for files of any size.
inline std::string Pattern(std::size_t size, std::uint32_t seed)
{
    std::string s(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1u;
    for (char& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

struct ArchiveEntry {
    std::string name;
    std::string data;
    bool scrambled = false;
    bool skipDuplicateCheck = false;
};

// Builds an archive from its entries through the archive writer.
inline void MakeArchive(const std::string& path, const std::vector<ArchiveEntry>& entries)
{
    ProjectArchiveFile a;
    ASSERT_TRUE(OpenArchiveFileForEditing(a, path));
    for (const ArchiveEntry& e : entries)
        ASSERT_TRUE(a.AddFile(e.name, Bytes(e.data), e.scrambled, e.skipDuplicateCheck));
    ASSERT_TRUE(a.Close());
}

// A model for the history with a time of its own and nothing else: no stamps, commands or sensors, and empty
// sections. Tests override what their frames need to hold.
struct TimeModel : HistoryModel {
    double time = 0;
    double CurrentTime() const override { return time; }
    void SetCurrentTime(double t) override { time = t; }
    void GetStamps(std::array<std::uint64_t, 7>& c, std::array<std::uint8_t, 7>& v) const override
    {
        c = {};
        v = {};
    }
    void SetStamps(const std::array<std::uint64_t, 7>&, const std::array<std::uint8_t, 7>&) override {}
    std::vector<std::pair<std::string, const void*>> Commands() const override { return {}; }
    std::vector<std::string> SensorNames() const override { return {}; }
    void SaveSection(std::int32_t, StateStream&) override {}
    bool RestoreSection(std::int32_t, StateStream&) override { return true; }
};

// Caps the size of any file this process writes, for as long as it lives: a write past the cap fails as on a
// full disk, at a place the test chooses.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previousSignal)(int) = SIG_DFL;
};

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("TMPDIR"))
            savedTmp = old;
        std::filesystem::create_directories(tmp());
        std::filesystem::create_directories(work());
        ::setenv("TMPDIR", tmp().c_str(), 1);
        ::setenv("USERNAME", "tester", 1);
    }
    void TearDown() override
    {
        // The folder goes with the test; later tests must not find it as the temporary folder.
        if (savedTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", savedTmp.c_str(), 1);
    }
    std::filesystem::path tmp() const { return dir.path() / "tmp"; }
    std::filesystem::path work() const { return dir.path() / "work"; }
    std::string at(const std::string& name) const { return (work() / name).string(); }
    std::filesystem::path privateParent() const { return tmp() / ("MekvoraSuite-" + std::to_string(::geteuid())); }

    mekvora::test::TempDir dir;
    std::string savedTmp;
};

}  // namespace projecttest
