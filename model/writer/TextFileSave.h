// Saving a whole text file so that a failure never costs the old file: the bytes go to a temporary
// file beside the target, are flushed and checked, and only then take the target's place.
#pragma once

#include <string>

namespace modeltext {

// Copies the file to the backup path (overwriting) and checks that the copy holds the same bytes.
// True also when there is no file to back up.
bool MakeCheckedBackup(const std::string& path, const std::string& backupPath);

// Writes the bytes to the path through a temporary file and a rename. False (the old file left as
// it was, no temporary left behind) when any step fails.
bool SaveFileReplacing(const std::string& path, const std::string& bytes);

// "name.ext" -> "name.bak" (the whole path followed by ".bak" when the name has no extension).
std::string BackupPathFor(const std::string& path);

}  // namespace modeltext
