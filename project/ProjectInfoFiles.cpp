#include "project/ProjectInfoFiles.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "project/PathText.h"
#include "project/ProjectDirectory.h"
#include "project/ProjectFolder.h"
#include "project/SafeFiles.h"

namespace fs = std::filesystem;
using projectstorage::AnsiToPath;

bool ProjectInfoFiles::readOnly() const { return folder->directory->OpenMode() == 1; }

bool ProjectInfoFiles::additionsRefused() const { return !folder->additionsAllowed || readOnly(); }

ProjectFileEntry ProjectInfoFiles::newEntry(const std::string& name, const ByteVector& swapped) const
{
    ProjectFileEntry e;
    e.name = folderPath + name;
    e.size = static_cast<std::int64_t>(swapped.size());
    e.checksum = folder->directory->Checksum(swapped);
    e.scrambled = true;
    e.addedHere = true;
    e.directory = folder->directory;
    return e;
}

namespace {

// Writes the stored bytes of a section file, making the sub-folders its name asks for.
bool writeSectionFile(const std::string& path, const ByteVector& swapped)
{
    const fs::path file = AnsiToPath(path);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    return !ec && projectstorage::WriteWholeFile(file, swapped.data(), swapped.size());
}

}  // namespace

bool ProjectInfoFiles::Contains(const std::string& name) const
{
    const auto it = files.find(name);
    return it != files.end() && !it->second.deleted;
}

ByteVector ProjectInfoFiles::Read(std::string name) const
{
    if (folder->removed)
        return {};
    std::replace(name.begin(), name.end(), '\\', '/');
    const auto it = files.find(name);
    if (it == files.end() || it->second.deleted)
        return {};
    ByteVector out;
    if (!it->second.ReadData(out))
        return {};
    return out;
}

bool ProjectInfoFiles::AddFile(const std::string& name, ByteVector data)
{
    if (additionsRefused() || !projectstorage::IsSafeRelativeName(name))
        return false;
    const std::string path = folderPath + name;
    std::error_code ec;
    if (fs::symlink_status(AnsiToPath(path), ec).type() != fs::file_type::not_found)
        return false;
    if (files.count(name))
        return false;
    NibbleSwap(data);
    ProjectFileEntry entry = newEntry(name, data);
    // Nothing is recorded for a file that did not reach the disk.
    if (!writeSectionFile(path, data)) {
        ::unlink(AnsiToPath(path).c_str());
        return false;
    }
    files[name] = entry;
    folder->changes.push_back({ChangeRecord::Added, sectionKind, {{name, entry}}});
    return true;
}

bool ProjectInfoFiles::AddFiles(std::vector<std::pair<std::string, ByteVector>> list)
{
    if (additionsRefused())
        return false;
    std::vector<ProjectFileEntry> prepared;
    prepared.reserve(list.size());
    for (auto& [name, data] : list) {
        if (files.count(name) || !projectstorage::IsSafeRelativeName(name))
            return false;
        NibbleSwap(data);
        prepared.push_back(newEntry(name, data));
    }
    std::vector<std::string> written;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!writeSectionFile(prepared[i].name, list[i].second)) {
            std::cout << "cannot write " << prepared[i].name << std::endl;
            // All or none: take back what this call wrote.
            written.push_back(prepared[i].name);
            for (const auto& path : written)
                ::unlink(AnsiToPath(path).c_str());
            return false;
        }
        written.push_back(prepared[i].name);
    }
    ChangeRecord record{ChangeRecord::Added, sectionKind, {}};
    for (std::size_t i = 0; i < list.size(); ++i) {
        files[list[i].first] = prepared[i];
        record.files.emplace_back(list[i].first, prepared[i]);
    }
    folder->changes.push_back(std::move(record));
    return true;
}

bool ProjectInfoFiles::ReplaceFile(const std::string& name, ByteVector data)
{
    if (readOnly())
        return false;
    const auto it = files.find(name);
    if (it == files.end() || it->second.deleted)
        return false;
    const std::string path = folderPath + name;
    NibbleSwap(data);
    const fs::path file = AnsiToPath(path);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // Written beside and renamed over, so a failed write leaves the old file and the entry as they were.
    if (ec || !projectstorage::WriteFileReplacing(file, data.data(), data.size())) {
        std::cout << "cannot write " << path << std::endl;
        return false;
    }
    const ProjectFileEntry before = it->second;
    ProjectFileEntry& e = it->second;
    e.name = path;
    e.offset = 0;
    e.size = static_cast<std::int64_t>(data.size());
    e.checksum = folder->directory->Checksum(data);
    e.scrambled = true;
    e.replacedHere = true;
    e.inArchive = false;
    folder->changes.push_back({ChangeRecord::Replaced, sectionKind, {{name, before}}});
    return true;
}
