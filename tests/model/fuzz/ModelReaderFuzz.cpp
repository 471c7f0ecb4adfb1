// Fuzz entry point of the model reader: any bytes are read as a model text into the root of a fresh store.
// A refused text ends with the reader's positioned error; nothing else may leave the reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsErrorTF.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

void prepareOnce()
{
    static const bool ready = [] {
        RegisterValueClasses();
        BuildDictionary(true);
        if (unitSystemList().empty())
            buildUnitSystems();
        return true;
    }();
    (void)ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    prepareOnce();
    const auto before = messageCount();
    {
        dmsObjectStore store;
        store.MakeCurrent();
        assembly* root = new assembly2();
        store.SetRoot(root);
        saSFile source(std::string(reinterpret_cast<const char*>(data), size));
        try {
            dmsTF reader;
            reader.ReadModel(source, root);
        } catch (const dmsErrorTF&) {  // unreadable sources included (dmsFileError)
        }
    }
    truncateMessages(before);
    return 0;
}
