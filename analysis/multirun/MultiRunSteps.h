// The folder that keeps the project of every run of a series, and the names of those projects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class dmsPassport;

namespace multirun {

// The first of base, "base (2)", "base (3)", … at which nothing exists on disk.
std::string FreeFolderName(const std::string& base);
// The file name of the project that stores step k (from 1): "k." then "name=%f;" per varied scalar
// with the last ";" replaced by ".", then "mpp".
std::string StepProjectName(std::uint64_t step, const std::vector<std::string>& names,
                            const std::vector<double>& values);
// With "write_complex_command" on, a new folder for the projects of the runs of the command's series:
// named by the command's full dotted name (inside "complex_command_file" when that is set, else beside
// the model), never one that exists already; nothing when the setting is off or the folder cannot be
// made.
std::optional<std::string> MakeStepFolder(const dmsPassport& command);
// The file of step k's project inside the step folder: the folder, "/", then StepProjectName.
std::string StepProjectPath(const std::string& folder, std::uint64_t step, const std::vector<std::string>& names,
                            const std::vector<double>& values);

// While a series writes its runs as projects, the project manager asks the installed source which
// file the run it prepares goes to; the previous source comes back when the guard ends.
class StepProjectSourceGuard {
public:
    explicit StepProjectSourceGuard(std::optional<std::string> (*source)());
    ~StepProjectSourceGuard();
    StepProjectSourceGuard(const StepProjectSourceGuard&) = delete;
    StepProjectSourceGuard& operator=(const StepProjectSourceGuard&) = delete;

private:
    std::optional<std::string> (*previous_)();
};

}  // namespace multirun
