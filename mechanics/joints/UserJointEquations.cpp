#include "mechanics/joints/UserJointEquations.h"

#include "mechanics/joints/JointEquations.h"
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
            BisectorTwistJacobian(o, e, HalfAxisOfA(o, k), HalfAxisOfB(o, k));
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
            BisectorTwistPosition(o, e, HalfAxisOfA(o, k), HalfAxisOfB(o, k));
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
            BisectorTwistVelocity(o, e, HalfAxisOfA(o, k), HalfAxisOfB(o, k));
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
            BisectorTwistAcceleration(o, e, HalfAxisOfA(o, k), HalfAxisOfB(o, k));
        else
            o.AccelerationTermAxisRotation(e, 0, axis, 1);
    }
    return true;
}
