// The scratch folder of a fuzz entry point: made once per process under $TMPDIR (else /tmp), so that the
// corpus replay in the test suite writes only inside the test's temporary folder when it sets TMPDIR first.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace mekvora::test {

inline const std::filesystem::path& fuzzScratchFolder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = "/tmp/mekvora-fuzz-XXXXXX";
        const char* base = std::getenv("TMPDIR");
        if (base && *base)
            pattern = std::string(base) + "/mekvora-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        return std::filesystem::path(made ? made : "/tmp");
    }();
    return folder;
}

// Whole-file reading and writing for the entry points, which are built without the test support library.
inline std::string fuzzReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void fuzzWriteFile(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace mekvora::test
