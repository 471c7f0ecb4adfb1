/*
 * Checks names and folders, and reads, writes and removes files through descriptors, reporting
 * failure by a false or empty result. Folder comparisons go through normalFolder, so the
 * containment test and the removal built on it see the same spelling of a path. RemoveTreeInside
 * first asks IsInsideWithoutLinks, then opens the target's parent and lets removeAt work downward
 * from open descriptors.
 */
#include "project/SafeFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "project/PathText.h"

namespace fs = std::filesystem;

namespace projectstorage {

// Walks the name one component at a time; an empty part comes from a leading, trailing or doubled
// slash, so "/a", "a/" and "a//b" all fail.
bool IsSafeRelativeName(std::string_view name)
{
    if (name.empty())
        return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = name.find('/', start);
        const std::string_view part =
            name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        // Unsigned, so that bytes from 0x80 up do not compare as negative and fall below 0x20.
        for (unsigned char c : part)
            if (c < 0x20 || c == 0x7F || c == '\\')
                return false;
        // A colon is an ordinary letter of a file name ("run 12:30.mlr"), except where it would make the
        // component a drive ("c:x") or the name a library name (":x").
        const auto letter = static_cast<unsigned char>(part[0]);
        const bool driveLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
        if (part[0] == ':' || (part.size() > 1 && part[1] == ':' && driveLetter))
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

std::optional<fs::path> PrivateWorkingParent()
{
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec)
        return std::nullopt;
    const fs::path parent = temp / ("MekvoraSuite-" + std::to_string(::geteuid()));
    // The working copies are named by 8-bit path texts: a folder whose name those cannot hold would be
    // named as another folder, outside the temporary one.
    if (AnsiToPath(PathToAnsi(parent)) != parent)
        return std::nullopt;
    // An existing entry is no error yet; the checks below decide whether it will do.
    if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat st {};
    if (::lstat(parent.c_str(), &st) != 0)
        return std::nullopt;
    // lstat describes the entry itself, so a symbolic link to a folder fails S_ISDIR. The mask 077
    // covers group and others: mode 0700 leaves 0 and passes, 0750 leaves 050 and is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return std::nullopt;
    return parent;
}

namespace {

// The normal form without a trailing separator, so that "a/b/" and "a/b" name the same folder.
fs::path normalFolder(const fs::path& p)
{
    fs::path n = p.lexically_normal();
    // For "a/b/" the normal form keeps an empty last name, which parent_path drops; the root "/"
    // has to stay as it is.
    if (!n.has_filename() && n.has_parent_path() && n != n.root_path())
        n = n.parent_path();
    return n;
}

}  // namespace

bool IsInsideWithoutLinks(const fs::path& root, const fs::path& target)
{
    const fs::path base = normalFolder(root);
    const fs::path full = normalFolder(target);
    // Purely textual: for root "/a/b" the target "/a/b/c" gives "c", the root itself gives ".",
    // and "/a/x" gives "../x", which the loop refuses. An absolute path against a relative one
    // gives an empty result.
    const fs::path rel = full.lexically_relative(base);
    if (rel.empty() || rel == "." || rel.is_absolute())
        return false;
    fs::path walk = base;
    for (const auto& part : rel) {
        if (part == ".." || part == "." || part.empty())
            return false;
        walk /= part;
        struct stat st {};
        if (::lstat(walk.c_str(), &st) != 0)
            return errno == ENOENT;  // nothing further down exists, so nothing can be a link
        if (S_ISLNK(st.st_mode))
            return false;
    }
    return true;
}

namespace {

// Removes the entry `name` of the open folder `dirFd` and, for a folder, everything in it.
bool removeAt(int dirFd, const char* name)
{
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT;
    // O_NOFOLLOW makes the open fail if the entry has become a link since fstatat looked at it.
    // Each level keeps its descriptor open while it works on its children.
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On success the stream owns fd and closedir closes it; only a failure leaves it to be closed
    // by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (dirent* e = ::readdir(dir)) {
        const std::string child = e->d_name;
        if (child == "." || child == "..")
            continue;
        // The call stands before `&& ok` so that one failure does not stop the removal of the
        // remaining children.
        ok = removeAt(fd, child.c_str()) && ok;
    }
    ::closedir(dir);
    return ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 && ok;
}

}  // namespace

bool RemoveTreeInside(const fs::path& root, const fs::path& target)
{
    if (!IsInsideWithoutLinks(root, target))
        return false;
    // Without the normal form a trailing slash would leave the leaf name empty.
    const fs::path full = normalFolder(target);
    const fs::path parent = full.parent_path();
    const fs::path leaf = full.filename();
    const int dirFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return errno == ENOENT;
    const bool ok = removeAt(dirFd, leaf.c_str());
    ::close(dirFd);
    return ok;
}

bool ReadWholeFile(const fs::path& file, ByteVector& out)
{
    out.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // The size is a snapshot: a file that shrinks meanwhile ends the loop early and fails below,
    // and bytes appended later are not read.
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done != out.size()) {
        out.clear();
        return false;
    }
    return true;
}

bool WriteWholeFile(const fs::path& file, const std::uint8_t* data, std::size_t length)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    // close runs even after a short write, and its result counts because some file systems report
    // write errors only there.
    const bool closed = ::close(fd) == 0;
    return closed && done == length;
}

bool WriteFileReplacing(const fs::path& file, const std::uint8_t* data, std::size_t length)
{
    // The temporary name sits in the same folder, so rename replaces the old file in one step;
    // until then the old contents remain.
    fs::path temp = file;
    temp += ".tmp";
    if (!WriteWholeFile(temp, data, length) || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool SyncFile(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // fsync covers the file's data whichever descriptor wrote it, so a read-only one is enough.
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool IsWritableFile(const fs::path& file) { return ::access(file.c_str(), W_OK) == 0; }

}  // namespace projectstorage
