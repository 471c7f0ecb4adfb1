// The value records of 3-D geometry: vectors, row-major 3x3 matrices, quaternions and frames.
#pragma once

#include <cmath>
#include <cstdint>

struct Vector3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    // Only the low 8 bits of the index count; 0, 1, 2 are x, y, z and nothing else is checked.
    double& element(std::uint8_t i) { return (&x)[i]; }
    double element(std::uint8_t i) const { return (&x)[i]; }

    Vector3& operator+=(const Vector3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector3& operator*=(double k)
    {
        x *= k;
        y *= k;
        z *= k;
        return *this;
    }
    Vector3& operator/=(double k)
    {
        x /= k;
        y /= k;
        z /= k;
        return *this;
    }
    // The plane constructions' helpers; none of them tests for a zero length (callers guarantee one).
    double Dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    Vector3 Normalized() const
    {
        Vector3 u = *this;
        u /= std::sqrt(Dot(*this));
        return u;
    }
    // Writes the unit vector into out, which may be this vector.
    void NormalizeTo(Vector3& out) const { out = Normalized(); }
    // |s|² t − (s·t) s for this vector t: the part of t normal to s, scaled by |s|².
    Vector3 ScaledRejection(const Vector3& s) const
    {
        const double ss = s.Dot(s), st = s.Dot(*this);
        return {ss * x - st * s.x, ss * y - st * s.y, ss * z - st * s.z};
    }

    friend Vector3 operator+(Vector3 a, const Vector3& b) { return a += b; }
    friend Vector3 operator-(Vector3 a, const Vector3& b) { return a -= b; }
    friend Vector3 operator*(Vector3 a, double k) { return a *= k; }
    friend Vector3 operator*(double k, Vector3 a) { return a *= k; }
    friend Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
    friend bool operator==(const Vector3&, const Vector3&) = default;
};

inline double dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const Vector3& v) { return std::sqrt(dot(v, v)); }

// The length of v; 0 when it lies within [-tolerance, tolerance].
double VectorLength(const Vector3& v, double tolerance);

struct Matrix3 {
    double m[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};  // row-major

    double& element(int row, int column) { return m[3 * row + column]; }
    double element(int row, int column) const { return m[3 * row + column]; }

    static Matrix3 identity() { return Matrix3{{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }
    Vector3 column(int c) const { return {m[c], m[3 + c], m[6 + c]}; }
    // Column 1, 2 or 3 (counted from one); the zero vector for any other index.
    Vector3 Column(int c) const { return c >= 1 && c <= 3 ? column(c - 1) : Vector3{}; }
    void setColumn(int c, const Vector3& v)
    {
        m[c] = v.x;
        m[3 + c] = v.y;
        m[6 + c] = v.z;
    }
    Matrix3 transposed() const { return Matrix3{{m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}}; }
    // A right-handed frame whose column k (0 to 2) is d: k = 0 gives (d, e, d x e), k = 1 (e, d, e x d),
    // k = 2 (e x d, e, d), with e a unit vector perpendicular to d; any other k gives the zero matrix.
    // d is taken as given (callers pass unit directions).
    static Matrix3 FromAxis(int k, const Vector3& d);

    // out = a · b; out may be a or b.
    static void Multiply(const Matrix3& a, const Matrix3& b, Matrix3& out);
    static Matrix3& MultiplyInto(const Matrix3& a, const Matrix3& b, Matrix3& out);

    friend bool operator==(const Matrix3&, const Matrix3&) = default;
};

inline void Matrix3::Multiply(const Matrix3& a, const Matrix3& b, Matrix3& out)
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

inline Vector3 operator*(const Matrix3& a, const Vector3& v)
{
    return {a.m[0] * v.x + a.m[1] * v.y + a.m[2] * v.z, a.m[3] * v.x + a.m[4] * v.y + a.m[5] * v.z,
            a.m[6] * v.x + a.m[7] * v.y + a.m[8] * v.z};
}
inline Matrix3 operator*(const Matrix3& a, const Matrix3& b)
{
    Matrix3 out;
    Matrix3::Multiply(a, b, out);
    return out;
}

// w is the scalar part; a rotation by angle a about the unit axis n is (cos(a/2), n sin(a/2)).
struct Quaternion {
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// An origin and an axis matrix whose columns are the frame's axes: a local point p lies at
// axes · p + origin.
struct CoordinateFrame {
    Vector3 origin;
    Matrix3 axes = Matrix3::identity();

    // H.origin = F.axes · G.origin + F.origin; H.axes = F.axes · G.axes.
    static CoordinateFrame Compose(const CoordinateFrame& f, const CoordinateFrame& g);
    // The same written into out (which may be f or g), without a frame in between.
    static void ComposeInto(const CoordinateFrame& f, const CoordinateFrame& g, CoordinateFrame& out);
    // Axes transposed, origin -Rᵀ o.
    static CoordinateFrame Inverse(const CoordinateFrame& f);
    // Every one of the twelve numbers within tol of the other's (a NaN fails).
    static bool NearlyEqual(const CoordinateFrame& f, const CoordinateFrame& g, double tol);
    static bool IsNearIdentity(const CoordinateFrame& f, double tol);

    Vector3 toGlobal(const Vector3& local) const { return axes * local + origin; }
};

inline CoordinateFrame CoordinateFrame::Inverse(const CoordinateFrame& f)
{
    CoordinateFrame inv;
    inv.axes = f.axes.transposed();
    inv.origin = -(inv.axes * f.origin);
    return inv;
}

inline CoordinateFrame CoordinateFrame::Compose(const CoordinateFrame& f, const CoordinateFrame& g)
{
    CoordinateFrame h;
    h.origin = f.axes * g.origin + f.origin;
    Matrix3::Multiply(f.axes, g.axes, h.axes);
    return h;
}

inline void CoordinateFrame::ComposeInto(const CoordinateFrame& f, const CoordinateFrame& g, CoordinateFrame& out)
{
    const Vector3 origin = f.axes * g.origin + f.origin;
    Matrix3::Multiply(f.axes, g.axes, out.axes);
    out.origin = origin;
}
