// Fuzz entry point of the archive reader: any bytes are written as an archive file, opened for reading
// and for editing, every entry is read, and the editing open is closed (compaction and a new table).
// Each input is tried twice: as it is, and with the header's table digest made to match, so that the
// table parser and the compaction see inputs that the digest would otherwise turn away.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "project/ProjectArchiveFile.h"
#include "project/SafeFiles.h"
#include "tests/support/FuzzScratch.h"

namespace {

std::string scratchFile()
{
    static const std::string path = (mekvora::test::fuzzScratchFolder() / "input.mpp").string();
    return path;
}

void exercise(const std::string& path, int mode)
{
    ProjectArchiveFile archive;
    if (!archive.OpenFile(path, mode) || !archive.ReadContentsTable())
        return;
    ByteVector out;
    for (std::size_t i = 0; i < archive.entries.size(); ++i)
        archive.ReadFile(archive.entries[i].name, out, i);
    if (mode == 2) {
        if (!archive.entries.empty())
            archive.entries.front().deleted = 1;
        archive.AddFile("fuzz/PROJECT/added", ByteVector{1, 2, 3}, true, false);
        archive.Close();
    }
}

}  // namespace

namespace {

void runBoth(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    if (!projectstorage::WriteWholeFile(path, data, size))
        return;
    exercise(path, 1);
    if (projectstorage::WriteWholeFile(path, data, size))
        exercise(path, 2);
}

// The input with the digest of its table (from the header's table offset to the end) in the header.
bool withMatchingDigest(const std::uint8_t* data, std::size_t size, ByteVector& out)
{
    if (size < ProjectArchiveFile::kHeaderSize)
        return false;
    std::uint64_t offset = 0;
    for (int i = 7; i >= 0; --i)
        offset = (offset << 8) | data[38 + i];
    if (offset > size)
        return false;
    out.assign(data, data + size);
    Sha256 sha;
    sha.Add(data + offset, size - offset);
    const Digest32 digest = sha.Digest();
    std::copy(digest.begin(), digest.end(), out.begin() + 6);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = scratchFile();
    runBoth(path, data, size);
    ByteVector repaired;
    if (withMatchingDigest(data, size, repaired))
        runBoth(path, repaired.data(), repaired.size());
    ::unlink(path.c_str());
    ::unlink((path + ".table").c_str());
    return 0;
}
