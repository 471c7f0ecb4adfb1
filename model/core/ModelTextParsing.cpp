#include <string>

#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"

namespace {
ModelTextParser g_textParser = nullptr;
}

void SetModelTextParser(ModelTextParser parser) { g_textParser = parser; }

dmsPassport* ParseInModel(int expectedType, int creationLimit, const std::string& text, int& line, int& column,
                          dmsPassport* context, int elementNumber)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!context && store)
        context = store->Root();
    // Without a model the reader would have no name table to look names up in.
    if (!context || !g_textParser)
        return nullptr;
    return g_textParser(expectedType, creationLimit, text, line, column, context, elementNumber);
}

// The method does not narrow the reading: a name of any class of the type is what the dialogs accept,
// and their views check the object they get.
dmsPassport* ParseTypedValueText(int typeCode, int /*methodCode*/, const std::string& text)
{
    int line = 0;
    int column = 0;
    return ParseInModel(typeCode, -1, text, line, column, nullptr, -1);
}
