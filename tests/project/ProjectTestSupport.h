// Shared set-up of the project storage tests: a private temporary folder as the system's temporary
// folder, a known user name for lock files, and byte helpers.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "project/Checksums.h"
#include "tests/support/TempDir.h"

namespace projecttest {

// The folder of the archive fixtures (tests/data/project).
inline std::filesystem::path Fixtures() { return PROJECT_FIXTURES; }

inline ByteVector Bytes(const std::string& s) { return ByteVector(s.begin(), s.end()); }
inline std::string Text(const ByteVector& b) { return std::string(b.begin(), b.end()); }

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
    std::filesystem::path privateParent() const
    {
        return tmp() / ("MekvoraSuite-" + std::to_string(::geteuid()));
    }

    mekvora::test::TempDir dir;
    std::string savedTmp;
};

}  // namespace projecttest
