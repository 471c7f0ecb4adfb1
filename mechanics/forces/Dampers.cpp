#include "mechanics/forces/Dampers.h"

#include "mechanics/forces/LineForceJacobian.h"

#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "mechanics/forces/ForceParameters.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"

using namespace forceparams;

namespace {

constexpr int kTransSlots = 9;
constexpr int kSimpleSlots = 8;
constexpr int kComplexSlots = 9;

}  // namespace

bool DampMeetingPoints(const Vector3& relativeVelocity, Vector3& direction, double& speed)
{
    speed = Zeroed(length(relativeVelocity));
    if (WithinGeomZero(speed))
        return false;
    direction = relativeVelocity * (1.0 / speed);
    return true;
}

// ---- damperTrans and the shared law ----

dmsDamperTrans::dmsDamperTrans()
    : dmsDamperTrans(methodcode::FORCE_DAMPER_TRANS, kTransSlots, 5, UnitOf("[N s / m]"), UnitOf("[N]"),
                     UnitOf("[m / s]"))
{
}

dmsDamperTrans::dmsDamperTrans(int methodCode, int paramCount, int characteristicSlot, const Unit& coefficientUnit,
                               const Unit& valueUnit, const Unit& rateUnit)
    : dmsForceElement(2, methodCode, paramCount), characteristic(this, coefficientUnit, valueUnit, {rateUnit}),
      characteristicSlot_(characteristicSlot)
{
}

bool dmsDamperTrans::LinearLaw(double& force, double rate) const
{
    force = rate * coefficient;
    return true;
}

bool dmsDamperTrans::CharacteristicLaw(double& force, double rate) const { return characteristic.Value(force, rate); }

bool dmsDamperTrans::ApplyLaw(double& force, double rate) const
{
    if (!lawReady_)
        return false;
    return linear_ ? LinearLaw(force, rate) : CharacteristicLaw(force, rate);
}

bool dmsDamperTrans::VerifyLaw()
{
    characteristic.Assign(GetParam(characteristicSlot_));
    if (!characteristic.Verify())
        return false;
    if (characteristic.Kind() == typecode::SCALAR) {
        double c = 0;
        if (!characteristic.Value(c) || !std::isfinite(c))
            return false;
        if (c < -kSlack) {
            logErrorArg(19, 9, FullDottedName(this));
            return false;
        }
        coefficient = c;
        linear_ = true;
    } else {
        double atRest = 0;
        if (!characteristic.Value(atRest, 0.0)) {
            logErrorArg(19, 52, FullDottedName(this));
            return false;
        }
        if (!WithinGeomZero(atRest)) {
            logErrorArgs2(19, 17, FullDottedName(this), FullDottedName(characteristic.Object()));
            return false;
        }
        linear_ = false;
    }
    lawReady_ = true;
    return true;
}

void dmsDamperTrans::BindBodies()
{
    BodyBinding().Bind({GetParam(0), GetParam(3)}, {AttachmentPoint::OfAxis(GetParam(2), 0, GetParam(1)),
                                                    AttachmentPoint::OfAxis(GetParam(2), 0, GetParam(4))});
}

bool dmsDamperTrans::Verify()
{
    if (!dmsImage::Verify())
        return false;
    if (!VerifyLaw())
        return false;
    BindBodies();
    InitActiveState();
    if (DrawObject())
        RebuildDrawing(*this);
    return true;
}

bool dmsDamperTrans::Update()
{
    DropDrawObject();
    if (!Verify())
        return false;
    RebuildDrawing(*this);
    return true;
}

bool dmsDamperTrans::DeclareForceDependencies()
{
    DeclareFullDependence(*this);
    analyticDerivatives = HasAnalyticDerivatives() ? 1 : 0;
    return true;
}

bool dmsDamperTrans::LawWithSlope(double rate, double& force, double& slope) const
{
    if (!lawReady_)
        return false;
    if (linear_) {
        force = coefficient * rate;
        slope = coefficient;
        return true;
    }
    return characteristic.Value(force, rate) && lineforce::CharacteristicSlope(characteristic, rate, true, slope);
}

bool dmsDamperTrans::ComputeForceJacobianAnalytic()
{
    using namespace lineforce;
    if (StoreZeroWhenInactive(*this))
        return true;
    const VDCBodyBlock& b1 = Block(0);
    const VDCBodyBlock& b2 = Block(1);
    const Vector3 e = b1.globalFrame().axes.column(0);
    const Vector3 d = b2.globalFrame().origin - b1.globalFrame().origin;
    const double rate = lineforce::DirectedRateValue(b1, b2, e, d);
    double f = 0;
    double slope = 0;
    if (!LawWithSlope(rate, f, slope))
        return CannotEvaluate(*this);
    Gradient g;
    g.directionPose = DirectedLinePose(e);
    Row ratePose;
    Row rateVelocity;
    DirectedRate(b1, b2, ratePose, rateVelocity);
    g.forcePose = slope * ratePose;
    g.forceVelocity = slope * rateVelocity;
    Store(*this, f, e, d, true, g);
    return true;
}

bool dmsDamperTrans::EvaluateActiveForces()
{
    VDCBodyBlock& b1 = Block(0);
    VDCBodyBlock& b2 = Block(1);
    const Vector3 e = b1.globalFrame().axes.column(0);
    const Vector3 d = b2.globalFrame().origin - b1.globalFrame().origin;
    const double rate = lineforce::DirectedRateValue(b1, b2, e, d);
    double f = 0;
    if (!ApplyLaw(f, rate))
        return CannotEvaluate(*this);
    const Vector3 force = f * e;
    Assign(b2, -force, {});
    Assign(b1, force, cross(d, force));
    return true;
}

// ---- damperRotary ----

dmsDamperRot::dmsDamperRot()
    : dmsDamperTrans(methodcode::FORCE_DAMPER_ROTATE, kTransSlots, 5, UnitOf("[N m s / rad]"), UnitOf("[N m]"),
                     UnitOf("[rad / s]"))
{
}

bool dmsDamperRot::EvaluateActiveForces()
{
    VDCBodyBlock& b1 = Block(0);
    VDCBodyBlock& b2 = Block(1);
    const Vector3 e = b1.globalFrame().axes.column(0);
    double m = 0;
    if (!ApplyLaw(m, dot(b2.angularVelocity() - b1.angularVelocity(), e)))
        return CannotEvaluate(*this);
    Assign(b1, {}, m * e);
    Assign(b2, {}, -m * e);
    return true;
}

bool dmsDamperRot::ComputeForceJacobianAnalytic()
{
    using Wrench12 = Eigen::Matrix<double, 6, 12>;
    using lineforce::Cross;
    using lineforce::ToEigen;
    Wrench12 pose[2] = {Wrench12::Zero(), Wrench12::Zero()};
    Wrench12 velocity[2] = {Wrench12::Zero(), Wrench12::Zero()};
    if (VDCFlags::Test(flags, vdcobject::kActive)) {
        const Eigen::Vector3d e = ToEigen(Block(0).globalFrame().axes.column(0));
        const Eigen::Vector3d spin = ToEigen(Block(1).angularVelocity() - Block(0).angularVelocity());
        double m = 0;
        double slope = 0;
        if (!LawWithSlope(spin.dot(e), m, slope))
            return CannotEvaluate(*this);
        // M = law((ω1 − ω0)·e) as +M e on the first body; e turns with it: δe = δφ0 × e.
        const Eigen::Matrix3d along = e * e.transpose();
        pose[0].block<3, 3>(3, 3) = slope * e * e.cross(spin).transpose() - m * Cross(e);
        velocity[0].block<3, 3>(3, 3) = -slope * along;
        velocity[0].block<3, 3>(3, 9) = slope * along;
        pose[1] = -pose[0];
        velocity[1] = -velocity[0];
    }
    lineforce::StoreWrenches(*this, pose, velocity);
    return true;
}

// ---- damper ----

dmsDamperSimple::dmsDamperSimple()
    : dmsDamperTrans(methodcode::FORCE_DAMPER_SIMPLE, kSimpleSlots, 4, UnitOf("[N s / m]"), UnitOf("[N]"),
                     UnitOf("[m / s]"))
{
}

void dmsDamperSimple::BindBodies()
{
    BodyBinding().Bind({GetParam(0), GetParam(2)},
                       {AttachmentPoint::OfPoint(GetParam(1)), AttachmentPoint::OfPoint(GetParam(3))});
}

bool dmsDamperSimple::EvaluateActiveForces()
{
    VDCBodyBlock& b1 = Block(0);
    VDCBodyBlock& b2 = Block(1);
    const Vector3 d = b2.globalFrame().origin - b1.globalFrame().origin;
    const Vector3 relative = b2.globalVelocity() - b1.globalVelocity();
    const double l = Zeroed(length(d));
    Vector3 a;
    double rate = 0;
    if (WithinGeomZero(l)) {
        // Meeting points have no line: the damping acts against their relative velocity.
        if (!DampMeetingPoints(relative, a, rate)) {
            Assign(b1, {}, {});
            Assign(b2, {}, {});
            return true;
        }
    } else {
        a = d * (1.0 / l);
        rate = dot(a, relative);
    }
    double f = 0;
    if (!ApplyLaw(f, rate))
        return CannotEvaluate(*this);
    const Vector3 force = f * a;
    Assign(b2, -force, {});
    Assign(b1, force, cross(d, force));
    return true;
}

bool dmsDamperSimple::ComputeForceJacobianAnalytic()
{
    using namespace lineforce;
    if (StoreZeroWhenInactive(*this))
        return true;
    const VDCBodyBlock& b1 = Block(0);
    const VDCBodyBlock& b2 = Block(1);
    const Vector3 d = b2.globalFrame().origin - b1.globalFrame().origin;
    const Vector3 relative = b2.globalVelocity() - b1.globalVelocity();
    const double l = Zeroed(length(d));
    double f = 0;
    double slope = 0;
    if (WithinGeomZero(l)) {
        // Meeting points: the law at the speed u = |v1 − v0| along (v1 − v0)/u.
        Vector3 a;
        double speed = 0;
        if (!DampMeetingPoints(relative, a, speed)) {
            // At rest the force is the slope at zero times the relative velocity.
            if (!LawWithSlope(0.0, f, slope))
                return CannotEvaluate(*this);
            StoreMeetingPoints(*this, slope, relative, d);
            return true;
        }
        if (!LawWithSlope(speed, f, slope))
            return CannotEvaluate(*this);
        // δ(f(u) a) = (f'(u) a aᵀ + f(u)/u (I − a aᵀ)) δ(v1 − v0), carried as the "direction".
        const Eigen::Vector3d A = ToEigen(a);
        const Eigen::Matrix3d across = Eigen::Matrix3d::Identity() - A * A.transpose();
        const Eigen::Matrix3d m = slope * A * A.transpose() + f / speed * across;
        Gradient g;
        g.directionVelocity.block<3, 3>(0, 0) = -m;
        g.directionVelocity.block<3, 3>(0, 6) = m;
        Store(*this, 1.0, f * a, d, false, g);
        return true;
    }
    const Vector3 a = d * (1.0 / l);
    const Eigen::Vector3d A = ToEigen(a);
    if (!LawWithSlope(dot(relative, a), f, slope))
        return CannotEvaluate(*this);
    // The force law((v1 − v0)·a) along a.
    Gradient g;
    const Eigen::Matrix3d turn = PointLinePose(A, l, g);
    PointLineForce(slope * ToEigen(relative).transpose() * turn, slope, A, g);
    Store(*this, f, a, d, false, g);
    return true;
}

// ---- damperComplex ----

dmsDamperComplex::dmsDamperComplex() : dmsForceElement(2, methodcode::FORCE_DAMPER_COMPLEX, kComplexSlots) {}

bool dmsDamperComplex::Verify()
{
    if (!dmsImage::Verify())
        return false;
    const Unit* units[2] = {&UnitOf("[N s / m]"), &UnitOf("[N m s / rad]")};
    double values[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        bool dimensionOk = false;
        if (!ReadMeasured(GetParam(4 + k), *units[k], values[k], dimensionOk)) {
            if (dimensionOk)
                return false;
            logErrorArgs2(19, 25, FullDottedName(this), UnitText(*units[k]));
            return false;
        }
        if (values[k] < -kSlack) {
            logErrorArg(19, 9, FullDottedName(this));
            return false;
        }
    }
    translational = values[0];
    rotational = values[1];
    BodyBinding().Bind({GetParam(0), GetParam(2)},
                       {AttachmentPoint::OfPoint(GetParam(1)), AttachmentPoint::OfPoint(GetParam(3))});
    InitActiveState();
    if (DrawObject())
        RebuildDrawing(*this);
    return true;
}

bool dmsDamperComplex::Update()
{
    DropDrawObject();
    if (!Verify())
        return false;
    RebuildDrawing(*this);
    return true;
}

bool dmsDamperComplex::DeclareForceDependencies()
{
    DeclareFullDependence(*this);
    return true;
}

bool dmsDamperComplex::EvaluateActiveForces()
{
    VDCBodyBlock& b1 = Block(0);
    VDCBodyBlock& b2 = Block(1);
    const Vector3 d = b2.globalFrame().origin - b1.globalFrame().origin;
    const Vector3 relative = b2.globalVelocity() - b1.globalVelocity();
    const double l = Zeroed(length(d));
    Vector3 force;
    if (WithinGeomZero(l)) {
        Vector3 a;
        double speed = 0;
        if (DampMeetingPoints(relative, a, speed))
            force = translational * speed * a;
    } else {
        const Vector3 n = d * (1.0 / l);
        force = translational * dot(n, relative) * n;
    }
    const Vector3 moment = rotational * (b2.angularVelocity() - b1.angularVelocity());
    Assign(b1, force, moment);
    // Balanced about any point; the lever term vanishes while the force lies along the points' line.
    Assign(b2, -force, cross(d, force) - moment);
    return true;
}

void RegisterDampers()
{
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_DAMPER_TRANS,
                               []() -> dmsPassport* { return new dmsDamperTrans(); });
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_DAMPER_ROTATE,
                               []() -> dmsPassport* { return new dmsDamperRot(); });
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_DAMPER_SIMPLE,
                               []() -> dmsPassport* { return new dmsDamperSimple(); });
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_DAMPER_COMPLEX,
                               []() -> dmsPassport* { return new dmsDamperComplex(); });
}
