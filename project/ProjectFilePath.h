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

    bool IsProjectKind() const { return isLibraryName || (kind >= 1 && kind <= 4); }
    bool IsReadOnlyKind() const { return isLibraryName || kind == 2 || kind == 3 || kind == 4 || kind == 9; }
    bool IsCadKind() const { return !isLibraryName && (kind == 8 || kind == 9 || kind == 10); }
    bool IsBinaryKind() const { return !isLibraryName && (kind == 4 || kind == 10); }
    bool IsTableKind() const { return !isLibraryName && (kind == 5 || kind == 6); }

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
