/*
 * Finds points in a plane from circles by scalar geometry. Each construction refuses the radii and
 * centre distances it cannot use, has PlaneAxes set up the frame, computes the coordinates u and v
 * in it and lets Place turn them into a global point. No state is kept between calls, and out is
 * written only when the answer is Ok.
 */
#include "geometry/lines/CirclePoints.h"

#include <algorithm>
#include <cmath>

namespace {

// The in-plane axes of the construction frame: X := unit(towards), Y := unit(n x X). False when the
// direction is zero or runs along the normal (no plane to build in).
bool PlaneAxes(const Vector3& towards, const Vector3& n, Vector3& x, Vector3& y)
{
    const double size = length(towards);
    // The negated comparison refuses a NaN length together with zero.
    if (!(size > 0.0) || !std::isfinite(size))
        return false;
    x = (1.0 / size) * towards;
    const Vector3 side = cross(n, x);
    const double sideLength = length(side);
    if (!(sideLength > 0.0) || !std::isfinite(sideLength))
        return false;
    // The cross product is scaled because n need not be a unit vector or stand at right angles to
    // X.
    y = (1.0 / sideLength) * side;
    return true;
}

CirclePoint Place(const Vector3& origin, const Vector3& x, const Vector3& y, double u, double v, Vector3& out)
{
    if (!std::isfinite(u) || !std::isfinite(v))
        return CirclePoint::NoPoint;
    out = origin + u * x + v * y;
    return CirclePoint::Ok;
}

}  // namespace

CirclePoint CommonPointOfCircles(const Vector3& c1, double r1, const Vector3& c2, double r2, const Vector3& n,
                                 const CircleTolerances& tol, Vector3& out)
{
    if (r1 < -1e-8)
        return CirclePoint::NegativeRadius;
    const Vector3 d = c2 - c1;
    const double m = length(d);
    if (std::abs(m) <= tol.zero)
        return CirclePoint::SameCentres;
    Vector3 x, y;
    if (!PlaneAxes(d, n, x, y))
        return CirclePoint::NoPoint;
    // A first circle shrunk to a point meets the second only when the centre distance equals r2;
    // the answer is then c1 itself.
    if (std::abs(r1) <= tol.zero) {
        if (std::abs(m - r2) <= tol.zero) {
            out = c1;
            return CirclePoint::Ok;
        }
        return CirclePoint::NoPoint;
    }
    // Subtracting the two circle equations leaves u alone. With r1 = r2 = 5 and m = 6, u = 36 / 12
    // = 3, t = 25 - 9 = 16 and the point is (3, 4).
    const double u = (r1 * r1 - r2 * r2 + m * m) / (2.0 * m);
    const double t = r1 * r1 - u * u;
    if (!(t >= 0.0))
        return CirclePoint::NoPoint;
    return Place(c1, x, y, u, std::sqrt(t), out);
}

CirclePoint TangentPointFromPoint(const Vector3& c, double r, const Vector3& p, const Vector3& n,
                                  const CircleTolerances& tol, Vector3& out)
{
    if (r < 0.0)
        return CirclePoint::NegativeRadius;
    const Vector3 towards = p - c;
    const double d = length(towards);
    if (std::abs(d) <= tol.zero)
        return CirclePoint::PointAtCentre;
    Vector3 x, y;
    if (!PlaneAxes(towards, n, x, y))
        return CirclePoint::NoPoint;
    // From inside the circle no tangent reaches it.
    if (d < r)
        return CirclePoint::NoPoint;
    // With r = 3 and d = 5, v = 3 * 4 / 5 = 2.4 and u = 1.8. For a point on the circle v is 0, and
    // the clamp below keeps rounding from giving the root a negative argument.
    const double v = r * std::sqrt(d * d - r * r) / d;
    const double u = std::sqrt(std::max(0.0, r * r - v * v));
    return Place(c, x, y, u, v, out);
}

CirclePoint TangentPointOfTwoCircles(const Vector3& c1, double r1, const Vector3& c2, double r2, const Vector3& n,
                                     bool internal, const CircleTolerances& tol, Vector3& out)
{
    if (r1 < 0.0 || r2 < 0.0)
        return CirclePoint::NegativeRadius;
    const Vector3 towards = c2 - c1;
    const double d = length(towards);
    if (d <= 1e-8)
        return CirclePoint::SameCentres;
    Vector3 x, y;
    if (!PlaneAxes(towards, n, x, y))
        return CirclePoint::NoPoint;
    double u = 0.0, v = 0.0;
    if (!internal) {
        const double h = r1 - r2;
        // Equal radii make the tangent parallel to the centre line, so it touches at (0, r1).
        if (std::abs(h) <= tol.geom) {
            v = r1;
        } else {
            const double q = h / d;
            // One circle inside the other: no external tangent.
            if (h * h - (h * q) * (h * q) < 0.0 || std::abs(q) > 1.0)
                return CirclePoint::NoPoint;
            // With r1 = 5, r2 = 2 and d = 5, q = 0.6 and the point is (3, 4).
            u = r1 * q;
            v = r1 * std::sqrt(1.0 - q * q);
        }
    } else if (!(std::abs(r1) <= tol.geom || std::abs(r1 + r2) <= tol.geom)) {
        // With r1 = r2 = 5 and d = 12.5, u = 4 and v = 3. A zero first radius skips this branch
        // and leaves u = v = 0, the centre.
        u = r1 * (r1 + r2) / d;
        const double t = r1 * r1 - u * u;
        // Overlapping circles: no internal tangent.
        if (t < 0.0)
            return CirclePoint::NoPoint;
        v = std::sqrt(t);
    }
    return Place(c1, x, y, u, v, out);
}
