#include "tire/tire/dmsTireGeometry.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <map>
#include <string>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "geometry/construction/Node.h"
#include "geometry/lines/Line.h"
#include "geometry/surfaces/Surface.h"
#include "model/core/CoreServices.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

// Values below this are refused; a tiny negative value from rounding is accepted as it is.
constexpr double kNegativeTolerance = 1e-8;

void LogNamingTemplate(int group, int code, const dmsPassport& owner)
{
    logError(group, code);
    addMessageArg(FullDottedName(&owner));
}

// The whole part of a count, 0 when it is not positive (or not a number).
std::size_t WholeCount(double count)
{
    const double whole = std::floor(count);
    if (!(whole >= 1.0))
        return 0;
    return whole > 1e9 ? std::size_t{1000000000} : static_cast<std::size_t>(whole);
}

}  // namespace

Unit TireUnit(const char* text)
{
    // The few unit texts of the templates, parsed once each.
    static std::map<std::string, Unit> cache;
    auto found = cache.find(text);
    if (found == cache.end()) {
        Unit unit;
        if (*text)
            parseUnit(unit, text);
        found = cache.emplace(text, unit).first;
    }
    return found->second;
}

bool AcceptTireValue(const dmsPassport& owner, const char* quantity, double value, bool positive)
{
    if (std::isfinite(value) && (!positive || value > 0))
        return true;
    char text[64];
    std::snprintf(text, sizeof text, "%.12g", value);
    logError(33, 92);
    addMessageArg(FullDottedName(&owner));
    addMessageArg(fromUtf8(quantity));
    addMessageArg(text);
    return false;
}

bool AcceptTireValues(const dmsPassport& owner, std::initializer_list<TireValue> values)
{
    for (const TireValue& v : values)
        if (!AcceptTireValue(owner, v.quantity, v.value, v.positive))
            return false;
    return true;
}

bool TireMemoryFits(const dmsPassport& owner, const char* what, double bytes)
{
    const double limit = tableMemoryLimitBytes();
    if (bytes <= limit)
        return true;
    auto megabytes = [](double b) {
        char text[40];
        std::snprintf(text, sizeof text, "%.0f", b / 1e6);
        return std::string(text);
    };
    logUtf8Message("E: Для < @1 > @2 потребовалось бы @3 МБ памяти, больше допустимых @4 МБ "
                   "(настройка расчёта table_memory_limit_MB)");
    addMessageArg(FullDottedName(&owner));
    addMessageArg(fromUtf8(what));
    addMessageArg(megabytes(bytes));
    addMessageArg(megabytes(limit));
    return false;
}

bool BindScalarAlways(dmsPassport& owner, dmsPassport* parameter, double& destination, const Unit& unit)
{
    if (!parameter)
        return true;
    dmsBaseVariable* scalar = AsVariable(parameter);
    if (!scalar || !scalar->MatchUnit(unit)) {
        logError(26, 132);
        addMessageArg(FullDottedName(parameter));
        addMessageArg(FullDottedName(&owner));
        addMessageArg(unitToString(unit));
        return false;
    }
    double value = 0.0;
    if (!scalar->Value(value))
        return false;
    destination = value;
    if (value < -kNegativeTolerance) {
        logError(26, 133);
        addMessageArg(FullDottedName(parameter));
        addMessageArg(FullDottedName(&owner));
        return false;
    }
    return true;
}

bool BindScalarParameters(dmsPassport& owner, const std::vector<dmsPassport*>& parameters,
                          const std::vector<double*>& destinations, const std::vector<Unit>& units)
{
    const std::size_t count = std::min({parameters.size(), destinations.size(), units.size()});
    for (std::size_t i = 0; i < count; ++i) {
        dmsPassport* parameter = parameters[i];
        if (!parameter || (parameter->IsInternal() && parameter->IsUnnamed()))
            continue;
        if (!BindScalarAlways(owner, parameter, *destinations[i], units[i]))
            return false;
    }
    return true;
}

// ---- segment geometry ----

dmsTireGeom::dmsTireGeom() : dmsTireGeom(dmsMethod::TIRE_GEOM_T) {}

dmsTireGeom::dmsTireGeom(int method) : dmsTemplate(dmsType::BASE_TEMPLATE, method, 6, std::nullopt, nullptr) {}

dmsTireGeometrySimple::dmsTireGeometrySimple() : dmsTireGeom(dmsMethod::TIRE_GEOMETRY_SIMPLE_T) {}

bool dmsTireGeom::Verify()
{
    double segments = 11;
    double sectors = 500;
    const Unit metre = TireUnit("m");
    const Unit number;
    if (!BindScalarParameters(*this, {GetParam(0), GetParam(1), GetParam(2), GetParam(3), GetParam(4), GetParam(5)},
                              {&width, &freeRadius, &seatRadius, &profileRadius, &segments, &sectors},
                              {metre, metre, metre, metre, number, number}))
        return false;
    if (!AcceptTireValues(*this, {{"Ширина профиля", width, false},
                                  {"Свободный радиус", freeRadius, true},
                                  {"Посадочный радиус", seatRadius, false},
                                  {"Поперечный радиус внешнего обвода шины", profileRadius, false}}))
        return false;
    if (!(freeRadius - 1e-8 > seatRadius)) {
        LogNamingTemplate(33, 0, *this);
        return false;
    }
    // The tread profile must span the width: a circle of radius rho cannot reach the tire's edges otherwise.
    if (2.0 * profileRadius < width - 1e-8) {
        LogNamingTemplate(33, 4, *this);
        return false;
    }
    const std::size_t n = WholeCount(segments);
    if (n == 0) {
        LogNamingTemplate(33, 19, *this);
        return false;
    }
    const std::size_t m = WholeCount(sectors);
    if (m == 0) {
        LogNamingTemplate(33, 20, *this);
        return false;
    }
    // The layout holds a centre and a radius per segment.
    if (!TireMemoryFits(*this, "разбиения шины на сегменты", 2.0 * sizeof(double) * static_cast<double>(n)))
        return false;
    segmentCount = n;
    sectorCount = m;
    build_segments();
    return true;
}

bool dmsTireGeom::Fixation()
{
    TireGeometryBase::clear_tables();
    MekvoraTireGeometry::clear_tables();
    TireGeometryBase::build_tables();
    MekvoraTireGeometry::build_tables();
    return true;
}

// ---- precise geometry ----

dmsTireGeometryPrecise::dmsTireGeometryPrecise()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::TIRE_GEOMETRY_PRECISE_T, 2, std::nullopt, nullptr)
{
}

dmsTireGeometryPrecise::~dmsTireGeometryPrecise()
{
    mesh = {};
    body = {};
}

bool dmsTireGeometryPrecise::Verify()
{
    dmsPassport* nodeParameter = GetParam(0);
    auto* node = nodeParameter ? dynamic_cast<dmsNode*>(nodeParameter->GetTarget()) : nullptr;
    dmsSurface* surface = AsSurface(GetParam(1));
    if (!surface) {
        LogNamingTemplate(42, 9, *this);
        return false;
    }
    if (!node)
        return false;
    nodeFrame = node->get_LSK_in_SKP();
    surfaceFrame = surface->get_LSK_in_SKP();
    const RGK::Topols::Body& surfaceBody = surface->get_rgk_body_in_LSK();
    if (body == surfaceBody)
        return true;
    body = surfaceBody;
    if (facet(*LineKernelContext()))
        return true;
    LogNamingTemplate(33, 87, *this);
    return false;
}
