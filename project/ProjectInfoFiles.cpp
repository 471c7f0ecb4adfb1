#include "project/ProjectInfoFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

// Where a section file is written before it is renamed to its name: in the project folder's working place,
// beside the four section folders, so that a file whose writing was cut short by a crash is never found in a
// section (the restore of a working copy takes every file it finds there as a whole file of the project).
constexpr const char* kWritingFile = "section-file.tmp";

// Writes the stored bytes of a section file, making the sub-folders its name asks for; the file appears under
// its name only once all of it is written, and a failed write leaves nothing behind and an older file as it was.
bool writeSectionFile(const ProjectFolder& folder, const std::string& path, const ByteVector& swapped)
{
    const fs::path file = AnsiToPath(path);
    const fs::path temp = AnsiToPath(folder.workingPath) / kWritingFile;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec || !projectstorage::WriteWholeFile(temp, swapped.data(), swapped.size()) ||
        ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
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
    if (!writeSectionFile(*folder, path, data))
        return false;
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
        if (!writeSectionFile(*folder, prepared[i].name, list[i].second)) {
            std::cout << "cannot write " << prepared[i].name << std::endl;
            // All or none: take back what this call wrote.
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
    // Written aside and renamed over, so a failed write leaves the old file and the entry as they were.
    if (!writeSectionFile(*folder, path, data)) {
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
