#include "tire/soil/dmsSoil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include <fmt/format.h>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/Node.h"
#include "mechanics/vocabulary/RoadVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "tire/GroundObjects.h"
#include "tire/road/RoadParameters.h"
#include "tire/soil/dmsSoilMechanicalProperties.h"

namespace sg = Mekvora::Soil::Geometry;
namespace sv = Mekvora::Soil::Visualization;

namespace {

constexpr int kPlaneParams = 13;         // node, length, width, template; nine keys
constexpr int kMicroProfileParams = 14;  // node, length, width, function, template; nine keys
constexpr int kComplexParams = 1;
constexpr double kTolerance = 1e-8;

// Sizes of the run-state record.
constexpr std::size_t kCountBytes = 4;
constexpr std::size_t kPointBytes = 4 + 8 + 1;
constexpr std::size_t kContactBytes = 4 * 8;

template <class T>
void Append(std::vector<std::uint8_t>& buffer, const T& value)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    buffer.insert(buffer.end(), bytes, bytes + sizeof(T));
}

template <class T>
T ReadAt(const std::vector<std::uint8_t>& buffer, std::size_t at)
{
    T value;
    std::memcpy(&value, buffer.data() + at, sizeof(T));
    return value;
}

}  // namespace

// ---- dmsBaseSoil, dmsSoil ----

dmsBaseSoil::dmsBaseSoil(int methodCode, int paramCount)
    : dmsImage(typecode::SOIL, methodCode, paramCount, std::nullopt, nullptr)
{
}

bool dmsSoil::Update() { return groundobjects::UpdateDrawn(*this); }

void dmsSoil::RefreshSoilDrawing() { groundobjects::RedrawKeepingHighlight(*this); }

const Mekvora::Soil::SoilModel* dmsSoil::ContactSoil() const
{
    for (const dmsSimpleSoil* soil : simpleSoils)
        if (soil->ComputationalSoil().geometry)
            return &soil->ComputationalSoil();
    return nullptr;
}

std::vector<const Mekvora::Soil::SoilModel*> dmsSoil::ContactSoils() const
{
    std::vector<const Mekvora::Soil::SoilModel*> soils;
    for (const dmsSimpleSoil* soil : simpleSoils)
        if (soil->ComputationalSoil().geometry)
            soils.push_back(&soil->ComputationalSoil());
    return soils;
}

std::vector<dmsPassport*> dmsSoil::ContactSoilBodies() const
{
    std::vector<dmsPassport*> carriers;
    for (const dmsSimpleSoil* soil : simpleSoils) {
        if (!soil->ComputationalSoil().geometry)
            continue;
        dmsNode* node = soil->BaseNode();
        carriers.push_back(node ? node->body : nullptr);
    }
    return carriers;
}

// ---- dmsSimpleSoil ----

dmsSimpleSoil::dmsSimpleSoil(int methodCode, int paramCount) : dmsSoil(methodCode, paramCount)
{
    simpleSoils.push_back(this);
}

dmsNode* dmsSimpleSoil::BaseNode() const
{
    dmsPassport* node = GetParam(0);
    return node ? dynamic_cast<dmsNode*>(node->GetTarget()) : nullptr;
}

void dmsSimpleSoil::CollectBody()
{
    bodies.clear();
    if (dmsNode* node = BaseNode(); node && node->body)
        bodies.push_back(node->body);
}

bool dmsSimpleSoil::BindTemplate(int slot)
{
    dmsPassport* given = GetParam(slot);
    properties = given ? dynamic_cast<dmsSoilMechanicalProperties*>(given->GetTarget()) : nullptr;
    if (properties)
        return true;
    logErrorArg(42, 5, FullDottedName(this));
    return false;
}

bool dmsSimpleSoil::CopyTemplate()
{
    if (!properties) {
        logErrorArg(42, 5, FullDottedName(this));
        return false;
    }
    Mekvora::Soil::Soil& soil = Computational();
    soil.tables = properties->tables;
    soil.parameters = properties->parameters;
    soil.strength = properties->strength;
    return true;
}

bool dmsSimpleSoil::CheckStepLimit(double limit)
{
    if (!(gridStep - kTolerance > limit))
        return true;
    char text[64];
    std::snprintf(text, sizeof text, "%f", limit);
    logErrorArgs2(42, 0, FullDottedName(this), text);
    return false;
}

bool dmsSimpleSoil::CheckQuality()
{
    if (!(quality - kTolerance > 1.0))
        return true;
    logErrorArg(42, 1, FullDottedName(this));
    return false;
}

bool dmsSimpleSoil::CheckGridMemory(double bytes)
{
    const double limit = tableMemoryLimitBytes();
    if (bytes <= limit)
        return true;
    logUtf8Message("E: Сетка грунта < @1 > заняла бы @2 МБ памяти, больше допустимых @3 МБ "
                   "(настройка расчёта table_memory_limit_MB)");
    addMessageArg(FullDottedName(this));
    addMessageArg(std::isfinite(bytes) ? fmt::format("{:.0f}", bytes / 1e6) : std::string("inf"));
    addMessageArg(fmt::format("{:.0f}", limit / 1e6));
    return false;
}

bool dmsSimpleSoil::GuardedBuild(const std::function<bool()>& build)
{
    try {
        return build();
    } catch (const std::bad_alloc&) {
        logUtf8Message("E: Для сетки грунта < @1 > не хватило памяти");
        addMessageArg(FullDottedName(this));
        return false;
    }
}

std::string dmsSimpleSoil::RectangleKey(char kind, const dmsNode* node) const
{
    if (!node)
        return {};
    const auto* rectangle = dynamic_cast<const Mekvora::Soil::MekvoraSoil*>(this);
    if (!rectangle)
        return {};
    std::string key;
    key.reserve(64);
    key += kind;
    groundobjects::PutKey(key, rectangle->length);
    groundobjects::PutKey(key, rectangle->width);
    groundobjects::PutKey(key, gridStep);
    groundobjects::PutKey(key, DrawingStep());
    groundobjects::PutKey(key, node);
    groundobjects::PutKey(key, &node->m_LSK_in_SKP);
    return key;
}

bool dmsSimpleSoil::KeepBuilt(const std::string& key)
{
    Mekvora::Soil::Soil& soil = Computational();
    if (key.empty() || !soil.geometry || !visualization || key != built_.key ||
        built_.geometry.lock() != soil.geometry || built_.drawing.lock() != visualization)
        return false;
    // A new build would give fresh points, and a drawing placed where the node stands now.
    soil.RenewPoints();
    PublishDrawingHeights();
    visualization->UpdateWorldPositions();
    return true;
}

void dmsSimpleSoil::RememberBuilt(std::string key)
{
    ++geometryBuilds;
    if (key.empty()) {
        built_ = {};
        return;
    }
    built_ = {Computational().geometry, visualization, std::move(key)};
}

template <class Grid>
bool dmsSimpleSoil::TakeGrid(std::shared_ptr<Grid> built, double length, double width, double baseHeight,
                             std::string key)
{
    if (!CheckQuality())
        return false;
    auto drawing =
        std::make_shared<sv::RectangularSoil>(built->frame, DrawingStep(), length, width, built->axisX, built->axisY);
    drawing->baseHeight = baseHeight;
    if (!drawing->Build(built->elements, built->points)) {
        logErrorArg(42, 2, FullDottedName(this));
        return false;
    }
    Computational().geometry = std::move(built);
    visualization = std::move(drawing);
    RememberBuilt(std::move(key));
    PublishDrawingHeights();
    return true;
}

void dmsSimpleSoil::MarkPointsChanged()
{
    if (const auto& geometry = Computational().geometry)
        geometry->asBuilt = false;
}

bool dmsSimpleSoil::Fixation()
{
    MarkPointsChanged();
    // A run starts on the undeformed soil, also when the results window has shown a frame of the last run since
    // its release and left the soil as it stood then.
    Computational().ResetPoints();
    PublishDrawingHeights();
    if (!bodies.empty())
        return true;
    logErrorArg(42, 7, FullDottedName(this));
    return false;
}

void dmsSimpleSoil::ReleaseFixation()
{
    MarkPointsChanged();
    Computational().ResetPoints();
    PublishDrawingHeights();
}

void dmsSimpleSoil::PublishDrawingHeights() const
{
    const auto& geometry = ComputationalSoil().geometry;
    if (visualization && visualization->snapshot && geometry && geometry->frame)
        visualization->snapshot->Publish(geometry->points, *geometry->frame);
}

void dmsSimpleSoil::SaveState(std::vector<std::uint8_t>& buffer) const
{
    const auto& geometry = ComputationalSoil().geometry;
    std::int32_t count = 0;
    if (geometry)
        for (const auto& point : geometry->points)
            count += point->touched ? 1 : 0;
    Append(buffer, count);
    if (geometry) {
        for (std::size_t k = 0; k < geometry->points.size(); ++k) {
            const sg::SoilSurfacePoint& p = *geometry->points[k];
            if (!p.touched)
                continue;
            Append(buffer, static_cast<std::int32_t>(k));
            Append(buffer, p.position.z);
            Append(buffer, static_cast<std::uint8_t>(p.inContact ? 1 : 0));
            if (p.inContact) {
                Append(buffer, p.committedPlasticSinkage);
                Append(buffer, p.committedSlipSinkage);
                Append(buffer, p.committedPlasticShear);
                Append(buffer, p.committedShearStress);
            }
        }
    }
    // Frames are saved at output steps: the drawing shows the soil as it stands there.
    PublishDrawingHeights();
}

void dmsSimpleSoil::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    MarkPointsChanged();
    const auto& geometry = Computational().geometry;
    const std::size_t pointCount = geometry ? geometry->points.size() : 0;
    // The whole record is checked before any point changes, so a frame that does not belong to this
    // soil (another grid, a cut or corrupted record) leaves the soil as it was.
    if (offset > buffer.size() || buffer.size() - offset < kCountBytes)
        throw std::runtime_error("soil state record too short");
    const auto count = ReadAt<std::int32_t>(buffer, offset);
    if (count < 0 || static_cast<std::size_t>(count) > pointCount)
        throw std::runtime_error("soil state record holds more points than the soil");
    std::size_t at = offset + kCountBytes;
    for (std::int32_t n = 0; n < count; ++n) {
        if (buffer.size() - at < kPointBytes)
            throw std::runtime_error("soil state record too short");
        const auto index = ReadAt<std::int32_t>(buffer, at);
        if (index < 0 || static_cast<std::size_t>(index) >= pointCount)
            throw std::runtime_error("soil state record names a point the soil does not have");
        const bool inContact = buffer[at + 12] != 0;
        at += kPointBytes;
        if (inContact) {
            if (buffer.size() - at < kContactBytes)
                throw std::runtime_error("soil state record too short");
            at += kContactBytes;
        }
    }
    for (std::size_t k = 0; k < pointCount; ++k)
        geometry->points[k]->position.z = geometry->points[k]->initialPosition.z;
    at = offset + kCountBytes;
    for (std::int32_t n = 0; n < count; ++n) {
        sg::SoilSurfacePoint& p = *geometry->points[static_cast<std::size_t>(ReadAt<std::int32_t>(buffer, at))];
        p.position.z = ReadAt<double>(buffer, at + 4);
        p.inContact = buffer[at + 12] != 0;
        // A restored point counts as pressed, so that the next frame saved keeps it.
        p.touched = true;
        at += kPointBytes;
        if (p.inContact) {
            p.committedPlasticSinkage = ReadAt<double>(buffer, at);
            p.committedSlipSinkage = ReadAt<double>(buffer, at + 8);
            p.committedPlasticShear = ReadAt<double>(buffer, at + 16);
            p.committedShearStress = ReadAt<double>(buffer, at + 24);
            p.committedShearDisplacement = p.committedPlasticShear;
            at += kContactBytes;
        }
    }
    offset = at;
    PublishDrawingHeights();
}

// ---- dmsPlaneSoil ----

dmsPlaneSoil::dmsPlaneSoil() : dmsSimpleSoil(methodcode::SOIL_PLANE, kPlaneParams) {}

bool dmsPlaneSoil::Verify()
{
    return GuardedBuild([this] { return VerifyAndBuild(); });
}

bool dmsPlaneSoil::VerifyAndBuild()
{
    if (!dmsImage::Verify())
        return false;
    dmsNode* node = nullptr;
    if (!RoadParameters::ReadRectangle(*this, node))
        return false;
    if (!BindTemplate(3))
        return false;
    gridStep = 0.02;
    quality = 0.5;
    if (!RoadParameters::CheckScalars(*this, {{1, &length, RoadParameters::kLength},
                                              {2, &width, RoadParameters::kLength},
                                              {4, &gridStep, RoadParameters::kLength},
                                              {5, &frictionCoefficient, RoadParameters::kNumber},
                                              {6, &staticFrictionFactor, RoadParameters::kNumber},
                                              {7, &quality, RoadParameters::kNumber}}))
        return false;
    if (!CheckStepLimit(0.05 * std::min(length, width)))
        return false;
    if (!CheckGridMemory(sg::RectangularSoilGeometry::BuildBytes(length, width, gridStep) +
                         sv::RectangularSoil::BuildBytes(length, width, DrawingStep())))
        return false;
    if (!node->BringUpToDate())
        return false;
    std::string key = RectangleKey('P', node);
    if (KeepBuilt(key)) {
        if (!CheckQuality())
            return false;
    } else {
        auto built = std::make_shared<sg::PlaneSoil>(&node->m_LSK_in_SKP, gridStep, length, width);
        if (!built->Build()) {
            logErrorArg(42, 2, FullDottedName(this));
            return false;
        }
        if (!TakeGrid(built, length, width, 0.0, std::move(key)))
            return false;
    }
    geometryReady = true;
    CollectBody();
    RefreshSoilDrawing();
    return true;
}

bool dmsPlaneSoil::Fixation() { return CopyTemplate() && dmsSimpleSoil::Fixation(); }

// ---- dmsMicroProfileSoil ----

dmsMicroProfileSoil::dmsMicroProfileSoil()
    : dmsSimpleSoil(methodcode::SOIL_MICROPROFILE, kMicroProfileParams),
      profile(this, RoadParameters::LengthUnit(), RoadParameters::LengthUnit(), {})
{
}

std::function<std::optional<double>(double, double)> dmsMicroProfileSoil::make_base_function() const
{
    return [this](double x, double y) -> std::optional<double> {
        double value = 0.0;
        if (!profile.Value(value, x, y))
            return std::nullopt;
        return value;
    };
}

bool dmsMicroProfileSoil::Verify()
{
    return GuardedBuild([this] { return VerifyAndBuild(); });
}

bool dmsMicroProfileSoil::VerifyAndBuild()
{
    if (!dmsImage::Verify())
        return false;
    dmsNode* node = nullptr;
    if (!RoadParameters::ReadRectangle(*this, node))
        return false;
    if (!BindTemplate(4))
        return false;
    gridStep = 0.02;
    quality = 0.5;
    if (!RoadParameters::CheckScalars(*this, {{1, &length, RoadParameters::kLength},
                                              {2, &width, RoadParameters::kLength},
                                              {5, &gridStep, RoadParameters::kLength},
                                              {6, &frictionCoefficient, RoadParameters::kNumber},
                                              {7, &staticFrictionFactor, RoadParameters::kNumber},
                                              {8, &quality, RoadParameters::kNumber}}))
        return false;
    if (!CheckStepLimit(0.05 * std::min(length, width)))
        return false;
    if (!CheckGridMemory(sg::RectangularSoilGeometry::BuildBytes(length, width, gridStep) +
                         sv::RectangularSoil::BuildBytes(length, width, DrawingStep())))
        return false;
    const Unit metre = RoadParameters::LengthUnit();
    profile = ValueSource(this, metre, metre, {metre, metre});
    profile.Assign(GetParam(3));
    if (!profile.Verify())
        return false;
    if (!node->BringUpToDate())
        return false;
    std::string key = SamplingKey(node);
    if (KeepBuilt(key)) {
        if (!CheckQuality())
            return false;
    } else {
        auto built =
            std::make_shared<sg::MicroProfileSoil>(&node->m_LSK_in_SKP, gridStep, length, width, make_base_function());
        const bool ok = built->Build();
        built->profile = nullptr;  // it refers to this object: used only while building
        if (!ok) {
            logErrorArg(42, 2, FullDottedName(this));
            return false;
        }
        if (!TakeGrid(built, length, width, built->minHeight, std::move(key)))
            return false;
    }
    geometryReady = true;
    CollectBody();
    RefreshSoilDrawing();
    return true;
}

std::string dmsMicroProfileSoil::SamplingKey(const dmsNode* node) const
{
    dmsPassport* provider = profile.Object();
    if (!provider || profile.Kind() == typecode::SENSOR)
        return {};
    std::string key = RectangleKey('M', node);
    if (key.empty())
        return {};
    groundobjects::PutKey(key, profile.Kind());
    if (!groundobjects::PutProfileInputKey(key, provider))
        return {};
    return key;
}

bool dmsMicroProfileSoil::Fixation() { return CopyTemplate() && dmsSimpleSoil::Fixation(); }

// ---- dmsComplexSoil ----

dmsComplexSoil::dmsComplexSoil() : dmsSoil(methodcode::SOIL_COMPLEX, kComplexParams) {}

bool dmsComplexSoil::Verify()
{
    if (!dmsImage::Verify())
        return false;
    // An empty list gives the force elements nothing to stand on: refused as a soil whose geometry
    // could not be made.
    if (!groundobjects::ReadListed(this, GetParam(0), typecode::SOIL, 42, 2, soilList, soils))
        return false;
    CollectSimpleSoils();
    bodies = groundobjects::CarryingBodies(simpleSoils);
    RefreshSoilDrawing();
    return true;
}

void dmsComplexSoil::CollectSimpleSoils()
{
    // In the order they first appear, so that the soils of a force element keep one order run after run.
    simpleSoils = groundobjects::DistinctSimple(soils, &dmsSoil::simpleSoils);
}

// ---- registration ----

namespace {
template <class T>
dmsPassport* Make()
{
    return new T();
}
}  // namespace

void RegisterSoilClassConstructors()
{
    SetRoadConstructor(typecode::SOIL, methodcode::SOIL_PLANE, &Make<dmsPlaneSoil>);
    SetRoadConstructor(typecode::SOIL, methodcode::SOIL_MICROPROFILE, &Make<dmsMicroProfileSoil>);
    SetRoadConstructor(typecode::SOIL, methodcode::SOIL_SURFACE, &Make<dmsSurfaceSoil>);
    SetRoadConstructor(typecode::SOIL, methodcode::SOIL_COMPLEX, &Make<dmsComplexSoil>);
}
