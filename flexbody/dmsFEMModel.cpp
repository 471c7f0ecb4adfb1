#include "flexbody/dmsFEMModel.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>

#include <fmt/format.h>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "flexbody/FlexDataCheck.h"
#include "flexbody/FlexLoads.h"
#include "flexbody/ModalInvariants.h"
#include "flexbody/dmsFlexBody.h"
#include "flexbody/files/FlexFileReader.h"
#include "model/core/CoreServices.h"
#include "model/sources/ModelSource.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

constexpr int kFileSlot = 0;
constexpr int kMassSlot = 1;
constexpr int kStiffnessSlot = 2;
constexpr int kDampingSlot = 3;

}  // namespace

dmsFEMModel::dmsFEMModel() : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::FEMMODEL_T, 4, std::nullopt, nullptr) {}

dmsFEMModel::~dmsFEMModel()
{
    data_.reset();
    RemoveCopy(unpacked_);
}

void dmsFEMModel::RemoveCopy(std::filesystem::path& copy)
{
    if (copy.empty())
        return;
    std::error_code ec;
    std::filesystem::remove(copy, ec);
    copy.clear();
}

std::filesystem::path dmsFEMModel::SourceFile(const std::string& text, std::filesystem::path& copy) const
{
    const ModelManager* manager = CurrentManager();
    const ModelSourceServices& services = GetModelSourceServices();
    if (!manager || !manager->IsArchiveMode() || !services.packedFile)
        return std::filesystem::path(toUtf8(filePath_));
    const std::optional<std::string> bytes = services.packedFile(text);
    if (!bytes)
        return std::filesystem::path(toUtf8(filePath_));
    // The reader takes a file and maps the tables of a double-precision one: the entry goes to a file of its own
    // that lives as long as the record read from it.
    static std::atomic<unsigned> serial{0};
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec)
        return {};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    copy = folder / fmt::format("mekvora-fe-{:x}-{}-{}.mfb", reinterpret_cast<std::uintptr_t>(this), stamp, ++serial);
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    out.close();
    if (!out) {
        RemoveCopy(copy);
        return {};
    }
    return copy;
}

bool dmsFEMModel::LoadFile()
{
    try {
        return ReadFile();
    } catch (const std::bad_alloc&) {
        logUtf8Message("E: Для шаблона КЭ-модели упругого тела < @1 > не хватило памяти (файл @2)");
        addMessageArg(FullDottedName(this));
        addMessageArg(filePath_);
        return false;
    }
}

bool dmsFEMModel::ReadFile()
{
    auto fresh = std::make_unique<AtomFlexData>();
    FlexFileReader reader;
    std::filesystem::path copy;
    const std::filesystem::path source = SourceFile(fileText_, copy);
    // A copy that gives no record goes at once; one that does lives with the record.
    struct CopyGuard {
        std::filesystem::path& copy;
        ~CopyGuard() { RemoveCopy(copy); }
    } guard{copy};
    const bool read = !source.empty() && reader.Read(*fresh, source, 2);
    if (!read || (reader.version != 12 && reader.version != 13)) {
        logError(40, 6);
        addMessageArg(filePath_);
        if (!reader.error.empty())
            logUtf8Message("E: " + reader.error);
        return false;
    }
    // The tables of pairs of modes grow with the square of the modes selected: their size first.
    if (const double bytes = Mekvora::FlexBody::ModalTableBytes(*fresh), limit = tableMemoryLimitBytes();
        !(bytes <= limit)) {
        logUtf8Message("E: Таблицы инвариантов шаблона КЭ-модели упругого тела < @1 > (мод: @2) заняли бы @3 МБ "
                       "памяти, больше допустимых @4 МБ (настройка расчёта table_memory_limit_MB)");
        addMessageArg(FullDottedName(this));
        addMessageArg(std::to_string(fresh->selectedModes.size()));
        addMessageArg(fmt::format("{:.0f}", bytes / 1e6));
        addMessageArg(fmt::format("{:.0f}", limit / 1e6));
        return false;
    }
    if (!CheckData(*fresh))
        return false;
    if (reader.version == 12)
        Mekvora::FlexBody::MFBPostReader<12>()(*fresh);
    else
        Mekvora::FlexBody::MFBPostReader<13>()(*fresh);
    if (const auto rigid = Mekvora::FlexBody::FindRigidModeFault(*fresh)) {
        ReportFault(*rigid);
        return false;
    }
    data_ = std::move(fresh);
    checked_ = data_.get();
    RemoveCopy(unpacked_);
    unpacked_ = std::move(copy);
    copy.clear();
    return true;
}

bool dmsFEMModel::CheckData(const AtomFlexData& data) const
{
    const auto fault = Mekvora::FlexBody::FindFlexDataFault(data);
    if (!fault)
        return true;
    ReportFault(*fault);
    return false;
}

void dmsFEMModel::ReportFault(const Mekvora::FlexBody::FlexDataFault& fault) const
{
    logError(17, 24);
    addMessageArg(FullDottedName(this));
    addMessageArg(fromUtf8(fault.quantity));
    addMessageArg(fmt::format("{}", fault.value));
    addMessageArg(fromUtf8(fault.rule));
}

bool dmsFEMModel::CheckData()
{
    if (!data_)
        return false;
    if (checked_ == data_.get())
        return true;
    if (!CheckData(*data_))
        return false;
    checked_ = data_.get();
    return true;
}

bool dmsFEMModel::ReadCoefficient(int slot, double& target)
{
    dmsPassport* p = GetParam(slot);
    if (!p || (p->IsInternal() && p->IsUnnamed())) {
        target = 1.0;
        return true;
    }
    dmsBaseVariable* scalar = AsVariable(p);
    if (!scalar)
        return false;
    if (!scalar->VariableUnit().isDimensionless()) {
        logError(17, 6);
        addMessageArg(FullDottedName(this));
        return false;
    }
    double value = 0;
    if (!scalar->Value(value))
        return false;
    if (value < -1e-8) {
        logError(17, 7);
        addMessageArg(FullDottedName(this));
        return false;
    }
    target = value;
    return true;
}

bool dmsFEMModel::Verify()
{
    const std::string remembered = filePath_;
    const std::string text = StringTextOf(GetParam(kFileSlot));
    fileText_ = text;
    const std::string path = text.empty() ? std::string() : ResolvePath(text);
    if (path != remembered && !remembered.empty() && HasUsers()) {
        logError(17, 19);
        return false;
    }
    // A template without a file has no body to give: said, naming the template, rather than a check that
    // fails without a word. A record adopted by a template that names no file (the import wizard's) stays.
    if (path.empty() && (!data_ || !remembered.empty())) {
        filePath_.clear();
        logUtf8Message("E: В шаблоне КЭ-модели упругого тела < @1 > не задан файл расчетной модели");
        addMessageArg(FullDottedName(this));
        return false;
    }
    if (path != remembered) {
        filePath_ = path;
        if (!LoadFile()) {
            filePath_.clear();
            return false;
        }
    } else if (!CheckData()) {
        return false;
    }
    if (auto* flag = dynamic_cast<dmsFlagHolder*>(GetParam(kMassSlot))) {
        switch (flag->FlagValue()) {
        case dmsFlag::flagMass_constant: massDependence_ = 0; break;
        case dmsFlag::flagMass_linear: massDependence_ = 1; break;
        case dmsFlag::flagMass_quadratic: massDependence_ = 2; break;
        default: break;
        }
    }
    double stiffness = 1.0, damping = 1.0;
    if (!ReadCoefficient(kStiffnessSlot, stiffness) || !ReadCoefficient(kDampingSlot, damping))
        return false;
    relativeStiffness_ = stiffness;
    relativeDamping_ = damping;
    // A body of zero stiffness has no elastic modes to run: the check fails, not the run.
    if (stiffness == 0.0) {
        logError(17, 20);
        addMessageArg(FullDottedName(this));
        return false;
    }
    return true;
}

void dmsFEMModel::PrepareModalData()
{
    if (data_)
        Mekvora::FlexBody::PrepareModalData(*data_, massDependence_, relativeStiffness_, relativeDamping_);
}

bool dmsFEMModel::Fixation()
{
    PrepareModalData();
    return true;
}

void dmsFEMModel::GetFileNames(std::vector<std::string>& names) const
{
    names.clear();
    names.push_back(StringTextOf(GetParam(kFileSlot)));
}

void InstallFlexibleBodyTemplates()
{
    SetTemplateConstructor(dmsMethod::FEMMODEL_T, []() -> dmsPassport* { return new dmsFEMModel(); });
    InstallFlexibleBodyObjects();
    InstallFlexibleBodyLoads();
}
