// The position computations of the point constructions, as plain functions over Vector3: local points
// from Cartesian, cylindrical and spherical coordinates, the plane equation, mirroring, projecting,
// points on a segment, turning about a line, the common point of three planes, the crossing of two
// straight lines and the mass-weighted centre. The point objects bring their inputs up to date, call
// these and turn a refusal into their message.
#pragma once

#include <vector>

#include "base/Vector3.h"

// The coordinate forms of the coordinate points (and of MakePointFromCoordinates).
enum class CoordinateForm { Cartesian = 0, Cylindrical = 1, Spherical = 2 };

// The local point of three coordinates: Cartesian (x, y, z); cylindrical (phi, r, z) with phi from the
// x axis towards y; spherical (phi, theta, rho) with theta the angle from the z axis.
Vector3 LocalPointOf(CoordinateForm form, double a, double b, double c);

// The plane n . x = d with a unit normal n.
struct PlaneEquation {
    Vector3 n;
    double d = 0.0;
};

// n := normal / |normal|, d := (normal . point) / |normal|. A zero normal is the caller's concern.
PlaneEquation planeFromNormalAndPoint(const Vector3& normal, const Vector3& point);

// p reflected in the plane through origin with the normal (need not be unit).
Vector3 MirrorPointInPlane(const Vector3& p, const Vector3& normal, const Vector3& origin);

// p projected on the plane through origin with the normal (need not be unit): orthogonally when
// direction is null, else along *direction. False, out untouched, when |n . d| is within g (the
// direction runs parallel to the plane), n the unit normal.
bool ProjectPointOnPlane(const Vector3& p, const Vector3& normal, const Vector3& origin, const Vector3* direction,
                         double g, Vector3& out);

// a + s (b - a); a itself when |b - a| is within zero (inclusive).
Vector3 PointOnSegment(const Vector3& a, const Vector3& b, double s, double zero);

// p turned by angle about the line through base along axis (counter-clockwise seen from the tip of
// the axis). The axis need not be unit; a zero axis leaves p where it is.
Vector3 RotatePointAboutLine(const Vector3& p, const Vector3& base, const Vector3& axis, double angle);

// The common point of the planes n_i . x = n_i . o_i (normals as stored, not necessarily unit). False
// when |n1 . (n2 x n3)| is not above precision.
bool CommonPointOfThreePlanes(const Vector3 normals[3], const Vector3 origins[3], double precision, Vector3& out);

// Why two straight lines give no point.
enum class LineCrossing {
    Ok,
    SamePoints,  // the points that place the lines coincide: (9,8)
    Parallel,    // the directions are parallel: (9,9)
};

// The crossing of the line through p1 along a with the line through p2 along b, the second taken into
// the plane through p1 spanned by p2 - p1 and a. g is the geometric zero tolerance.
LineCrossing CrossingOfLines(const Vector3& p1, const Vector3& a, const Vector3& p2, const Vector3& b, double g,
                             Vector3& out);

// One body's share of a mass centre.
struct MassShare {
    double mass = 0.0;
    Vector3 centre;
};

// The mass-weighted mean of the centres, in list order: a running total that skips an update while
// the total mass is exactly 0 (a NaN total counts as not 0). An empty list or zero masses only give
// (0, 0, 0).
Vector3 MassWeightedCentre(const std::vector<MassShare>& shares);
