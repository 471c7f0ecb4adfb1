// Kernel value types: vectors, intervals, frames, maps, boxes and scalar laws.
#include "platform/geomkernel/Math.h"

#include <algorithm>
#include <cmath>

namespace RGK {
namespace Math {

using Common::Result;

// Implements the arithmetic behind the kernel's value types, from vectors and frames to maps,
// boxes and spline laws. Degenerate directions come back from GetNorm as the zero vector, and the
// frame and map code tests for that before going on. Maps keep their matrix row by row but
// exchange it column by column, so the builders go through SetMap, and each new motion is composed
// to act after those already held. A scalar law must be filled by Create before it can be
// evaluated; its derivative is taken from differences of evaluated values.
Vector3D Vector3D::VectorMultiply(const Vector3D& o) const
{
    return {y() * o.z() - z() * o.y(), z() * o.x() - x() * o.z(), x() * o.y() - y() * o.x()};
}

double Vector3D::Length() const { return std::sqrt(Dot(*this)); }

// Gives the zero vector when the length is not above the precision. The negated test also catches
// NaN, and the zero test prevents a division by zero if the precision is negative.
Vector3D Vector3D::GetNorm(double precision) const
{
    const double l = Length();
    if (!(l > precision) || l == 0.0)
        return {};
    return *this / l;
}

// Both ends count as inside, widened by the precision. t is compared as it stands and is not
// wrapped by a period.
bool Interval::Contains(double t, double precision) const
{
    if (m_type == Infinite)
        return true;
    return t >= m_start - precision && t <= m_end + precision;
}

// Linear map between intervals without clamping: from [0, 2] to [10, 20], 0.5 gives 12.5 and 3
// gives 25. A source of zero length maps to the start of the target.
double Interval::ConvertParamFromInterval1ToInterval2(double t, const Interval& from, const Interval& to)
{
    const double l = from.GetLength();
    if (l == 0.0)
        return to.GetStart();
    return to.GetStart() + (t - from.GetStart()) / l * to.GetLength();
}

// Builds a right-handed orthonormal frame in which z has priority. yAxis is used only to find z
// when zAxis is zero; the stored y is z cross x, so a left-handed input gets its y turned round.
LCS3D::LCS3D(const Vector3D& origin, const Vector3D& xAxis, const Vector3D& yAxis, const Vector3D& zAxis)
    : m_origin(origin)
{
    Vector3D z = zAxis.GetNorm(1e-300);
    if (z.Length() == 0.0)
        z = xAxis.VectorMultiply(yAxis).GetNorm(1e-300);
    if (z.Length() == 0.0)
        z = {0, 0, 1};
    // Removes the part of x along z, so a skewed x is tilted into the plane of the frame. If
    // almost nothing remains, x was zero or parallel to z and some perpendicular direction is
    // chosen instead.
    Vector3D x = (xAxis - z * xAxis.Dot(z)).GetNorm(1e-12);
    if (x.Length() == 0.0)
        x = FromOriginAndZ(origin, z).GetXAxis();
    m_x = x;
    m_z = z;
    m_y = z.VectorMultiply(x);
}

LCS3D LCS3D::FromOriginAndZ(const Vector3D& origin, const Vector3D& zAxis)
{
    LCS3D f(origin);
    Vector3D z = zAxis.GetNorm(1e-300);
    if (z.Length() == 0.0)
        return f;
    // The helper must not be nearly parallel to z. Once |z.x| reaches 0.9, |z.y| is at most about
    // 0.44, so the Y axis is far enough away.
    const Vector3D helper = std::fabs(z.x()) < 0.9 ? Vector3D(1, 0, 0) : Vector3D(0, 1, 0);
    f.m_z = z;
    f.m_x = (helper - z * helper.Dot(z)).GetNorm(0.0);
    f.m_y = z.VectorMultiply(f.m_x);
    return f;
}

// Takes exactly 12 values: the three matrix columns, then the translation. values[3], the top of
// the second column, lands in m_m[1]. Bad input leaves the map as it was.
Result AffineMap3D::SetMap(const double* values, unsigned count, double)
{
    if (!values || count != 12)
        return Common::InvalidArgument;
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            m_m[row * 3 + col] = values[col * 3 + row];
    m_t = {values[9], values[10], values[11]};
    return Common::Success;
}

// The count selects the content: 3 the translation, 9 the matrix by columns, 12 both in the layout
// SetMap reads. The buffer must hold that many values.
Result AffineMap3D::GetMap(double* values, unsigned count) const
{
    if (!values)
        return Common::InvalidArgument;
    auto linear = [&](double* out) {
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
                out[col * 3 + row] = m_m[row * 3 + col];
    };
    switch (count) {
    case 3:
        values[0] = m_t.x();
        values[1] = m_t.y();
        values[2] = m_t.z();
        return Common::Success;
    case 9: linear(values); return Common::Success;
    case 12:
        linear(values);
        values[9] = m_t.x();
        values[10] = m_t.y();
        values[11] = m_t.z();
        return Common::Success;
    default: return Common::InvalidArgument;
    }
}

namespace {
// The map that applies first and then then; the order matters. A shift by (1, 0, 0) followed by a
// quarter turn about Z has the translation (0, 1, 0).
AffineMap3D compose(const AffineMap3D& then, const AffineMap3D& first)
{
    double m[12];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += then.Linear(r, k) * first.Linear(k, c);
            m[c * 3 + r] = s;
        }
    // The first translation is itself moved by the second map, which also adds the second
    // translation.
    const Vector3D t = then.Apply(first.Translation());
    m[9] = t.x();
    m[10] = t.y();
    m[11] = t.z();
    AffineMap3D out;
    out.SetMap(m, 12, 0.0);
    return out;
}

// Lets matrices be written in reading order and transposes them into the column layout of SetMap.
AffineMap3D fromRows(const double r[9], const Vector3D& t)
{
    double m[12];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m[col * 3 + row] = r[row * 3 + col];
    m[9] = t.x();
    m[10] = t.y();
    m[11] = t.z();
    AffineMap3D out;
    out.SetMap(m, 12, 0.0);
    return out;
}
}  // namespace

// Adds a turn by angle, in radians, after the present map, using Rodrigues' formula. A degenerate
// axis is refused before anything changes.
Result AffineMap3D::Rotate(const Vector3D& point, const Vector3D& axis, double angle, double precision)
{
    const Vector3D k = axis.GetNorm(precision);
    if (k.Length() == 0.0)
        return Common::DegenerateGeometry;
    const double c = std::cos(angle), s = std::sin(angle), v = 1.0 - c;
    const double r[9] = {c + k.x() * k.x() * v,         k.x() * k.y() * v - k.z() * s, k.x() * k.z() * v + k.y() * s,
                         k.y() * k.x() * v + k.z() * s, c + k.y() * k.y() * v,         k.y() * k.z() * v - k.x() * s,
                         k.z() * k.x() * v - k.y() * s, k.z() * k.y() * v + k.x() * s, c + k.z() * k.z() * v};
    AffineMap3D rot = fromRows(r, {});
    // This translation keeps the point fixed. A quarter turn about Z through (1, 0, 0) carries
    // that point to (0, 1, 0), so the translation is (1, -1, 0).
    rot.m_t = point - rot.ApplyToVector(point);
    *this = compose(rot, *this);
    return Common::Success;
}

// The shift acts last, so it is added directly and is not turned or scaled by the matrix.
Result AffineMap3D::Transfer(const Vector3D& shift)
{
    m_t += shift;
    return Common::Success;
}

Result AffineMap3D::Reflect(const Vector3D& point, const Vector3D& normal, double precision)
{
    const Vector3D n = normal.GetNorm(precision);
    if (n.Length() == 0.0)
        return Common::DegenerateGeometry;
    // Identity minus twice n n^T, which needs a unit n. It reverses the part along the normal and
    // turns the sign of the determinant, so handedness flips.
    const double r[9] = {1 - 2 * n.x() * n.x(), -2 * n.x() * n.y(),    -2 * n.x() * n.z(),
                         -2 * n.y() * n.x(),    1 - 2 * n.y() * n.y(), -2 * n.y() * n.z(),
                         -2 * n.z() * n.x(),    -2 * n.z() * n.y(),    1 - 2 * n.z() * n.z()};
    AffineMap3D mirror = fromRows(r, {});
    // Keeps the mirror plane through the point: for z = 5 the translation is (0, 0, 10), and a
    // point at z = 2 goes to 8.
    mirror.m_t = point - mirror.ApplyToVector(point);
    *this = compose(mirror, *this);
    return Common::Success;
}

// The argument acts after the present map; the two numeric arguments are not used.
Result AffineMap3D::MultiplySelf(const AffineMap3D& then, double, double)
{
    *this = compose(then, *this);
    return Common::Success;
}

double AffineMap3D::Determinant() const
{
    const auto& m = m_m;
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Divides the adjugate by the determinant. The limit rejects only practically singular maps: a
// uniform scale of 0.001 has determinant 1e-9 and still inverts.
Result AffineMap3D::InvMap(AffineMap3D& inverse) const
{
    const double d = Determinant();
    if (std::fabs(d) < 1e-300)
        return Common::DegenerateGeometry;
    const auto& m = m_m;
    const double r[9] = {
        (m[4] * m[8] - m[5] * m[7]) / d, (m[2] * m[7] - m[1] * m[8]) / d, (m[1] * m[5] - m[2] * m[4]) / d,
        (m[5] * m[6] - m[3] * m[8]) / d, (m[0] * m[8] - m[2] * m[6]) / d, (m[2] * m[3] - m[0] * m[5]) / d,
        (m[3] * m[7] - m[4] * m[6]) / d, (m[1] * m[6] - m[0] * m[7]) / d, (m[0] * m[4] - m[1] * m[3]) / d};
    AffineMap3D inv = fromRows(r, {});
    // Solving q = A p + t for p gives the translation -A^-1 t. Building in a local also lets the
    // caller pass this map as its own inverse.
    inv.m_t = -inv.ApplyToVector(m_t);
    inverse = inv;
    return Common::Success;
}

Vector3D AffineMap3D::Apply(const Vector3D& p) const { return ApplyToVector(p) + m_t; }

// For directions and differences of points, which a translation must not affect; use Apply for
// positions.
Vector3D AffineMap3D::ApplyToVector(const Vector3D& v) const
{
    return {m_m[0] * v.x() + m_m[1] * v.y() + m_m[2] * v.z(), m_m[3] * v.x() + m_m[4] * v.y() + m_m[5] * v.z(),
            m_m[6] * v.x() + m_m[7] * v.y() + m_m[8] * v.z()};
}

// One precision serves both as the limit for each matrix entry and as a length for the
// translation.
bool AffineMap3D::IsIdentity(double precision) const
{
    static const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        if (std::fabs(m_m[i] - id[i]) > precision)
            return false;
    return m_t.Length() <= precision;
}

// Size of the box, never below the precision: kind 1 is the longest side, other kinds the
// diagonal. A 3 x 4 x 0 box gives 4 or 5.
double BoundingBox::GetNorm(double precision, int kind) const
{
    if (m_empty)
        return precision;
    const double n = kind == 1 ? std::max({GetSizeX(), GetSizeY(), GetSizeZ()}) : (m_max - m_min).Length();
    return std::max(n, precision);
}

void BoundingBox::Add(const Vector3D& p)
{
    // The first point sets both corners; comparing with the corners of an empty box would pull in
    // a position nobody added.
    if (m_empty) {
        m_min = m_max = p;
        m_empty = false;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        m_min[i] = std::min(m_min[i], p[i]);
        m_max[i] = std::max(m_max[i], p[i]);
    }
}

void BoundingBox::Unite(const BoundingBox& other)
{
    // An empty box has no meaningful corners. For a filled one, the two opposite corners are
    // enough to cover it.
    if (other.m_empty)
        return;
    Add(other.m_min);
    Add(other.m_max);
}

BoundingBox BoundingBox::Union(const BoundingBox& a, const BoundingBox& b)
{
    BoundingBox r = a;
    r.Unite(b);
    return r;
}

// Replaces the box by the axis-aligned box of its eight mapped corners. Turns make it grow: a unit
// cube turned 45 degrees about Z becomes 1.414 wide, and turning it back gives 2, so map the
// original box once with the combined map.
void BoundingBox::SelfMapping(const AffineMap3D& map)
{
    if (m_empty)
        return;
    BoundingBox r;
    // Bits 0, 1 and 2 of i choose the maximum in x, y and z; i = 5 is maximum x, minimum y,
    // maximum z.
    for (int i = 0; i < 8; ++i)
        r.Add(map.Apply(
            {(i & 1) ? m_max.x() : m_min.x(), (i & 2) ? m_max.y() : m_min.y(), (i & 4) ? m_max.z() : m_min.z()}));
    *this = r;
}

bool BoundingBox::Contains(const Vector3D& p, double precision) const
{
    if (m_empty)
        return false;
    for (int i = 0; i < 3; ++i)
        if (p[i] < m_min[i] - precision || p[i] > m_max[i] + precision)
            return false;
    return true;
}

void MassInertialProperties::Set(double mass, double volume, double area, const Vector3D& center, const Vector3D& axial,
                                 const Vector3D& centrifugal)
{
    m_mass = mass;
    m_volume = volume;
    m_area = area;
    m_center = center;
    m_axial = axial;
    m_centrifugal = centrifugal;
}

// Create leaves three vectors of equal length with at least two entries and t strictly rising;
// evaluate depends on this.
struct ScalarFunctionByCurve::Data {
    std::vector<double> t, y, m;  // m: second derivatives of the natural cubic spline
};

Result ScalarFunctionByCurve::Create(const Common::Context&, const Vector2DArrayView& points,
                                     ScalarFunctionByCurve& law)
{
    const std::size_t n = points.size();
    if (n < 2)
        return Common::InvalidArgument;
    auto d = std::make_shared<Data>();
    for (const auto& p : points) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return Common::InvalidArgument;
        // Equal or falling abscissae would give a zero or negative step in the divisions below.
        if (!d->t.empty() && !(p.x() > d->t.back()))
            return Common::InvalidArgument;
        d->t.push_back(p.x());
        d->y.push_back(p.y());
    }
    // With two points the second derivatives stay zero and the law is a straight line.
    d->m.assign(n, 0.0);
    if (n > 2) {
        // Natural spline: tridiagonal system for the inner second derivatives (Thomas algorithm).
        std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 0.0), r(n, 0.0);
        // Each inner row makes the slopes of neighbouring pieces agree at their knot. The end rows
        // keep b = 1 and the rest zero, which forces zero second derivatives there. Points (0, 0),
        // (1, 1), (2, 0) give 4 m = -12, so m = -3.
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const double h0 = d->t[i] - d->t[i - 1], h1 = d->t[i + 1] - d->t[i];
            a[i] = h0;
            b[i] = 2.0 * (h0 + h1);
            c[i] = h1;
            r[i] = 6.0 * ((d->y[i + 1] - d->y[i]) / h1 - (d->y[i] - d->y[i - 1]) / h0);
        }
        for (std::size_t i = 1; i < n; ++i) {
            const double w = a[i] / b[i - 1];
            b[i] -= w * c[i - 1];
            r[i] -= w * r[i - 1];
        }
        d->m[n - 1] = r[n - 1] / b[n - 1];
        // The test comes before the decrement takes effect, so the unsigned index runs from n - 2
        // down to 0 without wrapping.
        for (std::size_t i = n - 1; i-- > 0;)
            d->m[i] = (r[i] - c[i] * d->m[i + 1]) / b[i];
    }
    // The law is replaced only here, so refused points leave its former content in place.
    law.m_data = std::move(d);
    return Common::Success;
}

double ScalarFunctionByCurve::evaluate(double x) const
{
    const auto& d = *m_data;
    std::size_t i = std::upper_bound(d.t.begin(), d.t.end(), x) - d.t.begin();
    // Keeps i as the right end of a real piece: the last abscissa would otherwise index past the
    // data, and values just outside use the end piece.
    i = std::clamp<std::size_t>(i, 1, d.t.size() - 1);
    const double h = d.t[i] - d.t[i - 1];
    const double A = (d.t[i] - x) / h, B = (x - d.t[i - 1]) / h;
    // Linear blend plus a cubic term that vanishes at both knots. For the three points above, x =
    // 0.5 gives 0.5 + 0.1875 = 0.6875.
    return A * d.y[i - 1] + B * d.y[i] + ((A * A * A - A) * d.m[i - 1] + (B * B * B - B) * d.m[i]) * h * h / 6.0;
}

Result ScalarFunctionByCurve::Evaluate(const Common::Context&, double t, double& value) const
{
    if (!m_data)
        return Common::EmptyObject;
    const double span = m_data->t.back() - m_data->t.front();
    // The slack, a billionth of the span, admits rounding at the ends; anything farther out is
    // refused and value is not written.
    if (t < m_data->t.front() - 1e-9 * span || t > m_data->t.back() + 1e-9 * span)
        return Common::InvalidArgument;
    value = evaluate(t);
    return Common::Success;
}

Result ScalarFunctionByCurve::EvaluateDerivative(const Common::Context& c, double t, double& value) const
{
    if (!m_data)
        return Common::EmptyObject;
    const double span = m_data->t.back() - m_data->t.front();
    const double h = 1e-6 * span;
    // The sampling window is cut off at the ends, so the difference is central inside and
    // one-sided at the limits. With a span of 10 it is 2e-5 wide inside and 1e-5 at the start,
    // which is why the division uses b - a.
    const double a = std::max(m_data->t.front(), t - h), b = std::min(m_data->t.back(), t + h);
    double fa = 0, fb = 0;
    if (Result r = Evaluate(c, a, fa); r != Common::Success)
        return r;
    if (Result r = Evaluate(c, b, fb); r != Common::Success)
        return r;
    value = (fb - fa) / (b - a);
    return Common::Success;
}

// The range of the given abscissae; a law without data returns a default interval.
Interval ScalarFunctionByCurve::GetInterval() const
{
    if (!m_data)
        return {};
    return {m_data->t.front(), m_data->t.back()};
}

}  // namespace Math
}  // namespace RGK
