#include "base/Rotation.h"

#include <algorithm>
#include <cmath>

#include "base/CalcSettings.h"

namespace {

constexpr double kLengthTolerance = 1e-8;

bool isZeroLength(double l) { return l == 0.0 || IsWithinZeroTolerance(l); }

void setColumns(Matrix3& out, const Vector3& a, const Vector3& b, const Vector3& c)
{
    out.setColumn(0, a);
    out.setColumn(1, b);
    out.setColumn(2, c);
}

}  // namespace

Matrix3& rotationFromTwoVectors(int order, const Vector3& f, const Vector3& s, Matrix3& out)
{
    if (order < 0 || order > 5) {
        out = Matrix3{};
        return out;
    }
    Vector3 n = cross(f, s);
    double l = VectorLength(n, kLengthTolerance);
    if (isZeroLength(l)) {
        n = cross(f, Vector3{1, 0, 0});
        l = VectorLength(n, kLengthTolerance);
        if (isZeroLength(l)) {
            n = cross(f, Vector3{0, 1, 0});
            l = VectorLength(n, kLengthTolerance);
        }
    }
    if (isZeroLength(l)) {
        // Only a zero first vector gets here: there is no direction to build on.
        out = Matrix3::identity();
        return out;
    }
    n *= 1.0 / l;
    const Vector3 m = cross(n, f);
    switch (order) {
    case 0: setColumns(out, f, m, n); break;
    case 1: setColumns(out, f, -n, m); break;
    case 2: setColumns(out, n, f, m); break;
    case 3: setColumns(out, m, f, -n); break;
    case 4: setColumns(out, m, n, f); break;
    case 5: setColumns(out, -n, m, f); break;
    }
    return out;
}

Matrix3& quaternionToMatrix(const Quaternion& q, Matrix3& out)
{
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    out = Matrix3{{1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * w * z, 2 * x * z + 2 * w * y, 2 * x * y + 2 * w * z,
                   1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * w * x, 2 * x * z - 2 * w * y, 2 * y * z + 2 * w * x,
                   1 - 2 * x * x - 2 * y * y}};
    return out;
}

Quaternion& matrixToQuaternion(const Matrix3& a, Quaternion& out)
{
    auto m = [&a](int r, int c) { return a.element(r, c); };
    const double t = m(0, 0) + m(1, 1) + m(2, 2);
    if (t > 0) {
        const double s = std::sqrt(t + 1);
        out = {s / 2, (m(2, 1) - m(1, 2)) / (2 * s), (m(0, 2) - m(2, 0)) / (2 * s), (m(1, 0) - m(0, 1)) / (2 * s)};
    } else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
        const double s = std::sqrt(1 + m(0, 0) - m(1, 1) - m(2, 2));
        out = {(m(2, 1) - m(1, 2)) / (2 * s), s / 2, (m(1, 0) + m(0, 1)) / (2 * s), (m(2, 0) + m(0, 2)) / (2 * s)};
    } else if (m(1, 1) > m(2, 2)) {
        const double s = std::sqrt(1 + m(1, 1) - m(0, 0) - m(2, 2));
        out = {(m(0, 2) - m(2, 0)) / (2 * s), (m(1, 0) + m(0, 1)) / (2 * s), s / 2, (m(1, 2) + m(2, 1)) / (2 * s)};
    } else {
        const double s = std::sqrt(1 + m(2, 2) - m(0, 0) - m(1, 1));
        out = {(m(1, 0) - m(0, 1)) / (2 * s), (m(2, 0) + m(0, 2)) / (2 * s), (m(1, 2) + m(2, 1)) / (2 * s), s / 2};
    }
    return out;
}

Matrix3& axisRotationMatrix(int axis, double angle, Matrix3& out)
{
    const double c = std::cos(angle), s = std::sin(angle);
    switch (axis) {
    case 0: out = Matrix3{{1, 0, 0, 0, c, -s, 0, s, c}}; break;
    case 1: out = Matrix3{{c, 0, s, 0, 1, 0, -s, 0, c}}; break;
    case 2: out = Matrix3{{c, -s, 0, s, c, 0, 0, 0, 1}}; break;
    default: break;
    }
    return out;
}

Matrix3& rotationVectorToMatrix(const Vector3& r, Matrix3& out)
{
    const double x = r.x, y = r.y, z = r.z;
    const double d = x * x + y * y + z * z;
    if (d < 1e-24) {
        const double h = 1 - d / 2;
        out = Matrix3{{h + x * x / 2, x * y / 2 - z, x * z / 2 + y, x * y / 2 + z, h + y * y / 2, y * z / 2 - x,
                       x * z / 2 - y, y * z / 2 + x, h + z * z / 2}};
        return out;
    }
    const double a = std::sqrt(d), c = std::cos(a), s = std::sin(a);
    const double k = (1 - c) / d, g = s / a;
    out = Matrix3{{c + k * x * x, k * x * y - g * z, k * x * z + g * y, k * x * y + g * z, c + k * y * y,
                   k * y * z - g * x, k * x * z - g * y, k * y * z + g * x, c + k * z * z}};
    return out;
}

double rotationVectorScale(double c)
{
    if (c < 0.9999999999999999)
        return 2 * std::acos(c) / std::sqrt(1 - c * c);
    return (4 - c) * 0.6666666666666666;
}

Vector3& matrixToRotationVector(const Matrix3& a, Vector3& out)
{
    auto m = [&a](int r, int c) { return a.element(r, c); };
    const double t = m(0, 0) + m(1, 1) + m(2, 2);
    if (t > 0) {
        const double s = std::sqrt(t + 1);
        const Vector3 v{(m(2, 1) - m(1, 2)) / (2 * s), (m(0, 2) - m(2, 0)) / (2 * s), (m(1, 0) - m(0, 1)) / (2 * s)};
        out = v * rotationVectorScale(s / 2);
        return out;
    }
    Vector3 v;
    double w = 0;
    if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
        const double q = 1 + m(0, 0) - m(1, 1) - m(2, 2), s = std::sqrt(q);
        v = Vector3{q, m(1, 0) + m(0, 1), m(2, 0) + m(0, 2)} * (1 / (2 * s));
        w = (m(2, 1) - m(1, 2)) / (2 * s);
    } else if (m(1, 1) > m(2, 2)) {
        const double q = 1 + m(1, 1) - m(0, 0) - m(2, 2), s = std::sqrt(q);
        v = Vector3{m(1, 0) + m(0, 1), q, m(1, 2) + m(2, 1)} * (1 / (2 * s));
        w = (m(0, 2) - m(2, 0)) / (2 * s);
    } else {
        const double q = 1 + m(2, 2) - m(0, 0) - m(1, 1), s = std::sqrt(q);
        v = Vector3{m(2, 0) + m(0, 2), m(1, 2) + m(2, 1), q} * (1 / (2 * s));
        w = (m(1, 0) - m(0, 1)) / (2 * s);
    }
    double g;
    if (std::fabs(w) <= 1e-16)
        g = kPi - 2 * w;
    else if (w > 0)
        g = rotationVectorScale(w);
    else
        g = -rotationVectorScale(-w);
    out = v * g;
    return out;
}

namespace {

struct QuaternionState {
    double c;
    Vector3 q;
};

QuaternionState quaternionOf(const Vector3& r)
{
    const double a = length(r);
    if (a > 1e-12)
        return {std::cos(a / 2), r * (std::sin(a / 2) / a)};
    return {1.0, r * 0.5};
}

}  // namespace

Vector3& rotationVectorRate(const Vector3& r, const Vector3& w, Vector3& out)
{
    const auto [c, q] = quaternionOf(r);
    const Vector3 dq = (c * w + cross(w, q)) * 0.5;
    const double dc = -dot(q, w) / 2;
    if (std::fabs(c - 1) < 1e-12) {
        out = 2 * dq;
    } else if (std::fabs(c + 1) < 1e-12) {
        out = -2 * dq;
    } else {
        const double s = 2 * std::acos(c) / std::sqrt(1 - c * c);
        const double s1 = (c * s - 2) / (1 - c * c);
        out = s * dq + (s1 * dc) * q;
    }
    return out;
}

Vector3& rotationVectorAcceleration(const Vector3& r, const Vector3& w, const Vector3& e, Vector3& out)
{
    const auto [c, q] = quaternionOf(r);
    const Vector3 dq = (c * w + cross(w, q)) * 0.5;
    const double dc = -dot(q, w) / 2;
    const double h = dot(w, w) / 2;
    const Vector3 ddq = (c * e + cross(e, q) - h * q) * 0.5;
    const double ddc = -(dot(q, e) + h * c) / 2;
    if (std::fabs(c - 1) < 1e-12) {
        out = 2 * ddq;
    } else if (std::fabs(c + 1) < 1e-12) {
        out = -2 * ddq;
    } else {
        const double one = 1 - c * c;
        const double s = 2 * std::acos(c) / std::sqrt(one);
        const double s1 = (c * s - 2) / one;
        const double s2 = ((2 * c * c + 1) * s - 6 * c) / (one * one);
        out = s * ddq + (2 * s1 * dc) * dq + (s2 * dc * dc + s1 * ddc) * q;
    }
    return out;
}

double normalizeAngle(double x)
{
    if (!std::isfinite(x))
        return x;
    // Whole turns are taken off one by one as long as that is quick, so that results agree to the
    // last bit with stored values; far-off angles are reduced in one step.
    constexpr double kStepLimit = 64 * kTwoPi;
    if (x >= 0) {
        if (x >= kStepLimit)
            x = std::fmod(x, kTwoPi);
        while (x >= kTwoPi)
            x -= kTwoPi;
        if (x > kPi)
            x -= kTwoPi;
    } else {
        if (x <= -kStepLimit)
            x = std::fmod(x, kTwoPi);
        while (x <= -kTwoPi)
            x += kTwoPi;
        if (x < -kPi)
            x += kTwoPi;
    }
    return x;
}

double angleDifference(double a, double b)
{
    a = normalizeAngle(a);
    b = normalizeAngle(b);
    if (std::fabs(b - a) < 1e-12)
        return 0;
    if (std::fabs(std::fabs(a) - kPi) < 1e-12 && std::fabs(std::fabs(b) - kPi) < 1e-12)
        return 0;
    const double d = (b > a ? b : b + kTwoPi) - a;
    return d <= kPi ? d : d - kTwoPi;
}

double signedAngle(const Vector3& u, const Vector3& v, const Vector3& n)
{
    const double lu = VectorLength(u, kLengthTolerance);
    const double lv = VectorLength(v, kLengthTolerance);
    if (IsWithinZeroTolerance(lu) || IsWithinZeroTolerance(lv))
        return 0;
    const double c = std::clamp(dot(u, v) / (lu * lv), -1.0, 1.0);
    const Vector3 w = cross(u, v);
    if (IsWithinZeroTolerance(VectorLength(w, kLengthTolerance)))
        return dot(u, v) > 0 ? 0 : kPi;
    const double angle = std::acos(c);
    return dot(w, n) < 0 ? -angle : angle;
}

double angleBetween(const Vector3& u, const Vector3& v)
{
    const double uu = dot(u, u), vv = dot(v, v);
    if (IsWithinZeroTolerance(uu) || IsWithinZeroTolerance(vv))
        return 0;
    const double l = std::sqrt(uu * vv);
    const double m = dot(u, v);
    if (l <= m)
        return 0;
    if (m <= -l)
        return kPi;
    return std::acos(m / l);
}
