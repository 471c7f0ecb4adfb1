// The frame computations of the plane constructions, as plain functions over Vector3, Matrix3 and
// CoordinateFrame: the axes from a normal and an X direction, the normal of three points, a frame
// turned about a line, the common point of three planes, and the range checks of the display sizes
// and grid counts. g is the geometric zero tolerance.
#pragma once

#include "base/Vector3.h"

// The axes of a plane from its unit normal and a direction toward its X axis (rotationFromTwoVectors,
// order 4): Z = n, Y = n x x made unit, X = Y x Z. When n x x is not above 1e-8 (only the default X
// direction can be parallel to the normal) Y = n x (1,0,0), or n x (0,1,0), made unit.
Matrix3 PlaneAxes(const Vector3& unitNormal, const Vector3& xDirection);

// The part of v in the plane with normal n, made unit: ((n.n) v - (n.v) n) / |..|. False when v is
// parallel to n (|n x v| within g): the plane's X axis cannot come from it.
bool InPlaneDirection(const Vector3& n, const Vector3& v, double g, Vector3& out);

// The unit normal (p2 - p1) x (p3 - p1); false when the points lie on one line: |n|, divided by the
// longest side of the triangle where that is shorter than 1 m (the triangle's height over it), not above
// 1e-8 or within g.
bool NormalOfThreePoints(const Vector3& p1, const Vector3& p2, const Vector3& p3, double g, Vector3& out);

// The frame turned by theta about the line through point along direction (right-handed), computed as
// the kernel does it: the frame's affine map composed with the rotation. False when the direction is
// shorter than the precision.
bool RotateFrameAboutLine(const CoordinateFrame& frame, const Vector3& point, const Vector3& direction, double theta,
                          double precision, CoordinateFrame& out);

// The frame reflected in the plane through planeOrigin with the unit normal n (H = I - 2 n nT on its
// origin's offset and on each axis): the result is left-handed.
CoordinateFrame ReflectFrameInPlane(const CoordinateFrame& frame, const Vector3& planeOrigin, const Vector3& n);

// The frame moved by distance along direction (any length); false when the direction is zero.
bool MoveFrameAlong(const CoordinateFrame& frame, const Vector3& direction, double distance, CoordinateFrame& out);

// The point common to three planes (each its frame: origin on the plane, Z axis the normal). False when
// |n1 . (n2 x n3)| is not above precision: the planes have no single common point.
bool CommonPointOfPlanes(const CoordinateFrame& a, const CoordinateFrame& b, const CoordinateFrame& c, double precision,
                         Vector3& out);

// Display sizes and grid counts must stay within what a drawing and a kernel sheet can hold.
inline constexpr double kMaxPlaneDisplaySize = 1e9;  // metres
inline constexpr int kMaxPlaneGridCount = 10000;     // nodes along one axis

enum class GridCountResult {
    Ok,
    BelowTwo,  // the rounded-up value is below 2, or it is no number: (12,5)
    TooLarge,  // more nodes than a drawing can hold
};

// ceil(v) as a grid count, checked before it becomes an integer.
GridCountResult GridCountOf(double v, int& out);

// A size a display rectangle can have: a finite number above 0 and not above kMaxPlaneDisplaySize.
bool IsDisplaySize(double v);
