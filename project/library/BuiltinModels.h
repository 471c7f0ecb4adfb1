// The fixed table of built-in models (":" names): their entries and the children of each built-in folder.
// The texts are Windows-1251 with CR LF line ends, embedded at build time from the data files in builtin/.
#pragma once

#include "project/library/ModelLibrary.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

const std::unordered_map<std::string, ModelLibraryEntry>& BuiltinModelTable();
const std::unordered_map<std::string, std::vector<std::string>>& BuiltinModelChildren();

// The embedded bytes of a data file of builtin/ by its file name; empty when there is none.
std::string_view BuiltinModelData(std::string_view fileName);
