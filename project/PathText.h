// The path conversions of the project storage: 8-bit (Windows-1251) path texts cross its interfaces,
// UTF-8 file names reach the system. Both directions go through the program's one text codec.
#pragma once

#include <filesystem>
#include <string>

namespace projectstorage {

// 8-bit text to a file-system path; backslashes of texts written on Windows become '/'.
std::filesystem::path AnsiToPath(const std::string& text);
// A file-system path back to 8-bit text; characters outside the code page are dropped.
std::string PathToAnsi(const std::filesystem::path& path);

}  // namespace projectstorage
