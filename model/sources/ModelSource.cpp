/*
 * Turns a name used by the model core into a readable stream, and on its own into the path of the
 * file behind it. Open tries its sources in a fixed order: the packed project, library-model
 * inheritance, library modules, the disk, then the built-in texts. OpenModelSource passes the name
 * itself as the disk path, while OpenModelSourceFor first sends it through
 * ResolveReferencedFilePath, which climbs the owners of the object. The lookups share g_services,
 * so SetModelSourceServices has to run before anything but disk files can be found.
 */
#include "model/sources/ModelSource.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/assembly.h"
#include "model/values/ModelValues.h"
#include "model/core/dmsPassport.h"
#include "model/sources/HeaderAssignment.h"
#include "project/ProjectFilePath.h"

namespace {

// Calling an empty std::function throws, so each use tests the member first.
ModelSourceServices g_services;

std::unique_ptr<std::istream> StringStream(std::string text, std::ios_base::openmode mode)
{
    auto stream = std::make_unique<std::istringstream>(std::move(text), mode | std::ios_base::in);
    if (!stream->good())
        return nullptr;
    return stream;
}

// A file read whole; in text mode CR LF pairs arrive as LF, as a text-mode read on the home system
// of the files would give them. The path is a text of the model (8-bit); the system takes its file name.
std::optional<std::string> ReadFile(const std::string& path, std::ios_base::openmode mode)
{
    std::optional<std::string> read = readFileBytes(path);
    if (!read)
        return std::nullopt;
    std::string bytes = std::move(*read);
    if (mode & std::ios_base::binary)
        return bytes;
    std::string text;
    text.reserve(bytes.size());
    // Only a CR directly before an LF is dropped: "a\r\nb" becomes "a\nb", a lone CR stays, and
    // "\r\r\n" becomes "\r\n".
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
            text += bytes[i];
    return text;
}

std::unique_ptr<std::istream> OpenFile(const std::string& path, std::ios_base::openmode mode)
{
    if (auto text = ReadFile(path, mode))
        return StringStream(std::move(*text), mode);
    return nullptr;
}

bool EndsWithMlt(const std::string& name) { return name.size() >= 4 && name.compare(name.size() - 4, 4, ".mlt") == 0; }

// Library-model inheritance of a file on disk: its header names the library model it is read as.
std::unique_ptr<std::istream> OpenInherited(const std::string& path, std::ios_base::openmode mode)
{
    // The empty test must come before front(). A path that starts with ':' is a library name and
    // has no file to read; a ".mlt" backup is left to be read as it stands.
    if (!g_services.mergedModel || path.empty() || path.front() == ':' || EndsWithMlt(path))
        return nullptr;
    const auto text = ReadFile(path, mode);
    if (!text)
        return nullptr;
    const auto modelName = FindHeaderAssignment(*text, "modelName");
    if (!modelName || modelName->empty())
        return nullptr;
    // A null result is no error here: Open then goes on to read the same file without a merge.
    if (auto merged = g_services.mergedModel(*text, *modelName))
        return StringStream(std::move(*merged), mode);
    return nullptr;
}

// The packed project and the libraries are asked by name, the disk by diskPath; the two differ
// only when the call comes from OpenModelSourceFor. The result is reset first, so each path that
// finds nothing leaves it null.
void Open(bool packedProject, std::unique_ptr<std::istream>& result, const std::string& name,
          const std::string& diskPath, std::ios_base::openmode mode)
{
    result.reset();
    if (packedProject && g_services.packedFile) {
        if (auto bytes = g_services.packedFile(name)) {
            // A model that inherits from others reads as their merge; any other text, a model that names itself
            // included, reads as it stands, as it does from a disk file.
            const auto modelName = FindHeaderAssignment(*bytes, "modelName");
            // When no merge comes back, the bytes are still whole, because mergedModel only reads
            // them, and they are moved into the stream below.
            if (modelName && !modelName->empty() && g_services.mergedModel)
                if (auto merged = g_services.mergedModel(*bytes, *modelName)) {
                    result = StringStream(std::move(*merged), mode);
                    return;
                }
            result = StringStream(std::move(*bytes), mode);
            return;
        }
    }
    // Tried before the "::" case, so a module whose name was already resolved to a disk path can
    // be merged too. With OpenModelSource such a name still starts with ':' and falls through to
    // moduleFile.
    if (auto inherited = OpenInherited(diskPath, mode)) {
        result = std::move(inherited);
        return;
    }
    // "::" has to be tested before the single ':' below, which it would match as well. The case
    // ends here even without a result, so a module name is never tried on disk or as a built-in
    // text.
    if (name.size() >= 2 && name.compare(0, 2, "::") == 0) {
        if (!g_services.moduleFile)
            return;
        if (auto file = g_services.moduleFile(name))
            result = OpenFile(*file, mode);
        return;
    }
    if (name.empty() || name.front() != ':') {
        result = OpenFile(diskPath, mode);
        return;
    }
    if (g_services.builtinText)
        if (auto text = g_services.builtinText(name))
            result = StringStream(std::move(*text), mode);
}

}  // namespace

// Replaces the whole set; a member left empty in the new set switches off what the old one served.
void SetModelSourceServices(ModelSourceServices services) { g_services = std::move(services); }
const ModelSourceServices& GetModelSourceServices() { return g_services; }

void OpenModelSource(bool packedProject, std::unique_ptr<std::istream>& result, const std::string& name,
                     std::ios_base::openmode mode)
{
    Open(packedProject, result, name, name, mode);
}

void OpenModelSourceFor(bool packedProject, std::unique_ptr<std::istream>& result, const dmsPassport* owner,
                        const std::string& name, std::ios_base::openmode mode)
{
    Open(packedProject, result, name, ResolveReferencedFilePath(owner, name), mode);
}

std::string NormalisedPath(std::string_view path)
{
    std::string text(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    std::string normal = std::filesystem::path(text).lexically_normal().generic_string();
    // The length test keeps the root "/" from becoming an empty path.
    if (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();  // "a/." and "a/b/.." name the folder itself
    return normal;
}

namespace {

namespace fs = std::filesystem;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Returns the empty path so that a caller can log and leave in one statement. The arguments are
// added in the order given, after the message itself.
std::string Fail(int code, std::initializer_list<std::string_view> arguments)
{
    logError(3, code);
    for (const std::string_view argument : arguments)
        addMessageArg(argument);
    return {};
}

// ":" + the normalised rest, or ":" alone for an empty or "." rest (likewise for "::").
std::string LibraryName(std::string_view prefix, std::string_view name)
{
    // The prefix is cut off before normalising, because the colons are no part of the path:
    // ":a/../b" gives ":b", and "::." gives "::". The caller has already checked that the name
    // starts with the prefix.
    const std::string rest = NormalisedPath(name.substr(prefix.size()));
    return std::string(prefix) + (rest.empty() || rest == "." ? std::string() : rest);
}

LibraryEntry FindLibraryEntry(const std::string& name)
{
    return g_services.libraryEntry ? g_services.libraryEntry(name) : LibraryEntry{};
}

LibraryEntry FindBuiltinEntry(const std::string& name)
{
    if (g_services.builtinEntry)
        return g_services.builtinEntry(name);
    LibraryEntry entry;
    // Without builtinEntry a folder can not be told from an unknown name, as builtinText gives
    // none for both.
    entry.found = g_services.builtinText && g_services.builtinText(name).has_value();
    return entry;
}

bool IsAbsolute(const std::string& path) { return fs::path(path).is_absolute(); }

// Puts the relative path beside the file: "m/a.mlr" with "d/x.txt" gives "m/d/x.txt". The joined
// path may still hold ".." elements, so callers that need the normal form normalise it again.
std::string ParentWith(const std::string& path, const std::string& relative)
{
    return (fs::path(NormalisedPath(path)).parent_path() / relative).generic_string();
}

// The "modelName" a backup text records, empty when it records none or can not be read.
std::string ModelNameOfFile(const std::string& path)
{
    if (path.empty() || path.front() == ':')
        return {};
    const auto text = ReadFile(path, std::ios_base::in);
    if (!text)
        return {};
    return FindHeaderAssignment(*text, "modelName").value_or(std::string());
}

// The file name of an enclosing model as it stands in its first parameter, with a packed project's and a
// backup text's recorded model name in its place.
std::optional<std::string> AssemblyFileName(const dmsPassport* model)
{
    // No value means that the model has no file name in text form, which ends the search with a
    // message. An empty name is different: it adds no folder, and the search goes on with the next
    // owner.
    const dmsPassport* file = model->GetParam(0);
    if (!file || file->TypeCode() != typecode::STRING)
        return std::nullopt;
    std::string name = StringTextOf(file);
    std::replace(name.begin(), name.end(), '\\', '/');
    if (StartsWith(name, ":"))
        return name;
    const auto* store = dmsObjectStore::Current();
    // Only the root can stand for the opened project, so the recorded model name replaces a ".mpp"
    // name for that model alone.
    const bool isRoot = store && static_cast<const dmsPassport*>(store->Root()) == model;
    if (EndsWith(name, ".mpp") && isRoot) {
        if (g_services.packedProjectModelName)
            if (auto recorded = g_services.packedProjectModelName(); recorded && StartsWith(*recorded, ":"))
                name = *recorded;
    } else if (const auto* read = dynamic_cast<const assembly*>(model); read && !read->libraryModelName.empty()) {
        // A model read from an instance file holds its typical model's text: its files lie beside that model.
        name = read->libraryModelName;
    } else if (EndsWith(name, ".mlt")) {
        // This calls back into the function that called us, but the search there starts at the
        // owner of this model, so each round begins further out and the recursion ends.
        const std::string path = ResolveReferencedFilePath(model, name);
        name = ModelNameOfFile(path);
        // A typical model named by a relative path lies beside the instance.
        const int kind = ProjectFilePath(name).kind;
        // With the backup at "/p/i.mlt" and the recorded name "t.mlr", the result is "/p/t.mlr".
        // Names of other kinds stay as they were recorded.
        if (!name.empty() && !StartsWith(name, ":") && !IsAbsolute(name) && !path.empty() &&
            (kind == filekind::MLR || kind == filekind::MLT || kind == filekind::MLF))
            name = ParentWith(path, name);
    }
    return name;
}

}  // namespace

// Cases run from the most specific prefix to the plain path, since "::" also matches ":". Each
// failure has its own message number, so the log tells which step refused the name.
std::string ResolveReferencedFilePath(const dmsPassport* object, const std::string& name)
{
    if (!object)
        return Fail(104, {name});
    const std::string objectName = FullDottedName(object);
    if (name.empty())
        return Fail(105, {objectName});

    if (StartsWith(name, "::")) {
        const std::string library = LibraryName("::", name);
        const LibraryEntry entry = FindLibraryEntry(library);
        if (!entry.found)
            return Fail(106, {objectName, library});
        if (entry.isDirectory)
            return Fail(107, {objectName, library});
        if (entry.decodedPath.empty())
            return Fail(108, {library, objectName});
        // The recorded file must be a real path on disk; a built-in name or a relative path is
        // refused.
        if (StartsWith(entry.decodedPath, ":"))
            return Fail(109, {entry.decodedPath, library, objectName});
        const std::string path = NormalisedPath(entry.decodedPath);
        if (IsAbsolute(path))
            return path;
        return Fail(110, {entry.decodedPath, library, objectName});
    }
    if (StartsWith(name, ":")) {
        const std::string library = LibraryName(":", name);
        const LibraryEntry entry = FindBuiltinEntry(library);
        if (!entry.found)
            return Fail(111, {objectName, library});
        if (entry.isDirectory)
            return Fail(112, {objectName, library});
        return library;
    }

    std::string relative = NormalisedPath(name);
    if (IsAbsolute(relative))
        return relative;
    // Each relative model file adds its folder in front and the next owner is asked. With "x.txt"
    // in "sub/in.mlr" inside "/p/main.mlr", relative becomes "sub/x.txt" and the result is
    // "/p/sub/x.txt". The search starts at the owner, so the object's own file name plays no part.
    for (const dmsPassport* model = object->GetOwner(); model; model = model->GetOwner()) {
        if (model->TypeCode() != typecode::ASSEMBLY)
            continue;  // CAD structures and other owners do not count
        const std::string modelName = FullDottedName(model);
        const auto file = AssemblyFileName(model);
        if (!file)
            return Fail(113, {modelName});
        if (StartsWith(*file, "::")) {
            const std::string library = LibraryName("::", *file);
            const LibraryEntry entry = FindLibraryEntry(library);
            if (!entry.found)
                return Fail(114, {modelName, library});
            if (entry.isDirectory)
                return Fail(115, {modelName, library});
            if (entry.decodedPath.empty())
                return Fail(116, {library, modelName});
            if (StartsWith(entry.decodedPath, ":"))
                return Fail(117, {entry.decodedPath, library, modelName});
            const std::string path = ParentWith(entry.decodedPath, relative);
            if (IsAbsolute(path))
                return NormalisedPath(path);
            return Fail(118, {entry.decodedPath, library, modelName});
        }
        // A built-in text has no folder on disk, so a relative name inside it leads nowhere.
        if (StartsWith(*file, ":"))
            return Fail(119, {name, objectName, modelName});
        const std::string path = ParentWith(*file, relative);
        if (IsAbsolute(path))
            return NormalisedPath(path);
        relative = NormalisedPath(path);
    }
    // All owners were asked and the path is still relative.
    return Fail(104, {name});
}
