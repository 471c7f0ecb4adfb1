#include "base/AppPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "base/TextCodec.h"

namespace {

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::filesystem::path homeFolder()
{
    std::string home = environmentValue("HOME");
    if (!home.empty())
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

std::filesystem::path runningProgram()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw std::runtime_error("the path of the running program could not be found");
    return exe;
}

}  // namespace

AppPaths AppPaths::fromEnvironment()
{
    AppPaths paths;
    paths.programFile = runningProgram();

    std::filesystem::path base;
    for (const char* name : {"APPDATA", "USERPROFILE", "XDG_CONFIG_HOME"}) {
        std::string value = environmentValue(name);
        if (!value.empty()) {
            base = value;
            break;
        }
    }
    if (base.empty()) {
        const auto home = homeFolder();
        base = home.empty() ? std::filesystem::path(".config") : home / ".config";
    }
    paths.userDataDir = base / "MekvoraSuite" / "MekvoraSuite-1-01";

    std::string documents = environmentValue("XDG_DOCUMENTS_DIR");
    paths.documentsDir = documents.empty() ? homeFolder() : std::filesystem::path(documents);

    std::string profile = environmentValue("USERPROFILE");
    paths.userProfileDir = profile.empty() ? homeFolder() : std::filesystem::path(profile);
    return paths;
}

const AppPaths& AppPaths::instance()
{
    static const AppPaths paths = fromEnvironment();
    return paths;
}

std::filesystem::path pathFromText(const std::string& cp1251)
{
    std::string utf8 = toUtf8(cp1251);
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    return std::filesystem::path(utf8);
}

std::string textFromPath(const std::filesystem::path& path) { return fromUtf8(path.string()); }

std::optional<std::string> readFileBytes(const std::string& cp1251)
{
    const std::filesystem::path file = pathFromText(cp1251);
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes;
    try {
        // A regular file is read at its size in one piece: gathered byte by byte, a large file was held about
        // three times over while its string grew. What it holds beyond that size (it grew meanwhile), and what
        // is not a regular file, is gathered as it comes.
        const auto size = std::filesystem::is_regular_file(file, error) ? std::filesystem::file_size(file, error) : 0;
        if (!error && size > 0) {
            bytes.resize(size);
            in.read(bytes.data(), static_cast<std::streamsize>(size));
            bytes.resize(static_cast<std::size_t>(in.gcount()));
        }
        if (in)
            bytes.append(std::istreambuf_iterator<char>(in), {});
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (in.bad())
        return std::nullopt;
    return bytes;
}

std::string programPath() { return textFromPath(AppPaths::instance().programFile); }
std::string programFolder() { return textFromPath(AppPaths::instance().programFile.parent_path()); }
std::string documentsFolder() { return textFromPath(AppPaths::instance().documentsDir); }
std::string userProfileFolder() { return textFromPath(AppPaths::instance().userProfileDir); }
std::string userDataFolder() { return textFromPath(AppPaths::instance().userDataDir); }

std::string translationsFolder()
{
    return textFromPath(AppPaths::instance().programFile.parent_path() / "translations");
}

std::string errorLogPath() { return textFromPath(AppPaths::instance().userDataDir / "Logs" / "ErrorLog.txt"); }

std::string tempSourceFolder()
{
    std::error_code ec;
    auto temp = std::filesystem::temp_directory_path(ec);
    if (ec)
        temp = "/tmp";
    return textFromPath(temp / "Mekvora" / "MekvoraSuite-1-01" / "src");
}
