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

Term PowerTerm(double s, double a, double p)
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
    t.w = std::pow(r, p);
    t.d1 = p * std::pow(r, p - 1) * Sign(s) / a;
    t.d2 = r > 0 || p >= 2 ? p * (p - 1) * std::pow(r, p - 2) / (a * a) : std::numeric_limits<double>::infinity();
    return t;
}

struct Implicit {
    double f = 0;
    Eigen::Vector3d g;
    Eigen::Matrix3d h;
};

// F, its gradient and its Hessian; false where any of them is not finite.
bool Evaluate(const Geometry::SuperEllipsoid& shape, const Eigen::Vector3d& x, Implicit& out)
{
    const Vector3& s = shape.semiAxes;
    const double p = 2 / shape.exponentU, q = 2 / shape.exponentV, k = shape.exponentU / shape.exponentV;
    const Term X = PowerTerm(x[0], s.x, p), Y = PowerTerm(x[1], s.y, p), Z = PowerTerm(x[2], s.z, q);
    const double G = X.w + Y.w;
    // G^k with its derivatives; at G = 0 (on the z axis) the terms carrying G^(k-1) or G^(k-2) vanish with the
    // first derivatives of X and Y, when k >= 1.
    const bool one = k == 1.0;
    const double gk1 = one ? 1.0 : (G > 0 ? std::pow(G, k - 1) : (k > 1 ? 0.0 : HUGE_VAL));
    const double gk2 = one || G == 0 ? 0.0 : k * (k - 1) * std::pow(G, k - 2);
    out.f = (one ? G : std::pow(G, k)) + Z.w;
    out.g = {k * gk1 * X.d1, k * gk1 * Y.d1, Z.d1};
    out.h.setZero();
    out.h(0, 0) = gk2 * X.d1 * X.d1 + k * gk1 * X.d2;
    out.h(1, 1) = gk2 * Y.d1 * Y.d1 + k * gk1 * Y.d2;
    out.h(0, 1) = out.h(1, 0) = gk2 * X.d1 * Y.d1;
    out.h(2, 2) = Z.d2;
    return std::isfinite(out.f) && out.g.allFinite() && out.h.allFinite();
}

Eigen::Vector3d E(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 V(const Eigen::Vector3d& v) { return {v[0], v[1], v[2]}; }

}  // namespace

bool SuperEllipsoidImplicit(const Geometry::SuperEllipsoid& shape, const Vector3& local, double& f, Vector3& gradient)
{
    Implicit value;
    if (!Evaluate(shape, E(local), value))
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
        Eigen::Matrix4d J;
        J.topLeftCorner<3, 3>() = Eigen::Matrix3d::Identity() + lambda * value.h;
        J.topRightCorner<3, 1>() = value.g;
        J.bottomLeftCorner<1, 3>() = value.g.transpose();
        J(3, 3) = 0;
        Eigen::Vector4d r;
        r.head<3>() = x - P + lambda * value.g;
        r[3] = value.f - 1;
        Eigen::Vector4d step = J.fullPivLu().solve(-r);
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
    double fu = u, fv = v;
    if (!found || !SuperEllipsoidParametersOfPoint(shape, foot, fu, fv))
        return false;
    u = fu;
    v = fv;
    return true;
}

namespace {

// Where the line x + l m leaves (side +1) or enters (side -1) the shape, with the global unit normal there.
bool LineHit(const Geometry::SuperEllipsoid& shape, const Vector3& x, const Vector3& m, double side, Vector3& hit,
             Vector3& normal)
{
    const CoordinateFrame& frame = shape.Placement();
    const Eigen::Vector3d o = E(Geometry::ToLocalPoint(frame, x));
    const Eigen::Vector3d d = E(Geometry::ToLocalDirection(frame, m));
    const Vector3& s = shape.semiAxes;
    const double size = std::max({s.x, s.y, s.z});
    double l = 0;
    Implicit value;
    for (int iteration = 0; iteration < 60; ++iteration) {
        if (!Evaluate(shape, o + l * d, value))
            return false;
        const double slope = value.g.dot(d);
        if (!(side * slope > 0))
            return false;
        double step = -(value.f - 1) / slope;
        step = std::clamp(step, -0.25 * size, 0.25 * size);
        l += step;
        if (std::abs(step) <= 1e-15 * size) {
            if (!Evaluate(shape, o + l * d, value) || !(side * value.g.dot(d) > 0))
                return false;
            hit = x + m * l;
            normal = Geometry::ToGlobalDirection(frame, V(value.g.normalized()));
            return true;
        }
    }
    return false;
}

// The slopes of the two faces along m, across e1 and e2, at the line through x; zero where the normals are
// opposed.
bool Slopes(const Geometry::SuperEllipsoid& first, const Geometry::SuperEllipsoid& second, const Vector3& x,
            const Vector3& m, const Vector3& e1, const Vector3& e2, Eigen::Vector2d& r, Vector3& p1, Vector3& p2,
            Vector3& n1)
{
    Vector3 n2;
    if (!LineHit(first, x, m, 1.0, p1, n1) || !LineHit(second, x, m, -1.0, p2, n2))
        return false;
    const Vector3 t = n1 * (1.0 / dot(n1, m)) - n2 * (1.0 / dot(n2, m));
    r = {dot(t, e1), dot(t, e2)};
    return r.allFinite();
}

}  // namespace

bool SuperEllipsoidContactPoints(const Geometry::SuperEllipsoid& first, const Geometry::SuperEllipsoid& second,
                                 const Vector3& point, const Vector3& normal, Vector3& p1, Vector3& p2)
{
    const Vector3& sa = first.semiAxes;
    const Vector3& sb = second.semiAxes;
    const double size = std::min({sa.x, sa.y, sa.z, sb.x, sb.y, sb.z});
    Vector3 m = normal * (1.0 / length(normal));
    Vector3 x = point;
    Vector3 n1;
    for (int outer = 0; outer < 4; ++outer) {
        const Matrix3 frame = Matrix3::FromAxis(0, m);
        const Vector3 e1 = frame.column(1), e2 = frame.column(2);
        Eigen::Vector2d r;
        if (!Slopes(first, second, x, m, e1, e2, r, p1, p2, n1))
            return false;
        bool settled = false;
        for (int iteration = 0; iteration < 100 && !settled; ++iteration) {
            if (r.norm() <= 1e-15) {
                settled = true;
                break;
            }
            // The slopes grow with the cube of the offset from flat face centres: a forward difference a
            // little off the point keeps the Jacobian from vanishing there.
            const double h = 1e-7 * size;
            Eigen::Matrix2d J;
            Vector3 q1, q2, k1;
            Eigen::Vector2d rs;
            if (!Slopes(first, second, x + e1 * h, m, e1, e2, rs, q1, q2, k1))
                return false;
            J.col(0) = (rs - r) / h;
            if (!Slopes(first, second, x + e2 * h, m, e1, e2, rs, q1, q2, k1))
                return false;
            J.col(1) = (rs - r) / h;
            Eigen::Vector2d step = J.fullPivLu().solve(-r);
            if (!step.allFinite())
                return false;
            if (step.norm() > 0.25 * size)
                step *= 0.25 * size / step.norm();
            x = x + e1 * step[0] + e2 * step[1];
            if (!Slopes(first, second, x, m, e1, e2, r, p1, p2, n1))
                return false;
            settled = step.norm() <= 1e-10 * size;
        }
        if (!settled)
            return false;
        const Vector3 turned = n1 - m;
        m = n1;
        x = (p1 + p2) * 0.5;
        if (length(turned) <= 1e-12)
            break;
    }
    return LineHit(first, x, m, 1.0, p1, n1) && LineHit(second, x, m, -1.0, p2, n1);
}

}  // namespace Mekvora::Contact::Numerics
