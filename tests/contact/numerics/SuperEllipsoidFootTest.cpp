// The foot point on a super-ellipsoid's implicit form F = (|x/a|^(2/eu) + |y/b|^(2/eu))^(eu/ev) + |z/c|^(2/ev) = 1,
// checked by its own conditions: F(q) = 1 and the target off q along the gradient at q, both evaluated here in long
// double straight from the formula, over exponents from nearly sharp to nearly diamond-like and aspect ratios up
// to 100, for targets outside and inside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Vector3.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/numerics/SuperEllipsoidFoot.h"

namespace {

namespace geo = Mekvora::Contact::Geometry;
namespace num = Mekvora::Contact::Numerics;

using Real = long double;

struct Implicit {
    Real f;
    Real g[3];
};

// F and its gradient at (x, y, z).
Implicit Reference(const Vector3& s, double eu, double ev, const Vector3& q)
{
    const Real p = 2.0L / eu, r = 2.0L / ev, k = static_cast<Real>(eu) / ev;
    const Real ax = std::fabs(static_cast<Real>(q.x)) / s.x, ay = std::fabs(static_cast<Real>(q.y)) / s.y,
               az = std::fabs(static_cast<Real>(q.z)) / s.z;
    const Real G = std::pow(ax, p) + std::pow(ay, p);
    Implicit out{};
    out.f = std::pow(G, k) + std::pow(az, r);
    const Real outer = G > 0 ? k * std::pow(G, k - 1) : 0;
    out.g[0] = outer * p * std::pow(ax, p - 1) * (q.x < 0 ? -1 : 1) / s.x;
    out.g[1] = outer * p * std::pow(ay, p - 1) * (q.y < 0 ? -1 : 1) / s.y;
    out.g[2] = r * std::pow(az, r - 1) * (q.z < 0 ? -1 : 1) / s.z;
    return out;
}

struct Shape {
    Vector3 axes;
    double eu, ev;
};

TEST(SuperEllipsoidFootPoint, MeetsTheSurfaceWithTheTargetAlongItsNormal)
{
    std::vector<Shape> shapes;
    const double exponents[] = {0.02, 0.1, 0.3, 0.5, 0.8, 1.0, 1.3, 1.9};
    const Vector3 axes[] = {{1, 1, 1}, {1, 2, 0.5}, {10, 1, 3}, {1, 1, 100}, {100, 1, 1}, {0.01, 1, 0.2}};
    for (const Vector3& a : axes)
        for (double eu : exponents)
            for (double ev : {eu, 0.5, 1.9})
                shapes.push_back({a, eu, ev});
    // Directions from the centre (not on the axes nor the diagonals) and the target's distance from the centre as a
    // part of the surface's along that direction.
    const Vector3 directions[] = {{0.3, 0.2, 0.9}, {-0.7, 0.5, 0.1}, {0.1, -0.05, -0.99}, {0.6, 0.6, -0.4}};
    const double scales[] = {0.3, 0.7, 0.95, 1.05, 1.5, 4.0};
    int checked = 0, targets = 0, found = 0;
    for (const Shape& sh : shapes) {
        geo::SuperEllipsoid shape(geo::GeometryKind::SuperEllipsoid, std::make_shared<CoordinateFrame>());
        shape.semiAxes = sh.axes;
        shape.exponentU = sh.eu;
        shape.exponentV = sh.ev;
        const double least = std::min({sh.axes.x, sh.axes.y, sh.axes.z});
        for (const Vector3& d : directions) {
            const Vector3 ray{d.x * sh.axes.x, d.y * sh.axes.y, d.z * sh.axes.z};
            Vector3 onSurface;
            ASSERT_TRUE(num::SuperEllipsoidRadialPoint(shape, ray, onSurface));
            for (double scale : scales) {
                const Vector3 target = onSurface * scale;
                const bool outside = scale > 1;
                std::vector<Vector3> starts{onSurface};
                const Vector3& a = sh.axes;
                for (const Vector3& c : {Vector3{a.x, 0, 0}, Vector3{-a.x, 0, 0}, Vector3{0, a.y, 0},
                                         Vector3{0, -a.y, 0}, Vector3{0, 0, a.z}, Vector3{0, 0, -a.z}})
                    starts.push_back(c);
                bool any = false;
                for (const Vector3& start : starts) {
                    Vector3 q;
                    if (!num::SuperEllipsoidFoot(shape, target, start, q))
                        continue;
                    any = true;
                    const Implicit at = Reference(sh.axes, sh.eu, sh.ev, q);
                    const Real t[3] = {static_cast<Real>(target.x) - q.x, static_cast<Real>(target.y) - q.y,
                                       static_cast<Real>(target.z) - q.z};
                    const Real cross[3] = {t[1] * at.g[2] - t[2] * at.g[1], t[2] * at.g[0] - t[0] * at.g[2],
                                           t[0] * at.g[1] - t[1] * at.g[0]};
                    const Real tl = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
                    const Real gl = std::sqrt(at.g[0] * at.g[0] + at.g[1] * at.g[1] + at.g[2] * at.g[2]);
                    const Real cl = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
                    const Real along = t[0] * at.g[0] + t[1] * at.g[1] + t[2] * at.g[2];
                    SCOPED_TRACE(::testing::Message() << "axes " << a.x << " " << a.y << " " << a.z << " exponents "
                                                      << sh.eu << " " << sh.ev << " scale " << scale);
                    EXPECT_LE(std::fabs(at.f - 1), 1e-12);
                    EXPECT_GT(tl, 1e-3 * least);
                    // Along the normal to 1e-12 of the distance, or to 1e-11 of the largest semi-axis where that is
                    // larger (the search settles to steps of 1e-14 of it; a target 50 away on a shape 100 long and
                    // 1 wide, its gradient 0.015 there, comes to 4e-12).
                    const Real largest = std::max({a.x, a.y, a.z});
                    EXPECT_LE(cl, std::max(1e-12 * tl, 1e-11 * largest) * gl);
                    EXPECT_EQ(along > 0, outside);
                    ++checked;
                }
                ++targets;
                if (any)
                    ++found;
            }
        }
    }
    EXPECT_GT(checked, 1000);
    // Most targets find their foot from one of the starts (the steps are held to a quarter of the least semi-axis,
    // so on a long shape a start far along it may not arrive within the steps allowed).
    EXPECT_GT(found, targets / 2);
}

// A point inside a nearly sharp flat box (half sizes 1 x 1 x 0.1, exponents 0.02), 1 cm inside its side x = 1 and
// 5 cm under its top: the foot from the top's centre lies on the top 5 cm away, but the side's, 1 cm away, is the
// nearest, and the parameters found are those of a point on the side at that distance.
TEST(SuperEllipsoidFootPoint, InsideNearARimTheNearerSideWins)
{
    geo::SuperEllipsoid shape(geo::GeometryKind::SuperEllipsoid, std::make_shared<CoordinateFrame>());
    shape.semiAxes = {1, 1, 0.1};
    shape.exponentU = shape.exponentV = 0.02;
    const Vector3 target{0.99, 0.0, 0.05};
    double u = 0, v = 1.5707963267948966;
    ASSERT_TRUE(num::SuperEllipsoidFootParameters(shape, target, true, u, v));
    const Vector3 q = shape.LocalPointAt(u, v);
    // The side there lies at x = (1 - 0.5^100)^(1/100), 1 within 1e-30.
    EXPECT_NEAR(q.x, 1.0, 1e-6);
    EXPECT_NEAR(length(target - q), 0.01, 1e-6);
}

}  // namespace
