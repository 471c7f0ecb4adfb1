#include "project/PathText.h"

#include "base/AppPaths.h"

namespace projectstorage {

std::filesystem::path AnsiToPath(const std::string& text) { return pathFromText(text); }

std::string PathToAnsi(const std::filesystem::path& path) { return textFromPath(path); }

}  // namespace projectstorage
