#include "project/ProjectFileEntry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "project/PathText.h"
#include "project/ProjectDirectory.h"

bool ProjectFileEntry::ReadData(ByteVector& out) const
{
    out.clear();
    if (!directory || size < 0 || offset < 0)
        return false;
    if (inArchive)
        return directory->archive.ReadFile(name, out, static_cast<std::size_t>(archiveIndex));

    out.assign(static_cast<std::size_t>(size), 0);
    const int fd = ::open(projectstorage::AnsiToPath(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;  // a short file leaves zeros, which the control sum rejects
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    if (directory->Checksum(out) != checksum)
        return false;
    if (scrambled)
        NibbleSwap(out);
    return true;
}
