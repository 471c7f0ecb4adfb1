// The direction computations of the vector constructions, as plain functions over Vector3: unit
// vectors from coordinates and from two points, cross products with their fallback axes, turning
// about an axis, projecting onto a plane and mirroring in one. g is the geometric zero tolerance;
// a length "within g" counts as zero.
#pragma once

#include "base/Vector3.h"

// Why a direction could not be formed; the vector objects turn these into their messages.
enum class VectorResult {
    Ok,
    ZeroLength,   // the length to normalise is within g: (10,0)
    NoDirection,  // parallel inputs outside a run: (10,1)
};

// v turned about the unit axis a by phi, counter-clockwise seen from the tip of a. The frame is the one
// rotationFromTwoVectors builds with order 4 (Z = a, Y = a x v made unit, X = Y x Z); with e = v.X and
// h = v.Z the result is e cos(phi) X + e sin(phi) Y + h Z. Shared with the circle constructions.
Vector3 rotateVectorAboutAxis(const Vector3& v, const Vector3& a, double phi);

// out := c / |c|; ZeroLength when |c| is within g (out untouched).
VectorResult UnitDirection(const Vector3& c, double g, Vector3& out);

// The unit direction of a x b. When the product is within g: while the model is fixed the fallback
// a x (1,0,0), or a x (0,1,0) when that too is within g, made unit; outside a run NoDirection.
VectorResult CrossDirection(const Vector3& a, const Vector3& b, double g, bool modelFixed, Vector3& out);

// s turned about axis by theta. s itself when theta is within g or the axis is (anti)parallel to s.
VectorResult RotatedDirection(const Vector3& s, const Vector3& axis, double theta, double g, Vector3& out);

// The part of s normal to n, made unit: (n.n) s - (n.s) n.
VectorResult ProjectedDirection(const Vector3& s, const Vector3& n, double g, Vector3& out);

// s mirrored in a plane with the unit normal m: s - 2 (m.s) m, made unit.
VectorResult MirroredDirection(const Vector3& s, const Vector3& m, double g, Vector3& out);

// p mirrored in the plane through o with the unit normal m.
Vector3 MirroredPoint(const Vector3& p, const Vector3& m, const Vector3& o);
