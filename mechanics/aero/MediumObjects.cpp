#include "mechanics/aero/MediumObjects.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/Vector.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/forces/ForceParameters.h"
#include "mechanics/forces/dmsForceElement.h"
#include "mechanics/sensors/KinematicSensors.h"
#include "mechanics/vocabulary/MediumVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/DefaultObjects.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsCodes.h"

using forceparams::IsGiven;
using forceparams::UnitOf;

namespace {

constexpr double kNegative = -1e-8;

dmsBaseVariable* VariableAt(const dmsPassport& object, int slot) { return AsVariable(object.GetParam(slot)); }

bool ReadValue(dmsBaseVariable* variable, double& out) { return variable && variable->CurrentValue(out); }

bool Measures(dmsBaseVariable* variable, const char* unit)
{
    return variable && variable->VariableUnit().sameDimension(UnitOf(unit));
}

BaseGeom* GeomAt(const dmsPassport& object, int slot)
{
    dmsPassport* p = object.GetParam(slot);
    return p ? p->AsResolvedBaseGeom() : nullptr;
}

dmsBody* BodyOf(BaseGeom* geom) { return geom ? dynamic_cast<dmsBody*>(geom->body) : nullptr; }

// (36,33): the medium, the quantity (in the genitive), the value with its unit and the rule.
bool RefuseValue(const dmsPassport& medium, const char* quantity, double value, const char* unit, const char* rule)
{
    logError(36, 33);
    addMessageArg(FullDottedName(&medium));
    addMessageArg(fromUtf8(quantity));
    addMessageArg(fmt::format("{} {}", value, unit));
    addMessageArg(fromUtf8(rule));
    return false;
}

const char* const kFinite = "значение должно быть конечным числом";

}  // namespace

// ---- uniform flow ----

dmsMediumV::dmsMediumV()
    : dmsPassport(typecode::MEDIUM, kMethodCode, 6, std::nullopt, nullptr),
      speedSource_(this, UnitOf("[m/s]"), UnitOf("[m/s]"), {UnitOf("[s]")})
{
}

bool dmsMediumV::ReadConstantKey(int slot, const char* unit, int notConstant, double& out)
{
    out = 0;
    if (!IsGiven(*this, slot))
        return true;
    dmsBaseVariable* v = VariableAt(*this, slot);
    if (!v || v->UpdateLevel() != 0) {
        logErrorArg(36, notConstant, FullDottedName(this));
        return false;
    }
    if (!Measures(v, unit)) {
        logErrorArg(36, 13, FullDottedName(this));
        return false;
    }
    if (!ReadValue(v, out))
        return false;
    if (out < kNegative) {
        logErrorArg(36, 14, FullDottedName(this));
        return false;
    }
    return true;
}

bool dmsMediumV::Verify()
{
    dmsBaseVariable* rho = VariableAt(*this, 0);
    if (!Measures(rho, "[kg/m3]")) {
        logErrorArg(5, 4, FullDottedName(rho ? static_cast<dmsPassport*>(rho) : this));
        return false;
    }
    double value = 0;
    if (!ReadValue(rho, value))
        return false;
    if (value < kNegative) {
        logErrorArg(36, 12, FullDottedName(this));
        return false;
    }
    if (!std::isfinite(value))
        return RefuseValue(*this, "плотности", value, "[kg/m3]", kFinite);
    density = value;

    dmsBaseVariable* a = VariableAt(*this, 1);
    if (!Measures(a, "[m/s]")) {
        logErrorArg(36, 6, FullDottedName(this));
        return false;
    }
    if (!ReadValue(a, value))
        return false;
    if (std::abs(value) <= zeroTolerance()) {
        logErrorArg(36, 7, FullDottedName(this));
        return false;
    }
    // The Mach number of every element in the medium divides by it: a speed of sound is above zero.
    if (!std::isfinite(value) || value < 0)
        return RefuseValue(*this, "скорости звука", value, "[m/s]",
                           std::isfinite(value) ? "значение должно быть больше нуля" : kFinite);
    soundSpeed = value;

    speedSource_ = ValueSource(this, UnitOf("[m/s]"), UnitOf("[m/s]"), {UnitOf("[s]")});
    speedSource_.Assign(GetParam(3));
    if (!speedSource_.Verify())
        return false;
    speed = [this](double t) -> std::optional<double> {
        double v = 0;
        if (!speedSource_.Value(v, t))
            return std::nullopt;
        return v;
    };

    double p = 0, T = 0;
    if (!ReadConstantKey(4, "[Pa]", 15, p) || !ReadConstantKey(5, "[K]", 16, T))
        return false;
    pressure = p;
    temperature = T;
    // The direction as it stands, so that the medium answers before a run too. Without its vector (deleted
    // since) the flow would have no direction and blow nothing.
    auto* vector = dynamic_cast<dmsVector*>(GeomAt(*this, 2));
    if (!vector) {
        logErrorArg(4, 12, FullDottedName(this));
        return false;
    }
    vector->BringUpToDate();
    direction = vector->direction;
    return true;
}

bool dmsMediumV::Fixation()
{
    if (!dynamic_cast<dmsVector*>(GeomAt(*this, 2))) {
        logErrorArg(4, 12, FullDottedName(this));
        return false;
    }
    direction = forceparams::DirectionOfSlot(*this, 2);
    return true;
}

// ---- flow field ----

dmsMediumXYZ::dmsMediumXYZ() : dmsPassport(typecode::MEDIUM, kMethodCode, 8, std::nullopt, nullptr) {}

bool dmsMediumXYZ::Verify()
{
    using F = Mekvora::Medium::MediumFunction;
    hasPressure = true;
    hasTemperature = true;
    static const char* const units[7] = {"[kg/m3]", "[m/s]", "[m/s]", "[m/s]", "[m/s]", "[Pa]", "[K]"};
    const std::vector<Unit> args{UnitOf("[m]"), UnitOf("[m]"), UnitOf("[m]"), UnitOf("[s]")};
    for (int f = 0; f < 7; ++f) {
        const int slot = f + 1;
        sources_[static_cast<std::size_t>(f)].reset();
        if (slot >= 6 && !IsGiven(*this, slot)) {
            (slot == 6 ? hasPressure : hasTemperature) = false;
            continue;
        }
        auto source = std::make_unique<ValueSource>(this, UnitOf(units[f]), UnitOf(units[f]), args);
        source->Assign(GetParam(slot));
        if (!source->Verify())
            return false;
        sources_[static_cast<std::size_t>(f)] = std::move(source);
    }
    // The field is given in the frame of its base node: without the node (deleted since) there is none.
    if (!GeomAt(*this, 0)) {
        logErrorArg(4, 12, FullDottedName(this));
        return false;
    }
    CoordinateFrame frame;
    ReadNodeFrame(GetParam(0), frame);
    SetBase(frame);
    // The warnings of the quantities name the medium from the check on, so that those given before a run do too.
    name = FullDottedName(this);
    calc = [this](F f, double& value, double x, double y, double z, double t) {
        const ValueSource* s = sources_[static_cast<std::size_t>(f)].get();
        if (!s || !s->Value(value, x, y, z, t))
            return false;
        return value != 0.0;
    };
    dCalc = [this](F f, double& value, int k, double x, double y, double z, double t) {
        const ValueSource* s = sources_[static_cast<std::size_t>(f)].get();
        if (!s || !s->Derivative(value, static_cast<unsigned>(k), x, y, z, t))
            return false;
        return value != 0.0;
    };
    isDerive = [this](F f) -> std::uint64_t {
        const ValueSource* s = sources_[static_cast<std::size_t>(f)].get();
        return s ? static_cast<std::uint64_t>(s->SmoothnessOrder()) : 0u;
    };
    getName = [this](F f) { return FullDottedName(GetParam(static_cast<int>(f) + 1)); };
    return true;
}

bool dmsMediumXYZ::Refresh()
{
    CoordinateFrame frame;
    const bool ok = ReadNodeFrame(GetParam(0), frame);
    if (ok)
        SetBase(frame);
    const KinematicSensor::Motion m = KinematicSensor::MotionOf(carrier_);
    carrierVelocity = m.v;
    carrierAngularVelocity = m.w;
    return ok;
}

bool dmsMediumXYZ::Fixation()
{
    if (!GeomAt(*this, 0)) {
        logErrorArg(4, 12, FullDottedName(this));
        return false;
    }
    carrier_ = BodyOf(GeomAt(*this, 0));
    if (!carrier_) {
        dmsObjectStore* store = dmsObjectStore::Current();
        carrier_ = store ? dynamic_cast<dmsBody*>(store->modelLists.GetGround()) : nullptr;
    }
    if (!carrier_) {
        logErrorArg(36, 27, FullDottedName(this));
        return false;
    }
    name = FullDottedName(this);
    Refresh();
    update = [this] { return Refresh(); };
    return true;
}

// ---- jet ----

dmsJetThrust::dmsJetThrust() : dmsStoredVariable(typecode::SCALAR, methodcode::PROGRAMM, 0, std::nullopt, nullptr)
{
    unit_ = UnitOf("[N]");
}

dmsMediumJet::dmsMediumJet() : dmsPassport(typecode::MEDIUM, kMethodCode, 13, std::nullopt, nullptr) {}

dmsMediumJet::~dmsMediumJet()
{
    // An array holds its jets by address and reads them at every evaluation, before a run too. When the whole
    // model goes nothing is evaluated any more.
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || IsMassDeletion())
        return;
    for (dmsPassport* object : store->objectList.ToVector())
        if (auto* array = dynamic_cast<dmsMediumJetArray*>(object))
            array->ForgetJet(this);
}

void dmsMediumJet::CreateThrust()
{
    thrust_ = new dmsJetThrust();
    thrust_->MarkInternal();
    AddChild(thrust_, true, true);
    dmsNameTable::Register(EnsureNameTable(), "P", thrust_, false);
    if (auto* store = dmsObjectStore::Current()) {
        store->objectList.Append(thrust_);
        store->dependencyGraph.SetDependencies(thrust_, {this});
    }
    thrust_->SetCaption(fromUtf8("Сила тяги"));
    thrustCreated_ = true;
}

bool dmsMediumJet::Update()
{
    if (!thrustCreated_)
        CreateThrust();
    return Verify();
}

bool dmsMediumJet::Refresh()
{
    BaseGeom* point = GeomAt(*this, 0);
    BaseGeom* vector = GeomAt(*this, 1);
    Vector3 origin;
    ReadPointPosition(point, origin);
    const bool ok = vector && vector->BringUpToDate();
    const auto* v = dynamic_cast<const dmsVector*>(vector);
    SetNozzle(origin, v ? v->direction : Vector3{1, 0, 0});
    const KinematicSensor::Motion m = KinematicSensor::MotionOf(BodyOf(point));
    carrierVelocity = m.v;
    carrierAngularVelocity = m.w;
    return ok;
}

bool dmsMediumJet::Verify()
{
    SetWorking(forcerecord::WorkKeyOn(*this));
    static const char* const units[10] = {"[m]",       "[m/s]", "[m/s]", "[K]", "",
                                          "[J /kg K]", "[Pa]",  "[K]",   "",    "[kg/m3]"};
    double* fields[10] = {&numbers.r0,        &numbers.u0,        &numbers.soundSpeed,      &numbers.T0,
                          &numbers.muJet,     &numbers.cp,        &numbers.pressureAmbient, &numbers.temperatureAmbient,
                          &numbers.muAmbient, &numbers.rhoAmbient};
    static const char* const names[10] = {"радиуса сопла",
                                          "скорости струи",
                                          "скорости звука",
                                          "температуры струи",
                                          "молярной массы струи",
                                          "удельной теплоёмкости струи",
                                          "давления окружающей среды",
                                          "температуры окружающей среды",
                                          "молярной массы окружающей среды",
                                          "плотности окружающей среды"};
    // The profile and the thrust divide by these (the Mach number by the speed of sound, the densities by the
    // temperatures and the ambient molecular mass, the temperature by the heat capacity) or every density
    // scales with them: a zero would give infinite or empty values in every evaluation.
    static const bool aboveZero[10] = {false, false, true, true, true, true, false, true, true, true};
    for (int i = 0; i < 10; ++i) {
        const int slot = i + 2;
        if (slot >= 8 && !IsGiven(*this, slot))
            continue;
        dmsBaseVariable* v = VariableAt(*this, slot);
        const bool dimensionless = units[i][0] == '\0';
        if (!v || !(dimensionless ? v->VariableUnit().isDimensionless() : Measures(v, units[i]))) {
            logErrorArg(36, 25, FullDottedName(this));
            return false;
        }
        double value = 0;
        if (!ReadValue(v, value))
            return false;
        if (value < kNegative) {
            logErrorArg(39, 11, FullDottedName(this));
            return false;
        }
        if (!std::isfinite(value))
            return RefuseValue(*this, names[i], value, units[i], kFinite);
        if (aboveZero[i] && value <= 0.0)
            return RefuseValue(*this, names[i], value, units[i], "значение должно быть больше нуля");
        *fields[i] = value;
    }
    // The molecular mass is given in g/mol; the thrust takes it in kg/mol.
    const double thrust =
        Mekvora::Medium::JetThrust(numbers.r0, numbers.u0, numbers.T0, numbers.muJet, numbers.pressureAmbient);
    if (thrust_) {
        thrust_->Set(thrust);
        if (!CheckNoUserCycle(thrust_)) {
            logErrorArgs2(36, 28, FullDottedName(this), FullDottedName(thrust_));
            return false;
        }
    }
    Refresh();
    update = [this] { return Refresh(); };
    Reprofile();
    return true;
}

bool dmsMediumJet::Fixation()
{
    BaseGeom* vector = GeomAt(*this, 1);
    if (!BodyOf(vector)) {
        logErrorArgs2(36, 29, FullDottedName(this), FullDottedName(GetParam(1)));
        return false;
    }
    BaseGeom* point = GeomAt(*this, 0);
    if (!BodyOf(point)) {
        logErrorArgs2(36, 30, FullDottedName(this), FullDottedName(GetParam(0)));
        return false;
    }
    Refresh();
    update = [this] { return Refresh(); };
    return true;
}

void dmsMediumJet::ReleaseFixation() { SetWorking(forcerecord::WorkKeyOn(*this)); }

// ---- jet array ----

dmsMediumJetArray::dmsMediumJetArray() : dmsPassport(dmsType::MEDIUM, kMethodCode, 1, std::nullopt, nullptr) {}

bool dmsMediumJetArray::Verify()
{
    // A check that fails keeps no jet of an earlier one: the list may have lost it because it was deleted.
    jets.clear();
    ForgetCache();
    auto* list = dynamic_cast<dmsObjList*>(GetParam(0));
    if (!list || !list->CheckElementTypes(dmsType::MEDIUM, true, this))
        return false;
    std::vector<Mekvora::Medium::JetStream*> found;
    std::vector<dmsPassport*> holders;
    for (int n = 1; n <= list->ElementCount(); ++n) {
        dmsPassport* element = list->TargetElement(n);
        dmsPassport* target = element ? element->GetResolvedTarget() : nullptr;
        auto* jet = dynamic_cast<Mekvora::Medium::JetStream*>(target);
        if (!jet)
            return false;
        found.push_back(jet);
        holders.push_back(target);
    }
    // Each jet once, where the list first names it: the array takes its ambient values from its first jet, and
    // an order of addresses would make that jet, and the mixing's sums, differ from one session to the next.
    std::vector<Mekvora::Medium::JetStream*> distinct;
    for (Mekvora::Medium::JetStream* jet : found)
        if (std::find(distinct.begin(), distinct.end(), jet) == distinct.end())
            distinct.push_back(jet);
    found = std::move(distinct);
    // The array holds its jets by address: the store notes it among the users to check again when one of
    // them is deleted, so that it never mixes a jet that is gone.
    if (auto* store = dmsObjectStore::Current())
        store->dependencyGraph.AddDependencies(this, holders);
    jets = std::move(found);
    return true;
}

void InstallMediumObjects()
{
    SetMediumConstructor(dmsMediumV::kMethodCode, []() -> dmsPassport* { return new dmsMediumV(); });
    SetMediumConstructor(dmsMediumXYZ::kMethodCode, []() -> dmsPassport* { return new dmsMediumXYZ(); });
    SetMediumConstructor(dmsMediumJet::kMethodCode, []() -> dmsPassport* { return new dmsMediumJet(); });
    SetMediumConstructor(dmsMediumJetArray::kMethodCode, []() -> dmsPassport* { return new dmsMediumJetArray(); });
}
