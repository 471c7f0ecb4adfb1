// Reading an example's metadata file: a JSON array of one object per language version.
#include "Libs/ProjectExamples/Utility/ExamplesLibrary.h"

#include <boost/json.hpp>

#include <deque>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace GeneratedExamples {

namespace {

// What stops the reading, in words for the user; every other error is a fault of the file's structure.
class MetadataProblem : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every text a record points to lives here until the program ends; a deque never moves its elements,
// so views into earlier loads stay valid while later ones are added.
std::deque<std::string>& textStore()
{
    static std::deque<std::string> store;
    return store;
}

std::string_view keep(std::string text)
{
    // A value with an escaped NUL ends at the NUL.
    const auto nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    if (text.empty())
        return {};
    return textStore().emplace_back(std::move(text));
}

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A path from UTF-8 text whose separators may be '\' as written on Windows.
std::filesystem::path pathFromText(std::string_view utf8)
{
    std::string text(utf8);
    for (char& c : text)
        if (c == '\\')
            c = '/';
    std::filesystem::path path(text);
    pathFromUtf8(path);
    return path;
}

// The generic form with every run of separators written as one '/'.
std::string genericText(const std::filesystem::path& path)
{
    const std::string generic = path.generic_string();
    std::string out;
    out.reserve(generic.size());
    for (char c : generic)
        if (!(c == '/' && !out.empty() && out.back() == '/'))
            out.push_back(c);
    return out;
}

std::string stringValue(const boost::json::value& value)
{
    const boost::json::string& s = value.as_string();
    return std::string(s.data(), s.size());
}

const boost::json::object& chooseLanguage(const boost::json::array& versions, std::string_view language)
{
    static const boost::json::object none;
    for (const boost::json::value& element : versions) {
        const boost::json::object& object = element.as_object();
        const boost::json::value* code = object.if_contains("language");
        if (!code)
            continue;
        const boost::json::string& text = code->as_string();
        if (std::string_view(text.data(), text.size()) == language)
            return object;
    }
    if (versions.empty())
        return none;
    return versions.front().as_object();
}

// Resolves one path key against the metadata file's folder and checks that something exists there.
// Empty when the key is absent or empty.
std::string readPathKey(const boost::json::object& version, const std::filesystem::path& metadataPath, const char* key)
{
    const boost::json::value* value = version.if_contains(key);
    if (!value)
        return {};
    const std::string text = stringValue(*value);
    if (text.empty())
        return {};
    const std::filesystem::path joined = metadataPath.parent_path() / pathFromText(text);
    std::error_code error;
    const auto status = std::filesystem::status(joined, error);
    if (status.type() == std::filesystem::file_type::not_found)
        throw MetadataProblem("\nНе найден файл: " + joined.string());
    if (error)
        throw std::system_error(error);
    return genericText(joined);
}

}  // namespace

void pathFromUtf8(std::filesystem::path&) {}

void loadExampleMetadata(std::filesystem::path& path, std::string_view language, ExampleMetadata& record,
                         std::string* problem)
{
    if (problem)
        problem->clear();
    try {
        pathFromUtf8(path);
        std::error_code missing;
        if (!std::filesystem::exists(path, missing))
            throw MetadataProblem("Не найден файл описания примера: " + genericText(path));
        const std::string text = readAll(path);

        boost::json::parse_options options;
        options.allow_comments = true;
        options.allow_trailing_commas = false;
        options.max_depth = 32;
        options.allow_invalid_utf8 = false;
        boost::json::error_code error;
        const boost::json::value root = boost::json::parse(text, error, {}, options);
        if (error)
            throw MetadataProblem("Файл описания примера " + genericText(path) + " не прочитан: ошибка JSON (" +
                                  error.message() + ")");

        const boost::json::object& version = chooseLanguage(root.as_array(), language);

        const boost::json::value* name = version.if_contains("name");
        if (!name)
            throw MetadataProblem("В файле описания примера " + genericText(path) + " нет названия (\"name\")");
        record.name = keep(stringValue(*name));

        const std::pair<const char*, std::string_view ExampleMetadata::*> texts[] = {
            {"autor", &ExampleMetadata::autor},
            {"version", &ExampleMetadata::version},
            {"modules", &ExampleMetadata::modules},
            {"time", &ExampleMetadata::time},
            {"creation date", &ExampleMetadata::creationDate},
            {"modification date", &ExampleMetadata::modificationDate},
        };
        for (const auto& [key, field] : texts)
            if (const boost::json::value* value = version.if_contains(key))
                record.*field = keep(stringValue(*value));

        const std::pair<const char*, std::string_view ExampleMetadata::*> paths[] = {
            {"annotation", &ExampleMetadata::annotation},
            {"preview_image", &ExampleMetadata::previewImage},
            {"documentation", &ExampleMetadata::documentation},
            {"project", &ExampleMetadata::project},
            {"main", &ExampleMetadata::mainFile},
        };
        for (const auto& [key, field] : paths)
            record.*field = keep(readPathKey(version, path, key));
    } catch (const MetadataProblem& e) {
        // A broken or incomplete file still lists the example with what was read; the caller is told why.
        if (problem) {
            *problem = e.what();
            if (!problem->empty() && problem->front() == '\n')
                problem->erase(0, 1);
        }
    } catch (const std::exception& e) {
        if (problem)
            *problem = "Файл описания примера " + genericText(path) + " устроен неверно (" + e.what() + ")";
    } catch (...) {
        if (problem)
            *problem = "Файл описания примера " + genericText(path) + " не прочитан";
    }
}

}  // namespace GeneratedExamples
