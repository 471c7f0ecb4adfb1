// Conversion between the 8-bit (Windows-1251) path texts that cross the project-storage interfaces
// and the UTF-8 file names of the system.
#pragma once

#include <filesystem>
#include <string>

namespace projectstorage {

// 8-bit Windows-1251 text to a file-system path (UTF-8 on this system).
std::filesystem::path AnsiToPath(const std::string& text);
// A file-system path back to 8-bit Windows-1251 text; characters outside the code page become '?'.
std::string PathToAnsi(const std::filesystem::path& path);

}  // namespace projectstorage
