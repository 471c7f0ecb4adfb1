// Fuzz entry point of the MCT reader: any bytes are read as an MCT file; a document read without error is
// written to a scratch file and read back. Reading back may refuse what the first read let through (a name
// whose every character was dropped in the conversion, for example), but nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "geometry/cad/mct/MCTDocument.h"
#include "geometry/cad/mct/MCTReader.h"
#include "tests/support/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    MCTDocument document;
    try {
        ReadMCTDocument(in, document);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const std::string file = (mekvora::test::fuzzScratchFolder() / "input.mct").string();
    document.Write(file);
    std::ifstream back(file, std::ios::binary);
    MCTDocument again;
    try {
        ReadMCTDocument(back, again);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
