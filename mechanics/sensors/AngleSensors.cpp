#include "mechanics/sensors/AngleSensors.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "geometry/construction/Plane.h"
#include "geometry/construction/Vector.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/sensors/SensorKinds.h"
#include "model/core/CoreServices.h"
#include "model/core/DependencySets.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// Lengths this small count as exactly zero.
double Trimmed(double length) { return length <= 1e-8 ? 0.0 : length; }

bool WithinZero(double x) { return std::fabs(x) <= zeroTolerance(); }

dmsBody* BodyOf(dmsPassport* object)
{
    auto* geom = dynamic_cast<BaseGeom*>(object);
    return geom ? dynamic_cast<dmsBody*>(geom->body) : nullptr;
}

bool BringUp(dmsPassport* object)
{
    auto* geom = dynamic_cast<BaseGeom*>(object);
    return geom && geom->BringUpToDate();
}

Vector3 PlaneNormal(const dmsPlane* plane) { return plane->frame.axes * Vector3{0, 0, 1}; }

// The direction an object stands for: a vector's own, a plane's normal.
Vector3 DirectionOf(dmsPassport* object)
{
    if (auto* v = dynamic_cast<dmsVector*>(object))
        return v->direction;
    if (auto* p = dynamic_cast<dmsPlane*>(object))
        return PlaneNormal(p);
    return Vector3{};
}

// The part of the angle's second rate that comes from the plane of the two directions turning. With φ the angle
// from r to m about n0 = (r × m)/|r × m|, u the reference direction and Ω the relative angular velocity, both in
// the reference body's axes (Rt turns global vectors into them), and p = n0 × u: φ'' = n0·Ω' + (p·Ω)² cot φ −
// (p·Ω)(u·Ω). The sensor's angle turns about n = ±n0 (n global), so it takes the last two terms with that sign.
// r and m must not be parallel.
double PlaneTurnTerm(const Vector3& r, const Vector3& m, const Vector3& n, const Matrix3& Rt, const Vector3& u,
                     const Vector3& omega)
{
    const Vector3 k = cross(r, m);
    const double len = length(k);
    const Vector3 n0 = k * (1.0 / len);
    const double sign = dot(n, n0) < 0 ? -1.0 : 1.0;
    const double cot = dot(r, m) / len;
    const Vector3 uUnit = u * (1.0 / length(u));
    const double pw = dot(cross(Rt * n0, uUnit), omega);
    return sign * pw * (pw * cot - dot(uUnit, omega));
}

}  // namespace

AngleSensor::AngleSensor(int methodCode) : dmsSensor(methodCode, 3)
{
    Unit unit;
    unit.exponents[kAngle] = 1;
    unit.quantityCode = kQuantityAngle;
    SetVariableUnit(unit);
    SetChannel(2);
}

bool AngleSensor::AxisDirection(Vector3& a) const
{
    if (!axis_ || !BringUp(axis_))
        return false;
    a = axis_->direction;
    return true;
}

bool AngleSensor::ConfigurationHolds(const Vector3& r, const Vector3& m, const Vector3& a) const
{
    const Vector3 k = cross(r, m);
    const double len = Trimmed(length(k));
    if (WithinZero(len))
        return true;
    return !WithinZero(dot(k * (1.0 / len), a));
}

bool AngleSensor::Verify()
{
    SetValid(false);
    if (!ReadParameters()) {
        // A check that fails leaves nothing of the last one: its objects and their bodies may be gone.
        axis_ = nullptr;
        signed_ = false;
        referenceBody_ = measuredBody_ = nullptr;
        return false;
    }
    dmsPassport* axisSlot = GetParam(2);
    dmsPassport* axisObject = axisSlot ? axisSlot->GetResolvedTarget() : nullptr;
    axis_ = nullptr;
    if (axisObject && !(axisObject->IsInternal() && !axisObject->RawName()))
        axis_ = dynamic_cast<dmsVector*>(axisObject);
    signed_ = axis_ != nullptr;
    referenceBody_ = BodyOf(reference_);
    measuredBody_ = BodyOf(measured_);
    Vector3 r, m, a;
    if (!Directions(r, m)) {
        RecomputeUpdateLevel();
        return true;
    }
    if (signed_ && (!AxisDirection(a) || !ConfigurationHolds(r, m, a))) {
        logErrorArg(20, 5, FullDottedName(this));
        return false;
    }
    const std::optional<double> value = Angle(r, m);
    SetComputed(value.value_or(0.0), value.has_value());
    RecomputeUpdateLevel();
    MarkCurrent();
    return true;
}

void AngleSensor::RecomputeUpdateLevel()
{
    int level = 2;
    for (const dmsPassport* object : {reference_, measured_})
        if (object)
            level = std::max(level, object->UpdateLevel());
    if (signed_ && axis_)
        level = std::max(level, axis_->UpdateLevel());
    SetChannel(level);
}

bool AngleSensor::Fixation()
{
    fixed_ = false;
    if (!dmsSensor::Fixation())
        return false;
    referenceBody_ = BodyOf(reference_);
    measuredBody_ = BodyOf(measured_);
    if (referenceBody_ && BringUp(reference_))
        referenceLocal_ = referenceBody_->globalFrame().axes.transposed() * DirectionOf(reference_);
    if (measuredBody_ && BringUp(measured_))
        measuredLocal_ = measuredBody_->globalFrame().axes.transposed() * DirectionOf(measured_);
    fixed_ = true;
    return true;
}

bool AngleSensor::Directions(Vector3& r, Vector3& m)
{
    if (!BringUp(reference_) || !BringUp(measured_))
        return false;
    r = DirectionOf(reference_);
    m = DirectionOf(measured_);
    if (fixed_ && referenceBody_)
        r = referenceBody_->globalFrame().axes * referenceLocal_;
    if (fixed_ && measuredBody_)
        m = measuredBody_->globalFrame().axes * measuredLocal_;
    return true;
}

std::optional<double> AngleSensor::Evaluate()
{
    Vector3 r, m, a;
    if (!Directions(r, m))
        return std::nullopt;
    if (signed_ && (!AxisDirection(a) || !ConfigurationHolds(r, m, a)))
        return std::nullopt;
    return Angle(r, m);
}

void AngleSensor::Compute()
{
    const std::optional<double> value = Evaluate();
    if (value)
        SetComputed(*value, true);
    else
        SetValid(false);
}

dmsBody* AngleSensor::ReferenceBody() const { return fixed_ ? referenceBody_ : BodyOf(reference_); }

dmsBody* AngleSensor::MeasuredBodyNow() const { return fixed_ ? measuredBody_ : BodyOf(measured_); }

dmsPassport* AngleSensor::MeasuredBody(int index) const { return index == 0 ? ReferenceBody() : MeasuredBodyNow(); }

void AngleSensor::RelativeRates(Vector3& omega, Vector3& omegaDot) const
{
    const Matrix3 Rt = ReferenceBody()->globalFrame().axes.transposed();
    const Vector3 w1 = MeasuredBodyNow()->angularVelocity(), w2 = ReferenceBody()->angularVelocity();
    const Vector3 e1 = MeasuredBodyNow()->angularAcceleration(), e2 = ReferenceBody()->angularAcceleration();
    // Ω = R₂ᵀ(ω₁ − ω₂); its rate in the turning axes of body 2 brings the term −ω₂ × (ω₁ − ω₂).
    omega = Rt * (w1 - w2);
    omegaDot = Rt * (e1 - e2 - cross(w2, w1 - w2));
}

bool AngleSensor::FirstDerivative(double& out)
{
    if (DerivativeCount() == 0)
        return false;
    Vector3 r, m, a;
    if (!Directions(r, m) || !AxisDirection(a))
        return false;
    if (!ConfigurationHolds(r, m, a)) {
        out = 0.0;
        return false;
    }
    Vector3 omega, omegaDot;
    RelativeRates(omega, omegaDot);
    const Matrix3 Rt = ReferenceBody()->globalFrame().axes.transposed();
    Vector3 n = Normal(r, m);
    const double len = Trimmed(length(n));
    if (!WithinZero(len)) {
        n = n * (1.0 / len);
        if (dot(n, a) < 0)
            n = -n;
        out = dot(Rt * n, omega);
        return true;
    }
    const Vector3& u = referenceLocal_;
    const Vector3 perp = omega * dot(u, u) - u * dot(u, omega);
    const double size = Trimmed(length(perp));
    out = dot(perp, Rt * a) < 0 ? -size : size;
    return true;
}

bool AngleSensor::SecondDerivative(double& out)
{
    if (DerivativeCount() == 0)
        return false;
    const std::optional<double> theta = Evaluate();
    Vector3 r, m, a;
    if (!theta || !Directions(r, m) || !AxisDirection(a)) {
        out = 0.0;
        return false;
    }
    Vector3 omega, omegaDot;
    RelativeRates(omega, omegaDot);
    const Matrix3 Rt = ReferenceBody()->globalFrame().axes.transposed();
    const Vector3& u = referenceLocal_;
    Vector3 n = Normal(r, m);
    const double len = Trimmed(length(n));
    if (!WithinZero(len)) {
        n = n * (1.0 / len);
        if (dot(n, a) < 0)
            n = -n;
        // The turn of the plane of r and m is taken from the angle between them, not from the sensor's value:
        // for a vector and a plane that is the elevation, the complement of the angle from the normal.
        out = dot(Rt * n, omegaDot) + PlaneTurnTerm(r, m, n, Rt, u, omega);
        return true;
    }
    // The directions pass through each other: the angle grows as |Ω⊥| t + (Ω̇⊥ · Ω⊥ / |Ω⊥|) t² / 2, so its second
    // derivative is the angular acceleration across the direction taken along the turn, signed as the rate is; only
    // with no turn across the direction does the size of that acceleration stand for it.
    const Vector3 turning = omega * dot(u, u) - u * dot(u, omega);
    const double rate = Trimmed(length(turning));
    const Vector3 perp = omegaDot * dot(u, u) - u * dot(u, omegaDot);
    if (!WithinZero(rate)) {
        const double along = dot(perp, turning) / rate;
        out = dot(turning, Rt * a) < 0 ? -along : along;
        return true;
    }
    const double size = Trimmed(length(perp));
    out = dot(perp, Rt * a) < 0 ? -size : size;
    return true;
}

bool AngleSensor::TurnDirection(Vector3& c)
{
    Vector3 r, m, a;
    if (!Directions(r, m) || !AxisDirection(a))
        return false;
    const Vector3 k = cross(r, m);
    const double len = Trimmed(length(k));
    if (!WithinZero(len)) {
        c = k * (1.0 / len);
        if (WithinZero(dot(c, a)))
            return false;
        if (dot(c, a) < 0)
            c = -c;
        return true;
    }
    const Vector3 ra = cross(r, a);
    const double raLen = length(ra);
    if (WithinZero(raLen))
        return false;
    c = cross(ra * (1.0 / raLen), r);
    return true;
}

bool AngleSensor::FillJacobian(double* rows)
{
    Vector3 c;
    if (!rows || DerivativeCount() == 0 || !TurnDirection(c))
        return false;
    const Vector3 part[4] = {Vector3{}, -c, Vector3{}, c};
    for (int k = 0; k < 4; ++k) {
        rows[3 * k] = part[k].x;
        rows[3 * k + 1] = part[k].y;
        rows[3 * k + 2] = part[k].z;
    }
    return true;
}

bool AngleSensor::FillAccelerationTerm(double& out)
{
    Vector3 c;
    if (DerivativeCount() == 0 || !TurnDirection(c))
        return false;
    out = dot(cross(ReferenceBody()->angularVelocity(), c), MeasuredBodyNow()->angularVelocity());
    // Directions apart: their plane turns as well, and the second rate with the bodies' angular accelerations
    // left out has that part too.
    Vector3 r, m;
    if (Directions(r, m) && !WithinZero(Trimmed(length(cross(r, m))))) {
        Vector3 omega, omegaDot;
        RelativeRates(omega, omegaDot);
        out += PlaneTurnTerm(r, m, c, ReferenceBody()->globalFrame().axes.transposed(), referenceLocal_, omega);
    }
    return true;
}

DependencySets AngleSensor::CollectDependencies()
{
    DependencySets sets;
    sets.AddGeomDependenciesOf(reference_);
    sets.AddGeomDependenciesOf(measured_);
    if (signed_)
        sets.AddGeomDependenciesOf(axis_);
    return sets;
}

// ---- two vectors ----

dmsAngleVV::dmsAngleVV() : AngleSensor(kMethodCode) {}

bool dmsAngleVV::ReadParameters()
{
    dmsPassport* first = GetParam(0);
    dmsPassport* second = GetParam(1);
    measured_ = first ? dynamic_cast<dmsVector*>(first->GetResolvedTarget()) : nullptr;
    reference_ = second ? dynamic_cast<dmsVector*>(second->GetResolvedTarget()) : nullptr;
    return measured_ && reference_;
}

std::optional<double> dmsAngleVV::Angle(const Vector3& r, const Vector3& m) const
{
    Vector3 a;
    if (signed_ && AxisDirection(a))
        return signedAngle(r, m, a);
    return angleBetween(r, m);
}

Vector3 dmsAngleVV::Normal(const Vector3& r, const Vector3& m) const { return cross(r, m); }

// ---- a vector and a plane ----

dmsAngleVP::dmsAngleVP() : AngleSensor(kMethodCode) {}

bool dmsAngleVP::ReadParameters()
{
    dmsPassport* vector = GetParam(0);
    dmsPassport* plane = GetParam(1);
    measured_ = vector ? dynamic_cast<dmsVector*>(vector->GetResolvedTarget()) : nullptr;
    reference_ = plane ? dynamic_cast<dmsPlane*>(plane->GetResolvedTarget()) : nullptr;
    return measured_ && reference_;
}

std::optional<double> dmsAngleVP::Angle(const Vector3& N, const Vector3& v) const
{
    const Vector3 k = cross(v, N);
    const double len = Trimmed(length(k));
    if (WithinZero(len))
        return dot(N, v) > 0 ? kPi / 2 : -kPi / 2;
    const Vector3 kUnit = k * (1.0 / len);
    Vector3 p = cross(N, kUnit);
    p = p * (1.0 / length(p));
    Vector3 a;
    if (!signed_ || !AxisDirection(a)) {
        const double theta = angleBetween(p, v);
        return dot(N, v) < 0 ? -theta : theta;
    }
    if (dot(kUnit, a) < 0)
        p = -p;
    return signedAngle(p, v, a);
}

Vector3 dmsAngleVP::Normal(const Vector3& N, const Vector3& v) const { return cross(v, N); }

// ---- descriptors and makers ----

void InstallAngleSensorKinds()
{
    RegisterSensorKind(dmsAngleVV::kMethodCode, &MakeSensor<dmsAngleVV>);
    RegisterSensorKind(dmsAngleVP::kMethodCode, &MakeSensor<dmsAngleVP>);
}
