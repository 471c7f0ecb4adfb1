/*
 * Bytes are written to a fresh temporary file, read back and compared, and only then renamed over
 * the target. Backups take the same path: the source is read whole into memory and saved under the
 * backup name. Failures are reported as false rather than thrown by the stream checks and
 * error_code overloads.
 */
#include "model/writer/TextFileSave.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace modeltext {

namespace {

namespace fs = std::filesystem;

bool ReadBytes(const fs::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The candidate stays in the target's directory so that the rename need not cross file systems.
// After 16 names that exist or can not be checked, the empty path signals failure.
fs::path TemporaryBeside(const fs::path& target)
{
    std::random_device device;
    std::mt19937_64 generator(device());
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path candidate = target;
        candidate += ".tmp" + std::to_string(generator() % 1000000000ULL);
        std::error_code ec;
        if (!fs::exists(candidate, ec) && !ec)
            return candidate;
    }
    return {};
}

bool WriteChecked(const fs::path& path, const std::string& bytes)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out)
            return false;
        // Closing can still fail, so its result is tested before the file is read back.
        out.close();
        if (out.fail())
            return false;
    }
    std::string back;
    return ReadBytes(path, back) && back == bytes;
}

}  // namespace

std::string BackupPathFor(const std::string& path)
{
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of("/\\");
    // A dot before the last slash belongs to a directory: "a.b/plant" gives "a.b/plant.bak".
    // Without the npos test, "plant.txt" would give "plant.txt.bak", since npos exceeds every
    // position.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".bak";
    return path.substr(0, dot) + ".bak";
}

bool MakeCheckedBackup(const std::string& path, const std::string& backupPath)
{
    std::error_code ec;
    if (!fs::exists(path, ec))
        return !ec;
    std::string bytes;
    if (!ReadBytes(path, bytes))
        return false;
    return SaveFileReplacing(backupPath, bytes);
}

bool SaveFileReplacing(const std::string& path, const std::string& bytes)
{
    const fs::path target(path);
    if (target.empty())
        return false;
    std::error_code ec;
    if (fs::is_directory(target, ec))
        return false;
    const fs::path temporary = TemporaryBeside(target);
    if (temporary.empty())
        return false;
    if (!WriteChecked(temporary, bytes)) {
        fs::remove(temporary, ec);
        return false;
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

}  // namespace modeltext
