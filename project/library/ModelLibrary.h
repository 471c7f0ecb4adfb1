// The model library: the user library ("::" names, found through the YAML module index files of its
// "!_modules" folder) and the fixed table of built-in models (":" names) embedded in the program.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What a lookup of a library name gives; a copy that outlives later loads.
struct ModelLibraryEntry {
    std::string typeName;   // the type word of a built-in model
    std::string docLink;    // the "DOC_LINK" of a user-library folder
    std::string filePath;   // the model file of a user-library model (8-bit text)
    std::string_view text;  // the embedded text of a built-in model; constant data of the program
    bool hasText = false;
    bool isFolder = false;
};

struct LibraryClass {
    std::string name;
    std::string docLink;
    std::unordered_map<std::string, std::string> tests;
};

// One module index file as read.
struct LibraryModule {
    std::string name;
    std::string docLink;
    std::vector<LibraryClass> classes;
    std::unordered_map<std::string, ModelLibraryEntry> entries;          // full name -> entry; first one stays
    std::unordered_map<std::string, std::vector<std::string>> children;  // folder full name -> item names in file order
};

namespace ModelLibrary {

// An index that would make more entries than this is refused: YAML aliases can multiply a small file.
inline constexpr std::size_t kMaxIndexItems = 100000;
// Nor one whose full names would take more bytes than this: a folder that holds itself through an alias
// makes names one level longer without end.
inline constexpr std::size_t kMaxIndexNameBytes = 32u << 20;

// Replaces the module list by the modules of the library in the folder (8-bit text). The new list is
// built aside and takes the place of the old one only when every index file was read; on false the
// previous library stays whole.
bool Load(const std::string& folder);

// Reads one module index file. `fileValues` receives (full name, file value in Windows-1251) per model.
// None when the index is invalid, a YAML syntax error included.
std::optional<LibraryModule> ReadModuleIndex(const std::string& path,
                                             std::unordered_map<std::string, std::string>& fileValues,
                                             const std::string& rootName);

const std::vector<LibraryModule>& Modules();

std::optional<ModelLibraryEntry> FindLibraryEntry(const std::string& name);
std::vector<std::string> ListLibraryChildren(const std::string& folder);
std::optional<ModelLibraryEntry> FindBuiltinEntry(const std::string& name);
std::vector<std::string> ListBuiltinChildren(const std::string& folder);

}  // namespace ModelLibrary

// Installs the library's lookups into the project file paths and the model sources.
void InstallModelLibraryLookups();
