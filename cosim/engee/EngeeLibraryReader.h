// What the set-up of an Engee coupling reads from a candidate model library: that it has the nine entry
// points the coupling needs, and the numbers of model inputs and outputs. The library is loaded by the
// absolute path given (never through the system's search, the process's current folder left as it is; the
// libraries it needs are found from its own folder as it records them) and let go before the call returns.
// It runs the library's code, so the caller hands over only a path that the loader's folder rule accepted
// and calls it only when the user changed the path.
#pragma once

#include <string>

namespace Mekvora::Cosim {

struct EngeeLibraryCounts {
    int inputs = 0;
    int outputs = 0;
};

// True with the counts. Otherwise (48,6) for a library that does not load, (48,4) naming a missing entry
// point (no function of the library has run then), (48,5) for a failed initialisation, a failed count or a
// negative one; the counts are then left as they were. objectName is the name typed for the coupling.
bool ReadEngeeLibraryInterface(const std::string& libraryPath, const std::string& objectName,
                               EngeeLibraryCounts& counts);

}  // namespace Mekvora::Cosim
