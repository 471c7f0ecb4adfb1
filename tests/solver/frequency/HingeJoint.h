// A hinge joint of the small test mechanisms the frequency tests linearise.
#pragma once

#include "tests/solver/core/EquilibriumMechanisms.h"

namespace frequency_test {

// Turning about the ground's y axis through the attachment point.
struct Hinge : equilibrium_test::Joint {
    Hinge() : Joint(5) {}
    bool ComputeJacobian() override
    {
        JacobianPointCoincidence(0, 0, 1);
        JacobianAxisRotation(3, 0, {1, 0, 0}, 1);
        JacobianAxisRotation(4, 0, {0, 0, 1}, 1);
        return true;
    }
    bool ComputePositionErrors() override
    {
        PositionErrorPointCoincidence(0, 0, 1);
        PositionErrorAxisRotationVector(3, 0, {1, 0, 0}, 1);
        PositionErrorAxisRotationVector(4, 0, {0, 0, 1}, 1);
        return true;
    }
    bool ComputeVelocityErrors() override
    {
        VelocityErrorPointCoincidence(0, 0, 1);
        VelocityErrorAxisRotation(3, 0, {1, 0, 0}, 1);
        VelocityErrorAxisRotation(4, 0, {0, 0, 1}, 1);
        return true;
    }
    bool ComputeAccelerationTerms() override
    {
        AccelerationTermPointCoincidence(0);
        AccelerationTermAxisRotation(3, 0, {1, 0, 0}, 1);
        AccelerationTermAxisRotation(4, 0, {0, 0, 1}, 1);
        return true;
    }
};

}  // namespace frequency_test
