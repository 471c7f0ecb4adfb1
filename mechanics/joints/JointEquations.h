// The equation recipes of the constraint joints. Each joint kind fills its rows of the equation
// interface from the per-body blocks' current state through the solver's elementary equations; block 0
// is the first body (A), block 1 the second (B), and F_A, F_B are their attachment frames. The joint
// classes call the recipe of their kind from their four equation operations; none of them allocates.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/Vector3.h"

class VDCBase;
struct TrackedGearAngles;

// What a joint's equations take from its parameters besides the attachment frames.
struct JointEquationParameters {
    // Screw step: the slide per turn, m (negative for a left-hand thread).
    double step = 0;
    // Rack transmission radius: the rack slide per radian of the shaft, m.
    double radius = 0;
    // Rod length of the sphere-sphere joint, m.
    double length = 0;
    // Gear ratio of the reduction, differential and wheel-gear joints (dimensionless).
    double ratio = 0;
    // The shaft angles those joints follow from step to step (GearedJointEquations.h); not owned.
    TrackedGearAngles* angles = nullptr;
};

// Equations first .. first + count - 1 of a joint of more than two blocks, which tie the blocks of `blocks`
// (bit k for block k) alone: a shaft's bearing in its housing, or the coupling of all of them.
struct JointRowGroup {
    int first;
    int count;
    std::uint32_t blocks;
};

struct JointEquationRecipe {
    using Operation = bool (*)(VDCBase&, const JointEquationParameters&);
    std::string_view keyword;
    std::int32_t method;
    // Attachment blocks (a body attached twice has two) and equations.
    int blocks;
    int equations;
    Operation jacobian;
    Operation positionErrors;
    Operation velocityErrors;
    Operation accelerationTerms;
    // The equations by the blocks they tie, for the kinds whose equations tie different sets of blocks
    // (empty where every equation ties them all).
    std::span<const JointRowGroup> rowGroups = {};
};

// The recipe of a joint keyword ("rotational", "translational", "cylindrical", "spherical", "ideal",
// "transIdeal", "cardan", "transCardan", "rotTransfer", "screw", "rack",
// "sphericalSpherical", "reduction", "differential", "wheelGear"), or null for a keyword without one.
const JointEquationRecipe* FindJointEquationRecipe(std::string_view keyword);
const JointEquationRecipe* FindJointEquationRecipe(std::int32_t method);

// A run leaves out the equations of a group whose blocks all ride on one rigid atom (a weld put a shaft on its
// housing), as it leaves out a joint whose bodies all do: their rows are zero there and they hold nothing.
// Clears the active bit of those equations and sets it on the others; called once the run's atoms are bound.
void LeaveOutRowsWithinOneAtom(VDCBase& o, const JointEquationRecipe& recipe);

// The frames of the two-angle and rotation-exchange joints: G_A has its z axis along a (Matrix3::FromAxis(2, a)); G_B
// is G_A turned, in its own axes, by the smallest rotation that takes a into b. a and b need not be unit. False, with
// the outputs untouched, for a zero or antiparallel pair (no smallest rotation exists).
bool TwoAngleJointFrames(const Vector3& a, const Vector3& b, Matrix3& ga, Matrix3& gb);

// The twist held about the bisector of z_A (fixed in the first body) and z_B (in the second), as the two-angle,
// rotation-exchange and user joints hold it in row `row`: the residual (z_A + z_B) · q of the relative rotation
// vector q (zero when q is normal to both axes), and its rows, rate and velocity products. At a bend θ the
// bisector's spin changes the residual by θ / sin θ times itself; the rows and rate carry that factor and the
// velocity products its change as well, so that they are the residual's own at any bend short of the half turn.
void BisectorTwistJacobian(VDCBase& o, int row, const Vector3& zA, const Vector3& zB);
void BisectorTwistPosition(VDCBase& o, int row, const Vector3& zA, const Vector3& zB);
void BisectorTwistVelocity(VDCBase& o, int row, const Vector3& zA, const Vector3& zB);
void BisectorTwistAcceleration(VDCBase& o, int row, const Vector3& zA, const Vector3& zB);
