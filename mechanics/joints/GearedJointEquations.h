// The equation recipes of the geared joints: the reduction and differential joints (shafts in bearings
// of one housing, their turns against it coupled by a ratio) and the wheel gear (two shafts whose turns
// are coupled against a carrier frame built from the line between them). Their couplings hold over any
// number of turns because each shaft angle is followed from step to step in TrackedGearAngles: every
// position evaluation moves the current angles on from the committed ones, and the run commits them when
// it accepts a step.
#pragma once

#include "base/Vector3.h"
#include "mechanics/joints/JointEquations.h"

class VDCBase;

struct TrackedGearAngles {
    // Committed at the last accepted step, and of the last evaluation; radians, accumulated over turns.
    double previous[3] = {0, 0, 0};
    double current[3] = {0, 0, 0};
    // Weights of the differential's two output angles in their mean.
    double weightFirst = 0.5;
    double weightSecond = 0.5;
    // Wheel gear: the shaft whose axis fixes the carrier frame (0 first, 1 second), and each shaft's
    // attachment frame in the carrier frame at fixation.
    int selectedShaft = 0;
    Matrix3 reference[2] = {Matrix3::identity(), Matrix3::identity()};
    // The coupling's value at the angles where the gear last engaged, from which its residual is measured:
    // 0 from the design position, else that of the shafts' angles when the joint was switched on.
    double engaged = 0;

    // Every angle back to 0, engaged too: the design position counts as angle 0.
    void Reset();
    // The current angles become the committed ones (an accepted step).
    void Commit();
};

// The largest turn of a shaft between two evaluations that is still followed; beyond it the position
// evaluation logs (18,47) with the joint's name and fails, leaving the angles as they were.
inline constexpr double kLargestGearTurn = 0.7853981633974483;

// Each tracked angle moved on to its shaft's turn raw[i] in (-π, π] by the shortest way, with no limit and
// no message: for a joint that takes no part in the run (off or frozen), whose shafts turn freely.
void FollowFreely(TrackedGearAngles& s, const double* raw, int count);

// The coupling of the current angles before the engagement is taken off: γ_in / K - γ_out (the wheel gear's
// θ1 / r - θ2 alike) and γ_in / K - (a γ_1 + b γ_2).
double ReductionCoupling(const TrackedGearAngles& s, double ratio);
double DifferentialCoupling(const TrackedGearAngles& s, double ratio);

// The shafts' turns in (-π, π] that the position evaluation follows, into raw (three entries); their
// count. "reduction": input and output shaft against the housing; "differential": input, first and second
// output; "wheelGear": both shafts against the carrier (0 when its geometry cannot be built).
int ReductionTurns(const VDCBase& o, double* raw);
int DifferentialTurns(const VDCBase& o, double* raw);
int WheelGearTurns(const VDCBase& o, const JointEquationParameters& p, double* raw);

// The wheel gear's carrier at fixation from the blocks' current global frames (block 0 on the first
// shaft, block 1 on the second, axes x along the shafts): the shaft more nearly perpendicular to the
// line of centres is selected (the first on a tie), the angles are reset and the shafts' frames in the
// carrier stored. False, with the state untouched, when the axis points coincide or the selected axis
// lies along the line of centres.
bool FixWheelGearCarrier(const VDCBase& o, TrackedGearAngles& s);

// Whether the wheel gear can build its carrier: the axis points lie apart and at least one axis makes
// more than 45 degrees with the line of centres.
enum class WheelGearAxes { Usable, CoincidentPoints, AlongLineOfCentres };
WheelGearAxes CheckWheelGearAxes(const Vector3& pointA, const Vector3& axisA, const Vector3& pointB,
                                 const Vector3& axisB);

// Whether the coupling's row vanishes on the run's atoms: a weld that joins shafts whose shares of the coupling
// cancel (input and output of a ratio of ±1 about one direction) leaves it zero summed over each atom's blocks, and
// it holds nothing there. The shares lie along the housing's two axes, fixed in it, so the answer holds for the run.
bool ReductionCouplingVanishes(const VDCBase& o, const JointEquationParameters& p);
bool DifferentialCouplingVanishes(const VDCBase& o, const JointEquationParameters& p);

// ---- the recipes (JointEquations.cpp lists them); each refuses a zero ratio or missing angles ----

// "reduction": blocks 0 housing and 1 input shaft at the input axis, 2 output shaft and 3 housing at
// the output axis. Row 0 couples γ_in / K - γ_out, less the engagement; rows 1-5 bear the input shaft, rows 6-10 the
// output.
bool ReductionJacobian(VDCBase& o, const JointEquationParameters& p);
bool ReductionPosition(VDCBase& o, const JointEquationParameters& p);
bool ReductionVelocity(VDCBase& o, const JointEquationParameters& p);
bool ReductionAcceleration(VDCBase& o, const JointEquationParameters& p);

// "differential": blocks 0 housing and 1 input shaft at the input axis, 2 and 3 the output shafts and
// 4 the housing at the output axis. Row 0 couples γ_in / K - (a γ_1 + b γ_2), less the engagement; rows 1-5 bear the
// input shaft, 6-10 the first output shaft, 11-15 the second.
bool DifferentialJacobian(VDCBase& o, const JointEquationParameters& p);
bool DifferentialPosition(VDCBase& o, const JointEquationParameters& p);
bool DifferentialVelocity(VDCBase& o, const JointEquationParameters& p);
bool DifferentialAcceleration(VDCBase& o, const JointEquationParameters& p);

// "wheelGear": block 0 on the first shaft, block 1 on the second; one row θ1 / r - θ2 less the
// engagement, the shafts' turns against the carrier frame fixed by FixWheelGearCarrier.
bool WheelGearJacobian(VDCBase& o, const JointEquationParameters& p);
bool WheelGearPosition(VDCBase& o, const JointEquationParameters& p);
bool WheelGearVelocity(VDCBase& o, const JointEquationParameters& p);
bool WheelGearAcceleration(VDCBase& o, const JointEquationParameters& p);
