// Building and converting rotations: frames from two directions, quaternions, elementary axis
// rotations, rotation vectors (axis times angle) with their time derivatives, and angle arithmetic.
// Angles are in radians; nothing here keeps state.
#pragma once

#include "base/Vector3.h"

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;

// An orthonormal frame from a unit first vector and a second vector toward a chosen axis; order codes
// 0 .. 5 (x toward +y, x toward +z, y toward +z, y toward +x, z toward +x, z toward +y). Any other
// code gives the zero matrix.
Matrix3& rotationFromTwoVectors(int order, const Vector3& first, const Vector3& second, Matrix3& out);
Matrix3& quaternionToMatrix(const Quaternion& q, Matrix3& out);
Quaternion& matrixToQuaternion(const Matrix3& m, Quaternion& out);
// Axis 0, 1 or 2; any other axis leaves out untouched.
Matrix3& axisRotationMatrix(int axis, double angle, Matrix3& out);
Matrix3& rotationVectorToMatrix(const Vector3& r, Matrix3& out);
// The angle of the result lies in [0, pi].
Vector3& matrixToRotationVector(const Matrix3& m, Vector3& out);
// With c the cosine of half the angle: the factor from a unit quaternion's vector part to the
// rotation vector.
double rotationVectorScale(double c);
// Time derivatives of a rotation vector, the angular velocity and acceleration in the fixed axes.
Vector3& rotationVectorRate(const Vector3& r, const Vector3& w, Vector3& out);
Vector3& rotationVectorAcceleration(const Vector3& r, const Vector3& w, const Vector3& e, Vector3& out);

double normalizeAngle(double angle);
double angleDifference(double a, double b);
double signedAngle(const Vector3& u, const Vector3& v, const Vector3& n);
double angleBetween(const Vector3& u, const Vector3& v);
