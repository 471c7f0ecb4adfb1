/*
 * Gives a vector's length with a dead band around zero, builds a right-handed frame around a given
 * direction, and compares frames number by number. The comparisons share one closed-interval test,
 * so a difference equal to the tolerance still passes, and they stop at the first number outside
 * it.
 */
#include "base/Vector3.h"

double VectorLength(const Vector3& v, double tolerance)
{
    const double l = length(v);
    return (-tolerance <= l && l <= tolerance) ? 0.0 : l;
}

Matrix3 Matrix3::FromAxis(int k, const Vector3& d)
{
    if (k < 0 || k > 2)
        return Matrix3{};
    // e is perpendicular to d by construction: its dot product with d vanishes.
    Vector3 e;
    // The divisor is the first of z and y larger than 1e-8 in size, else x. For d = (0, 0, 1), e
    // starts as (1, 1, 0) and is scaled to about (0.707, 0.707, 0).
    if (std::abs(d.z) > 1e-8)
        e = {1.0, 1.0, -(d.x + d.y) / d.z};
    else if (std::abs(d.y) > 1e-8)
        e = {1.0, -(d.x + d.z) / d.y, 1.0};
    else
        e = {-(d.y + d.z) / d.x, 1.0, 1.0};
    e = e * (1.0 / length(e));
    Matrix3 r;
    if (k == 0) {
        r.setColumn(0, d);
        r.setColumn(1, e);
        r.setColumn(2, cross(d, e));
    } else if (k == 1) {
        r.setColumn(0, e);
        r.setColumn(1, d);
        r.setColumn(2, cross(e, d));
    } else {
        r.setColumn(0, cross(e, d));
        r.setColumn(1, e);
        r.setColumn(2, d);
    }
    return r;
}

Matrix3& Matrix3::MultiplyInto(const Matrix3& a, const Matrix3& b, Matrix3& out)
{
    Multiply(a, b, out);
    return out;
}

namespace {

bool within(double d, double tol) { return -tol <= d && d <= tol; }

}  // namespace

bool CoordinateFrame::NearlyEqual(const CoordinateFrame& f, const CoordinateFrame& g, double tol)
{
    for (std::uint8_t i = 0; i < 3; ++i)
        if (!within(f.origin.element(i) - g.origin.element(i), tol))
            return false;
    for (int i = 0; i < 9; ++i)
        if (!within(f.axes.m[i] - g.axes.m[i], tol))
            return false;
    return true;
}

bool CoordinateFrame::IsNearIdentity(const CoordinateFrame& f, double tol)
{
    for (std::uint8_t i = 0; i < 3; ++i)
        if (!within(f.origin.element(i), tol))
            return false;
    // The diagonal is measured against 1, the other entries against 0.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!within(f.axes.element(r, c) - (r == c ? 1.0 : 0.0), tol))
                return false;
    return true;
}
