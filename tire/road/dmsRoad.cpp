#include "tire/road/dmsRoad.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Unit.h"
#include "geometry/construction/Node.h"
#include "mechanics/vocabulary/RoadVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionSupport.h"
#include "model/functions/dmsTableFunctions.h"
#include "model/language/dmsSymbolTF.h"
#include "model/tables/Table.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "tire/GroundObjects.h"
#include "tire/road/MicroProfileRoad.h"
#include "tire/road/PlaneRoad.h"
#include "tire/road/RoadParameters.h"

namespace rg = Mekvora::Road::Geometry;

namespace {

// Parameter counts and key slots of the classes (positional parameters first, then the keys).
constexpr int kPlaneParams = 12;         // node, length, width; mu_s, k_r, n1, n2, five display keys
constexpr int kMicroProfileParams = 14;  // node, length, width, function; Smax, mu_s, k_r, n1, n2, display
constexpr int kComplexParams = 1;

// Bytes as whole megabytes for a message.
std::string MegabytesText(double bytes)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.0f", bytes / 1e6);
    return text;
}

// The column (from 0) a table function's key slot chooses, or the default when the key is not given.
int ChosenColumn(const dmsPassport* function, int slot, int byDefault)
{
    double number = 0.0;
    if (!functionsupport::IsGiven(function, slot))
        return byDefault;
    if (!functionsupport::ReadSlot(function, slot, number) || !std::isfinite(number))
        return -1;
    return static_cast<int>(std::trunc(number)) - 1;
}

// A profile read from a table file is heights: a "nan" in the argument or the value column the function
// reads gives the road no height there, and the file is refused at that cell as a wrong text (0,1) naming
// the file, its line and column. Columns the function does not read may hold anything. False after the
// message.
bool ProfileTableHoldsNumbers(dmsPassport* given)
{
    auto* function = dynamic_cast<dmsTablePieceLineFunc*>(given ? given->GetTarget() : nullptr);
    const Table* table = function ? function->GetTable() : nullptr;
    if (!table)
        return true;
    const int argument = ChosenColumn(function, 2, 0), value = ChosenColumn(function, 3, 1);
    const dmsErrorTF* at = table->NotANumberAt(argument);
    const dmsErrorTF* other = table->NotANumberAt(value);
    if (!at || (other && (other->line < at->line || (other->line == at->line && other->column < at->column))))
        at = other;
    if (!at)
        return true;
    ReportParseError(nullptr, *at, false);
    return false;
}

}  // namespace

// ---- dmsBaseRoad, dmsRoad ----

dmsBaseRoad::dmsBaseRoad(int methodCode, int paramCount)
    : dmsImage(typecode::ROAD, methodCode, paramCount, std::nullopt, nullptr)
{
}

bool dmsRoad::Update() { return groundobjects::UpdateDrawn(*this); }

void dmsRoad::RefreshRoadDrawing() { groundobjects::RedrawKeepingHighlight(*this); }

// ---- dmsSimpleRoad ----

dmsSimpleRoad::dmsSimpleRoad(int methodCode, int paramCount) : dmsRoad(methodCode, paramCount)
{
    simpleRoads.push_back(this);
}

dmsNode* dmsSimpleRoad::BaseNode() const
{
    dmsPassport* node = GetParam(0);
    return node ? dynamic_cast<dmsNode*>(node->GetTarget()) : nullptr;
}

void dmsSimpleRoad::CollectBody()
{
    bodies.clear();
    if (dmsNode* node = BaseNode(); node && node->body)
        bodies.push_back(node->body);
}

bool dmsSimpleRoad::Fixation()
{
    if (!bodies.empty())
        return true;
    logErrorArg(41, 57, FullDottedName(this));
    return false;
}

// ---- dmsPlaneRoad ----

dmsPlaneRoad::dmsPlaneRoad() : dmsSimpleRoad(methodcode::ROAD_PLANE, kPlaneParams) {}

bool dmsPlaneRoad::Verify()
{
    if (!dmsImage::Verify())
        return false;
    dmsNode* node = nullptr;
    if (!RoadParameters::ReadRectangle(*this, node))
        return false;
    double xCount = 2.0, yCount = 2.0;
    if (!RoadParameters::CheckScalars(*this, {{1, &length, RoadParameters::kLength},
                                              {2, &width, RoadParameters::kLength},
                                              {3, &frictionCoefficient, RoadParameters::kNumber},
                                              {4, &staticFrictionFactor, RoadParameters::kNumber},
                                              {5, &xCount, RoadParameters::kNumber},
                                              {6, &yCount, RoadParameters::kNumber}}))
        return false;
    gridNodesX = RoadParameters::GridCount(xCount);
    gridNodesY = RoadParameters::GridCount(yCount);
    if (!node->BringUpToDate())
        return false;
    geometry = std::make_shared<rg::PlaneRoad>(&node->m_LSK_in_SKP, length, width);
    CollectBody();
    RefreshRoadDrawing();
    return true;
}

// ---- dmsMicroProfileRoad ----

dmsMicroProfileRoad::dmsMicroProfileRoad()
    : dmsSimpleRoad(methodcode::ROAD_MICROPROFILE, kMicroProfileParams),
      profile(this, RoadParameters::LengthUnit(), RoadParameters::LengthUnit(), {})
{
}

std::function<std::optional<double>(double, double)> dmsMicroProfileRoad::make_function() const
{
    return [this](double x, double y) -> std::optional<double> {
        double value = 0.0;
        if (!profile.Value(value, x, y))
            return std::nullopt;
        return value;
    };
}

bool dmsMicroProfileRoad::Verify()
{
    if (!dmsImage::Verify())
        return false;
    dmsNode* node = nullptr;
    if (!RoadParameters::ReadRectangle(*this, node))
        return false;
    double xCount = 2.0, yCount = 2.0;
    if (!RoadParameters::CheckScalars(*this, {{1, &length, RoadParameters::kLength},
                                              {2, &width, RoadParameters::kLength},
                                              {4, &maxDeviation, RoadParameters::kLength},
                                              {5, &frictionCoefficient, RoadParameters::kNumber},
                                              {6, &staticFrictionFactor, RoadParameters::kNumber},
                                              {7, &xCount, RoadParameters::kNumber},
                                              {8, &yCount, RoadParameters::kNumber}}))
        return false;
    gridNodesX = RoadParameters::GridCount(xCount);
    gridNodesY = RoadParameters::GridCount(yCount);

    const Unit metre = RoadParameters::LengthUnit();
    profile = ValueSource(this, metre, metre, {});
    profile.Assign(GetParam(3));
    const int arguments = profile.ArgumentCount();
    if (arguments > 2) {
        logErrorArg(41, 5, FullDottedName(this));
        return false;
    }
    if (arguments == 0) {
        profileKind = 0;
    } else if (arguments == 1) {
        profileKind = 1;
    } else if (dmsFuncExpression* expression = profile.AsFunctionExpression()) {
        expression->UsesAllArguments();
        const std::vector<bool>& used = expression->UsedArguments();
        const bool usesX = used.size() > 0 && used[0];
        const bool usesY = used.size() > 1 && used[1];
        profileKind = usesX && usesY ? 3 : usesX ? 1 : usesY ? 2 : 0;
    } else {
        profileKind = 3;
    }
    // A function is checked against as many length arguments as it has, whichever of them it uses.
    if (arguments > 0) {
        profile = ValueSource(this, metre, metre, std::vector<Unit>(static_cast<std::size_t>(arguments), metre));
        profile.Assign(GetParam(3));
        if (!profile.Verify() || !ProfileTableHoldsNumbers(GetParam(3)))
            return false;
    } else {
        // A constant height is a length too: a number written without a unit takes the model's length unit
        // (10 is 10 cm in CGS), and a scalar or sensor of another quantity is refused rather than read as metres.
        if (dmsBaseVariable* constant = AsVariable(GetParam(3)))
            constant->MatchUnit(metre);
        if (!profile.Verify())
            return false;
    }
    if (!node->BringUpToDate())
        return false;
    if (!BuildGeometry()) {
        logErrorArg(41, 5, FullDottedName(this));
        return false;
    }
    CollectBody();
    RefreshRoadDrawing();
    return true;
}

bool dmsMicroProfileRoad::BuildGeometry()
{
    // The size first: a road too large for the memory is refused before any of it is taken.
    if (profileKind != 0) {
        const double bytes = profileKind == 3 ? rg::GridBuildBytes(length, width)
                                              : rg::ProfileBuildBytes(length, width, profileKind == 2);
        const double limit = tableMemoryLimitBytes();
        if (!(bytes <= limit)) {
            logUtf8Message("E: Микропрофиль дороги < @1 > занял бы @2 МБ памяти, больше допустимых @3 МБ "
                           "(настройка расчёта table_memory_limit_MB)");
            addMessageArg(FullDottedName(this));
            addMessageArg(MegabytesText(bytes));
            addMessageArg(MegabytesText(limit));
            return false;
        }
    }
    // The geometry sampled from the same inputs before stays: sampling them again would give the same road.
    std::string key = SamplingKey();
    if (!key.empty() && geometry && built_.geometry.lock() == geometry && built_.key == key)
        return true;
    try {
        if (!BuildSampledGeometry())
            return false;
    } catch (const std::bad_alloc&) {
        logUtf8Message("E: Для микропрофиля дороги < @1 > не хватило памяти");
        addMessageArg(FullDottedName(this));
        return false;
    }
    built_ = key.empty() ? BuiltFrom{} : BuiltFrom{geometry, std::move(key)};
    return true;
}

std::string dmsMicroProfileRoad::SamplingKey() const
{
    const dmsNode* node = BaseNode();
    dmsPassport* provider = profile.Object();
    if (!node || !provider || profile.Kind() == typecode::SENSOR)
        return {};
    std::string key;
    groundobjects::PutKey(key, profileKind);
    groundobjects::PutKey(key, length);
    groundobjects::PutKey(key, width);
    groundobjects::PutKey(key, maxDeviation);
    groundobjects::PutKey(key, gridNodesX);
    groundobjects::PutKey(key, gridNodesY);
    groundobjects::PutKey(key, rg::kProfileStep);
    groundobjects::PutKey(key, node);
    const CoordinateFrame& frame = node->m_LSK_in_SKP;
    groundobjects::PutKey(key, frame.origin.x);
    groundobjects::PutKey(key, frame.origin.y);
    groundobjects::PutKey(key, frame.origin.z);
    for (const double entry : frame.axes.m)
        groundobjects::PutKey(key, entry);
    groundobjects::PutKey(key, profile.Kind());
    if (!groundobjects::PutProfileInputKey(key, provider, 0))
        return {};
    return key;
}

bool dmsMicroProfileRoad::BuildSampledGeometry()
{
    ++sampledBuilds;
    const CoordinateFrame* frame = &BaseNode()->m_LSK_in_SKP;
    const auto f = make_function();
    switch (profileKind) {
    case 0: {
        const std::optional<double> height = f(0.0, 0.0);
        if (!height || !std::isfinite(*height))
            return false;
        auto plane = std::make_shared<rg::PlaneRoad>(frame, length, width);
        plane->height = *height;
        geometry = std::move(plane);
        return true;
    }
    case 1:
    case 2: {
        std::shared_ptr<rg::MicroProfileRoadBase<0>> road;
        if (profileKind == 1)
            road = std::make_shared<rg::MicroProfileRoad<0>>(f, frame, length, width, maxDeviation);
        else
            road = std::make_shared<rg::MicroProfileRoad<1>>(f, frame, length, width, maxDeviation);
        if (!road->BuildProfile(profileKind == 2))
            return false;
        road->profile = nullptr;  // it refers to this object: used only while building
        geometry = std::move(road);
        return true;
    }
    default: {
        auto road = std::make_shared<rg::MicroProfileRoad<2>>(f, frame, length, width, maxDeviation);
        if (!road->BuildGrid())
            return false;
        road->profile = nullptr;
        geometry = std::move(road);
        return true;
    }
    }
}

// ---- dmsComplexRoad ----

dmsComplexRoad::dmsComplexRoad() : dmsRoad(methodcode::ROAD_COMPLEX, kComplexParams) {}

bool dmsComplexRoad::Verify()
{
    if (!dmsImage::Verify())
        return false;
    if (!groundobjects::ReadListed(this, GetParam(0), typecode::ROAD, 41, 4, roadList, roads))
        return false;
    CollectSimpleRoads();
    bodies = groundobjects::CarryingBodies(simpleRoads);
    RefreshRoadDrawing();
    return true;
}

void dmsComplexRoad::CollectSimpleRoads() { simpleRoads = groundobjects::DistinctSimple(roads, &dmsRoad::simpleRoads); }

// ---- registration ----

namespace {
template <class T>
dmsPassport* Make()
{
    return new T();
}
}  // namespace

void RegisterRoadClassConstructors()
{
    SetRoadConstructor(typecode::ROAD, methodcode::ROAD_PLANE, &Make<dmsPlaneRoad>);
    SetRoadConstructor(typecode::ROAD, methodcode::ROAD_MICROPROFILE, &Make<dmsMicroProfileRoad>);
    SetRoadConstructor(typecode::ROAD, methodcode::ROAD_SURFACE, &Make<dmsSurfaceRoad>);
    SetRoadConstructor(typecode::ROAD, methodcode::ROAD_COMPLEX, &Make<dmsComplexRoad>);
}
