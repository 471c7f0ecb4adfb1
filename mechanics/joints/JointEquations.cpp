#include "mechanics/joints/JointEquations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/Rotation.h"
#include "mechanics/joints/GearedJointEquations.h"
#include "model/vocabulary/dmsCodes.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"

namespace {

// Axis k of F_A in global axes.
Vector3 AxisOfA(const VDCBase& o, int k) { return o.Block(0).globalFrame().axes.column(k); }
Vector3 AxisOfB(const VDCBase& o, int k) { return o.Block(1).globalFrame().axes.column(k); }
// Axis k of block b's attachment frame in global axes.
Vector3 AxisOf(const VDCBase& o, int b, int k) { return o.Block(b).globalFrame().axes.column(k); }

constexpr double kTurn = 2 * std::numbers::pi;

void PutRow(double* row, const Vector3& t, const Vector3& r)
{
    row[0] = t.x;
    row[1] = t.y;
    row[2] = t.z;
    row[3] = r.x;
    row[4] = r.y;
    row[5] = r.z;
}

// The turn of block b's frame against block a's about a's x axis: the x component, in a's axes, of the
// rotation vector of M_aᵀ M_b.
double TurnAboutX(const VDCBase& o, int a, int b)
{
    Matrix3 rel;
    Matrix3::Multiply(o.Block(a).globalFrame().axes.transposed(), o.Block(b).globalFrame().axes, rel);
    Vector3 phi;
    matrixToRotationVector(rel, phi);
    return phi.x;
}

// ---- rotational: P_B = P_A, no relative turn about y_A nor z_A ----

bool RotationalJacobian(VDCBase& o, const JointEquationParameters&)
{
    o.JacobianBearing(0, 0, 1);
    return true;
}

bool RotationalPosition(VDCBase& o, const JointEquationParameters&)
{
    o.PositionErrorBearing(0, 0, 1);
    return true;
}

bool RotationalVelocity(VDCBase& o, const JointEquationParameters&)
{
    o.VelocityErrorBearing(0, 0, 1);
    return true;
}

bool RotationalAcceleration(VDCBase& o, const JointEquationParameters&)
{
    o.AccelerationTermBearing(0, 0, 1);
    return true;
}

// ---- translational: orientation locked, (P_B - P_A) . y_A = (P_B - P_A) . z_A = 0 ----

bool TranslationalJacobian(VDCBase& o, const JointEquationParameters&)
{
    o.JacobianLockedRotation(0, 0, 1);
    o.JacobianAlongAxis(3, 0, AxisOfA(o, 1), 1);
    o.JacobianAlongAxis(4, 0, AxisOfA(o, 2), 1);
    return true;
}

bool TranslationalPosition(VDCBase& o, const JointEquationParameters&)
{
    o.PositionErrorLockedRotation(0, 0, 1);
    o.PositionErrorAlongAxis(3, 0, AxisOfA(o, 1), 1);
    o.PositionErrorAlongAxis(4, 0, AxisOfA(o, 2), 1);
    return true;
}

bool TranslationalVelocity(VDCBase& o, const JointEquationParameters&)
{
    o.VelocityErrorLockedRotation(0, 0, 1);
    o.VelocityErrorAlongAxis(3, 0, AxisOfA(o, 1), 1);
    o.VelocityErrorAlongAxis(4, 0, AxisOfA(o, 2), 1);
    return true;
}

bool TranslationalAcceleration(VDCBase& o, const JointEquationParameters&)
{
    o.AccelerationTermPointCoincidence(0);
    o.AccelerationTermAlongAxis(3, 0, AxisOfA(o, 1), 1);
    o.AccelerationTermAlongAxis(4, 0, AxisOfA(o, 2), 1);
    return true;
}

// ---- cylindrical: (P_B - P_A) . y_A = (P_B - P_A) . z_A = 0, no relative turn about y_A nor z_A ----

bool CylindricalJacobian(VDCBase& o, const JointEquationParameters&)
{
    o.JacobianAlongAxis(0, 0, AxisOfA(o, 1), 1);
    o.JacobianAlongAxis(1, 0, AxisOfA(o, 2), 1);
    o.JacobianAxisRotation(2, 0, AxisOfA(o, 1), 1);
    o.JacobianAxisRotation(3, 0, AxisOfA(o, 2), 1);
    return true;
}

bool CylindricalPosition(VDCBase& o, const JointEquationParameters&)
{
    o.PositionErrorAlongAxis(0, 0, AxisOfA(o, 1), 1);
    o.PositionErrorAlongAxis(1, 0, AxisOfA(o, 2), 1);
    o.PositionErrorBearingAngles(2, 0, 1);
    return true;
}

bool CylindricalVelocity(VDCBase& o, const JointEquationParameters&)
{
    o.VelocityErrorAlongAxis(0, 0, AxisOfA(o, 1), 1);
    o.VelocityErrorAlongAxis(1, 0, AxisOfA(o, 2), 1);
    o.VelocityErrorAxisRotation(2, 0, AxisOfA(o, 1), 1);
    o.VelocityErrorAxisRotation(3, 0, AxisOfA(o, 2), 1);
    return true;
}

bool CylindricalAcceleration(VDCBase& o, const JointEquationParameters&)
{
    o.AccelerationTermAlongAxis(0, 0, AxisOfA(o, 1), 1);
    o.AccelerationTermAlongAxis(1, 0, AxisOfA(o, 2), 1);
    o.AccelerationTermAxisRotation(2, 0, AxisOfA(o, 1), 1);
    o.AccelerationTermAxisRotation(3, 0, AxisOfA(o, 2), 1);
    return true;
}

// ---- spherical: P_B = P_A ----

bool SphericalJacobian(VDCBase& o, const JointEquationParameters&)
{
    o.JacobianPointCoincidence(0, 0, 1);
    return true;
}

bool SphericalPosition(VDCBase& o, const JointEquationParameters&)
{
    o.PositionErrorPointCoincidence(0, 0, 1);
    return true;
}

bool SphericalVelocity(VDCBase& o, const JointEquationParameters&)
{
    o.VelocityErrorPointCoincidence(0, 0, 1);
    return true;
}

bool SphericalAcceleration(VDCBase& o, const JointEquationParameters&)
{
    o.AccelerationTermPointCoincidence(0);
    return true;
}

// ---- two-angle joints: no twist about the bisector of the shaft axes z_A and z_B ----
// "ideal": P_B = P_A (rows 0-2), twist row 3. "transIdeal": (P_B - P_A) . x_A = (P_B - P_A) . y_A = 0
// (rows 0, 1), twist row 2.

template <bool Sliding>
constexpr int kTwistRow = Sliding ? 2 : 3;

template <bool Sliding>
bool TwoAngleJacobian(VDCBase& o, const JointEquationParameters&)
{
    if constexpr (Sliding) {
        o.JacobianAlongAxis(0, 0, AxisOfA(o, 0), 1);
        o.JacobianAlongAxis(1, 0, AxisOfA(o, 1), 1);
    } else {
        o.JacobianPointCoincidence(0, 0, 1);
    }
    BisectorTwistJacobian(o, kTwistRow<Sliding>, AxisOfA(o, 2), AxisOfB(o, 2));
    return true;
}

template <bool Sliding>
bool TwoAnglePosition(VDCBase& o, const JointEquationParameters&)
{
    if constexpr (Sliding) {
        o.PositionErrorAlongAxis(0, 0, AxisOfA(o, 0), 1);
        o.PositionErrorAlongAxis(1, 0, AxisOfA(o, 1), 1);
    } else {
        o.PositionErrorPointCoincidence(0, 0, 1);
    }
    BisectorTwistPosition(o, kTwistRow<Sliding>, AxisOfA(o, 2), AxisOfB(o, 2));
    return true;
}

template <bool Sliding>
bool TwoAngleVelocity(VDCBase& o, const JointEquationParameters&)
{
    if constexpr (Sliding) {
        o.VelocityErrorAlongAxis(0, 0, AxisOfA(o, 0), 1);
        o.VelocityErrorAlongAxis(1, 0, AxisOfA(o, 1), 1);
    } else {
        o.VelocityErrorPointCoincidence(0, 0, 1);
    }
    BisectorTwistVelocity(o, kTwistRow<Sliding>, AxisOfA(o, 2), AxisOfB(o, 2));
    return true;
}

template <bool Sliding>
bool TwoAngleAcceleration(VDCBase& o, const JointEquationParameters&)
{
    if constexpr (Sliding) {
        o.AccelerationTermAlongAxis(0, 0, AxisOfA(o, 0), 1);
        o.AccelerationTermAlongAxis(1, 0, AxisOfA(o, 1), 1);
    } else {
        o.AccelerationTermPointCoincidence(0);
    }
    BisectorTwistAcceleration(o, kTwistRow<Sliding>, AxisOfA(o, 2), AxisOfB(o, 2));
    return true;
}

// ---- Cardan joints: the cross arms x_A (fixed in A) and y_B (fixed in B) stay perpendicular. "cardan":
// P_B = P_A (rows 0-2), cross row 3. "transCardan": (P_B - P_A) . x_A = (P_B - P_A) . y_A = 0 (rows 0,
// 1), cross row 2. ----

template <bool Sliding>
constexpr int kCrossRow = Sliding ? 2 : 3;

template <bool Sliding>
bool CardanJacobian(VDCBase& o, const JointEquationParameters&)
{
    if constexpr (Sliding) {
        o.JacobianAlongAxis(0, 0, AxisOfA(o, 0), 1);
        o.JacobianAlongAxis(1, 0, AxisOfA(o, 1), 1);
    } else {
        o.JacobianPointCoincidence(0, 0, 1);
    }
    o.JacobianCardan(kCrossRow<Sliding>, 0, 1, cross(AxisOfA(o, 0), AxisOfB(o, 1)));
    return true;
}

template <bool Sliding>
bool CardanPosition(VDCBase& o, const JointEquationParameters&)
{
    if constexpr (Sliding) {
        o.PositionErrorAlongAxis(0, 0, AxisOfA(o, 0), 1);
        o.PositionErrorAlongAxis(1, 0, AxisOfA(o, 1), 1);
    } else {
        o.PositionErrorPointCoincidence(0, 0, 1);
    }
    o.PositionErrorCardan(kCrossRow<Sliding>, AxisOfA(o, 0), AxisOfB(o, 1));
    return true;
}

template <bool Sliding>
bool CardanVelocity(VDCBase& o, const JointEquationParameters&)
{
    if constexpr (Sliding) {
        o.VelocityErrorAlongAxis(0, 0, AxisOfA(o, 0), 1);
        o.VelocityErrorAlongAxis(1, 0, AxisOfA(o, 1), 1);
    } else {
        o.VelocityErrorPointCoincidence(0, 0, 1);
    }
    o.VelocityErrorCardan(kCrossRow<Sliding>, 0, 1, cross(AxisOfA(o, 0), AxisOfB(o, 1)));
    return true;
}

template <bool Sliding>
bool CardanAcceleration(VDCBase& o, const JointEquationParameters&)
{
    if constexpr (Sliding) {
        o.AccelerationTermAlongAxis(0, 0, AxisOfA(o, 0), 1);
        o.AccelerationTermAlongAxis(1, 0, AxisOfA(o, 1), 1);
    } else {
        o.AccelerationTermPointCoincidence(0);
    }
    o.AccelerationTermCardan(kCrossRow<Sliding>, 0, AxisOfA(o, 0), 1, AxisOfB(o, 1));
    return true;
}

// ---- rotation exchange: equal spins about the two transfer axes z_0 and z_1 ----

bool RotTransferJacobian(VDCBase& o, const JointEquationParameters&)
{
    BisectorTwistJacobian(o, 0, AxisOfA(o, 2), AxisOfB(o, 2));
    return true;
}

bool RotTransferPosition(VDCBase& o, const JointEquationParameters&)
{
    BisectorTwistPosition(o, 0, AxisOfA(o, 2), AxisOfB(o, 2));
    return true;
}

bool RotTransferVelocity(VDCBase& o, const JointEquationParameters&)
{
    BisectorTwistVelocity(o, 0, AxisOfA(o, 2), AxisOfB(o, 2));
    return true;
}

bool RotTransferAcceleration(VDCBase& o, const JointEquationParameters&)
{
    BisectorTwistAcceleration(o, 0, AxisOfA(o, 2), AxisOfB(o, 2));
    return true;
}

// ---- screw: row 0 ties the slide u = x_0 . (P_1 - P_0) to the turn about x_0 by the step; rows 1-4 are
// the cylindrical bearing about x_0. A zero step has no equations: every operation refuses. ----

bool ScrewJacobian(VDCBase& o, const JointEquationParameters& p)
{
    if (p.step == 0)
        return false;
    const Vector3 x = AxisOf(o, 0, 0);
    PutRow(o.Block(0).GlobalRow(0), x * (1 / p.step), x * (-1 / kTurn));
    PutRow(o.Block(1).GlobalRow(0), x * (-1 / p.step), x * (1 / kTurn));
    o.LocalizeJacobianColumn(0, 0, 1);
    o.JacobianAlongAxis(1, 0, AxisOf(o, 0, 1), 1);
    o.JacobianAlongAxis(2, 0, AxisOf(o, 0, 2), 1);
    o.JacobianAxisRotation(3, 0, AxisOf(o, 0, 1), 1);
    o.JacobianAxisRotation(4, 0, AxisOf(o, 0, 2), 1);
    return true;
}

bool ScrewPosition(VDCBase& o, const JointEquationParameters& p)
{
    if (p.step == 0)
        return false;
    const double u = dot(AxisOf(o, 0, 0), o.Block(1).globalPoint() - o.Block(0).globalPoint());
    o.positionError[0] = angleDifference(kTurn * u / p.step, TurnAboutX(o, 0, 1)) / kTurn;
    o.PositionErrorAlongAxis(1, 0, AxisOf(o, 0, 1), 1);
    o.PositionErrorAlongAxis(2, 0, AxisOf(o, 0, 2), 1);
    o.PositionErrorBearingAngles(3, 0, 1);
    return true;
}

bool ScrewVelocity(VDCBase& o, const JointEquationParameters& p)
{
    if (p.step == 0)
        return false;
    const VDCBodyBlock &a = o.Block(0), &b = o.Block(1);
    const Vector3 x = AxisOf(o, 0, 0);
    o.velocityError[0] = dot(x, b.angularVelocity() - a.angularVelocity()) / kTurn -
                         dot(x, b.globalVelocity() - a.globalVelocity()) / p.step;
    o.VelocityErrorAlongAxis(1, 0, AxisOf(o, 0, 1), 1);
    o.VelocityErrorAlongAxis(2, 0, AxisOf(o, 0, 2), 1);
    o.VelocityErrorAxisRotation(3, 0, AxisOf(o, 0, 1), 1);
    o.VelocityErrorAxisRotation(4, 0, AxisOf(o, 0, 2), 1);
    return true;
}

bool ScrewAcceleration(VDCBase& o, const JointEquationParameters& p)
{
    if (p.step == 0)
        return false;
    const VDCBodyBlock &a = o.Block(0), &b = o.Block(1);
    const Vector3 wx = cross(a.angularVelocity(), AxisOf(o, 0, 0));
    o.accelerationTerm[0] = dot(wx, b.angularVelocity() - a.angularVelocity()) / kTurn -
                            dot(wx, b.globalVelocity() - a.globalVelocity()) / p.step;
    o.accelerationOffset[0] = 0;
    o.AccelerationTermAlongAxis(1, 0, AxisOf(o, 0, 1), 1);
    o.AccelerationTermAlongAxis(2, 0, AxisOf(o, 0, 2), 1);
    o.AccelerationTermAxisRotation(3, 0, AxisOf(o, 0, 1), 1);
    o.AccelerationTermAxisRotation(4, 0, AxisOf(o, 0, 2), 1);
    return true;
}

// ---- rack: blocks 0 (housing) and 1 (shaft) at the shaft-axis frame, 2 (rack) and 3 (housing) at the
// rack-axis frame. Row 0 ties the rack slide s = x_3 . (P_2 - P_3) to the shaft turn about x_0 by the
// radius; rows 1-5 are the shaft's revolute bearing, rows 6-10 the rack's sliding bearing. A zero radius
// has no equations: every operation refuses. ----

void ClearRows(VDCBase& o, int first, int last, int block)
{
    for (int i = first; i <= last; ++i) {
        PutRow(o.Block(block).GlobalRow(i), {}, {});
        PutRow(o.Block(block).AtomRow(i), {}, {});
    }
}

bool RackJacobian(VDCBase& o, const JointEquationParameters& p)
{
    if (p.radius == 0)
        return false;
    const Vector3 x0 = AxisOf(o, 0, 0), x3 = AxisOf(o, 3, 0);
    PutRow(o.Block(0).GlobalRow(0), {}, -x0);
    PutRow(o.Block(1).GlobalRow(0), {}, x0);
    PutRow(o.Block(2).GlobalRow(0), x3 * (-1 / p.radius), {});
    PutRow(o.Block(3).GlobalRow(0), x3 * (1 / p.radius), {});
    o.LocalizeJacobianColumn(0, 0, 1);
    o.LocalizeJacobianColumn(0, 2, 3);
    o.JacobianPointCoincidence(1, 0, 1);
    o.JacobianAxisRotation(4, 0, AxisOf(o, 0, 1), 1);
    o.JacobianAxisRotation(5, 0, AxisOf(o, 0, 2), 1);
    o.JacobianLockedRotation(6, 3, 2);
    o.JacobianAlongAxis(9, 3, AxisOf(o, 3, 1), 2);
    o.JacobianAlongAxis(10, 3, AxisOf(o, 3, 2), 2);
    ClearRows(o, 1, 5, 2);
    ClearRows(o, 1, 5, 3);
    ClearRows(o, 6, 10, 0);
    ClearRows(o, 6, 10, 1);
    return true;
}

bool RackPosition(VDCBase& o, const JointEquationParameters& p)
{
    if (p.radius == 0)
        return false;
    const double s = dot(AxisOf(o, 3, 0), o.Block(2).globalPoint() - o.Block(3).globalPoint());
    const double turn = s / p.radius;
    if (!(std::fabs(turn) <= 1e9))
        return false;
    o.positionError[0] = angleDifference(turn, TurnAboutX(o, 0, 1));
    o.PositionErrorPointCoincidence(1, 0, 1);
    o.PositionErrorBearingAngles(4, 0, 1);
    o.PositionErrorLockedRotation(6, 3, 2);
    o.PositionErrorAlongAxis(9, 3, AxisOf(o, 3, 1), 2);
    o.PositionErrorAlongAxis(10, 3, AxisOf(o, 3, 2), 2);
    return true;
}

bool RackVelocity(VDCBase& o, const JointEquationParameters& p)
{
    if (p.radius == 0)
        return false;
    o.velocityError[0] = dot(AxisOf(o, 0, 0), o.Block(1).angularVelocity() - o.Block(0).angularVelocity()) -
                         dot(AxisOf(o, 3, 0), o.Block(2).globalVelocity() - o.Block(3).globalVelocity()) / p.radius;
    o.VelocityErrorPointCoincidence(1, 0, 1);
    o.VelocityErrorAxisRotation(4, 0, AxisOf(o, 0, 1), 1);
    o.VelocityErrorAxisRotation(5, 0, AxisOf(o, 0, 2), 1);
    o.VelocityErrorLockedRotation(6, 3, 2);
    o.VelocityErrorAlongAxis(9, 3, AxisOf(o, 3, 1), 2);
    o.VelocityErrorAlongAxis(10, 3, AxisOf(o, 3, 2), 2);
    return true;
}

bool RackAcceleration(VDCBase& o, const JointEquationParameters& p)
{
    if (p.radius == 0)
        return false;
    // The rate of row 0's velocity error less what the rows take from the points' accelerations: the
    // axes x_0 and x_3 turn with the housing.
    const Vector3 w0x = cross(o.Block(0).angularVelocity(), AxisOf(o, 0, 0));
    const Vector3 w3x = cross(o.Block(3).angularVelocity(), AxisOf(o, 3, 0));
    o.accelerationTerm[0] = dot(w0x, o.Block(1).angularVelocity() - o.Block(0).angularVelocity()) -
                            dot(w3x, o.Block(2).globalVelocity() - o.Block(3).globalVelocity()) / p.radius;
    o.accelerationOffset[0] = 0;
    o.AccelerationTermPointCoincidence(1);
    o.AccelerationTermAxisRotation(4, 0, AxisOf(o, 0, 1), 1);
    o.AccelerationTermAxisRotation(5, 0, AxisOf(o, 0, 2), 1);
    o.AccelerationTermPointCoincidence(6);
    o.AccelerationTermAlongAxis(9, 3, AxisOf(o, 3, 1), 2);
    o.AccelerationTermAlongAxis(10, 3, AxisOf(o, 3, 2), 2);
    return true;
}

// ---- sphere-sphere: a rod of length L between P_A and P_B, (d . d - L²) / 2 = 0 with d = P_B - P_A ----

bool RodJacobian(VDCBase& o, const JointEquationParameters&)
{
    const Vector3 d = o.Block(1).globalPoint() - o.Block(0).globalPoint();
    PutRow(o.Block(0).GlobalRow(0), -d, {});
    PutRow(o.Block(1).GlobalRow(0), d, {});
    o.LocalizeJacobianColumn(0, 0, 1);
    return true;
}

bool RodPosition(VDCBase& o, const JointEquationParameters& p)
{
    const Vector3 d = o.Block(1).globalPoint() - o.Block(0).globalPoint();
    o.positionError[0] = (dot(d, d) - p.length * p.length) / 2;
    return true;
}

bool RodVelocity(VDCBase& o, const JointEquationParameters&)
{
    const Vector3 d = o.Block(1).globalPoint() - o.Block(0).globalPoint();
    o.velocityError[0] = dot(d, o.Block(1).globalVelocity() - o.Block(0).globalVelocity());
    return true;
}

bool RodAcceleration(VDCBase& o, const JointEquationParameters&)
{
    const Vector3 dv = o.Block(1).globalVelocity() - o.Block(0).globalVelocity();
    o.accelerationTerm[0] = dot(dv, dv);
    o.accelerationOffset[0] = 0;
    return true;
}

// The coupling ties every block; each bearing a shaft (or the rack) and the housing beside it.
constexpr JointRowGroup kTwoShaftRows[] = {{0, 1, 0b1111}, {1, 5, 0b0011}, {6, 5, 0b1100}};
constexpr JointRowGroup kThreeShaftRows[] = {{0, 1, 0b11111}, {1, 5, 0b00011}, {6, 5, 0b10100}, {11, 5, 0b11000}};

constexpr JointEquationRecipe kRecipes[] = {
    {"rotational", dmsMethod::JOINT_ROTATIONAL, 2, 5, &RotationalJacobian, &RotationalPosition, &RotationalVelocity,
     &RotationalAcceleration},
    {"translational", dmsMethod::JOINT_TRANSLATIONAL, 2, 5, &TranslationalJacobian, &TranslationalPosition,
     &TranslationalVelocity, &TranslationalAcceleration},
    {"cylindrical", dmsMethod::JOINT_CYLINDRICAL, 2, 4, &CylindricalJacobian, &CylindricalPosition,
     &CylindricalVelocity, &CylindricalAcceleration},
    {"spherical", dmsMethod::JOINT_SPHERICAL, 2, 3, &SphericalJacobian, &SphericalPosition, &SphericalVelocity,
     &SphericalAcceleration},
    {"ideal", dmsMethod::JOINT_IDEAL, 2, 4, &TwoAngleJacobian<false>, &TwoAnglePosition<false>,
     &TwoAngleVelocity<false>, &TwoAngleAcceleration<false>},
    {"transIdeal", dmsMethod::JOINT_TRANS_IDEAL, 2, 3, &TwoAngleJacobian<true>, &TwoAnglePosition<true>,
     &TwoAngleVelocity<true>, &TwoAngleAcceleration<true>},
    {"cardan", dmsMethod::JOINT_CARDAN, 2, 4, &CardanJacobian<false>, &CardanPosition<false>, &CardanVelocity<false>,
     &CardanAcceleration<false>},
    {"transCardan", dmsMethod::JOINT_TRANS_CARDAN, 2, 3, &CardanJacobian<true>, &CardanPosition<true>,
     &CardanVelocity<true>, &CardanAcceleration<true>},
    {"rotTransfer", dmsMethod::JOINT_ROT_EXCHANGE, 2, 1, &RotTransferJacobian, &RotTransferPosition,
     &RotTransferVelocity, &RotTransferAcceleration},
    {"screw", dmsMethod::JOINT_SCREW, 2, 5, &ScrewJacobian, &ScrewPosition, &ScrewVelocity, &ScrewAcceleration},
    {"sphericalSpherical", dmsMethod::JOINT_SPHERE_SPHERE, 2, 1, &RodJacobian, &RodPosition, &RodVelocity,
     &RodAcceleration},
    {"rack", dmsMethod::JOINT_RACK, 4, 11, &RackJacobian, &RackPosition, &RackVelocity, &RackAcceleration,
     kTwoShaftRows},
    {"reduction", dmsMethod::JOINT_REDUCTION, 4, 11, &ReductionJacobian, &ReductionPosition, &ReductionVelocity,
     &ReductionAcceleration, kTwoShaftRows},
    {"differential", dmsMethod::JOINT_DIFFERENTIAL, 5, 16, &DifferentialJacobian, &DifferentialPosition,
     &DifferentialVelocity, &DifferentialAcceleration, kThreeShaftRows},
    {"wheelGear", dmsMethod::JOINT_RACKWHEEL, 2, 1, &WheelGearJacobian, &WheelGearPosition, &WheelGearVelocity,
     &WheelGearAcceleration},
};

}  // namespace

const JointEquationRecipe* FindJointEquationRecipe(std::string_view keyword)
{
    for (const JointEquationRecipe& r : kRecipes)
        if (r.keyword == keyword)
            return &r;
    return nullptr;
}

const JointEquationRecipe* FindJointEquationRecipe(std::int32_t method)
{
    for (const JointEquationRecipe& r : kRecipes)
        if (r.method == method)
            return &r;
    return nullptr;
}

void LeaveOutRowsWithinOneAtom(VDCBase& o, const JointEquationRecipe& recipe)
{
    for (const JointRowGroup& group : recipe.rowGroups) {
        // As IsWithinOneRigidAtom tests the whole joint: one atom for every block of the group, not a flexible one.
        const Atom* common = nullptr;
        bool first = true, within = true;
        for (int k = 0; k < o.BodyCount() && within; ++k) {
            if (!(group.blocks & (1u << k)))
                continue;
            const Atom* atom = o.BlockAtom(k);
            within = (first || atom == common) && !(atom && atom->kind == Atom::Flexible);
            common = atom;
            first = false;
        }
        for (int e = group.first; e < group.first + group.count && e < o.EquationCount(); ++e) {
            VDCFlags& f = o.equationFlags[static_cast<std::size_t>(e)];
            if (within)
                VDCFlags::Clear(f, vdcequation::kActive);
            else
                VDCFlags::Set(f, vdcequation::kActive);
        }
    }
}

bool TwoAngleJointFrames(const Vector3& a, const Vector3& b, Matrix3& ga, Matrix3& gb)
{
    const double la = length(a), lb = length(b);
    if (!(la > 0) || !(lb > 0))
        return false;
    const Vector3 ua = a * (1 / la), ub = b * (1 / lb);
    const double t = std::acos(std::clamp(dot(ua, ub), -1.0, 1.0));
    const Vector3 n = cross(ua, ub);
    const double ln = length(n);
    // Near π the turn axis is undefined: the pair is refused.
    if (t > 1e-6 && (std::numbers::pi - t <= 1e-6 || !(ln > 0)))
        return false;
    const Matrix3 frameA = Matrix3::FromAxis(2, ua);
    Matrix3 frameB = frameA;
    if (t > 1e-6) {
        Matrix3 r;
        rotationVectorToMatrix(frameA.transposed() * (n * (t / ln)), r);
        Matrix3::Multiply(frameA, r, frameB);
    }
    ga = frameA;
    gb = frameB;
    return true;
}

// ---- the twist about the bisector of two axes ----

namespace {

// The bend θ of the second attachment frame against the first, its axis n (global) and s(θ) = θ / sin θ with
// its slope.
struct Bend {
    double factor = 1, slope = 0;
    Vector3 axis;
};

Bend BendOf(const VDCBase& o)
{
    // The residual's own rotation vector, in global axes.
    const Vector3 rotation = o.RelativeRotation(0, 1);
    const double theta = length(rotation);
    Bend b;
    if (theta > 1e-4) {
        const double sine = std::sin(theta);
        b.factor = theta / sine;
        b.slope = (sine - theta * std::cos(theta)) / (sine * sine);
    } else {
        b.factor = 1 + theta * theta / 6;
        b.slope = theta / 3;
    }
    if (theta > 0)
        b.axis = rotation * (1 / theta);
    return b;
}

}  // namespace

void BisectorTwistJacobian(VDCBase& o, int row, const Vector3& zA, const Vector3& zB)
{
    const double s = BendOf(o).factor;
    o.JacobianBisectorRotation(row, 0, s * zA, 1, s * zB);
}

void BisectorTwistPosition(VDCBase& o, int row, const Vector3& zA, const Vector3& zB)
{
    o.PositionErrorBisectorRotation(row, 0, zA, 1, zB);
}

void BisectorTwistVelocity(VDCBase& o, int row, const Vector3& zA, const Vector3& zB)
{
    const double s = BendOf(o).factor;
    o.VelocityErrorBisectorRotation(row, 0, s * zA, 1, s * zB);
}

void BisectorTwistAcceleration(VDCBase& o, int row, const Vector3& zA, const Vector3& zB)
{
    // Those of s c · (ω_B - ω_A): the bisector's spin's, and s'(θ) θ' (c · Δω) with θ' = n · Δω.
    const Bend b = BendOf(o);
    o.AccelerationTermBisectorRotation(row, 0, b.factor * zA, 1, b.factor * zB);
    const Vector3 spin = o.Block(1).angularVelocity() - o.Block(0).angularVelocity();
    o.accelerationTerm[static_cast<std::size_t>(row)] += b.slope * dot(b.axis, spin) * dot(zA + zB, spin);
}
