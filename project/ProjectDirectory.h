// An open project: the archive file, its working copy in a private temporary folder, its lock file and
// its project folders. Files added or replaced live in the working copy until the directory is saved.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "project/ProjectArchiveFile.h"
#include "project/ProjectFolder.h"

class ProjectDirectory {
public:
    ProjectDirectory() = default;
    ~ProjectDirectory();
    ProjectDirectory(const ProjectDirectory&) = delete;
    ProjectDirectory& operator=(const ProjectDirectory&) = delete;

    bool Open(const std::string& archivePath, int openMode);
    bool OpenArchive(const std::string& archivePath, int openMode);
    bool OpenArchiveForReading(const std::string& archivePath);
    bool OpenArchiveForEditing(const std::string& archivePath);
    bool CreateWorkingFolder();
    bool IndexFolders();
    bool AddFolder(const std::string& folderName);
    ProjectFolder* GetFolder(const std::string& folderName);
    bool RemoveFolder(const std::string& folderName);
    bool Close(bool save);
    bool CloseAndDelete();
    bool Save();
    bool SaveCopyAs(const std::string& targetPath);

    // From now on the archive file holds everything at all times: what the working copy holds beyond it goes
    // into the file itself at every Commit, and closing rewrites nothing (a results cache that a killed run
    // leaves behind reads as an archive of everything committed up to the kill).
    void KeepWhole()
    {
        durable = true;
        archive.keptWhole = true;
    }
    bool IsKeptWhole() const { return durable; }
    using FrameSpans = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    // Writes into the archive file, after what it holds, every file of the working copy that it does not hold
    // yet and, with `frames`, the block's frames (data and spans, as `ProjectArchive::SaveFrames` takes them)
    // as new frames of that folder, returned in `added`; files deleted since are marked deleted. The entries
    // refer to the archive afterwards. False when the file could not be written: nothing changes then.
    bool Commit(ProjectFolder* frames = nullptr, const ByteVector* data = nullptr, const FrameSpans* spans = nullptr,
                std::vector<ProjectFileEntry>* added = nullptr);
    // The bytes a Commit writes whatever it commits (the contents table): 0 for a directory not kept whole.
    std::uint64_t CommitOverhead() const { return durable ? archive.tableEnd - archive.tableOffset : 0; }

    bool IsOpen() const { return archive.isOpen; }
    int OpenMode() const { return archive.mode; }
    Checksum4 Checksum(const ByteVector& bytes) { return archive.Checksum(bytes.data(), bytes.size()); }
    Checksum4 ChecksumRange(const std::uint8_t* data, std::size_t length) { return archive.Checksum(data, length); }

    // The user name written into lock files.
    static std::string LockUserName();

    ProjectArchiveFile archive;
    std::set<std::string> folderNames;
    std::map<std::string, std::unique_ptr<ProjectFolder>> folders;
    std::string workingFolder;
    // The private parent that `workingFolder` was made in; removals never leave it.
    std::filesystem::path workingParent;

private:
    bool durable = false;
    bool contentWalk(ProjectArchiveFile& target, bool scrambleProject);
    bool writeLock(ProjectArchiveFile& target, bool exclusive);
    bool removeWorkingFolder();
};

// Opens `target` for editing as a project directory does: creates a missing archive, refuses a locked one,
// creates the lock file exclusively and reads the contents table. With `lockNameMayFail` (the copy that a save
// writes beside an archive whose own lock it holds) a lock name too long for the file system is done without.
bool OpenArchiveFileForEditing(ProjectArchiveFile& target, const std::string& archivePath,
                               bool lockNameMayFail = false);
