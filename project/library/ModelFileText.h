// The text of a model opened by name ("::" user library, ":" built-in, or a file path), the two header
// values read without parsing, the parameter block between "//{" and "//}", and model instance files.
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class MappedFile;

// One model text; owns the mapping of its file. Movable, not copyable.
struct ModelFileText {
    ModelFileText();
    ~ModelFileText();
    ModelFileText(ModelFileText&&) noexcept;
    ModelFileText& operator=(ModelFileText&&) noexcept;

    std::unique_ptr<MappedFile> mapping;
    std::string_view text;  // valid while the record lives (a built-in text for the whole run)
    bool isMapped = false;
};

// Opens the named text. False for unknown library names, missing or empty files and folders of the user
// library; a built-in folder gives true with an empty text. A file that exists but cannot be mapped
// raises the file-mapping error.
bool ReadModelFileText(ModelFileText& result, const std::string& name);

std::optional<std::string> ReadModelNameFromFile(const std::string& name);
std::optional<std::string> ReadClassNameFromFile(const std::string& name);

// (offset, length) of the parameter block: from the line break after "//{" to the end of "//}".
std::optional<std::pair<std::size_t, std::size_t>> FindParameterBlock(std::string_view text);

// The typical model's text with the block of the instance text in place of its own; null when either
// text has no block or the typical model cannot be opened.
std::unique_ptr<std::istream> SpliceParameterBlock(std::string_view instanceText, const std::string& modelName);
// The same for an instance file opened by name, whose "modelName" names the typical model.
std::unique_ptr<std::istream> OpenModelInstance(const std::string& name);

// Writes an instance file: the header naming the typical model and the block of the source text. The
// file is written aside and renamed into place only after every write and the close succeeded.
bool WriteModelInstanceHeader(const std::string& path, const std::string& modelName, std::string_view sourceText);
