#include "tire/soil/dmsSoilMechanicalProperties.h"

#include <memory>

#include <fmt/format.h>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/sources/ModelSource.h"
#include "model/values/ModelValues.h"

namespace {

constexpr double kDegree = 0.017453292519943295;

// (30,3) names the template only: the line of the file that did not read, or the key whose value the tables
// cannot use, is said first in a line of its own.
// The file's name is a text of the model (8-bit); the line is UTF-8.
void LogUnreadable(const dmsSoilMechanicalProperties& self, const std::string& where)
{
    const std::string file = toUtf8(self.fileName);
    if (where.empty())
        logUtf8Message("E: " + file + ": файл не найден или не открывается");
    else if (where == "0")
        logUtf8Message("E: " + file + ": файл пуст");
    else
        logUtf8Message("E: " + file + ": " +
                       (where.find_first_not_of("0123456789") == std::string::npos ? "строка " + where
                                                                                   : "недопустимое значение " + where));
    logError(30, 3);
    addMessageArg(FullDottedName(&self));
    addMessageArg(self.fileName);
    addMessageArg(where);
}

}  // namespace

bool ReadSoilPropertyFile(const std::string& fileName, bool packedProject,
                          Mekvora::Soil::SoilMechanicalParameters& parameters, int& failedLine)
{
    failedLine = 0;
    // A name that is a folder, or a file the system cannot read, opens no source: it is a file that does not
    // open.
    std::unique_ptr<std::istream> stream;
    OpenModelSource(packedProject, stream, fileName, std::ios::in | std::ios::binary);
    if (!stream || !*stream) {
        failedLine = -1;
        return false;
    }
    return Mekvora::Soil::ReadSoilPropertyStream(*stream, parameters, failedLine);
}

dmsSoilMechanicalProperties::dmsSoilMechanicalProperties()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::SOIL_MECH_PROPS_T, 1, std::nullopt, nullptr)
{
}

bool dmsSoilMechanicalProperties::Verify()
{
    const std::string text = StringTextOf(GetParam(0));
    fileName = text;
    if (text.empty()) {
        logErrorArg(30, 2, FullDottedName(this));
        return false;
    }
    const ModelManager* manager = CurrentManager();
    const bool packed = manager && manager->IsArchiveMode();
    if (!packed) {
        // A name the project cannot place (a model read from memory) is opened as written.
        std::string resolved = ResolvePath(text);
        if (!resolved.empty())
            fileName = std::move(resolved);
    }
    Mekvora::Soil::SoilMechanicalParameters read = parameters;
    int failedLine = 0;
    if (!ReadSoilPropertyFile(fileName, packed, read, failedLine)) {
        LogUnreadable(*this, failedLine >= 0 ? std::to_string(failedLine) : std::string());
        return false;
    }
    // Values the tables would divide by are refused here, naming the key, rather than giving a run
    // infinite pressures.
    if (const std::string_view bad = Mekvora::Soil::InvalidSoilParameter(read); !bad.empty()) {
        LogUnreadable(*this, std::string(bad));
        return false;
    }
    if (const auto fault = Mekvora::Soil::SoilParameterSignFault(read)) {
        logError(30, 5);
        addMessageArg(FullDottedName(this));
        addMessageArg(std::string(fault->key));
        addMessageArg(fmt::format("{}", fault->value));
        addMessageArg(fromUtf8(fault->rule));
        return false;
    }
    read.phi0 *= kDegree;
    parameters = read;
    return true;
}

bool dmsSoilMechanicalProperties::Fixation()
{
    strength.Set(parameters.rho, parameters.phi0, parameters.c0);
    Mekvora::Soil::BuildSoilTables(parameters, strength, tables);
    return true;
}

void dmsSoilMechanicalProperties::ReleaseFixation() { tables.clear(); }

void dmsSoilMechanicalProperties::GetFileNames(std::vector<std::string>& names) const
{
    names.assign(1, StringTextOf(GetParam(0)));
}

void RegisterSoilTemplates()
{
    SetTemplateConstructor(dmsMethod::SOIL_MECH_PROPS_T,
                           []() -> dmsPassport* { return new dmsSoilMechanicalProperties(); });
}
