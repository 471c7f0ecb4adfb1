#include "contact/numerics/SuperEllipsoidFoot.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>

#include "contact/geometry/ContactGeometry.h"

namespace Mekvora::Contact::Numerics {

namespace {

double Sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

// One coordinate's term w = (|s| / a)^p with its first and second derivatives in s.
struct Term {
    double w = 0, d1 = 0, d2 = 0;
};

// r^n for a whole n >= 0 by repeated squaring.
double WholePower(double r, unsigned n)
{
    double result = 1, base = r;
    for (; n; n >>= 1, base *= base)
        if (n & 1)
            result *= base;
    return result;
}

// Any other exponent. A whole or half-whole exponent (up to 256) goes by squaring, from r^(p-2) up; any other
// takes one pow and the derivatives from it by division while the power stays far from underflow (there the
// quotients would lose digits), else a pow for each. Kept out of line so that the two common exponents below stay
// inline.
Term GeneralPowerTerm(double r, double sign, double a, double p)
{
    Term t;
    const double twice = 2 * p;
    if (p >= 2 && p <= 256 && twice == std::floor(twice)) {
        const unsigned whole = static_cast<unsigned>(p) - 2;
        double low = WholePower(r, whole);
        if (twice != 2 * std::floor(p))
            low *= std::sqrt(r);
        const double mid = low * r;
        t.w = mid * r;
        t.d1 = p * mid * sign / a;
        t.d2 = p * (p - 1) * low / (a * a);
        return t;
    }
    t.w = std::pow(r, p);
    if (r > 0 && t.w >= 0x1p-900) {
        const double mid = t.w / r;
        t.d1 = p * mid * sign / a;
        t.d2 = p * (p - 1) * (mid / r) / (a * a);
        return t;
    }
    t.d1 = p * std::pow(r, p - 1) * sign / a;
    t.d2 = r > 0 || p >= 2 ? p * (p - 1) * std::pow(r, p - 2) / (a * a) : std::numeric_limits<double>::infinity();
    return t;
}

inline Term PowerTerm(double s, double a, double p)
{
    const double r = std::abs(s) / a;
    Term t;
    // The exponents of boxes (4) and of round sections (2) without pow: the searches evaluate this often.
    if (p == 4.0) {
        const double r2 = r * r;
        t.w = r2 * r2;
        t.d1 = 4 * r2 * r * Sign(s) / a;
        t.d2 = 12 * r2 / (a * a);
        return t;
    }
    if (p == 2.0) {
        t.w = r * r;
        t.d1 = 2 * r * Sign(s) / a;
        t.d2 = 2 / (a * a);
        return t;
    }
    return GeneralPowerTerm(r, Sign(s), a, p);
}

struct Implicit {
    double f = 0;
    Eigen::Vector3d g;
    Eigen::Matrix3d h;
};

// F, its gradient and, when asked, its Hessian; false where any of them is not finite. The searches along a line
// need the Hessian only where they end.
template <bool withHessian>
bool EvaluateImplicit(const Geometry::SuperEllipsoid& shape, const Eigen::Vector3d& x, Implicit& out)
{
    const Vector3& s = shape.semiAxes;
    const double p = 2 / shape.exponentU, q = 2 / shape.exponentV, k = shape.exponentU / shape.exponentV;
    const Term X = PowerTerm(x[0], s.x, p), Y = PowerTerm(x[1], s.y, p), Z = PowerTerm(x[2], s.z, q);
    const double G = X.w + Y.w;
    // G^k with its derivatives; at G = 0 (on the z axis) the terms carrying G^(k-1) or G^(k-2) vanish with the
    // first derivatives of X and Y, when k >= 1.
    // G^(k-1) and G^(k-2) from G^k by division while G^k stays far from underflow.
    const bool one = k == 1.0;
    const double gk = one ? G : std::pow(G, k);
    const bool divide = !one && G > 0 && gk >= 0x1p-900;
    const double gk1 = one ? 1.0 : (divide ? gk / G : (G > 0 ? std::pow(G, k - 1) : (k > 1 ? 0.0 : HUGE_VAL)));
    out.f = gk + Z.w;
    out.g = {k * gk1 * X.d1, k * gk1 * Y.d1, Z.d1};
    if constexpr (withHessian) {
        const double gk2 = one || G == 0 ? 0.0 : k * (k - 1) * (divide ? gk1 / G : std::pow(G, k - 2));
        out.h.setZero();
        out.h(0, 0) = gk2 * X.d1 * X.d1 + k * gk1 * X.d2;
        out.h(1, 1) = gk2 * Y.d1 * Y.d1 + k * gk1 * Y.d2;
        out.h(0, 1) = out.h(1, 0) = gk2 * X.d1 * Y.d1;
        out.h(2, 2) = Z.d2;
        return std::isfinite(out.f) && out.g.allFinite() && out.h.allFinite();
    }
    return std::isfinite(out.f) && out.g.allFinite();
}

bool Evaluate(const Geometry::SuperEllipsoid& shape, const Eigen::Vector3d& x, Implicit& out)
{
    return EvaluateImplicit<true>(shape, x, out);
}

// Solves a x = b by elimination with full pivoting, in place on a (row-major) and without allocation. A pivot not
// above 4 eps of the largest one counts as zero: those unknowns are set to zero and the rest solved without them.
void SolveFullPivot4(double (&a)[4][4], const double (&b)[4], double (&x)[4])
{
    int rowOf[4] = {0, 1, 2, 3}, colOf[4] = {0, 1, 2, 3};
    int pivots = 4;
    double largest = 0;
    for (int k = 0; k < 4; ++k) {
        int pr = k, pc = k;
        double biggest = -1;
        for (int c = k; c < 4; ++c)
            for (int r = k; r < 4; ++r)
                if (std::abs(a[r][c]) > biggest) {
                    biggest = std::abs(a[r][c]);
                    pr = r;
                    pc = c;
                }
        if (!(biggest > 0)) {
            pivots = k;
            break;
        }
        largest = std::max(largest, biggest);
        if (pr != k) {
            std::swap(a[pr], a[k]);
            std::swap(rowOf[pr], rowOf[k]);
        }
        if (pc != k) {
            for (double(&row)[4] : a)
                std::swap(row[pc], row[k]);
            std::swap(colOf[pc], colOf[k]);
        }
        for (int r = k + 1; r < 4; ++r) {
            a[r][k] /= a[k][k];
            for (int c = k + 1; c < 4; ++c)
                a[r][c] -= a[r][k] * a[k][c];
        }
    }
    int rank = 0;
    for (int i = 0; i < pivots; ++i)
        if (std::abs(a[i][i]) > 4 * std::numeric_limits<double>::epsilon() * largest)
            ++rank;
    double c[4];
    for (int i = 0; i < 4; ++i) {
        c[i] = b[rowOf[i]];
        for (int j = 0; j < i; ++j)
            c[i] -= a[i][j] * c[j];
    }
    for (int i = rank - 1; i >= 0; --i) {
        for (int j = i + 1; j < rank; ++j)
            c[i] -= a[i][j] * c[j];
        c[i] /= a[i][i];
    }
    for (int i = 0; i < 4; ++i)
        x[colOf[i]] = i < rank ? c[i] : 0.0;
}

Eigen::Vector3d E(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 V(const Eigen::Vector3d& v) { return {v[0], v[1], v[2]}; }

}  // namespace

bool SuperEllipsoidImplicit(const Geometry::SuperEllipsoid& shape, const Vector3& local, double& f, Vector3& gradient)
{
    Implicit value;
    if (!EvaluateImplicit<false>(shape, E(local), value))
        return false;
    f = value.f;
    gradient = V(value.g);
    return true;
}

bool SuperEllipsoidRadialPoint(const Geometry::SuperEllipsoid& shape, const Vector3& local, Vector3& point)
{
    Implicit value;
    if (!Evaluate(shape, E(local), value) || !(value.f > 0))
        return false;
    // F is homogeneous of degree 2 / ev about the centre.
    point = local * std::pow(value.f, -shape.exponentV / 2);
    return true;
}

bool SuperEllipsoidFoot(const Geometry::SuperEllipsoid& shape, const Vector3& target, const Vector3& start,
                        Vector3& foot)
{
    const Vector3& s = shape.semiAxes;
    const double size = std::max({s.x, s.y, s.z});
    const double maxStep = 0.25 * std::min({s.x, s.y, s.z});
    const Eigen::Vector3d P = E(target);
    Eigen::Vector3d x = E(start);
    Implicit value;
    if (!Evaluate(shape, x, value) || value.g.squaredNorm() == 0)
        return false;
    double lambda = (P - x).dot(value.g) / value.g.squaredNorm();
    for (int iteration = 0; iteration < 60; ++iteration) {
        double J[4][4], r[4], solved[4];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                J[i][j] = (i == j ? 1.0 : 0.0) + lambda * value.h(i, j);
            J[i][3] = J[3][i] = value.g[i];
            r[i] = -(x[i] - P[i] + lambda * value.g[i]);
        }
        J[3][3] = 0;
        r[3] = -(value.f - 1);
        SolveFullPivot4(J, r, solved);
        Eigen::Vector4d step{solved[0], solved[1], solved[2], solved[3]};
        if (!step.allFinite())
            return false;
        const double length = step.head<3>().norm();
        if (length > maxStep)
            step *= maxStep / length;
        x += step.head<3>();
        lambda += step[3];
        if (!Evaluate(shape, x, value))
            return false;
        if (step.head<3>().norm() <= 1e-14 * size && std::abs(value.f - 1) <= 1e-13) {
            // A target outside lies on the outer side of its foot, one inside on the inner side.
            Implicit atTarget;
            if (!Evaluate(shape, P, atTarget))
                return false;
            const double side = (P - x).dot(value.g);
            if ((atTarget.f > 1 && side < 0) || (atTarget.f < 1 && side > 0))
                return false;
            foot = V(x);
            return true;
        }
    }
    return false;
}

bool SuperEllipsoidParametersOfPoint(const Geometry::SuperEllipsoid& shape, const Vector3& local, double& u, double& v)
{
    Implicit value;
    if (!Evaluate(shape, E(local), value) || value.g.squaredNorm() == 0)
        return false;
    shape.LocalParametersForNormal(V(value.g.normalized()), u, v);
    return std::isfinite(u) && std::isfinite(v);
}

namespace {

// Whether no surface point lies nearer to a local point inside than a part 1 - 1e-9 of the distance: then the
// ball of that radius about it lies within the shape. F grows with each coordinate's size, so the box whose corner
// is the point's coordinates' sizes each grown by the radius lies within the shape, ball and all, where F at that
// corner stays below 1 (by more than its rounding). A point under a nearly flat face, away from its rims,
// passes; one near a rim or an edge is left to the searches from the face centres.
bool NoSurfaceNearer(const Geometry::SuperEllipsoid& shape, const Vector3& local, double distance)
{
    const double radius = distance * (1 - 1e-9);
    if (!(radius > 0))
        return false;
    const Eigen::Vector3d corner{std::abs(local.x) + radius, std::abs(local.y) + radius, std::abs(local.z) + radius};
    Implicit value;
    return EvaluateImplicit<false>(shape, corner, value) && value.f <= 1 - 1e-12;
}

}  // namespace

bool SuperEllipsoidFootParameters(const Geometry::SuperEllipsoid& shape, const Vector3& global, bool fromCurrent,
                                  double& u, double& v)
{
    const Vector3 target = Geometry::ToLocalPoint(shape.Placement(), global);
    Vector3 foot;
    bool found = fromCurrent && SuperEllipsoidFoot(shape, target, shape.LocalPointAt(u, v), foot);
    if (!found) {
        Vector3 radial;
        found = SuperEllipsoidRadialPoint(shape, target, radial) && SuperEllipsoidFoot(shape, target, radial, foot);
    }
    // A point inside has a foot towards every face, and Newton's method from the current or the radial point may
    // end on a far face or on a rounded edge between two: the nearest of the feet from the six face centres
    // counts as well, unless the foot found is plainly the nearest (NoSurfaceNearer).
    if (shape.ContainsPoint(target) && !(found && NoSurfaceNearer(shape, target, length(target - foot)))) {
        const Vector3& a = shape.semiAxes;
        const Vector3 faceCentres[] = {{a.x, 0, 0}, {-a.x, 0, 0}, {0, a.y, 0}, {0, -a.y, 0}, {0, 0, a.z}, {0, 0, -a.z}};
        for (const Vector3& start : faceCentres) {
            Vector3 q;
            if (SuperEllipsoidFoot(shape, target, start, q) && (!found || length(target - q) < length(target - foot))) {
                foot = q;
                found = true;
            }
        }
    }
    double fu = u, fv = v;
    if (!found || !SuperEllipsoidParametersOfPoint(shape, foot, fu, fv))
        return false;
    u = fu;
    v = fv;
    return true;
}

namespace {

// Where a line x + l m meets a shape: the line parameter, the global point and unit normal, and in the shape's own
// axes the line's direction with F, its gradient and its Hessian there. `close` says that l is already within a
// small step of the hit (a prediction from a nearby line), so the search evaluates the Hessian at once.
struct LineHitPoint {
    double l = 0;
    bool close = false;
    Vector3 point, normal;
    Eigen::Vector3d d;
    Implicit value;
    // How l changes as the line moves across e1 and e2, to predict the next line's hit.
    Eigen::Vector2d lineRate = Eigen::Vector2d::Zero();
    // The global directions of the last line and across it, kept with their local forms (d and across): they stay
    // the same over a round of the search.
    Vector3 m{NAN, NAN, NAN}, e1{NAN, NAN, NAN}, e2{NAN, NAN, NAN};
    Eigen::Vector3d across[2];
};

bool Same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// F^(-1/D) for the degree D of F's homogeneity: 4 for boxes, 2 for round sections.
double InverseGauge(double f, double degree)
{
    if (degree == 4.0)
        return 1 / std::sqrt(std::sqrt(f));
    if (degree == 2.0)
        return 1 / std::sqrt(f);
    return std::pow(f, -1 / degree);
}

// Where the line x + l m leaves (side +1) or enters (side -1) the shape, searched from the line parameter hit.l
// (a nearby hit's parameter makes the search short), with the global unit normal there. Newton's method on F
// along the line; away from the surface it steps on the gauge F^(1/D) instead, which is homogeneous of degree
// one about the centre and so nearly linear along a line through a nearly flat face, where F's fourth power
// takes a dozen steps from a start a size away. Once the steps are small the Hessian is evaluated with F; the
// search ends with a step after which the next one, its square times F's curvature along the line, would be
// negligible, and the gradient is carried along that last step by the Hessian.
bool LineHit(const Geometry::SuperEllipsoid& shape, const Vector3& x, const Vector3& m, double side, LineHitPoint& hit)
{
    const CoordinateFrame& frame = shape.Placement();
    const Eigen::Vector3d o = E(Geometry::ToLocalPoint(frame, x));
    if (!Same(hit.m, m)) {
        hit.m = m;
        hit.d = E(Geometry::ToLocalDirection(frame, m));
    }
    const Eigen::Vector3d& d = hit.d;
    const Vector3& s = shape.semiAxes;
    const double size = std::max({s.x, s.y, s.z});
    const double degree = 2 / shape.exponentV;
    Implicit& value = hit.value;
    double l = hit.l;
    bool withHessian = hit.close;
    hit.close = false;
    for (int iteration = 0; iteration < 60; ++iteration) {
        const Eigen::Vector3d y = o + l * d;
        if (!(withHessian ? EvaluateImplicit<true>(shape, y, value) : EvaluateImplicit<false>(shape, y, value)))
            return false;
        const double slope = value.g.dot(d);
        if (!(side * slope > 0))
            return false;
        const double excess = value.f - 1;
        const bool near = std::abs(excess) <= 1e-3;
        double step = near ? -excess / slope : -degree * value.f * (1 - InverseGauge(value.f, degree)) / slope;
        if (withHessian && near) {
            const Eigen::Vector3d bend = value.h * d;
            const double next = std::abs(d.dot(bend)) / (2 * std::abs(slope)) * step * step;
            if (next <= 1e-15 * size) {
                l += step;
                value.g += bend * step;
                if (!(side * value.g.dot(d) > 0))
                    return false;
                value.f = 1;
                hit.l = l;
                hit.point = x + m * l;
                hit.normal = Geometry::ToGlobalDirection(frame, V(value.g.normalized()));
                return true;
            }
        }
        step = std::clamp(step, -0.25 * size, 0.25 * size);
        l += step;
        withHessian = std::abs(step) <= 1e-9 * size;
    }
    return false;
}

// How w = g / (g.d) at a hit changes as the line moves across e1 and e2 (columns), read along e1 and e2 (rows):
// the hit point moves by e_k - d (g.e_k) / (g.d) and the gradient by the Hessian times that. Keeps the line
// parameter's rate -(g.e_k) / (g.d) in the hit.
Eigen::Matrix2d SlopeDerivatives(const Geometry::SuperEllipsoid& shape, LineHitPoint& hit, const Vector3& e1,
                                 const Vector3& e2)
{
    if (!Same(hit.e1, e1) || !Same(hit.e2, e2)) {
        const CoordinateFrame& frame = shape.Placement();
        hit.e1 = e1;
        hit.e2 = e2;
        hit.across[0] = E(Geometry::ToLocalDirection(frame, e1));
        hit.across[1] = E(Geometry::ToLocalDirection(frame, e2));
    }
    const Eigen::Vector3d(&across)[2] = hit.across;
    const Eigen::Vector3d& g = hit.value.g;
    const Eigen::Vector3d& d = hit.d;
    const double gd = g.dot(d);
    Eigen::Matrix2d J;
    for (int k = 0; k < 2; ++k) {
        hit.lineRate[k] = -g.dot(across[k]) / gd;
        const Eigen::Vector3d moved = across[k] + d * hit.lineRate[k];
        const Eigen::Vector3d dg = hit.value.h * moved;
        const Eigen::Vector3d dw = (dg - g * (dg.dot(d) / gd)) / gd;
        J(0, k) = across[0].dot(dw);
        J(1, k) = across[1].dot(dw);
    }
    return J;
}

// The slopes of the two faces along m, across e1 and e2, at the line through x; zero where the normals are
// opposed. The hits start from the line parameters they hold. With `jacobian`, also the slopes' derivatives
// across e1 and e2.
bool Slopes(const Geometry::SuperEllipsoid& first, const Geometry::SuperEllipsoid& second, const Vector3& x,
            const Vector3& m, const Vector3& e1, const Vector3& e2, LineHitPoint& h1, LineHitPoint& h2,
            Eigen::Vector2d& r, Eigen::Matrix2d* jacobian)
{
    if (!LineHit(first, x, m, 1.0, h1) || !LineHit(second, x, m, -1.0, h2))
        return false;
    const Vector3 t = h1.normal * (1.0 / dot(h1.normal, m)) - h2.normal * (1.0 / dot(h2.normal, m));
    r = {dot(t, e1), dot(t, e2)};
    if (jacobian) {
        *jacobian = SlopeDerivatives(first, h1, e1, e2) - SlopeDerivatives(second, h2, e1, e2);
        if (!jacobian->allFinite())
            return false;
    }
    return r.allFinite();
}

// Where a Newton step barely lowered the slopes, they are far from linear over it: near flat face centres they
// grow with the cube of the offset, so a step from close to a centre overshoots far and the steps back shrink by
// a third each. The slopes before and after the step with their derivatives along it fix a cubic along the step
// (exact where the slopes are cubic); the line moves on to where that cubic's part along the first slopes
// vanishes, when the slopes there are smaller than after the step. The state (x, hits, slopes, Jacobian) is that
// of the better point.
void CubicJump(const Geometry::SuperEllipsoid& first, const Geometry::SuperEllipsoid& second, const Vector3& m,
               const Vector3& e1, const Vector3& e2, const Eigen::Vector2d& before, const Eigen::Vector2d& along,
               const Eigen::Vector2d& step, Vector3& x, LineHitPoint& h1, LineHitPoint& h2, Eigen::Vector2d& r,
               Eigen::Matrix2d& J)
{
    // r(t) = before + along t + c2 t^2 + c3 t^3 with r(1) = r and r'(1) = J step.
    const Eigen::Vector2d rest = r - before - along, turn = J * step - along;
    const Eigen::Vector2d c2 = 3 * rest - turn, c3 = turn - 2 * rest;
    const Eigen::Vector2d u = before.normalized();
    const double a0 = u.dot(before), a1 = u.dot(along), a2 = u.dot(c2), a3 = u.dot(c3);
    const auto model = [&](double t) { return a0 + t * (a1 + t * (a2 + t * a3)); };
    // The first sign change up to twice the step, then bisection. Further on lies only the case of a start well
    // outside a root of a cube, from which the steps shrink by a third: there the cubic leads close to the face
    // centre itself, where the points are fixed only to the slopes' tolerance and Newton's steps do as well.
    double lo = 0, hi = -1;
    for (int k = 1; k <= 40; ++k) {
        const double t = 0.05 * k;
        if (model(t) <= 0) {
            hi = t;
            break;
        }
        lo = t;
    }
    if (hi < 0)
        return;
    for (int k = 0; k < 30; ++k) {
        const double t = 0.5 * (lo + hi);
        (model(t) > 0 ? lo : hi) = t;
    }
    const double t = 0.5 * (lo + hi);
    if (std::abs(t - 1) <= 0.05)
        return;
    const Eigen::Vector2d move = step * (t - 1);
    const Vector3 moved = x + e1 * move[0] + e2 * move[1];
    LineHitPoint q1 = h1, q2 = h2;
    for (LineHitPoint* hit : {&q1, &q2}) {
        hit->l += hit->lineRate.dot(move);
        hit->close = true;
    }
    Eigen::Vector2d rq;
    Eigen::Matrix2d Jq;
    if (!Slopes(first, second, moved, m, e1, e2, q1, q2, rq, &Jq) || !(rq.norm() < r.norm()))
        return;
    x = moved;
    h1 = q1;
    h2 = q2;
    r = rq;
    J = Jq;
}

// A bound of the surface's normal curvatures at a hit: the size of the Hessian taken across the normal, over the
// gradient's length.
double CurvatureBound(const LineHitPoint& hit)
{
    const Eigen::Vector3d n = hit.value.g.normalized();
    const Eigen::Matrix3d across = Eigen::Matrix3d::Identity() - n * n.transpose();
    return (across * hit.value.h * across).norm() / hit.value.g.norm();
}

}  // namespace

bool SuperEllipsoidContactPoints(const Geometry::SuperEllipsoid& first, const Geometry::SuperEllipsoid& second,
                                 const Vector3& point, const Vector3& normal, Vector3& p1, Vector3& p2, Vector3* n1)
{
    const Vector3& sa = first.semiAxes;
    const Vector3& sb = second.semiAxes;
    const double size = std::min({sa.x, sa.y, sa.z, sb.x, sb.y, sb.z});
    // The analytic Jacobian vanishes at flat face centres, where the slopes grow with the cube of the offset; a
    // Jacobian whose least pivot is below what a forward difference h off the point would give there is taken as
    // singular and replaced by that forward difference.
    const double h = 1e-7 * size;
    const double singular = (h / size) * (h / size) / size;
    Vector3 m = normal * (1.0 / length(normal));
    Vector3 x = point;
    LineHitPoint h1, h2;
    for (int outer = 0; outer < 4; ++outer) {
        const Matrix3 frame = Matrix3::FromAxis(0, m);
        const Vector3 e1 = frame.column(1), e2 = frame.column(2);
        Eigen::Vector2d r;
        Eigen::Matrix2d J;
        if (!Slopes(first, second, x, m, e1, e2, h1, h2, r, &J))
            return false;
        bool settled = false;
        for (int iteration = 0; iteration < 100 && !settled; ++iteration) {
            if (r.norm() <= 1e-15) {
                settled = true;
                break;
            }
            const double det = J(0, 0) * J(1, 1) - J(0, 1) * J(1, 0);
            Eigen::Vector2d step;
            if (std::abs(det) > singular * J.cwiseAbs().maxCoeff()) {
                step = Eigen::Vector2d{J(0, 1) * r[1] - J(1, 1) * r[0], J(1, 0) * r[0] - J(0, 0) * r[1]} / det;
            } else {
                LineHitPoint q1 = h1, q2 = h2;
                Eigen::Vector2d rs;
                if (!Slopes(first, second, x + e1 * h, m, e1, e2, q1, q2, rs, nullptr))
                    return false;
                J.col(0) = (rs - r) / h;
                if (!Slopes(first, second, x + e2 * h, m, e1, e2, q1, q2, rs, nullptr))
                    return false;
                J.col(1) = (rs - r) / h;
                step = J.fullPivLu().solve(-r);
            }
            if (!step.allFinite())
                return false;
            if (step.norm() > 0.25 * size)
                step *= 0.25 * size / step.norm();
            const Eigen::Vector2d before = r, along = J * step;
            x = x + e1 * step[0] + e2 * step[1];
            for (LineHitPoint* hit : {&h1, &h2}) {
                hit->l += hit->lineRate.dot(step);
                hit->close = true;
            }
            if (!Slopes(first, second, x, m, e1, e2, h1, h2, r, &J))
                return false;
            settled = step.norm() <= 1e-10 * size;
            if (!settled && r.norm() > 0.25 * before.norm())
                CubicJump(first, second, m, e1, e2, before, along, step, x, h1, h2, r, J);
        }
        if (!settled)
            return false;
        // Turned to the first face's normal through the middle of the points, the line meets the faces where the
        // normals turned by about the turn times the gap times the curvature: once that is negligible, another
        // round would only confirm the points.
        const double turned = length(h1.normal - m);
        const double gap = length(h2.point - h1.point);
        const bool done = turned <= 1e-12 || turned * gap * std::max(CurvatureBound(h1), CurvatureBound(h2)) <= 1e-12;
        m = h1.normal;
        x = (h1.point + h2.point) * 0.5;
        for (LineHitPoint* hit : {&h1, &h2}) {
            hit->l = dot(hit->point - x, m);
            hit->close = true;
        }
        if (done)
            break;
    }
    if (!LineHit(first, x, m, 1.0, h1) || !LineHit(second, x, m, -1.0, h2))
        return false;
    p1 = h1.point;
    p2 = h2.point;
    if (n1)
        *n1 = h1.normal;
    return true;
}

}  // namespace Mekvora::Contact::Numerics
