/*
 * Inverts symmetric 3x3 and general 2x2 matrices, rotates symmetric ones and finds their principal
 * axes. The axis search zeroes the largest off-diagonal element again and again through
 * RotateSymmetricTensor, while a second matrix gathers the same rotations. When it stops, the
 * diagonal holds the principal values and the gathered columns hold the axes.
 */
#include "base/SymMatrix3.h"

#include <algorithm>
#include <cmath>

#include "base/CalcSettings.h"
#include "base/Rotation.h"

bool SymMatrix3::inverse(SymMatrix3& out) const
{
    const double det = 2 * xy * xz * yz + xx * yy * zz - xx * yz * yz - yy * xz * xz - zz * xy * xy;
    // The negated comparison also catches a NaN determinant, which a plain "less than" test would
    // let through.
    if (!(std::fabs(det) >= 1e-27))
        return false;
    const double k = 1 / det;
    // Cofactors over the determinant. With xx = yy = 2, zz = xy = 1 and the rest 0, det is 3,
    // out.xx 2/3 and out.xy -1/3.
    out.xx = (yy * zz - yz * yz) * k;
    out.yy = (zz * xx - xz * xz) * k;
    out.zz = (xx * yy - xy * xy) * k;
    out.xy = (xz * yz - zz * xy) * k;
    out.xz = (yz * xy - yy * xz) * k;
    out.yz = (xz * xy - xx * yz) * k;
    return true;
}

SymMatrix3& RotateSymmetricTensor(const SymMatrix3& s, const Matrix3& m, SymMatrix3& out)
{
    // This full copy is taken before out is written, which is what lets out be s itself.
    const Matrix3 full = s.toMatrix();
    Matrix3 r;
    Matrix3::Multiply(m, full, r);
    Matrix3::Multiply(r, m.transposed(), r);
    out.xx = r.m[0];
    out.yy = r.m[4];
    out.zz = r.m[8];
    // Rounding can make mirrored elements differ slightly, so their mean is stored.
    out.xy = 0.5 * (r.m[1] + r.m[3]);
    out.xz = 0.5 * (r.m[2] + r.m[6]);
    out.yz = 0.5 * (r.m[5] + r.m[7]);
    return out;
}

bool Matrix2::invert(Matrix2& out) const
{
    const double det = a00 * a11 - a01 * a10;
    const double z = zeroTolerance();
    if (-z <= det && det <= z)
        return false;
    const double k = 1 / det;
    out = Matrix2{a11 * k, -a01 * k, -a10 * k, a00 * k};
    return true;
}

bool SymMatrix3::principalAxes(Vector3& values, Matrix3& rotation) const
{
    constexpr int kMaxRotations = 50;
    constexpr double kRelativeTolerance = 1e-12;

    SymMatrix3 a = *this;
    Matrix3 v = Matrix3::identity();
    bool converged = false;
    for (int rotations = 0;; ++rotations) {
        // The largest off-diagonal element is the pivot; it is measured against the size of the
        // diagonal, so that no diagonal element is ever a divisor.
        const double scale = std::max({std::fabs(a.xx), std::fabs(a.yy), std::fabs(a.zz)});
        const double off[3] = {std::fabs(a.yz), std::fabs(a.xz), std::fabs(a.xy)};
        const int pivot = static_cast<int>(std::max_element(off, off + 3) - off);
        if (!std::isfinite(off[pivot]) || !std::isfinite(scale))
            break;
        if (off[pivot] <= kRelativeTolerance * scale || off[pivot] == 0.0) {
            converged = true;
            break;
        }
        // Tested after convergence, so the result of the fiftieth rotation still counts.
        if (rotations == kMaxRotations)
            break;
        // The plane of the pivot: (p, q, o) rotated about the remaining axis.
        double p, q, o;
        // The pairs run cyclically (yz, zx, xy), so one angle formula serves all three axes.
        switch (pivot) {
        case 0:
            p = a.yy;
            q = a.zz;
            o = a.yz;
            break;
        case 1:
            p = a.zz;
            q = a.xx;
            o = a.xz;
            break;
        default:
            p = a.xx;
            q = a.yy;
            o = a.xy;
            break;
        }
        // atan2 copes with p == q: for p = q = 2 and o = 1 the angle is 45 degrees and the
        // diagonal pair becomes 3 and 1.
        const double angle = 0.5 * std::atan2(2 * o, p - q);
        Matrix3 r;
        axisRotationMatrix(pivot, angle, r);
        // v takes r on the right while a becomes rᵀ a r, so v a vᵀ stays equal to the input
        // matrix.
        Matrix3::Multiply(v, r, v);
        RotateSymmetricTensor(a, r.transposed(), a);
        // The rotation makes the pivot exactly zero in exact arithmetic; keep it so.
        switch (pivot) {
        case 0: a.yz = 0; break;
        case 1: a.xz = 0; break;
        default: a.xy = 0; break;
        }
    }

    values = Vector3{a.xx, a.yy, a.zz};
    const double va = a.xx, vb = a.yy, vc = a.zz;
    int largest, middle, order;
    // order encodes the pair (largest, middle): 0 is xy, 1 xz, 2 yz, 3 yx, 4 zx, 5 zy. Three equal
    // values end in order 5.
    if (vb >= va) {
        if (vc >= vb) {
            largest = 2;
            middle = 1;
            order = 5;
        } else if (vc >= va) {
            largest = 1;
            middle = 2;
            order = 2;
        } else {
            largest = 1;
            middle = 0;
            order = 3;
        }
    } else {
        if (vb >= vc) {
            largest = 0;
            middle = 1;
            order = 0;
        } else if (va >= vc) {
            largest = 0;
            middle = 2;
            order = 1;
        } else {
            largest = 2;
            middle = 0;
            order = 4;
        }
    }
    Vector3 first = v.column(largest);
    Vector3 second = v.column(middle);
    // The product of many rotations drifts from unit length, so the columns are rescaled.
    first *= 1 / length(first);
    second *= 1 / length(second);
    rotationFromTwoVectors(order, first, second, rotation);
    return converged;
}
