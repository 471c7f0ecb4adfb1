#include "mechanics/sensors/UserLibraryLoader.h"

#include <exception>
#include <filesystem>

#include <boost/dll/shared_library.hpp>

#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "model/core/dmsPassport.h"

class UserLibraryLoader::Library {
public:
    boost::dll::shared_library library;
};

UserLibraryLoader::UserLibraryLoader() = default;

UserLibraryLoader::~UserLibraryLoader() { Unload(); }

namespace {

std::filesystem::path Canonical(const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::path out = std::filesystem::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : out;
}

}  // namespace

bool UserLibraryLoader::IsInside(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    const std::filesystem::path p(path), f(folder);
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty() && std::next(fi) == f.end())
            break;  // a trailing separator of the folder
        if (pi == p.end() || *pi != *fi)
            return false;
    }
    return pi != p.end();
}

std::string UserLibraryLoader::ResolveLibraryPath(const dmsPassport& object, const std::string& library)
{
    if (library.empty())
        return {};
    // Only a path that the project folder makes absolute is taken: a bare name is never looked for in the
    // working folder or the system's folders. The model's paths are 8-bit texts: the system's file names
    // are made from them, and the answer is the model's text again.
    const std::filesystem::path resolved = pathFromText(object.ResolvePath(library));
    if (!resolved.is_absolute())
        return {};
    const std::string path = textFromPath(Canonical(resolved));
    // The model's folder is where a bare name of it resolves to.
    const std::filesystem::path probe = pathFromText(object.ResolvePath("a"));
    const std::string modelFolder = probe.is_absolute() ? textFromPath(Canonical(probe.parent_path())) : std::string();
    const std::string programDir = textFromPath(Canonical(pathFromText(programFolder())));
    if (IsInside(path, modelFolder) || IsInside(path, programDir))
        return path;
    logUtf8Message("E: Модуль < @1 > находится вне папки модели и папки программы и не загружается");
    addMessageArg(library);
    return {};
}

bool UserLibraryLoader::Load(const std::string& path, const std::string& function, const std::string& objectName)
{
    if (Loaded() && path == path_ && function == function_)
        return true;
    Unload();
    auto library = std::make_unique<Library>();
    try {
        // An absolute path: the loader never searches the system's folders for it. The path is the model's
        // 8-bit text; the system takes its file name.
        library->library.load(boost::dll::fs::path(pathFromText(path).string()), boost::dll::load_mode::default_mode);
    } catch (const std::exception&) {
        logErrorArg(5, 51, path);
        return false;
    }
    UserFunction entry = nullptr;
    try {
        if (library->library.has(function))
            entry = library->library.get<std::int32_t(std::int64_t, const double*, std::int64_t, double*)>(function);
    } catch (const std::exception&) {
        entry = nullptr;
    }
    if (!entry) {
        logErrorArgs2(5, 52, path, function);
        library->library.unload();
        return false;
    }
    library_ = std::move(library);
    entry_ = entry;
    path_ = path;
    function_ = function;
    logUtf8Message("I: Объект < @1 >: загружен DLL-модуль < @2 >");
    addMessageArg(objectName);
    addMessageArg(path_);
    return true;
}

void UserLibraryLoader::Unload()
{
    entry_ = nullptr;
    if (library_ && library_->library.is_loaded())
        library_->library.unload();
    library_.reset();
    path_.clear();
    function_.clear();
}
