#include "analysis/multirun/MultiRunSteps.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/PathSettings.h"
#include "base/Unit.h"
#include "base/VisualSettings.h"
#include "model/core/CalcStamps.h"
#include "model/core/CoreServices.h"
#include "model/functions/FunctionSupport.h"
#include "model/sources/ModelSource.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"

namespace fs = std::filesystem;

namespace multirun {

std::uint64_t ModelChangeCounter()
{
    const CalcStamps* stamps = CurrentCalcStamps();
    return stamps ? stamps->counters[0] : 0;
}

std::vector<dmsPassport*> ListOf(const dmsPassport* owner, int slot)
{
    std::vector<dmsPassport*> elements;
    functionsupport::SlotListElements(owner, slot, elements);
    for (auto*& e : elements)
        e = e ? e->GetResolvedTarget() : nullptr;
    return elements;
}

dmsScalar* AsScalar(dmsPassport* object) { return object ? dynamic_cast<dmsScalar*>(object) : nullptr; }

std::string EnteredUnitLabel(dmsScalar* scalar)
{
    const auto* number = scalar ? dynamic_cast<const dmsValue*>(scalar->GetParam(0)) : nullptr;
    const std::string text = number ? number->Text() : std::string();
    const auto open = text.find('[');
    return open == std::string::npos ? std::string("[]") : text.substr(open);
}

std::string OutputUnitLabel(dmsPassport* output)
{
    auto* variable = output ? dynamic_cast<dmsBaseVariable*>(output) : nullptr;
    std::string text;
    if (variable)
        formatUnit(variable->VariableUnit(), text);
    const auto first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first);
    return text.empty() ? std::string("[]") : text;
}

std::string FreeFolderName(const std::string& base)
{
    std::error_code ec;
    if (!fs::exists(fs::path(base), ec))
        return base;
    for (std::uint64_t k = 2;; ++k) {
        std::string candidate = base + " (" + std::to_string(k) + ")";
        if (!fs::exists(fs::path(candidate), ec))
            return candidate;
    }
}

std::string StepProjectName(std::uint64_t step, const std::vector<std::string>& names,
                            const std::vector<double>& values)
{
    std::string name = std::to_string(step) + ".";
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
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
    fs::create_directories(fs::path(folder), ec);
    if (ec)
        return std::nullopt;
    return folder;
}

}  // namespace multirun
