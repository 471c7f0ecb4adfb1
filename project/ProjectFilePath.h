// The name of a file that belongs to a model, with its kind taken from the extension and its last-write
// time; a text that begins with ':' names a model of the model library instead of a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>

// What a lookup of a library name tells the paths: whether the name is a folder, and the model file behind it.
struct LibraryEntryInfo {
    bool isFolder = false;
    std::string filePath;  // 8-bit text; empty for folders and built-in models
};

// The model library answers name lookups through these two functions once it is loaded; until then
// every library name counts as not found.
using LibraryLookup = std::function<std::optional<LibraryEntryInfo>(const std::string& name)>;
void SetLibraryLookups(LibraryLookup userLibrary, LibraryLookup builtins);

// The kinds of files by extension (ProjectFilePath::KindFromExtension); an "x" before the extension
// keeps the kind.
namespace filekind {
inline constexpr int UNKNOWN = 0;
inline constexpr int MLR = 1;
inline constexpr int MLT = 2;
inline constexpr int MLF = 3;
inline constexpr int MPP = 4;
inline constexpr int TBL = 5;
inline constexpr int TB2 = 6;
inline constexpr int NO_EXTENSION = 7;
inline constexpr int RGK_XML = 8;
inline constexpr int MCT = 9;
inline constexpr int MBG = 10;
}  // namespace filekind

class ProjectFilePath {
public:
    static constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();

    ProjectFilePath() = default;
    explicit ProjectFilePath(const std::string& text);

    void Clear() { *this = ProjectFilePath(); }
    std::string Extension() const;
    std::string Directory() const;
    std::string Stem() const;
    bool Exists() const;
    bool IsDirectory() const;
    bool IsRegularFile() const;

    bool IsProjectKind() const { return isLibraryName || (kind >= filekind::MLR && kind <= filekind::MPP); }
    bool IsReadOnlyKind() const
    {
        return isLibraryName || kind == filekind::MLT || kind == filekind::MLF || kind == filekind::MPP ||
               kind == filekind::MCT;
    }
    bool IsCadKind() const
    {
        return !isLibraryName && (kind == filekind::RGK_XML || kind == filekind::MCT || kind == filekind::MBG);
    }
    bool IsBinaryKind() const { return !isLibraryName && (kind == filekind::MPP || kind == filekind::MBG); }
    bool IsTableKind() const { return !isLibraryName && (kind == filekind::TBL || kind == filekind::TB2); }

    // The kind of an extension written without its dot, compared case-sensitively; 7 for no extension,
    // 0 for an unknown one.
    static int KindFromExtension(const std::string& extension);

    std::filesystem::path path;
    std::int64_t lastWriteTime = kNoTime;
    int kind = 0;
    bool isXCopy = false;
    bool isLibraryName = false;
    bool isUserLibraryName = false;

private:
    std::string text() const;
    // exists, is a folder, is a regular file
    struct Status {
        bool exists = false, directory = false, regular = false;
    };
    Status status() const;
};

// The name appended to the base's path (a name with a root replaces it), with "." and ".." steps
// taken; library names (a leading ':') come back unchanged.
std::string ResolveProjectPath(const ProjectFilePath& base, const std::string& name);
bool CopyProjectFile(const ProjectFilePath& source, const ProjectFilePath& target, bool overwrite);
std::string TimestampedFileName(const std::string& name, const std::string& extension);
std::string TimestampedCopyName(const std::string& path);
std::string TimestampedXCopyName(const std::string& path);
std::string PackedCopyName(const std::string& archivePath, const std::string& modelStem);
