// Start-up wiring of the model library into the project file paths and the model sources.
#include "base/PathSettings.h"
#include "model/sources/ModelSource.h"
#include "project/ProjectFilePath.h"
#include "project/library/ModelFileText.h"
#include "project/library/ModelLibrary.h"

#include <iterator>

namespace {

// Keeps a miss apart from an entry: nullopt stays nullopt, and a hit passes on only the folder
// flag and the path.
std::optional<LibraryEntryInfo> entryInfo(const std::optional<ModelLibraryEntry>& entry)
{
    if (!entry)
        return std::nullopt;
    return LibraryEntryInfo{entry->isFolder, entry->filePath};
}

// Here a miss is a default-constructed LibraryEntry, and a hit sets the first member to true.
LibraryEntry sourceEntry(const std::optional<ModelLibraryEntry>& entry)
{
    if (!entry)
        return {};
    return LibraryEntry{true, entry->isFolder, entry->filePath};
}

}  // namespace

void InstallModelLibraryLookups()
{
    SetLibraryLookups([](const std::string& name) { return entryInfo(ModelLibrary::FindLibraryEntry(name)); },
                      [](const std::string& name) { return entryInfo(ModelLibrary::FindBuiltinEntry(name)); });

    // Starts from the services already installed and replaces only the five set below, so that any
    // others survive.
    ModelSourceServices services = GetModelSourceServices();
    services.libraryEntry = [](const std::string& name) { return sourceEntry(ModelLibrary::FindLibraryEntry(name)); };
    services.builtinEntry = [](const std::string& name) { return sourceEntry(ModelLibrary::FindBuiltinEntry(name)); };
    services.moduleFile = [](const std::string& name) -> std::optional<std::string> {
        const auto entry = ModelLibrary::FindLibraryEntry(name);
        // A folder has no model file, so it is answered like an unknown name.
        if (!entry || entry->isFolder)
            return std::nullopt;
        return entry->filePath;
    };
    services.builtinText = [](const std::string& name) -> std::optional<std::string> {
        const auto entry = ModelLibrary::FindBuiltinEntry(name);
        if (!entry || !entry->hasText)
            return std::nullopt;
        // The caller gets its own copy of the text.
        return std::string(entry->text);
    };
    services.mergedModel = [](const std::string& modelText,
                              const std::string& modelName) -> std::optional<std::string> {
        // A null stream means that the model could not be read or that one of the two texts has no
        // complete parameter block.
        auto stream = SpliceParameterBlock(modelText, modelName);
        if (!stream)
            return std::nullopt;
        // Stream-buffer iterators copy every byte, white space and line ends included.
        return std::string(std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>());
    };
    SetModelSourceServices(std::move(services));

    // The frame's library: the folder of the path settings (8-bit text), when one is set.
    const std::string& folder = PathSettings::instance().user_model_dir;
    if (!folder.empty())
        ModelLibrary::Load(folder);
}
