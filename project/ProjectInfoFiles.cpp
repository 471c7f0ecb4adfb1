#include "project/ProjectInfoFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// Copies the file at `source`, nibble-swapped, into the section file at `path` by blocks, written aside and
// renamed as writeSectionFile does; gives the stored size and control sum. What the source reads until its end is
// what is stored, so a file that grows or shrinks meanwhile is stored as read, never cut short or padded.
bool copySectionFile(const ProjectFolder& folder, const std::string& path, const fs::path& source, std::int64_t& size,
                     Checksum4& checksum)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (in < 0)
        return false;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const fs::path file = AnsiToPath(path);
    const fs::path temp = AnsiToPath(folder.workingPath) / kWritingFile;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    const int out = ec ? -1 : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = out >= 0;
    Crc32 sum;
    std::int64_t total = 0;
    ByteVector block(ProjectArchiveFile::kCopyBlockSize);
    while (ok) {
        const ssize_t n = ::read(in, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        const auto length = static_cast<std::size_t>(n);
        NibbleSwap(block.data(), length);
        for (std::size_t done = 0; ok && done < length;) {
            const ssize_t w = ::write(out, block.data() + done, length - done);
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += ok ? static_cast<std::size_t>(w) : 0;
        }
        sum.Add(block.data(), length);
        total += static_cast<std::int64_t>(length);
    }
    ::close(in);
    if (out >= 0 && ::close(out) != 0)
        ok = false;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    size = total;
    checksum = sum.Digest();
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

bool ProjectInfoFiles::AddFileSources(std::vector<SectionFile> list)
{
    if (additionsRefused())
        return false;
    for (const SectionFile& file : list)
        if (files.count(file.name) || !projectstorage::IsSafeRelativeName(file.name))
            return false;
    std::vector<ProjectFileEntry> prepared;
    prepared.reserve(list.size());
    std::vector<std::string> written;
    for (SectionFile& file : list) {
        ProjectFileEntry entry;
        bool stored = false;
        if (file.copiedFrom.empty()) {
            NibbleSwap(file.bytes);
            entry = newEntry(file.name, file.bytes);
            stored = writeSectionFile(*folder, entry.name, file.bytes);
            ByteVector().swap(file.bytes);  // on disk now: not held beside the next one
        } else {
            entry = newEntry(file.name, {});
            stored = copySectionFile(*folder, entry.name, file.copiedFrom, entry.size, entry.checksum);
        }
        if (!stored) {
            std::cout << "cannot write " << entry.name << std::endl;
            // All or none: take back what this call wrote.
            for (const auto& path : written)
                ::unlink(AnsiToPath(path).c_str());
            return false;
        }
        written.push_back(entry.name);
        prepared.push_back(std::move(entry));
    }
    ChangeRecord record{ChangeRecord::Added, sectionKind, {}};
    for (std::size_t i = 0; i < list.size(); ++i) {
        files[list[i].name] = prepared[i];
        record.files.emplace_back(list[i].name, prepared[i]);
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
