// Symmetric 3x3 matrices for inertia tensors (inverse, principal axes, rotation) and the 2x2 inverse.
#pragma once

#include "base/Vector3.h"

// Stands for the matrix with rows (xx, xy, xz), (xy, yy, yz), (xz, yz, zz).
struct SymMatrix3 {
    double xx = 0, yy = 0, zz = 0, xy = 0, xz = 0, yz = 0;

    // The inverse into out (another record); false and out untouched when |det| < 1e-27.
    bool inverse(SymMatrix3& out) const;

    // Jacobi rotations: the principal values (in the order the rotation's columns give them) and a
    // proper rotation whose columns are the principal axes. False when the rotations did not bring
    // the off-diagonal part down to the tolerance (the best values found are written all the same).
    bool principalAxes(Vector3& values, Matrix3& rotation) const;

    Matrix3 toMatrix() const { return Matrix3{{xx, xy, xz, xy, yy, yz, xz, yz, zz}}; }
};

// out := M S Mᵀ; out may be s itself.
SymMatrix3& RotateSymmetricTensor(const SymMatrix3& s, const Matrix3& m, SymMatrix3& out);

// Row-major: a00, a01, a10, a11.
struct Matrix2 {
    double a00 = 0, a01 = 0, a10 = 0, a11 = 0;

    // False and out untouched when the determinant lies within the general zero tolerance.
    bool invert(Matrix2& out) const;
};
