// The user joints of the model language: the author locks, axis by axis, the slides along and turns
// about the joint frame's axes between two bodies; each lock is one equation (UserJointEquations.h). "user"
// starts both bodies from one node, "user2" from a node on each body. The second body's node frame is
// measured against the first's.
#pragma once

#include <array>
#include <cstdint>

#include "mechanics/joints/UserJointEquations.h"
#include "mechanics/joints/dmsJoint.h"

template <int Method>
class dmsUserJoint : public dmsJointConstraint {
public:
    dmsUserJoint();

    // Rebuilds the equations from the locks ((18,67) for one body twice, (18,7) for a missing body or
    // node), binds the node frames and keeps a coordinate sensor for every free degree of freedom.
    bool Verify() override;
    bool Update() override { return Verify(); }

    bool ComputeJacobian() override { return UserJointJacobian(*this, plan_); }
    bool ComputePositionErrors() override { return UserJointPositionErrors(*this, plan_); }
    bool ComputeVelocityErrors() override { return UserJointVelocityErrors(*this, plan_); }
    bool ComputeAccelerationTerms() override { return UserJointAccelerationTerms(*this, plan_); }

    const UserJointPlan& Plan() const { return plan_; }

private:
    UserJointPlan plan_;
};

using dmsUserJoint1 = dmsUserJoint<2418>;
using dmsUserJoint2 = dmsUserJoint<2419>;
