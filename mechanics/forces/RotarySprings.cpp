#include "mechanics/forces/RotarySprings.h"

#include "mechanics/forces/LineForceJacobian.h"

#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "mechanics/forces/ForceParameters.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"

using namespace forceparams;

namespace {

namespace rot {
constexpr int kBody1 = 0, kPoint1 = 1, kVector = 2, kBody2 = 3, kPoint2 = 4, kStiffness = 5, kMoment = 6, kTwist = 7,
              kDamp = 8, kSlots = 12;
}
namespace rotMoment {
constexpr int kFunction = 5, kTwist = 6, kDamp = 7, kSlots = 11;
}

// 67.5 degrees at the design position, 135 degrees during the run.
constexpr double kInitialTwistLimit = 1.1780972450961724;
constexpr double kTwistLimit = 2.356194490192345;

}  // namespace

dmsRotarySpring::dmsRotarySpring(int methodCode, int paramCount) : dmsTranslationalSpring(methodCode, paramCount) {}

bool dmsRotarySpring::DeclareForceDependencies()
{
    dmsTranslationalSpring::DeclareForceDependencies();
    // The twist turns with both bodies and does not depend on the points.
    for (int i = 0; i < BodyCount(); ++i) {
        Block(i).translationDependence = 0;
        Block(i).rotationDependence = 1;
    }
    return true;
}

bool dmsRotarySpring::ReadInitialTwist(int slot)
{
    const Unit& radian = UnitOf("[rad]");
    dmsPassport* scalar = GetParam(slot);
    bool dimensionOk = false;
    if (!ReadMeasured(scalar, radian, initialTwist, dimensionOk)) {
        if (dimensionOk)
            return false;
        logError(19, 14);
        addMessageArg(FullDottedName(this));
        addMessageArg(FullDottedName(scalar));
        addMessageArg(UnitText(radian));
        return false;
    }
    return true;
}

bool dmsRotarySpring::CheckInitialTwist() const
{
    if (std::abs(initialTwist) - kSlack > kInitialTwistLimit) {
        logErrorArg(19, 45, FullDottedName(this));
        return false;
    }
    return true;
}

void dmsRotarySpring::BindFrames()
{
    using namespace rot;
    directed_ = true;
    CoordinateFrame second;
    second.origin = PositionOfSlot(*this, kPoint2);
    Matrix3 turn;
    rotationVectorToMatrix(Vector3{-initialTwist, 0, 0}, turn);
    second.axes = Matrix3::FromAxis(0, DirectionOfSlot(*this, kVector)) * turn;
    BodyBinding().Bind(
        {GetParam(kBody1), GetParam(kBody2)},
        {AttachmentPoint::OfAxis(GetParam(kVector), 0, GetParam(kPoint1)), AttachmentPoint::OfFrame(second)});
}

double dmsRotarySpring::Twist() const
{
    const Matrix3 relative = Block(0).globalFrame().axes.transposed() * Block(1).globalFrame().axes;
    Vector3 r;
    matrixToRotationVector(relative, r);
    return r.x;
}

bool dmsRotarySpring::CurrentTwist(double& theta) const
{
    theta = Twist();
    if (theta - kSlack > kTwistLimit || theta < -(kTwistLimit + kSlack)) {
        logErrorArg(19, 41, FullDottedName(this));
        return false;
    }
    return true;
}

double dmsRotarySpring::TwistRate() const
{
    return dot(Block(1).angularVelocity() - Block(0).angularVelocity(), Block(0).globalFrame().axes.column(0));
}

void dmsRotarySpring::ApplyMoment(double m)
{
    const Vector3 e = Block(0).globalFrame().axes.column(0);
    Assign(Block(0), {}, m * e);
    Assign(Block(1), {}, -m * e);
}

// ---- springRotary ----

dmsSpringRot::dmsSpringRot() : dmsRotarySpring(methodcode::FORCE_SPRING_ROTATE, rot::kSlots) {}

bool dmsSpringRot::Verify()
{
    using namespace rot;
    if (!dmsImage::Verify())
        return false;
    dampingOn_ = false;
    const Unit& stiffnessUnit = UnitOf("[N m / rad]");
    bool dimensionOk = false;
    if (!ReadMeasured(GetParam(kStiffness), stiffnessUnit, stiffness, dimensionOk)) {
        if (dimensionOk)
            return false;
        logErrorArgs2(19, 3, FullDottedName(this), UnitText(stiffnessUnit));
        return false;
    }
    if (stiffness < -kSlack) {
        logErrorArg(19, 4, FullDottedName(this));
        return false;
    }
    initialTwist = 0;
    if (IsGiven(kTwist)) {
        if (!ReadInitialTwist(kTwist))
            return false;
    } else if (IsGiven(kMoment)) {
        const Unit& momentUnit = UnitOf("[N m]");
        dmsPassport* scalar = GetParam(kMoment);
        double moment = 0;
        if (!ReadMeasured(scalar, momentUnit, moment, dimensionOk)) {
            if (dimensionOk)
                return false;
            logError(19, 22);
            addMessageArg(FullDottedName(this));
            addMessageArg(FullDottedName(scalar));
            addMessageArg(UnitText(momentUnit));
            return false;
        }
        const double zero = geomZeroTolerance();
        if (std::abs(moment) > zero) {
            if (std::abs(stiffness) <= zero) {
                logErrorArgs2(19, 23, FullDottedName(this), FullDottedName(scalar));
                return false;
            }
            initialTwist = -moment / stiffness;
        }
    }
    if (!CheckInitialTwist())
        return false;
    if (!ReadDamping(kDamp))
        return false;
    BindFrames();
    return FinishVerify();
}

bool dmsSpringRot::Update()
{
    DropDrawObject();
    if (!Verify())
        return false;
    if (IsGiven(rot::kTwist) && IsGiven(rot::kMoment)) {
        logErrorArg(19, 39, FullDottedName(this));
        return false;
    }
    RebuildDrawing(*this);
    return true;
}

bool dmsSpringRot::EvaluateActiveForces()
{
    double theta = 0;
    if (!CurrentTwist(theta))
        return false;
    double m = stiffness * theta;
    if (dampingOn_)
        m += stiffness * dampingTime_ * TwistRate();
    ApplyMoment(m);
    return true;
}

bool dmsSpringRot::ComputeForceJacobianAnalytic()
{
    if (!VDCFlags::Test(flags, vdcobject::kActive))
        return StoreMomentDerivatives(0, 0, 0);
    double theta = 0;
    if (!CurrentTwist(theta))
        return false;
    const double ct = dampingOn_ ? stiffness * dampingTime_ : 0.0;
    double m = stiffness * theta;
    if (dampingOn_)
        m += ct * TwistRate();
    return StoreMomentDerivatives(m, stiffness, ct);
}

bool dmsRotarySpring::StoreMomentDerivatives(double m, double byTwist, double byRate)
{
    using Wrench12 = Eigen::Matrix<double, 6, 12>;
    Wrench12 pose[2] = {Wrench12::Zero(), Wrench12::Zero()};
    Wrench12 velocity[2] = {Wrench12::Zero(), Wrench12::Zero()};
    if (VDCFlags::Test(flags, vdcobject::kActive)) {
        using lineforce::Cross;
        using lineforce::ToEigen;
        double theta = 0;
        if (!CurrentTwist(theta))
            return false;
        const Matrix3& axes = Block(0).globalFrame().axes;
        const Eigen::Matrix3d r0 = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(axes.m);
        const Vector3 e = axes.column(0);
        const Eigen::Vector3d E = ToEigen(e);
        const Eigen::Vector3d spin = ToEigen(Block(1).angularVelocity() - Block(0).angularVelocity());
        Vector3 rotation;
        matrixToRotationVector(axes.transposed() * Block(1).globalFrame().axes, rotation);
        // θ is the x component of ρ = rotvec(R0ᵀ G1): a turn δφ1 of the second frame moves ρ by
        // J⁻¹(ρ) R0ᵀ δφ1, one of the first frame by the opposite.
        const Eigen::RowVector3d twist = lineforce::InverseLeftJacobian(ToEigen(rotation)).row(0) * r0.transpose();
        // θ' = (ω1 − ω0)·e; e turns with the first frame: δe = δφ0 × e.
        Eigen::Matrix<double, 1, 12> dmPose = Eigen::Matrix<double, 1, 12>::Zero();
        dmPose.segment<3>(3) = -byTwist * twist + byRate * E.cross(spin).transpose();
        dmPose.segment<3>(9) = byTwist * twist;
        Eigen::Matrix<double, 1, 12> dmVelocity = Eigen::Matrix<double, 1, 12>::Zero();
        dmVelocity.segment<3>(3) = -byRate * E.transpose();
        dmVelocity.segment<3>(9) = byRate * E.transpose();
        // Body 1 takes +M e, body 2 −M e.
        pose[0].bottomRows<3>() = E * dmPose;
        pose[0].block<3, 3>(3, 3) -= m * Cross(E);
        velocity[0].bottomRows<3>() = E * dmVelocity;
        pose[1] = -pose[0];
        velocity[1] = -velocity[0];
    }
    lineforce::StoreWrenches(*this, pose, velocity);
    return true;
}

// ---- springRotaryMoment ----

dmsSpringRotMoment::dmsSpringRotMoment()
    : dmsRotarySpring(methodcode::FORCE_SPRING_ROTATE_MOMENT, rotMoment::kSlots),
      characteristic(this, UnitOf("[N m]"), UnitOf("[N m]"), {UnitOf("[rad]")})
{
}

bool dmsSpringRotMoment::Verify()
{
    if (!dmsImage::Verify())
        return false;
    dampingOn_ = false;
    characteristic.Assign(GetParam(rotMoment::kFunction));
    if (!characteristic.Verify())
        return false;
    initialTwist = 0;
    if (IsGiven(rotMoment::kTwist) && (!ReadInitialTwist(rotMoment::kTwist) || !CheckInitialTwist()))
        return false;
    if (!ReadDamping(rotMoment::kDamp))
        return false;
    BindFrames();
    return FinishVerify();
}

bool dmsSpringRotMoment::Update() { return UpdateWithKeys(-1, -1); }

bool dmsSpringRotMoment::EvaluateActiveForces()
{
    double theta = 0;
    if (!CurrentTwist(theta))
        return false;
    double m = 0;
    if (!characteristic.Value(m, theta))
        return dmsTranslationalSpring::CannotEvaluate();
    if (dampingOn_) {
        double slope = 0;
        const bool ok = characteristic.SmoothnessOrder() > 0 ? characteristic.Derivative(slope, 0, theta)
                                                             : CentralDerivative(characteristic, theta, true, slope);
        if (!ok)
            return dmsTranslationalSpring::CannotEvaluate();
        m += dampingTime_ * slope * TwistRate();
    }
    ApplyMoment(m);
    return true;
}

bool dmsSpringRotMoment::ComputeForceJacobianAnalytic()
{
    if (!VDCFlags::Test(flags, vdcobject::kActive))
        return StoreMomentDerivatives(0, 0, 0);
    double theta = 0;
    if (!CurrentTwist(theta))
        return false;
    double m = 0;
    double slope = 0;
    double curvature = 0;
    if (!characteristic.Value(m, theta) ||
        !lineforce::CharacteristicSlope(characteristic, theta, true, slope, dampingOn_ ? &curvature : nullptr))
        return dmsTranslationalSpring::CannotEvaluate();
    if (!dampingOn_)
        return StoreMomentDerivatives(m, slope, 0);
    // f(θ) + τ f'(θ) θ': the slope itself changes with the twist.
    const double rate = TwistRate();
    return StoreMomentDerivatives(m + dampingTime_ * slope * rate, slope + dampingTime_ * curvature * rate,
                                  dampingTime_ * slope);
}

void RegisterRotarySprings()
{
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_SPRING_ROTATE,
                               []() -> dmsPassport* { return new dmsSpringRot(); });
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_SPRING_ROTATE_MOMENT,
                               []() -> dmsPassport* { return new dmsSpringRotMoment(); });
}
