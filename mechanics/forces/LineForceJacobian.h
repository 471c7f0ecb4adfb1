// The force derivatives of two-body elements that push along a line: a force f·e on the first body
// (with the moment d × f·e of a directed element, d from the first attachment to the second) and −f·e
// on the second. An element gives the gradients of f and e against the attachments; this turns them
// into the derivative blocks of both wrenches.
#pragma once

#include <Eigen/Dense>

#include "base/Vector3.h"

class ValueSource;
class VDCBase;
struct VDCBodyBlock;

namespace lineforce {

// Columns: (δp0, δφ0, δp1, δφ1) for the poses (translation of the point, global turn of the frame),
// (δv0, δω0, δv1, δω1) for the velocities.
using Row = Eigen::Matrix<double, 1, 12>;
using Rows3 = Eigen::Matrix<double, 3, 12>;

struct Gradient {
    Row forcePose = Row::Zero();
    Row forceVelocity = Row::Zero();
    Rows3 directionPose = Rows3::Zero();
    Rows3 directionVelocity = Rows3::Zero();
};

inline Eigen::Vector3d ToEigen(const Vector3& v) { return {v.x, v.y, v.z}; }

inline Eigen::Matrix3d Cross(const Eigen::Vector3d& a)
{
    Eigen::Matrix3d m;
    m << 0, -a.z(), a.y(), a.z(), 0, -a.x(), -a.y(), a.x(), 0;
    return m;
}

// The inverse of the left Jacobian of the rotation vector ρ: a small turn ε applied on the left of
// exp(ρ) changes ρ by J⁻¹(ρ)·ε.
Eigen::Matrix3d InverseLeftJacobian(const Eigen::Vector3d& rho);

// Writes the 6 x 12 derivatives of both blocks' wrenches (rows force, moment; columns as above) into
// the derivative blocks the preparation sized.
void StoreWrenches(VDCBase& element, const Eigen::Matrix<double, 6, 12> (&pose)[2],
                   const Eigen::Matrix<double, 6, 12> (&velocity)[2]);

// Writes the position and velocity derivative blocks of both blocks of the element (those its
// preparation sized). withMoment: the first body also takes d × f·e.
void Store(VDCBase& element, double f, const Vector3& e, const Vector3& d, bool withMoment, const Gradient& g);

// A directed element's line e: the x axis of the first attachment frame, turning with it.
Rows3 DirectedLinePose(const Vector3& e);

// The rate (v1 − v0)·e + d·(ω0 × e) of a directed element against the poses and the velocities.
void DirectedRate(const VDCBodyBlock& first, const VDCBodyBlock& second, Row& pose, Row& velocity);

// The rate (v1 − v0)·e + d·(ω0 × e) of a directed element of line e and span d (from the first
// attachment to the second).
double DirectedRateValue(const VDCBodyBlock& first, const VDCBodyBlock& second, const Vector3& e, const Vector3& d);

// All blocks zero: an element switched off.
void StoreZero(VDCBase& element);

// An element switched off stores all blocks zero and returns true; an active one returns false.
bool StoreZeroWhenInactive(VDCBase& element);

// Attachment points that meet have no line: the force c·(v1 − v0) alone, stored as 1 × a "direction"
// of that size (no moment), changing by c·δ(v1 − v0) and, for an element whose force there is
// stiffness·d in every direction, by stiffness·δd.
void StoreMeetingPoints(VDCBase& element, double c, const Vector3& relative, const Vector3& d, double stiffness = 0);

// The line n = d/l through both attachment points (d = p1 − p0, l = |d|): δn = (I − n nᵀ)/l · δd is
// written into the direction's pose gradient; returns (I − n nᵀ)/l.
Eigen::Matrix3d PointLinePose(const Eigen::Vector3d& n, double l, Gradient& g);

// The force gradient of a point-line element whose force changes by alongD·δd against the span
// d = p1 − p0 and by c·n·δ(v1 − v0) against the velocities.
void PointLineForce(const Eigen::RowVector3d& alongD, double c, const Eigen::Vector3d& n, Gradient& g);

// The slope of a characteristic at x, as the force laws take it (analytic for a smooth one, else a
// central difference of steps 1e-4 when fine, 1e-3 otherwise), and with `curvature` the slope's own
// derivative (analytic for a twice smooth one, else a central difference of the slopes). False when the
// characteristic cannot be evaluated there.
bool CharacteristicSlope(const ValueSource& source, double x, bool fine, double& slope, double* curvature = nullptr);

}  // namespace lineforce
