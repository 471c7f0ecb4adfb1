#include "base/PathSettings.h"

#include <algorithm>
#include <system_error>

#include "base/AppPaths.h"
#include "base/SettingsFile.h"

PathSettings& PathSettings::instance()
{
    static PathSettings settings;
    return settings;
}

void PathSettings::load() { instance().loadFrom(AppPaths::instance().userDataDir / "PathSettings.json"); }
void PathSettings::save() { instance().saveTo(AppPaths::instance().userDataDir / "PathSettings.json"); }

void PathSettings::loadFrom(const std::filesystem::path& file)
{
    const auto root = readSettingsObject(file);
    if (!root)
        return;
    if (const auto* list = root->if_contains("recent_files"); list && list->is_array()) {
        // Only texts are paths; of those, the newest kMaxRecentFiles are kept (the list is oldest first).
        for (const auto& element : list->as_array()) {
            if (!element.is_string())
                continue;
            std::string entry;
            readJsonString(element, entry);
            recent_files.push_back(std::move(entry));
        }
        if (recent_files.size() > kMaxRecentFiles)
            recent_files.erase(recent_files.begin(), recent_files.end() - static_cast<std::ptrdiff_t>(kMaxRecentFiles));
    }
    const std::pair<const char*, std::string*> texts[] = {
        {"data_export_dir", &data_export_dir},
        {"complex_command_file", &complex_command_file},
        {"user_model_dir", &user_model_dir},
    };
    for (const auto& [key, target] : texts)
        if (const auto* value = root->if_contains(key))
            readJsonString(*value, *target);
}

bool PathSettings::saveTo(const std::filesystem::path& file) const
{
    std::string text = "{\r\n   \"recent_files\": [";
    for (std::size_t i = 0; i < recent_files.size(); ++i) {
        if (i > 0)
            text += ",";
        text += "\r\n      ";
        text += quoteJsonString(recent_files[i]);
    }
    text += "\r\n   ],";
    text += "\r\n   \"data_export_dir\": " + quoteJsonString(data_export_dir) + ",";
    text += "\r\n   \"complex_command_file\": " + quoteJsonString(complex_command_file) + ",";
    text += "\r\n   \"user_model_dir\": " + quoteJsonString(user_model_dir);
    text += "\r\n}\r\n";
    return writeSettingsFile(file, text);
}

void addRecentFile(const std::string& cp1251Path)
{
    std::string path = cp1251Path;
    std::replace(path.begin(), path.end(), '\\', '/');
    auto& list = PathSettings::instance().recent_files;
    if (auto it = std::find(list.begin(), list.end(), path); it != list.end())
        list.erase(it);
    list.push_back(std::move(path));
    while (list.size() > kMaxRecentFiles)
        list.erase(list.begin());
}

std::string defaultFileFolder()
{
    std::error_code ec;
    const auto& list = PathSettings::instance().recent_files;
    if (!list.empty()) {
        const auto folder = pathFromText(list.back()).parent_path();
        if (!folder.empty() && std::filesystem::is_directory(folder, ec))
            return textFromPath(folder);
    }
    const auto& documents = AppPaths::instance().documentsDir;
    if (!documents.empty() && std::filesystem::is_directory(documents, ec))
        return textFromPath(documents);
    return userProfileFolder();
}
