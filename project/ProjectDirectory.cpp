#include "project/ProjectDirectory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "project/PathText.h"
#include "project/SafeFiles.h"

namespace fs = std::filesystem;
using projectstorage::AnsiToPath;
using projectstorage::PathToAnsi;

namespace {

// Windows-1251 bytes of "Не удалось создать файл".
const char* const kCannotCreate =
    "\xcd\xe5\x20\xf3\xe4\xe0\xeb\xee\xf1\xfc\x20\xf1\xee\xe7\xe4\xe0\xf2\xfc\x20\xf4\xe0\xe9\xeb";

bool pathExists(const std::string& path)
{
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(AnsiToPath(path), ec).type();
    // A name longer than the file system takes names no file (a lock beside an archive whose name is nearly that
    // long is then not there, rather than there and unknown).
    if (ec == std::errc::filename_too_long)
        return false;
    return type != fs::file_type::not_found;
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string swappedLine(const std::string& workingFolder)
{
    std::string line = "\n" + workingFolder;
    NibbleSwap(reinterpret_cast<std::uint8_t*>(line.data()) + 1, line.size() - 1);
    return line;
}

// Creates the lock file exclusively, or (when the caller already holds it) rewrites it in place.
// `notCreatable` tells a folder that takes no new file (no write permission, a read-only file system)
// from a lock that exists or that could not be held.
// `nameTooLong` tells a lock name longer than the file system takes.
bool createLock(ProjectArchiveFile& archive, const std::string& lockPath, const std::string& contents, bool exclusive,
                bool* notCreatable = nullptr, bool* nameTooLong = nullptr)
{
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    const int fd = ::open(AnsiToPath(lockPath).c_str(), flags, 0644);
    if (fd < 0) {
        const int error = errno;
        if (nameTooLong)
            *nameTooLong = error == ENAMETOOLONG;
        if (notCreatable)
            *notCreatable = (error == EACCES || error == EPERM || error == EROFS) && !pathExists(lockPath);
        if (error == EEXIST)
            archive.errorCode = ProjectArchiveFile::Locked;
        else {
            archive.errorCode = ProjectArchiveFile::Unavailable;
            archive.errorText = kCannotCreate;
        }
        return false;
    }
    // The lock blocks other openings by being there; its text only tells who opened the archive and where the
    // working copy is. A text that could not be written (a full disk) stops nothing, and never takes the file away.
    const bool written = writeAll(fd, contents);
    if (!exclusive) {
        // The lock is held already, through the descriptor of its first writing.
        const bool closed = ::close(fd) == 0;
        return closed && written;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (archive.lockFd >= 0)
            ::close(archive.lockFd);
        archive.lockFd = fd;
        return true;
    }
    ::close(fd);
    ::unlink(AnsiToPath(lockPath).c_str());
    archive.errorCode = ProjectArchiveFile::Unavailable;
    archive.errorText = kCannotCreate;
    return false;
}

// The editing open shared by the directory's own archive and the archives that saving writes.
// With `ownLock` the caller already holds the lock file and it is rewritten with `lockContents`; with
// `lockNameMayFail` a lock whose name is too long for the file system is done without.
bool openForEditing(ProjectArchiveFile& archive, const std::string& path, bool ownLock, const std::string& lockContents,
                    bool lockNameMayFail = false)
{
    if (!pathExists(path) && !archive.CreateEmptyFile(path)) {
        archive.errorCode = ProjectArchiveFile::Unavailable;
        archive.errorText = kCannotCreate;
        return false;
    }
    const std::string lockPath = path + ".lock";
    if (!ownLock && pathExists(lockPath)) {
        archive.errorCode = ProjectArchiveFile::Locked;
        return false;
    }
    if (!archive.OpenFile(path, 2))
        return false;
    const int previousCode = archive.errorCode;
    const std::string previousText = archive.errorText;
    bool notCreatable = false;
    bool nameTooLong = false;
    if (!createLock(archive, lockPath, lockContents, !ownLock, &notCreatable, &nameTooLong)) {
        notCreatable = notCreatable || (lockNameMayFail && nameTooLong);
        // A folder that takes no new file (a read-only share or medium) does not stop the opening: the
        // archive is then edited without a lock, and no lock path is kept, so that closing never removes a
        // lock that someone else makes there later. A lock that exists, or one that was made but could not
        // be held, still refuses.
        if (ownLock || !notCreatable) {
            archive.Release();
            return false;
        }
        archive.errorCode = previousCode;
        archive.errorText = previousText;
        return true;
    }
    archive.lockPath = lockPath;
    return true;
}

}  // namespace

std::string ProjectDirectory::LockUserName()
{
    for (const char* var : {"USERNAME", "USER", "LOGNAME"})
        if (const char* value = std::getenv(var))
            return value;
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return pw->pw_name ? pw->pw_name : "";
    return {};
}

bool OpenArchiveFileForEditing(ProjectArchiveFile& target, const std::string& archivePath, bool lockNameMayFail)
{
    if (target.isOpen)
        return false;
    if (!openForEditing(target, archivePath, false, ProjectDirectory::LockUserName(), lockNameMayFail))
        return false;
    target.mode = 2;
    return target.ReadContentsTable();
}

ProjectDirectory::~ProjectDirectory()
{
    if (!Close(false)) {
        folders.clear();
        archive.Close();
    }
}

bool ProjectDirectory::Open(const std::string& archivePath, int openMode)
{
    return OpenArchive(archivePath, openMode) && CreateWorkingFolder() && IndexFolders();
}

bool ProjectDirectory::OpenArchive(const std::string& archivePath, int openMode)
{
    if (archive.isOpen)
        return archive.path == archivePath;
    if (openMode == 1) {
        if (!OpenArchiveForReading(archivePath))
            return false;
    } else if (openMode == 2) {
        if (!OpenArchiveForEditing(archivePath))
            return false;
    } else {
        return false;
    }
    archive.mode = openMode;
    return archive.ReadContentsTable();
}

bool ProjectDirectory::OpenArchiveForReading(const std::string& archivePath)
{
    if (!pathExists(archivePath)) {
        archive.errorCode = ProjectArchiveFile::Unavailable;
        archive.errorText = "No such file";
        return false;
    }
    if (pathExists(archivePath + ".lock")) {
        archive.errorCode = ProjectArchiveFile::Locked;
        return false;
    }
    return archive.OpenFile(archivePath, 1);
}

bool ProjectDirectory::OpenArchiveForEditing(const std::string& archivePath)
{
    return openForEditing(archive, archivePath, false, LockUserName());
}

bool ProjectDirectory::writeLock(ProjectArchiveFile& target, bool exclusive)
{
    return createLock(target, target.lockPath, LockUserName() + swappedLine(workingFolder), exclusive);
}

bool ProjectDirectory::CreateWorkingFolder()
{
    const auto parent = projectstorage::PrivateWorkingParent();
    if (!parent || archive.path.empty())
        return false;
    const fs::path leaf = AnsiToPath(archive.path).filename();
    if (leaf.empty() || leaf == "." || leaf == "..")
        return false;
    fs::path chosen = *parent / leaf;
    for (int k = 1;; ++k) {
        // mkdir fails when the name is taken by anything, a link included, so the folder is always ours.
        if (::mkdir(chosen.c_str(), 0700) == 0)
            break;
        if (errno != EEXIST)
            return false;
        chosen = *parent / leaf;
        chosen += "(" + std::to_string(k) + ")";
    }
    workingParent = *parent;
    workingFolder = PathToAnsi(chosen);
    if (!archive.lockPath.empty()) {
        const int fd = ::open(AnsiToPath(archive.lockPath).c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            [[maybe_unused]] const bool written = writeAll(fd, swappedLine(workingFolder));
            ::close(fd);
        }
    }
    return true;
}

bool ProjectDirectory::IndexFolders()
{
    for (const auto& row : archive.entries) {
        const auto slash = row.name.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string folderName = row.name.substr(0, slash);
        if (folderNames.insert(folderName).second)
            folders[folderName] = std::make_unique<ProjectFolder>(this, folderName);
    }
    return true;
}

bool ProjectDirectory::AddFolder(const std::string& folderName)
{
    if (!archive.isOpen || folderNames.count(folderName) || folderName.find('/') != std::string::npos ||
        !projectstorage::IsSafeRelativeName(folderName))
        return false;
    folderNames.insert(folderName);
    return true;
}

ProjectFolder* ProjectDirectory::GetFolder(const std::string& folderName)
{
    if (!archive.isOpen || !folderNames.count(folderName))
        return nullptr;
    auto it = folders.find(folderName);
    if (it != folders.end())
        return it->second.get();
    auto record = std::make_unique<ProjectFolder>(this, folderName);
    record->createdHere = true;
    return (folders[folderName] = std::move(record)).get();
}

bool ProjectDirectory::RemoveFolder(const std::string& folderName)
{
    if (!archive.isOpen || !folderNames.count(folderName))
        return false;
    auto it = folders.find(folderName);
    if (it == folders.end() || it->second->createdHere)
        return false;
    it->second->removed = true;
    return true;
}

bool ProjectDirectory::removeWorkingFolder()
{
    if (workingFolder.empty() || workingParent.empty())
        return true;
    if (!projectstorage::RemoveTreeInside(workingParent, AnsiToPath(workingFolder)))
        return false;
    // The name may be taken by a later opening; this directory must never remove it again.
    workingParent.clear();
    return true;
}

bool ProjectDirectory::Close(bool save)
{
    if (save && !Save())
        return false;
    folders.clear();
    folderNames.clear();
    if (!removeWorkingFolder())
        return false;
    return archive.Close();
}

bool ProjectDirectory::CloseAndDelete()
{
    folders.clear();
    folderNames.clear();
    const std::string path = archive.Path();
    archive.Close();
    const bool removedCopy = removeWorkingFolder();
    if (!path.empty() && ::unlink(AnsiToPath(path).c_str()) != 0 && errno != ENOENT)
        return false;
    return removedCopy;
}
