// Fuzz entry point of the MCT reader: any bytes are read as an MCT file; a document read without error is
// written to a scratch file and read back. Reading back may refuse what the first read let through (a name
// whose every character was dropped in the conversion, for example), but nothing may crash.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "geometry/cad/mct/MCTDocument.h"
#include "geometry/cad/mct/MCTReader.h"

namespace {

std::string scratchFile()
{
    static const std::string path = [] {
        std::string pattern = "/tmp/mekvora-mct-fuzz-XXXXXX";
        const char* base = ::getenv("TMPDIR");
        if (base && *base)
            pattern = std::string(base) + "/mekvora-mct-fuzz-XXXXXX";
        char* dir = ::mkdtemp(pattern.data());
        return std::string(dir ? dir : "/tmp") + "/input.mct";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    MCTDocument document;
    try {
        ReadMCTDocument(in, document);
    } catch (const std::runtime_error&) {
        return 0;
    }
    document.Write(scratchFile());
    std::ifstream back(scratchFile(), std::ios::binary);
    MCTDocument again;
    try {
        ReadMCTDocument(back, again);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
