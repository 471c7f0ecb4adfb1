/*
 * Recognises a root model that can write itself back as a structure file, and hands saving to it.
 */
#include "model/loading/StructureFileRoot.h"

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"

bool IsStructureFileRoot(const assembly* model)
{
    return model && (model->sourceMode == kMCTStructureKind || model->sourceMode == kRGKXMLStructureKind) &&
           dynamic_cast<const StructureFileRoot*>(model);
}

bool SaveStructureProject(dmsObjectStore& store, const std::string& path)
{
    assembly* root = store.Root();
    // A store without a root is refused here too, as the check returns false for null.
    if (!IsStructureFileRoot(root)) {
        logUtf8Message("E: Проект \"" + toUtf8(path) +
                       "\" не сохранён: сохранять здесь можно только проект, открытый из файла CAD структуры "
                       "(MCT или RGK_XML).");
        flushMessages();
        return false;
    }
    // The check above has already proved this cast.
    return dynamic_cast<StructureFileRoot*>(root)->Save(path);
}
