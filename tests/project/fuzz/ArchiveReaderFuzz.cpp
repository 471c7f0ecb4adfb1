// Fuzz entry point of the archive reader: any bytes are written as an archive file, opened for reading
// and for editing, every entry is read, and the editing open is closed (compaction and a new table).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "project/ProjectArchiveFile.h"
#include "project/SafeFiles.h"

namespace {

std::string scratchFile()
{
    static const std::string path = [] {
        std::string pattern = "/tmp/mekvora-archive-fuzz-XXXXXX";
        const char* base = ::getenv("TMPDIR");
        if (base && *base)
            pattern = std::string(base) + "/mekvora-archive-fuzz-XXXXXX";
        char* dir = ::mkdtemp(pattern.data());
        return std::string(dir ? dir : "/tmp") + "/input.mpp";
    }();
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = scratchFile();
    if (!projectstorage::WriteWholeFile(path, data, size))
        return 0;
    exercise(path, 1);
    if (projectstorage::WriteWholeFile(path, data, size))
        exercise(path, 2);
    ::unlink(path.c_str());
    ::unlink((path + ".table").c_str());
    return 0;
}
