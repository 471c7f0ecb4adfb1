// Replays a fuzz entry point over a seed corpus inside the test's own temporary folder: every file of the
// folder as it is, cut at every length up to a bound, and with each of its first bytes changed. Any crash
// or sanitizer report fails the suite.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace mekvora::test {

inline int runFuzzInput(const std::string& bytes)
{
    return LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The number of seed files replayed; the entry point's scratch folder is made inside scratch.
inline int replayFuzzCorpus(const std::filesystem::path& corpus, const TempDir& scratch, std::size_t mutatedBytes)
{
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", scratch.path().c_str(), 1);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string seed = readFile(entry.path());
        EXPECT_EQ(runFuzzInput(seed), 0) << entry.path();
        const std::size_t limit = std::min(seed.size(), mutatedBytes);
        for (std::size_t cut = 0; cut < limit; ++cut)
            EXPECT_EQ(runFuzzInput(seed.substr(0, cut)), 0) << entry.path() << " cut at " << cut;
        for (std::size_t pos = 0; pos < limit; ++pos) {
            std::string changed = seed;
            changed[pos] = static_cast<char>(changed[pos] ^ 0xA5);
            EXPECT_EQ(runFuzzInput(changed), 0) << entry.path() << " byte " << pos;
        }
        ++files;
    }
    if (saved.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", saved.c_str(), 1);
    return files;
}

}  // namespace mekvora::test
