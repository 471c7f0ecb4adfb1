// Runs the archive reader's fuzz entry point over the damaged-archive corpus and over truncations and
// single-byte changes of a good archive; any crash or sanitizer report fails the suite.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/project/ProjectTestSupport.h"
#include "tests/support/TempDir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int run(const std::string& bytes)
{
    return LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(ArchiveFuzzCorpusTest, DamagedArchivesNeverCrashTheReader)
{
    // The fuzz entry point makes its scratch folder once per process, in the temporary folder of that moment.
    mekvora::test::TempDir scratch;
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", scratch.path().c_str(), 1);
    const auto corpus = projecttest::Fixtures() / "damaged";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        EXPECT_EQ(run(mekvora::test::readFile(entry.path())), 0) << entry.path();
        ++files;
    }
    EXPECT_GE(files, 15);

    const std::string good = mekvora::test::readFile(projecttest::Fixtures() / "mixed.mpp");
    for (std::size_t cut = 0; cut <= good.size(); ++cut)
        EXPECT_EQ(run(good.substr(0, cut)), 0);
    for (std::size_t pos = 0; pos < good.size(); ++pos) {
        std::string changed = good;
        changed[pos] = static_cast<char>(changed[pos] ^ 0xA5);
        EXPECT_EQ(run(changed), 0);
    }
    if (saved.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", saved.c_str(), 1);
}

}  // namespace
