#include "tire/tire/dmsTireParameters.h"

#include <cmath>
#include <limits>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/ObjectMaker.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"
#include "tire/tire/BrushContactPatch.h"
#include "tire/tire/dmsPacejkaTireParameters.h"
#include "tire/tire/dmsTireGeometry.h"

namespace {

const Unit kNumber{};

void LogNamingTemplate(int group, int code, const dmsPassport& owner)
{
    logError(group, code);
    addMessageArg(FullDottedName(&owner));
}

// The segment geometry a parameter template names, or null for any other object.
Mekvora::Tire::MekvoraTireGeometry* SegmentGeometry(dmsPassport* parameter)
{
    if (!parameter)
        return nullptr;
    return dynamic_cast<Mekvora::Tire::MekvoraTireGeometry*>(parameter->GetTarget());
}

// The deflection under nominal load: a length, as a scalar, a sensor or a function of the load.
bool BindDeflection(ValueSource& source, dmsPassport& owner, dmsPassport* parameter)
{
    const Unit metre = TireUnit("m");
    source = ValueSource(&owner, metre, metre, {TireUnit("N")});
    source.Assign(parameter);
    return source.Verify();
}

// A flag parameter's value, 0 when the slot holds no flag.
int FlagOf(dmsPassport* parameter)
{
    auto* flag = dynamic_cast<dmsFlagHolder*>(parameter);
    if (!flag && parameter)
        flag = dynamic_cast<dmsFlagHolder*>(parameter->GetTarget());
    return flag ? flag->FlagValue() : 0;
}

// The segment geometry of slot 0 ((33,22) when the slot names none) and the deflection law of slot 2.
bool BindGeometryAndDeflection(dmsPassport& owner, Mekvora::Tire::MekvoraTireGeometry*& geometry,
                               ValueSource& deflection)
{
    geometry = SegmentGeometry(owner.GetParam(0));
    if (!geometry) {
        LogNamingTemplate(33, 22, owner);
        return false;
    }
    return BindDeflection(deflection, owner, owner.GetParam(2));
}

// hN (F / Fnom)^(2/3) with hN the source's value; NaN when it has none.
std::function<double(double)> StandardLaw(const ValueSource& source, double nominalLoad)
{
    double hN = std::numeric_limits<double>::quiet_NaN();
    if (!source.Value(hN))
        hN = std::numeric_limits<double>::quiet_NaN();
    return [hN, nominalLoad](double load) {
        const double ratio = load / nominalLoad;
        return hN * std::cbrt(ratio * ratio);
    };
}

// The source evaluated at the load; NaN when the evaluation fails.
std::function<double(double)> UserLaw(const ValueSource& source)
{
    return [&source](double load) {
        double deflection = 0.0;
        if (!source.Value(deflection, load))
            return std::numeric_limits<double>::quiet_NaN();
        return deflection;
    };
}

// The deflection under nominal load must be positive and finite: a scalar's value, or a function's value at
// the nominal load. A sensor has no value before the run.
bool AcceptDeflection(const dmsPassport& owner, const ValueSource& source, double nominalLoad)
{
    double deflection = 0.0;
    if (source.Kind() == dmsType::SCALAR) {
        if (!source.Value(deflection))
            return true;
    } else if (source.Kind() == dmsType::FUNCTION) {
        if (!source.Value(deflection, nominalLoad))
            deflection = std::numeric_limits<double>::quiet_NaN();
    } else {
        return true;
    }
    return AcceptTireValue(owner, "Деформация шины под номинальной нагрузкой", deflection, true);
}

}  // namespace

// ---- Mekvora templates ----

dmsMekvoraTireParametersBase::dmsMekvoraTireParametersBase(int method, int parameterCount)
    : dmsTemplate(dmsType::BASE_TEMPLATE, method, parameterCount, std::nullopt, nullptr),
      deflectionSource(this, Unit{}, Unit{}, {})
{
}

std::function<double(double)> dmsMekvoraTireParametersBase::make_standard_function() const
{
    return StandardLaw(deflectionSource, nominalLoad);
}

std::function<double(double)> dmsMekvoraTireParametersBase::make_user_function() const
{
    return UserLaw(deflectionSource);
}

bool dmsMekvoraTireParametersBase::BindParameters(const Slots& slots)
{
    if (!BindGeometryAndDeflection(*this, geometry, deflectionSource))
        return false;

    // The model follows the key as written now: a key removed since the last check gives M1 again.
    frictionOn = 1;
    modelIndex = 0;
    switch (FlagOf(GetParam(slots.tireModel))) {
    case dmsFlag::flagTireModel_2: modelIndex = 1; break;
    case dmsFlag::flagTireModel_3: modelIndex = 2; break;
    default: break;
    }
    if (FlagOf(GetParam(slots.tireRegim)) == dmsFlag::flagTireNoFriction)
        frictionOn = 0;

    std::vector<dmsPassport*> parameters{GetParam(1), GetParam(slots.corneringStiffness)};
    for (int slot : slots.keys)
        parameters.push_back(GetParam(slot));
    std::vector<Unit> units{TireUnit("N"), TireUnit("N/rad")};
    units.resize(parameters.size(), kNumber);
    if (!BindScalarParameters(*this, parameters,
                              {&nominalLoad, &corneringStiffness, &tireRKx, &tireKyA, &tireKyB, &tireKxA, &tireKxB,
                               &moverDamp, &moverDampV2, &tireKa, &tireKpz, &tireKsi},
                              units))
        return false;
    // The stiffnesses are split by these shares and ratios: each must be positive; the scales only finite.
    return AcceptTireValues(
               *this, {{"Номинальная нагрузка", nominalLoad, true},
                       {"Коэффициент сопротивления боковому уводу при номинальной нагрузке", corneringStiffness, true},
                       {"tireRKx", tireRKx, true},
                       {"tireKyA", tireKyA, true},
                       {"tireKyB", tireKyB, true},
                       {"tireKxA", tireKxA, true},
                       {"tireKxB", tireKxB, true},
                       {"moverDamp", moverDamp, false},
                       {"moverDampV2", moverDampV2, false},
                       {"tireKa", tireKa, false},
                       {"tireKpz", tireKpz, false},
                       {"tireKsi", tireKsi, false}}) &&
           AcceptDeflection(*this, deflectionSource, nominalLoad);
}

bool dmsMekvoraTireParametersBase::Fixation()
{
    const bool standard = deflectionSource.Kind() == dmsType::SCALAR;
    const std::function<double(double)> law = standard ? make_standard_function() : make_user_function();
    // The tables of the last run go before the new ones are made: the load tables are read off the deflection
    // table that prepare builds, which clearing afterwards would lose.
    clear_tables();
    if (!prepare(static_cast<int>(modelIndex), law, standard)) {
        LogNamingTemplate(33, 86, *this);
        return false;
    }
    compute_stiffness(static_cast<int>(modelIndex));
    return true;
}

dmsMekvoraTireParameters::dmsMekvoraTireParameters() : dmsMekvoraTireParametersBase(dmsMethod::MEKVORA_TIRE_T, 18) {}

bool dmsMekvoraTireParameters::Verify()
{
    if (!BindParameters({5, 6, 7, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17}}))
        return false;
    return BindScalarAlways(*this, GetParam(3), nominalPressure, TireUnit("Pa")) &&
           BindScalarAlways(*this, GetParam(4), pressureRatio, kNumber) &&
           AcceptTireValues(*this, {{"Номинальное давление в шине", nominalPressure, false},
                                    {"Отношение текущего давления в шине к номинальному", pressureRatio, false}});
}

dmsMekvoraTireParametersLegacy::dmsMekvoraTireParametersLegacy() : dmsMekvoraTireParametersBase(dmsMethod::TIRE_T, 17)
{
}

bool dmsMekvoraTireParametersLegacy::Verify()
{
    if (!BindParameters({3, 4, 5, {6, 7, 8, 9, 10, 11, 12, 13, 15, 16}}))
        return false;
    dmsPassport* parameter = GetParam(14);
    if (!parameter || (parameter->IsInternal() && parameter->IsUnnamed()))
        return true;
    dmsBaseVariable* scalar = AsVariable(parameter);
    if (!scalar || !scalar->MatchUnit(kNumber)) {
        logError(5, 13);
        return false;
    }
    double value = 0.0;
    if (!scalar->Value(value))
        return false;
    if (!(value >= 1.99999999)) {
        LogNamingTemplate(33, 25, *this);
        return false;
    }
    const double whole = std::floor(std::min(value, 1e9));
    auto count = static_cast<std::uint64_t>(whole);
    count = count % 2 == 0 ? count : count + 1;
    // The contact patch keeps a bristle per point.
    if (!TireMemoryFits(*this, "точек пятна контакта",
                        static_cast<double>(count) * sizeof(Mekvora::Tire::BrushBristle)))
        return false;
    tireNc = count;
    return true;
}

// ---- Keldysh template ----

dmsKeldyshTireParameters::dmsKeldyshTireParameters()
    : dmsTemplate(dmsType::BASE_TEMPLATE, dmsMethod::KELDYSH_TIRE_T, 14, std::nullopt, nullptr),
      deflectionSource(this, Unit{}, Unit{}, {})
{
}

std::function<double(double)> dmsKeldyshTireParameters::make_standard_function() const
{
    return StandardLaw(deflectionSource, nominalLoad);
}

std::function<double(double)> dmsKeldyshTireParameters::make_user_function() const { return UserLaw(deflectionSource); }

bool dmsKeldyshTireParameters::Verify()
{
    if (!BindGeometryAndDeflection(*this, geometry, deflectionSource))
        return false;
    const Unit perMetreRadian = TireUnit("1/m rad");
    if (!BindScalarParameters(*this,
                              {GetParam(1), GetParam(3), GetParam(4), GetParam(5), GetParam(6), GetParam(7),
                               GetParam(8), GetParam(9), GetParam(10), GetParam(11), GetParam(12), GetParam(13)},
                              {&nominalLoad, &nominalPressure, &pressureRatio, &lateralStiffness, &heelStiffness,
                               &sigma, &ro, &gammaCoefficient, &alpha, &beta, &moverDamp, &moverDampV2},
                              {TireUnit("N"), TireUnit("Pa"), kNumber, TireUnit("N/m"), TireUnit("N m/rad"), kNumber,
                               TireUnit("m"), perMetreRadian, TireUnit("1/m2"), perMetreRadian, kNumber, kNumber}))
        return false;
    return AcceptTireValues(*this, {{"Номинальная нагрузка", nominalLoad, true},
                                    {"Номинальное давление в шине", nominalPressure, false},
                                    {"Отношение текущего давления в шине к номинальному", pressureRatio, false},
                                    {"Боковая жесткость шины", lateralStiffness, false},
                                    {"Пяточная жесткость шины", heelStiffness, false},
                                    {"Параметр sigma", sigma, false},
                                    {"Параметр ro", ro, false},
                                    {"Параметр gamma", gammaCoefficient, false},
                                    {"Параметр alpha", alpha, false},
                                    {"Параметр beta", beta, false},
                                    {"moverDamp", moverDamp, false},
                                    {"moverDampV2", moverDampV2, false}}) &&
           AcceptDeflection(*this, deflectionSource, nominalLoad);
}

bool dmsKeldyshTireParameters::Fixation()
{
    const bool standard = deflectionSource.Kind() == dmsType::SCALAR;
    if (!build_load_table(standard ? make_standard_function() : make_user_function())) {
        LogNamingTemplate(33, 86, *this);
        return false;
    }
    return true;
}

// ---- registration ----

void RegisterTireTemplates()
{
    SetTemplateConstructor(dmsMethod::TIRE_GEOM_T, &MakeObject<dmsTireGeom>);
    SetTemplateConstructor(dmsMethod::TIRE_GEOMETRY_SIMPLE_T, &MakeObject<dmsTireGeometrySimple>);
    SetTemplateConstructor(dmsMethod::TIRE_GEOMETRY_PRECISE_T, &MakeObject<dmsTireGeometryPrecise>);
    SetTemplateConstructor(dmsMethod::TIRE_T, &MakeObject<dmsMekvoraTireParametersLegacy>);
    SetTemplateConstructor(dmsMethod::MEKVORA_TIRE_T, &MakeObject<dmsMekvoraTireParameters>);
    SetTemplateConstructor(dmsMethod::KELDYSH_TIRE_T, &MakeObject<dmsKeldyshTireParameters>);
    RegisterPacejkaTireTemplate();
}
