// Kernel value types: vectors, parameter intervals and boxes, frames, affine maps, bounding boxes,
// mass properties and scalar laws. Plain values, safe to copy and to read from several threads.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/geomkernel/Common.h"

namespace RGK {
namespace Math {

class Vector2D {
public:
    Vector2D() = default;
    Vector2D(double x, double y) : m_v{x, y} {}
    double x() const { return m_v[0]; }
    double y() const { return m_v[1]; }
    double& operator[](std::size_t i) { return m_v[i]; }
    double operator[](std::size_t i) const { return m_v[i]; }

private:
    std::array<double, 2> m_v{0.0, 0.0};
};

class Vector3D {
public:
    Vector3D() = default;
    Vector3D(double x, double y, double z) : m_v{x, y, z} {}
    double x() const { return m_v[0]; }
    double y() const { return m_v[1]; }
    double z() const { return m_v[2]; }
    double& operator[](std::size_t i) { return m_v[i]; }
    double operator[](std::size_t i) const { return m_v[i]; }

    Vector3D operator+(const Vector3D& o) const { return {x() + o.x(), y() + o.y(), z() + o.z()}; }
    Vector3D operator-(const Vector3D& o) const { return {x() - o.x(), y() - o.y(), z() - o.z()}; }
    Vector3D operator-() const { return {-x(), -y(), -z()}; }
    Vector3D operator*(double s) const { return {x() * s, y() * s, z() * s}; }
    Vector3D operator/(double s) const { return {x() / s, y() / s, z() / s}; }
    Vector3D& operator+=(const Vector3D& o) { return *this = *this + o; }
    Vector3D& operator-=(const Vector3D& o) { return *this = *this - o; }
    // Exact comparison; use IsEqual for a tolerance.
    bool operator==(const Vector3D& o) const { return m_v == o.m_v; }
    bool operator!=(const Vector3D& o) const { return !(*this == o); }

    double Dot(const Vector3D& o) const { return x() * o.x() + y() * o.y() + z() * o.z(); }
    Vector3D VectorMultiply(const Vector3D& o) const;
    double Length() const;
    double DistanceTo(const Vector3D& o) const { return (*this - o).Length(); }
    bool IsEqual(const Vector3D& o, double precision) const { return DistanceTo(o) <= precision; }
    // The unit vector along this one; the zero vector when shorter than the precision.
    Vector3D GetNorm(double precision) const;

private:
    std::array<double, 3> m_v{0.0, 0.0, 0.0};
};

inline Vector3D operator*(double s, const Vector3D& v) { return v * s; }

using Vector2DArrayView = std::vector<Vector2D>;
using Vector3DArrayView = std::vector<Vector3D>;

// A parameter range. Type 1: periodic (a closed curve's full period), 2: infinite, 3: finite.
class Interval {
public:
    enum Type : int { Undefined = 0, Periodic = 1, Infinite = 2, Finite = 3 };

    Interval() = default;
    Interval(double start, double end, int type = Finite) : m_start(start), m_end(end), m_type(type) {}
    double GetStart() const { return m_start; }
    double GetEnd() const { return m_end; }
    double GetLength() const { return m_end - m_start; }
    double GetCenter() const { return 0.5 * (m_start + m_end); }
    int GetType() const { return m_type; }
    bool IsPeriodic() const { return m_type == Periodic; }
    bool IsInfinite() const { return m_type == Infinite; }
    bool Contains(double t, double precision) const;
    // Maps t linearly from one interval onto another.
    static double ConvertParamFromInterval1ToInterval2(double t, const Interval& from, const Interval& to);

private:
    double m_start = 0.0;
    double m_end = 0.0;
    int m_type = Undefined;
};

class UVBox {
public:
    UVBox() = default;
    UVBox(const Interval& u, const Interval& v) : m_u(u), m_v(v) {}
    const Interval& GetU() const { return m_u; }
    const Interval& GetV() const { return m_v; }

private:
    Interval m_u;
    Interval m_v;
};

// A right-handed frame: origin and three unit axes.
class LCS3D {
public:
    LCS3D() = default;
    explicit LCS3D(const Vector3D& origin) : m_origin(origin) {}
    // Axes are taken as given; x and y are made orthonormal to z where they are not.
    LCS3D(const Vector3D& origin, const Vector3D& xAxis, const Vector3D& yAxis, const Vector3D& zAxis);
    // A frame with the given z axis and an x axis chosen perpendicular to it.
    static LCS3D FromOriginAndZ(const Vector3D& origin, const Vector3D& zAxis);
    const Vector3D& GetOrigin() const { return m_origin; }
    const Vector3D& GetXAxis() const { return m_x; }
    const Vector3D& GetYAxis() const { return m_y; }
    const Vector3D& GetZAxis() const { return m_z; }
    Vector3D ToGlobal(const Vector3D& local) const
    {
        return m_origin + m_x * local.x() + m_y * local.y() + m_z * local.z();
    }

private:
    Vector3D m_origin;
    Vector3D m_x{1, 0, 0};
    Vector3D m_y{0, 1, 0};
    Vector3D m_z{0, 0, 1};
};

class Axis3D {
public:
    Axis3D() = default;
    Axis3D(const Vector3D& origin, const Vector3D& direction) : m_origin(origin), m_direction(direction) {}
    const Vector3D& GetOrigin() const { return m_origin; }
    const Vector3D& GetDirection() const { return m_direction; }

private:
    Vector3D m_origin;
    Vector3D m_direction{0, 0, 1};
};

// x -> M x + t. The twelve-value exchange form is the 3x3 part column by column, then t.
class AffineMap3D {
public:
    AffineMap3D() = default;
    Common::Result SetMap(const double* values, unsigned count, double precision);
    // count 3: the translation; 9: the linear part column by column; 12: both.
    Common::Result GetMap(double* values, unsigned count) const;
    // Each composes onto the existing map: the new map applies the old one first.
    Common::Result Rotate(const Vector3D& point, const Vector3D& axis, double angle, double precision);
    Common::Result Transfer(const Vector3D& shift);
    Common::Result Reflect(const Vector3D& point, const Vector3D& normal, double precision);
    Common::Result MultiplySelf(const AffineMap3D& then, double linearPrecision, double angularPrecision);
    Common::Result InvMap(AffineMap3D& inverse) const;

    Vector3D Apply(const Vector3D& point) const;
    Vector3D ApplyToVector(const Vector3D& vector) const;
    bool IsIdentity(double precision) const;
    double Determinant() const;
    // Row-major 3x3 element.
    double Linear(int row, int col) const { return m_m[row * 3 + col]; }
    const Vector3D& Translation() const { return m_t; }

private:
    std::array<double, 9> m_m{1, 0, 0, 0, 1, 0, 0, 0, 1};
    Vector3D m_t;
};

// Axis-aligned box; a default box is empty, the neutral start of a union.
class BoundingBox {
public:
    BoundingBox() = default;
    BoundingBox(const Vector3D& min, const Vector3D& max) : m_min(min), m_max(max), m_empty(false) {}
    bool IsEmpty() const { return m_empty; }
    const Vector3D& GetMin() const { return m_min; }
    const Vector3D& GetMax() const { return m_max; }
    Vector3D GetCenter() const { return (m_min + m_max) * 0.5; }
    double GetSizeX() const { return m_empty ? 0.0 : m_max.x() - m_min.x(); }
    double GetSizeY() const { return m_empty ? 0.0 : m_max.y() - m_min.y(); }
    double GetSizeZ() const { return m_empty ? 0.0 : m_max.z() - m_min.z(); }
    // kind 0: the diagonal length; kind 1: the largest size. Never below the precision.
    double GetNorm(double precision, int kind) const;
    void Add(const Vector3D& point);
    void Unite(const BoundingBox& other);
    static BoundingBox Union(const BoundingBox& a, const BoundingBox& b);
    // Replaces the box by the box of its mapped corners.
    void SelfMapping(const AffineMap3D& map);
    bool Contains(const Vector3D& point, double precision) const;

private:
    Vector3D m_min;
    Vector3D m_max;
    bool m_empty = true;
};

// Mass properties in the frame of the body's geometry: axial moments about the frame axes through
// its origin (Jx = integral of (y^2 + z^2) dm, ...) and centrifugal moments (integral of xy dm, xz, yz).
class MassInertialProperties {
public:
    double GetMass() const { return m_mass; }
    double GetVolume() const { return m_volume; }
    double GetArea() const { return m_area; }
    const Vector3D& GetCenterOfMass() const { return m_center; }
    const Vector3D& GetAxialMoments() const { return m_axial; }
    const Vector3D& GetCentrifugalMoments() const { return m_centrifugal; }
    void Set(double mass, double volume, double area, const Vector3D& center, const Vector3D& axial,
             const Vector3D& centrifugal);

private:
    double m_mass = 0.0;
    double m_volume = 0.0;
    double m_area = 0.0;
    Vector3D m_center;
    Vector3D m_axial;
    Vector3D m_centrifugal;
};

// A scalar law f(t) through sample points (t ascending): a natural cubic spline, linear for two points.
class ScalarFunctionByCurve {
public:
    ScalarFunctionByCurve() = default;
    static Common::Result Create(const Common::Context& context, const Vector2DArrayView& points,
                                 ScalarFunctionByCurve& law);
    Common::Result Evaluate(const Common::Context& context, double t, double& value) const;
    Common::Result EvaluateDerivative(const Common::Context& context, double t, double& value) const;
    bool IsEmpty() const { return !m_data; }
    Interval GetInterval() const;

private:
    struct Data;
    std::shared_ptr<const Data> m_data;
    double evaluate(double t) const;
};

// A parametric point function the program evaluates itself (for spline fitting).
class VectorFunction {
public:
    virtual ~VectorFunction() = default;
    // derivative may be null; a non-zero result stops the fit and is passed on.
    virtual Common::Result Evaluate(double t, Vector3D& point, Vector3D* derivative) const = 0;
    virtual Interval GetInterval() const = 0;
};

}  // namespace Math
}  // namespace RGK
