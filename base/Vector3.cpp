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

Matrix3 Matrix3::transposed() const { return Matrix3{{m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}}; }

void Matrix3::Multiply(const Matrix3& a, const Matrix3& b, Matrix3& out)
{
    // Both factors read into locals before out is written (out may be a or b), each entry summed left to
    // right: r(i, j) = a(i, 0)·b(0, j) + a(i, 1)·b(1, j) + a(i, 2)·b(2, j).
    const double a0 = a.m[0], a1 = a.m[1], a2 = a.m[2], a3 = a.m[3], a4 = a.m[4], a5 = a.m[5], a6 = a.m[6], a7 = a.m[7],
                 a8 = a.m[8];
    const double b0 = b.m[0], b1 = b.m[1], b2 = b.m[2], b3 = b.m[3], b4 = b.m[4], b5 = b.m[5], b6 = b.m[6], b7 = b.m[7],
                 b8 = b.m[8];
    out.m[0] = a0 * b0 + a1 * b3 + a2 * b6;
    out.m[1] = a0 * b1 + a1 * b4 + a2 * b7;
    out.m[2] = a0 * b2 + a1 * b5 + a2 * b8;
    out.m[3] = a3 * b0 + a4 * b3 + a5 * b6;
    out.m[4] = a3 * b1 + a4 * b4 + a5 * b7;
    out.m[5] = a3 * b2 + a4 * b5 + a5 * b8;
    out.m[6] = a6 * b0 + a7 * b3 + a8 * b6;
    out.m[7] = a6 * b1 + a7 * b4 + a8 * b7;
    out.m[8] = a6 * b2 + a7 * b5 + a8 * b8;
}

Matrix3& Matrix3::MultiplyInto(const Matrix3& a, const Matrix3& b, Matrix3& out)
{
    Multiply(a, b, out);
    return out;
}

CoordinateFrame CoordinateFrame::Compose(const CoordinateFrame& f, const CoordinateFrame& g)
{
    CoordinateFrame h;
    h.origin = f.axes * g.origin + f.origin;
    Matrix3::Multiply(f.axes, g.axes, h.axes);
    return h;
}

CoordinateFrame CoordinateFrame::Inverse(const CoordinateFrame& f)
{
    CoordinateFrame inv;
    inv.axes = f.axes.transposed();
    inv.origin = -(inv.axes * f.origin);
    return inv;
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
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!within(f.axes.element(r, c) - (r == c ? 1.0 : 0.0), tol))
                return false;
    return true;
}
