// Where the program finds its own files and keeps the user's: the program file, the user data folder
// (settings files and the log), the Documents and profile folders and the temporary source folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct AppPaths {
    std::filesystem::path programFile;
    std::filesystem::path userDataDir;
    std::filesystem::path documentsDir;    // empty when unknown
    std::filesystem::path userProfileDir;  // empty when unknown

    // Built on first use from the environment; never changes afterwards.
    static const AppPaths& instance();

    // The record as the environment gives it now (the one instance is this, taken once).
    static AppPaths fromEnvironment();
};

// The folders as Windows-1251 texts (the program's own 8-bit form of file names).
std::string programPath();
std::string programFolder();
std::string documentsFolder();
std::string userProfileFolder();
std::string userDataFolder();
std::string translationsFolder();
std::string errorLogPath();
std::string tempSourceFolder();

// A Windows-1251 path text as a file-system path, and back. Backslashes of texts written on
// Windows become '/'.
std::filesystem::path pathFromText(const std::string& cp1251);
std::string textFromPath(const std::filesystem::path& path);
// The bytes of the file a path text names, as they are stored; none when it is missing, cannot be read or is a
// folder (which opens as a stream here and throws at its first read).
std::optional<std::string> readFileBytes(const std::string& cp1251);
