#include "project/AbandonedCaches.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/MessageLog.h"
#include "project/PathText.h"
#include "project/ProjectDirectory.h"
#include "project/RestoreResults.h"

namespace fs = std::filesystem;
using projectstorage::PathToAnsi;

namespace {

constexpr std::string_view kCachePrefix = "vdCache_";
constexpr std::string_view kLockSuffix = ".lock";

std::uint64_t FramesIn(const fs::path& cache)
{
    ProjectDirectory directory;
    if (!directory.Open(PathToAnsi(cache), 1))
        return 0;
    std::uint64_t frames = 0;
    for (const std::string& name : std::vector<std::string>(directory.folderNames.begin(), directory.folderNames.end()))
        if (ProjectFolder* folder = directory.GetFolder(name))
            frames += folder->results.EntryCount();
    return frames;
}

}  // namespace

bool IsLockAbandoned(const fs::path& lockFile)
{
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int result = -1;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    ::close(fd);  // lets the lock just taken go again
    return result == 0;
}

std::vector<RecoveredCache> RecoverAbandonedCaches(const fs::path& folder)
{
    std::vector<RecoveredCache> recovered;
    std::error_code ec;
    std::vector<fs::path> locks;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > kCachePrefix.size() + kLockSuffix.size() && name.starts_with(kCachePrefix) &&
            name.ends_with(kLockSuffix) && entry.symlink_status(ec).type() == fs::file_type::regular)
            locks.push_back(entry.path());
    }
    for (const fs::path& lock : locks) {
        fs::path cache = lock;
        cache.replace_extension();
        // A restore that was itself cut short leaves a lock of its own copy: that one is not a cache.
        if (cache.string().ends_with("-restored") || !IsLockAbandoned(lock))
            continue;
        if (cache.extension() == ".copy") {
            // The copy a save of the cache was writing when the program ended: still locked, it never took the
            // cache's place, which is whole without it. It goes with its lock, as the next save would drop it.
            fs::path saved = cache;
            saved.replace_extension();
            if (fs::symlink_status(saved, ec).type() == fs::file_type::regular) {
                fs::remove(cache, ec);
                fs::remove(fs::path(cache.string() + ".table"), ec);
                fs::remove(lock, ec);
            }
            continue;
        }
        const std::string cacheText = PathToAnsi(cache);
        if (fs::symlink_status(cache, ec).type() == fs::file_type::regular) {
            // The frames of the run are in the working copy that the lock names; the restore makes a
            // full archive of them beside the cache, which then takes the cache's place.
            fs::path leftCopy = cache;
            leftCopy += "-restored";
            fs::remove(leftCopy, ec);
            if (const auto restored = RestoreResults(cacheText)) {
                const fs::path restoredPath = projectstorage::AnsiToPath(*restored);
                if (fs::exists(restoredPath, ec))
                    fs::rename(restoredPath, cache, ec);
                else  // nothing came back: an archive without files does not survive its closing
                    ec.clear();
            }
        }
        fs::remove(lock, ec);
        fs::remove(fs::path(cache.string() + ".table"), ec);
        RecoveredCache done{cache, FramesIn(cache)};
        logUtf8Message("W: Кэш результатов @1 остался от расчёта, прерванного без закрытия: блокировка снята, "
                       "сохранено кадров: @2");
        addMessageArg(cacheText);
        addMessageArg(std::to_string(done.frames));
        recovered.push_back(std::move(done));
    }
    return recovered;
}
