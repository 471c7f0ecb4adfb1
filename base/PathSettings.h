// The user's remembered paths: recent project files and three folders, kept in PathSettings.json.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct PathSettings {
    std::vector<std::string> recent_files;  // Windows-1251, oldest first
    std::string modelChooserDir;            // UTF-8, this run only
    std::string data_export_dir;
    std::string complex_command_file;
    std::string user_model_dir;

    static PathSettings& instance();

    // PathSettings.json in the user data folder.
    static void load();
    static void save();

    void loadFrom(const std::filesystem::path& file);
    bool saveTo(const std::filesystem::path& file) const;
};

// The most recent files kept.
inline constexpr std::size_t kMaxRecentFiles = 50;

// Moves or adds the path to the end of the recent files (backslashes become '/').
void addRecentFile(const std::string& cp1251Path);

// The folder where file dialogs open: the last recent file's folder when it exists, else the
// Documents folder when it exists, else the profile folder.
std::string defaultFileFolder();
