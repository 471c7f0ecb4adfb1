/*
 * Sorts a path text into library name or file, works out its parts and kind, and builds or copies
 * files named from it. The constructor settles the library flags before it asks for the extension,
 * because Extension, Stem and Directory treat library names differently. The existence queries
 * share one status step, which asks the installed lookups about library names and the file system
 * about the rest. The naming helpers at the end only compose texts, while CopyProjectFile changes
 * files.
 */
#include "project/ProjectFilePath.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <unordered_map>

#include "project/PathText.h"

namespace fs = std::filesystem;
using projectstorage::AnsiToPath;
using projectstorage::PathToAnsi;

namespace {

LibraryLookup& userLookup()
{
    // Built on first use, so SetLibraryLookups works even while static objects of another source
    // file are being set up.
    static LibraryLookup lookup;
    return lookup;
}

LibraryLookup& builtinLookup()
{
    static LibraryLookup lookup;
    return lookup;
}

std::string lastComponent(const std::string& text)
{
    const auto sep = text.find_last_of("/\\");
    return sep == std::string::npos ? text : text.substr(sep + 1);
}

// Position of the extension's dot in a last component, or npos.
std::size_t extensionDot(const std::string& component)
{
    if (component == "." || component == "..")
        return std::string::npos;
    const auto dot = component.rfind('.');
    // A leading dot starts a name and not an extension: .mlr has none, while a.b.mlr has mlr. A
    // trailing dot gives an empty extension.
    return dot == 0 ? std::string::npos : dot;
}

// The folder part of a path text followed by a new last component.
std::string withLastComponent(const std::string& path, const std::string& name)
{
    const std::string folder = PathToAnsi(AnsiToPath(path).parent_path());
    return folder.empty() ? name : PathToAnsi(AnsiToPath(folder) / AnsiToPath(name));
}

}  // namespace

void SetLibraryLookups(LibraryLookup userLibrary, LibraryLookup builtins)
{
    userLookup() = std::move(userLibrary);
    builtinLookup() = std::move(builtins);
}

ProjectFilePath::ProjectFilePath(const std::string& t)
{
    path = AnsiToPath(t);
    // Two colons set both flags, one colon only isLibraryName. Either way the constructor stops
    // early, leaving kind at 0 and lastWriteTime at kNoTime.
    isUserLibraryName = t.size() >= 2 && t.compare(0, 2, "::") == 0;
    isLibraryName = isUserLibraryName || (!t.empty() && t[0] == ':');
    if (isLibraryName)
        return;
    const std::string ext = Extension();
    struct stat st {};
    // A file that can not be queried is no error here; its time stays kNoTime.
    if (::stat(path.c_str(), &st) == 0)
        lastWriteTime = static_cast<std::int64_t>(st.st_mtime);
    kind = KindFromExtension(ext);
    // The letter alone is not enough: xmlr maps to MLR and counts, while xyz has kind 0 and does
    // not. The table kinds lie between the two ranges and have no x form.
    isXCopy =
        ((kind >= filekind::MLR && kind <= filekind::MPP) || (kind >= filekind::RGK_XML && kind <= filekind::MBG)) &&
        !ext.empty() && ext[0] == 'x';
}

std::string ProjectFilePath::text() const { return PathToAnsi(path); }

int ProjectFilePath::KindFromExtension(const std::string& extension)
{
    static const std::unordered_map<std::string, int> table = {
        {"mlr", filekind::MLR},  {"xmlr", filekind::MLR}, {"mlt", filekind::MLT},         {"xmlt", filekind::MLT},
        {"mlf", filekind::MLF},  {"xmlf", filekind::MLF}, {"mpp", filekind::MPP},         {"xmpp", filekind::MPP},
        {"tbl", filekind::TBL},  {"tb2", filekind::TB2},  {"RGK_XML", filekind::RGK_XML}, {"mct", filekind::MCT},
        {"xmct", filekind::MCT}, {"mbg", filekind::MBG},  {"xmbg", filekind::MBG}};
    // Extensions are compared exactly as written: "MLR" is no project text.
    if (extension.empty())
        return filekind::NO_EXTENSION;
    const auto it = table.find(extension);
    return it == table.end() ? filekind::UNKNOWN : it->second;
}

std::string ProjectFilePath::Extension() const
{
    if (isLibraryName)
        return {};
    const std::string component = lastComponent(text());
    const auto dot = extensionDot(component);
    return dot == std::string::npos ? std::string() : component.substr(dot + 1);
}

std::string ProjectFilePath::Stem() const
{
    const std::string component = lastComponent(text());
    if (isLibraryName)
        return component;
    const auto dot = extensionDot(component);
    return dot == std::string::npos ? component : component.substr(0, dot);
}

std::string ProjectFilePath::Directory() const
{
    const std::string t = text();
    if (t.empty())
        return {};
    if (isLibraryName) {
        // The first slash ends the folder: ::lib/a/b gives ::lib. A name without a slash sits at
        // the root of its library, written as the colons alone.
        const auto slash = t.find('/');
        if (slash != std::string::npos)
            return t.substr(0, slash);
        return isUserLibraryName ? "::" : ":";
    }
    return PathToAnsi(path.parent_path());
}

ProjectFilePath::Status ProjectFilePath::status() const
{
    Status s;
    if (isUserLibraryName) {
        // An unset lookup is an empty std::function, and calling one throws, so it is tested
        // first.
        const auto entry = userLookup() ? userLookup()(text()) : std::nullopt;
        if (!entry)
            return s;
        if (entry->isFolder)
            return {true, true, false};
        const fs::file_status st = fs::status(AnsiToPath(entry->filePath));
        return {fs::exists(st), fs::is_directory(st), fs::is_regular_file(st)};
    }
    if (isLibraryName) {
        // Built-in models have no file to check, so the lookup's answer alone decides.
        const auto entry = builtinLookup() ? builtinLookup()(text()) : std::nullopt;
        return {entry.has_value(), entry && entry->isFolder, entry && !entry->isFolder};
    }
    // Failures other than "not found" reach the caller as the file-system error.
    const fs::file_status st = fs::status(path);
    return {fs::exists(st), fs::is_directory(st), fs::is_regular_file(st)};
}

bool ProjectFilePath::Exists() const { return status().exists; }
bool ProjectFilePath::IsDirectory() const { return status().directory; }
bool ProjectFilePath::IsRegularFile() const { return status().regular; }

// The base is taken as a folder: /p with sub/../a.tbl gives /p/a.tbl. The steps are resolved on
// the text alone, so links on the way are not followed.
std::string ResolveProjectPath(const ProjectFilePath& base, const std::string& name)
{
    if (!name.empty() && name[0] == ':')
        return name;
    // ".." steps are taken here, so that one file reached by two spellings is one path to the project
    // (checks of what lies inside the project folder compare these texts).
    return PathToAnsi((base.path / AnsiToPath(name)).lexically_normal());
}

bool CopyProjectFile(const ProjectFilePath& source, const ProjectFilePath& target, bool overwrite)
{
    const fs::path from = AnsiToPath(PathToAnsi(source.path));
    fs::path to = AnsiToPath(PathToAnsi(target.path));
    std::error_code ec;
    // symlink_status looks at the link itself, so a link that leads nowhere counts as present and
    // not as a free name.
    if (!overwrite || fs::symlink_status(to, ec).type() == fs::file_type::not_found) {
        const bool copied = fs::copy_file(from, to, fs::copy_options::none, ec);
        // A copy that broke off midway (a full disk) made the file and left its first bytes: it goes. A file
        // that was there already is never touched.
        if ((!copied || ec) && ec != std::errc::file_exists) {
            std::error_code ignored;
            fs::remove(to, ignored);
        }
        return copied && !ec;
    }
    // An existing file is replaced only by a whole copy: the copy is made beside it and then renamed over
    // it, so a copy that fails midway (a full disk) leaves the old file as it was.
    if (fs::equivalent(from, to, ec) || ec)
        return false;
    if (fs::is_symlink(to, ec)) {
        // The file behind the link is the one to replace; a rename onto the link's own name would
        // put a plain file where the link was. The temporary file then also lies beside the real
        // file, which keeps the rename within one folder.
        to = fs::canonical(to, ec);
        if (ec)
            return false;
    }
    if (!fs::is_regular_file(from, ec) || !fs::is_regular_file(to, ec))
        return false;
    fs::path temporary;
    for (int k = 0;; ++k) {
        temporary = to;
        // The names tried for a.mlr are a.mlr.copy~, then a.mlr.copy~1, a.mlr.copy~2 and so on.
        temporary += ".copy~" + (k ? std::to_string(k) : std::string());
        if (fs::symlink_status(temporary, ec).type() == fs::file_type::not_found)
            break;
    }
    if (!fs::copy_file(from, temporary, fs::copy_options::none, ec) || ec) {
        fs::remove(temporary, ec);
        return false;
    }
    fs::rename(temporary, to, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

std::string TimestampedFileName(const std::string& name, const std::string& extension)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || !::localtime_r(&now, &local))
        throw std::runtime_error("could not convert calendar time to local time");
    char stamp[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections. Zero-padded fields
    // from year to second let names with the same stem sort by local time. The stamp ends in a
    // dot, so the extension is passed without one. Two calls within one second give the same name.
    std::snprintf(stamp, sizeof stamp, "_%04d.%02d.%02d-%02d.%02d.%02d.", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return name + stamp + extension;
}

std::string TimestampedCopyName(const std::string& path)
{
    if (path.empty())
        return TimestampedFileName("autosave", "mlr");
    const ProjectFilePath p(path);
    return withLastComponent(path, TimestampedFileName(p.Stem(), p.Extension()));
}

std::string TimestampedXCopyName(const std::string& path)
{
    if (path.empty())
        return TimestampedFileName("project", "xmlr");
    const ProjectFilePath p(path);
    // For /p/a.mlr the result stays in /p and ends in .xmlr, which KindFromExtension maps to the
    // same kind as mlr.
    return withLastComponent(path, TimestampedFileName(p.Stem(), "x" + p.Extension()));
}

std::string PackedCopyName(const std::string& archivePath, const std::string& modelStem)
{
    const ProjectFilePath p(archivePath);
    // For the archive /p/pack.mpp and the model stem m the name starts with pack@@m, followed by
    // the stamp, and lies in /p.
    return withLastComponent(archivePath, TimestampedFileName(p.Stem() + "@@" + modelStem, "mpp"));
}
