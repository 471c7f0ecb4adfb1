#include "model/sources/ModelSource.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "model/core/assembly.h"
#include "model/core/dmsPassport.h"
#include "model/sources/HeaderAssignment.h"

namespace {

ModelSourceServices g_services;

std::unique_ptr<std::istream> StringStream(std::string text, std::ios_base::openmode mode)
{
    auto stream = std::make_unique<std::istringstream>(std::move(text), mode | std::ios_base::in);
    if (!stream->good())
        return nullptr;
    return stream;
}

// A file read whole; in text mode CR LF pairs arrive as LF, as a text-mode read on the home system
// of the files would give them.
std::optional<std::string> ReadFile(const std::string& path, std::ios_base::openmode mode)
{
    std::ifstream in(path, std::ios_base::binary);
    if (!in.good())
        return std::nullopt;
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (in.bad())
        return std::nullopt;
    if (mode & std::ios_base::binary)
        return bytes;
    std::string text;
    text.reserve(bytes.size());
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
    if (!g_services.mergedModel || path.empty() || path.front() == ':' || EndsWithMlt(path))
        return nullptr;
    const auto text = ReadFile(path, mode);
    if (!text)
        return nullptr;
    const auto modelName = FindHeaderAssignment(*text, "modelName");
    if (!modelName || modelName->empty())
        return nullptr;
    if (auto merged = g_services.mergedModel(*text, *modelName))
        return StringStream(std::move(*merged), mode);
    return nullptr;
}

void Open(bool packedProject, std::unique_ptr<std::istream>& result, const std::string& name,
          const std::string& diskPath, std::ios_base::openmode mode)
{
    result.reset();
    if (packedProject && g_services.packedFile) {
        if (auto bytes = g_services.packedFile(name)) {
            const auto modelName = FindHeaderAssignment(*bytes, "modelName");
            if (modelName && !modelName->empty()) {
                if (g_services.mergedModel)
                    if (auto merged = g_services.mergedModel(*bytes, *modelName))
                        result = StringStream(std::move(*merged), mode);
                return;
            }
            result = StringStream(std::move(*bytes), mode);
            return;
        }
    }
    if (auto inherited = OpenInherited(diskPath, mode)) {
        result = std::move(inherited);
        return;
    }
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

std::string ResolveReferencedFilePath(const dmsPassport* owner, const std::string& name)
{
    if (g_services.resolveForOwner)
        return g_services.resolveForOwner(owner, name);
    namespace fs = std::filesystem;
    if (name.empty() || name.front() == ':' || fs::path(name).is_absolute())
        return name;
    // The model file that holds the object: the nearest enclosing model that names a file.
    for (const dmsPassport* o = owner; o; o = o->GetOwner()) {
        const auto* model = dynamic_cast<const assembly*>(o);
        if (!model || model->sourcePath.empty() || model->sourcePath.front() == ':')
            continue;
        const fs::path folder = fs::path(model->sourcePath).parent_path();
        return folder.empty() ? name : (folder / name).string();
    }
    return name;
}
