// Rebuilding a project archive from the working copy that a program left behind when it ended without
// closing the archive: the result is a new archive beside the old one, which stays as it was.
#pragma once

#include <optional>
#include <string>

// Returns the path of the restored archive (the archive path followed by "-restored"), or nothing.
std::optional<std::string> RestoreResults(const std::string& archivePath);
