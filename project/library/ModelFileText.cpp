/*
 * Reads model texts from library entries, built-in entries or plain files, and combines the
 * parameter block of one text with the rest of another. ReadModelFileText chooses the source by
 * the name's leading colons, and the functions that take a model name read through it.
 * FindParameterBlock locates the text between the marks "//{" and "//}"; SpliceParameterBlock and
 * WriteModelInstanceHeader both rely on the offsets it returns. For a plain or library file, the
 * mapping is kept in the same ModelFileText as its text.
 */
#include "project/library/ModelFileText.h"

#include "base/AppPaths.h"
#include "base/TextCodec.h"
#include "model/sources/HeaderAssignment.h"
#include "platform/MappedFile.h"
#include "project/library/ModelLibrary.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

ModelFileText::ModelFileText() = default;
ModelFileText::~ModelFileText() = default;
ModelFileText::ModelFileText(ModelFileText&&) noexcept = default;
ModelFileText& ModelFileText::operator=(ModelFileText&&) noexcept = default;

bool ReadModelFileText(ModelFileText& result, const std::string& name)
{
    std::string file;
    // The double colon has to be tested first, because "::x" also starts with a single one.
    if (name.size() >= 2 && name.starts_with("::")) {
        const auto entry = ModelLibrary::FindLibraryEntry(name);
        if (!entry)
            return false;
        file = entry->filePath;
    } else if (name.starts_with(':')) {
        const auto entry = ModelLibrary::FindBuiltinEntry(name);
        if (!entry)
            return false;
        result.mapping.reset();
        result.text = entry->text;
        result.isMapped = false;
        return true;
    } else {
        file = name;
    }
    result.isMapped = true;
    std::error_code ec;
    const std::filesystem::path path = pathFromText(file);
    // An empty file counts as unreadable. The final test of ec catches a failing file_size, whose
    // error value is not 0.
    if (file.empty() || !std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) == 0 || ec)
        return false;
    auto mapping = std::make_unique<MappedFile>();
    mapping->open(path);
    if (mapping->state() != MappedFile::Read || mapping->size() == 0)
        return false;
    // The text is taken before the move, which leaves `mapping` null; the MappedFile object itself
    // keeps its address.
    result.text = mapping->text();
    result.mapping = std::move(mapping);
    return true;
}

namespace {

// A header text as the model reader takes it: from a file saved in UTF-8, with or without its byte-order
// mark, in the program's code page.
std::optional<std::string> headerText(std::string_view file, const char* key)
{
    // The mark is 3 bytes long and is not part of the first statement; the encoding test still
    // gets the whole file.
    const std::string_view statements = file.starts_with(kUtf8ByteOrderMark) ? file.substr(3) : file;
    std::optional<std::string> value = FindHeaderAssignment(statements, key);
    if (value && isUtf8FileText(file))
        value = fromUtf8(*value);
    return value;
}

}  // namespace

std::optional<std::string> ReadModelNameFromFile(const std::string& name)
{
    ModelFileText text;
    if (!ReadModelFileText(text, name))
        return std::nullopt;
    if (auto value = headerText(text.text, "modelName"))
        return value;
    // A built-in model without a name gives an empty string, a file without one gives nullopt.
    if (!text.isMapped)
        return std::string();
    return std::nullopt;
}

std::optional<std::string> ReadClassNameFromFile(const std::string& name)
{
    ModelFileText text;
    if (!ReadModelFileText(text, name))
        return std::nullopt;
    // A missing class is an empty string; nullopt is kept for a text that cannot be read.
    return headerText(text.text, "class").value_or(std::string());
}

namespace {

bool isBlank(char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::pair<std::size_t, std::size_t>> FindParameterBlock(std::string_view text)
{
    std::optional<std::size_t> start;
    std::size_t pos = 0;
    while (true) {
        pos = text.find_first_of("/\"", pos);
        if (pos == std::string_view::npos)
            return std::nullopt;
        // Quoted strings are skipped whole, so a "//}" inside one does not end the block.
        if (text[pos] == '"') {
            const std::size_t close = text.find('"', pos + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            pos = close + 1;
            continue;
        }
        const char next = pos + 1 < text.size() ? text[pos + 1] : '\0';
        if (next == '*') {
            const std::size_t close = text.find("*/", pos + 2);
            if (close == std::string_view::npos)
                return std::nullopt;
            pos = close + 2;
        } else if (next == '/') {
            const std::size_t begin = pos + 2;
            std::size_t end = text.find_first_of("\r\n", begin);
            if (end == std::string_view::npos)
                end = text.size();
            const std::string_view comment = trimmed(text.substr(begin, end - begin));
            if (comment == "{") {
                // The block starts at the end of the opening line, before its line break, and a
                // later "{" mark replaces an earlier one.
                start = end;
            } else if (comment == "}") {
                if (!start)
                    return std::nullopt;
                // The closing mark belongs to the block: in "//{\r\nA\r\n//}\r\nB" start is 3 and
                // end is 11, so the result is (3, 8).
                return std::make_pair(*start, end - *start);
            }
            pos = end;
        } else {
            // A single slash, as in a division, is stepped over.
            pos += 1;
        }
    }
}

std::unique_ptr<std::istream> SpliceParameterBlock(std::string_view instanceText, const std::string& modelName)
{
    ModelFileText typical;
    if (!ReadModelFileText(typical, modelName))
        return nullptr;
    const auto a = FindParameterBlock(instanceText);
    const auto b = FindParameterBlock(typical.text);
    if (!a || !b)
        return nullptr;
    std::string joined;
    joined.reserve(typical.text.size() + a->second);
    // The typical text up to and including its opening mark, then the instance's block with its
    // closing mark, then the typical text after its own block.
    joined.append(typical.text.substr(0, b->first));
    joined.append(instanceText.substr(a->first, a->second));
    joined.append(typical.text.substr(b->first + b->second));
    // The stream owns the joined copy, so it does not depend on either source text.
    return std::make_unique<std::istringstream>(std::move(joined), std::ios::in | std::ios::binary);
}

std::unique_ptr<std::istream> OpenModelInstance(const std::string& name)
{
    ModelFileText instance;
    if (!ReadModelFileText(instance, name))
        return nullptr;
    const auto modelName = FindHeaderAssignment(instance.text, "modelName");
    if (!modelName || modelName->empty())
        return nullptr;
    return SpliceParameterBlock(instance.text, *modelName);
}

bool WriteModelInstanceHeader(const std::string& path, const std::string& modelName, std::string_view sourceText)
{
    namespace fs = std::filesystem;
    const fs::path target = pathFromText(path);
    fs::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << "set modelName=\"" << modelName << "\";\r\n";
        // The block begins with the line break that followed the source's own mark, so the mark is
        // written without one: repeated saves then keep the block as it was.
        if (const auto block = FindParameterBlock(sourceText)) {
            out << "//{";
            out.write(sourceText.data() + block->first, static_cast<std::streamsize>(block->second));
        }
        // Closing flushes the buffer, so the test below also sees a write that failed only then.
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temporary, ec);
            return false;
        }
    }
    std::error_code ec;
    // The target is replaced only once the new file is complete; if the rename fails, the
    // temporary file is removed.
    fs::rename(temporary, target, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}
