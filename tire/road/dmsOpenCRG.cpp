// The "openCRG" road object: a road read from an OpenCRG file, sampled at verification and read again
// for each run, whose queries need the data set's contact point.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/AppPaths.h"
#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "mechanics/vocabulary/RoadVocabulary.h"
#include "geometry/construction/Node.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/sources/ModelSource.h"
#include "model/values/ModelValues.h"
#include "platform/opencrg/OpenCrg.h"
#include "tire/road/OpenCRG.h"
#include "tire/road/RoadParameters.h"
#include "tire/road/dmsRoad.h"

namespace rg = Mekvora::Road::Geometry;

namespace {
constexpr int kOpenCrgParams = 10;  // node, file name; mu_s, k_r, quality, five display keys
constexpr double kQualityTolerance = 1e-8;

// The file a data set is read from. In a packed project (a results file, a packed copy of the model) the road
// file is the archive's entry under the name the model gives, which the reader, taking files, reads from a copy
// of its own that lives as long as this; otherwise the file on disk.
class CrgSource {
public:
    CrgSource(const std::string& text, const std::string& resolved) : path_(resolved), shown_(resolved)
    {
        const ModelManager* manager = CurrentManager();
        const ModelSourceServices& services = GetModelSourceServices();
        if (!manager || !manager->IsArchiveMode() || !services.packedFile || text.empty())
            return;
        const std::optional<std::string> bytes = services.packedFile(text);
        if (!bytes)
            return;
        packed_ = true;
        shown_ = text;
        static std::atomic<unsigned> serial{0};
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
        copyFault_ = "the archive's entry " + text + " could not be copied to a file of its own";
        if (ec)
            return;
        copy_ = folder / fmt::format("mekvora-crg-{:x}-{}-{}.crg", reinterpret_cast<std::uintptr_t>(this),
                                     std::chrono::steady_clock::now().time_since_epoch().count(), ++serial);
        std::ofstream out(copy_, std::ios::binary | std::ios::trunc);
        out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
        out.close();
        if (!out) {
            Remove();
            return;
        }
        path_ = copy_.string();
        copyFault_.clear();
    }
    ~CrgSource() { Remove(); }
    CrgSource(const CrgSource&) = delete;
    CrgSource& operator=(const CrgSource&) = delete;

    // A data set read from the source that passes the library's check; 0 otherwise (nothing left loaded).
    int Load() const
    {
        if (packed_ && copy_.empty())
            return 0;
        // The path of a disk file is a text of the model (8-bit); the library opens the system's file name.
        const std::string name = packed_ ? path_ : pathFromText(path_).string();
        const int id = crgLoaderReadFile(name.c_str());
        if (id == 0)
            return 0;
        if (!crgCheck(id)) {
            crgDataSetRelease(id);
            return 0;
        }
        return id;
    }
    bool Exists() const
    {
        std::error_code ec;
        return packed_ || std::filesystem::exists(pathFromText(path_), ec);
    }
    // A text of the reader with the copy's path given as the name the model gives.
    std::string Shown(std::string text) const
    {
        if (!packed_ || copy_.empty())
            return text;
        const std::string copy = copy_.string();
        for (std::size_t at = text.find(copy); at != std::string::npos; at = text.find(copy, at + shown_.size()))
            text.replace(at, copy.size(), shown_);
        return text;
    }
    const std::string& ShownPath() const { return shown_; }
    // Why an entry of the archive could not be read at all; empty when it could.
    const std::string& CopyFault() const { return copyFault_; }

private:
    void Remove()
    {
        if (copy_.empty())
            return;
        std::error_code ec;
        std::filesystem::remove(copy_, ec);
        copy_.clear();
    }

    std::string path_, shown_, copyFault_;
    std::filesystem::path copy_;
    bool packed_ = false;
};

// What is wrong with a file the road cannot take (the file missing, or the file, the line or, for binary data,
// the byte, and the reader's reason), then the road's own message.
void LogFileFault(const dmsPassport& road, const CrgSource& source)
{
    const std::string name = FullDottedName(&road);
    if (!source.Exists()) {
        logUtf8Message("E: В дороге < @1 > не найден CRG-файл @2");
        addMessageArg(name);
        addMessageArg(source.ShownPath());
    } else if (crgLastError().ends_with("not enough memory for the data set")) {
        logUtf8Message("E: В дороге < @1 > не хватило памяти для данных CRG-файла @2");
        addMessageArg(name);
        addMessageArg(source.ShownPath());
    } else {
        logUtf8Message("E: В дороге < @1 > CRG-файл содержит некорректные данные: @2");
        addMessageArg(name);
        addMessageArg(!source.CopyFault().empty() ? source.CopyFault()
                      : crgLastError().empty()    ? source.ShownPath()
                                                  : source.Shown(crgLastError()));
    }
    logErrorArg(41, 67, name);
}

// The file name as the model writes it: parameter 1's text.
std::string FileText(const dmsPassport& road)
{
    auto* name = road.GetParam(1) ? dynamic_cast<const dmsString*>(road.GetParam(1)->GetTarget()) : nullptr;
    return name ? name->Text() : std::string();
}
}  // namespace

dmsOpenCRG::dmsOpenCRG() : dmsSimpleRoad(methodcode::ROAD_CRG, kOpenCrgParams) {}

dmsOpenCRG::~dmsOpenCRG() { ReleaseDataSet(); }

void dmsOpenCRG::ReleaseDataSet()
{
    if (auto* crg = dynamic_cast<rg::OpenCRG*>(geometry.get()))
        crg->Detach();
    if (dataSetId > 0) {
        crgContactPointDeleteAll(dataSetId);
        crgDataSetRelease(dataSetId);
    }
    dataSetId = 0;
}

void dmsOpenCRG::GetFileNames(std::vector<std::string>& names) const
{
    names.clear();
    if (auto* name = GetParam(1) ? dynamic_cast<const dmsString*>(GetParam(1)->GetTarget()) : nullptr)
        names.push_back(name->Text());
}

bool dmsOpenCRG::Verify()
{
    if (!dmsImage::Verify())
        return false;
    dmsNode* node = BaseNode();
    auto* name = GetParam(1) ? dynamic_cast<dmsString*>(GetParam(1)->GetTarget()) : nullptr;
    if (!node || !name) {
        logErrorArg(41, 67, FullDottedName(this));
        return false;
    }
    // A data set of a run still loaded is released first: verification works on a fresh one.
    ReleaseDataSet();
    filePath = ResolvePath(name->Text());
    const CrgSource source(name->Text(), filePath);
    dataSetId = source.Load();
    if (dataSetId == 0) {
        LogFileFault(*this, source);
        return false;
    }
    if (!RoadParameters::CheckScalars(*this, {{2, &frictionCoefficient, RoadParameters::kNumber},
                                              {3, &staticFrictionFactor, RoadParameters::kNumber},
                                              {4, &quality, RoadParameters::kNumber}})) {
        ReleaseDataSet();
        return false;
    }
    if (quality - kQualityTolerance > 1.0) {
        logErrorArg(42, 1, FullDottedName(this));
        ReleaseDataSet();
        return false;
    }
    if (!node->BringUpToDate()) {
        ReleaseDataSet();
        return false;
    }
    // The size first: a grid too large for the memory is refused before any of it is taken.
    if (const double bytes = rg::OpenCRG::BuildBytes(dataSetId, quality), limit = tableMemoryLimitBytes();
        !(bytes <= limit)) {
        logUtf8Message("E: Дорога < @1 > из CRG-файла заняла бы @2 МБ памяти, больше допустимых @3 МБ "
                       "(настройка расчёта table_memory_limit_MB)");
        addMessageArg(FullDottedName(this));
        addMessageArg(std::to_string(std::llround(bytes / 1e6)));
        addMessageArg(std::to_string(std::llround(limit / 1e6)));
        ReleaseDataSet();
        logErrorArg(41, 67, FullDottedName(this));
        return false;
    }
    // The drawing mesh is filled into a copy, so that a failed build leaves the road as it was.
    Mekvora::Road::Visualization::VisualizationData mesh;
    auto crg = std::make_shared<rg::OpenCRG>(&node->m_LSK_in_SKP, dataSetId, &mesh, quality);
    bool built = false;
    try {
        built = crg->Build();
    } catch (const std::bad_alloc&) {
        logUtf8Message("E: Для дороги < @1 > из CRG-файла не хватило памяти");
        addMessageArg(FullDottedName(this));
    }
    // The samples are all the geometry keeps: the data set goes until a run reads the file again.
    ReleaseDataSet();
    if (!built) {
        // A file read whole whose road has no point somewhere (heights kept NaN by its GRID_NAN_MODE) says
        // where.
        if (!crg->sampleFault.empty()) {
            logUtf8Message("E: В дороге < @1 > CRG-файл содержит некорректные данные: @2");
            addMessageArg(FullDottedName(this));
            addMessageArg(source.Shown(crg->sampleFault));
        }
        logErrorArg(41, 67, FullDottedName(this));
        return false;
    }
    crg->drawing = this;
    static_cast<Mekvora::Road::Visualization::VisualizationData&>(*this) = std::move(mesh);
    geometry = std::move(crg);
    CollectBody();
    RefreshRoadDrawing();
    return true;
}

bool dmsOpenCRG::Fixation()
{
    auto* crg = dynamic_cast<rg::OpenCRG*>(geometry.get());
    ReleaseDataSet();
    const CrgSource source(FileText(*this), filePath);
    dataSetId = crg ? source.Load() : 0;
    if (crg && dataSetId == 0) {
        LogFileFault(*this, source);
        return false;
    }
    const int contactPoint = dataSetId > 0 ? crgContactPointCreate(dataSetId) : -1;
    if (contactPoint == -1) {
        ReleaseDataSet();
        logErrorArg(41, 67, FullDottedName(this));
        return false;
    }
    crg->Attach(dataSetId, contactPoint);
    return dmsSimpleRoad::Fixation();
}

void dmsOpenCRG::ReleaseFixation() { ReleaseDataSet(); }

void RegisterOpenCrgRoad()
{
    SetRoadConstructor(typecode::ROAD, methodcode::ROAD_CRG, []() -> dmsPassport* { return new dmsOpenCRG(); });
}
