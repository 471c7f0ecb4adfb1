// Saving a project directory: the live files of the archive and the working copy are written into a
// fresh archive beside the old one, which then takes the old one's place by an atomic rename.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "project/PathText.h"
#include "project/ProjectDirectory.h"
#include "project/SafeFiles.h"

using projectstorage::AnsiToPath;

bool ProjectDirectory::contentWalk(ProjectArchiveFile& target, bool scrambleProject)
{
    // Each file goes across by blocks: a large file of the project (a road, a mesh) is never held whole.
    const auto copy = [&](const ProjectFileEntry& entry, const std::string& name, bool scrambled,
                          bool skipDuplicateCheck) {
        return target.AddFileFrom(
            name, [&](const BlockSink& sink) { return entry.ReadBlocks(sink); }, scrambled, skipDuplicateCheck);
    };
    for (auto& [folderName, folder] : folders) {
        if (folder->removed)
            continue;
        const auto addKeyed = [&](const ProjectInfoFiles& section, bool forceScramble) {
            for (const auto& [key, entry] : section.files) {
                if (entry.deleted)
                    continue;
                if (!copy(entry, section.archivePrefix + key, forceScramble || entry.scrambled, false))
                    return false;
            }
            return true;
        };
        if (!addKeyed(*folder, scrambleProject))
            return false;
        std::uint64_t number = 0;
        for (const auto& entry : folder->results.entries) {
            if (entry.deleted)
                continue;
            if (!copy(entry, folder->results.archivePrefix + std::to_string(number++), entry.scrambled, true))
                return false;
        }
        if (!addKeyed(folder->postprocessing, false) || !addKeyed(folder->info, false))
            return false;
    }
    return true;
}

bool ProjectDirectory::Save()
{
    if (!archive.isOpen || archive.mode != 2)
        return false;
    bool anyChanges = false;
    for (const auto& [folderName, folder] : folders)
        anyChanges = anyChanges || folder->HasUnsavedChanges();
    if (!anyChanges)
        return true;

    const std::string archivePath = archive.path;
    const std::string copyPath = archivePath + ".copy";
    const auto copyFile = AnsiToPath(copyPath);
    ::unlink(copyFile.c_str());
    {
        ProjectArchiveFile target;
        // The copy's name is longer than the archive's: the lock beside it may not fit where the archive's does.
        // The archive's own lock keeps every other opening away meanwhile, and a copy left behind goes at the next
        // save.
        if (!OpenArchiveFileForEditing(target, copyPath, true)) {
            ::unlink(copyFile.c_str());
            return false;
        }
        if (!contentWalk(target, true)) {
            target.Close();
            ::unlink(copyFile.c_str());
            return false;
        }
        if (!target.Close())
            return false;
    }
    // An archive without files does not survive its closing, so an empty project leaves no copy.
    const bool copyExists = ::access(copyFile.c_str(), F_OK) == 0;
    if (copyExists && !projectstorage::SyncFile(copyFile))
        return false;

    // The lock stays on disk through the swap: no other opening can slip in while the old archive is closed.
    const int openMode = archive.mode;
    const std::string lockPath = archive.lockPath;
    const int lockFd = archive.DetachLock();
    archive.Release();  // the old file is replaced whole, so it is not rewritten first

    const auto archiveFile = AnsiToPath(archivePath);
    const bool swapped = copyExists ? std::rename(copyFile.c_str(), archiveFile.c_str()) == 0
                                    : (::unlink(archiveFile.c_str()) == 0 || errno == ENOENT);
    const auto reopen = [&] {
        if (::access(archiveFile.c_str(), F_OK) != 0 && !archive.CreateEmptyFile(archivePath)) {
            if (lockFd >= 0)
                ::close(lockFd);  // the archive stays closed: nothing holds its lock any more
            return false;
        }
        if (!archive.OpenFile(archivePath, openMode)) {
            ::unlink(AnsiToPath(lockPath).c_str());  // the archive stays closed, as after any close
            if (lockFd >= 0)
                ::close(lockFd);
            return false;
        }
        archive.lockPath = lockPath;
        archive.lockFd = lockFd;
        if (!lockPath.empty())
            writeLock(archive, false);  // keeps the working-folder line for the crash restore
        return archive.ReadContentsTable();
    };
    if (!swapped) {
        // The old archive is still in place and unchanged: take it up again with the same lock.
        reopen();
        if (copyExists)
            ::unlink(copyFile.c_str());
        return false;
    }
    if (!reopen())
        return false;

    for (auto it = folders.begin(); it != folders.end();) {
        ProjectFolder& folder = *it->second;
        folder.changes.clear();
        folder.ResetWorkingFolders(!folder.removed);
        folder.results.ForgetDeletions();
        if (folder.removed) {
            folderNames.erase(it->first);
            it = folders.erase(it);
            continue;
        }
        folder.additionsAllowed = true;
        folder.FillFromArchive();
        ++it;
    }
    return true;
}

bool ProjectDirectory::SaveCopyAs(const std::string& targetPath)
{
    if (!archive.isOpen || ::access(AnsiToPath(targetPath).c_str(), F_OK) == 0)
        return false;
    ProjectArchiveFile target;
    if (!OpenArchiveFileForEditing(target, targetPath)) {
        ::unlink(AnsiToPath(targetPath).c_str());
        return false;
    }
    if (!contentWalk(target, false)) {
        target.Close();
        ::unlink(AnsiToPath(targetPath).c_str());
        return false;
    }
    return target.Close();
}
