#include "mechanics/joints/UserJointEquations.h"

#include <cmath>

#include "base/Rotation.h"
#include "solver/equations/VDCBase.h"

UserJointPlan UserJointPlan::FromLocks(const std::array<bool, 6>& locked)
{
    UserJointPlan plan;
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < 3; ++k) {
            if (!locked[static_cast<std::size_t>(3 * pass + k)])
                continue;
            const auto e = static_cast<std::size_t>(plan.equationCount++);
            plan.translational[e] = pass == 0;
            plan.axis[e] = k;
            ++(pass == 0 ? plan.translationalCount : plan.rotationalCount);
        }
    if (plan.rotationalCount == 2) {
        const auto first = static_cast<std::size_t>(plan.translationalCount);
        const std::int32_t a = plan.axis[first], b = plan.axis[first + 1];
        plan.freeRotationAxis = 3 - a - b;
    }
    return plan;
}

namespace {

bool Fits(const VDCBase& o, const UserJointPlan& plan)
{
    return o.BodyCount() == 2 && o.EquationCount() == plan.equationCount;
}

Vector3 AxisOfA(const VDCBase& o, int k) { return o.Block(0).globalFrame().axes.column(k); }
Vector3 AxisOfB(const VDCBase& o, int k) { return o.Block(1).globalFrame().axes.column(k); }

// With one turn locked the two frames may bend against each other about both other axes, and component k of
// the relative rotation vector is held at zero. The rotation axis is the same in both frames, so that component
// is also half the rotation vector's projection on e_k of the first frame plus e_k of the second: the bisector
// residual with half axes gives it exactly. A turn about e_k of the first frame alone is its rate only while the
// frames are parallel; as the bend grew the rows and the residual disagreed and the position solve of a run failed.
bool BisectorLock(const UserJointPlan& plan) { return plan.rotationalCount == 1; }
Vector3 HalfAxisOfA(const VDCBase& o, int k) { return 0.5 * AxisOfA(o, k); }
Vector3 HalfAxisOfB(const VDCBase& o, int k) { return 0.5 * AxisOfB(o, k); }

// Where the component is zero the frames are bent by θ about an axis n normal to both e_k, and a turn changes the
// component by s(θ) = θ / sin θ times the bisector's spin: the rows and rates take that factor, so that they are
// the component's own at any bend short of the half turn. The bend itself changes at the rate n · (ω_B - ω_A).
struct Bend {
    double factor = 1, slope = 0;  // s(θ) and ds/dθ
    Vector3 axis;                  // n, global
};

Bend BendOf(const VDCBase& o)
{
    const Matrix3& a = o.Block(0).globalFrame().axes;
    Matrix3 relative;
    Matrix3::Multiply(a.transposed(), o.Block(1).globalFrame().axes, relative);
    Vector3 rotation;
    matrixToRotationVector(relative, rotation);
    const double theta = length(rotation);
    Bend b;
    if (theta > 1e-4) {
        const double sine = std::sin(theta);
        b.factor = theta / sine;
        b.slope = (sine - theta * std::cos(theta)) / (sine * sine);
        b.axis = a * rotation * (1 / theta);
    } else {
        b.factor = 1 + theta * theta / 6;
        b.slope = theta / 3;
        b.axis = theta > 0 ? a * rotation * (1 / theta) : Vector3{};
    }
    return b;
}
Vector3 RateAxisOfA(const VDCBase& o, int k) { return BendOf(o).factor * HalfAxisOfA(o, k); }
Vector3 RateAxisOfB(const VDCBase& o, int k) { return BendOf(o).factor * HalfAxisOfB(o, k); }

// The velocity products of the rate s(θ) c/2 · (ω_B - ω_A): those of the bisector's spin, and the factor's own
// change, s'(θ) (n · Δω) (c/2 · Δω).
void LockedTurnAcceleration(VDCBase& o, int e, int k)
{
    const Bend b = BendOf(o);
    o.AccelerationTermBisectorRotation(e, 0, b.factor * HalfAxisOfA(o, k), 1, b.factor * HalfAxisOfB(o, k));
    const Vector3 spin = o.Block(1).angularVelocity() - o.Block(0).angularVelocity();
    const Vector3 half = HalfAxisOfA(o, k) + HalfAxisOfB(o, k);
    o.accelerationTerm[static_cast<std::size_t>(e)] += b.slope * dot(b.axis, spin) * dot(half, spin);
}

}  // namespace

bool UserJointJacobian(VDCBase& o, const UserJointPlan& plan)
{
    if (!Fits(o, plan))
        return false;
    for (int e = 0; e < plan.equationCount; ++e) {
        const int k = plan.axis[static_cast<std::size_t>(e)];
        const Vector3 axis = AxisOfA(o, k);
        if (plan.translational[static_cast<std::size_t>(e)])
            o.JacobianAlongAxis(e, 0, axis, 1);
        else if (BisectorLock(plan))
            o.JacobianBisectorRotation(e, 0, RateAxisOfA(o, k), 1, RateAxisOfB(o, k));
        else
            o.JacobianAxisRotation(e, 0, axis, 1);
    }
    return true;
}

bool UserJointPositionErrors(VDCBase& o, const UserJointPlan& plan)
{
    if (!Fits(o, plan))
        return false;
    for (int e = 0; e < plan.equationCount; ++e) {
        const int k = plan.axis[static_cast<std::size_t>(e)];
        const Vector3 axis = AxisOfA(o, k);
        if (plan.translational[static_cast<std::size_t>(e)])
            o.PositionErrorAlongAxis(e, 0, axis, 1);
        else if (plan.rotationalCount == 2)
            o.PositionErrorAxisRotationAngle(e, 0, axis, 1, plan.freeRotationAxis);
        else if (BisectorLock(plan))
            o.PositionErrorBisectorRotation(e, 0, HalfAxisOfA(o, k), 1, HalfAxisOfB(o, k));
        else
            o.PositionErrorAxisRotationVector(e, 0, axis, 1);
    }
    return true;
}

bool UserJointVelocityErrors(VDCBase& o, const UserJointPlan& plan)
{
    if (!Fits(o, plan))
        return false;
    for (int e = 0; e < plan.equationCount; ++e) {
        const int k = plan.axis[static_cast<std::size_t>(e)];
        const Vector3 axis = AxisOfA(o, k);
        if (plan.translational[static_cast<std::size_t>(e)])
            o.VelocityErrorAlongAxis(e, 0, axis, 1);
        else if (BisectorLock(plan))
            o.VelocityErrorBisectorRotation(e, 0, RateAxisOfA(o, k), 1, RateAxisOfB(o, k));
        else
            o.VelocityErrorAxisRotation(e, 0, axis, 1);
    }
    return true;
}

bool UserJointAccelerationTerms(VDCBase& o, const UserJointPlan& plan)
{
    if (!Fits(o, plan))
        return false;
    for (int e = 0; e < plan.equationCount; ++e) {
        const int k = plan.axis[static_cast<std::size_t>(e)];
        const Vector3 axis = AxisOfA(o, k);
        if (plan.translational[static_cast<std::size_t>(e)])
            o.AccelerationTermAlongAxis(e, 0, axis, 1);
        else if (BisectorLock(plan))
            LockedTurnAcceleration(o, e, k);
        else
            o.AccelerationTermAxisRotation(e, 0, axis, 1);
    }
    return true;
}
