// A temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>

namespace mekvora::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Reads a whole file as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);
// Writes bytes to a file, creating its folder.
void writeFile(const std::filesystem::path& file, const std::string& bytes);
// The folder of shared test fixtures: $MEKVORA_TEST_DATA, else tests/data of the source tree.
std::filesystem::path dataDir();
// tests/data of the source tree, whatever $MEKVORA_TEST_DATA says.
std::filesystem::path sourceDataDir();

}  // namespace mekvora::test
