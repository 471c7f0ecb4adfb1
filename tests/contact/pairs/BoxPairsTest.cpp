// Spheres and boxes against the rounded box of the contact library, |x/a|^4 + |y/b|^4 + |z/c|^4 = 1 (the
// default exponent 0.5), evaluated step by step along trajectories through the tracked evaluation a run uses.
// The references are the quartic profile's own closest points and slopes, found in the test by golden-section
// search and bisection in the plane y = 0 the trajectories keep to.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "contact/geometry/SuperEllipsoid.h"
#include "contact/pairs/PairDispatch.h"

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::GeometryPair;

std::shared_ptr<Geometry::Box> BoxAt(std::shared_ptr<CoordinateFrame> frame, const Vector3& semiAxes)
{
    auto box = std::make_shared<Geometry::Box>(Geometry::GeometryKind::Box, std::move(frame));
    box->semiAxes = semiAxes;
    box->exponentU = 0.5;
    box->exponentV = 0.5;
    box->RebuildSolver();
    return box;
}

// The minimum of a unimodal f on [lo, hi] by golden-section search; returns the argument.
double GoldenMinimum(const std::function<double(double)>& f, double lo, double hi)
{
    const double g = (std::sqrt(5.0) - 1) / 2;
    double a = lo, b = hi;
    for (int i = 0; i < 200 && b - a > 1e-15; ++i) {
        const double c = b - g * (b - a), d = a + g * (b - a);
        if (f(c) < f(d))
            b = d;
        else
            a = c;
    }
    return 0.5 * (a + b);
}

// The root of an increasing g on [lo, hi] by bisection.
double IncreasingRoot(const std::function<double(double)>& g, double lo, double hi)
{
    for (int i = 0; i < 200; ++i) {
        const double m = 0.5 * (lo + hi);
        (g(m) < 0 ? lo : hi) = m;
    }
    return 0.5 * (lo + hi);
}

// The quartic profile x^4/a^4 + z^4/c^4 = 1 in the first quadrant: the foot of an outside point (x0, z0) and the
// outward unit normal there, over the top chart z(x) and the side chart x(z) (whichever comes nearer).
struct ProfileFoot {
    double x = 0, z = 0, nx = 0, nz = 0, distance = 0;
};

ProfileFoot FootOnProfile(double a, double c, double x0, double z0)
{
    auto top = [&](double x) { return c * std::pow(1 - std::pow(x / a, 4), 0.25); };
    auto side = [&](double z) { return a * std::pow(1 - std::pow(z / c, 4), 0.25); };
    const double corner = std::pow(0.5, 0.25);  // where |x / a| = |z / c|
    const double xt = GoldenMinimum([&](double x) { return std::hypot(x - x0, top(x) - z0); }, 0, corner * a);
    const double zs = GoldenMinimum([&](double z) { return std::hypot(side(z) - x0, z - z0); }, 0, corner * c);
    ProfileFoot f;
    const double dt = std::hypot(xt - x0, top(xt) - z0), ds = std::hypot(side(zs) - x0, zs - z0);
    f.x = dt < ds ? xt : side(zs);
    f.z = dt < ds ? top(xt) : zs;
    f.distance = std::min(dt, ds);
    const double gx = std::pow(f.x, 3) / std::pow(a, 4), gz = std::pow(f.z, 3) / std::pow(c, 4);
    f.nx = gx / std::hypot(gx, gz);
    f.nz = gz / std::hypot(gx, gz);
    return f;
}

// A ball of radius 0.1 against the top of a 2 m x 2 m x 0.2 m box, tracked along one path: down onto the face
// centre (where the angles of the surface bunch up) into a penetration of 1e-4, across the face at that height,
// then round the rounded edge. At every step the distance, the face point and the normal match the profile's foot
// of the centre, and the pair is in contact wherever it penetrates.
TEST(SphereOnBox, TrackedAcrossTheFaceAndRoundTheEdge)
{
    const double a = 1.0, c = 0.1, r = 0.1;
    auto boxFrame = std::make_shared<CoordinateFrame>();
    auto ballFrame = std::make_shared<CoordinateFrame>();
    GeometryPtr box = BoxAt(boxFrame, {a, a, c});
    GeometryPtr ball = Geometry::MakeBoundingSphere(ballFrame, r);
    auto pair = Create(ball, box);  // the pair brings the box first
    ASSERT_EQ(pair->FirstGeometry(), box);

    std::vector<Vector3> path;
    for (int i = 0; i <= 110; ++i)  // down at the centre, with a small wobble across it
        path.push_back({1e-4 * std::sin(0.3 * i), 0, c + r + 1e-3 - 1e-5 * i});
    for (int i = 1; i <= 200; ++i)  // across the face at the depth reached
        path.push_back({0.9 * i / 200.0, 0, c + r - 1e-4});
    for (int i = 1; i <= 100; ++i) {  // round the edge, keeping the centre 0.0999 from the corner region
        const double t = 0.4 * M_PI * i / 100.0;
        path.push_back({0.9 + 0.2 * std::sin(t), 0, c + r - 1e-4 - 0.2 * (1 - std::cos(t))});
    }
    bool entered = false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        ballFrame->origin = path[i];
        ASSERT_TRUE(pair->EvaluateTracked()) << i;
        const ProfileFoot f = FootOnProfile(a, c, std::abs(path[i].x), path[i].z);
        const double sx = path[i].x < 0 ? -1.0 : 1.0;
        EXPECT_NEAR(pair->distance, f.distance - r, 1e-9) << i;
        EXPECT_NEAR(pair->firstPoint.x, sx * f.x, 1e-6) << i;
        EXPECT_NEAR(pair->firstPoint.z, f.z, 1e-6) << i;
        EXPECT_NEAR(pair->normal.x, sx * f.nx, 1e-6) << i;
        EXPECT_NEAR(pair->normal.z, f.nz, 1e-6) << i;
        EXPECT_NEAR(dot(pair->secondPoint - pair->firstPoint, pair->normal), pair->distance, 1e-12) << i;
        entered = entered || pair->inContact;
        if (entered && pair->distance < -1e-6) {
            EXPECT_TRUE(pair->inContact) << i;
        }
    }
    EXPECT_TRUE(entered);
}

// The quartic tops and bottoms of two boxes, the upper one moved sideways by xB: the deepest place is where the two
// slopes agree, c_A x^3 / a_A^4 = c_B (xB - x)^3 / a_B^4, and the depth is the vertical gap there.
struct FaceContact {
    double x = 0, gap = 0, nx = 0, nz = 0;  // the place, the depth and the first box's outward normal there
};

FaceContact FlatFaces(double aA, double cA, double aB, double cB, double xB, double zB)
{
    auto topA = [&](double x) { return cA * std::pow(1 - std::pow(x / aA, 4), 0.25); };
    auto bottomB = [&](double x) { return zB - cB * std::pow(1 - std::pow((x - xB) / aB, 4), 0.25); };
    // d/dx of the gap bottomB - topA, increasing through the deepest place.
    auto slope = [&](double x) {
        const double sA = cA * std::pow(x / aA, 3) / aA * std::pow(1 - std::pow(x / aA, 4), -0.75);
        const double u = (x - xB) / aB;
        const double sB = cB * u * u * u / aB * std::pow(1 - std::pow(u, 4), -0.75);
        return sB + sA;
    };
    FaceContact f;
    f.x = IncreasingRoot(slope, std::min(0.0, xB), std::max(0.0, xB));
    f.gap = bottomB(f.x) - topA(f.x);
    const double sA = cA * std::pow(f.x / aA, 3) / aA * std::pow(1 - std::pow(f.x / aA, 4), -0.75);
    f.nx = sA / std::hypot(1.0, sA);
    f.nz = 1 / std::hypot(1.0, sA);
    return f;
}

// A 0.2 m box coming down onto a 1 m x 1 m x 0.2 m box and then sliding sideways on it, either order of the
// geometries. The points lie on one line along the normal (so the pair enters contact), at the place the slopes
// give, with the depth of the vertical gap there.
TEST(BoxOnBox, FaceOnFaceTrackedAsItComesDownAndSlides)
{
    for (const bool groundFirst : {true, false}) {
        auto groundFrame = std::make_shared<CoordinateFrame>();
        auto boxFrame = std::make_shared<CoordinateFrame>();
        groundFrame->origin = {0, 0, -0.1};
        GeometryPtr ground = BoxAt(groundFrame, {0.5, 0.5, 0.1});
        GeometryPtr box = BoxAt(boxFrame, {0.1, 0.1, 0.1});
        auto pair = groundFirst ? Create(ground, box) : Create(box, ground);
        const double sign = pair->FirstGeometry() == ground ? 1.0 : -1.0;
        bool entered = false;
        for (int i = 0; i <= 300; ++i) {
            const double gap = i <= 100 ? 1e-4 - 1.3e-6 * i : -3e-5;
            const double xB = i <= 100 ? 0.0 : 2e-4 * (i - 100);
            boxFrame->origin = {xB, 0, 0.1 + gap};
            ASSERT_TRUE(pair->EvaluateTracked()) << i;
            const FaceContact f = FlatFaces(0.5, 0.1, 0.1, 0.1, xB, 0.1 + gap + 0.1);
            EXPECT_NEAR(pair->distance, f.gap, 1e-10) << groundFirst << " " << i;
            EXPECT_NEAR(pair->normal.x, sign * f.nx, 1e-9) << groundFirst << " " << i;
            EXPECT_NEAR(pair->normal.z, sign * f.nz, 1e-12) << groundFirst << " " << i;
            EXPECT_NEAR(pair->firstPoint.x, f.x, 2e-6) << groundFirst << " " << i;
            EXPECT_NEAR(pair->firstPoint.y, 0.0, 2e-6) << groundFirst << " " << i;
            EXPECT_LT(length(cross(pair->secondPoint - pair->firstPoint, pair->normal)), 1e-9) << i;
            entered = entered || pair->inContact;
            if (gap < -1e-6) {
                EXPECT_TRUE(pair->inContact) << groundFirst << " " << i;
            }
        }
        EXPECT_TRUE(entered);
    }
}

// A 0.2 m box turned 45 degrees about y, its rounded edge down on the face centre of a large box: the lowest
// point of the turned profile (its support point along -z) against the top below it.
TEST(BoxOnBox, AnEdgeOnAFace)
{
    const double s = std::sqrt(0.5);
    auto groundFrame = std::make_shared<CoordinateFrame>();
    auto boxFrame = std::make_shared<CoordinateFrame>();
    groundFrame->origin = {0, 0, -0.1};
    GeometryPtr ground = BoxAt(groundFrame, {0.5, 0.5, 0.1});
    GeometryPtr box = BoxAt(boxFrame, {0.1, 0.1, 0.1});
    boxFrame->axes = Matrix3{{s, 0, s, 0, 1, 0, -s, 0, s}};
    // The lowest point of the turned profile: the largest s (x + z) over the profile in its first quadrant.
    const double tLow = GoldenMinimum(
        [&](double t) {
            const double x = 0.1 * std::sqrt(std::cos(t)), z = 0.1 * std::sqrt(std::sin(t));
            return -(x + z) * s;
        },
        0, M_PI / 2);
    const double reach = (0.1 * std::sqrt(std::cos(tLow)) + 0.1 * std::sqrt(std::sin(tLow))) * s;
    EXPECT_NEAR(reach, 0.1 * std::pow(2.0, 0.25), 1e-12);  // the diagonal of the quartic: (x, z) = 2^(-1/4) (1, 1) a
    auto pair = Create(ground, box);
    for (int i = 0; i <= 100; ++i) {
        const double gap = 1e-4 - 2e-6 * i;
        boxFrame->origin = {0, 0, reach + gap};
        ASSERT_TRUE(pair->EvaluateTracked()) << i;
        EXPECT_NEAR(pair->distance, gap, 1e-10) << i;
        EXPECT_NEAR(pair->firstPoint.x, 0.0, 1e-6) << i;
        EXPECT_NEAR(pair->normal.z, 1.0, 1e-12) << i;
        if (gap < -1e-6) {
            EXPECT_TRUE(pair->inContact) << i;
        }
    }
}

}  // namespace
