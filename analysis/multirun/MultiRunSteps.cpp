/*
 * Names and creates the folder and project files in which a series of runs is stored, and switches
 * the source that supplies the file for each run. MakeStepFolder yields a folder not yet on disk,
 * and StepProjectPath then builds one path per step inside it.
 */
#include "analysis/multirun/MultiRunSteps.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/AppPaths.h"
#include "base/PathSettings.h"
#include "base/VisualSettings.h"
#include "model/core/CoreServices.h"
#include "model/sources/ModelSource.h"
#include "project/StepProjectFile.h"

namespace fs = std::filesystem;

namespace multirun {

// The names are texts of the model (8-bit); the system takes its file names.
std::string FreeFolderName(const std::string& base)
{
    std::error_code ec;
    if (!fs::exists(pathFromText(base), ec))
        return base;
    for (std::uint64_t k = 2;; ++k) {
        std::string candidate = base + " (" + std::to_string(k) + ")";
        if (!fs::exists(pathFromText(candidate), ec))
            return candidate;
    }
}

std::string StepProjectName(std::uint64_t step, const std::vector<std::string>& names,
                            const std::vector<double>& values)
{
    std::string name = std::to_string(step) + ".";
    // Pairs are taken up to the end of the shorter list. Step 3 with a = 1.5 and b = 2 gives
    // "3.a=1.500000;b=2.000000.mpp"; without scalars it is "3.mpp".
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        // The longest finite double printed with %f takes 317 characters, a sign and 309 integer
        // digits included, so it fits.
        char number[400];
        std::snprintf(number, sizeof number, "%f", values[i]);
        name += names[i] + "=" + number + ";";
    }
    if (!name.empty() && name.back() == ';')
        name.back() = '.';
    return name + "mpp";
}

std::optional<std::string> MakeStepFolder(const dmsPassport& command)
{
    if (!VisualSettings::instance().write_complex_command)
        return std::nullopt;
    const std::string& root = PathSettings::instance().complex_command_file;
    const std::string base = root.empty() ? ResolveReferencedFilePath(&command, FullDottedName(&command))
                                          : (fs::path(root) / FullDottedName(&command)).string();
    if (base.empty())
        return std::nullopt;
    const std::string folder = FreeFolderName(base);
    std::error_code ec;
    // Missing parent folders are created too, and a failure arrives in the error code instead of
    // as an exception.
    fs::create_directories(pathFromText(folder), ec);
    if (ec)
        return std::nullopt;
    return folder;
}

std::string StepProjectPath(const std::string& folder, std::uint64_t step, const std::vector<std::string>& names,
                            const std::vector<double>& values)
{
    return folder + "/" + StepProjectName(step, names, values);
}

// The previous source is read before the body replaces it. Nested guards must end in reverse
// order, or an outer source would be lost.
StepProjectSourceGuard::StepProjectSourceGuard(std::optional<std::string> (*source)())
    : previous_(CurrentStepProjectFileSource())
{
    SetStepProjectFileSource(source);
}

StepProjectSourceGuard::~StepProjectSourceGuard() { SetStepProjectFileSource(previous_); }

}  // namespace multirun
