// Runs the MCT reader's fuzz entry point over the sample files and over truncations and single-byte
// changes of them; any crash, uncaught exception or sanitizer report fails the suite.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/TempDir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int run(const std::string& bytes)
{
    return LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(MCTFuzzCorpusTest, DamagedFilesNeverCrashTheReader)
{
    // The entry point makes its scratch folder once per process, in the temporary folder of that moment.
    mekvora::test::TempDir scratch;
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", scratch.path().c_str(), 1);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(mekvora::test::dataDir() / "mct")) {
        const std::string good = mekvora::test::readFile(entry.path());
        EXPECT_EQ(run(good), 0) << entry.path();
        for (std::size_t cut = 0; cut <= good.size(); cut += 7)
            EXPECT_EQ(run(good.substr(0, cut)), 0);
        for (std::size_t pos = 0; pos < good.size(); pos += 3) {
            std::string changed = good;
            changed[pos] = static_cast<char>(changed[pos] ^ 0x5A);
            EXPECT_EQ(run(changed), 0);
        }
        ++files;
    }
    EXPECT_GE(files, 2);
    if (saved.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", saved.c_str(), 1);
}

}  // namespace
