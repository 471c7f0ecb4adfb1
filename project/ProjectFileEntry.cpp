/*
 * Delivers a stored file's bytes from the archive or from its working copy, either whole or block
 * by block. Working-copy reads fetch size bytes from offset and leave zeros for what is missing.
 * The control sum covers the bytes as stored, so both methods compute it before they undo the
 * nibble swap.
 */
#include "project/ProjectFileEntry.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
    // A mismatch leaves the rejected bytes in out, so callers must go by the result and not by
    // whether out is empty.
    if (directory->Checksum(out) != checksum)
        return false;
    if (scrambled)
        NibbleSwap(out);
    return true;
}

bool ProjectFileEntry::ReadBlocks(const BlockSink& sink) const
{
    if (!directory || size < 0 || offset < 0)
        return false;
    if (inArchive)
        return directory->archive.ReadFileBlocks(name, static_cast<std::size_t>(archiveIndex), sink);

    // As ReadData: exactly `size` bytes from `offset`; what a short or unreadable file does not give is zeros,
    // which the control sum rejects.
    const int fd = ::open(projectstorage::AnsiToPath(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    Crc32 sum;
    ByteVector block;
    // Once set, this stays set: the rest of the current block and all later blocks are zeros, and
    // the sink still gets size bytes in total unless it stops the run.
    bool ended = fd < 0;
    const auto total = static_cast<std::uint64_t>(size);
    for (std::uint64_t done = 0; done < total;) {
        // A file of two and a half blocks reaches the sink in three calls, the last with half a
        // block. With size 0 the sink is not called and the sum of no bytes is compared.
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(total - done, ProjectArchiveFile::kCopyBlockSize));
        block.assign(length, 0);
        for (std::size_t got = 0; !ended && got < length;) {
            const ssize_t n = ::pread(fd, block.data() + got, length - got, static_cast<off_t>(offset + done + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ended = true;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        sum.Add(block.data(), block.size());
        if (scrambled)
            NibbleSwap(block);
        if (!sink(block.data(), block.size())) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        done += length;
    }
    if (fd >= 0)
        ::close(fd);
    return sum.Digest() == checksum;
}
