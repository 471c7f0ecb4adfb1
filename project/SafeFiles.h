// File-system helpers of the project storage that deal with names and folders we did not choose:
// name checks, the private parent of working copies, removal that never follows links or leaves its root,
// whole-file reading and checked writing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "project/Checksums.h"

namespace projectstorage {

// A relative name made of '/'-separated components, none of them empty, "." or "..", none beginning with a
// colon or with a drive ("c:"), and no backslash or control byte anywhere. Such a name stays inside whatever
// folder it is joined to.
bool IsSafeRelativeName(std::string_view name);

// The per-user parent of all working copies inside the temporary folder: created with mode 0700 and
// accepted only when it is a real folder owned by this user that nobody else can enter, and when its name
// survives the program's 8-bit path texts.
std::optional<std::filesystem::path> PrivateWorkingParent();

// True when `target` lies strictly below `root` and no component between them is a symbolic link.
bool IsInsideWithoutLinks(const std::filesystem::path& root, const std::filesystem::path& target);

// Removes `target` with everything in it, provided it lies below `root` without symbolic links on the way;
// links found inside are removed as links, never followed. A missing target counts as removed.
bool RemoveTreeInside(const std::filesystem::path& root, const std::filesystem::path& target);

// Reads a whole regular file (a symbolic link is refused).
bool ReadWholeFile(const std::filesystem::path& file, ByteVector& out);
// Writes bytes to a file, created or truncated, and checks every step including the close.
bool WriteWholeFile(const std::filesystem::path& file, const std::uint8_t* data, std::size_t length);
// Writes through "<file>.tmp" and renames it over the final name; on failure nothing is left behind.
bool WriteFileReplacing(const std::filesystem::path& file, const std::uint8_t* data, std::size_t length);
// Flushes a file's contents to the disk.
bool SyncFile(const std::filesystem::path& file);
// Whether the user may change the file (a read-only or unchangeable file answers false).
bool IsWritableFile(const std::filesystem::path& file);

}  // namespace projectstorage
