/*
 * Creates a uniquely named folder on construction and deletes its tree on destruction, beside
 * helpers that read and write whole files as raw bytes and locate the fixtures.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace mekvora::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "mekvora-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs the string's own buffer; pattern then
    // holds the real name.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // With an error code, a failed removal doesn't throw out of the destructor, which would end
    // the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    // A bare name such as a.txt has no parent folder to create.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path dataDir()
{
    const char* dir = std::getenv("MEKVORA_TEST_DATA");
    return dir ? std::filesystem::path(dir) : sourceDataDir();
}

std::filesystem::path sourceDataDir() { return std::filesystem::path(MEKVORA_SOURCE_DIR) / "tests" / "data"; }

}  // namespace mekvora::test
