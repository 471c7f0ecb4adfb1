#include "mechanics/joints/UserJointEquations.h"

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

}  // namespace

bool UserJointJacobian(VDCBase& o, const UserJointPlan& plan)
{
    if (!Fits(o, plan))
        return false;
    for (int e = 0; e < plan.equationCount; ++e) {
        const Vector3 axis = AxisOfA(o, plan.axis[static_cast<std::size_t>(e)]);
        if (plan.translational[static_cast<std::size_t>(e)])
            o.JacobianAlongAxis(e, 0, axis, 1);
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
        const Vector3 axis = AxisOfA(o, plan.axis[static_cast<std::size_t>(e)]);
        if (plan.translational[static_cast<std::size_t>(e)])
            o.PositionErrorAlongAxis(e, 0, axis, 1);
        else if (plan.rotationalCount == 2)
            o.PositionErrorAxisRotationAngle(e, 0, axis, 1, plan.freeRotationAxis);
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
        const Vector3 axis = AxisOfA(o, plan.axis[static_cast<std::size_t>(e)]);
        if (plan.translational[static_cast<std::size_t>(e)])
            o.VelocityErrorAlongAxis(e, 0, axis, 1);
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
        const Vector3 axis = AxisOfA(o, plan.axis[static_cast<std::size_t>(e)]);
        if (plan.translational[static_cast<std::size_t>(e)])
            o.AccelerationTermAlongAxis(e, 0, axis, 1);
        else
            o.AccelerationTermAxisRotation(e, 0, axis, 1);
    }
    return true;
}
