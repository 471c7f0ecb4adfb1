// The points built in a plane from circles: the common point of two circles, the touching point of the
// tangent from a point to a circle and the touching point on the first circle of a tangent common to two
// circles. Plain functions over Vector3; the point objects bring their inputs up to date, call these
// and turn a refusal into their message.
//
// Each construction works in the frame F with origin at the (first) centre C1: X points from C1 towards
// the second centre or the tangent's point, Y := unit(N x X) with N the plane normal, and a point with
// frame coordinates (x, y) is C1 + x X + y Y. Of two possible points the one with y > 0 is taken.
#pragma once

#include "base/Vector3.h"

// Why a circle construction gives no point (with the message each stands for).
enum class CirclePoint {
    Ok,
    SameCentres,     // (9,1)
    NegativeRadius,  // (9,2)
    NoPoint,         // (9,3): the circles do not meet, one lies inside the other, the point is inside
    PointAtCentre,   // (9,4)
};

// The tolerances the constructions compare with: the general and the geometric zero tolerance.
struct CircleTolerances {
    double zero = 1e-10;
    double geom = 1e-10;
};

// The common point of the circles (c1, r1) and (c2, r2) in the plane of the normal n. A first radius
// below -1e-8 is refused; the second enters squared only.
CirclePoint CommonPointOfCircles(const Vector3& c1, double r1, const Vector3& c2, double r2, const Vector3& n,
                                 const CircleTolerances& tol, Vector3& out);

// The touching point on the circle (c, r) of the tangent drawn from p, in the plane of the normal n.
// A point inside the circle gives NoPoint; a point on it is its own touching point.
CirclePoint TangentPointFromPoint(const Vector3& c, double r, const Vector3& p, const Vector3& n,
                                  const CircleTolerances& tol, Vector3& out);

// The touching point on the first circle of the external (or, with internal, the internal) tangent
// common to the circles (c1, r1) and (c2, r2) in the plane of the normal n.
CirclePoint TangentPointOfTwoCircles(const Vector3& c1, double r1, const Vector3& c2, double r2, const Vector3& n,
                                     bool internal, const CircleTolerances& tol, Vector3& out);
