/*
 * Builds two constant maps and hands out references to them: one from a model or folder name to
 * its entry, the other from a folder name to its children. The model entries come from kModels and
 * the embedded texts, while the folders and child lists are written out by hand. A new model
 * therefore needs both a row in kModels and its name in the children map.
 */
#include "project/library/BuiltinModels.h"

namespace {

struct BuiltinModel {
    const char* name;
    const char* typeName;
    const char* file;
};

// Every built-in model with its type word and the data file that holds its text.
constexpr BuiltinModel kModels[] = {
    {":moduleW/tire", "tire", "tire.mlr"},          {":moduleW/L2P", "L2P", "L2P.mlr"},
    {":moduleW/wheel", "wheel", "wheel.mlr"},       {":moduleW/spring", "spring", "spring.mlr"},
    {":moduleW/damper", "damper", "damper.mlr"},    {":moduleW/parts/geomTire", "geomTire", "geomTire.mlr"},
    {":moduleW/parts/lever", "lever", "lever.mlr"},
};

std::unordered_map<std::string, ModelLibraryEntry> makeTable()
{
    std::unordered_map<std::string, ModelLibraryEntry> table;
    ModelLibraryEntry folder;
    folder.isFolder = true;
    for (const char* name : {":", ":moduleW", ":moduleW/parts"})
        table.emplace(name, folder);
    for (const BuiltinModel& model : kModels) {
        ModelLibraryEntry entry;
        entry.typeName = model.typeName;
        // The file column must match the embedded file's name, since an unknown name gives an
        // empty text.
        entry.text = BuiltinModelData(model.file);
        entry.hasText = true;
        table.emplace(model.name, entry);
    }
    return table;
}

// Filled during static initialisation, before the program's entry point; constant afterwards.
const std::unordered_map<std::string, ModelLibraryEntry>& tableAtStart = BuiltinModelTable();

}  // namespace

const std::unordered_map<std::string, ModelLibraryEntry>& BuiltinModelTable()
{
    // A function-local static is built on the first call, so it is ready even for a caller that
    // runs during static initialisation.
    static const std::unordered_map<std::string, ModelLibraryEntry> table = makeTable();
    return table;
}

const std::unordered_map<std::string, std::vector<std::string>>& BuiltinModelChildren()
{
    // The children are full names, so that each can be looked up in BuiltinModelTable directly;
    // models have no key here.
    static const std::unordered_map<std::string, std::vector<std::string>> children = {
        {":", {":moduleW"}},
        {":moduleW",
         {":moduleW/parts", ":moduleW/damper", ":moduleW/L2P", ":moduleW/spring", ":moduleW/tire", ":moduleW/wheel"}},
        {":moduleW/parts", {":moduleW/parts/geomTire", ":moduleW/parts/lever"}},
    };
    return children;
}
