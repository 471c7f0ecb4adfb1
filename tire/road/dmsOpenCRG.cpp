// The "openCRG" road object: a road read from an OpenCRG file, sampled at verification and read again
// for each run, whose queries need the data set's contact point.
#include <cmath>
#include <filesystem>
#include <new>
#include <string>

#include "base/AppPaths.h"
#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "mechanics/vocabulary/RoadVocabulary.h"
#include "geometry/construction/Node.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "platform/opencrg/OpenCrg.h"
#include "tire/road/OpenCRG.h"
#include "tire/road/RoadParameters.h"
#include "tire/road/dmsRoad.h"

namespace rg = Mekvora::Road::Geometry;

namespace {
constexpr int kOpenCrgParams = 10;  // node, file name; mu_s, k_r, quality, five display keys
constexpr double kQualityTolerance = 1e-8;

// A data set read from the file that passes the library's check; 0 otherwise (nothing left loaded). The path is a
// text of the model (8-bit); the library opens the system's file name.
int LoadDataSet(const std::string& path)
{
    const int id = crgLoaderReadFile(pathFromText(path).string().c_str());
    if (id == 0)
        return 0;
    if (!crgCheck(id)) {
        crgDataSetRelease(id);
        return 0;
    }
    return id;
}

// What is wrong with a file the road cannot take (the file missing, or the file, the line or, for binary data,
// the byte, and the reader's reason), then the road's own message.
void LogFileFault(const dmsPassport& road, const std::string& path)
{
    const std::string name = FullDottedName(&road);
    std::error_code ec;
    if (!std::filesystem::exists(pathFromText(path), ec)) {
        logUtf8Message("E: В дороге < @1 > не найден CRG-файл @2");
        addMessageArg(name);
        addMessageArg(path);
    } else if (crgLastError().ends_with("not enough memory for the data set")) {
        logUtf8Message("E: В дороге < @1 > не хватило памяти для данных CRG-файла @2");
        addMessageArg(name);
        addMessageArg(path);
    } else {
        logUtf8Message("E: В дороге < @1 > CRG-файл содержит некорректные данные: @2");
        addMessageArg(name);
        addMessageArg(crgLastError().empty() ? path : crgLastError());
    }
    logErrorArg(41, 67, name);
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
    dataSetId = LoadDataSet(filePath);
    if (dataSetId == 0) {
        LogFileFault(*this, filePath);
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
            addMessageArg(crg->sampleFault);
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
    dataSetId = crg ? LoadDataSet(filePath) : 0;
    if (crg && dataSetId == 0) {
        LogFileFault(*this, filePath);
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
