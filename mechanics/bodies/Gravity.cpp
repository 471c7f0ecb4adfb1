#include "mechanics/bodies/Gravity.h"

#include <cmath>
#include <memory>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/Vector.h"
#include "geometry/construction/VectorInputs.h"
#include "model/core/CoreServices.h"
#include "model/language/ObjectFactory.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// A key parameter is in force when its slot holds an object the program did not make as a default.
dmsPassport* InForce(const dmsPassport& object, int index)
{
    dmsPassport* value = index < object.SlotCount() ? object.GetParam(index) : nullptr;
    return IsUnsetParameter(value) ? nullptr : value;
}

Vector3 VectorComponents(const dmsPassport& object)
{
    dmsPassport* p = object.SlotCount() > 0 ? object.GetParam(0) : nullptr;
    auto* vector = p ? dynamic_cast<dmsVector*>(p->GetResolvedTarget()) : nullptr;
    if (!vector)
        return {};
    vector->BringUpToDate();
    return vector->direction;
}

// (24,0) when the value is no acceleration; else its current value (false, silent, when unreadable).
bool ReadAcceleration(const gravity& object, dmsPassport* value, double& out)
{
    if (!ValueHasDimensionOf(value, "m/s2")) {
        logErrorArg(24, 0, FullDottedName(&object));
        return false;
    }
    return ReadValue(value, out);
}

// g from slot gIndex and R0 from slot rIndex when they are in force.
bool ReadCentralKeys(const gravity& object, int rIndex, int gIndex, double& r0, double& g)
{
    g = gravity::kStandardG;
    if (dmsPassport* value = InForce(object, gIndex); value && !ReadAcceleration(object, value, g))
        return false;
    r0 = gravity::kEarthRadius;
    if (dmsPassport* value = InForce(object, rIndex)) {
        double r = 0;
        if (!ValueHasDimensionOf(value, "m")) {
            logErrorArg(5, 0, FullDottedName(&object));
            return false;
        }
        if (!ReadValue(value, r) || !(std::abs(r) >= 1))
            return false;
        r0 = r;
    }
    return true;
}

// Distance from p to c, counted as zero within 1e-8 and within the general zero tolerance.
double DistanceOrZero(const Vector3& c, const Vector3& p)
{
    const double r = length(c - p);
    return std::abs(r) <= 1e-8 || IsWithinZeroTolerance(r) ? 0.0 : r;
}

void AddGravityClass(dmsClassInfoList& list, const char* keyword, int method, const char* vectorText,
                     std::initializer_list<std::pair<int, const char*>> keys, int caption)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = keyword;
    c->typeCode = dmsType::GRAVITY;
    c->methodCode = method;
    c->declaredParamCount = 1;
    c->paramKinds[0] = dmsType::BASE_VECTOR;
    c->paramDescriptions[0] = vectorText;
    int i = 1;
    for (const auto& [key, text] : keys) {
        c->paramKeys[i] = key;
        c->paramDescriptions[i++] = text;
    }
    c->captionId = caption;
    c->inClassMenu = true;
    c->isTextDefined = true;
    list.push_back(std::move(c));
}

constexpr const char* kGText = "Ускорение свободного падения";

void RegisterGravityClasses(dmsClassInfoList& list)
{
    AddGravityClass(list, "parallel", dmsMethod::GRAVITY_PARALLEL,
                    "Исходный вектор направления силы гравитационного притяжения", {{dmsKey::keyGRAVITY, kGText}},
                    9379);
    AddGravityClass(list, "central", dmsMethod::GRAVITY_CENTER,
                    "Вектор направления силы гравитационного притяжения в центре системы координат проекта",
                    {{dmsKey::keyCentralGravityR0, "Расстояние от центра координат проекта до центра притяжения"},
                     {dmsKey::keyGRAVITY, kGText}},
                    9714);
    AddGravityClass(list, "parallelVariable", dmsMethod::GRAVITY_PARALLEL_H,
                    "Вектор направления силы гравитационного притяжения",
                    {{dmsKey::keyCentralGravityR0, "Расстояние от центра координат проекта до центра притяжения"},
                     {dmsKey::keyGRAVITY, kGText}},
                    93859);
}

dmsPassport* CreateGravity(int /*typeCode*/, int methodCode)
{
    switch (methodCode) {
    case dmsMethod::GRAVITY_PARALLEL: return new GravityPar();
    case dmsMethod::GRAVITY_CENTER: return new GravityCentr();
    case dmsMethod::GRAVITY_PARALLEL_H: return new GravityParH();
    default: return nullptr;
    }
}

}  // namespace

gravity::gravity(int methodCode) : dmsPassport(dmsType::GRAVITY, methodCode) {}

GravityPar::GravityPar() : gravity(dmsMethod::GRAVITY_PARALLEL) {}

bool GravityPar::Verify()
{
    gObject_ = nullptr;
    gVariable_ = nullptr;
    gSlot_ = nullptr;
    v = VectorComponents(*this);
    dmsPassport* value = InForce(*this, 1);
    if (!value)
        return true;
    if (!ValueHasDimensionOf(value, "m/s2")) {
        logErrorArg(24, 0, FullDottedName(this));
        return false;
    }
    return true;
}

dmsPassport* GravityPar::ResolveStrength(dmsPassport* raw) const
{
    dmsPassport* value = GetParam(1);
    // An object that is no shell resolves through its own link alone (a shell, through what it holds).
    const bool plain = raw && raw->TypeCode() != typecode::dmsSHELL;
    gSlot_ = plain ? raw : nullptr;
    gSlotLink_ = plain ? raw->RawTarget() : nullptr;
    gSlotValue_ = value;
    return value;
}

void GravityPar::Acceleration(const Vector3& /*position*/, Vector3& out) const
{
    double g = kStandardG;
    // The slot's own object, still no shell, and its link while they are those last resolved: the value found then.
    dmsPassport* const raw = parameters_.count > 1 ? parameters_.Slots()[1] : nullptr;
    dmsPassport* const value =
        raw && raw == gSlot_ && raw->TypeCode() != typecode::dmsSHELL && raw->RawTarget() == gSlotLink_
            ? gSlotValue_
            : ResolveStrength(raw);
    if (!IsUnsetParameter(value)) {
        if (value != gObject_) {
            dmsBaseVariable* variable = AsVariable(value);
            const bool itself = variable && static_cast<dmsPassport*>(variable) == value;
            gObject_ = itself ? value : nullptr;
            gVariable_ = itself ? variable : nullptr;
            if (!itself && !ReadValue(value, g))
                g = kStandardG;
        }
        if (gObject_ && (!gVariable_->CurrentValue(g) || std::isnan(g)))
            g = kStandardG;
    }
    out = v * g;
}

GravityCentr::GravityCentr() : gravity(dmsMethod::GRAVITY_CENTER) {}

bool GravityCentr::Verify()
{
    const Vector3 direction = VectorComponents(*this);
    if (!ReadCentralKeys(*this, 1, 2, R0, g))
        return false;
    C = direction * R0;
    return true;
}

void GravityCentr::Acceleration(const Vector3& position, Vector3& out) const
{
    const double r = DistanceOrZero(C, position);
    out = r == 0 ? Vector3{} : (C - position) * (g * R0 * R0 / (r * r * r));
}

GravityParH::GravityParH() : gravity(dmsMethod::GRAVITY_PARALLEL_H) {}

bool GravityParH::Verify()
{
    if (!ReadCentralKeys(*this, 1, 2, R0, g))
        return false;
    v = VectorComponents(*this);
    C = v * R0;
    return true;
}

void GravityParH::Acceleration(const Vector3& position, Vector3& out) const
{
    const double r = DistanceOrZero(C, position);
    const double l = length(v);
    out = r == 0 || !(l > 0) ? Vector3{} : v * (g * R0 * R0 / (r * r * l));
}

void RegisterGravityFamily()
{
    RegisterClassFamily(dmsClassFamily::Gravity, &RegisterGravityClasses);
    RegisterObjectCreator(dmsType::GRAVITY, &CreateGravity);
}
