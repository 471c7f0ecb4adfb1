// The equations of a user joint: from the six locks the author chose (slides along and turns about the
// axes x, y, z of the first body's joint frame) the plan of its equations, and the four equation
// operations on its VDCBase (block 0 the first body's frame, block 1 the second's). Every locked degree
// of freedom gives one equation: the slides first, then the turns, each in axis order.
#pragma once

#include <array>
#include <cstdint>

class VDCBase;

struct UserJointPlan {
    // The locks in the order X, Y, Z, RotX, RotY, RotZ.
    static UserJointPlan FromLocks(const std::array<bool, 6>& locked);

    std::int64_t equationCount = 0;
    std::int64_t translationalCount = 0;
    std::int64_t rotationalCount = 0;
    // Per equation: a slide (true) or a turn (false), and the axis 0, 1 or 2 of the first frame.
    std::array<bool, 6> translational{};
    std::array<std::int32_t, 6> axis{};
    // The one free turn axis when exactly two turns are locked; 0 otherwise (and then unused).
    std::int32_t freeRotationAxis = 0;
};

// Each refuses an equation object sized for another number of equations or bodies.
bool UserJointJacobian(VDCBase& o, const UserJointPlan& plan);
// Slides: (P_B - P_A) · e_k. Turns: with two turns locked, the signed angle about e_k between the free
// axes of the two frames; else component k of the rotation vector of G_Aᵀ G_B. With one turn locked its
// rows, rates and velocity products are those of that component at any bend (the bisector of e_k of both
// frames); with three locked the turns about e_k of the first frame.
bool UserJointPositionErrors(VDCBase& o, const UserJointPlan& plan);
bool UserJointVelocityErrors(VDCBase& o, const UserJointPlan& plan);
bool UserJointAccelerationTerms(VDCBase& o, const UserJointPlan& plan);
