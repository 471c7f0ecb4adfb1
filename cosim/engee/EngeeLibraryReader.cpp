#include "cosim/engee/EngeeLibraryReader.h"

#include <cstdint>

#include <boost/dll/shared_library.hpp>

#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "cosim/objects/CosimInterface.h"

namespace Mekvora::Cosim {

namespace {

using StatusCall = void(std::int32_t* status);
using CountCall = void(std::int32_t* count, std::int32_t* status);

const char* const kEntryPoints[] = {"SML_Initialize",    "SML_GetModelName",     "SML_GetNumU",
                                    "SML_GetNumY",       "SML_GetNumParameters", "SML_GetParameterName",
                                    "SML_GetParameters", "SML_SetParameters",    "SML_GetY"};

}  // namespace

bool ReadEngeeLibraryInterface(const std::string& libraryPath, const std::string& objectName,
                               EngeeLibraryCounts& counts)
{
    boost::dll::shared_library library;
    try {
        // Exactly this file: no decoration, no search; the current folder is not touched.
        library.load(boost::dll::fs::path(pathFromText(libraryPath).string()), boost::dll::load_mode::default_mode);
    } catch (const std::exception&) {
        logErrorArgs2(48, 6, libraryPath, objectName);
        return false;
    }
    for (const char* name : kEntryPoints) {
        if (!library.has(name)) {
            logErrorArgs3Text(48, 4, libraryPath, objectName, name);
            return false;
        }
    }
    auto& initialize = library.get<StatusCall>("SML_Initialize");
    auto& numU = library.get<CountCall>("SML_GetNumU");
    auto& numY = library.get<CountCall>("SML_GetNumY");
    std::int32_t status = 0;
    std::int32_t inputs = 0;
    std::int32_t outputs = 0;
    initialize(&status);
    if (status == 0)
        numU(&inputs, &status);
    if (status == 0)
        numY(&outputs, &status);
    // A negative count would size the tables negatively: it is a failure of the library as well.
    if (status != 0 || inputs < 0 || outputs < 0) {
        logErrorArgs2(48, 5, libraryPath, objectName);
        return false;
    }
    counts.inputs = inputs;
    counts.outputs = outputs;
    return true;
}

}  // namespace Mekvora::Cosim
